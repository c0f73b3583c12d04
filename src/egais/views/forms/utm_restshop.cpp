/*
 * Shows the trading hall rests and, depending on Mode, lets the user pick products from them into
 * a second grid. Showing the window runs FormShow, which sets up the controls for the mode and
 * fills the grid, so Mode, Rests and the organisation have to be set before that. A double click
 * then closes the form, or asks for a mark, quantity or price and adds a pick row. The two grids
 * are linked by alccode, which RestRowPicked and PickRowCurrent compare.
 */
#include "egais/views/forms/utm_restshop.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/marks.h"
#include "egais/views/rests_view.h"
#include "services/forms/grid_utils.h"
#include "services/forms/ui_utils.h"
#include "services/input_value.h"
#include "utm/utm_int.h"

// Callers share one instance, so fields set for one showing are still there at the next unless
// they are set again.
TFormRestShop* FormRestShop() {
  static QPointer<TFormRestShop> form;
  if (!form) form = new TFormRestShop();
  return form;
}

TFormRestShop::TFormRestShop(QWidget* parent)
    : TFormRestsBase(QStringLiteral("FormRestShop"),
                     {QStringLiteral("Товар"), QStringLiteral("Alccode"), QStringLiteral("Вид"), QStringLiteral("Объем"),
                      QStringLiteral("Производитель"), QStringLiteral("Количество"), QStringLiteral("В программе"),
                      QStringLiteral("Штрихкод")},
                     {QStringLiteral("Товар"), QStringLiteral("Вид"), QStringLiteral("Объем"),
                      QStringLiteral("Производитель"), QStringLiteral("Количество"), QStringLiteral("Alccode"),
                      QStringLiteral("Mark"), QStringLiteral("Цена")},
                     parent) {
  setWindowTitle(QStringLiteral("Остатки товаров в торговом зале"));
  btnRest->setText(QStringLiteral("Остатки регистра 1"));
  cbSvodno = new QCheckBox(QStringLiteral("Сводно"), this);
  cbSvodno->setObjectName(QStringLiteral("cbSvodno"));
  // Inserts the box before the last item of the row, so that item stays at the end.
  TopRow->insertWidget(TopRow->count() - 1, cbSvodno);
  connect(cbSvodno, &QCheckBox::toggled, this, [this] { FillGrid(); });
  const int widths[r2Count] = {340, 150, 40, 60, 340, 90, 90, 110};
  for (int c = 0; c < r2Count; ++c) GoodsGrid->setColumnWidth(c, widths[c]);
  GoodsGrid->setColumnHidden(r2Barcode, true);
  const int pickWidths[pcCount] = {340, 40, 60, 300, 90, 140, 200, 80};
  for (int c = 0; c < pcCount; ++c) PodborGrid->setColumnWidth(c, pickWidths[c]);
  // Alccode and mark are kept in hidden columns because the duplicate check and the link between
  // the grids read them from there.
  PodborGrid->setColumnHidden(pcAlccode, true);
  PodborGrid->setColumnHidden(pcMark, true);
  ShowPriceColumns(PodborGrid, {pcPrice});
}

TFormRestShop::~TFormRestShop() {
  // Keeps a form that was never shown from overwriting the stored size.
  if (shown_) TSettingsForms::SaveFormSize(this);
}

void TFormRestShop::showEvent(QShowEvent* event) {
  TFormRestsBase::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. Running FormShow for them would empty the pick grid in the middle of the work.
  if (event->spontaneous()) return;
  shown_ = true;
  FormShow();
}

void TFormRestShop::keyPressEvent(QKeyEvent* event) {
  // In the picking modes Escape is swallowed here and does not reach the base class, so a stray
  // key press does not drop the picked rows.
  if (event->key() == Qt::Key_Escape && Mode != 0) return;
  TFormRestsBase::keyPressEvent(event);
}

int TFormRestShop::BarcodeColumn() const { return r2Barcode; }

QList<int> TFormRestShop::ExportNumberColumns() const { return {r2Volume, r2Quantity, r2Program}; }

void TFormRestShop::FormShow() {
  setWindowTitle(QStringLiteral("Остатки торгового зала на дату: ") +
                 FormatXmlDateTime(Rests ? Rests->GetValue(QStringLiteral("RestsDate")) : QString()));
  // Consolidated rows have no single product to pick, so the box is offered only for viewing.
  cbSvodno->setVisible(Mode == 0);
  PodborGrid->setRowCount(0);
  StartShowing();
  // Prices are asked for only in mode 3 and only when the setting is on; GoodsGridDblClick relies
  // on this flag.
  SalePrice = Mode == 3 && TSettings::GetBool(kSettingAwrSalePrice, false);
  // Fill(true) leaves the order alone, because the stored one is restored right after it.
  // Consolidated rows are not given the stored order.
  Fill(true);
  if (!consolidated_) RestoreSort(kSettingRestShopSortColumn, kSettingRestShopSortOrder);
  GoodsGrid->setColumnHidden(r2Program, Mode == 0);
  const bool picking = Mode == 1 || Mode == 3;
  PodborPanel->setVisible(picking);
  btnInput->setVisible(picking);
  btnExcel->setVisible(Mode == 0);
  btnExcel->setText(TSettings::GetSpreadsheetCaption());
  btnRest->setVisible(Mode == 0);
  btnBC_set->setVisible(Mode != 0);
  Label13->setText(Mode == 0 ? QStringLiteral("Используйте сканер для поиска по штриходу или марке")
                             : QStringLiteral("Выберите товар двойным нажатием кнопки мыши"));
}

void TFormRestShop::FillGrid() { Fill(false); }

// Rebuilds the rows from Rests. Without keepSort the order the user sees is read first and applied
// again at the end; with it the caller is responsible for the order.
void TFormRestShop::Fill(bool keepSort) {
  int sortColumn = -1;
  bool descending = false;
  // consolidated_ still describes the previous fill here. An order chosen in the consolidated view
  // is not carried over to the detail rows, so sortColumn stays -1 then.
  if (!keepSort && !consolidated_) {
    sortColumn = GridSortColumn(GoodsGrid);
    descending = GridSortDescending(GoodsGrid);
  }
  // Picking modes never consolidate, whatever the hidden box holds.
  consolidated_ = Mode == 0 && cbSvodno->isChecked();
  for (int c : {r2Name, r2Alccode, r2Volume, r2Program}) GoodsGrid->setColumnHidden(c, consolidated_);
  GoodsGrid->horizontalHeaderItem(r2Quantity)
      ->setText(consolidated_ ? QStringLiteral("Объем") : QStringLiteral("Количество"));
  QList<QStringList> rows = BuildRests2Rows(Rests, edFastChoice->text(), consolidated_);
  // Program stock is added per product, which consolidated rows no longer show. The organisation
  // and subdivision come from Utm when it is set, otherwise from the form's own fields.
  if (!consolidated_) FillProgramRests(rows, Utm ? Utm->Org.ID : OrgId, Utm ? Utm->PodrId : PodrId);
  SetRows(rows);
  if (!consolidated_ && sortColumn >= 0) {
    SortGridRows(GoodsGrid, sortColumn, descending);
    // Sorting changes which product is on top, so the current cell is set to the first row of the
    // new order.
    if (GoodsGrid->rowCount() > 0) GoodsGrid->setCurrentCell(0, 1);
  }
}

void TFormRestShop::FormClose() {
  TFormRestsBase::FormClose();
  SaveSort(kSettingRestShopSortColumn, kSettingRestShopSortOrder);
}

// Acts on the current row according to Mode: 0 does nothing, 2 closes the form, 3 asks for a mark
// when the product is alcohol, and the remaining cases ask for a quantity, with a price if
// SalePrice is set. The pick row is added only after the input has succeeded, so a cancelled
// question leaves no half-filled row.
void TFormRestShop::GoodsGridDblClick() {
  const int row = GoodsGrid->currentRow();
  if (Mode == 0 || row < 0 || row >= GoodsGrid->rowCount()) return;
  if (Mode == 2) {
    // The caller reads the chosen product from the current row, so nothing goes into the pick
    // grid.
    accept();
    return;
  }
  const QList<QPair<int, int>> columns{
      {r2Name, pcName}, {r2Kind, pcKind}, {r2Volume, pcVolume}, {r2Org, pcOrg}, {r2Alccode, pcAlccode}};
  const QString alccode = Cell(GoodsGrid, row, r2Alccode);
  if (Mode == 3 && IsAlcoKindCode(Cell(GoodsGrid, row, r2Kind))) {
    const QString answer = InputMark(QStringLiteral("Сканируйте или введите марку"), QString());
    if (answer.isEmpty()) return;
    // A shorter text, such as a 13-digit barcode, cannot be a mark and is refused.
    if (answer.length() < 68) {
      ShowMsg(QStringLiteral("Необходимо сканировать или ввести марку!"));
      return;
    }
    // The corrected text is both compared and stored, so the same mark entered in another keyboard
    // layout is still found as a duplicate.
    const QString mark = FixMarkLayout(answer);
    // A mark picked twice would be written off twice.
    for (int r = 0; r < PodborGrid->rowCount(); ++r)
      if (Cell(PodborGrid, r, pcMark) == mark) {
        ShowMsg(QStringLiteral("Эта марка уже была выбрана!"));
        PodborGrid->setCurrentCell(r, 0);
        return;
      }
    double price = 0;
    if (SalePrice) {
      const QString preset = GoodsPriceByAlccode(alccode);
      // A missing or unreadable preset price starts the question at 0. Cancelling the question
      // drops the whole pick.
      if (!TryTextToFloat(preset, price)) price = 0;
      if (!InputFloat(QStringLiteral("Введите цену"), price)) return;
    }
    const int pick = AddPickRow(columns);
    // Each mark stands for one item, so the quantity is fixed at 1 and several bottles take
    // several pick rows.
    SetCell(PodborGrid, pick, pcQuantity, QStringLiteral("1"));
    SetCell(PodborGrid, pick, pcMark, mark);
    if (SalePrice) SetCell(PodborGrid, pick, pcPrice, RestsNumberText(price));
    return;
  }
  if (Mode == 3 && SalePrice) {
    QString quantity, price = GoodsPriceByAlccode(alccode);
    if (!InputQuantityPrice(quantity, price)) return;
    const int pick = AddPickRow(columns);
    SetCell(PodborGrid, pick, pcQuantity, quantity);
    SetCell(PodborGrid, pick, pcPrice, price);
    return;
  }
  double quantity = 0;
  // Reached in mode 1, and in mode 3 for products other than alcohol when no price is wanted. A
  // zero quantity counts as no choice.
  if (!InputFloat(QStringLiteral("Введите количество"), quantity) || quantity == 0) return;
  const int pick = AddPickRow(columns);
  SetCell(PodborGrid, pick, pcQuantity, RestsNumberText(quantity));
}

// True when the product is already in the pick grid. One match is enough, although a product
// picked by marks may have several pick rows.
bool TFormRestShop::RestRowPicked(int row) const {
  if (Mode != 1 && Mode != 3) return false;
  const QString alccode = Cell(GoodsGrid, row, r2Alccode);
  for (int r = 0; r < PodborGrid->rowCount(); ++r)
    if (Cell(PodborGrid, r, pcAlccode) == alccode) return true;
  return false;
}

// The reverse link: tells whether a pick row belongs to the product that is current in the rests
// grid. Without a current row the answer is no.
bool TFormRestShop::PickRowCurrent(int row) const {
  if (Mode != 1 && Mode != 3) return false;
  const int cur = GoodsGrid->currentRow();
  return cur >= 0 && Cell(PodborGrid, row, pcAlccode) == Cell(GoodsGrid, cur, r2Alccode);
}
