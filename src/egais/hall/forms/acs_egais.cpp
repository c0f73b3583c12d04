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

TFormACS_egais* FormACS_egais() {
  static TFormACS_egais* form = new TFormACS_egais();
  return form;
}

TFormACS_egais::TFormACS_egais(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormACS_egais"));
  setWindowTitle(QStringLiteral("Акт постановки на баланс в торговом зале"));
  auto* root = new QVBoxLayout(this);

  auto* head = new QHBoxLayout;
  edNum = AddHeaderEdit(this, head, "edNum", QStringLiteral("Номер"), 110);
  head->addWidget(new QLabel(QStringLiteral("Дата"), this));
  edDate = MakeDateEdit(this, "edDate");
  head->addWidget(edDate);
  head->addWidget(new QLabel(QStringLiteral("Вид"), this));
  cbType = new QComboBox(this);
  cbType->setObjectName(QStringLiteral("cbType"));
  cbType->addItems(ChargeOnKinds());
  cbType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  head->addWidget(cbType);
  lb_awr = new QLabel(QStringLiteral("№ списания:"), this);
  lb_awr->setObjectName(QStringLiteral("lb_awr"));
  head->addWidget(lb_awr);
  ed_awr = new QLineEdit(this);
  ed_awr->setObjectName(QStringLiteral("ed_awr"));
  ed_awr->setFixedWidth(200);
  head->addWidget(ed_awr);
  head->addStretch(1);
  root->addLayout(head);
  auto* note = new QHBoxLayout;
  edNote = AddHeaderEdit(this, note, "edNote", QStringLiteral("Примечание"), 0);
  root->addLayout(note);

  auto* tools = new QHBoxLayout;
  btnFill = MakeNamedButton(this, "btnFill", QStringLiteral("Заполнить расхождениями"));
  btnFill1 = MakeNamedButton(this, "btnFill1", QStringLiteral("Заполнить отрицательными"));
  btnAdd = MakeNamedButton(this, "btnAdd", QStringLiteral("Добавить из остатков"));
  btnDelete = MakeNamedButton(this, "btnDelete", QStringLiteral("Удалить"));
  btnFind = MakeNamedButton(this, "btnFind", QStringLiteral("Найти"));
  sbFindNext = MakeToolButton(this, "sbFindNext", QStringLiteral("Найти ниже"));
  btnBC_input = MakeToolButton(this, "btnBC_input", QStringLiteral("Добавить по штрихкоду"));
  btnBC_set = MakeToolButton(this, "btnBC_set", QStringLiteral("Настройки сканера"));
  for (QWidget* w : std::initializer_list<QWidget*>{btnFill, btnFill1, btnAdd, btnDelete, btnFind, sbFindNext})
    tools->addWidget(w);
  tools->addStretch(1);
  tools->addWidget(btnBC_input);
  tools->addWidget(btnBC_set);
  root->addLayout(tools);

  grid = MakeLinesGrid(this, {QStringLiteral("№"), QStringLiteral("Товар"), QStringLiteral("Вид"),
                              QStringLiteral("Объем"), QStringLiteral("Количество"), QStringLiteral("Alccode"),
                              QStringLiteral("Mark")},
                       {40, 420, 50, 70, 100}, acName);
  grid->setColumnHidden(acAlccode, true);
  grid->setColumnHidden(acMark, true);
  root->addWidget(grid, 1);

  PanelInfo = new QFrame(this);
  PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
  PanelInfo->setFrameShape(QFrame::StyledPanel);
  auto* info = new QGridLayout(PanelInfo);
  Edit1 = AddInfoEdit(info, PanelInfo, "Edit1", QStringLiteral("Производитель"), 0, 0, 3);
  Edit2 = AddInfoEdit(info, PanelInfo, "Edit2", QStringLiteral("ИНН"), 0, 4);
  Edit3 = AddInfoEdit(info, PanelInfo, "Edit3", QStringLiteral("КПП"), 0, 6);
  Edit4 = AddInfoEdit(info, PanelInfo, "Edit4", QStringLiteral("Код"), 1, 0);
  Edit5 = AddInfoEdit(info, PanelInfo, "Edit5", QStringLiteral("Алкоголь"), 1, 2);
  Edit6 = AddInfoEdit(info, PanelInfo, "Edit6", QStringLiteral("AlcCode"), 1, 4, 3);
  FitInfoEdits(Edit1, Edit2, Edit3, Edit6);
  info->setColumnStretch(1, 3);
  root->addWidget(PanelInfo);

  auto* bottom = new QHBoxLayout;
  Label13 = new QLabel(QStringLiteral("Используйте сканер для добавления позиций по штриходу или марке"), this);
  Label13->setObjectName(QStringLiteral("Label13"));
  bottom->addWidget(Label13);
  bottom->addStretch(1);
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  btnSend = MakeNamedButton(this, "btnSend", QStringLiteral("Отправить"));
  Button4 = MakeNamedButton(this, "Button4", QStringLiteral("Закрыть"));
  for (QPushButton* b : {btnOk, btnSend, Button4}) {
    b->setAutoDefault(false);
    bottom->addWidget(b);
  }
  root->addLayout(bottom);
  SetButtonGlyphs(this, {{"btnBC_input", "barcode1"}, {"btnBC_set", "settings"}, {"sbFindNext", "find_next"}});

  connect(cbType, &QComboBox::activated, this, &TFormACS_egais::cbTypeChange);
  connect(btnFill, &QPushButton::clicked, this, &TFormACS_egais::btnFillClick);
  connect(btnFill1, &QPushButton::clicked, this, &TFormACS_egais::btnFill1Click);
  connect(btnAdd, &QPushButton::clicked, this, &TFormACS_egais::btnAddClick);
  connect(btnBC_input, &QToolButton::clicked, this, &TFormACS_egais::btnBC_inputClick);
  connect(btnBC_set, &QToolButton::clicked, this, [] { ShowScannerSetup(false, false); });
  connect(btnDelete, &QPushButton::clicked, this, &TFormACS_egais::btnDeleteClick);
  connect(btnFind, &QPushButton::clicked, this, &TFormACS_egais::btnFindClick);
  connect(sbFindNext, &QToolButton::clicked, this, &TFormACS_egais::sbFindNextClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnSend, &QPushButton::clicked, this, &TFormACS_egais::btnSendClick);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  connect(grid, &QTableWidget::itemChanged, this, [this] {
    if (!filling_) gridChanged_ = true;
  });
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { ShowInfo(); });
  // The product's card opens on a double click; typing edits the cell.
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col == acName) ProductCardClick(row);
  });
  for (QLineEdit* e : {edNum, edNote, ed_awr})
    connect(e, &QLineEdit::textEdited, this, [this] { modified_ = true; });
  connect(edDate, &QDateEdit::dateChanged, this, [this] {
    if (!filling_) modified_ = true;
  });
  for (QWidget* w : std::initializer_list<QWidget*>{edNum, edDate, edNote, ed_awr}) w->installEventFilter(this);

  resize(960, 580);
  TSettingsForms::LoadFormSize(this);
}

TFormACS_egais::~TFormACS_egais() = default;

TAcsRows TFormACS_egais::Rows() const { return GridRows(grid, acCount); }

void TFormACS_egais::SetRows(const TAcsRows& rows) {
  const bool wasFilling = filling_;
  filling_ = true;
  SetGridRows(grid, rows, acCount, {acNum, acCapacity, acAlccode, acMark});
  filling_ = wasFilling;
  if (!filling_) gridChanged_ = true;
}

void TFormACS_egais::Renumber(int from) {
  for (int r = qMax(0, from); r < grid->rowCount(); ++r)
    if (QTableWidgetItem* item = grid->item(r, acNum)) item->setText(QString::number(r + 1));
}

void TFormACS_egais::FormShow() {
  filling_ = true;
  SendOnClose = false;
  findText_.clear();
  reply_.reset();
  closed_ = false;
  grid->setRowCount(0);
  if (!Id.isEmpty()) {
    const TAcsStored doc = ReadStoredChargeOn(Id);
    readOnly_ = doc.Status == QLatin1String("3");
    edNum->setText(doc.Num);
    edDate->setDate(UnixToDate(doc.Date));
    edNote->setText(doc.Note);
    cbType->setCurrentIndex(cbType->findText(doc.Kind));
    ed_awr->setText(doc.WriteOff);
    SetRows(doc.Rows);
  } else {
    readOnly_ = false;
    ClearInputs(this);
    edNum->setText(NextChargeOnNumber(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString()));
    edDate->setDate(QDate::currentDate());
    edNum->setFocus();
  }
  onlyBeer_ = TSettings::GetBool(kSettingReg2OnlyBeer, false);
  lb_awr->setVisible(cbType->currentIndex() == 0);
  ed_awr->setVisible(cbType->currentIndex() == 0);
  for (QLineEdit* e : {edNum, edNote, ed_awr}) e->setReadOnly(readOnly_);
  edDate->setReadOnly(readOnly_);
  cbType->setEnabled(!readOnly_);
  if (!readOnly_) scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddCode(code); });
  for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, btnFill, btnFill1, btnAdd, btnBC_input, btnBC_set,
                                                    btnOk, btnSend})
    w->setVisible(!readOnly_);
  grid->setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  if (grid->rowCount() > 0) grid->setCurrentCell(0, acName);
  filling_ = false;
  modified_ = gridChanged_ = false;
  ShowInfo(true);
}

void TFormACS_egais::FormClose() {
  closed_ = true;
  infoRow_ = -1;
  scanner_.reset();
  reply_.reset();
}

void TFormACS_egais::cbTypeChange() {
  if (cbType->currentIndex() == 0)
    ShowMsg(QStringLiteral("Рекомендуем воспользоваться функцией Пересорт с одновременным оформлением акта списания и "
                           "оприходования. Для этого закройте акт и нажмите кнопку Пересорт!"));
  lb_awr->setVisible(cbType->currentIndex() == 0);
  ed_awr->setVisible(cbType->currentIndex() == 0);
  modified_ = true;
}

void TFormACS_egais::ShowInfo(bool force) {
  const int row = grid->currentRow();
  if (closed_ || (!force && row == infoRow_)) return;
  infoRow_ = row;
  std::unique_ptr<TNode> card;
  const QString alccode = row >= 0 && grid->item(row, acAlccode) ? grid->item(row, acAlccode)->text() : QString();
  if (!ShowProductPanel(alccode, {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}, card)) return;
  // A scanned line learns its kind and capacity from the card.
  const bool wasFilling = filling_;
  filling_ = true;
  if (grid->item(row, acKind) && grid->item(row, acKind)->text().isEmpty())
    grid->item(row, acKind)->setText(card->GetValue(QStringLiteral("ProductVCode")));
  if (grid->item(row, acCapacity) && grid->item(row, acCapacity)->text().isEmpty())
    grid->item(row, acCapacity)->setText(card->GetValue(QStringLiteral("Capacity")));
  filling_ = wasFilling;
}

void TFormACS_egais::ProductCardClick(int row) {
  OpenStoredProductCard(Utm, grid->item(row, acAlccode) ? grid->item(row, acAlccode)->text() : QString());
}

bool TFormACS_egais::GetReply() { return reply_ || (Utm && Utm->AskRestsReg2(reply_)); }

void TFormACS_egais::btnFillClick() {
  if (!AskYesNo(grid->rowCount() == 0
                    ? QStringLiteral("Заполнить на основании расхождения текущих остатков в программе и остатков регистра 2?")
                    : QStringLiteral("Заполнить на основании расхождения текущих остатков в программе и остатков "
                                     "регистра 2? Текущие данные будут удалены!")) ||
      !GetReply())
    return;
  if (onlyBeer_) ShowMsg(QStringLiteral("В соответствии с настройками будет учитываться только пиво!"));
  bool missing = false;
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

void TFormACS_egais::btnAddClick() {
  if (!GetReply()) return;
  TNode* rests = reply_->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2"));
  TTtsRows picked;
  if (!rests || !TtsWindows().PickReg2Rests || !TtsWindows().PickReg2Rests(Utm, *rests, 1, picked)) return;
  TAcsRows rows;
  for (const QStringList& p : picked)
    rows.append({QString::number(grid->rowCount() + rows.size() + 1), p.value(tcName), p.value(tcKind),
                 p.value(tcCapacity), p.value(tcQuantity), p.value(tcAlccode), QString()});
  SetRows(Rows() + rows);
  ShowInfo(true);
}

void TFormACS_egais::btnBC_inputClick() { AddCode(InputText(QStringLiteral("Сканируйте марку или занесите Alccode"), QString())); }

void TFormACS_egais::AddCode(const QString& code) {
  if (readOnly_) return;
  QString alccode, mark;
  if (!AlccodeOfCode(code, ChooseAlccodeOfGoods(Utm), alccode, mark)) return;
  QString name = GetAlccodeName(alccode);
  if (name.isEmpty()) name = alccode;
  TAcsRows rows = Rows();
  const int row = AddScannedLine(rows, alccode, acAlccode, acQuantity, {QString(), name, QString(), QString(),
                                                                         QStringLiteral("1"), alccode, mark});
  if (row < 0) return;
  SetRows(rows);
  grid->setCurrentCell(row, acName);
  ShowInfo(true);
}

void TFormACS_egais::btnDeleteClick() {
  const int r = grid->currentRow();
  if (r < 0 || r >= grid->rowCount() || !AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), r + 1)) return;
  grid->removeRow(r);
  Renumber(r);
  gridChanged_ = true;
  ShowInfo(true);
}

void TFormACS_egais::btnFindClick() {
  FindLine(grid, findText_, true, {acName}, {acAlccode});
  ShowInfo();
}

void TFormACS_egais::sbFindNextClick() {
  FindLine(grid, findText_, false, {acName}, {acAlccode});
  ShowInfo();
}

void TFormACS_egais::btnSendClick() {
  SendOnClose = true;
  accept();
}

bool TFormACS_egais::Save() {
  if (reply_ && Utm)
    if (TNode* products = reply_->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2/rst:Products")))
      (void)Utm->StoreProduct(*products, QStringLiteral("rst:ShopPosition"), false);
  TAcsRows rows = Rows();
  QString focus;
  const QString error = CheckChargeOn(edNum->text(), edDate->date(), cbType->currentText(), rows, focus);
  filling_ = true;
  for (int r = 0; r < rows.size(); ++r)
    if (QTableWidgetItem* item = grid->item(r, acNum)) item->setText(rows[r][acNum]);
  filling_ = false;
  if (!error.isEmpty()) {
    ShowMsg(error);
    if (QWidget* w = findChild<QWidget*>(focus); w && !focus.isEmpty()) w->setFocus();
    return false;
  }
  ClearMessages();
  QString id = Id;
  if (!Utm || !Utm->SaveActChargeOnShop(id, edNum->text(), cbType->currentText(), edNote->text(), ed_awr->text(),
                                        QDateTime(edDate->date(), QTime()), rows, false)) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  Id = id;
  modified_ = gridChanged_ = false;
  QStringList alccodes;
  for (const QStringList& row : rows) alccodes << row[acAlccode];
  QueryMissingProducts(*Utm, alccodes);
  return true;
}
