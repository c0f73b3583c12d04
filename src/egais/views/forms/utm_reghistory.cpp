/*
 * Builds three modal dialogs on Qt widgets and the functions that open them. Each opener keeps one
 * dialog in a static QPointer, builds it on the first call and reuses it later, so FormShow has to
 * bring the window up to date on every opening. For the two reply windows the opener stores the
 * caller's node tree in Reply, then runs FormShow, which copies the values into a grid, and then
 * runs the dialog. Reply must therefore be non-null before FormShow. The waybill window's buttons
 * work from the grid's cells, while the query chooser returns its answer as a number.
 */
#include "egais/views/forms/utm_reghistory.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "egais/views/forms/product_card.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"
#include "services/forms/ui_utils.h"
#include "utm/docs/waybills.h"
#include "utm/utm_int.h"

using utmdoc::ChildrenNamed;

namespace {

// The column count comes from titles, so widths must not be longer than that list. Rows can only
// be selected whole and one at a time, which lets the handlers work from currentRow alone.
QTableWidget* ListGrid(QWidget* parent, const char* name, const QStringList& titles, const QList<int>& widths) {
  auto* g = new QTableWidget(0, int(titles.size()), parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setHorizontalHeaderLabels(titles);
  g->verticalHeader()->hide();
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int c = 0; c < widths.size(); ++c) g->setColumnWidth(c, widths[c]);
  return g;
}

// The row must exist already, so callers size the grid first. The table takes ownership of each
// new item and deletes the one it replaces, which makes refilling a reused grid leak-free.
void SetRow(QTableWidget* g, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) g->setItem(row, c, new QTableWidgetItem(cells[c]));
}

}  // namespace

// ---------------------------------------------------------------------------

TFormRegHistory::TFormRegHistory(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormRegHistory"));
  setWindowTitle(QStringLiteral("Движения между регистрами"));
  auto* root = new QVBoxLayout(this);
  auto* head = new QFormLayout;
  edGoods = MakeProductEdit(this, [this] { edGoodsButtonClick(); });
  head->addRow(QStringLiteral("Товар"), edGoods);
  root->addLayout(head);
  grid = ListGrid(this, "grid",
                  {QStringLiteral("Тип документа"), QStringLiteral("Номер"), QStringLiteral("Дата"),
                   QStringLiteral("Количество"), QStringLiteral("Справка 2"), QString()},
                  {200, 160, 140, 90, 180, 0});
  // Column 5 is never shown: FormShow puts a sortable form of the date there, because the
  // displayed date is formatted for reading.
  grid->setColumnHidden(5, true);
  FitGridColumns(grid, 0);
  root->addWidget(grid, 1);
  AddCloseRow(this);
  resize(860, 460);
}

// Defined here, where nodes.h is included: the header only forward-declares TNode, and unique_ptr
// needs the complete type to delete ProductCard.
TFormRegHistory::~TFormRegHistory() = default;

void TFormRegHistory::FormShow() {
  const TNode* r = Reply;
  setWindowTitle(Format(QStringLiteral("Движения между регистрами за %s %s"),
                        {GetMonthName(r->GetValue(QStringLiteral("monthReport")).toInt(), QLatin1Char('i')),
                         r->GetValue(QStringLiteral("yearReport"))}));
  const QString alccode = r->GetValue(QStringLiteral("AlcCode"));
  // ProductCard is handed over together with the field; edGoodsButtonClick later opens whatever it
  // holds.
  ShowProductName(edGoods, alccode, ProductCard);
  const QList<TNode*> data = ChildrenNamed(r->FindNode(QStringLiteral("History")), QStringLiteral("DocData"));
  grid->setRowCount(int(data.size()));
  for (int i = 0; i < data.size(); ++i) {
    const TNode* d = data[i];
    const QString date = d->GetValue(QStringLiteral("OperDate"));
    // Kept apart from the shown text to build the key: 2 March 2024 09:05:07 local time becomes
    // 20240302090507, which compares below 20240302100000. A date that can't be parsed gets an
    // empty key.
    const QDateTime local = XmlDateTimeToLocal(date);
    SetRow(grid, i,
           {d->GetValue(QStringLiteral("DocType")), d->GetValue(QStringLiteral("DocId")), FormatXmlDateTime(date),
            d->GetValue(QStringLiteral("Quantity")), d->GetValue(QStringLiteral("RegForm2")),
            // Fixed width, so that the text order is the time order.
            local.isValid() ? local.toString(QStringLiteral("yyyyMMddHHmmss")) : QString()});
  }
  // Done after the loop, so that row i still stands for data[i] while the cells are written.
  SortGridRows(grid, 5, false);
}

void TFormRegHistory::edGoodsButtonClick() { OpenProductCard(ProductCard.get()); }

// ---------------------------------------------------------------------------

TFormNATTN_egais::TFormNATTN_egais(TUTM& utm, QWidget* parent) : QDialog(parent), utm_(utm) {
  setObjectName(QStringLiteral("FormNATTN_egais"));
  setWindowTitle(QStringLiteral("ТТН без ответа"));
  auto* root = new QVBoxLayout(this);
  Grid = ListGrid(this, "Grid",
                  {QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Рег.номер"),
                   QStringLiteral("Поставщик")},
                  {120, 100, 170, 300});
  FitGridColumns(Grid, 3);
  root->addWidget(Grid, 1);
  auto* bottom = new QHBoxLayout;
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("Получить ТТН"));
  Button3 = MakeNamedButton(this, "Button3", QStringLiteral("Получить все"));
  btnClose = MakeNamedButton(this, "btnClose", QStringLiteral("Закрыть"));
  bottom->addWidget(Button2);
  bottom->addWidget(Button3);
  bottom->addStretch(1);
  bottom->addWidget(btnClose);
  root->addLayout(bottom);
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  resize(800, 460);
}

// ReplyDate is cut to its first 10 characters, so 2024-03-02T10:15:00 would appear in the title as
// 2024-03-02.
void TFormNATTN_egais::FormShow() {
  setWindowTitle(QStringLiteral("ТТН без ответа по состоянию на ") +
                 Reply->GetValue(QStringLiteral("ReplyDate")).left(10));
  QList<TNode*> entries = ChildrenNamed(Reply->FindNode(QStringLiteral("ttnlist")), QStringLiteral("NoAnswer"));
  Grid->setRowCount(int(entries.size()));
  int row = 0;
  // Walks the reply backwards: entries A, B, C fill rows 0, 1, 2 as C, B, A.
  for (auto it = entries.crbegin(); it != entries.crend(); ++it, ++row) {
    const TNode* e = *it;
    // The order of cells matters to the buttons: both send column 2, the registration id, and the
    // question in Button2Click quotes columns 0 and 1.
    SetRow(Grid, row,
           {e->GetValue(QStringLiteral("ttnNumber")), e->GetValue(QStringLiteral("ttnDate")),
            e->GetValue(QStringLiteral("WbRegID")), utm_.GetSenderName(e->GetValue(QStringLiteral("Shipper")))});
  }
  // Preselects the top row so that Button2Click has a row to work on. With an empty list nothing
  // is current and that handler returns at once.
  if (row > 0) Grid->setCurrentCell(0, 0);
}

// Asks again for the current row only. The query is sent during the click, so its outcome can be
// reported straight away, unlike in Button3Click.
void TFormNATTN_egais::Button2Click() {
  const int r = Grid->currentRow();
  if (r < 0) return;
  auto cell = [this, r](int c) { return Grid->item(r, c)->text(); };
  if (!AskYesNo(Format(QStringLiteral("Послать запрос в ЕГАИС на повторное получение ТТН № %s от %s?"),
                       {cell(0), cell(1)})))
    return;
  if (utm_.SendQueryResendDoc(cell(2)))
    ShowMsg(QStringLiteral("Запрос отправлен!"));
  else
    ShowMsg(QStringLiteral("Не удалось отправить запрос в ЕГАИС!"));
}

// Puts one query per row into the queue instead of sending it, which is why the message speaks of
// queued requests and not of sent ones.
void TFormNATTN_egais::Button3Click() {
  if (!AskYesNo(QStringLiteral("Послать запросы в ЕГАИС на повторное получение всех ТТН?"))) return;
  for (int r = 0; r < Grid->rowCount(); ++r) utm_.EnqueueQuery(QStringLiteral("queryresenddoc"), Grid->item(r, 2)->text());
  ShowMsg(QStringLiteral("Запросы поставлены в очередь!"));
}

// ---------------------------------------------------------------------------

TFormAskTTN::TFormAskTTN(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormAskTTN"));
  setWindowTitle(QStringLiteral("Варианты запроса ТТН"));
  auto* root = new QVBoxLayout(this);
  rb1 = new QRadioButton(QStringLiteral("Запрос ТТН по регистрационному номеру"), this);
  rb1->setObjectName(QStringLiteral("rb1"));
  auto* number = new QHBoxLayout;
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  number->addSpacing(24);
  number->addWidget(new QLabel(QStringLiteral("Рег.№"), this));
  number->addWidget(Edit1, 1);
  rb2 = new QRadioButton(QStringLiteral("Получение списка необработанных ТТН"), this);
  rb2->setObjectName(QStringLiteral("rb2"));
  rb3 = new QRadioButton(QStringLiteral("Запрос отсутствующих ТТН с остатков 1 регистра"), this);
  rb3->setObjectName(QStringLiteral("rb3"));
  root->addWidget(rb1);
  root->addLayout(number);
  root->addWidget(rb2);
  root->addWidget(rb3);
  auto* bottom = new QHBoxLayout;
  btnAutoInfo = MakeNamedButton(this, "btnAutoInfo", QString());
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("OK"));
  btnCancel = MakeNamedButton(this, "btnCancel", QStringLiteral("Закрыть"));
  bottom->addWidget(btnAutoInfo);
  bottom->addStretch(1);
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  root->addLayout(bottom);
  SetButtonGlyphs(this, {{"btnAutoInfo", "info"}});
  // The signal comes for both directions of the switch. Leaving rb1 erases the number and disables
  // the field, so a number can't linger behind another choice.
  connect(rb1, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) Edit1->clear();
    Edit1->setEnabled(on);
  });
  connect(btnAutoInfo, &QPushButton::clicked, this, [] { ShowHintPage(25, true); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The zero height is raised to the layout's minimum, so the window is as low as its rows allow.
  resize(460, 0);
}

// If rb1 is still checked from the last opening, setChecked emits no signal, hence the explicit
// enabling. In that case the number typed last time also stays in the field.
void TFormAskTTN::FormShow() {
  rb1->setChecked(true);
  Edit1->setEnabled(true);
}

// Both accept and reject end here. Returning without calling QDialog::done keeps the window open,
// so an empty number under rb1 can't be confirmed, while cancelling always passes.
void TFormAskTTN::done(int r) {
  if (r == QDialog::Accepted && rb1->isChecked() && Edit1->text().isEmpty()) {
    ShowMsg(QStringLiteral("Не указан регистрационный номер ТТН!"));
    Edit1->setFocus();
    return;
  }
  QDialog::done(r);
}

int AskTTNQuery(QString& regNumber) {
  static QPointer<TFormAskTTN> form;
  if (!form) form = new TFormAskTTN;
  // Cleared before the dialog runs, so cancelling and answers 2 and 3 leave it empty.
  regNumber.clear();
  form->FormShow();
  if (ExecDialog(*form) != QDialog::Accepted) return -1;
  if (form->rb1->isChecked()) {
    regNumber = form->Edit1->text();
    return 1;
  }
  // The radio buttons share a parent and exclude one another, so with rb1 and rb2 both off the
  // choice is rb3.
  return form->rb2->isChecked() ? 2 : 3;
}

void ShowRegHistory(QWidget* parent, const TNode* reply) {
  // The QPointer turns null when the dialog is deleted along with its parent, and the next call
  // then builds a new one. While the dialog lives, the parent of later calls is not used.
  static QPointer<TFormRegHistory> form;
  if (!form) form = new TFormRegHistory(parent);
  form->Reply = reply;
  form->FormShow();
  ExecDialog(*form);
}

void ShowNoAnswerTTN(TUTM& utm, QWidget* parent, const TNode* reply) {
  static QPointer<TFormNATTN_egais> form;
  // The form keeps utm as a reference from this moment, so the object must outlive it; later calls
  // change only Reply.
  if (!form) form = new TFormNATTN_egais(utm, parent);
  form->Reply = reply;
  form->FormShow();
  ExecDialog(*form);
}
