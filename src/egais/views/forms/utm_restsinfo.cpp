/*
 * Shows the register 1 rests by batch and lets the user pick batches or single marks from them.
 * Showing the window runs FormShow, which ticks the columns the mode needs, fills the grid and
 * restores the stored order. A double click asks for a quantity or, for a batch with mark
 * accounting, goes to PickMarks, which gathers the marks, compares their number with the rest and
 * lets one be chosen. The tick boxes set the visible columns and also go into the filter the rows
 * are built from. FormClose resets the mode and supplier, so an opener has to set them before each
 * showing.
 */
#include "egais/views/forms/utm_restsinfo.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/views/rests_view.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"
#include "services/forms/ui_utils.h"
#include "services/input_value.h"
#include "services/program_settings.h"
#include "utm/utm_int.h"

// Middle part of the settings key RESTINFO / VISIBILITY / item number, which holds "1" or "0" for
// each tick box.
const char kRestInfoVisibility[] = "VISIBILITY";

namespace {

// Indexed by item number, which is also part of the stored key. Changing the order would attach
// saved ticks to other columns.
const char* const kItemTexts[riCount] = {"Производитель", "Справка 1", "Справка 2", "Поставщик", "ТТН", "Товар"};
// Query name passed to EnqueueQuery with a batch's Справка 2 to request its remaining marks.
const QString kRestBCode = QStringLiteral("queryrestbcode");

}  // namespace

// One instance serves all callers and is built on first use, or again if it has been deleted.
TFormRestsInfo* FormRestsInfo() {
  static QPointer<TFormRestsInfo> form;
  if (!form) form = new TFormRestsInfo();
  return form;
}

TFormRestsInfo::TFormRestsInfo(QWidget* parent)
    : TFormRestsBase(QStringLiteral("FormRestsInfo"),
                     {QStringLiteral("Наименование"), QStringLiteral("Alccode"), QStringLiteral("Вид"),
                      QStringLiteral("Объем"), QStringLiteral("Производитель(импортер)"), QStringLiteral("Справка 1"),
                      QStringLiteral("Справка 2"), QStringLiteral("Поставщик"), QStringLiteral("ТТН"),
                      QStringLiteral("Количество"), QStringLiteral("Штрихкод"), QString(), QString()},
                     {QStringLiteral("Товар"), QStringLiteral("Вид"), QStringLiteral("Объем"),
                      QStringLiteral("Справка 1"), QStringLiteral("Справка 2"), QStringLiteral("Количество"),
                      QStringLiteral("Цена"), QStringLiteral("Alccode"), QStringLiteral("Марка")},
                     parent) {
  setWindowTitle(QStringLiteral("Остатки товаров"));
  btnRest->setText(QStringLiteral("Остатки регистра 2"));
  CheckGroup1 = new QGroupBox(QStringLiteral("Показывать столбцы"), this);
  CheckGroup1->setObjectName(QStringLiteral("CheckGroup1"));
  auto* gl = new QGridLayout(CheckGroup1);
  gl->setContentsMargins(6, 2, 6, 2);
  for (int i = 0; i < riCount; ++i) {
    auto* box = new QCheckBox(QString::fromUtf8(kItemTexts[i]), CheckGroup1);
    box->setObjectName(QStringLiteral("CheckGroup1_") + QString::number(i));
    // A box without a stored value starts ticked.
    box->setChecked(TSettings::GetValue(QStringLiteral("RESTINFO"), QString::fromLatin1(kRestInfoVisibility),
                                        QString::number(i), QStringLiteral("1")) == u"1");
    gl->addWidget(box, i / 3, i % 3);
    CheckItems[i] = box;
    // The clicked signal comes from the user, not from setChecked, so ticks forced by the code
    // neither raise the warnings nor change the saved choice.
    connect(box, &QCheckBox::clicked, this, [this, i] { CheckGroup1ItemClick(i); });
  }
  cbUseUTM = new QCheckBox(QStringLiteral("Данные о марках из УТМ"), this);
  cbUseUTM->setObjectName(QStringLiteral("cbUseUTM"));
  // Each real change is saved at once, including the one PickMarks makes when the user agrees to
  // stop using the UTM.
  connect(cbUseUTM, &QCheckBox::toggled, this,
          [](bool on) { TSettings::SetValue(kSettingMuUseUtm, on ? QStringLiteral("1") : QStringLiteral("0")); });
  stWarning = new QLabel(QStringLiteral("Идет процесс получения информации из ЕГАИС. Данные могут быть некорректными."),
                         this);
  stWarning->setObjectName(QStringLiteral("stWarning"));
  stWarning->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
  TopRow->insertWidget(TopRow->count() - 1, cbUseUTM);
  TopRow->addWidget(CheckGroup1);
  // The cast relies on the base class having installed a QVBoxLayout. The warning goes in as its
  // second item.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, stWarning);
  // The two narrow columns at the end have no heading text; they show the mark and refresh
  // pictures from CellPicture.
  const int widths[r1Count] = {300, 150, 40, 60, 260, 170, 170, 200, 160, 80, 110, 24, 24};
  for (int c = 0; c < r1Count; ++c) GoodsGrid->setColumnWidth(c, widths[c]);
  GoodsGrid->setColumnHidden(r1Barcode, true);
  const int pickWidths[pcCount] = {340, 40, 60, 170, 170, 80, 80, 140, 200};
  for (int c = 0; c < pcCount; ++c) PodborGrid->setColumnWidth(c, pickWidths[c]);
  PodborGrid->setColumnHidden(pcAlccode, true);
  PodborGrid->setColumnHidden(pcMark, true);
  ShowPriceColumns(PodborGrid, {pcPrice});
}

void TFormRestsInfo::showEvent(QShowEvent* event) {
  TFormRestsBase::showEvent(event);
  // Only a real opening may run FormShow. It also empties the pick grid, which must not happen
  // when the window system merely shows the window again.
  if (event->spontaneous()) return;
  shown_ = true;
  FormShow();
  if (Mode >= 1 && Mode <= 4) ShowHintPage(14, false);
}

void TFormRestsInfo::changeEvent(QEvent* event) {
  // The size is saved whenever the window loses activation. shown_ keeps a form that has not been
  // opened yet from storing its initial size.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && shown_) TSettingsForms::SaveFormSize(this);
  TFormRestsBase::changeEvent(event);
}

void TFormRestsInfo::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && Mode == 0) return;
  TFormRestsBase::keyPressEvent(event);
}

int TFormRestsInfo::BarcodeColumn() const { return r1Barcode; }

QList<int> TFormRestsInfo::ExportNumberColumns() const { return {r1Volume, r1Quantity}; }

// Applies one tick box to its columns. Kind, quantity and refresh do not depend on any box.
void TFormRestsInfo::ShowItemColumns(int item) {
  const bool on = CheckItems[item]->isChecked();
  switch (item) {
    case riProducer: GoodsGrid->setColumnHidden(r1Producer, !on); break;
    case riF1: GoodsGrid->setColumnHidden(r1F1, !on); break;
    case riF2:
      GoodsGrid->setColumnHidden(r1F2, !on);
      // The marks column belongs to the Справка 2 box, because marks are looked up by that value.
      GoodsGrid->setColumnHidden(r1Marks150, !on);
      break;
    case riSender: GoodsGrid->setColumnHidden(r1Sender, !on); break;
    case riTtn: GoodsGrid->setColumnHidden(r1Ttn, !on); break;
    case riGoods:
      for (int c : {r1Name, r1Alccode, r1Volume}) GoodsGrid->setColumnHidden(c, !on);
      // Without the product columns the figure no longer refers to one product, so the heading
      // changes from quantity to volume.
      GoodsGrid->horizontalHeaderItem(r1Quantity)->setText(on ? QStringLiteral("Количество") : QStringLiteral("Объем"));
      break;
    default: break;
  }
}

void TFormRestsInfo::FormShow() {
  QString caption = QStringLiteral("Остатки (регистр 1) на дату: ") +
                    FormatXmlDateTime(Rests ? Rests->GetValue(QStringLiteral("RestsDate")) : QString());
  if (!SupplierId.isEmpty()) caption += QStringLiteral(", отобранные по поставщику ") + SupplierName;
  setWindowTitle(caption);
  stWarning->setVisible(Utm && Utm->HasPendingQueries());
  // Ticks set this way are not written to the settings, so the user's saved choice survives a
  // picking mode.
  auto force = [this](int item, bool on) { SetCheckedSilently(CheckItems[item], on); };
  if (Mode == 1) {
    // Mode 1 copies both certificates and the product into the pick row, so all three boxes must
    // be on; modes 2 to 4 do not show Справка 1 in the pick grid.
    for (int i : {riF1, riF2, riGoods}) force(i, true);
  } else if (Mode >= 2 && Mode <= 4) {
    for (int i : {riF2, riGoods}) force(i, true);
  }
  // With one supplier selected its name is already in the caption, and the column would repeat it
  // in every row.
  if (!SupplierId.isEmpty()) force(riSender, false);
  // Runs after the forcing above, so the columns follow the final state of the boxes.
  for (int i = 0; i < riCount; ++i) ShowItemColumns(i);

  const bool picking = Mode >= 1 && Mode <= 4;
  PodborGrid->setRowCount(0);
  PodborPanel->setVisible(picking);
  PodborGrid->setColumnHidden(pcF1, Mode != 1);
  PodborGrid->setColumnHidden(pcPrice, Mode != 1 && Mode != 4);
  OnlyBeer = Mode == 2 && TSettings::GetBool(kSettingReg2OnlyBeer, false);
  btnInput->setVisible(picking);
  btnBC_set->setVisible(picking);
  btnRest->setVisible(Mode == 0);
  btnExcel->setVisible(Mode == 0);
  btnExcel->setText(TSettings::GetSpreadsheetCaption());
  Label13->setText(Mode == 0 ? QStringLiteral("Используйте сканер для поиска по штриходу или марке")
                             : QStringLiteral("Выберите товар двойным нажатием кнопки мыши"));
  StartShowing();

  if (!Rests || !Rests->FindNode(QStringLiteral("Products"))) {
    ShowMsg(QStringLiteral("Нет остатков!"));
    // FormShow runs inside the show event, so the closing is queued and happens once the event has
    // been handled.
    QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
    return;
  }
  if (Utm) WriteRestsSources(*Utm, Rests);
  // Cleared before the fill and read after it: the UTM box is of use only when the rests include
  // alcohol.
  AlcoPresent = false;
  FillGrid();
  RestoreSort(kSettingRestInfoSortColumn, kSettingRestInfoSortOrder);
  cbUseUTM->setVisible(AlcoPresent);
  {
    // Loading the stored value must not fire the toggled handler, which would write it back.
    const QSignalBlocker quiet(cbUseUTM);
    cbUseUTM->setChecked(TSettings::GetValue(kSettingMuUseUtm) == u"1");
  }
}

void TFormRestsInfo::FillGrid() {
  TRests1Filter filter;
  // The visible columns are part of the filter, which is why a click on a tick box refills the
  // grid and does not merely hide a column.
  for (int i = 0; i < riCount; ++i) filter.Visible[i] = CheckItems[i]->isChecked();
  filter.Text = edFastChoice->text();
  filter.SupplierId = SupplierId;
  filter.OnlyBeer = OnlyBeer;
  QList<QStringList> rows = BuildRests1Rows(Rests, filter, AlcoPresent);
  FillGoodsBarcodes(rows, r1Alccode, r1Barcode);
  SetRows(rows);
}

void TFormRestsInfo::FormClose() {
  TFormRestsBase::FormClose();
  // The form is shared, so the mode and the supplier are dropped here; otherwise the next opener
  // would inherit them.
  Mode = 0;
  SupplierId.clear();
  SaveSort(kSettingRestInfoSortColumn, kSettingRestInfoSortOrder);
}

// Refuses a click that the current mode does not allow and puts the box back; otherwise applies,
// saves and refills. The refusals come first, so a rejected state does not reach the settings.
void TFormRestsInfo::CheckGroup1ItemClick(int item) {
  QCheckBox* box = CheckItems[item];
  const bool ticked = box->isChecked();
  if (!SupplierId.isEmpty() && item == riSender && ticked) {
    ShowMsg(QStringLiteral("В режиме отбора по поставщику этот флажок устанавливать нельзя!"));
    SetCheckedSilently(box, false);
    return;
  }
  // Mode 1 locks both certificates and the product, modes 2 to 4 only Справка 2, which identifies
  // the batch being picked.
  const bool locked = (Mode == 1 && (item == riF1 || item == riF2 || item == riGoods)) ||
                      (Mode >= 2 && Mode <= 4 && item == riF2);
  if (locked && !ticked) {
    ShowMsg(QStringLiteral("В режиме ввода товаров этот флажок убирать нельзя!"));
    SetCheckedSilently(box, true);
    return;
  }
  ShowItemColumns(item);
  TSettings::SetValue(QStringLiteral("RESTINFO"), QString::fromLatin1(kRestInfoVisibility), QString::number(item),
                      ticked ? QStringLiteral("1") : QStringLiteral("0"));
  FillGrid();
}

void TFormRestsInfo::GoodsGridDblClick() {
  const int row = GoodsGrid->currentRow();
  if (Mode == 0 || row < 0 || row >= GoodsGrid->rowCount()) return;
  const QString flag = Cell(GoodsGrid, row, r1Marks150);
  // Modes 3 and 4 need to know whether the batch has mark accounting, so a row with neither "0"
  // nor "1" is ignored.
  if ((Mode == 3 || Mode == 4) && flag != u"0" && flag != u"1") return;
  const QList<QPair<int, int>> columns{{r1Name, pcName}, {r1Kind, pcKind},   {r1Volume, pcVolume},
                                       {r1F1, pcF1},     {r1F2, pcF2},       {r1Alccode, pcAlccode}};
  if (flag == u"1") {
    if (Mode == 2)
      ShowMsg(QStringLiteral("По этой партии ведется марочный учет. Перемещать ее во второй регистр не нужно и "
                             "нельзя."));
    else
      PickMarks(Cell(GoodsGrid, row, r1F2));
    return;
  }
  if (Mode == 4) {
    ShowMsg(QStringLiteral("Списание по реализации возможно только по партиям с марочным учетом"));
    return;
  }
  if (Mode == 1) {
    QString quantity = QStringLiteral("1.0"), price = QStringLiteral("0.0");
    if (!InputQuantityPrice(quantity, price)) return;
    const int pick = AddPickRow(columns);
    SetCell(PodborGrid, pick, pcQuantity, quantity);
    SetCell(PodborGrid, pick, pcPrice, price);
    return;
  }
  // Left for modes 2 and 3 with batches that have no mark accounting. Cancelling or entering zero
  // adds nothing.
  double quantity = 0;
  if (!InputFloat(QStringLiteral("Введите количество"), quantity) || quantity == 0) return;
  const int pick = AddPickRow(columns);
  SetCell(PodborGrid, pick, pcQuantity, RestsNumberText(quantity));
}

// Gathers the marks of the batch, checks their number against the current row and offers them for
// choice. The quantity and the copied cells come from the current row, so the caller must have
// made the batch's row current.
void TFormRestsInfo::PickMarks(const QString& f2) {
  if (!Utm) return;
  const bool useUtm = cbUseUTM->isChecked();
  QStringList marks = BatchMarks(f2, useUtm);
  // With the UTM in use, a failed answer ends the pick, since it would be unknown which marks are
  // still in stock.
  if (useUtm && !marks.isEmpty() && !Utm->FilterMarks(marks)) {
    ShowMsg(QStringLiteral("Не удалось получить ответ от УТМ!"));
    return;
  }
  // Empty entries have to go before the tests below, or they would count as marks and hide an
  // empty list.
  marks.removeAll(QString());
  if (marks.isEmpty()) {
    // Nothing can be offered yet, so the marks are requested and the user has to repeat the pick
    // after the reply.
    Utm->EnqueueQuery(kRestBCode, f2);
    ShowMsg(QStringLiteral("В базе данных программы нет информации о марках по этой справке. Возможно, ТТН была "
                           "получена в другой программе. В ЕГАИС отправлен запрос по остаткам марок, повторите "
                           "операцию после получения ответа от ЕГАИС"));
    return;
  }
  const int row = GoodsGrid->currentRow();
  double quantity = 0;
  qint64 whole = 0;
  // Only whole rests can be compared with a number of marks. A rest of 12 against 10 marks is a
  // mismatch; 12.5 is truncated to 12, differs from it and skips the check.
  if (TryTextToFloat(Cell(GoodsGrid, row, r1Quantity), quantity) && TruncToInt64(quantity, whole) &&
      double(whole) == quantity && whole != marks.size()) {
    if (!useUtm) {
      // The request brings the data up to date for later; the present pick goes on with the marks
      // at hand.
      Utm->EnqueueQuery(kRestBCode, f2);
      ShowMsg(QStringLiteral("Остаток марок в базе данных не совпадает с остатком 1 регистра. В ЕГАИС отправлен "
                             "запрос по остаткам марок, после получения ответа от ЕГАИС информация будет обновлена"));
    } else if (AskYesNo(QStringLiteral("Остаток марок в базе данных УТМ не совпадает с остатком 1 регистра. "
                                       "Отключить получение остатка марок из УТМ (остаток будет получен из базы "
                                       "данных программы) ?"))) {
      // This also saves the setting through the toggled handler. The list in hand was gathered
      // with the UTM, so the method ends and the next pick reads the program's database.
      cbUseUTM->setChecked(false);
      return;
    }
  }
  const bool choose = Mode == 1 || Mode == 3 || Mode == 4;
  QString mark;
  // The order matters: the list is shown in every mode, and only then does choose end the method,
  // so in modes 0 and 2 the marks can be viewed but not picked.
  if (!ShowMarksList || !ShowMarksList(f2, marks, choose, mark) || !choose) return;
  // A mark may be picked only once; the existing pick row is made current instead.
  for (int r = 0; r < PodborGrid->rowCount(); ++r)
    if (Cell(PodborGrid, r, pcMark) == mark) {
      ShowMsg(QStringLiteral("Эта марка уже была выбрана!"));
      PodborGrid->setCurrentCell(r, 0);
      return;
    }
  double price = 0;
  // The result is dropped on purpose: cancelling the price question does not cancel the pick. In
  // mode 3 the price stays 0 and its column is hidden.
  if (Mode == 1 || Mode == 4) (void)InputFloat(QStringLiteral("Введите цену"), price);
  const int pick = AddPickRow({{r1Name, pcName}, {r1Kind, pcKind}, {r1Volume, pcVolume}, {r1F1, pcF1}, {r1F2, pcF2},
                               {r1Alccode, pcAlccode}});
  SetCell(PodborGrid, pick, pcMark, mark);
  SetCell(PodborGrid, pick, pcQuantity, QStringLiteral("1"));
  SetCell(PodborGrid, pick, pcPrice, RestsNumberText(price));
}

void TFormRestsInfo::GoodsGridMouseUp(int row, int col) {
  if (row < 0 || row >= GoodsGrid->rowCount() || !Utm) return;
  if (col == r1Marks150 && Cell(GoodsGrid, row, r1Marks150) == u"1") {
    // PickMarks reads the quantity from the current row, so the clicked row has to become current
    // first.
    GoodsGrid->setCurrentCell(row, col);
    // Testing CellPicture keeps clicks in step with what is drawn: a cell without a refresh
    // picture does not react.
    PickMarks(Cell(GoodsGrid, row, r1F2));
  } else if (col == r1Refresh && !CellPicture(row, col).isEmpty()) {
    if (AskRestBCode) {
      if (!AskYesNo(QStringLiteral("Отправить запрос об остатках марок в ЕГАИС?"))) return;
      // Only a yes clears the flag, so later requests go without a question, while a refusal is
      // asked again next time.
      AskRestBCode = false;
    }
    Utm->EnqueueQuery(kRestBCode, Cell(GoodsGrid, row, r1F2));
    ShowMsg(QStringLiteral("Запрос об остаток марок в ЕГАИС поставлен в очередь."));
  }
}

// A batch is recognised by alccode and both certificates together. By alccode alone, other batches
// of the same product would also count as picked.
bool TFormRestsInfo::RestRowPicked(int row) const {
  if (Mode < 1 || Mode > 4) return false;
  for (int r = 0; r < PodborGrid->rowCount(); ++r)
    if (Cell(PodborGrid, r, pcAlccode) == Cell(GoodsGrid, row, r1Alccode) &&
        Cell(PodborGrid, r, pcF1) == Cell(GoodsGrid, row, r1F1) && Cell(PodborGrid, r, pcF2) == Cell(GoodsGrid, row, r1F2))
      return true;
  return false;
}

// Uses the same three values as RestRowPicked, so both directions agree on what one batch is.
bool TFormRestsInfo::PickRowCurrent(int row) const {
  const int cur = GoodsGrid->currentRow();
  if (cur < 0) return false;
  return Cell(PodborGrid, row, pcAlccode) == Cell(GoodsGrid, cur, r1Alccode) &&
         Cell(PodborGrid, row, pcF1) == Cell(GoodsGrid, cur, r1F1) &&
         Cell(PodborGrid, row, pcF2) == Cell(GoodsGrid, cur, r1F2);
}

// Gives the picture name for the two narrow columns and an empty string elsewhere. A negative row
// stands for the heading, which gets a star.
QString TFormRestsInfo::CellPicture(int row, int col) const {
  if (col != r1Marks150 && col != r1Refresh) return QString();
  if (row < 0) return QStringLiteral("*");
  if (col == r1Marks150) return Cell(GoodsGrid, row, r1Marks150) == u"1" ? QStringLiteral("qr-code") : QString();
  return IsAlcoKindCode(Cell(GoodsGrid, row, r1Kind)) ? QStringLiteral("refresh") : QString();
}
