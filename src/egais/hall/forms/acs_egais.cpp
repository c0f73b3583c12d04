/*
 * Runs the window for editing an act of putting goods on the balance; the grid holds the lines
 * until Save reads them back. The fill commands, the rests picker and the scanner build a TAcsRows
 * list and hand it to SetRows. The register reply, once obtained by GetReply, is kept in reply_
 * for the rest of the showing, serves the fills and gives Save its product records. The opener
 * sets Utm and Id before FormShow, which loads or clears the inputs, and FormClose drops the reply
 * and the scanner.
 */
#include "egais/hall/forms/acs_egais.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "egais/hall/forms/trade_hall_forms.h"
#include "egais/hall/forms/tts_egais.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

// Created on the first call and reused afterwards, so fields outlive a showing. A new field that
// belongs to one document has to be reset in FormShow or FormClose.
TFormACS_egais* FormACS_egais() {
  static TFormACS_egais* form = new TFormACS_egais();
  return form;
}

// The helpers create the widgets and store them through the references passed in, so a widget has
// to be built before the connect and TrackChanges calls that use it.
TFormACS_egais::TFormACS_egais(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormACS_egais"));
  setWindowTitle(QStringLiteral("Акт постановки на баланс в торговом зале"));
  auto* root = new QVBoxLayout(this);
  AddRows(root, {FieldEdit("edNum", QStringLiteral("Номер"), 110, edNum), FieldDate("edDate", QStringLiteral("Дата"), edDate),
                 FieldCombo("cbType", QStringLiteral("Вид"), ChargeOnKinds(), cbType),
                 Caption(QStringLiteral("№ списания:"), "lb_awr", &lb_awr), FieldEdit("ed_awr", QString(), 200, ed_awr),
                 Stretch(), NextRow(), FieldEdit("edNote", QStringLiteral("Примечание"), 0, edNote), NextRow(),
                 Button("btnFill", QStringLiteral("Заполнить расхождениями"), btnFill),
                 Button("btnFill1", QStringLiteral("Заполнить отрицательными"), btnFill1),
                 Button("btnAdd", QStringLiteral("Добавить из остатков"), btnAdd),
                 Button("btnDelete", QStringLiteral("Удалить"), btnDelete), Button("btnFind", QStringLiteral("Найти"), btnFind),
                 Tool("sbFindNext", QStringLiteral("Найти ниже"), sbFindNext, QStringLiteral("Найти ниже"), QStringLiteral("find_next")),
                 Stretch(),
                 Tool("btnBC_input", QStringLiteral("Добавить по штрихкоду"), btnBC_input,
                      QStringLiteral("Добавить по штрихкоду"), QStringLiteral("barcode1")),
                 Tool("btnBC_set", QStringLiteral("Настройки сканера"), btnBC_set, QStringLiteral("Настройки сканера"),
                      QStringLiteral("settings"))});
  grid = MakeLinesGrid(this, {QStringLiteral("№"), QStringLiteral("Товар"), QStringLiteral("Вид"),
                              QStringLiteral("Объем"), QStringLiteral("Количество"), QStringLiteral("Alccode"),
                              QStringLiteral("Mark")},
                       {40, 420, 50, 70, 100}, acName);
  grid->setColumnHidden(acAlccode, true);
  grid->setColumnHidden(acMark, true);
  root->addWidget(grid, 1);
  SetFind(grid, {acName}, {acAlccode});
  PanelInfo = AddProductPanel(root, {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6});
  AddRows(root, {Caption(QStringLiteral("Используйте сканер для добавления позиций по штриходу или марке"), "Label13",
                         &Label13),
                 Stretch(), OkButton(btnOk), SendButton(btnSend), CloseButton("Button4", Button4)});

  // The activated signal comes from a choice by the user and not from setCurrentIndex, so FormShow
  // can set the kind without raising the advice or marking the act as modified.
  connect(cbType, &QComboBox::activated, this, &TFormACS_egais::cbTypeChange);
  connect(btnFill, &QPushButton::clicked, this, &TFormACS_egais::btnFillClick);
  connect(btnFill1, &QPushButton::clicked, this, &TFormACS_egais::btnFill1Click);
  connect(btnAdd, &QPushButton::clicked, this, &TFormACS_egais::btnAddClick);
  connect(btnBC_input, &QToolButton::clicked, this, &TFormACS_egais::btnBC_inputClick);
  connect(btnBC_set, &QToolButton::clicked, this, [] { ShowScannerSetup(false, false); });
  connect(btnDelete, &QPushButton::clicked, this, &TFormACS_egais::btnDeleteClick);
  connect(btnFind, &QPushButton::clicked, this, &TFormACS_egais::btnFindClick);
  connect(sbFindNext, &QToolButton::clicked, this, &TFormACS_egais::sbFindNextClick);
  TrackChanges({edNum, edDate, edNote, ed_awr}, grid);
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { ShowInfo(); });
  // The product's card opens on a double click; typing edits the cell.
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col == acName) ProductCardClick(row);
  });

  // The default size has to be set before LoadFormSize, or it would overwrite the size that call
  // restores.
  resize(960, 580);
  TSettingsForms::LoadFormSize(this);
}

// Defined here because the header just declares TNode and TScanner, and unique_ptr needs the
// complete types to delete them.
TFormACS_egais::~TFormACS_egais() = default;

TAcsRows TFormACS_egais::Rows() const { return GridRows(grid, acCount); }

void TFormACS_egais::SetRows(const TAcsRows& rows) { SetLines(grid, rows, acCount, {acNum, acCapacity, acAlccode, acMark}); }

void TFormACS_egais::FormShow() {
  BeginShow(grid);
  // A reply from an earlier showing may be out of date or belong to another Utm, so the next fill
  // has to ask again.
  reply_.reset();
  if (!Id.isEmpty()) {
    const TAcsStored doc = ReadStoredChargeOn(Id);
    // Status 3 opens the act for viewing: the editing buttons are hidden, the kind is locked and
    // no scanner is created.
    readOnly_ = doc.Status == QLatin1String("3");
    edNum->setText(doc.Num);
    edDate->setDate(UnixToDate(doc.Date));
    edNote->setText(doc.Note);
    // A stored kind that is not in the list gives index -1, which leaves the box without a
    // selection and the write-off number hidden.
    cbType->setCurrentIndex(cbType->findText(doc.Kind));
    ed_awr->setText(doc.WriteOff);
    SetRows(doc.Rows);
  } else {
    ClearInputs(this);
    edNum->setText(NextChargeOnNumber(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString()));
    edDate->setDate(QDate::currentDate());
    edNum->setFocus();
  }
  onlyBeer_ = TSettings::GetBool(kSettingReg2OnlyBeer, false);
  // Set here as well as in cbTypeChange, because setting the index from code does not run that
  // handler.
  lb_awr->setVisible(cbType->currentIndex() == 0);
  ed_awr->setVisible(cbType->currentIndex() == 0);
  cbType->setEnabled(!readOnly_);
  if (!readOnly_) scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddCode(code); });
  for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, btnFill, btnFill1, btnAdd, btnBC_input, btnBC_set,
                                                    btnOk, btnSend})
    w->setVisible(!readOnly_);
  // Double click is left out of the edit triggers, since on the name column it opens the product
  // card.
  ApplyReadOnly({edNum, edDate, edNote, ed_awr}, grid,
                QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  EndShow(grid, acName);
  ShowInfo(true);
}

// The window object lives on after closing, so the scanner has to go here; otherwise its callback
// could still add lines to a closed act.
void TFormACS_egais::FormClose() {
  closed_ = true;
  infoRow_ = -1;
  scanner_.reset();
  reply_.reset();
}

// The first kind is the one that goes with a write-off number. The message is advice and does not
// refuse the choice, so the act can still be saved with it.
void TFormACS_egais::cbTypeChange() {
  if (cbType->currentIndex() == 0)
    ShowMsg(QStringLiteral("Рекомендуем воспользоваться функцией Пересорт с одновременным оформлением акта списания и "
                           "оприходования. Для этого закройте акт и нажмите кнопку Пересорт!"));
  lb_awr->setVisible(cbType->currentIndex() == 0);
  ed_awr->setVisible(cbType->currentIndex() == 0);
  modified_ = true;
}

// The card is used only when ShowLineProduct returns true; it then supplies the kind and capacity
// for the current line.
void TFormACS_egais::ShowInfo(bool force) {
  std::unique_ptr<TNode> card;
  if (ShowLineProduct(grid, acAlccode, {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}, force, card))
    CompleteLine(grid, acKind, acCapacity, *card);
}

void TFormACS_egais::ProductCardClick(int row) {
  OpenStoredProductCard(Utm, grid->item(row, acAlccode) ? grid->item(row, acAlccode)->text() : QString());
}

// A reply in hand is reused without a new request. Without one the result depends on AskRestsReg2,
// and a null Utm gives false.
bool TFormACS_egais::GetReply() { return reply_ || (Utm && Utm->AskRestsReg2(reply_)); }

void TFormACS_egais::btnFillClick() {
  // The question stands before GetReply in the condition, so declining it costs no request to the
  // register.
  if (!AskYesNo(grid->rowCount() == 0
                    ? QStringLiteral("Заполнить на основании расхождения текущих остатков в программе и остатков регистра 2?")
                    : QStringLiteral("Заполнить на основании расхождения текущих остатков в программе и остатков "
                                     "регистра 2? Текущие данные будут удалены!")) ||
      !GetReply())
    return;
  if (onlyBeer_) ShowMsg(QStringLiteral("В соответствии с настройками будет учитываться только пиво!"));
  bool missing = false;
  // Utm is used without a test because reply_ is filled only through it.
  SetRows(ChargeOnDifferenceLines(*reply_, Utm->Org.ID, Utm->PodrId, onlyBeer_, missing));
  if (missing)
    ShowMsg(QStringLiteral("Обнаружены остатки товаров, отсутствующие на остатках ЕГАИС. Для разливного пива "
                           "необходимо проверить и при необходимости исправить значение в колонке количество!"));
  ShowMsg(QStringLiteral("Обработаны только товары с заполненным Alccode и неотрицательными остатками в программе!"));
  ShowInfo(true);
}

void TFormACS_egais::btnFill1Click() {
  if (!AskYesNo(grid->rowCount() == 0
                    ? QStringLiteral("Заполнить отрицательными остатками регистра 2?")
                    : QStringLiteral("Заполнить отрицательными остатками регистра 2? Текущие данные будут удалены!")) ||
      !GetReply())
    return;
  SetRows(Reg2NegativeLines(*reply_));
  ShowMsg(QStringLiteral("Обработка закончена!"));
  ShowInfo(true);
}

// Adds to the existing lines instead of replacing them, which is why it asks nothing.
void TFormACS_egais::btnAddClick() {
  if (!GetReply()) return;
  TNode* rests = reply_->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2"));
  TTtsRows picked;
  if (!rests || !TtsWindows().PickReg2Rests || !TtsWindows().PickReg2Rests(Utm, *rests, 1, picked)) return;
  TAcsRows rows;
  // Numbering goes on from the grid: with 4 lines present, the first two picked get 5 and 6.
  for (const QStringList& p : picked)
    rows.append({QString::number(grid->rowCount() + rows.size() + 1), p.value(tcName), p.value(tcKind),
                 p.value(tcCapacity), p.value(tcQuantity), p.value(tcAlccode), QString()});
  SetRows(Rows() + rows);
  ShowInfo(true);
}

void TFormACS_egais::btnBC_inputClick() { AddCode(InputText(QStringLiteral("Сканируйте марку или занесите Alccode"), QString())); }

void TFormACS_egais::AddCode(const QString& code) {
  QString alccode, mark, name;
  if (!ScannedProduct(code, Utm, alccode, mark, name)) return;
  // Works on a copy of the lines, so a negative row from AddScannedLine leaves the grid as it was.
  // The new line offers quantity 1.
  TAcsRows rows = Rows();
  const int row = AddScannedLine(rows, alccode, acAlccode, acQuantity, {QString(), name, QString(), QString(),
                                                                         QStringLiteral("1"), alccode, mark});
  if (row < 0) return;
  SetRows(rows);
  grid->setCurrentCell(row, acName);
  ShowInfo(true);
}

void TFormACS_egais::btnDeleteClick() {
  const int r = HighlightedRow(grid);
  if (r < 0 || r >= grid->rowCount() || !AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), r + 1)) return;
  grid->removeRow(r);
  RenumberLines(grid, acNum, r);
  // Removing a row emits no cellChanged, so the change has to be flagged by hand.
  gridChanged_ = true;
  ShowInfo(true);
}

void TFormACS_egais::btnFindClick() { FindInLines(true); }

void TFormACS_egais::sbFindNextClick() { FindInLines(false); }

// Stores the products of the reply, checks the lines, then writes the act. A failed check or write
// returns false with the change flags still set, so the edits still count as unsaved.
bool TFormACS_egais::Save() {
  if (reply_ && Utm)
    if (TNode* products = reply_->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2/rst:Products")))
      (void)Utm->StoreProduct(*products, QStringLiteral("rst:ShopPosition"), false);
  TAcsRows rows = Rows();
  QString focus;
  const QString error = CheckChargeOn(edNum->text(), edDate->date(), cbType->currentText(), rows, focus);
  // The row numbers go back into the grid even when the check fails. The guard marks these writes
  // as the program's own, and CheckChargeOn has to keep the row order for the indexes to match.
  filling_ = true;
  for (int r = 0; r < rows.size(); ++r)
    if (QTableWidgetItem* item = grid->item(r, acNum)) item->setText(rows[r][acNum]);
  filling_ = false;
  if (!error.isEmpty()) {
    ShowMsg(error);
    // The name test matters because findChild with a default QString matches any child and would
    // move the focus to an arbitrary widget.
    if (QWidget* w = findChild<QWidget*>(focus); w && !focus.isEmpty()) w->setFocus();
    return false;
  }
  ClearMessages();
  // A copy is passed, so Id changes only after a successful write. The null QTime makes the stored
  // moment midnight of the chosen date.
  QString id = Id;
  if (!Utm || !Utm->SaveActChargeOnShop(id, edNum->text(), cbType->currentText(), edNote->text(), ed_awr->text(),
                                        QDateTime(edDate->date(), QTime()), rows, false)) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  Id = id;
  modified_ = gridChanged_ = false;
  // Asked for after the write, so the act is already stored whatever comes of this query.
  QStringList alccodes;
  for (const QStringList& row : rows) alccodes << row[acAlccode];
  QueryMissingProducts(*Utm, alccodes);
  return true;
}
