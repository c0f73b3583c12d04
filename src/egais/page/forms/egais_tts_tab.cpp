// The EGAIS page's "Торговый зал": the documents of the shop's register 2,
// their creation from the rests replies, sending, primary documents and
// deletion.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include "egais/hall/forms/tts_egais.h"

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/page/egais_tabs.h"
#include "egais/page/forms/main_egais.h"
#include "services/forms/sheet_export_forms.h"
#include "services/forms/xmlviewer.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

namespace {

TListQuery& Tts() { return EgaisList(elTts); }
// The field readers here take their values from the query's current row, so callers test this
// first: an empty list and a position past the end both leave no row to read.
bool TtsEmpty() { return Tts().IsEmpty() || Tts().Eof(); }
QString TtsField(const char* name) { return Tts().FieldByName(QString::fromLatin1(name)).AsString(); }
int TtsInt(const char* name) { return Tts().FieldByName(QString::fromLatin1(name)).AsInteger(); }
QString TtsDateText() { return UnixToDateText(Tts().FieldByName(QStringLiteral("date")).AsLargeInt()); }

QPushButton* AddTo(QFrame* panel, const char* name, const QString& text) {
  auto* b = MakeNamedButton(panel, name, text);
  panel->layout()->addWidget(b);
  return b;
}

}  // namespace

// Adds the hall's own controls to the tab made by BuildDocTab. It needs that tab's layout,
// Panel83, the lower panel and the bound grid, so the constructor calls it after them.
void TPageEgais::BuildTtsTab() {
  auto* layout = static_cast<QVBoxLayout*>(TabTTS->layout());
  auto* top = new QFrame(TabTTS);
  top->setObjectName(QStringLiteral("Panel84"));
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(0, 0, 0, 0);
  connect(AddTo(top, "btnOpenTTS", QStringLiteral("Открыть")), &QPushButton::clicked, this, &TPageEgais::btnOpenTTSClick);
  connect(AddTo(top, "btnSaveTTS", QStringLiteral("Сохранить")), &QPushButton::clicked, this, &TPageEgais::btnSaveTTSClick);
  connect(AddTo(top, "btnSearchTTS", QStringLiteral("Найти")), &QPushButton::clicked, this, &TPageEgais::btnSearchTTSClick);
  connect(AddTo(top, "btnDeleteTTS", QStringLiteral("Удалить")), &QPushButton::clicked, this, &TPageEgais::btnDeleteTTSClick);
  connect(AddTo(top, "btnXMLUtmTTS", QStringLiteral("XML")), &QPushButton::clicked, this, &TPageEgais::btnXMLUtmTTSClick);
  cbStatus2 = new QComboBox(top);
  cbStatus2->setObjectName(QStringLiteral("cbStatus2"));
  cbStatus2->setMinimumContentsLength(18);
  cbStatus2->hide();
  tl->addWidget(cbStatus2);
  // The activated signal comes from the user's choice and not from addItems or setCurrentIndex, so
  // filling the box in btnChStatus2Click does not write a status.
  connect(cbStatus2, &QComboBox::activated, this, &TPageEgais::cbStatus2Change);
  connect(AddTo(top, "btnChStatus2", QStringLiteral("Изменить статус")), &QPushButton::clicked, this,
          &TPageEgais::btnChStatus2Click);
  connect(AddTo(top, "btnExcelTTS", QStringLiteral("В Excel")), &QPushButton::clicked, this, &TPageEgais::btnExcelTTSClick);
  tl->addStretch(1);
  auto* help = new QToolButton(top);
  help->setObjectName(QStringLiteral("btnHelp2"));
  help->setText(QStringLiteral("?"));
  help->setToolTip(QStringLiteral("Информация"));
  tl->addWidget(help);
  connect(help, &QToolButton::clicked, this, &TPageEgais::btnHelp2Click);
  layout->insertWidget(0, top);

  auto* action = findChild<QFrame*>(QStringLiteral("Panel83"));
  auto* al = static_cast<QHBoxLayout*>(action->layout());
  auto* send = MakeNamedButton(action, "btnSendTTS", QStringLiteral("Отправить"));
  al->insertWidget(0, send);
  connect(send, &QPushButton::clicked, this, &TPageEgais::btnSendTTSClick);
  connect(AddTo(action, "btnCreateTTS", QStringLiteral("Перемещение")), &QPushButton::clicked, this,
          &TPageEgais::btnCreateTTSClick);
  connect(AddTo(action, "btnCreateRetTTS", QStringLiteral("Возврат")), &QPushButton::clicked, this,
          &TPageEgais::btnCreateRetTTSClick);
  connect(AddTo(action, "btnCreateBalanceTTS", QStringLiteral("Оприходование")), &QPushButton::clicked, this,
          &TPageEgais::btnCreateBalanceTTSClick);
  connect(AddTo(action, "btnCreateWriteOff", QStringLiteral("Списание")), &QPushButton::clicked, this,
          &TPageEgais::btnCreateWriteOffClick);
  connect(AddTo(action, "btnCreatePeresort", QStringLiteral("Пересорт")), &QPushButton::clicked, this,
          &TPageEgais::btnCreatePeresortClick);
  connect(AddTo(action, "btnCreateCopyAWR", QStringLiteral("Копия")), &QPushButton::clicked, this,
          &TPageEgais::btnCreateCopyAWRClick);

  InstallGridDrawing(elTts);
  st_TTN_Name2 = DocPanels[elTts]->findChild<QLabel*>();
  QTableView* grid = ListGrids[elTts];
  // The view gets a new selection model when another model is set on it. Doing that after this
  // line would silently drop the connection.
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { TTSGridClick(); });
  connect(grid, &QTableView::doubleClicked, this, &TPageEgais::btnOpenTTSClick);
  TTSGridClick();
}

// Brings the buttons and the lower grid in line with the current row. FilledFor keeps the id they
// were last set for, so a repeated call for the same document does not read its EGAIS documents
// again and leaves the buttons as they are.
void TPageEgais::TTSGridClick() {
  if (TtsEmpty()) {
    // These buttons need a row. Creating a return is not among them, because it can also start
    // from the register 2 rests.
    for (const char* name : {"btnCreateCopyAWR", "btnSendTTS", "btnOpenTTS", "btnDeleteTTS", "btnSearchTTS",
                              "btnXMLUtmTTS", "btnExcelTTS", "btnSaveTTS"})
      Button(name)->setEnabled(false);
    DocGrids[elTts]->setRowCount(0);
    FilledFor[elTts].clear();
  } else if (CurrentId(elTts) != FilledFor[elTts]) {
    const QString id = CurrentId(elTts);
    FilledFor[elTts] = id;
    const int vid = TtsInt("vid"), status = TtsInt("status");
    Button("btnCreateRetTTS")->setEnabled(true);
    Button("btnSendTTS")->setEnabled(status != ttsStAccepted);
    // A primary document is made from an accepted act, not from a transfer. An accepted act with
    // doc_id 0 gets an enabled "Сохранить", with doc_id 57 an enabled "Открыть". btnSaveTTSClick
    // repeats the doc_id test to choose its path.
    Button("btnSaveTTS")->setEnabled(IsTtsAct(vid) && status == ttsStAccepted);
    Button("btnSaveTTS")->setText(TtsInt("doc_id") > 0 ? QStringLiteral("Открыть") : QStringLiteral("Сохранить"));
    Button("btnCreateCopyAWR")->setEnabled(vid == ttsWriteOff);
    for (const char* name : {"btnOpenTTS", "btnDeleteTTS", "btnSearchTTS", "btnXMLUtmTTS", "btnExcelTTS"})
      Button(name)->setEnabled(true);
    FillDocGrid(elTts, TtsDocRows(Org().ID, PodrId, id),
                Format(QStringLiteral("Документы ЕГАИС к %s № %s от %s"),
                       {GetTtsKindName(vid), TtsField("num"),
                        UnixToDateTimeText(Tts().FieldByName(QStringLiteral("date")).AsLargeInt())}));
  }
  ShowDocGrid(elTts);
}

// Common end of the act forms. A cancelled form leaves the remembered id untouched. The id is
// stored before the callers refresh the list, and the kind is passed in because a new document has
// no current row to read it from.
void TPageEgais::TtsFormClosed(const TEgaisFormResult& result, int kind) {
  if (!result.Ok) return;
  Remembered[elTts] = result.Id;
  if (result.SendNow) SendTtsDocument(result.Id, kind);
}

// A reply that is found comes back through the caller's unique_ptr, which then owns the tree. The
// word in "what" goes into the question: "Возврат" gives ". Заполнить Возврат на основании этих
// остатков?".
bool TPageEgais::OfferRests(bool shop, const QString& what, std::unique_ptr<TNode>& reply, const QString& noRestsText,
                            const QString& askQueryText) {
  ClearMessages();
  return Utm().OfferLastRests(shop, reply,
                              {QStringLiteral(". Заполнить %1 на основании этих остатков?").arg(what), noRestsText,
                               askQueryText, !shop});
}

// A new transfer to the hall from register-1 rests, or a return from the
// hall based on a transfer or on register-2 rests.
void TPageEgais::OpenNewTransfer(int kind, const QString& baseTtsId, TNode* rests) {
  TFormTTS_egais* f = TransferForm(QString());
  f->Kind = kind;
  // An empty id means there is no base transfer. The rests then go to the pointer of one register,
  // chosen by kind, and the other stays null from the reset in TransferForm.
  f->SourceTtsId = baseTtsId;
  (kind == ttsToShop ? f->Reg1Reply : f->Reg2Reply) = rests;
  // The form borrows the rests tree while its dialog runs, so the caller's unique_ptr must hold
  // the tree until this returns.
  RunTransferForm(f);
}

void TPageEgais::btnCreateTTSClick() {
  std::unique_ptr<TNode> rests;
  if (OfferRests(false, QStringLiteral("Перемещение"), rests,
                 QStringLiteral("Нет остатков ЕГАИС. Заполнение Перемещения невозможно. Сделать запрос остатков?"),
                 QStringLiteral("Сделать запрос текущих остатков?")))
    OpenNewTransfer(ttsToShop, QString(), rests.get());
  RefreshEgaisDataset(elTts);
}

// A return has two sources. If the current row is a transfer to the hall and the user agrees, its
// id becomes the base and no rests are asked for. With no row, another kind or a refusal, the
// register 2 rests are offered instead.
void TPageEgais::btnCreateRetTTSClick() {
  if (!TtsEmpty() && TtsInt("vid") == ttsToShop &&
      AskYesNo(Format(QStringLiteral("Создать Возврат на основании Перемещения № %s?"), {TtsField("num")}))) {
    OpenNewTransfer(ttsFromShop, CurrentId(elTts), nullptr);
  } else {
    std::unique_ptr<TNode> rests;
    if (OfferRests(true, QStringLiteral("Возврат"), rests,
                   QStringLiteral("Нет остатков регистра 2. Заполнение Возврата невозможно. Сделать запрос остатков?"),
                   QString()))
      OpenNewTransfer(ttsFromShop, QString(), rests.get());
  }
  RefreshEgaisDataset(elTts);
}

void TPageEgais::btnCreateBalanceTTSClick() {
  if (Windows().ChargeOn) TtsFormClosed(Windows().ChargeOn(this, QString()), ttsChargeOn);
  RefreshEgaisDataset(elTts);
}

void TPageEgais::btnCreateWriteOffClick() {
  if (Windows().WriteOff) TtsFormClosed(Windows().WriteOff(this, QString(), false), ttsWriteOff);
  RefreshEgaisDataset(elTts);
}

void TPageEgais::btnCreateCopyAWRClick() {
  if (TtsEmpty() || TtsInt("vid") != ttsWriteOff ||
      !AskYesNo(QStringLiteral("Создать новый документ Списание копированием выбранного?")))
    return;
  // Here the id names the source of a copy. btnOpenTTSClick passes an id with false to open the
  // document itself.
  if (Windows().WriteOff) TtsFormClosed(Windows().WriteOff(this, CurrentId(elTts), true), ttsWriteOff);
  RefreshEgaisDataset(elTts);
}

void TPageEgais::btnCreatePeresortClick() {
  std::unique_ptr<TNode> rests;
  if (OfferRests(true, QStringLiteral("Пересорт"), rests,
                 QStringLiteral("Нет остатков регистра 2. Заполнение Пересорта невозможно. Сделать запрос остатков?"),
                 QStringLiteral("Сделать запрос текущих остатков регистра 2?")) &&
      Windows().Regrading) {
    // The re-grading form sends nothing itself.
    TEgaisFormResult result = Windows().Regrading(this, QString(), rests.get());
    result.SendNow = false;
    // With SendNow off this just remembers the returned id, and the kind has no effect.
    TtsFormClosed(result, ttsChargeOn);
  }
  RefreshEgaisDataset(elTts);
}

// Chooses the form by kind. The id and the kind are read before a form or question opens, so the
// steps after it do not depend on where the list then stands.
void TPageEgais::btnOpenTTSClick() {
  if (TtsEmpty()) return;
  const QString id = CurrentId(elTts);
  const int vid = TtsInt("vid");
  Remembered[elTts] = id;
  TEgaisFormResult result;
  if (vid == ttsToShop || vid == ttsFromShop) {
    OpenTtsTransfer();
    return;
  } else if (IsTtsAct(vid)) {
    if (!PrepareTtsActForOpening(Utm(), id, vid)) {
      RefreshEgaisDataset(elTts);
      return;
    }
    // An act may be half of a re-grading pair. If the user refuses the common form, the act opens
    // alone in the form of its kind. The re-grading result is dropped, and TtsFormClosed gets the
    // untouched one.
    if (!RegradingPair(Org().ID, PodrId, id).isEmpty() && AskYesNo(QStringLiteral("Открыть форму Пересорта?"))) {
      if (Windows().Regrading) (void)Windows().Regrading(this, id, nullptr);
    } else if (vid == ttsChargeOn) {
      if (Windows().ChargeOn) result = Windows().ChargeOn(this, id);
    } else if (Windows().WriteOff) {
      result = Windows().WriteOff(this, id, false);
    }
  }
  TtsFormClosed(result, vid);
  RefreshEgaisDataset(elTts);
}

// Asks once before sending and once more for a document already marked as sent. The accepted
// status is handled in TTSGridClick, which disables the button for it.
void TPageEgais::btnSendTTSClick() {
  if (TtsEmpty()) return;
  const int vid = TtsInt("vid");
  if (!AskYesNo(Format(QStringLiteral("Отправить %s № %s от %s в ЕГАИС?"),
                       {GetTtsKindName(vid), TtsField("num"), TtsDateText()})))
    return;
  if (TtsInt("status") == ttsStSent && !AskYesNo(QStringLiteral("Документ уже отправлен. Отправить еще раз?"))) return;
  SendTtsDocument(CurrentId(elTts), vid);
}

void TPageEgais::SendTtsDocument(const QString& id, int vid) {
  // The member's name hides the global SendTtsDocument, so the call below needs its :: prefix to
  // leave the page's own overloads. ShowMessages comes last, after the list has been read again.
  Remembered[elTts] = id;
  (void)::SendTtsDocument(Utm(), Org().ID, PodrId, id, vid);
  RefreshEgaisDataset(elTts);
  ShowMessages(QString());
}

void TPageEgais::btnSaveTTSClick() {
  if (TtsEmpty() || !Windows().EditDocument) return;
  const QString id = CurrentId(elTts);
  Remembered[elTts] = id;
  TEgaisDocEditRequest r;
  r.Org = &Org();
  r.PodrId = PodrId;
  // One field tells the editor what to work on: DocId for a linked document, ChargeOnActId with
  // the income type for a charge-on act, ShopWriteOffActId for the rest. The chain keeps them from
  // being set together.
  if (TtsInt("doc_id") > 0) {
    r.DocId = TtsField("doc_id");
  } else if (TtsInt("vid") == ttsChargeOn) {
    r.Tip = DocOtherIncome;
    r.ChargeOnActId = id;
  } else {
    r.ShopWriteOffActId = id;
  }
  const QString docId = Windows().EditDocument(this, r);
  // The link is written when the editor returns the id of a new document: a result of 57 with
  // DocId empty stores doc_id=57. An empty result leaves nothing to link, and an opened document
  // already has its link.
  if (!docId.isEmpty() && r.DocId.isEmpty())
    dm->ExecSQLFmt(QStringLiteral("UPDATE utm_tts SET doc_id=%s WHERE id=%s"), {docId, id}, true);
  RefreshEgaisDataset(elTts);
}

void TPageEgais::btnDeleteTTSClick() {
  if (!AskYesNo(QStringLiteral("Удалить документ?"))) return;
  if (TtsEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ"));
    return;
  }
  const QString id = CurrentId(elTts);
  // The returned text is an error, empty on success. The list is refreshed either way, and the id
  // is not remembered because the row is meant to go.
  const QString error = DeleteDocumentWithTickets("utm_tts", "tts", id);
  if (!error.isEmpty()) ShowMsg(error);
  RefreshEgaisDataset(elTts);
}

void TPageEgais::btnXMLUtmTTSClick() {
  if (TtsEmpty()) return;
  const QString id = CurrentId(elTts);
  Remembered[elTts] = id;
  TQueryPtr row = dm->OpenSQLFmt(QStringLiteral("SELECT data FROM utm_tts WHERE id=%s"), {id});
  if (!row->IsEmpty())
    ShowXmlField(row->Field(0),
                 Format(QStringLiteral("%s № %s от %s"), {GetTtsKindName(TtsInt("vid")), TtsField("num"), TtsDateText()}));
}

void TPageEgais::btnSearchTTSClick() {
  if (!Windows().SearchTts) return;
  // The search gets the list's own query and can move its position. On success ListRefreshed
  // carries that position over to the grid.
  if (Windows().SearchTts(Tts())) {
    ListRefreshed(elTts);
    ListGrids[elTts]->setFocus();
  }
  TTSGridClick();
}

void TPageEgais::btnExcelTTSClick() {
  ExportDBGridToSheet(ListGrids[elTts],
                      Org().NAME + QStringLiteral(". Документы движения остатков в торговом зале по подразделению ") +
                          PodrBoxes[elTts]->currentText(),
                      false);
}

void TPageEgais::btnChStatus2Click() {
  if (TtsEmpty()) return;
  QStringList names;
  FillTtsStatusNames(names);
  cbStatus2->clear();
  cbStatus2->addItems(names);
  // A status whose name is not among the items gives -1, which leaves the box without a choice.
  cbStatus2->setCurrentIndex(names.indexOf(GetTtsStatusName(TtsInt("status"))));
  cbStatus2->show();
  cbStatus2->setFocus();
  Button("btnChStatus2")->hide();
}

void TPageEgais::cbStatus2Change() {
  // Picking the status already shown also emits activated, so the question is asked then too. A
  // refusal writes nothing and goes on to put the button back in place of the box.
  if (!TtsEmpty() && AskYesNo(QStringLiteral("Изменить статус документа?"))) {
    Remembered[elTts] = CurrentId(elTts);
    // The stored document's name is empty.
    const QString name = cbStatus2->currentText();
    dm->ExecSQLFmt(QStringLiteral("UPDATE utm_tts SET status=%d WHERE id=%s"),
                   {name.isEmpty() ? int(ttsStStored) : GetTtsStatusIndex(name), CurrentId(elTts)}, true);
    RefreshEgaisDataset(elTts);
  }
  cbStatus2->hide();
  Button("btnChStatus2")->show();
}

void TPageEgais::btnHelp2Click() { OpenBrowser(HelpSiteUrl() + QStringLiteral("/balances")); }
