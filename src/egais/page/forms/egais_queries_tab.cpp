// The EGAIS page's "Запросы в ЕГАИС" and "УТМ": queries sent to EGAIS with
// their replies opened in the cards, the throttled query queue, and the raw
// list of what waits in the transport module.
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/views/egais_queries.h"
#include "egais/page/forms/main_egais.h"
#include "egais/marks/forms/markinfo.h"
#include "egais/marks/forms/printmark.h"
#include "egais/marks/forms/querymark.h"
#include "egais/marks/forms/queryfilter.h"
#include "egais/views/forms/rests_base.h"
#include "egais/views/forms/ticket_egais.h"
#include "egais/views/forms/utm_orginfo.h"
#include "egais/views/forms/utm_reghistory.h"
#include "egais/views/forms/utm_replycards.h"
#include "egais/views/forms/writeoff_cheque.h"
#include "egais/marks.h"
#include "services/forms/grid_utils.h"
#include "services/forms/xmlviewer.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

// Picks in the opened list send a query; stepping through the closed list
// with the arrow keys only moves the choice.
class TQueryKindBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Either hook may stay unset: each is tested before it is called.
  std::function<void()> DropDown, CloseUp;
  // Gets the index of the picked item, and is called for a choice made in the opened list.
  std::function<void(int)> Picked;
  // Both flags are set before the base call, so a hide or an activation that arrives while the
  // list is opening already finds them. DropDown runs first, which lets the page stop its
  // countdown before the list appears.
  void showPopup() override {
    if (DropDown) DropDown();
    popupChoice_ = true;
    popupOpen_ = true;
    QComboBox::showPopup();
  }
  // Also called whenever the box hides, the page's destruction among those:
  // only a list that was opened closes up.
  void hidePopup() override {
    QComboBox::hidePopup();
    // The exchange reads the flag and clears it in one step. A second hide, or the hide of a box
    // whose list was not opened, finds false and leaves without CloseUp.
    if (!std::exchange(popupOpen_, false)) return;
    if (CloseUp) CloseUp();
    // The list's own activation follows at once; a later one is the keyboard's.
    QTimer::singleShot(0, this, [this] { popupChoice_ = false; });
  }
  // Receives the box's activated signal, which Qt emits for mouse and keyboard choices alike, and
  // lets through the one that belongs to an opened list. Picking item 4 in the list calls
  // Picked(4); an arrow key on the closed box finds popupChoice_ false and sends nothing.
  void Activated(int index) {
    if (!popupChoice_) return;
    // Cleared before the call because Picked leads to input boxes that run their own event loop;
    // another activation arriving meanwhile must not send a second query.
    popupChoice_ = false;
    if (Picked) Picked(index);
  }

 private:
  // True from the opening of the list until its choice is taken, or until the event loop's next
  // turn after it closes.
  bool popupChoice_ = false;
  // True while the list is down; it pairs each CloseUp with one opening.
  bool popupOpen_ = false;
};

namespace {

// The position of a text is the kind number that SendQueryOfKind switches on, 0 to 15: "Проверка
// наличия марок" is item 13 and is handled by case 13. Moving or inserting a text means
// renumbering the cases and the range test there.
const char* const kQueryKinds[] = {
    "Информация о товаре", "Все товары производителя", "Контрагент по ИНН", "Контрагент по FSRAR_ID",
    "Остатки (регистр 1)", "Остатки (регистр 2)", "Неотвеченные ТТН", "Нечитаемая марка", "Справка 1", "Справка 2",
    "Движения по справке 2", "Движения в регистрах", "Остатки марок по форме 2", "Проверка наличия марок",
    "Статистика чеков", "Корректировка товаров"};

// Column numbers of QueriesGrid. The order has to match the headers given in BuildQueriesTab and
// the cells in AppendQueryRow. The id and sort columns get width 0: they carry data for the
// handlers, not for the eye.
enum { qcVid, qcNote, qcDate, qcStatus, qcId, qcUrl, qcSort };

// The object name matters as much as the caption: Button() finds the page's buttons by it later.
QPushButton* AddTo(QHBoxLayout* row, QWidget* parent, const char* name, const QString& text) {
  QPushButton* b = MakeNamedButton(parent, name, text);
  row->addWidget(b);
  return b;
}

// The grid takes ownership of the new items. Columns beyond the given cells stay without an item,
// which Cell reads as an empty text.
void AppendRow(QTableWidget* grid, const QStringList& cells) {
  const int row = grid->rowCount();
  grid->insertRow(row);
  for (int c = 0; c < cells.size(); ++c) grid->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// The cells follow the qc column numbers one for one; a new column has to be added in both places.
void AppendQueryRow(QTableWidget* grid, const TQueryListRow& r) {
  AppendRow(grid, {r.Vid, r.Note, r.DateText, r.Status, r.Id, r.Url, r.SortKey});
}

// A row of -1 or a cell without an item gives an empty text, so callers can test the text instead
// of the item.
QString Cell(const QTableWidget* grid, int row, int col) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text() : QString();
}

// The alccode of an entered text: a text of 68 characters or more is a mark.
// Empty when nothing is to be sent.
QString AlccodeOf(const QString& text) {
  // Anything shorter than 68 characters is taken as the code itself and returned unchecked, the
  // empty text included. A scanned mark of 150 characters goes through GetMarkAlccode.
  if (text.size() < 68) return text;
  const QString alccode = GetMarkAlccode(text);
  // The reason is told here, so a caller that gets an empty text just returns without a message of
  // its own.
  if (alccode.isEmpty()) ShowMsg(QStringLiteral("Не удалось определить Alccode из марки!"));
  return alccode;
}

}  // namespace

// Fills tabs whose layouts already exist: the casts rely on TabQueries and TabUTM having vertical
// layouts and PanelUTM a horizontal one. The buttons must be made before EnableQueryButtons and
// Button() are called, because those look them up by name and use the result untested.
void TPageEgais::BuildQueriesTab() {
  auto* ql = static_cast<QVBoxLayout*>(TabQueries->layout());
  auto* top = new QHBoxLayout;
  auto* kinds = new TQueryKindBox(TabQueries);
  cbEgaisQueryType = kinds;
  kinds->setObjectName(QStringLiteral("cbEgaisQueryType"));
  for (const char* k : kQueryKinds) kinds->addItem(QString::fromUtf8(k));
  // Adding the first item to an empty box selects it. With -1 nothing is chosen, and "Сделать
  // запрос" does nothing until the user picks a kind, since SendQueryOfKind turns away negative
  // numbers.
  kinds->setCurrentIndex(-1);
  kinds->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  kinds->DropDown = [this] { cbEgaisQueryTypeDropDown(); };
  // A list left open hides with the page while the page is destroyed: the
  // page is then no longer of its class (the box is destroyed after it).
  kinds->CloseUp = [this, page = static_cast<QObject*>(this)] {
    if (qobject_cast<TPageEgais*>(page)) cbEgaisQueryTypeCloseUp();
  };
  kinds->Picked = [this](int index) {
    // btnSendQueryClick reads the kind from the box and takes no argument, so the index has to be
    // in place before the call.
    cbEgaisQueryType->setCurrentIndex(index);
    btnSendQueryClick();
  };
  // The signal goes through Activated and not straight to the sending, or each arrow key press on
  // the closed box would send a query.
  connect(kinds, &QComboBox::activated, this, [kinds](int index) { kinds->Activated(index); });
  top->addWidget(kinds);
  connect(AddTo(top, TabQueries, "btnSendQuery", QStringLiteral("Сделать запрос")), &QPushButton::clicked, this,
          &TPageEgais::btnSendQueryClick);
  connect(AddTo(top, TabQueries, "btnOpenQuery", QStringLiteral("Открыть")), &QPushButton::clicked, this,
          &TPageEgais::btnOpenQueryClick);
  connect(AddTo(top, TabQueries, "btnXMLQuery", QStringLiteral("XML")), &QPushButton::clicked, this,
          &TPageEgais::btnXMLQueryClick);
  connect(AddTo(top, TabQueries, "btnFindQuery", QStringLiteral("Найти")), &QPushButton::clicked, this,
          &TPageEgais::btnFindQueryClick);
  connect(AddTo(top, TabQueries, "btnDeleteQuery", QStringLiteral("Удалить")), &QPushButton::clicked, this,
          &TPageEgais::btnDeleteQueryClick);
  connect(AddTo(top, TabQueries, "btnDeleteAllQueries", QStringLiteral("Удалить все")), &QPushButton::clicked, this,
          &TPageEgais::btnDeleteAllQueriesClick);
  top->addStretch(1);
  ql->insertLayout(0, top);

  Timer1Working = new QLabel(TabQueries);
  Timer1Working->setObjectName(QStringLiteral("Timer1Working"));
  MakeLinkLabel(Timer1Working);
  ql->insertWidget(1, Timer1Working);

  auto* splitter = new QSplitter(Qt::Vertical, TabQueries);
  splitter->setChildrenCollapsible(false);
  QueriesGrid = MakeStringGrid(splitter, "QueriesGrid",
                           {QStringLiteral("Вид запроса"), QStringLiteral("Описание"), QStringLiteral("Дата запроса"),
                            QStringLiteral("Статус"), QStringLiteral("id"), QStringLiteral("Адрес"),
                            QStringLiteral("Title")},
                           {145, 210, 120, 120, 0, 81, 0});
  // The status and the dates keep to one line whatever the font.
  const QFontMetrics fm = QueriesGrid->fontMetrics();
  // The measured text plus 30 pixels, but at least 120: a text 130 wide gives 160, one 80 wide
  // gives 110 and the column stays at 120.
  QueriesGrid->setColumnWidth(qcStatus, qMax(120, fm.horizontalAdvance(QStringLiteral("Ожидание ЕГАИС...")) + 30));
  QueriesGrid->setColumnWidth(qcDate, qMax(120, fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16));
  // The last column is the sort key of width 0. Stretching it would bring it into view, so the
  // address column takes the spare width instead.
  QueriesGrid->horizontalHeader()->setStretchLastSection(false);
  QueriesGrid->horizontalHeader()->setSectionResizeMode(qcUrl, QHeaderView::Stretch);
  // The signal's row and column are dropped: the handler works on the current row, which the first
  // press of the double click has already set.
  connect(QueriesGrid, &QTableWidget::cellDoubleClicked, this, &TPageEgais::btnOpenQueryClick);
  splitter->addWidget(QueriesGrid);

  Panel98 = new QFrame(splitter);
  Panel98->setObjectName(QStringLiteral("Panel98"));
  auto* pl = new QVBoxLayout(Panel98);
  pl->setContentsMargins(0, 0, 0, 0);
  auto* queueTop = new QHBoxLayout;
  stQueue = new QLabel(Panel98);
  stQueue->setObjectName(QStringLiteral("stQueue"));
  queueTop->addWidget(stQueue, 1);
  connect(AddTo(queueTop, Panel98, "btnDelQueueQuery", QStringLiteral("Удалить")), &QPushButton::clicked, this,
          &TPageEgais::btnDelQueueQueryClick);
  connect(AddTo(queueTop, Panel98, "btnClearQueueQuery", QStringLiteral("Удалить все")), &QPushButton::clicked, this,
          &TPageEgais::btnClearQueueQueryClick);
  pl->addLayout(queueTop);
  QueueGrid = MakeStringGrid(Panel98, "QueueGrid",
                         {QStringLiteral("Вид запроса"), QStringLiteral("Параметр"), QStringLiteral("fsrar_id"),
                          QStringLiteral("Дата"), QStringLiteral("uuid")},
                         {140, 180, 100, 120, 136});
  QueueGrid->setColumnWidth(3, qMax(120, fm.horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16));
  QueueGrid->horizontalHeader()->setStretchLastSection(true);
  pl->addWidget(QueueGrid, 1);
  splitter->addWidget(Panel98);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  // Stays hidden until ShowQueryQueue finds something in the queue.
  Panel98->hide();
  // Index 2 puts the lists below the button row and the countdown label, which went in at 0 and 1.
  ql->insertWidget(2, splitter, 1);
  // The stretch left below the views' panel goes: the lists take the room.
  if (QLayoutItem* last = ql->itemAt(ql->count() - 1); last && last->spacerItem()) delete ql->takeAt(ql->count() - 1);

  // Ticks once a second for the countdown to the next reading. It is not started here: StartTimer1
  // does that when a query still waits for its reply.
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TPageEgais::Timer1Timer);
  // Redraws the queue panel once a minute. ShowQueryQueue stops it when the queue is empty and
  // starts it again when there is something to show.
  Timer2 = new QTimer(this);
  Timer2->setInterval(60000);
  connect(Timer2, &QTimer::timeout, this, &TPageEgais::Timer2Timer);
  Timer2->start();
  // Nothing has been read yet, so the buttons that need a row start disabled; ReadQueriesGrid
  // enables them once the grid has rows.
  EnableQueryButtons(false);

  // "УТМ"
  auto* ul = static_cast<QVBoxLayout*>(TabUTM->layout());
  auto* utmTop = static_cast<QHBoxLayout*>(TabUTM->findChild<QFrame*>(QStringLiteral("PanelUTM"))->layout());
  utmTop->insertWidget(0, MakeNamedButton(TabUTM, "btnOpenUTM", QStringLiteral("Открыть")));
  utmTop->insertWidget(1, MakeNamedButton(TabUTM, "btnDeleteUTM", QStringLiteral("Удалить")));
  // Found by the name given two lines above, so the two spellings must agree.
  connect(Button("btnOpenUTM"), &QPushButton::clicked, this, &TPageEgais::btnOpenUTMClick);
  connect(Button("btnDeleteUTM"), &QPushButton::clicked, this, &TPageEgais::btnDeleteUTMClick);
  connect(UTMGrid, &QTableWidget::cellDoubleClicked, this, &TPageEgais::btnOpenUTMClick);
  auto* link = new QLabel(TabUTM);
  link->setObjectName(QStringLiteral("Timer1Working1"));
  MakeLinkLabel(link);
  ul->insertWidget(1, link);

  // Each of these tabs reads its data anew whenever it becomes the current one; the other tabs are
  // left alone here.
  connect(PageControlEgais, &QTabWidget::currentChanged, this, [this](int index) {
    QWidget* tab = PageControlEgais->widget(index);
    if (tab == TabQueries) TabQueriesShow();
    if (tab == TabUTM) TabUTMShow();
    if (tab == TabCheque) TabChequeShow();
  });
}

// Gives a label the look of a link and routes its events to the page. That alone does not make it
// clickable: eventFilter answers to object names, so a further label needs its name added there.
void TPageEgais::MakeLinkLabel(QLabel* label) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor(0x00, 0x40, 0x80));
  label->setPalette(pal);
  label->setCursor(Qt::PointingHandCursor);
  label->installEventFilter(this);
}

// Handles the two countdown labels, recognised by name, and passes everything else to the base
// class.
bool TPageEgais::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label && (label->objectName() == QLatin1String("Timer1Working") ||
                label->objectName() == QLatin1String("Timer1Working1"))) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      QFont f = label->font();
      // Underlined while the mouse is over the label: true on Enter, false on Leave.
      f.setUnderline(event->type() == QEvent::Enter);
      label->setFont(f);
    } else if (event->type() == QEvent::MouseButtonRelease) {
      // Both labels lead to the same action, a new reading of the query list. Returning true keeps
      // the release from going on to the label.
      Timer1WorkingClick();
      return true;
    }
  }
  return TPageEgais::TMainPage::eventFilter(watched, event);
}

// Tells whether the user can see the list now. Both timers ask it before doing work. It is also
// false while another window, such as a dialog, is the active one, which keeps a timed reading
// from starting under it.
bool TPageEgais::QueriesTabShowing() const {
  return isVisible() && window()->isActiveWindow() && PageControlEgais->currentWidget() == TabQueries;
}

// Covers the buttons that act on rows of the grid. Sending and searching are left out and stay
// enabled with an empty list.
void TPageEgais::EnableQueryButtons(bool on) {
  for (const char* name : {"btnOpenQuery", "btnXMLQuery", "btnDeleteQuery", "btnDeleteAllQueries"})
    Button(name)->setEnabled(on);
}

void TPageEgais::StartTimer1() {
  // The first tick shows 29, the 29th shows 1 and the 30th starts the reading, so about 30 seconds
  // pass if the tab stays in view.
  Countdown = 30;
  Timer1->start();
}

// Also wipes the label, unlike cbEgaisQueryTypeDropDown, which halts the timer and leaves the text
// standing.
void TPageEgais::StopTimer1() {
  Timer1->stop();
  Timer1Working->clear();
}

// The entry for a full reading: from the tab switch, the end of the countdown and a click on the
// label. Messages are cleared before and shown after, so the user sees those of this reading.
void TPageEgais::TabQueriesShow() {
  if (!isVisible()) return;
  ClearMessages();
  ReadQueriesGrid();
  ShowMessages(QString());
}

// Rebuilds the whole list and sets what depends on it: countdown, buttons, current row and queue
// panel. It neither clears nor shows messages; the callers do, and btnDeleteAllQueriesClick relies
// on that.
void TPageEgais::ReadQueriesGrid() {
  QueriesGrid->setRowCount(0);
  // The timer is stopped before the module is asked, so no tick can start a second reading
  // meanwhile. It runs again only if the reading reports a waiting query.
  StopTimer1();
  Timer1Working->setText(QStringLiteral("Чтение данных из УТМ..."));
  bool pending = false;
  QList<TQueryListRow> rows;
  {
    // The block bounds the life of the hourglass cursor to the slow call; the grid is filled after
    // it.
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    rows = ReadQueryList(Utm(), pending);
  }
  for (const TQueryListRow& r : rows) AppendQueryRow(QueriesGrid, r);
  // With no query waiting this text remains. Otherwise the countdown's first tick replaces it a
  // second later.
  Timer1Working->setText(QStringLiteral("Загрузка данных из УТМ завершена"));
  if (pending) StartTimer1();
  EnableQueryButtons(QueriesGrid->rowCount() > 0);
  // Makes the first row current, so that the buttons have a row to work on without a click.
  if (QueriesGrid->rowCount() > 0) QueriesGrid->setCurrentCell(0, 0);
  ShowQueryQueue();
}

// Redraws the queue panel from the module's queue in memory and decides whether it is seen at all.
// Code that changes the queue has to call this, because with an empty queue Timer2 is stopped and
// will not pick up a new entry.
void TPageEgais::ShowQueryQueue() {
  const QList<TQueuedQuery>& queue = Utm().Queue;
  if (queue.isEmpty()) {
    Panel98->hide();
    Timer2->stop();
    return;
  }
  QueueGrid->setRowCount(0);
  // Runs from the end, so the entry added last is on top: with three entries the rows show 2, 1,
  // 0. A grid row is therefore not an index into the queue.
  for (qsizetype i = queue.size() - 1; i >= 0; --i) {
    const TQueuedQuery& q = queue[i];
    // btnDelQueueQueryClick compares columns 0, 1, 2 and 4 with the same fields; keep the two
    // orders together.
    AppendRow(QueueGrid, {q.tip, q.param, q.fsrar_id, UnixToDateTimeText(q.date), q.uuid});
  }
  // Only the uuid column takes edits, which nothing keeps.
  for (int row = 0; row < QueueGrid->rowCount(); ++row)
    for (int c = 0; c < 4; ++c) QueueGrid->item(row, c)->setFlags(QueueGrid->item(row, c)->flags() & ~Qt::ItemIsEditable);
  QueueGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  // The later of the two last sending times is what the caption is worked out from.
  const qint64 last = qMax(Utm().LastRestBCodeSent, Utm().LastResendDocSent);
  stQueue->setText(QueueCaption(int(queue.size()), last, Utm().NowSecs()));
  Panel98->show();
  // Starting a running timer begins its interval again. As the list may be read about every 30
  // seconds, a plain start here could keep the 60-second timer from ever firing.
  if (!Timer2->isActive()) Timer2->start();
}

// While the tab is out of view the label is blank and Countdown keeps its value: left at 12, it
// goes on from 12 when the tab is seen again.
void TPageEgais::Timer1Timer() {
  if (!QueriesTabShowing()) {
    Timer1Working->clear();
    return;
  }
  if (Countdown == 1) {
    // Timer1 is not stopped here: ReadQueriesGrid does that and starts a new count if replies are
    // still awaited.
    TabQueriesShow();
    return;
  }
  --Countdown;
  Timer1Working->setText(QStringLiteral("Обращение к УТМ через ") + QString::number(Countdown) +
                         QStringLiteral(" секунд. Обратиться сейчас"));
}

void TPageEgais::Timer1WorkingClick() { TabQueriesShow(); }

void TPageEgais::Timer2Timer() {
  if (QueriesTabShowing()) ShowQueryQueue();
}

// Removes the entry shown in the current row. The grid runs in reverse order, so the entry is
// found by its fields and not by its row number. The date takes no part, being shown as formatted
// text.
void TPageEgais::btnDelQueueQueryClick() {
  const int row = QueueGrid->currentRow();
  if (row < 0 || row >= QueueGrid->rowCount() || !AskYesNo(QStringLiteral("Удалить запрос?"))) return;
  // A reference, so that the removal works on the module's own queue, which SaveQueue then stores.
  QList<TQueuedQuery>& queue = Utm().Queue;
  for (qsizetype i = 0; i < queue.size(); ++i) {
    const TQueuedQuery& q = queue[i];
    if (q.tip == Cell(QueueGrid, row, 0) && q.param == Cell(QueueGrid, row, 1) &&
        q.fsrar_id == Cell(QueueGrid, row, 2) && q.uuid == Cell(QueueGrid, row, 4)) {
      // The entry behind q is gone after this line, so the loop has to end at once. Of several
      // equal entries one is removed.
      queue.removeAt(i);
      break;
    }
  }
  Utm().SaveQueue();
  ShowQueryQueue();
}

void TPageEgais::btnClearQueueQueryClick() {
  if (!AskYesNo(QStringLiteral("Очистить очередь запросов?"))) return;
  Utm().Queue.clear();
  Utm().SaveQueue();
  ShowQueryQueue();
}

// Halts the countdown so that a reading does not begin while the user looks through the list.
// Countdown keeps its value, but the closing starts from 30 again or stops altogether.
void TPageEgais::cbEgaisQueryTypeDropDown() { Timer1->stop(); }

void TPageEgais::cbEgaisQueryTypeCloseUp() {
  // The table tells whether a query still waits (ready=0); the grid is not consulted. The count
  // comes back as text, and a missing value counts as "0".
  if (dm->GetFirstValue(TSqlText("SELECT COUNT(*) FROM utm_queries WHERE ready=0"), QStringLiteral("0")) != QLatin1String("0"))
    StartTimer1();
  else
    StopTimer1();
}

// With no kind chosen the index is -1 and nothing is sent.
void TPageEgais::btnSendQueryClick() {
  ClearMessages();
  SendQueryOfKind(cbEgaisQueryType->currentIndex());
  ShowMessages(QString());
}

// Each case asks for its parameters, sends, and fills sent, replyId, vid and note for the common
// end below; a cancelled or empty input returns before anything is sent. The vid texts are more
// than captions: OpenQueryReply chooses the card by them, so a changed text must be changed there
// too.
void TPageEgais::SendQueryOfKind(int kind) {
  if (kind < 0 || kind > 15) return;
  TUTM& utm = Utm();
  QString replyId, vid, note;
  // The defaults suit most cases: the query is recorded here and the countdown starts. Kinds 4 and
  // 6 switch the countdown off, kinds 4 and 5 the recording.
  bool sent = false, countdown = true, recorded = false;
  auto text = [](const char* prompt) { return InputText(QString::fromUtf8(prompt), QString()); };
  switch (kind) {
    case 0: {
      const QString alccode = AlccodeOf(text("AlcCode или сканируйте марку"));
      if (alccode.isEmpty()) return;
      sent = utm.SendQueryAP(alccode, replyId);
      vid = QStringLiteral("Товар");
      note = QStringLiteral("AlcCode: ") + alccode;
      break;
    }
    case 1: {
      const QString inn = text("ИНН производителя");
      if (inn.isEmpty()) return;
      sent = utm.SendQueryAPByInn(inn, replyId);
      vid = QStringLiteral("Товар");
      note = QStringLiteral("ИНН: ") + inn;
      break;
    }
    case 2:
    case 3: {
      const QString value = text(kind == 2 ? "ИНН контрагента" : "FSRAR_ID контрагента");
      if (value.isEmpty()) return;
      // One call serves both kinds; its first argument says whether the value is an ИНН or an
      // FSRAR_ID.
      sent = utm.SendQueryClients(kind == 2 ? QStringLiteral("ИНН") : QStringLiteral("СИО"), value, replyId);
      vid = QStringLiteral("Контрагент");
      note = (kind == 2 ? QStringLiteral("ИНН: ") : QStringLiteral("FSRAR_ID: ")) + value;
      break;
    }
    case 4:
    case 5: {
      if (!AskYesNo(kind == 4 ? QStringLiteral("Сделать запрос по остаткам?")
                              : QStringLiteral("Сделать запрос по остаткам в торговом зале?")))
        return;
      // The client records these queries itself.
      sent = kind == 4 ? utm.QueryRestsReg1(&replyId) : utm.QueryRestsReg2(&replyId);
      recorded = true;
      // True for register 2, false for register 1.
      countdown = kind == 5;
      break;
    }
    case 6:
      if (!AskYesNo(QStringLiteral("Запросить информацию о неотвеченных ТТН?"))) return;
      sent = utm.SendQueryNATTN(replyId);
      vid = QStringLiteral("ТТН без ответа");
      countdown = false;
      break;
    case 7: {
      // The dialog does the sending itself. Acceptance counts as sent, and the reply id is fetched
      // from the form before it goes out of scope.
      TFormQueryMark form(utm, this);
      form.FormShow();
      if (ExecDialog(form) != QDialog::Accepted) return;
      sent = true;
      replyId = form.ReplyId;
      vid = QStringLiteral("Марки");
      note = QStringLiteral("Нечитаемые марки");
      break;
    }
    case 8:
    case 9:
    case 10: {
      const QString id = text(kind == 8 ? "Справка 1" : "Справка 2");
      if (id.isEmpty()) return;
      // Three queries with the same single input: 8 asks for form 1, 9 for form 2 and 10 for the
      // history of form 2.
      sent = kind == 8   ? utm.SendQueryFormF1(id, replyId)
             : kind == 9 ? utm.SendQueryFormF2(id, replyId)
                         : utm.SendQueryForm2History(id, replyId);
      vid = kind == 8 ? QStringLiteral("Справка 1") : kind == 9 ? QStringLiteral("Справка 2") : QStringLiteral("Движения");
      note = id;
      break;
    }
    case 11:
    case 14: {
      const QString alccode = AlccodeOf(text("AlcCode или сканируйте марку"));
      if (alccode.isEmpty()) return;
      // The second question comes after the code is known; an invalid date, like an empty code,
      // ends the whole action.
      const QDate month = InputDate(kind == 11 ? QStringLiteral("Месяц движения") : QStringLiteral("Месяц продаж"));
      if (!month.isValid()) return;
      sent = kind == 11 ? utm.SendQueryHistoryRestShop(alccode, replyId, month)
                        : utm.SendQueryWriteOffCheque(alccode, replyId, month);
      vid = kind == 11 ? QStringLiteral("Движения в регистрах") : QStringLiteral("Статистика чеков");
      note = QStringLiteral("AlcCode: ") + alccode;
      break;
    }
    case 12: {
      const QString id = text("Форма 2");
      if (id.isEmpty()) return;
      sent = utm.SendQueryRestBCode(id, replyId);
      vid = QStringLiteral("Остатки марок");
      note = QStringLiteral("Форма 2: ") + id;
      break;
    }
    case 13:
      // The form sends the check and stores its answer; the next reading lists it.
      ShowQueryFilter(utm, this, QString());
      return;
    case 15:
      // Records its own queries, one per code, so it must not reach the common end, which handles
      // a single reply id.
      CorrectGoodsQueries();
      return;
  }
  // Nothing is recorded for a failed sending, so no row is left waiting for a reply that cannot
  // come.
  if (!sent) {
    ShowMsg(QStringLiteral("Не удалось отправить запрос в ЕГАИС!"));
    return;
  }
  // The last argument is true for this single query. CorrectGoodsQueries passes false for its many
  // and commits them together.
  if (!recorded) RecordQuery(replyId, utm.NowSecs(), note, vid, true);
  // The row is the stored query itself, as the next reading lists it, so
  // that "Удалить" finds it by its id.
  if (TQueryListRow row; AwaitedQueryRow(replyId, row)) AppendQueryRow(QueriesGrid, row);
  if (kind == 6) ShowMsg(QStringLiteral("Запрос отправлен! Ответ можно будет увидеть на закладке Запросы ЕГАИС"));
  if (countdown) {
    // The grid may have been empty until now, with its buttons disabled; the row just added needs
    // them.
    EnableQueryButtons(true);
    StartTimer1();
  }
}

// Asks EGAIS about each code whose goods lack details. The question counts goods while the sending
// goes by distinct codes: five goods sharing two codes are announced as 5 and cause 2 queries.
void TPageEgais::CorrectGoodsQueries() {
  // Shared by the count and the selection, so both look at the same goods: those with a code but
  // without a vid, a producer or the producer's ИНН. The LEFT JOIN keeps goods whose producer has
  // no row; its inn is then NULL and IFNULL makes it empty.
  const QString where = QStringLiteral(
      "FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id WHERE IFNULL(goods.alccode, \"\")<>\"\" AND "
      "(IFNULL(goods.vid, \"\")=\"\" OR goods.proizv IS NULL OR IFNULL(proizv.inn, \"\")=\"\")");
  const QString count = dm->GetFirstValue(TSqlText(QStringLiteral("SELECT COUNT(*) ") + where), QStringLiteral("0"));
  if (count == QLatin1String("0")) {
    ShowMsg(QStringLiteral("Товаров, для которых необходима корректировка, не обнаружено!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Обнаружено ") + count +
                QStringLiteral(" алкогольных товаров с неверно заполненными реквизитами. Отправить запросы в ЕГАИС "
                               "(это может занять продолжительное время)? ")))
    return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  QStringList codes;
  TQueryPtr q = dm->OpenSQL(TSqlText(QStringLiteral("SELECT DISTINCT goods.alccode ") + where));
  // The codes are gathered first, so that RecordQuery does not write to the database while the
  // result is being stepped through.
  for (q->First(); !q->Eof(); q->Next()) codes << q->Field(0).AsString();
  bool any = false;
  for (const QString& code : codes) {
    QString replyId;
    // A code that could not be sent is passed over and the rest still go.
    if (!Utm().SendQueryAP(code, replyId)) continue;
    RecordQuery(replyId, Utm().NowSecs(), QStringLiteral("AlcCode: ") + code, QStringLiteral("Товар"), false);
    any = true;
  }
  ShowMsg(QStringLiteral("Запросы отправлены!"));
  // One commit covers the whole batch, and none is made when nothing was recorded.
  if (any) dm->Commit();
}

void TPageEgais::btnOpenQueryClick() {
  ClearMessages();
  const int row = QueriesGrid->currentRow();
  if (row < 0) return;
  const QString url = Cell(QueriesGrid, row, qcUrl);
  // Without an address there is no reply to fetch.
  if (url.isEmpty()) return;
  OpenQueryReply(Cell(QueriesGrid, row, qcVid), url, Cell(QueriesGrid, row, qcId));
  ShowQueryQueue();
  ShowMessages(QString());
}

// Loads the reply and opens the card for its kind. The order of the tests matters: a ticket is
// told by its address whatever vid says, then come the replies shown by the filter form, then the
// kinds loaded as a tree. The cards get pointers into tree, which is freed at the end of this
// method, so a card must not keep them beyond its call.
void TPageEgais::OpenQueryReply(const QString& vid, const QString& url, const QString& id) {
  TUTM& utm = Utm();
  // Has to come before the loads below, which ask for their node classes by name.
  RegisterUtmReplyNodes();
  if (url.toLower().contains(QLatin1String("ticket"))) {
    std::unique_ptr<TNode> ticket;
    // Here the tree itself is handed over, so its life is no longer bound to this method.
    if (utm.GetNode(url, "TN_TICKET", ticket)) OpenTicketTree(this, std::move(ticket));
    return;
  }
  if (vid == kStoredReply || vid == QStringLiteral("Наличие марок")) {
    ShowQueryFilter(utm, this, id);
    return;
  }
  std::unique_ptr<TNode> tree;
  // False means that no tree came; the branch then ends quietly, and btnOpenQueryClick shows the
  // gathered messages afterwards.
  auto load = [&](const char* cls) { return utm.GetNode(url, cls, tree); };
  // Use it after a successful load only: it goes through tree without testing it. A path that is
  // not in the reply gives null, which the branches below test for.
  auto find = [&](const char* path) { return tree->FindNode(QString::fromUtf8(path)); };
  if (vid == QStringLiteral("Контрагент")) {
    if (!load("TN_client_v2")) return;
    TNode* clients = find("ns:Document/ns:ReplyClient_v2/rc:Clients");
    // A missing list counts as 0 and gets the same message as an empty one. One client opens its
    // own card; two or more open as a list.
    const int n = clients ? clients->CountNodes(QStringLiteral("rc:Client")) : 0;
    if (n == 0)
      ShowMsg(QStringLiteral("В базе данных ЕГАИС нет информации о таком контрагенте!"));
    else
      ShowOrgCard(n == 1 ? GetOrgNode(find("Document/ReplyClient_v2/Clients/Client/OrgInfoV2")) : clients);
  } else if (vid == QStringLiteral("Товар")) {
    if (!load("TN_AP")) return;
    // The reply may come in either of two formats; the v2 element decides which path is followed.
    TNode* products = find("ns:Document/ns:ReplyAP_v2") ? find("ns:Document/ns:ReplyAP_v2/rap:Products")
                                                         : find("ns:Document/ns:ReplyAP/rap:Products");
    const int n = products ? products->CountNodes(QStringLiteral("rap:Product")) : 0;
    if (n == 0)
      ShowMsg(QStringLiteral("В базе данных ЕГАИС нет информации о таких товарах!"));
    else if (n == 1)
      ShowProductCardOf(&utm, products->FindNode(QStringLiteral("rap:Product")));
    else
      ShowProductsInfo(&utm, products);
  } else if (vid == QStringLiteral("Остатки (регистр 1)") || vid == QStringLiteral("Остатки (регистр 2)")) {
    // "Остатки (регистр 2)" ends in "2)" and is the shop register. The flag then selects the root
    // element, the position name and the form's mode.
    const bool shop = vid.endsWith(QLatin1String("2)"));
    if (!load("TN_RESTS")) return;
    TNode* root = shop ? find("ns:Document/ns:ReplyRestsShop_v2") : find("ns:Document/ns:ReplyRests");
    // Register 1 replies are looked for under the older name first and then under the v2 one.
    if (!root && !shop) root = find("ns:Document/ns:ReplyRests_v2");
    if (!root) return;
    TNode* products = root->FindNode(QStringLiteral("rst:Products"));
    if (!products || products->CountNodes(shop ? QStringLiteral("rst:ShopPosition") : QStringLiteral("rst:StockPosition")) == 0)
      ShowMsg(QStringLiteral("Остатков нет!"));
    else
      ShowRestsView(utm, root, shop);
  } else if (vid == QStringLiteral("Справка А") || vid == QStringLiteral("Справка Б") ||
             vid == QStringLiteral("Справка 1") || vid == QStringLiteral("Справка 2")) {
    // The caption of the module's list tells the reply's own kind: form A
    // and form B replies open in their own cards.
    const QString kind = UtmLower(url);
    // The address outranks the caption: a reply whose address contains "ReplyFormB" opens the form
    // B card even when vid says "Справка 2".
    const bool formA = kind.contains(QLatin1String("replyforma")), formB = kind.contains(QLatin1String("replyformb"));
    if (formA || vid == QStringLiteral("Справка А")) {
      if (load("TN_REPLY_FORMA")) ShowFormAInfo(&utm, find("ns:Document/ns:ReplyFormA"));
    } else if (formB || vid == QStringLiteral("Справка Б")) {
      if (load("TN_REPLY_FORMB")) ShowFormBInfo(&utm, find("ns:Document/ns:ReplyFormB"));
    } else if (vid == QStringLiteral("Справка 1")) {
      if (load("TN_REPLY_FORM1")) ShowForm1Info(&utm, find("ns:Document/ns:ReplyForm1"));
    } else if (load("TN_REPLY_FORM2")) {
      ShowForm2Info(&utm, find("ns:Document/ns:ReplyForm2"));
    }
  } else if (vid == QStringLiteral("Движения")) {
    if (!load("TN_FORM2_HISTORY")) return;
    // A single operation is enough to open the card; the test is for presence and not for a count.
    if (find("ns:Document/s:ReplyHistForm2/hf:HistoryF2/hf:OperationB"))
      ShowFormBHistoryInfo(find("ns:Document/s:ReplyHistForm2"));
    else
      ShowMsg(QStringLiteral("Движений нет!"));
  } else if (vid == QStringLiteral("ТТН без ответа")) {
    if (!load("TN_NATTN")) return;
    TNode* list = find("Document/ReplyNoAnswerTTN/ttnlist");
    if (!list || list->CountNodes(QStringLiteral("NoAnswer")) == 0)
      ShowMsg(QStringLiteral("Необработанных ТТН нет!"));
    else
      ShowNoAnswerTTN(utm, this, find("Document/ReplyNoAnswerTTN"));
  } else if (vid == QStringLiteral("Марки")) {
    if (!load("TN_BARCODE")) return;
    TNode* marks = find("Document/ReplyBarcode/Marks");
    if (!marks || marks->CountNodes(QStringLiteral("Mark")) == 0)
      ShowMsg(QStringLiteral("В ответе ЕГАИС нет информации о марках!"));
    else
      ShowPrintMark(this, find("Document/ReplyBarcode"));
  } else if (vid == QStringLiteral("Движения в регистрах")) {
    if (!load("TN_History_shop")) return;
    if (find("ns:Document/ns:ReplyHistoryShop/rst:History/rst:DocData")) {
      ShowRegHistory(this, find("ns:Document/ns:ReplyHistoryShop"));
    } else {
      // The reply without movements still names its month and year, which go into the message.
      TNode* reply = find("ns:Document/ns:ReplyHistoryShop");
      const QString month = reply ? reply->GetValue(QStringLiteral("rst:monthReport")) : QString();
      const QString year = reply ? reply->GetValue(QStringLiteral("rst:yearReport")) : QString();
      ShowMsgFmt(QStringLiteral("Движений в %s %s не было!"), GetMonthName(month.toInt(), QLatin1Char('p')), year);
    }
  } else if (vid == QStringLiteral("Статистика чеков")) {
    if (load("TN_WriteOffCheque")) ShowWriteOffCheque(this, find("ns:Document/ns:ReplyWriteOffCheque"));
  } else if (vid == QStringLiteral("Остатки марок")) {
    if (!load("TN_RestBCode")) return;
    TNode* reply = find("ns:Document/ns:ReplyRestBCode");
    // A reply without this number is treated as having no rests, the same as a missing reply.
    if (!reply || reply->GetValue(QStringLiteral("rst:Inform2RegId")).isEmpty()) {
      ShowMsg(QStringLiteral("Остатков нет!"));
    } else {
      TFormRestBCode form(this);
      // The form holds a pointer into tree. That works because the dialog runs to its end inside
      // this block, before the tree is freed.
      form.RestBCodeReply = reply;
      form.FormShow();
      ExecDialog(form);
    }
  }
}

void TPageEgais::btnXMLQueryClick() {
  const int row = QueriesGrid->currentRow();
  if (row < 0) return;
  const QString url = Cell(QueriesGrid, row, qcUrl);
  if (url.isEmpty()) return;
  QByteArray bytes;
  // The stored reply has a marker in place of an address; its text lies in the table under the
  // query's id. Other rows are fetched from the module.
  if (url == kStoredReply) {
    TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT data FROM utm_queries WHERE id=\"%s\""),
                                 {Cell(QueriesGrid, row, qcId)});
    if (q->IsEmpty()) return;
    bytes = q->Field(0).AsBlob();
  } else {
    ClearMessages();
    const std::optional<QByteArray> stream = Utm().GetStream(url);
    if (!stream) {
      ShowMessages(QString());
      return;
    }
    bytes = *stream;
  }
  // The buffer reads bytes without a copy of its own, so bytes has to outlive it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  ShowXmlStream(buffer, Cell(QueriesGrid, row, qcVid) + QLatin1Char(' ') + Cell(QueriesGrid, row, qcNote) +
                            QStringLiteral(" от ") + Cell(QueriesGrid, row, qcDate));
  ShowMessages(QString());
}

void TPageEgais::btnDeleteQueryClick() {
  const int row = QueriesGrid->currentRow();
  if (row < 0 || !AskYesNo(QStringLiteral("Удалить запрос?"))) return;
  ClearMessages();
  try {
    // The query is known by the id in the zero-width column, so each row put into the grid must
    // carry it.
    DeleteQuery(Utm(), Cell(QueriesGrid, row, qcId));
  } catch (const std::exception&) {
    ShowMsg(QStringLiteral("Не удалось удалить запрос!"));
  }
  QueriesGrid->removeRow(row);
  ShowMessages(QString());
}

void TPageEgais::btnDeleteAllQueriesClick() {
  if (!AskYesNo(QStringLiteral("Удалить все запросы?"))) return;
  ClearMessages();
  // Stays false when the call throws, so an exception and a refusal end in the same branch below.
  bool deleted = false;
  try {
    deleted = DeleteAllQueries(Utm());
  } catch (const std::exception&) {
  }
  if (deleted) {
    QueriesGrid->setRowCount(0);
    EnableQueryButtons(false);
    ShowMessages(QString());
    return;
  }
  // The queries were kept here: the list shows them again, with whatever of
  // the module's part is left, under the reasons the module gave.
  if (isVisible()) ReadQueriesGrid();
  // The list was reread with ReadQueriesGrid and not TabQueriesShow, because the latter clears the
  // messages and the module's reasons would be lost before this line shows them.
  ShowMessages(QStringLiteral("Не удалось очистить список запросов!"));
}

void TPageEgais::btnFindQueryClick() {
  const QString value = InputText(QStringLiteral("Значение для поиска"), QString());
  if (!value.isEmpty())
    for (int row = 0; row < QueriesGrid->rowCount(); ++row)
      for (int c = 0; c < QueriesGrid->columnCount(); ++c)
        if (Cell(QueriesGrid, row, c).contains(value)) {
          // Takes the first match from the top, case-sensitively, in hidden columns too. The
          // current cell is set in column 0 because the match may lie in a column of no width.
          QueriesGrid->setCurrentCell(row, 0);
          return;
        }
  ShowMsg(QStringLiteral("Значение не найдено!"));
}

// Lists what the module holds now. The columns are caption, address and reply id; the two handlers
// below read them by the numbers 0, 1 and 2.
void TPageEgais::TabUTMShow() {
  if (!isVisible()) return;
  ClearMessages();
  UTMGrid->setRowCount(0);
  std::unique_ptr<TNode> list;
  // When the list cannot be had the grid stays empty and the gathered messages are shown.
  if (Utm().GetOutList(list))
    for (const TNode* url : UtmListUrls(*list))
      AppendRow(UTMGrid, {TUTM::GetDocCaption(url->Text), url->Text, url->GetValue(QStringLiteral("replyId"))});
  ShowMessages(QString());
}

void TPageEgais::btnOpenUTMClick() {
  const int row = HighlightedRow(UTMGrid);
  if (row < 0) return;
  const QString url = Cell(UTMGrid, row, 1);
  if (url.isEmpty()) return;
  ClearMessages();
  // The buffer works on the bytes inside stream, which live as long as this block.
  if (std::optional<QByteArray> stream = Utm().GetStream(url)) {
    QBuffer buffer(&*stream);
    buffer.open(QIODevice::ReadOnly);
    ShowXmlStream(buffer, Cell(UTMGrid, row, 0));
  }
  ShowMessages(QString());
}

void TPageEgais::btnDeleteUTMClick() {
  const int row = HighlightedRow(UTMGrid);
  if (row < 0 || !AskYesNo(QStringLiteral("Удалить документ из УТМ?"))) return;
  try {
    // Needs both keys of the row, the document's address and its reply id, so they are read before
    // the row is removed.
    DeleteUtmDocument(Utm(), Cell(UTMGrid, row, 1), Cell(UTMGrid, row, 2));
  } catch (const std::exception&) {
    ShowMsg(QStringLiteral("Не удалось удалить запрос!"));
  }
  UTMGrid->removeRow(row);
}
