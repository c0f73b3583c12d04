/*
 * Edits a regrading act, in which each line pairs a missing product with the surplus one to be
 * written off. The grid itself is the model: Rows reads it out, and SetRows replaces its lines.
 * Lines come from negative register 2 rests or from codes, and a double click picks the surplus
 * product. These steps share the register 2 reply found by Reply, which is held until FormClose.
 * Save checks the lines and stores them under two record ids, one for the charge-on and one for
 * the write-off.
 */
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

// The same form object is shown for each act, so FormShow has to replace or clear the record ids,
// header and lines of the one before.
TFormPeresort_egais* FormPeresort_egais() {
  static TFormPeresort_egais* form = new TFormPeresort_egais();
  return form;
}

TFormPeresort_egais::TFormPeresort_egais(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormPeresort_egais"));
  setWindowTitle(QStringLiteral("Пересортица"));
  auto* root = new QVBoxLayout(this);
  AddRows(root, {FieldEdit("edNum", QStringLiteral("Номер"), 110, edNum), FieldDate("edDate", QStringLiteral("Дата"), edDate),
                 FieldEdit("edNote", QStringLiteral("Примечание"), 0, edNote), NextRow(),
                 Button("btnFill1", QStringLiteral("Заполнить отрицательными"), btnFill1),
                 Button("btnDelete", QStringLiteral("Удалить"), btnDelete),
                 Button("btnDel1", QStringLiteral("Удалить остальные"), btnDel1),
                 Button("btnFind", QStringLiteral("Найти"), btnFind),
                 Tool("sbFindNext", QStringLiteral("Найти ниже"), sbFindNext, QStringLiteral("Найти ниже"), QStringLiteral("find_next")),
                 Stretch(),
                 Tool("btnBC_input", QStringLiteral("Добавить по штрихкоду"), btnBC_input,
                      QStringLiteral("Добавить по штрихкоду"), QStringLiteral("barcode1")),
                 Tool("btnBC_set", QStringLiteral("Настройки сканера"), btnBC_set, QStringLiteral("Настройки сканера"),
                      QStringLiteral("settings"))});

  // Six captions but four widths: the two alccode columns are hidden below. They still matter,
  // since the products of a line are known by these codes and Save passes them on.
  grid = MakeLinesGrid(this, {QStringLiteral("№"), QStringLiteral("Недостающий товар (нужно оприходовать)"),
                              QStringLiteral("Лишний товар (нужно списать)"), QStringLiteral("Количество"),
                              QStringLiteral("Alccode1"), QStringLiteral("Alccode2")},
                       {40, 380, 380, 100}, psName2);
  grid->horizontalHeader()->setSectionResizeMode(psName1, QHeaderView::Stretch);
  grid->horizontalHeaderItem(psName2)->setToolTip(QStringLiteral("Двойной щелчок: выбрать из остатков регистра 2"));
  grid->setColumnHidden(psAlccode1, true);
  grid->setColumnHidden(psAlccode2, true);
  root->addWidget(grid, 1);
  SetFind(grid, {psName1, psName2}, {psAlccode1, psAlccode2});

  AddRows(root, {Caption(QStringLiteral("Используйте сканер для добавления позиций по штриходу или марке"), "Label13",
                         &Label13),
                 Stretch(), OkButton(btnOk), CloseButton("Button4", Button4)});

  connect(btnFill1, &QPushButton::clicked, this, &TFormPeresort_egais::btnFill1Click);
  connect(btnBC_input, &QToolButton::clicked, this, &TFormPeresort_egais::btnBC_inputClick);
  connect(btnBC_set, &QToolButton::clicked, this, [] { ShowScannerSetup(false, false); });
  connect(btnDelete, &QPushButton::clicked, this, &TFormPeresort_egais::btnDeleteClick);
  connect(btnDel1, &QPushButton::clicked, this, &TFormPeresort_egais::btnDel1Click);
  connect(btnFind, &QPushButton::clicked, this, &TFormPeresort_egais::btnFindClick);
  connect(sbFindNext, &QToolButton::clicked, this, &TFormPeresort_egais::sbFindNextClick);
  TrackChanges({edNum, edDate, edNote}, grid);
  // Only the surplus column answers a double click, and not in an act opened for viewing.
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col == psName2 && !readOnly_) PickWriteOffProduct(row);
  });

  resize(980, 560);
  TSettingsForms::LoadFormSize(this);
}

TFormPeresort_egais::~TFormPeresort_egais() = default;

bool TFormPeresort_egais::eventFilter(QObject* o, QEvent* e) {
  // The number is typed as digits; the prefix comes with the save.
  if (o == edNum && e->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(e)->text();
    // Returning true swallows the key. A letter is printable and no digit, so it is dropped, while
    // 7 goes through. Keys with no text or with a control character, such as the arrows and
    // Backspace, must pass or the field could not be edited.
    if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit()) return true;
  }
  return TTradeHallForm::eventFilter(o, e);
}

// Returns a copy, so a change to these rows shows in the window only after SetRows.
TAcsRows TFormPeresort_egais::Rows() const { return GridRows(grid, psCount); }

void TFormPeresort_egais::SetRows(const TAcsRows& rows) {
  SetLines(grid, rows, psCount, {psNum, psAlccode1, psAlccode2});
}

// Loads the stored act or prepares an empty one, then sets up the scanner and the buttons by the
// read-only state.
void TFormPeresort_egais::FormShow() {
  BeginShow(grid);
  if (!Id.isEmpty()) {
    const TPeresortStored doc = ReadStoredRegrading(Id);
    // A regrading is kept as two records, and both ids are needed to save over it later.
    chargeOnId_ = doc.ChargeOnId;
    writeOffId_ = doc.WriteOffId;
    readOnly_ = doc.ReadOnly;
    edNum->setText(doc.Num);
    edDate->setDate(UnixToDate(doc.Date));
    edNote->setText(doc.Note);
    SetRows(doc.Rows);
  } else {
    // Left in place, the ids of the act shown before would go to SaveRegrading together with the
    // lines of this new one.
    chargeOnId_.clear();
    writeOffId_.clear();
    ClearInputs(this);
    edNum->setText(NextRegradingNumber(Utm ? Utm->Org.ID : QString(), Utm ? Utm->PodrId : QString()));
    edDate->setDate(QDate::currentDate());
    edNum->setFocus();
  }
  // A read-only act gets no scanner, and its editing buttons and OK are hidden below, so neither a
  // scan nor OK can change it.
  if (!readOnly_) scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddCode(code); });
  for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, btnDel1, btnFill1, btnBC_input, btnBC_set, btnOk})
    w->setVisible(!readOnly_);
  ApplyReadOnly({edNum, edDate, edNote}, grid, QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  EndShow(grid, psName1);
}

// ownReply_ belongs to the form and is freed. Reg2Reply is only borrowed, so the pointer is
// dropped without deleting, and it has to be set again for the next showing.
void TFormPeresort_egais::FormClose() {
  scanner_.reset();
  ownReply_.reset();
  Reg2Reply = nullptr;
}

// Prefers the reply handed in from outside, then the one already loaded, and only then looks up
// the last one through Utm. A negative result counts as none and is not remembered, so the next
// call looks again. Callers must expect null, and must not keep the pointer past FormClose.
TNode* TFormPeresort_egais::Reply() {
  if (Reg2Reply) return Reg2Reply;
  if (!ownReply_ && Utm && Utm->FindLastRestsReply(ownReply_, true) < 0) ownReply_.reset();
  return ownReply_.get();
}

void TFormPeresort_egais::btnFill1Click() {
  // The question warns of the loss when the grid has lines, because SetRows below replaces them
  // all.
  if (!AskYesNo(grid->rowCount() == 0
                    ? QStringLiteral("Заполнить отрицательными остатками регистра 2?")
                    : QStringLiteral("Заполнить отрицательными остатками регистра 2? Текущие данные будут удалены!")))
    return;
  if (TNode* reply = Reply()) {
    SetRows(RegradingNegativeLines(*reply));
    ShowMsg(QStringLiteral("Обработка закончена!"));
    return;
  }
  // Without rests the user may send a request, but nothing is filled in this call. The answer
  // comes later, and a repeated click then finds it through Reply.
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
  // The chooser is a hook shared with the TTS window and may not be installed. Without it, without
  // the rests node or after a refusal the line keeps its product.
  if (!rests || !TtsWindows().PickReg2Product || !TtsWindows().PickReg2Product(Utm, *rests, name, alccode)) return;
  // Both cells must exist before either is written, so that the visible name and the hidden
  // alccode never name different products.
  if (!grid->item(row, psName2) || !grid->item(row, psAlccode2)) return;
  grid->item(row, psName2)->setText(name);
  grid->item(row, psAlccode2)->setText(alccode);
}

void TFormPeresort_egais::btnBC_inputClick() {
  AddCode(InputText(QStringLiteral("Сканируйте марку или занесите Alccode"), QString()));
}

// Takes codes from the scanner and from the input box alike. A code that ScannedProduct does not
// resolve leaves the lines untouched.
void TFormPeresort_egais::AddCode(const QString& code) {
  QString alccode, mark, name;
  if (!ScannedProduct(code, Utm, alccode, mark, name)) return;
  TAcsRows rows = Rows();
  // The new line is given in column order: no number yet, the missing product's name, an empty
  // surplus name, quantity 1, the first alccode and an empty second one. The surplus side is
  // chosen later by double click.
  const int row = AddScannedLine(rows, alccode, psAlccode1, psQuantity,
                                 {QString(), name, QString(), QStringLiteral("1"), alccode, QString()});
  if (row < 0) return;
  SetRows(rows);
  grid->setCurrentCell(row, psName1);
}

void TFormPeresort_egais::btnDeleteClick() {
  const int r = HighlightedRow(grid);
  // The other lines keep their numbers, which become the identities: a line
  // is named by its own.
  if (r < 0 || r >= grid->rowCount() ||
      !AskYesNoFmt(QStringLiteral("Удалить строку № %s?"), CellOf(grid, r, psNum)))
    return;
  grid->removeRow(r);
  // Removing a row raises no itemChanged signal, so the change has to be noted by hand.
  gridChanged_ = true;
}

// Does nothing with fewer than two lines, as there would be no others to remove.
void TFormPeresort_egais::btnDel1Click() {
  const int r = HighlightedRow(grid);
  if (grid->rowCount() < 2 || r < 0 ||
      !AskYesNoFmt(QStringLiteral("Удалить все строки кроме строки № %s?"), CellOf(grid, r, psNum)))
    return;
  QStringList keep = Rows().value(r);
  keep[psNum] = QStringLiteral("1");
  SetRows({keep});
  grid->setCurrentCell(0, psName1);
}

void TFormPeresort_egais::btnFindClick() { FindInLines(true); }

void TFormPeresort_egais::sbFindNextClick() { FindInLines(false); }

bool TFormPeresort_egais::Save() {
  // Uses a reply only if one is already at hand and does not call Reply, so saving never loads the
  // rests just for this. The result is ignored because storing the products does not decide
  // whether the act can be saved.
  if (TNode* reply = Reg2Reply ? Reg2Reply : ownReply_.get())
    if (TNode* products = reply->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2/rst:Products")); products && Utm)
      (void)Utm->StoreProduct(*products, QStringLiteral("rst:ShopPosition"), false);
  const TAcsRows rows = Rows();
  QString focus;
  const QString error = CheckRegrading(edNum->text(), edDate->date(), rows, focus);
  if (!error.isEmpty()) {
    ShowMsg(error);
    // focus is the object name of the field at fault. The test for an empty name is needed because
    // findChild with an empty name matches any child widget, and the focus would land on an
    // arbitrary one.
    if (QWidget* w = findChild<QWidget*>(focus); w && !focus.isEmpty()) w->setFocus();
    return false;
  }
  ClearMessages();
  // The invalid QTime makes Qt use the start of the day, so the act carries a date with no time of
  // its own.
  if (!Utm || !Utm->SaveRegrading(chargeOnId_, writeOffId_, edNum->text(), edNote->text(),
                                  QDateTime(edDate->date(), QTime()), rows)) {
    ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  gridChanged_ = false;
  QStringList alccodes;
  // Both products of each line are collected, and only after a successful save. Utm can be
  // dereferenced here because a null client has already left through the branch above.
  for (const QStringList& row : rows) alccodes << row[psAlccode1] << row[psAlccode2];
  QueryMissingProducts(*Utm, alccodes);
  return true;
}
