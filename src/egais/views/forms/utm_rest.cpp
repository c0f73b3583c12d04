/*
 * Shows a modal table of the rests in two register replies next to the program's own stock, and
 * lets the user filter, sort, search by scan, export or start a correction document.
 * ShowEgaisRests hands the reply nodes to one reused form and runs FormShow before the dialog
 * opens; done runs FormClose when it ends. Changes of filter or mode go through FillGrid, which
 * rebuilds the rows from the replies. FilterText, Summary and the sort fields carry the state of
 * the view from one refill to the next.
 */
#include "egais/views/forms/utm_rest.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "core/dbase.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/views/forms/product_card.h"
#include "egais/marks.h"
#include "egais/views/utm_rest.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"
#include "services/forms/scanner_hook.h"
#include "services/forms/sheet_export_forms.h"
#include "services/forms/ui_utils.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "utm/docs/waybills.h"
#include "utm/utm_int.h"

// Empty until assigned; btnImportClick tests it before the call, so without it a confirmed import
// does nothing.
std::function<void(const TOrg&, const QString&, TNode*, TNode*)> TFormRest::OpenCorrection;

// utm is kept as a reference and has to outlive the dialog. No rows are loaded here, because the
// reply pointers are still null; FormShow does the first fill.
TFormRest::TFormRest(TUTM& utm, QWidget* parent) : QDialog(parent), utm_(utm) {
  setObjectName(QStringLiteral("FormRest"));
  setWindowTitle(QStringLiteral("Общие остатки ЕГАИС"));
  auto* root = new QVBoxLayout(this);
  GoodsGrid = new QTableWidget(0, rcCount, this);
  GoodsGrid->setObjectName(QStringLiteral("GoodsGrid"));
  GoodsGrid->setHorizontalHeaderLabels(
      {QStringLiteral("Товар"), QStringLiteral("Alccode"), QStringLiteral("Вид"), QStringLiteral("Объем"),
       QStringLiteral("Производитель"), QStringLiteral("В 1 регистре"), QStringLiteral("Во 2 регистре"),
       QStringLiteral("Итого"), QStringLiteral("В программе"), QStringLiteral("Штрихкод")});
  GoodsGrid->verticalHeader()->hide();
  GoodsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GoodsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  GoodsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  GoodsGrid->setColumnHidden(rcBarcode, true);
  GoodsGrid->setWordWrap(false);
  // One width per column in header order. The zero belongs to the barcode column, which stays
  // hidden and gives FindCode its search data.
  const int widths[rcCount] = {200, 165, 40, 60, 230, 95, 100, 60, 95, 0};
  for (int c = 0; c < rcCount; ++c) GoodsGrid->setColumnWidth(c, widths[c]);
  FitGridColumns(GoodsGrid, rcName);
  GoodsGrid->horizontalHeader()->setSectionsClickable(true);
  connect(GoodsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int col) { ClickGridTitle(GoodsGrid, true, col); });
  // The name cell's button: a double click on the name opens the product card.
  connect(GoodsGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int col) {
    if (col == rcName) GoodsGridButtonClick();
  });
  root->addWidget(GoodsGrid, 1);

  auto* bottom = new QHBoxLayout;
  cbSvodno = new QCheckBox(QStringLiteral("Сводно"), this);
  cbSvodno->setObjectName(QStringLiteral("cbSvodno"));
  cbAllRest = new QCheckBox(QStringLiteral("Все остатки подразделения"), this);
  cbAllRest->setObjectName(QStringLiteral("cbAllRest"));
  edFastChoice = new QLineEdit(this);
  edFastChoice->setObjectName(QStringLiteral("edFastChoice"));
  edFastChoice->installEventFilter(this);
  sbClearFilter = new QToolButton(this);
  sbClearFilter->setObjectName(QStringLiteral("sbClearFilter"));
  sbClearFilter->setToolTip(QStringLiteral("Убрать отбор"));
  btnBarCode = MakeNamedButton(this, "btnBarCode", QStringLiteral("Ввести штрихкод"));
  btnBC_set = MakeNamedButton(this, "btnBC_set", QStringLiteral("Настройка сканера"));
  btnExcel = MakeNamedButton(this, "btnExcel", QStringLiteral("В Excel"));
  btnImport = MakeNamedButton(this, "btnImport", QStringLiteral("Импорт"));
  btnClose = MakeNamedButton(this, "btnClose", QStringLiteral("Закрыть"));
  bottom->addWidget(cbSvodno);
  bottom->addWidget(cbAllRest);
  bottom->addWidget(new QLabel(QStringLiteral("Отбор"), this));
  bottom->addWidget(edFastChoice, 1);
  bottom->addWidget(sbClearFilter);
  for (QPushButton* b : {btnBarCode, btnBC_set, btnExcel, btnImport, btnClose}) bottom->addWidget(b);
  root->addLayout(bottom);
  SetButtonGlyphs(this, {{"btnBarCode", "barcode1"}, {"btnBC_set", "settings"}, {"sbClearFilter", "clear"}});

  // Both boxes share one handler, since each of them changes what BuildRestRows is asked for.
  connect(cbSvodno, &QCheckBox::toggled, this, [this] { cbSvodnoChange(); });
  connect(cbAllRest, &QCheckBox::toggled, this, [this] { cbSvodnoChange(); });
  connect(sbClearFilter, &QToolButton::clicked, this, [this] { sbClearFilterClick(); });
  connect(btnBarCode, &QPushButton::clicked, this, [this] { btnBarCodeClick(); });
  connect(btnBC_set, &QPushButton::clicked, this, [] { ShowScannerSetup(true, false); });
  connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
  connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  resize(1200, 640);
  TSettingsForms::LoadFormSize(this);
}

// WasShown is set by FormShow, so a form that was built but not shown does not overwrite the
// stored size.
TFormRest::~TFormRest() {
  if (WasShown) TSettingsForms::SaveFormSize(this);
}

bool TFormRest::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edFastChoice) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ApplyFilter();
        // Enter is consumed here; passed on, it would reach the dialog, which could press its
        // default button.
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // The event is not consumed, so the field still does its own focus handling after the
      // question.
      edFastChoiceExit();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormRest::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // ActivationChange also comes when the window loses activation; the second test limits the hint
  // to gaining it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) ShowHintPage(20, false);
}

void TFormRest::FormShow() {
  WasShown = true;
  // Either reply may be null. The date comes from register 1 when it is there, otherwise from
  // register 2, and with neither an empty string is formatted.
  const TNode* dated = Reg1Rests ? Reg1Rests : Reg2Rests;
  QString caption = QStringLiteral("Остатки ЕГАИС на дату: ") +
                    FormatXmlDateTime(dated ? dated->GetValue(QStringLiteral("RestsDate")) : QString()) +
                    QStringLiteral(". Остатки программы ");
  if (!utm_.PodrId.isEmpty())
    caption += QStringLiteral("по подразделению ") +
               dm->GetFirstValueFmt("SELECT name FROM podr WHERE id=%s AND org=%s", {utm_.PodrId, utm_.Org.ID}, "");
  else
    caption += QStringLiteral("по организации ") +
               dm->GetFirstValueFmt("SELECT name FROM org WHERE id=%s", {utm_.Org.ID}, "");
  setWindowTitle(caption);
  // The stored sort is loaded before FillGrid(true), which applies SortColumn as it stands instead
  // of reading it off the grid. -1 means no sort, and the direction is then not used.
  SortColumn = TSettings::GetInt(kSettingRestSortColumn, -1);
  if (SortColumn != -1) SortDescending = TSettings::GetValue(kSettingRestSortOrder) == QLatin1String("DESC");
  FillGrid(true);
  // The scanner lives from here to FormClose, so codes reach FindCode only while the form is open.
  Scanner = std::make_unique<TScanner>(this, [this](const QString& code) { FindCode(code); });
  FilterText = edFastChoice->text();
  // The fill above brought back the full list, so no barcode selection from an earlier showing is
  // in force.
  BarcodeFilter.clear();
  btnExcel->setText(TSettings::GetSpreadsheetCaption());
}

void TFormRest::FormClose() {
  Scanner.reset();
  const int col = GridSortColumn(GoodsGrid);
  // A grid without a sorted column leaves the stored choice as it was.
  if (col >= 0) {
    TSettings::SetInt(kSettingRestSortColumn, col);
    TSettings::SetValue(kSettingRestSortOrder,
                        GridSortDescending(GoodsGrid) ? QStringLiteral("DESC") : QStringLiteral("ASC"));
  }
}

// Accepting, rejecting and closing a QDialog all end in done, which makes it the one place that
// has to call FormClose.
void TFormRest::done(int r) {
  FormClose();
  QDialog::done(r);
}

// Rebuilds all rows from the replies. With keepSort the caller has already put the wanted order
// into SortColumn and SortDescending; without it the order is read from the grid before its marks
// are reset. The filling_ flag turns a nested call into a no-op.
void TFormRest::FillGrid(bool keepSort) {
  if (filling_) return;
  filling_ = true;
  GoodsGrid->setRowCount(0);
  // Summary still holds the mode of the previous fill here. The order of a summary grid is not
  // taken over, so the detail order survives until the user returns to detail mode.
  if (!keepSort && !Summary) {
    SortColumn = GridSortColumn(GoodsGrid);
    SortDescending = GridSortDescending(GoodsGrid);
  }
  ResetGridSortMarks(GoodsGrid);
  Summary = cbSvodno->isChecked();
  for (int c : {rcName, rcAlccode, rcCapacity, rcProgram}) GoodsGrid->setColumnHidden(c, Summary);
  GoodsGrid->horizontalHeaderItem(rcTotal)->setText(Summary ? QStringLiteral("Объем") : QStringLiteral("Итого"));
  // The producer takes the room of the hidden product columns.
  if (Summary) {
    // Zero means that no width is saved. The test keeps a second fill in summary mode from saving
    // the already widened column as the detail width.
    if (producerWidth_ == 0) producerWidth_ = GoodsGrid->columnWidth(rcProducer);
    int others = 0;
    for (int c = 0; c < rcCount; ++c)
      if (c != rcProducer && !GoodsGrid->isColumnHidden(c)) others += GoodsGrid->columnWidth(c);
    // With the constructor's widths the other visible columns take 40 + 95 + 100 + 60 = 295, so a
    // viewport of 1100 gives the producer 805. It does not get narrower than its detail width.
    GoodsGrid->setColumnWidth(rcProducer, qMax(producerWidth_, GoodsGrid->viewport()->width() - others));
  } else if (producerWidth_ > 0) {
    GoodsGrid->setColumnWidth(rcProducer, producerWidth_);
    producerWidth_ = 0;
  }

  TRestSource source;
  source.Reg1 = Reg1Rests;
  source.Reg2 = Reg2Rests;
  source.Summary = Summary;
  source.AllRest = cbAllRest->isChecked();
  source.Filter = FilterText;
  source.Org = utm_.Org.ID;
  source.Podr = utm_.PodrId;
  QList<TRestRow> rows;
  try {
    rows = BuildRestRows(source);
  } catch (...) {
    // Without this reset one failed build would leave filling_ set and block later refills. The
    // grid stays empty in that case.
    filling_ = false;
    throw;
  }
  GoodsGrid->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) {
    // An invalid colour means no background, so summary rows stay plain.
    const QColor color = Summary ? QColor() : RestRowColor(rows[r]);
    for (int c = 0; c < rcCount; ++c) {
      auto* item = new QTableWidgetItem(rows[r][c]);
      if (c >= rcReg1 && c <= rcProgram) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (color.isValid()) item->setBackground(color);
      GoodsGrid->setItem(r, c, item);
    }
  }
  // The name column is hidden in summary mode, so the current cell goes to the kind column there.
  if (!rows.isEmpty()) GoodsGrid->setCurrentCell(0, Summary ? rcVid : rcName);
  if (!Summary && SortColumn != -1) {
    // The marks were reset above, so one simulated click gives ascending order and a second one
    // turns it to descending.
    ClickGridTitle(GoodsGrid, true, SortColumn);
    if (SortDescending) ClickGridTitle(GoodsGrid, true, SortColumn);
  }
  filling_ = false;
}

void TFormRest::ApplyFilter() {
  FilterText = edFastChoice->text().toLower();
  // The lowered text goes back into the field so that it equals FilterText. Otherwise "ABC" would
  // differ from "abc", and moving the focus to the grid below would raise the question in
  // edFastChoiceExit.
  edFastChoice->setText(FilterText);
  FillGrid(false);
  if (!FilterText.isEmpty()) GoodsGrid->setFocus();
}

// Text typed but not applied is either taken as the new filter or put back, so after leaving the
// field it agrees with FilterText.
void TFormRest::edFastChoiceExit() {
  if (edFastChoice->text() == FilterText) return;
  if (AskYesNo(QStringLiteral("Установить новый фильтр?")))
    ApplyFilter();
  else
    edFastChoice->setText(FilterText);
}

void TFormRest::sbClearFilterClick() {
  edFastChoice->clear();
  ApplyFilter();
}

void TFormRest::cbSvodnoChange() {
  // The detail order has to be saved here while Summary still describes the old mode, because
  // FillGrid(true) does not read it from the grid.
  if (!Summary) {
    SortColumn = GridSortColumn(GoodsGrid);
    SortDescending = GridSortDescending(GoodsGrid);
  }
  cbAllRest->setVisible(!cbSvodno->isChecked());
  FillGrid(true);
}

// Finds a row by scanned or typed code. The length decides the kind: 19 characters are an alccode,
// 68 or more a mark from which the alccode is extracted, and anything else, such as 13 digits, is
// compared with the barcode column.
void TFormRest::FindCode(const QString& code) {
  if (code.isEmpty()) return;
  // The previous search removed rows from the grid, so the full list has to be rebuilt before
  // looking for another code.
  if (!BarcodeFilter.isEmpty()) {
    FillGrid(true);
    BarcodeFilter.clear();
  }
  auto cell = [this](int r, int c) {
    const QTableWidgetItem* item = GoodsGrid->item(r, c);
    return item ? item->text() : QString();
  };
  QString alccode;
  if (code.size() == 19)
    alccode = code;
  else if (code.size() >= 68)
    alccode = GetMarkAlccode(code);
  if (code.size() == 19 || code.size() >= 68) {
    for (int r = 0; r < GoodsGrid->rowCount(); ++r)
      if (BarcodeMatches(cell(r, rcAlccode), alccode)) {
        // The current column is kept so that the view does not jump sideways; -1 means there is no
        // current cell yet.
        GoodsGrid->setCurrentCell(r, GoodsGrid->currentColumn() < 0 ? rcName : GoodsGrid->currentColumn());
        return;
      }
    ShowMsg(Format(QStringLiteral("Товар с alccode %s не найден в остатках!"), {alccode}));
    return;
  }
  QList<int> found;
  for (int r = 0; r < GoodsGrid->rowCount(); ++r)
    if (cell(r, rcBarcode) == code) found << r;
  if (found.isEmpty()) {
    ShowMsg(Format(QStringLiteral("Товар с штрихкодом %s не найден в остатках!"), {code}));
    return;
  }
  if (found.size() == 1) {
    GoodsGrid->setCurrentCell(found.first(), rcName);
    return;
  }
  BarcodeFilter = code;
  // Rows are removed from the bottom up because found holds numbers from before the removal. With
  // 7 rows and matches 2 and 5, rows 6, 4, 3, 1 and 0 go; starting at the top would shift the
  // matches.
  for (int r = GoodsGrid->rowCount() - 1; r >= 0; --r)
    if (!found.contains(r)) GoodsGrid->removeRow(r);
  ShowMsg(Format(QStringLiteral("Найдено несколько товаров с штрихкодом %s. Для возврата к полному списку нажмите "
                                "кнопку сброса отбора!"),
                 {code}));
}

// An empty answer ends at the first test in FindCode.
void TFormRest::btnBarCodeClick() { FindCode(InputText(QStringLiteral("Введите штрихкод или Alccode"), QString())); }

// The numbers are the positions of the volume and the four quantity columns, so they have to
// follow any change in the column order.
void TFormRest::btnExcelClick() { ExportStringGridToSheet(GoodsGrid, windowTitle(), {3, 5, 6, 7, 8}, false); }

void TFormRest::btnImportClick() {
  if (!AskYesNo(QStringLiteral("Создать документ Корректировка остатков на основании остатков ЕГАИС? (все товары "
                               "будут импортированы в справочник)")))
    return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  if (OpenCorrection) OpenCorrection(utm_.Org, utm_.PodrId, Reg1Rests, Reg2Rests);
}

// Looks up the current row's alccode in the replies themselves, because the product card needs the
// XML node and the grid holds only texts. Register 1 is searched first and the first match is
// opened.
void TFormRest::GoodsGridButtonClick() {
  const int r = GoodsGrid->currentRow();
  const QTableWidgetItem* item = r >= 0 ? GoodsGrid->item(r, rcAlccode) : nullptr;
  if (!item) return;
  const QString alccode = item->text();
  for (const auto& [reply, name] : {std::pair{Reg1Rests, "StockPosition"}, std::pair{Reg2Rests, "ShopPosition"}}) {
    if (!reply) continue;
    for (TNode* position :
         utmdoc::ChildrenNamed(reply->FindNode(QStringLiteral("Products")), QString::fromLatin1(name))) {
      TNode* product = position->FindNode(QStringLiteral("Product"));
      if (product && product->GetValue(QStringLiteral("AlcCode")) == alccode) {
        OpenProductCard(product);
        return;
      }
    }
  }
}

// The form keeps the two pointers without owning them, so the replies must stay alive while it is
// open. They are set before FormShow, which already reads them.
void ShowEgaisRests(TUTM& utm, QWidget* parent, TNode* reg1, TNode* reg2) {
  static QPointer<TFormRest> form;
  // QPointer turns null when the parent deletes the form, so the next call builds a new one
  // instead of using a dangling pointer.
  if (!form) form = new TFormRest(utm, parent);
  form->Reg1Rests = reg1;
  form->Reg2Rests = reg2;
  form->FormShow();
  ExecDialog(*form);
}
