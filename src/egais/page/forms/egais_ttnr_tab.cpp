// The EGAIS page's "ТТН исходящие": our return waybills to suppliers and the
// placeholders of our waybills known only from tickets; sending, repealing,
// answering the buyer and the return documents made from them.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "egais/page/egais_tabs.h"
#include "egais/page/forms/main_egais.h"
#include "egais/hall/forms/tts_egais.h"
#include "services/forms/sheet_export_forms.h"
#include "services/show_messages.h"
#include "utm/utm_codes.h"
#include "utm/utm_int.h"

namespace {

// The tab's handlers take no waybill argument. They read the current record of this one shared
// query, so moving its cursor changes what all of them act on.
TListQuery& TtnR() { return EgaisList(elTtnR); }
// Eof counts as empty too, because a cursor past the last row has no record to read. Handlers test
// this before they touch a field.
bool TtnREmpty() { return TtnR().IsEmpty() || TtnR().Eof(); }
QString TtnRField(const char* name) { return TtnR().FieldByName(QString::fromLatin1(name)).AsString(); }
int TtnRInt(const char* name) { return TtnR().FieldByName(QString::fromLatin1(name)).AsInteger(); }
// Reads the current record, so callers rule out an empty list first. A row of this kind is neither
// opened for editing nor shown as XML.
bool Placeholder() { return TtnRInt("inout") == ttnOwnAwaited; }
// The waybill's number and date for the questions.
QList<QVariant> NumAndDate() {
  // The order matters: the values fill "№ %s от %s" by position.
  return {TtnRField("num"), UnixToDateText(TtnR().FieldByName(QStringLiteral("date")).AsLargeInt())};
}

struct TTabButton {
  const char* name;
  const char* text;
  void (TPageEgais::*click)();
};

// Adds the buttons to the panel in list order, so the order of the initializer is the order on
// screen. The panel must already have a layout. The names given here are the ones TTNGrid1Click
// later passes to Button().
void AddButtons(QFrame* panel, TPageEgais* page, std::initializer_list<TTabButton> buttons) {
  for (const TTabButton& b : buttons) {
    auto* button = MakeNamedButton(panel, b.name, QString::fromUtf8(b.text));
    panel->layout()->addWidget(button);
    // The handlers take no parameters, and Qt drops the checked flag that clicked carries.
    QObject::connect(button, &QPushButton::clicked, page, b.click);
  }
}

}  // namespace

// Expects the tab's vertical layout, Panel58, the document panel and the list grid to exist
// already. The grid must also have its model by now, since a view without one has no selection
// model to connect to.
void TPageEgais::BuildTtnRTab() {
  auto* layout = static_cast<QVBoxLayout*>(TabTTNR->layout());
  auto* top = new QFrame(TabTTNR);
  top->setObjectName(QStringLiteral("Panel52"));
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(0, 0, 0, 0);
  cbStatus1 = new QComboBox(top);
  cbStatus1->setObjectName(QStringLiteral("cbStatus1"));
  cbStatus1->setMinimumContentsLength(24);
  cbStatus1->hide();
  tl->addWidget(cbStatus1);
  // The activated signal comes only from a choice made by the user, so filling the box or setting
  // its index from code does not start a status change.
  connect(cbStatus1, &QComboBox::activated, this, &TPageEgais::cbStatus1Change);
  AddButtons(top, this,
             {{"btnOpenTTN1", "Открыть", &TPageEgais::btnOpenTTN1Click},
              {"btnSearchUTM1", "Найти", &TPageEgais::btnSearchUTM1Click},
              {"btnDeleteTTN1", "Удалить", &TPageEgais::btnDeleteTTN1Click},
              {"btnSaveTTN1", "Сохранить Возврат", &TPageEgais::btnSaveTTN1Click},
              {"btnXMLUtmTTN1", "XML", &TPageEgais::btnXMLUtmTTN1Click},
              {"btnChStatus1", "Изменить статус", &TPageEgais::btnChStatus1Click},
              {"btnExcelTTN1", "В Excel", &TPageEgais::btnExcelTTN1Click},
              {"btnTTN_to_TTS1", "Из зала", &TPageEgais::btnTTN_to_TTS1Click}});
  tl->addStretch(1);
  auto* help = new QToolButton(top);
  help->setObjectName(QStringLiteral("btnHelp3"));
  help->setText(QStringLiteral("?"));
  help->setToolTip(QStringLiteral("Информация"));
  tl->addWidget(help);
  connect(help, &QToolButton::clicked, this, &TPageEgais::btnHelp3Click);
  // Position 0 puts this row above whatever the tab's layout already holds.
  layout->insertWidget(0, top);

  // "Загрузить" stands first.
  AddButtons(findChild<QFrame*>(QStringLiteral("Panel58")), this,
             {{"btnSendTTN1", "Отправить", &TPageEgais::btnSendTTN1Click},
              {"btnRejectTTN1", "Отказать", &TPageEgais::btnRejectTTN1Click},
              {"btnAcceptTTN1", "Подтвердить", &TPageEgais::btnAcceptTTN1Click},
              {"btnAddTTNr", "Создать", &TPageEgais::btnAddTTNrClick},
              {"btnRepealTTN2", "Отозвать", &TPageEgais::btnRepealTTN2Click}});

  InstallGridDrawing(elTtnR);
  st_TTN_Name1 = DocPanels[elTtnR]->findChild<QLabel*>();
  QTableView* grid = ListGrids[elTtnR];
  // This is tied to the selection model the grid has now. Giving the grid another model later
  // creates a new selection model, and row changes would no longer arrive here.
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { TTNGrid1Click(); });
  connect(grid, &QTableView::doubleClicked, this, &TPageEgais::btnOpenTTN1Click);
  // The list is read afresh whenever the tab comes up.
  connect(PageControlEgais, &QTabWidget::currentChanged, this, [this] {
    // currentChanged fires for every tab of the page, so arrivals at other tabs are filtered out.
    if (PageControlEgais->currentWidget() == TabTTNR) RefreshEgaisDataset(elTtnR);
  });
  // Sets the buttons for the present state of the list without waiting for the first row change.
  TTNGrid1Click();
}

// Brings the buttons and the document grid in line with the current row. There are three cases: an
// empty list, a row other than the one in FilledFor, and the same row again, where only
// ShowDocGrid runs. Code that changes a waybill but keeps its id must therefore see that FilledFor
// is cleared, or the buttons keep their old state.
void TPageEgais::TTNGrid1Click() {
  if (TtnREmpty()) {
    for (const char* name : {"btnAcceptTTN1", "btnRejectTTN1", "btnChStatus1", "btnOpenTTN1", "btnXMLUtmTTN1",
                              "btnSendTTN1", "btnSaveTTN1", "btnDeleteTTN1", "btnSearchUTM1", "btnExcelTTN1",
                              "btnTTN_to_TTS1"})
      Button(name)->setEnabled(false);
    DocGrids[elTtnR]->setRowCount(0);
    // With the id forgotten, the next row counts as new even if it is the waybill shown before the
    // list became empty.
    FilledFor[elTtnR].clear();
  } else if (CurrentId(elTtnR) != FilledFor[elTtnR]) {
    const QString id = CurrentId(elTtnR);
    for (const char* name : {"btnChStatus1", "btnSearchUTM1", "btnExcelTTN1", "btnDeleteTTN1"})
      Button(name)->setEnabled(true);
    // A status box left open for the previous row must not apply its choice to this one, so it is
    // put away and the two buttons named to ShowStatusBox come back.
    cbStatus1->hide();
    Button("btnChStatus1")->show();
    Button("btnExcelTTN1")->show();
    // Read once and used twice: the rows help decide which actions are allowed, then fill the
    // document grid.
    const QList<TEgaisDocRow> docs = TtnRDocRows(Org().ID, id, TtnRField("ttn"));
    const TTtnRActions a = TtnRActions(TtnRInt("status"), Placeholder(), TtnRInt("saved") != 0, docs);
    Button("btnRepealTTN2")->setEnabled(a.Repeal);
    // Opening, XML and saving share one flag, so they are allowed or barred together.
    for (const char* name : {"btnOpenTTN1", "btnXMLUtmTTN1", "btnSaveTTN1"}) Button(name)->setEnabled(a.Open);
    Button("btnAcceptTTN1")->setEnabled(a.Answer);
    Button("btnRejectTTN1")->setEnabled(a.Answer);
    // The caption depends on the row as well, so the text set in BuildTtnRTab is only the initial
    // one.
    Button("btnSaveTTN1")->setText(a.SaveCaption);
    Button("btnSendTTN1")->setEnabled(a.Send);
    Button("btnTTN_to_TTS1")->setEnabled(a.FromHall);
    FilledFor[elTtnR] = id;
    FillDocGrid(elTtnR, docs,
                Format(QStringLiteral("Документы ЕГАИС к ТТН № %s от %s. %s"),
                       {TtnRField("num"), UnixToDateTimeText(TtnR().FieldByName(QStringLiteral("date")).AsLargeInt()),
                        TtnRField("uuid")}));
  }
  ShowDocGrid(elTtnR);
}

void TPageEgais::btnOpenTTN1Click() {
  if (TtnREmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ"));
    return;
  }
  Remembered[elTtnR] = CurrentId(elTtnR);
  // A double click on the grid also lands here, whatever the state of the button, so the
  // placeholder check has to be repeated. The editor is a hook that may be unset.
  if (Placeholder() || !Windows().EditReturnWaybill) return;
  Windows().EditReturnWaybill(this, CurrentId(elTtnR));
  RefreshEgaisDataset(elTtnR);
}

void TPageEgais::btnXMLUtmTTN1Click() {
  if (TtnREmpty()) return;
  Remembered[elTtnR] = CurrentId(elTtnR);
  if (!Placeholder()) ShowTtnXml(elTtnR);
}

void TPageEgais::btnAddTTNrClick() {
  if (!Windows().EditReturnWaybill) return;
  // The empty id takes the place of the current waybill's id that btnOpenTTN1Click passes. The id
  // of the new waybill comes back in the result.
  const TEgaisFormResult result = Windows().EditReturnWaybill(this, QString());
  // If the editor is cancelled, the id remembered earlier stays.
  if (result.Ok) Remembered[elTtnR] = result.Id;
  RefreshEgaisDataset(elTtnR);
}

void TPageEgais::btnChStatus1Click() { ShowStatusBox(elTtnR, cbStatus1, "btnChStatus1", "btnExcelTTN1"); }

void TPageEgais::cbStatus1Change() { ChangeStatusFromBox(elTtnR, cbStatus1, "btnChStatus1", "btnExcelTTN1"); }

void TPageEgais::btnSendTTN1Click() {
  ClearMessages();
  if (TtnREmpty() || !Windows().SendStoredWayBill) {
    ShowMessages(QString());
    return;
  }
  if (!AskYesNo(Format(QStringLiteral("Отправить ТТН № %s от %s в ЕГАИС?"), NumAndDate()))) return;
  // The id is taken before the sending and the refresh, so the later steps do not depend on where
  // the query's cursor stands.
  const QString id = CurrentId(elTtnR);
  Remembered[elTtnR] = id;
  // Goods of a returned waybill that went to the hall must come back first,
  // or EGAIS refuses the waybill.
  const QString hall = TtnRHallQuestion(id, TtnRField("ttn"));
  // An empty text means there is nothing to ask and sending goes on. A "no" ends the handler with
  // nothing sent.
  if (!hall.isEmpty() && !AskYesNo(hall)) return;
  bool sent = false;
  try {
    sent = Windows().SendStoredWayBill(Utm(), id);
  } catch (const Exception& e) {
    // sent is still false here, so an exception ends in the same failure message as a plain
    // refusal, with its own text added to the messages.
    AddMessage(e.Message());
  }
  ShowMessages(sent ? QStringLiteral("ТТН отправлена!") : QStringLiteral("Не удалось отправить ТТН в ЕГАИС!"));
  RefreshEgaisDataset(elTtnR);
  ShowMessages(QString());
}

void TPageEgais::btnRepealTTN2Click() {
  ClearMessages();
  if (TtnREmpty()) {
    ShowMessages(QString());
    RefreshEgaisDataset(elTtnR);
    return;
  }
  if (!AskYesNo(Format(QStringLiteral("Отозвать отправленную ТТН № %s от %s?"), NumAndDate()))) return;
  const QString id = CurrentId(elTtnR);
  Remembered[elTtnR] = id;
  // The sender cancels its own waybill with a rejection act.
  ShowMessages(Utm().RejectWayBill(id, TtnRField("num")) ? QStringLiteral("Акт отказа отправлен!")
                                                          : QStringLiteral("Не удалось отправить акт отказа в ЕГАИС!"));
  ShowMessages(QString());
  RefreshEgaisDataset(elTtnR);
}

void TPageEgais::btnAcceptTTN1Click() { AnswerBuyer(true); }

void TPageEgais::btnRejectTTN1Click() { AnswerBuyer(false); }

// Chooses what is being answered, asks the user, then sends through the matching hook. Status 14
// gives Act and 18 gives Repeal for both buttons. With any other status a confirmation looks
// through the waybill's documents, while a refusal stops. For example, refusing at status 18 calls
// SendConfirmRepealWB with accept false.
void TPageEgais::AnswerBuyer(bool accept) {
  ClearMessages();
  if (TtnREmpty()) {
    ShowMessages(QString());
    return;
  }
  const int status = TtnRInt("status");
  const QString id = CurrentId(elTtnR);
  // A refusal goes only by the status; a confirmation also answers an act
  // that stands among the waybill's documents.
  TTtnRAnswer kind = status == 14 ? TTtnRAnswer::Act : status == 18 ? TTtnRAnswer::Repeal : TTtnRAnswer::None;
  if (accept && kind == TTtnRAnswer::None) {
    kind = TtnRAnswerKind(status, TtnRDocRows(Org().ID, id, QString()));
    if (kind == TTtnRAnswer::None) {
      ShowMsg(QStringLiteral("Нет актов для подтверждения!"));
      return;
    }
  }
  // Only a refusal can get here with None, since a confirmation without an act has already
  // returned above.
  if (kind == TTtnRAnswer::None) {
    ShowMessages(QString());
    return;
  }
  const bool act = kind == TTtnRAnswer::Act;
  // Both hooks are called with the same arguments, so one call below serves either kind of answer.
  const auto& sender = act ? Windows().SendConfirmTicket : Windows().SendConfirmRepealWB;
  if (!sender) {
    ShowMessages(QString());
    return;
  }
  const QString what = act ? QStringLiteral("акт расхождений для") : QStringLiteral("отзыв на");
  const QString question = accept ? QStringLiteral("Подтвердить %s ТТН № %s от %s?") : QStringLiteral("Отвергнуть %s ТТН № %s от %s?");
  // The subject goes in front of the number and date to fill the three places in order. Confirming
  // an act for waybill 7 asks "Подтвердить акт расхождений для ТТН № 7 от ...?".
  if (!AskYesNo(Format(question, QList<QVariant>{what} + NumAndDate()))) return;
  Remembered[elTtnR] = id;
  bool sent = false;
  try {
    // accept travels with the ticket: the same hook sends both the confirmation and the refusal.
    sent = sender(Utm(), id, accept);
  } catch (const Exception& e) {
    AddMessage(e.Message());
  }
  // One of four texts, by answer and by kind, so the user learns which ticket did not go out.
  const QString failed = accept ? (act ? QStringLiteral("Не удалось отправить квитанцию подтверждения в ЕГАИС!")
                                       : QStringLiteral("Не удалось отправить квитанцию подтверждения отзыва в ЕГАИС!"))
                                : (act ? QStringLiteral("Не удалось отправить квитанцию отказа от расхождений в ЕГАИС!")
                                       : QStringLiteral("Не удалось отправить квитанцию отказа от отзыва в ЕГАИС!"));
  ShowMessages(sent ? QStringLiteral("Квитанция отправлена!!") : failed);
  RefreshEgaisDataset(elTtnR);
  ShowMessages(QString());
}

void TPageEgais::btnSaveTTN1Click() { SaveWaybillDocument(elTtnR, DocReturnToSupplier); }

void TPageEgais::btnTTN_to_TTS1Click() {
  if (TtnREmpty() || !AskYesNo(QStringLiteral("Создать Возврат из торгового зала?"))) return;
  const QString id = CurrentId(elTtnR);
  Remembered[elTtnR] = id;
  TFormTTS_egais* f = TransferForm(QString());
  // The kind and the source waybill must be set before RunTransferForm, which works with the form
  // as prepared here.
  f->Kind = ttsFromShop;
  f->SourceTtnId = id;
  // The page moves to the transfers tab only when the form reports success. Otherwise the user
  // stays on this list.
  if (RunTransferForm(f)) PageControlEgais->setCurrentWidget(TabTTS);
}

void TPageEgais::btnDeleteTTN1Click() { DeleteTtn(elTtnR); }

void TPageEgais::btnSearchUTM1Click() {
  if (!Windows().SearchTtn) return;
  // The search is handed the query itself rather than the grid, so after a hit ListRefreshed is
  // called for the list and the grid takes the focus.
  if (Windows().SearchTtn(TtnR())) {
    ListRefreshed(elTtnR);
    ListGrids[elTtnR]->setFocus();
  }
  // Runs after a failed search too, so the buttons match whatever row is current.
  TTNGrid1Click();
}

void TPageEgais::btnExcelTTN1Click() {
  // The sheet title is joined from the organisation's name, the fixed text and the department now
  // chosen in the box, so it ends, for example, in "по подразделению Склад 1".
  ExportDBGridToSheet(ListGrids[elTtnR],
                      Org().NAME + QStringLiteral(". ТТН ЕГАИС на возврат поставщикам по подразделению ") +
                          PodrBoxes[elTtnR]->currentText(),
                      false);
}

void TPageEgais::btnHelp3Click() { OpenBrowser(TtnRVideoUrl()); }
