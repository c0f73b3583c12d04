/*
 * Edits the stored write-off settings through one long-lived tabbed dialog, which also lists
 * registered marks and can delete them one at a time. Opening sets the client and mode first, and
 * the show event then makes FormShow load every setting into the widgets. OK goes through done to
 * Save, which collects the widgets into a TAwrSettings, has it checked and stores it; a refusal
 * keeps the dialog open. The mark list lives outside that cycle: it is read when its page is first
 * entered, and a deletion there acts at once, whatever button closes the dialog.
 */
#include "egais/hall/forms/awr_settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "egais/hall/awr_settings.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/forms/ui_utils.h"
#include "services/scanner.h"
#include "utm/utm_int.h"

// Created on the first call and reused afterwards, so widget contents, hidden tabs and the current
// page carry over between openings. FormShow therefore has to set all of them again.
TFormAwr_settings* FormAwr_settings() {
  static TFormAwr_settings* form = new TFormAwr_settings();
  return form;
}

// Utm and OpenMode must be set before ExecDialog, because FormShow reads OpenMode during the show
// event and the mark list reads Utm. The form keeps the plain pointer without owning it, so the
// client has to outlive the dialog's use of it.
void ShowAwrSettings(TUTM* utm, int mode) {
  TFormAwr_settings* form = FormAwr_settings();
  form->Utm = utm;
  form->OpenMode = mode;
  ExecDialog(*form);
}

namespace {

// Column 0 holds the running row number and column 1 the code. AddCodeRow, DeleteCodeRow and
// GridCodes rely on this order.
QTableWidget* CodeGrid(QWidget* parent, const char* name) {
  auto* grid = new QTableWidget(0, 2, parent);
  grid->setObjectName(QString::fromLatin1(name));
  grid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Код вида")});
  grid->verticalHeader()->hide();
  grid->setColumnWidth(0, 40);
  grid->horizontalHeader()->setStretchLastSection(true);
  return grid;
}

QRadioButton* Radio(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QRadioButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QCheckBox(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// A cell that was never given an item yields a null pointer from item(); it reads as an empty
// string here, the same as a blank cell.
QString Cell(const QTableWidget* grid, int row, int col) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text().trimmed() : QString();
}

// Blank rows stay in the list as empty strings, so entry 0 is grid row 0 and so on. Save needs
// this match to turn the row number of a refused code back into a grid row.
QStringList GridCodes(const QTableWidget* grid) {
  QStringList codes;
  for (int r = 0; r < grid->rowCount(); ++r) codes << Cell(grid, r, 1);
  return codes;
}

}  // namespace

// Only builds the widgets and connects them; no setting is read until the dialog is shown. The
// widgets belong to their Qt parents, so the member pointers need no deleting.
TFormAwr_settings::TFormAwr_settings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormAwr_settings"));
  setWindowTitle(QStringLiteral("Настройки списания из 2 регистра"));
  auto* root = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  root->addWidget(PageControl, 1);

  // Kinds.
  tsOtbor = new QWidget(PageControl);
  tsOtbor->setObjectName(QStringLiteral("tsOtbor"));
  {
    auto* l = new QGridLayout(tsOtbor);
    l->addWidget(new QLabel(QStringLiteral("Запрет на списание по реализации следующих видов:"), tsOtbor), 0, 0, 1, 2);
    Grid1 = CodeGrid(tsOtbor, "Grid1");
    l->addWidget(Grid1, 1, 0);
    auto* b1 = new QVBoxLayout;
    btnAdd1 = MakeNamedButton(tsOtbor, "btnAdd1", QStringLiteral("+"));
    btnDel1 = MakeNamedButton(tsOtbor, "btnDel1", QStringLiteral("-"));
    b1->addWidget(btnAdd1);
    b1->addWidget(btnDel1);
    b1->addStretch(1);
    l->addLayout(b1, 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Автоматически заполнять:"), tsOtbor), 0, 2, 1, 2);
    auto* radios = new QVBoxLayout;
    rbAll = Radio(tsOtbor, "rbAll", QStringLiteral("Всеми видами"));
    rbOnly = Radio(tsOtbor, "rbOnly", QStringLiteral("Указанными видами"));
    rbExcept = Radio(tsOtbor, "rbExcept", QStringLiteral("Кроме указанных видов"));
    for (QRadioButton* b : {rbAll, rbOnly, rbExcept}) radios->addWidget(b);
    Grid2 = CodeGrid(tsOtbor, "Grid2");
    radios->addWidget(Grid2, 1);
    l->addLayout(radios, 1, 2);
    auto* b2 = new QVBoxLayout;
    btnAdd = MakeNamedButton(tsOtbor, "btnAdd", QStringLiteral("+"));
    btnDel = MakeNamedButton(tsOtbor, "btnDel", QStringLiteral("-"));
    b2->addWidget(btnAdd);
    b2->addWidget(btnDel);
    b2->addStretch(1);
    l->addLayout(b2, 1, 3);
    auto* note = new QLabel(
        QStringLiteral("Внимание! Эти отборы не применяются при Списании товара в разрезе акцизных марок!"), tsOtbor);
    note->setWordWrap(true);
    l->addWidget(note, 2, 0, 1, 4);
    for (QPushButton* b : {btnAdd1, btnDel1, btnAdd, btnDel}) b->setFixedWidth(32);
  }
  PageControl->addTab(tsOtbor, QStringLiteral("Отбор по видам"));

  // Sales.
  tsSale = new QWidget(PageControl);
  tsSale->setObjectName(QStringLiteral("tsSale"));
  {
    auto* l = new QVBoxLayout(tsSale);
    l->addWidget(new QLabel(QStringLiteral("При заполнении документа для акцизных товаров использовать:"), tsSale));
    // Radio buttons with the same parent exclude one another. The two questions on this page
    // therefore get a container widget each, g1 and g2; placed directly on tsSale, choosing a
    // period would clear the choice between marks and goods.
    auto* g1 = new QWidget(tsSale);
    auto* l1 = new QVBoxLayout(g1);
    rbMark = Radio(g1, "rbMark", QStringLiteral("Номера марок зарегистрированные в режиме кассира"));
    rbAlcocode = Radio(g1, "rbAlcocode", QStringLiteral("Товары из первичных документов и остатков"));
    l1->addWidget(rbMark);
    l1->addWidget(rbAlcocode);
    l->addWidget(g1);
    l->addWidget(new QLabel(
        QStringLiteral("При заполнении по продажам для немаркированных товаров использовать первичные документы за :"),
        tsSale));
    auto* g2 = new QWidget(tsSale);
    auto* l2 = new QVBoxLayout(g2);
    rbToday = Radio(g2, "rbToday", QStringLiteral("Текущую дату"));
    rbYesterday = Radio(g2, "rbYesterday", QStringLiteral("Вчерашнюю дату"));
    rbPeriod = Radio(g2, "rbPeriod", QStringLiteral("Выбирать период"));
    for (QRadioButton* b : {rbToday, rbYesterday, rbPeriod}) l2->addWidget(b);
    l->addWidget(g2);
    cbAskPrice = Check(tsSale, "cbAskPrice", QStringLiteral("Заполнять цену"));
    l->addWidget(cbAskPrice);
    l->addStretch(1);
  }
  PageControl->addTab(tsSale, QStringLiteral("Реализация"));

  // Import.
  tsImport = new QWidget(PageControl);
  tsImport->setObjectName(QStringLiteral("tsImport"));
  {
    auto* l = new QGridLayout(tsImport);
    cbImport = Check(tsImport, "cbImport", QStringLiteral("Импортировать из текстового файла с разделителями"));
    l->addWidget(cbImport, 0, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Разделитель"), tsImport), 1, 0);
    edDiv = new QLineEdit(tsImport);
    edDiv->setObjectName(QStringLiteral("edDiv"));
    edDiv->setFixedWidth(60);
    l->addWidget(edDiv, 1, 1);
    int row = 2;
    // Takes the member pointer by reference, so the call itself fills udKol and the others. Each
    // call uses up one layout row: udKol lands in row 2 and udSum in row 7, cbUsePrice then takes
    // row 8, and the stretch goes to row 9.
    auto column = [&](QSpinBox*& box, const char* name, const QString& caption) {
      box = MakeColumnCounter(tsImport, name);
      l->addWidget(new QLabel(caption, tsImport), row, 0);
      l->addWidget(box, row++, 1);
    };
    column(udKol, "udKol", QStringLiteral("Колонка количества"));
    column(udAlc, "udAlc", QStringLiteral("Колонка алкокода"));
    column(udBar, "udBar", QStringLiteral("Колонка штрихкода"));
    column(udKod, "udKod", QStringLiteral("Колонка кода"));
    column(udMarka, "udMarka", QStringLiteral("Колонка марки"));
    column(udSum, "udSum", QStringLiteral("Колонка суммы"));
    cbUsePrice = Check(tsImport, "cbUsePrice", QStringLiteral("Подставлять цену из справочника товаров"));
    l->addWidget(cbUsePrice, row++, 0, 1, 2);
    l->setRowStretch(row, 1);
    l->setColumnStretch(2, 1);
  }
  PageControl->addTab(tsImport, QStringLiteral("Импорт"));

  // Marks sold and not yet written off.
  tsBottles = new QWidget(PageControl);
  tsBottles->setObjectName(QStringLiteral("tsBottles"));
  {
    auto* l = new QVBoxLayout(tsBottles);
    BottlesGrid = new QTableWidget(0, 3, tsBottles);
    BottlesGrid->setObjectName(QStringLiteral("BottlesGrid"));
    BottlesGrid->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Товар"), QStringLiteral("Марка")});
    BottlesGrid->verticalHeader()->hide();
    BottlesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    BottlesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    BottlesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A date with its time and a whole mark of 68 characters fit at the default size.
    const QFontMetrics fm(BottlesGrid->font());
    BottlesGrid->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
    BottlesGrid->setColumnWidth(1, 180);
    BottlesGrid->horizontalHeader()->setStretchLastSection(true);
    BottlesGrid->setWordWrap(false);
    l->addWidget(BottlesGrid, 1);
    auto* row = new QHBoxLayout;
    btnDelMark = MakeNamedButton(tsBottles, "btnDelMark", QStringLiteral("Удалить из списка"));
    row->addWidget(btnDelMark);
    row->addStretch(1);
    l->addLayout(row);
  }
  PageControl->addTab(tsBottles, QStringLiteral("Несписанные"));

  tsCorrect = new QWidget(PageControl);
  tsCorrect->setObjectName(QStringLiteral("tsCorrect"));
  {
    auto* l = new QVBoxLayout(tsCorrect);
    cbCorClean = Check(tsCorrect, "cbCorClean", QStringLiteral("Убирать неоткорректированные товары"));
    l->addWidget(cbCorClean);
    l->addStretch(1);
  }
  PageControl->addTab(tsCorrect, QStringLiteral("Корректировка"));

  auto* bottom = new QHBoxLayout;
  btnBarCode = MakeNamedButton(this, "btnBarCode", QStringLiteral("Настройка сканера"));
  bottom->addWidget(btnBarCode);
  bottom->addStretch(1);
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  btnCancel = MakeNamedButton(this, "btnCancel", QStringLiteral("Закрыть"));
  // Without autoDefault neither button becomes the one that Enter presses while the focus is in a
  // field, so finishing an entry with Enter does not trigger OK or Close.
  for (QPushButton* b : {btnOk, btnCancel}) {
    b->setAutoDefault(false);
    bottom->addWidget(b);
  }
  root->addLayout(bottom);

  connect(btnAdd1, &QPushButton::clicked, this, [this] { AddCodeRow(Grid1); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { AddCodeRow(Grid2); });
  connect(btnDel1, &QPushButton::clicked, this, [this] { DeleteCodeRow(Grid1); });
  connect(btnDel, &QPushButton::clicked, this, [this] { DeleteCodeRow(Grid2); });
  // Choosing another radio button toggles two of them, the old one off and the new one on, so the
  // handler may run twice. It only derives visibility from the current state, which makes repeats
  // harmless.
  for (QRadioButton* b : {rbAll, rbOnly, rbExcept, rbToday, rbYesterday, rbPeriod})
    connect(b, &QRadioButton::toggled, this, [this] { rbOnlyChange(); });
  connect(cbImport, &QCheckBox::toggled, this, [this] { cbImportChange(); });
  connect(cbUsePrice, &QCheckBox::toggled, this, [this] { cbUsePriceChange(); });
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
  connect(btnDelMark, &QPushButton::clicked, this, &TFormAwr_settings::btnDelMarkClick);
  connect(btnBarCode, &QPushButton::clicked, this, [] { (void)ShowScannerSetup(false, false); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Key presses go to the grids and not to the dialog; the filter lets eventFilter see Key_Down
  // before the grid handles it.
  Grid1->installEventFilter(this);
  Grid2->installEventFilter(this);
  resize(960, 480);
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Loading on those would overwrite unsaved edits with the stored values.
void TFormAwr_settings::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

bool TFormAwr_settings::eventFilter(QObject* o, QEvent* e) {
  // Moving down from the last row adds a row.
  if (e->type() == QEvent::KeyPress && (o == Grid1 || o == Grid2)) {
    // The test also covers an empty grid: the current row is -1 and rowCount() - 1 is -1 too, so
    // Down creates the first row. Returning true keeps the grid from handling the key as well.
    auto* grid = static_cast<QTableWidget*>(o);
    if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down && grid->currentRow() == grid->rowCount() - 1) {
      AddCodeRow(grid);
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// Brings the reused window to the stored state: pages by mode, then values, then the dependent
// enabling and visibility. Hidden pages are loaded too, because Save collects their widgets in
// either mode.
void TFormAwr_settings::FormShow() {
  if (OpenMode == 1 || OpenMode == 2) {
    // The flag both hides and shows the three pages, so opening in mode 1 after mode 2 brings them
    // back. Any other mode leaves the tabs and the current page as they were.
    const bool all = OpenMode == 1;
    for (QWidget* page : {tsOtbor, tsSale, tsCorrect}) PageControl->setTabVisible(PageControl->indexOf(page), all);
    PageControl->setCurrentWidget(all ? tsOtbor : tsImport);
  }
  // FilterVariant 1 selects rbOnly, 2 rbExcept and any other value rbAll; PeriodVariant works the
  // same way with rbYesterday, rbPeriod and rbToday. Save writes the same numbers, so both places
  // must change together.
  const TAwrSettings s = TAwrSettings::Load();
  (s.FilterVariant == 1 ? rbOnly : s.FilterVariant == 2 ? rbExcept : rbAll)->setChecked(true);
  // The code grids are filled straight from their stored subsections and not from s; on saving,
  // the codes travel back through s.ForbiddenCodes and s.Codes.
  TSettingsForms::LoadSubsectionToGrid(Grid1, QString::fromLatin1(kAwrSection), QString::fromLatin1(kAwrForbiddenCodes),
                                       {0, 1}, true);
  TSettingsForms::LoadSubsectionToGrid(Grid2, QString::fromLatin1(kAwrSection), QString::fromLatin1(kAwrCodes),
                                       {0, 1}, true);
  (s.PeriodVariant == 1 ? rbYesterday : s.PeriodVariant == 2 ? rbPeriod : rbToday)->setChecked(true);
  cbImport->setChecked(s.Import);
  cbCorClean->setChecked(s.CorrectClean);
  // Both calls are needed: Qt ignores setChecked(false) on the checked button of an exclusive
  // group. When SaleMark turns false, it is the checking of rbAlcocode that clears rbMark.
  rbMark->setChecked(s.SaleMark);
  rbAlcocode->setChecked(!s.SaleMark);
  cbAskPrice->setChecked(s.SalePrice);
  edDiv->setText(s.Layout.Delimiter);
  udKol->setValue(s.Layout.Kol);
  udAlc->setValue(s.Layout.Alc);
  udBar->setValue(s.Layout.Bar);
  udKod->setValue(s.Layout.Kod);
  udMarka->setValue(s.Layout.Marka);
  udSum->setValue(s.Layout.Sum);
  cbUsePrice->setChecked(s.Layout.UseSprPrice);
  // The handlers are called directly because toggled fires only on a change. A box that was off
  // and is loaded as off sends nothing, and on the first opening the import fields would stay
  // enabled. cbUsePriceChange comes after cbImportChange since both set udSum and the last one
  // decides.
  rbOnlyChange();
  cbImportChange();
  cbUsePriceChange();
  // Makes each opening read the marks again. If their page is already current, currentChanged will
  // not fire, so the load is started here.
  BottlesLoaded = false;
  if (PageControl->currentWidget() == tsBottles) PageControlChange();
}

// The new row goes to the end, numbered from 1: with two rows present, row is 2 and the number
// shown is 3. The number cell is read-only, and the cursor moves to the code cell for typing.
void TFormAwr_settings::AddCodeRow(QTableWidget* grid) {
  const int row = grid->rowCount();
  grid->insertRow(row);
  auto* number = new QTableWidgetItem(QString::number(row + 1));
  number->setFlags(number->flags() & ~Qt::ItemIsEditable);
  grid->setItem(row, 0, number);
  grid->setItem(row, 1, new QTableWidgetItem());
  grid->setCurrentCell(row, 1);
  grid->setFocus();
}

void TFormAwr_settings::DeleteCodeRow(QTableWidget* grid) {
  const int row = grid->currentRow();
  // A grid can keep a current row with nothing selected, so the selection is tested as well;
  // otherwise a row the user does not see marked would go.
  if (row < 0 || row >= grid->rowCount() || grid->selectedItems().isEmpty()) return;
  grid->removeRow(row);
  // Closes the gap in the numbering: after the second of rows 1, 2, 3 is removed, the row showing
  // 3 becomes 2. A row without a number item gets one first, as item() would return null.
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (!grid->item(r, 0)) grid->setItem(r, 0, new QTableWidgetItem());
    grid->item(r, 0)->setText(QString::number(r + 1));
  }
}

// The list of codes has a meaning only for "only these" and "except these", so it is hidden with
// its buttons for "all". Hidden codes stay in the grid and are still collected by Save.
void TFormAwr_settings::rbOnlyChange() {
  const bool codes = rbOnly->isChecked() || rbExcept->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Grid2, btnAdd, btnDel}) w->setVisible(codes);
}

void TFormAwr_settings::cbImportChange() {
  const bool on = cbImport->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{edDiv, udKol, udAlc, udBar, udKod, udMarka, udSum, cbUsePrice})
    w->setEnabled(on);
}

// The sum column can be edited only with import on and the price not taken from the goods
// directory.
void TFormAwr_settings::cbUsePriceChange() { udSum->setEnabled(cbImport->isChecked() && !cbUsePrice->isChecked()); }

// Delays the purge and the reading of marks until their page is opened, and then does them once
// per opening; BottlesLoaded is the guard.
void TFormAwr_settings::PageControlChange() {
  if (PageControl->currentWidget() != tsBottles || BottlesLoaded) return;
  LoadBottles();
}

// Without a client, the organisation and subdivision are empty strings and the purge is skipped.
// The purge runs before the read, so the list is taken from what remains after it.
void TFormAwr_settings::LoadBottles() {
  const QString org = Utm ? Utm->Org.ID : QString(), podr = Utm ? Utm->PodrId : QString();
  if (Utm) Utm->PurgeUnregMarks(org, podr);
  const QList<TUnregMark> marks = LoadUnregMarks(org, podr, true);
  BottlesGrid->setRowCount(0);
  for (const TUnregMark& m : marks) {
    const int r = BottlesGrid->rowCount();
    BottlesGrid->insertRow(r);
    // A stored alcohol code is preferred; only when it is empty is the code derived from the mark
    // itself. The result serves just to look up the name shown.
    const QString alccode = m.Alccode.isEmpty() ? GetMarkAlccode(m.Mark) : m.Alccode;
    BottlesGrid->setItem(r, 0, new QTableWidgetItem(UnixToDateTimeText(m.Date)));
    BottlesGrid->setItem(r, 1, new QTableWidgetItem(GetAlccodeName(alccode)));
    BottlesGrid->setItem(r, 2, new QTableWidgetItem(m.Mark));
  }
  btnDelMark->setVisible(!marks.isEmpty());
  BottlesLoaded = true;
}

void TFormAwr_settings::btnDelMarkClick() {
  const int row = BottlesGrid->currentRow();
  if (row < 0 || row >= BottlesGrid->rowCount() || BottlesGrid->selectedItems().isEmpty()) return;
  // The mark is identified by the text of column 2 together with the organisation and subdivision,
  // so that column must keep showing the whole mark.
  DeleteUnregMark(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString(), Cell(BottlesGrid, row, 2));
  // Cleared before the reload so that, should LoadBottles throw, the next visit to the page tries
  // again.
  BottlesLoaded = false;
  LoadBottles();
}

// Collects every page, hidden ones included: in mode 2 the values FormShow loaded into the hidden
// pages are written back. Nothing is stored until the check has passed.
bool TFormAwr_settings::Save() {
  TAwrSettings s;
  s.ForbiddenCodes = GridCodes(Grid1);
  s.FilterVariant = rbOnly->isChecked() ? 1 : rbExcept->isChecked() ? 2 : 0;
  s.Codes = GridCodes(Grid2);
  s.SaleMark = rbMark->isChecked();
  s.PeriodVariant = rbYesterday->isChecked() ? 1 : rbPeriod->isChecked() ? 2 : 0;
  s.SalePrice = cbAskPrice->isChecked();
  s.Import = cbImport->isChecked();
  s.Layout.Delimiter = edDiv->text();
  s.Layout.Kol = udKol->value();
  s.Layout.Alc = udAlc->value();
  s.Layout.Bar = udBar->value();
  s.Layout.Kod = udKod->value();
  s.Layout.Marka = udMarka->value();
  s.Layout.Sum = udSum->value();
  s.Layout.UseSprPrice = cbUsePrice->isChecked();
  s.CorrectClean = cbCorClean->isChecked();
  QString focus;
  int row = 0;
  // An empty result means the settings are accepted. Otherwise focus names the widget to go to, in
  // the spelling of its object name, and row counts from 1: row 3 selects grid row 2.
  const QString error = CheckAwrSettings(s, focus, row);
  if (!error.isEmpty()) {
    ShowMsg(error);
    if (focus == QLatin1String("Grid2")) {
      Grid2->setCurrentCell(row - 1, 1);
      Grid2->setFocus();
    } else if (focus == QLatin1String("edDiv")) {
      edDiv->setFocus();
    } else if (focus == QLatin1String("udKol")) {
      udKol->setFocus();
    }
    return false;
  }
  // A failure to store is shown and reported as false, so done leaves the dialog open with the
  // user's entries intact.
  try {
    s.Save();
  } catch (const std::exception& e) {
    ShowErrorMsg(ExceptionMessage(e));
    return false;
  }
  return true;
}

// Both accept and reject end up here. Only Accepted saves, and a failed save returns before
// QDialog::done, which is what would close the window; cancelling skips Save entirely.
void TFormAwr_settings::done(int r) {
  if (r == Accepted && !Save()) return;
  QDialog::done(r);
}
