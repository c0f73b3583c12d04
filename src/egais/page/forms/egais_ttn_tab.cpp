// The EGAIS page's "ТТН входящие": the actions on a received waybill and
// the drawing of its list.
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "egais/page/egais_tabs.h"
#include "egais/waybills/forms/act_egais.h"
#include "egais/page/forms/main_egais.h"
#include "services/forms/grid_utils.h"
#include "services/forms/sheet_export_forms.h"
#include "services/input_value.h"
#include "services/show_messages.h"
#include "utm/utm_codes.h"
#include "utm/utm_int.h"

namespace {

// 0x804000 and 0xE3F8FF of the program's BGR colour table.
const QColor kUnreadText(0, 64, 128);
// The table keeps blue in the high byte, so the bytes are read in reverse: 0xE3F8FF is red 0xFF,
// green 0xF8, blue 0xE3, which gives 255, 248, 227.
const QColor kUnreadDocs(255, 248, 227);

// The list grids of the waybills and of the trading hall: unread rows,
// placeholders and the pictures of the status columns.
class TEgaisListDelegate : public QStyledItemDelegate {
 public:
  // The model is borrowed, not owned, and must live as long as the grid draws.
  TEgaisListDelegate(TQueryModel* model, TEgaisList list, QObject* parent)
      : QStyledItemDelegate(parent), model_(model), list_(list) {}

  // Works out the row's state from the query behind the model, not from the cell. Ordinary and
  // selected rows are left to the base class, marked rows are drawn here, and the status picture
  // goes on top in both cases.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TQuery& q = model_->Query();
    const int row = index.row(), col = index.column();
    auto field = [&](const char* name) { return ListIntAt(q, row, name); };
    const bool ttn = list_ == elTtn, ttnR = list_ == elTtnR;
    // An empty name means no picture. Incoming waybills have pictures in columns 0, 1 and 6, own
    // waybills in 0 and 5, the other lists in column 0. The numbers follow the column order of
    // each list and have to move with it.
    const QString picture = ttn    ? (col == 0   ? TtnStatusPicture(int(field("status")))
                                      : col == 1 ? TtnMarksPicture(int(field("mstatus")))
                                      : col == 6 ? (field("saved") == 1 ? QStringLiteral("st_ok") : QString())
                                                 : QString())
                            : ttnR ? (col == 0   ? TtnRStatusPicture(int(field("status")))
                                      : col == 5 ? (field("saved") == 1 ? QStringLiteral("st_ok") : QString())
                                                 : QString())
                            : col != 0             ? QString()
                            : list_ == elMu        ? MuStatusPicture(int(field("vid")), int(field("status")))
                                                   : TtsStatusPicture(int(field("status")));
    // The columns drawn as text in marked rows: 2 to 5 for incoming waybills, 1 to 4 elsewhere.
    // The remaining columns show a picture or nothing, so their raw values do not appear under it.
    const bool textColumn = ttn ? (col >= 2 && col <= 5) : (col >= 1 && col <= 4);
    const bool selected = option.state & QStyle::State_Selected;
    const bool unread = ttn && field("new") == 1;
    // Asked for every list, while the field new is read for incoming waybills alone.
    const bool unreadDocs = field("new_docs") == 1;
    const bool placeholder = (ttn && field("inout") == ttnAwaited) || (ttnR && field("inout") == ttnOwnAwaited);
    // A selected row keeps the usual selection colours, even when it is unread or a placeholder.
    if (selected || !(unread || unreadDocs || placeholder)) {
      QStyledItemDelegate::paint(painter, option, index);
    } else {
      painter->save();
      // The two marks are independent: new documents change the background, an unread waybill the
      // text. A row can show both.
      painter->fillRect(option.rect, unreadDocs ? kUnreadDocs : option.palette.base().color());
      QFont font = option.font;
      QColor pen = option.palette.text().color();
      // Set before the unread test, so a placeholder that is also unread ends up in the unread
      // colour and bold instead of red.
      if (placeholder) pen = Qt::red;
      if (unread) {
        pen = kUnreadText;
        font.setBold(true);
      }
      painter->setFont(font);
      painter->setPen(pen);
      if (textColumn) DrawCellText(*painter, option.rect, index.data().toString(), int(Qt::AlignLeft | Qt::AlignVCenter));
      painter->restore();
    }
    // Drawn last and outside the branches, since either way of painting would otherwise cover it.
    if (!picture.isEmpty()) DrawCellPicture(painter, option.rect, picture);
  }

 private:
  TQueryModel* model_;
  TEgaisList list_;
};

// A document grid: unread documents bold in the unread colour.
class TDocGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Takes the state from the row's dcNew cell, which FillDocGrid fills, so the whole row turns
  // bold whichever column is being painted.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if ((option.state & QStyle::State_Selected) ||
        index.model()->index(index.row(), TPageEgais::dcNew).data().toString() != QLatin1String("1")) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    QFont font = option.font;
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(kUnreadText);
    DrawCellText(*painter, option.rect, index.data().toString(), int(Qt::AlignLeft | Qt::AlignVCenter));
    painter->restore();
  }
};

// Gives the panel a horizontal layout, which PanelButton counts on when it casts.
QFrame* NewPanel(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(QString::fromLatin1(name));
  auto* l = new QHBoxLayout(f);
  l->setContentsMargins(0, 0, 0, 0);
  return f;
}

// Makes a button, places it and ties its click to the page. The position -1 appends it at the end;
// other values count from the left. The panel must have a horizontal layout.
template <typename Handler>
QPushButton* PanelButton(QFrame* panel, TPageEgais* page, const char* name, const QString& text, Handler handler,
                         int at = -1) {
  auto* b = MakeNamedButton(panel, name, text);
  static_cast<QHBoxLayout*>(panel->layout())->insertWidget(at, b);
  QObject::connect(b, &QPushButton::clicked, page, handler);
  return b;
}

// Reads the list's current record, so the callers check TtnEmpty first.
QString Field(const char* name) { return EgaisList(elTtn).FieldByName(QString::fromLatin1(name)).AsString(); }
int IntField(const char* name) { return EgaisList(elTtn).FieldByName(QString::fromLatin1(name)).AsInteger(); }
// Being past the last record counts as empty too, for there is no current waybill then either.
bool TtnEmpty() { return EgaisList(elTtn).IsEmpty() || EgaisList(elTtn).Eof(); }

}  // namespace

// A view does not own its delegate, so each grid is made the parent of its own. The grids and
// models of the list must exist before this call.
void TPageEgais::InstallGridDrawing(TEgaisList list) {
  ListGrids[list]->setItemDelegate(new TEgaisListDelegate(ListModels[list], list, ListGrids[list]));
  DocGrids[list]->setItemDelegate(new TDocGridDelegate(DocGrids[list]));
}

// One set of window hooks shared by all pages and created on first use. A hook may be unset, so
// callers test it before calling.
TEgaisPageWindows& TPageEgais::Windows() {
  static TEgaisPageWindows windows;
  return windows;
}

// Gives null for an unknown name. The callers use the result untested, so a name here must match
// the one the button was made with.
QPushButton* TPageEgais::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromLatin1(name));
}

// An empty text stands for "no current record", which lets callers compare ids without a separate
// test.
QString TPageEgais::CurrentId(TEgaisList list) const {
  TListQuery& q = EgaisList(list);
  return q.IsEmpty() || q.Eof() ? QString() : q.FieldByName(QStringLiteral("id")).AsString();
}

// Shows the documents of one list's current record. The cell order has to agree with the dc column
// numbers: the sixth cell, New, is what the delegate reads to draw a row bold.
void TPageEgais::FillDocGrid(TEgaisList list, const QList<TEgaisDocRow>& rows, const QString& caption) {
  QTableWidget* grid = DocGrids[list];
  // Going through zero rows drops the old items before the new count is set.
  grid->setRowCount(0);
  grid->setRowCount(int(rows.size()));
  for (int r = 0; r < rows.size(); ++r) {
    const TEgaisDocRow& d = rows[r];
    const QString cells[] = {UnixToDateTimeText(d.Date), d.Num, TUTM::GetVidName(d.Vid),
                             TUTM::GetStatusName(d.Status, d.Vid), d.Id, d.New};
    for (int c = 0; c < 6; ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  if (auto* label = DocPanels[list]->findChild<QLabel*>()) label->setText(caption);
}

// Builds the two button rows and ties the list to TTNGridClick. Panel57, the grids and their
// models must already be there.
void TPageEgais::BuildTtnTab() {
  auto* layout = static_cast<QVBoxLayout*>(TabTTN->layout());
  QFrame* top = NewPanel(TabTTN, "Panel49");
  cbStatus = new QComboBox(top);
  cbStatus->setObjectName(QStringLiteral("cbStatus"));
  cbStatus->setMinimumContentsLength(24);
  // Stands in for two buttons while a status is being chosen; ShowStatusBox brings it up.
  cbStatus->hide();
  top->layout()->addWidget(cbStatus);
  connect(cbStatus, &QComboBox::activated, this, &TPageEgais::cbStatusChange);
  PanelButton(top, this, "btnOpenTTN", QStringLiteral("Открыть"), &TPageEgais::btnOpenTTNClick);
  PanelButton(top, this, "btnSaveTTN", QStringLiteral("Сохранить"), &TPageEgais::btnSaveTTNClick);
  PanelButton(top, this, "btnSearchTTN", QStringLiteral("Найти"), &TPageEgais::btnSearchTTNClick);
  PanelButton(top, this, "btnDeleteTTN", QStringLiteral("Удалить"), &TPageEgais::btnDeleteTTNClick);
  PanelButton(top, this, "btnXMLUtmTTN", QStringLiteral("XML"), &TPageEgais::btnXMLUtmTTNClick);
  PanelButton(top, this, "btnReturnTTN", QStringLiteral("Возврат"), &TPageEgais::btnReturnTTNClick);
  PanelButton(top, this, "btnChStatus", QStringLiteral("Изменить статус"), &TPageEgais::btnChStatusClick);
  PanelButton(top, this, "btnExcelTTN", QStringLiteral("В Excel"), &TPageEgais::btnExcelTTNClick);
  PanelButton(top, this, "btnTTN_to_TTS", QStringLiteral("В зал"), &TPageEgais::btnTTN_to_TTSClick);
  PanelButton(top, this, "btnSaveAllTTN", QStringLiteral("Все"), &TPageEgais::btnSaveAllTTNClick);
  static_cast<QHBoxLayout*>(top->layout())->addStretch(1);
  layout->insertWidget(0, top);

  auto* action = findChild<QFrame*>(QStringLiteral("Panel57"));
  // "Загрузить" stands fifth, after the answers to the supplier.
  PanelButton(action, this, "btnAcceptTTN", QStringLiteral("Подтвердить"), &TPageEgais::btnAcceptTTNClick, 0);
  // The fixed positions 0 to 3 put the answers ahead of what the panel already holds; the buttons
  // without a position go to the end.
  PanelButton(action, this, "btnRejectTTN", QStringLiteral("Отказать"), &TPageEgais::btnRejectTTNClick, 1);
  PanelButton(action, this, "btnCreateAct", QStringLiteral("Создать акт расхождений"), &TPageEgais::btnCreateActClick, 2);
  PanelButton(action, this, "btnSendAct", QStringLiteral("Отправить акт"), &TPageEgais::btnSendActClick, 3);
  PanelButton(action, this, "btnAskTTN", QStringLiteral("Запросить ТТН"), &TPageEgais::btnAskTTNClick);
  // Two buttons with one caption and one handler. TTNGridClick shows each by a flag of its own,
  // Repeal and Repeal1.
  PanelButton(action, this, "btnRepealTTN", QStringLiteral("Отозвать"), &TPageEgais::btnRepealTTNClick);
  PanelButton(action, this, "btnRepealTTN1", QStringLiteral("Отозвать"), &TPageEgais::btnRepealTTNClick);

  InstallGridDrawing(elTtn);
  st_TTN_Name = DocPanels[elTtn]->findChild<QLabel*>();
  QTableView* grid = ListGrids[elTtn];
  // The selection model comes with the grid's model. Setting another model on the grid later would
  // replace it, and this connection would no longer be heard.
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { TTNGridClick(); });
  connect(grid, &QTableView::doubleClicked, this, &TPageEgais::btnOpenTTNClick);
  // Sets the buttons for the state at the start, before any row change has been signalled.
  TTNGridClick();
}

// Brings buttons and documents in line with the current waybill. There are three cases: no
// waybill, another one than last time, and the same one, where nothing is worked out again.
// FilledFor holds the id last shown, so a change within the same waybill appears here only after
// that id has been cleared.
void TPageEgais::TTNGridClick() {
  if (TtnEmpty()) {
    for (const char* name : {"btnOpenTTN", "btnXMLUtmTTN", "btnSaveTTN", "btnSaveAllTTN", "btnReturnTTN",
                              "btnTTN_to_TTS", "btnDeleteTTN", "btnChStatus", "btnExcelTTN", "btnSearchTTN",
                              "btnAcceptTTN", "btnRejectTTN", "btnCreateAct", "btnSendAct"})
      Button(name)->setEnabled(false);
    // With no waybill these two stay in sight though disabled, while the repeal and send buttons
    // are hidden.
    Button("btnAcceptTTN")->show();
    Button("btnCreateAct")->show();
    for (const char* name : {"btnRepealTTN", "btnRepealTTN1", "btnSendAct"}) Button(name)->hide();
    DocGrids[elTtn]->setRowCount(0);
    // Forgotten on purpose: if the same waybill comes back after an empty list, it is treated as
    // new and filled again.
    FilledFor[elTtn].clear();
  } else if (CurrentId(elTtn) != FilledFor[elTtn]) {
    const QString id = CurrentId(elTtn);
    for (const char* name : {"btnChStatus", "btnExcelTTN", "btnSearchTTN"}) Button(name)->setEnabled(true);
    // A status box left open for the previous waybill must not be applied to this one, so it is
    // closed and its two buttons return.
    cbStatus->hide();
    Button("btnChStatus")->show();
    Button("btnExcelTTN")->show();
    FilledFor[elTtn] = id;
    const int status = IntField("status");
    // Fetched once and used twice: TtnActions decides from these documents which buttons apply,
    // and the grid below lists them.
    const QList<TEgaisDocRow> docs = TtnDocRows(Org().ID, PodrId, id);
    // The rules for the buttons lie in TtnActions; the lines after it just carry its answer to the
    // widgets.
    const TTtnActions a = TtnActions(status, IntField("inout") == 0, IntField("saved") != 0, docs);
    Button("btnRepealTTN")->setVisible(a.Repeal);
    Button("btnRepealTTN1")->setVisible(a.Repeal1);
    Button("btnAcceptTTN")->setVisible(a.AcceptVisible);
    Button("btnAcceptTTN")->setEnabled(a.AcceptEnabled);
    Button("btnRejectTTN")->setEnabled(a.RejectEnabled);
    Button("btnCreateAct")->setVisible(a.CreateActVisible);
    Button("btnCreateAct")->setEnabled(a.CreateActEnabled);
    Button("btnSendAct")->setVisible(a.SendActVisible);
    Button("btnSendAct")->setEnabled(a.SendActEnabled);
    for (const char* name : {"btnOpenTTN", "btnXMLUtmTTN", "btnSaveTTN"}) Button(name)->setEnabled(a.Open);
    Button("btnSaveTTN")->setText(a.SaveCaption);
    Button("btnSaveAllTTN")->setEnabled(true);
    Button("btnReturnTTN")->setEnabled(a.Based);
    Button("btnTTN_to_TTS")->setEnabled(a.Based);
    Button("btnDeleteTTN")->setEnabled(a.Delete);
    FillDocGrid(elTtn, docs,
                Format(QStringLiteral("Документы ЕГАИС к ТТН № %s от %s. %s"),
                       {Field("num"), UnixToDateTimeText(EgaisList(elTtn).FieldByName(QStringLiteral("date")).AsLargeInt()),
                        Field("url")}));
  }
  // Runs in all three cases, the unchanged waybill included.
  ShowDocGrid(elTtn);
}

void TPageEgais::btnOpenTTNClick() {
  if (TtnEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ"));
    return;
  }
  // Kept before the window opens, while the record is still current.
  Remembered[elTtn] = CurrentId(elTtn);
  OpenTtn(elTtn);
}

void TPageEgais::btnXMLUtmTTNClick() {
  if (TtnEmpty()) return;
  Remembered[elTtn] = CurrentId(elTtn);
  // A waybill with inout 0 has no XML shown from here.
  if (IntField("inout") != 0) ShowTtnXml(elTtn);
}

void TPageEgais::btnChStatusClick() { ShowStatusBox(elTtn, cbStatus, "btnChStatus", "btnExcelTTN"); }

void TPageEgais::cbStatusChange() { ChangeStatusFromBox(elTtn, cbStatus, "btnChStatus", "btnExcelTTN"); }

// Puts the box in place of the two buttons, with the current status chosen. The names let several
// lists share it.
void TPageEgais::ShowStatusBox(TEgaisList list, QComboBox* box, const char* button, const char* excel) {
  TListQuery& q = EgaisList(list);
  if (q.IsEmpty() || q.Eof()) return;
  QStringList names;
  FillTtnStatusNames(names);
  box->clear();
  box->addItems(names);
  // Setting the index from code does not emit activated, so opening the box does not start a
  // status change. A status whose name is not in the list gives -1 and an empty box.
  box->setCurrentIndex(names.indexOf(GetTtnStatusName(q.FieldByName(QStringLiteral("status")).AsInteger())));
  box->show();
  box->setFocus();
  Button(button)->hide();
  Button(excel)->hide();
}

// Whatever the answer, the box goes away and the buttons return. The status is written only after
// a yes, and then the list is reread.
void TPageEgais::ChangeStatusFromBox(TEgaisList list, QComboBox* box, const char* button, const char* excel) {
  TListQuery& q = EgaisList(list);
  if (!q.IsEmpty() && !q.Eof() && AskYesNo(QStringLiteral("Изменить статус ТТН?"))) {
    // Stored before the refresh below, after which the current record may be another one.
    Remembered[list] = CurrentId(list);
    // The new waybill's name is empty; an unknown text is 9999.
    const QString name = box->currentText();
    dm->ExecSQLFmt(QStringLiteral("UPDATE utm_ttn SET status=%d WHERE id=%s"),
                   {name.isEmpty() ? int(ttnStNone) : GetTtnStatusCode(name), CurrentId(list)}, true);
    RefreshEgaisDataset(list);
  }
  box->hide();
  Button(button)->show();
  Button(excel)->show();
}

namespace {

// The waybill's number and date for the questions.
QList<QVariant> NumAndDate() {
  // Number first, then date, as the two %s of each question expect them.
  return {Field("num"), UnixToDateText(EgaisList(elTtn).FieldByName(QStringLiteral("date")).AsLargeInt())};
}

}  // namespace

void TPageEgais::btnAcceptTTNClick() { AnswerWaybill(true); }

void TPageEgais::btnRejectTTNClick() { AnswerWaybill(false); }

// Sends the acceptance or the refusal; the two differ in texts, in the status that means "already
// sent" and in the call.
void TPageEgais::AnswerWaybill(bool accept) {
  ClearMessages();
  if (TtnEmpty()) {
    ShowMessages(QString());
    return;
  }
  // A second act of the same kind is offered as a repetition.
  const bool again = IntField("status") == (accept ? ttnStAcceptSent : ttnStRejectSent);
  const QString question = accept ? (again ? QStringLiteral("Отправить повторно акт приемки по ТТН № %s от %s?")
                                           : QStringLiteral("Подтвердить приемку товара по ТТН № %s от %s?"))
                                  : (again ? QStringLiteral("Отправить повторно акт отказа по ТТН № %s от %s?")
                                           : QStringLiteral("Отказать в приемке ТТН № %s от %s?"));
  if (!AskYesNo(Format(question, NumAndDate()))) return;
  // Copied before the sending and the refresh, as the current record may change with them.
  const QString id = CurrentId(elTtn);
  Remembered[elTtn] = id;
  const bool ok = accept ? Utm().AcceptWayBill(id, Field("num")) : Utm().RejectWayBill(id, Field("num"));
  if (accept)
    ShowMessages(ok ? QStringLiteral("Акт приемки отправлен!") : QStringLiteral("Не удалось отправить акт приемки в ЕГАИС!"));
  else
    ShowMessages(ok ? QStringLiteral("Акт отказа отправлен!") : QStringLiteral("Не удалось отправить акт отказа в ЕГАИС!"));
  RefreshEgaisDataset(elTtn);
  // The result was shown before the refresh; this call shows what the refresh itself may have
  // gathered.
  ShowMessages(QString());
}

void TPageEgais::btnRepealTTNClick() {
  ClearMessages();
  if (TtnEmpty()) {
    ShowMessages(QString());
    return;
  }
  const int status = IntField("status");
  QString question, done, failed;
  // Statuses 6, 16 and 17 are asked about as an accepted waybill, 7 as a refusal act. The
  // difference lies in the texts; the same hook does the work for both. Any other status ends
  // without a question.
  if (status == 6 || status == 16 || status == 17) {
    question = QStringLiteral("Отозвать принятую ТТН № %s от %s?");
    done = QStringLiteral("ТТН отозвана!");
    failed = QStringLiteral("Не удалось отозвать ТТН!");
  } else if (status == 7) {
    question = QStringLiteral("Отозвать акт отказа для ТТН № %s от %s?");
    done = QStringLiteral("Акт отказа отозван!");
    failed = QStringLiteral("Не удалось отозвать акт отказа!");
  } else {
    ShowMessages(QString());
    return;
  }
  if (!AskYesNo(Format(question, NumAndDate())) || !Windows().RepealWaybill) return;
  const QString id = CurrentId(elTtn);
  Remembered[elTtn] = id;
  // The hook's answer picks between the two prepared texts.
  ShowMessages(Windows().RepealWaybill(Utm(), id, Field("num")) ? done : failed);
  RefreshEgaisDataset(elTtn);
  ShowMessages(QString());
}

void TPageEgais::btnCreateActClick() {
  ClearMessages();
  // The act's own opening checks the format and asks.
  if (!TtnEmpty()) {
    Remembered[elTtn] = CurrentId(elTtn);
    // The list is reread only when an act was really made.
    if (CreateDifferenceAct(this, Utm(), CurrentId(elTtn))) RefreshEgaisDataset(elTtn);
  }
  ShowMessages(QString());
}

void TPageEgais::btnSendActClick() {
  ClearMessages();
  if (!TtnEmpty()) {
    Remembered[elTtn] = CurrentId(elTtn);
    // The question is put only if the act has already gone out; in other statuses the sending
    // starts at once.
    if (IntField("status") != ttnStDiffSent || AskYesNo(QStringLiteral("Акт уже был отправлен. Отправить еще раз?"))) {
      QTableWidget* docs = DocGrids[elTtn];
      for (int r = 0; r < docs->rowCount(); ++r) {
        // The grid holds the kind as text, so it is turned back into its code. The first received
        // act in the grid is the one that is sent; without one nothing happens.
        if (TUTM::GetVidByName(docs->item(r, dcVid)->text()) != vidReceivedAct) continue;
        bool sent = false;
        try {
          sent = Utm().SendStoredAct(docs->item(r, dcId)->text());
        } catch (const Exception& e) {
          // The reason joins the gathered messages and sent stays false, so the failure text below
          // is shown along with it.
          AddMessage(e.Message());
        }
        ShowMessages(sent ? QStringLiteral("Акт отправлен!") : QStringLiteral("Не удалось отправить акт!"));
        RefreshEgaisDataset(elTtn);
        // The loop has to stop here: the refresh may have refilled the very grid it walks through.
        break;
      }
    }
  }
  ShowMessages(QString());
}

void TPageEgais::btnAskTTNClick() {
  if (!Windows().AskTtnQuery) return;
  QString number;
  // The hook returns the chosen kind of request, and fills number for choice 1, the one that uses
  // it. Any value outside 1 to 3 does nothing.
  switch (Windows().AskTtnQuery(this, number)) {
    case 1:
      ShowMsg(Utm().SendQueryResendDoc(number) ? QStringLiteral("Запрос отправлен!")
                                               : QStringLiteral("Не удалось отправить запрос в ЕГАИС!"));
      break;
    case 2: {
      QString replyId;
      if (!Utm().SendQueryNATTN(replyId)) {
        ShowMsg(QStringLiteral("Не удалось отправить запрос в ЕГАИС!"));
        break;
      }
      // ready 0 marks the query as awaiting its reply, which is what the countdown on the queries
      // tab looks for. The vid text is the one OpenQueryReply knows for the list of unanswered
      // waybills.
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO utm_queries (id, date, note, ready, vid) VALUES (\"%s\", %d, \"\", 0, \"%s\")"),
                     {replyId, QDateTime::currentSecsSinceEpoch(), QStringLiteral("ТТН без ответа")}, true);
      ShowMsg(QStringLiteral("Запрос отправлен! Ответ можно будет увидеть на закладке Запросы ЕГАИС"));
      RefreshEgaisDataset(elTtn);
      break;
    }
    case 3:
      // This request is put in the queue instead of being sent at once, hence the different
      // message.
      Utm().EnqueueQuery(QStringLiteral("queryrests_v2"), QStringLiteral("ttn"));
      ShowMsg(QStringLiteral("Запрос поставлен в очередь. Ожидайте получения ТТН"));
      RefreshEgaisDataset(elTtn);
      break;
    default:
      break;
  }
}

void TPageEgais::btnSaveTTNClick() { SaveWaybillDocument(elTtn, DocPurchase); }

// Opens the document editor for the current waybill. An already saved waybill opens its existing
// document; otherwise DocId stays empty.
void TPageEgais::SaveWaybillDocument(TEgaisList list, int tip) {
  TListQuery& q = EgaisList(list);
  if (q.IsEmpty() || q.Eof() || !Windows().EditDocument) return;
  const QString id = CurrentId(list);
  Remembered[list] = id;
  TEgaisDocEditRequest r;
  // Of several documents tied to the waybill the one with the lowest id is opened.
  if (q.FieldByName(QStringLiteral("saved")).AsInteger() != 0)
    r.DocId = dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM doc WHERE ttn_id=%s ORDER BY id LIMIT 1"), {id}, QString());
  r.TtnId = id;
  r.Tip = tip;
  r.Org = &Org();
  r.PodrId = PodrId;
  // An empty result means that nothing was saved, and the mark is then left as it was.
  if (!Windows().EditDocument(this, r).isEmpty())
    dm->ExecSQLFmt(QStringLiteral("UPDATE utm_ttn SET saved=1 WHERE id=%s"), {id}, true);
  RefreshEgaisDataset(list);
}

// Saves one document per unsaved waybill of the period. The ids are gathered first and worked
// through afterwards, so the marks written on the way do not disturb the selection.
void TPageEgais::btnSaveAllTTNClick() {
  if (!Windows().EditDocument || !AskYesNo(QStringLiteral("Сохранить все несохраненные ТТН за выбранный период?")))
    return;
  const QDate from = InputDate(QStringLiteral("Дата начала периода"));
  // A null date ends the action before anything is saved; the same goes for the second date.
  if (from.isNull()) return;
  const QDate to = InputDate(QStringLiteral("Дата окончания периода"));
  if (to.isNull()) return;
  QStringList ids;
  TListQuery& list = EgaisList(elTtn);
  // A separate query with the list's own SQL: it sees the same waybills as the list but leaves the
  // list's current row where it is.
  TQueryPtr q = dm->OpenSQL(list.BuildSql());
  for (q->First(); !q->Eof(); q->Next()) {
    // The time is cut off, so both ends of the period are included: a waybill dated 23:59 on the
    // last day still counts.
    const QDate day = QDateTime::fromSecsSinceEpoch(q->FieldByName(QStringLiteral("date")).AsLargeInt()).date();
    if (day >= from && day <= to && q->FieldByName(QStringLiteral("saved")).AsInteger() == 0)
      ids << q->FieldByName(QStringLiteral("id")).AsString();
  }
  ClearMessages();
  for (const QString& id : ids) {
    TEgaisDocEditRequest r;
    r.TtnId = id;
    r.Tip = DocPurchase;
    r.Org = &Org();
    r.PodrId = PodrId;
    // Tells the editor that this is one of a series; the single saving leaves the flag alone.
    r.Batch = true;
    if (!Windows().EditDocument(this, r).isEmpty())
      dm->ExecSQLFmt(QStringLiteral("UPDATE utm_ttn SET saved=1 WHERE id=%s"), {id}, true);
    else if (AskYesNo(QStringLiteral("Не удалось сохранить документ. Прервать обработку?")))
      break;
  }
  RefreshEgaisDataset(elTtn);
  // The closing text appears only if there were no gathered messages to show.
  if (!ShowMessages(QString())) ShowMsg(QStringLiteral("Обработка завершена!"));
}

void TPageEgais::btnReturnTTNClick() {
  if (TtnEmpty()) return;
  const QString id = CurrentId(elTtn);
  Remembered[elTtn] = id;
  // Waybills in a format below 2 cannot be the base of a return here; the user is sent to the
  // rests of register 1 instead.
  if (GetDocVersion(Field("url")) < 2) {
    ShowMsg(QStringLiteral("Накладная поставщика создана в старом формате. Необходимо создать накладную на возврат на "
                           "основании остатков регистра № 1"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Создать ТТН на возврат поставщику?")) || !Windows().ReturnWaybill) return;
  const TEgaisFormResult result = Windows().ReturnWaybill(this, id);
  if (!result.Ok) return;
  // Here the list of returns is meant: the new waybill's id is stored for that list before it is
  // reread, and then its tab is opened.
  Remembered[elTtnR] = result.Id;
  RefreshEgaisDataset(elTtnR);
  PageControlEgais->setCurrentWidget(TabTTNR);
}

void TPageEgais::btnDeleteTTNClick() { DeleteTtn(elTtn); }

void TPageEgais::btnSearchTTNClick() {
  if (!Windows().SearchTtn) return;
  // True means that the search has changed the list, which is then announced and given the focus.
  if (Windows().SearchTtn(EgaisList(elTtn))) {
    ListRefreshed(elTtn);
    ListGrids[elTtn]->setFocus();
  }
  // Called after either outcome, so buttons and documents match whatever record is current now.
  TTNGridClick();
}

void TPageEgais::btnExcelTTNClick() {
  // The heading is put together from the organisation's name and the subdivision chosen in this
  // tab's box.
  ExportDBGridToSheet(ListGrids[elTtn],
                      Org().NAME + QStringLiteral(". ТТН ЕГАИС по подразделению ") + PodrBoxes[elTtn]->currentText(),
                      false);
}
