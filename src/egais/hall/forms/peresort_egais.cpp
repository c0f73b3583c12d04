#include "egais/hall/forms/peresort_egais.h"

#include <QDateEdit>
#include <QDateTime>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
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
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

TFormPeresort_egais* FormPeresort_egais() {
  static TFormPeresort_egais* form = new TFormPeresort_egais();
  return form;
}

TFormPeresort_egais::TFormPeresort_egais(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormPeresort_egais"));
  setWindowTitle(QStringLiteral("Пересортица"));
  auto* root = new QVBoxLayout(this);

  auto* head = new QHBoxLayout;
  edNum = AddHeaderEdit(this, head, "edNum", QStringLiteral("Номер"), 110);
  head->addWidget(new QLabel(QStringLiteral("Дата"), this));
  edDate = MakeDateEdit(this, "edDate");
  head->addWidget(edDate);
  edNote = AddHeaderEdit(this, head, "edNote", QStringLiteral("Примечание"), 0);
  root->addLayout(head);

  auto* tools = new QHBoxLayout;
  btnFill1 = MakeNamedButton(this, "btnFill1", QStringLiteral("Заполнить отрицательными"));
  btnDelete = MakeNamedButton(this, "btnDelete", QStringLiteral("Удалить"));
  btnDel1 = MakeNamedButton(this, "btnDel1", QStringLiteral("Удалить остальные"));
  btnFind = MakeNamedButton(this, "btnFind", QStringLiteral("Найти"));
  sbFindNext = MakeToolButton(this, "sbFindNext", QStringLiteral("Найти ниже"));
  btnBC_input = MakeToolButton(this, "btnBC_input", QStringLiteral("Добавить по штрихкоду"));
  btnBC_set = MakeToolButton(this, "btnBC_set", QStringLiteral("Настройки сканера"));
  for (QWidget* w : std::initializer_list<QWidget*>{btnFill1, btnDelete, btnDel1, btnFind, sbFindNext})
    tools->addWidget(w);
  tools->addStretch(1);
  tools->addWidget(btnBC_input);
  tools->addWidget(btnBC_set);
  root->addLayout(tools);

  grid = MakeLinesGrid(this, {QStringLiteral("№"), QStringLiteral("Недостающий товар (нужно оприходовать)"),
                              QStringLiteral("Лишний товар (нужно списать)"), QStringLiteral("Количество"),
                              QStringLiteral("Alccode1"), QStringLiteral("Alccode2")},
                       {40, 380, 380, 100}, psName2);
  grid->horizontalHeader()->setSectionResizeMode(psName1, QHeaderView::Stretch);
  grid->horizontalHeaderItem(psName2)->setToolTip(QStringLiteral("Двойной щелчок: выбрать из остатков регистра 2"));
  grid->setColumnHidden(psAlccode1, true);
  grid->setColumnHidden(psAlccode2, true);
  root->addWidget(grid, 1);

  auto* bottom = new QHBoxLayout;
  Label13 = new QLabel(QStringLiteral("Используйте сканер для добавления позиций по штриходу или марке"), this);
  Label13->setObjectName(QStringLiteral("Label13"));
  bottom->addWidget(Label13);
  bottom->addStretch(1);
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  Button4 = MakeNamedButton(this, "Button4", QStringLiteral("Закрыть"));
  for (QPushButton* b : {btnOk, Button4}) {
    b->setAutoDefault(false);
    bottom->addWidget(b);
  }
  root->addLayout(bottom);
  SetButtonGlyphs(this, {{"btnBC_input", "barcode1"}, {"btnBC_set", "settings"}, {"sbFindNext", "find_next"}});

  connect(btnFill1, &QPushButton::clicked, this, &TFormPeresort_egais::btnFill1Click);
  connect(btnBC_input, &QToolButton::clicked, this, &TFormPeresort_egais::btnBC_inputClick);
  connect(btnBC_set, &QToolButton::clicked, this, [] { ShowScannerSetup(false, false); });
  connect(btnDelete, &QPushButton::clicked, this, &TFormPeresort_egais::btnDeleteClick);
  connect(btnDel1, &QPushButton::clicked, this, &TFormPeresort_egais::btnDel1Click);
  connect(btnFind, &QPushButton::clicked, this, &TFormPeresort_egais::btnFindClick);
  connect(sbFindNext, &QToolButton::clicked, this, &TFormPeresort_egais::sbFindNextClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  connect(grid, &QTableWidget::itemChanged, this, [this] {
    if (!filling_) gridChanged_ = true;
  });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col == psName2 && !readOnly_) PickWriteOffProduct(row);
  });
  for (QWidget* w : std::initializer_list<QWidget*>{edNum, edDate, edNote}) w->installEventFilter(this);

  resize(980, 560);
  TSettingsForms::LoadFormSize(this);
}

TFormPeresort_egais::~TFormPeresort_egais() = default;

bool TFormPeresort_egais::eventFilter(QObject* o, QEvent* e) {
  // The number is typed as digits; the prefix comes with the save.
  if (o == edNum && e->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(e)->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit()) return true;
  }
  return TTradeHallForm::eventFilter(o, e);
}

TAcsRows TFormPeresort_egais::Rows() const { return GridRows(grid, psCount); }

void TFormPeresort_egais::SetRows(const TAcsRows& rows) {
  const bool wasFilling = filling_;
  filling_ = true;
  SetGridRows(grid, rows, psCount, {psNum, psAlccode1, psAlccode2});
  filling_ = wasFilling;
  if (!filling_) gridChanged_ = true;
}

void TFormPeresort_egais::FormShow() {
  filling_ = true;
  findText_.clear();
  grid->setRowCount(0);
  if (!Id.isEmpty()) {
    const TPeresortStored doc = ReadStoredRegrading(Id);
    chargeOnId_ = doc.ChargeOnId;
    writeOffId_ = doc.WriteOffId;
    readOnly_ = doc.ReadOnly;
    edNum->setText(doc.Num);
    edDate->setDate(UnixToDate(doc.Date));
    edNote->setText(doc.Note);
    SetRows(doc.Rows);
  } else {
    chargeOnId_.clear();
    writeOffId_.clear();
    readOnly_ = false;
    ClearInputs(this);
    edNum->setText(NextRegradingNumber(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString()));
    edDate->setDate(QDate::currentDate());
    edNum->setFocus();
  }
  for (QLineEdit* e : {edNum, edNote}) e->setReadOnly(readOnly_);
  edDate->setReadOnly(readOnly_);
  if (!readOnly_) scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddCode(code); });
  for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, btnDel1, btnFill1, btnBC_input, btnBC_set, btnOk})
    w->setVisible(!readOnly_);
  grid->setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  if (grid->rowCount() > 0) grid->setCurrentCell(0, psName1);
  filling_ = false;
  gridChanged_ = false;
}

void TFormPeresort_egais::FormClose() {
  scanner_.reset();
  ownReply_.reset();
  Reg2Reply = nullptr;
}

TNode* TFormPeresort_egais::Reply() {
  if (Reg2Reply) return Reg2Reply;
  if (!ownReply_ && Utm && Utm->FindLastRestsReply(ownReply_, true) < 0) ownReply_.reset();
  return ownReply_.get();
}

void TFormPeresort_egais::btnFill1Click() {
  if (!AskYesNo(grid->rowCount() == 0
                    ? QStringLiteral("Заполнить отрицательными остатками регистра 2?")
                    : QStringLiteral("Заполнить отрицательными остатками регистра 2? Текущие данные будут удалены!")))
    return;
  if (TNode* reply = Reply()) {
    SetRows(RegradingNegativeLines(*reply));
    ShowMsg(QStringLiteral("Обработка закончена!"));
    return;
  }
  if (Utm && AskYesNo(QStringLiteral("Нет остатков регистра 2. Заполнение невозможно. Сделать запрос остатков?"))) {
    if (Utm->QueryRestsReg2())
      ShowMsg(QStringLiteral("Запрос отправлен. Результат запроса можно видеть на закладке Запросы в ЕГАИС. Повторите "
                             "операцию после получения ответа от ЕГАИС!"));
    else
      ShowMsg(QStringLiteral("Не удалось отправить запрос!"));
  }
}

void TFormPeresort_egais::PickWriteOffProduct(int row) {
  TNode* reply = Reply();
  if (!reply) {
    ShowMsg(QStringLiteral("Нет остатков регистра 2. Исправление невозможно!"));
    return;
  }
  TNode* rests = reply->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2"));
  QString name, alccode;
  if (!rests || !TtsWindows().PickReg2Product || !TtsWindows().PickReg2Product(Utm, *rests, name, alccode)) return;
  if (!grid->item(row, psName2) || !grid->item(row, psAlccode2)) return;
  grid->item(row, psName2)->setText(name);
  grid->item(row, psAlccode2)->setText(alccode);
}

void TFormPeresort_egais::btnBC_inputClick() {
  AddCode(InputText(QStringLiteral("Сканируйте марку или занесите Alccode"), QString()));
}

void TFormPeresort_egais::AddCode(const QString& code) {
  if (readOnly_) return;
  QString alccode, mark;
  if (!AlccodeOfCode(code, ChooseAlccodeOfGoods(Utm), alccode, mark)) return;
  QString name = GetAlccodeName(alccode);
  if (name.isEmpty()) name = alccode;
  TAcsRows rows = Rows();
  const int row = AddScannedLine(rows, alccode, psAlccode1, psQuantity,
                                 {QString(), name, QString(), QStringLiteral("1"), alccode, QString()});
  if (row < 0) return;
  SetRows(rows);
  grid->setCurrentCell(row, psName1);
}

void TFormPeresort_egais::btnDeleteClick() {
  const int r = grid->currentRow();
  if (r < 0 || r >= grid->rowCount() || !AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), r + 1)) return;
  // The other lines keep their numbers, which become the identities.
  grid->removeRow(r);
  gridChanged_ = true;
}

void TFormPeresort_egais::btnDel1Click() {
  const int r = grid->currentRow();
  if (grid->rowCount() < 2 || r < 0 ||
      !AskYesNoFmt(QStringLiteral("Удалить все строки кроме строки № %d?"), r + 1))
    return;
  QStringList keep = Rows().value(r);
  keep[psNum] = QStringLiteral("1");
  SetRows({keep});
  grid->setCurrentCell(0, psName1);
}

void TFormPeresort_egais::btnFindClick() { FindLine(grid, findText_, true, {psName1, psName2}, {psAlccode1, psAlccode2}); }

void TFormPeresort_egais::sbFindNextClick() {
  FindLine(grid, findText_, false, {psName1, psName2}, {psAlccode1, psAlccode2});
}

bool TFormPeresort_egais::Save() {
  if (TNode* reply = Reg2Reply ? Reg2Reply : ownReply_.get())
    if (TNode* products = reply->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2/rst:Products")); products && Utm)
      (void)Utm->StoreProduct(*products, QStringLiteral("rst:ShopPosition"), false);
  const TAcsRows rows = Rows();
  QString focus;
  const QString error = CheckRegrading(edNum->text(), edDate->date(), rows, focus);
  if (!error.isEmpty()) {
    ShowMsg(error);
    if (QWidget* w = findChild<QWidget*>(focus); w && !focus.isEmpty()) w->setFocus();
    return false;
  }
  ClearMessages();
  if (!Utm || !Utm->SaveRegrading(chargeOnId_, writeOffId_, edNum->text(), edNote->text(),
                                  QDateTime(edDate->date(), QTime()), rows)) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  gridChanged_ = false;
  QStringList alccodes;
  for (const QStringList& row : rows) alccodes << row[psAlccode1] << row[psAlccode2];
  QueryMissingProducts(*Utm, alccodes);
  return true;
}
