/*
 * Shows the marks of one group of a marks list and, depending on Mode, finds a scanned mark, adds
 * scanned marks to the group or lets the user pick one by double click. ShowMarksList sets the
 * list, key and mode, calls FormShow to load the table and then runs the dialog. Scanned codes and
 * text from the input box both go through AddScannedMark. The table is a copy of the group, so
 * adding and deleting update both at once, without waiting for OK.
 */
#include "egais/marks/forms/markslist.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/settings.h"
#include "egais/marks.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/forms/sheet_export_forms.h"
#include "services/forms/ui_utils.h"
#include "services/input_value.h"

TFormMarksList::TFormMarksList(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormMarksList"));
  setWindowTitle(QStringLiteral("Список марок"));
  auto* root = new QVBoxLayout(this);
  TopPanel = new QWidget(this);
  TopPanel->setObjectName(QStringLiteral("TopPanel"));
  auto* top = new QHBoxLayout(TopPanel);
  top->setContentsMargins(0, 0, 0, 0);
  btnDelete = MakeNamedButton(TopPanel, "btnDelete", QStringLiteral("Удалить"));
  btnBC_set = MakeNamedButton(TopPanel, "btnBC_set", QStringLiteral("Настройка сканера"));
  btnBC_input = MakeNamedButton(TopPanel, "btnBC_input", QStringLiteral("Добавить по штрихкоду"));
  top->addWidget(btnDelete);
  top->addWidget(btnBC_set);
  top->addWidget(btnBC_input);
  top->addStretch(1);
  root->addWidget(TopPanel);

  Grid = new QTableWidget(0, colCount, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels({QStringLiteral("№"), QString(), QStringLiteral("Марка")});
  Grid->horizontalHeader()->hide();  // the table has no title row
  Grid->verticalHeader()->hide();
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setColumnHidden(colHidden, true);
  Grid->setColumnWidth(colNo, 50);
  Grid->setColumnWidth(colMark, 1080);  // a 150-character mark whole
  FitGridColumns(Grid, colMark);
  root->addWidget(Grid, 1);

  auto* bottom = new QHBoxLayout;
  Label13 = new QLabel(this);
  Label13->setObjectName(QStringLiteral("Label13"));
  bottom->addWidget(Label13, 1);
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("OK"));
  btnExcel = MakeNamedButton(this, "btnExcel", QStringLiteral("В Excel"));
  btnCancel = MakeNamedButton(this, "btnCancel", QStringLiteral("Закрыть"));
  bottom->addWidget(btnOk);
  bottom->addWidget(btnExcel);
  bottom->addWidget(btnCancel);
  root->addLayout(bottom);

  connect(btnDelete, &QPushButton::clicked, this, &TFormMarksList::btnDeleteClick);
  connect(btnBC_set, &QPushButton::clicked, this, [] { ShowScannerSetup(false, false); });
  connect(btnBC_input, &QPushButton::clicked, this, &TFormMarksList::btnBC_inputClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnExcel, &QPushButton::clicked, this, &TFormMarksList::btnExcelClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { GridDblClick(); });
  resize(1180, 480);
  TSettingsForms::LoadFormSize(this);
}

TFormMarksList::~TFormMarksList() {
  // Set by a successful FormShow, so a form that was not opened does not overwrite the stored
  // size.
  if (wasShown_) TSettingsForms::SaveFormSize(this);
}

void TFormMarksList::FormShow() {
  // A missing list and an unknown key end in the same exception, raised before the table or the
  // scanner is touched, so the dialog does not open.
  groupMarks_ = MarksList ? MarksList->GetMarks(Key) : nullptr;
  if (!groupMarks_) throw Exception(QStringLiteral("TFormMarksList.Show: неверный идентификатор ") + Key);
  wasShown_ = true;
  ChosenMark.clear();
  // Going through zero rows drops the cells of the group shown before, as the form is reused.
  Grid->setRowCount(0);
  Grid->setRowCount(groupMarks_->Count());
  for (int i = 0; i < groupMarks_->Count(); ++i) {
    Grid->setItem(i, colNo, new QTableWidgetItem(QString::number(i + 1)));
    Grid->setItem(i, colMark, new QTableWidgetItem(groupMarks_->At(i)));
  }
  TopPanel->setVisible(Mode == modeAdd);
  Label13->setText(Mode == modeSearch ? QStringLiteral("Используйте сканер штрихкода для поиска акцизной марки")
                   : Mode == modeAdd  ? QStringLiteral("Используйте сканер штрихкода для добавления акцизной марки")
                                      : QStringLiteral("Выберите марку"));
  // An edit in place changes the table only, never the group.
  Grid->setEditTriggers(Mode == modeChoose ? QAbstractItemView::NoEditTriggers
                                           : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  btnExcel->setText(TSettings::GetSpreadsheetCaption());
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddScannedMark(code); });
}

// In add mode the mark is entered if no group holds it yet; in the other modes it is just looked
// up and its row selected. Empty text, as from an input box left blank, is ignored without a
// message.
void TFormMarksList::AddScannedMark(const QString& text) {
  if (text.isEmpty()) return;
  if (!IsExciseMark(text)) {
    ShowMsg(QStringLiteral("Сканируйте марку!"));
    return;
  }
  const QString mark = FixMarkLayout(text);
  // Gives the first row whose mark cell equals the text, or -1. It reads the table, not the group.
  auto rowOf = [this](const QString& m) {
    for (int r = 0; r < Grid->rowCount(); ++r)
      if (Grid->item(r, colMark) && Grid->item(r, colMark)->text() == m) return r;
    return -1;
  };
  if (Mode == modeAdd) {
    // The search covers the whole list, not just this group, which keeps a mark from being entered
    // under two keys. Keys are compared with SameTextLatin rather than ==, so a holder it takes as
    // equal to Key counts as this group.
    const QString holder = MarksList->FindKeyOfMark(mark);
    if (!holder.isEmpty() && !SameTextLatin(holder, Key)) {
      ShowMsg(QStringLiteral("Эта марка уже есть в документе!"));
      return;
    }
    if (!holder.isEmpty()) {
      const int r = rowOf(mark);
      // The row can be missing although the group holds the mark, because a cell may have been
      // edited in place.
      if (r >= 0) Grid->setCurrentCell(r, colMark);
      ShowMsg(QStringLiteral("Эта марка уже есть в списке!"));
      return;
    }
    // The old row count is the index of the new row: with 5 rows the mark goes to index 5 and gets
    // number 6.
    const int r = Grid->rowCount();
    Grid->setRowCount(r + 1);
    Grid->setItem(r, colNo, new QTableWidgetItem(QString::number(r + 1)));
    Grid->setItem(r, colMark, new QTableWidgetItem(mark));
    MarksList->AddMark(Key, mark);
    return;
  }
  const int r = rowOf(mark);
  if (r < 0) {
    ShowMsg(QStringLiteral("Такой марки нет в списке!"));
    return;
  }
  Grid->setCurrentCell(r, colMark);
}

void TFormMarksList::GridDblClick() {
  if (Mode != modeChoose) return;
  const QTableWidgetItem* item = Grid->item(Grid->currentRow(), colMark);
  // Set before accept(), since ShowMarksList reads it after the dialog ends.
  ChosenMark = item ? item->text() : QString();
  accept();
}

void TFormMarksList::btnDeleteClick() {
  const int row = Grid->currentRow();
  // With no row selected currentRow() is -1, and nothing is asked or deleted.
  if (row < 0 || row >= Grid->rowCount()) return;
  if (!AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), row + 1)) return;
  // Must come before removeRow, which destroys the cell the text is read from.
  if (const QTableWidgetItem* item = Grid->item(row, colMark)) MarksList->DeleteMark(Key, item->text());
  Grid->removeRow(row);
  // Closes the gap in the numbering: after deleting row 3 of 5 the rest would read 1, 2, 4, 5.
  NumberGridRows(Grid, colNo);
}

void TFormMarksList::btnExcelClick() { ExportStringGridToSheet(Grid, windowTitle(), {}, false); }

void TFormMarksList::btnBC_inputClick() { AddScannedMark(InputText(QStringLiteral("Сканируйте марку"), QString())); }

void TFormMarksList::done(int r) {
  // The form is kept for the next call, so the scanner is released at closing instead of in the
  // destructor; FormShow makes a new one.
  scanner_.reset();
  QDialog::done(r);
}

bool ShowMarksList(QWidget* parent, TMarksList& marks, const QString& key, int mode, QString* chosen) {
  // Built on the first call and reused; QPointer becomes null if the parent deletes the form, and
  // a new one is then made.
  static QPointer<TFormMarksList> form;
  if (!form) form = new TFormMarksList(parent);
  form->MarksList = &marks;
  form->Key = key;
  form->Mode = mode;
  form->FormShow();
  const bool ok = ExecDialog(*form) == QDialog::Accepted;
  // Written whatever the result. FormShow empties ChosenMark and a double click in choose mode
  // fills it, so without one the caller gets an empty string.
  if (chosen) *chosen = form->ChosenMark;
  return ok;
}
