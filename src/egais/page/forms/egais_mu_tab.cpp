// The EGAIS page's "Марочный учет": fixations of marks, their cancellation,
// write-offs by marks and inventories; sending, repeal, the primary document
// of a write-off, the mark rests synchronisation and the mark reports.
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "egais/page/egais_tabs.h"
#include "egais/marks/mark_reports.h"
#include "egais/marks.h"
#include "egais/hall/forms/awr_v3.h"
#include "egais/hall/forms/fix_egais.h"
#include "egais/marks/forms/invent_mu.h"
#include "egais/page/forms/main_egais.h"
#include "services/forms/sheet_export_forms.h"
#include "services/forms/xmlviewer.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

namespace {

// Drives the marking documents from the selected row of one shared query. A row change reaches
// MUGridClick, which sets the buttons from MuActions and fills the grid of EGAIS documents,
// skipping the work while FilledFor still holds the same id. The forms that create or open a
// document end in MuFormClosed, which may send it through SendMuDocument and then refreshes the
// list. Handlers that keep working with a document store its id in Remembered before that refresh.
// The reports panel takes the place of the list widgets on the same tab and gives it back when
// closed.
TListQuery& Mu() { return EgaisList(elMu); }
// Must be checked before MuField, MuInt or MuDateText, which read the query's current row without
// a check of their own.
bool MuEmpty() { return Mu().IsEmpty() || Mu().Eof(); }
QString MuField(const char* name) { return Mu().FieldByName(QString::fromLatin1(name)).AsString(); }
int MuInt(const char* name) { return Mu().FieldByName(QString::fromLatin1(name)).AsInteger(); }
QString MuDateText() { return UnixToDateText(Mu().FieldByName(QStringLiteral("date")).AsLargeInt()); }

// A negative index appends at the end of the row, as QBoxLayout::insertWidget does, while 0 puts
// the button first. The panel must already have a QHBoxLayout.
QPushButton* AddTo(QFrame* panel, const char* name, const QString& text, int at = -1) {
  auto* b = MakeNamedButton(panel, name, text);
  static_cast<QHBoxLayout*>(panel->layout())->insertWidget(at, b);
  return b;
}

// The buttons that need a selected document; MUGridClick disables them all on an empty list. The
// names must match those given in BuildMuTab, and a new button that depends on the row belongs
// here as well as in the enabling part of MUGridClick.
const char* const kRowButtons[] = {"btnSendMU",  "btnSaveMU", "btnOpenMU",  "btnDeleteMU",
                                   "btnSearchMU", "btnXMLMU",  "btnExcelMU", "btnCancelAwr_v3"};

}  // namespace

void TPageEgais::BuildMuTab() {
  auto* action = TabMU->findChild<QFrame*>(QStringLiteral("Panel92"));
  // "Загрузить" stands fourth, after the creating buttons and "Отправить".
  connect(AddTo(action, "btnNewFix", QStringLiteral("Фиксация"), 0), &QPushButton::clicked, this,
          &TPageEgais::btnNewFixClick);
  connect(AddTo(action, "btnNewAwr_v3", QStringLiteral("Списание"), 1), &QPushButton::clicked, this,
          &TPageEgais::btnNewAwr_v3Click);
  connect(AddTo(action, "btnSendMU", QStringLiteral("Отправить"), 2), &QPushButton::clicked, this,
          &TPageEgais::btnSendMUClick);
  connect(AddTo(action, "btnNewCancelFix", QStringLiteral("Отмена")), &QPushButton::clicked, this,
          &TPageEgais::btnNewCancelFixClick);
  // The caption differs from the previous button's only by its trailing space, but the action is
  // another one: this button repeals a selected write-off, while the previous one creates a
  // cancellation of a fixation.
  connect(AddTo(action, "btnCancelAwr_v3", QStringLiteral("Отмена ")), &QPushButton::clicked, this,
          &TPageEgais::btnCancelAwr_v3Click);
  connect(AddTo(action, "btnSendMU1", QStringLiteral("Актуализировать")), &QPushButton::clicked, this,
          &TPageEgais::btnSendMU1Click);
  connect(AddTo(action, "btnInventMU", QStringLiteral("Инвентаризация")), &QPushButton::clicked, this,
          &TPageEgais::btnInventMUClick);
  // The name is needed by btnMarkReportClick and Button2Click, which find this panel as "Panel94"
  // to hide and show it.
  if (QWidget* podr = PodrBoxes[elMu]->parentWidget()) podr->setObjectName(QStringLiteral("Panel94"));

  auto* top = new QFrame(TabMU);
  top->setObjectName(QStringLiteral("Panel93"));
  // The layout has to be there before the first AddTo on this panel, which inserts into it.
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(0, 0, 0, 0);
  connect(AddTo(top, "btnMarkReport", QStringLiteral("Отчеты")), &QPushButton::clicked, this,
          &TPageEgais::btnMarkReportClick);
  connect(AddTo(top, "btnOpenMU", QStringLiteral("Открыть")), &QPushButton::clicked, this, &TPageEgais::btnOpenMUClick);
  connect(AddTo(top, "btnXMLMU", QStringLiteral("XML")), &QPushButton::clicked, this, &TPageEgais::btnXMLMUClick);
  connect(AddTo(top, "btnDeleteMU", QStringLiteral("Удалить")), &QPushButton::clicked, this,
          &TPageEgais::btnDeleteMUClick);
  connect(AddTo(top, "btnExcelMU", QStringLiteral("В Excel")), &QPushButton::clicked, this,
          &TPageEgais::btnExcelMUClick);
  connect(AddTo(top, "btnSearchMU", QStringLiteral("Найти")), &QPushButton::clicked, this,
          &TPageEgais::btnSearchMUClick);
  cbStatus3 = new QComboBox(top);
  cbStatus3->setObjectName(QStringLiteral("cbStatus3"));
  cbStatus3->setMinimumContentsLength(24);
  cbStatus3->hide();
  tl->addWidget(cbStatus3);
  // The activated signal comes only from a choice by the user, so filling the box and setting its
  // index in btnChStatus3Click does not raise the question about changing the status.
  connect(cbStatus3, &QComboBox::activated, this, &TPageEgais::cbStatus3Change);
  connect(AddTo(top, "btnChStatus3", QStringLiteral("Изменить статус")), &QPushButton::clicked, this,
          &TPageEgais::btnChStatus3Click);
  connect(AddTo(top, "btnSaveMU", QStringLiteral("Сохранить")), &QPushButton::clicked, this,
          &TPageEgais::btnSaveMUClick);
  connect(AddTo(top, "Button3", QStringLiteral("Пересчет")), &QPushButton::clicked, this, &TPageEgais::Button3Click);
  tl->addStretch(1);
  static_cast<QVBoxLayout*>(TabMU->layout())->insertWidget(1, top);

  InstallGridDrawing(elMu);
  st_TTN_Name3 = DocPanels[elMu]->findChild<QLabel*>();
  QTableView* grid = ListGrids[elMu];
  // The grid must have its model by now: setting another one would give the view a new selection
  // model, and this connection would stay with the old one.
  connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { MUGridClick(); });
  connect(grid, &QTableView::doubleClicked, this, &TPageEgais::btnOpenMUClick);
  // The signal comes for every tab of the page, so the widget is compared to react to this one
  // only.
  connect(PageControlEgais, &QTabWidget::currentChanged, this, [this](int index) {
    if (PageControlEgais->widget(index) == TabMU) TabMUShow();
  });
  // Sets the buttons and the document grid to match the list before any row is chosen.
  MUGridClick();
}

// Shows the list first and only then offers the recalculation of the mark rests. A No changes
// nothing in kSettingRecalcSoldMarks, so while it stays unset the question comes back the next
// time the tab is shown.
void TPageEgais::TabMUShow() {
  MuShown = true;
  // The label may be absent, for the reports panel, where btnMarkReportClick looks for it too, is
  // built only on first use.
  if (auto* warning = findChild<QLabel*>(QStringLiteral("lbWarning4")))
    warning->setText(Utm().HasPendingQueries() ? QStringLiteral("Идет обновление остатков марок из ЕГАИС")
                                               : QStringLiteral("Отчет не обновлен. Нажмите Сформировать"));
  RefreshEgaisDataset(elMu);
  if (!TSettings::GetBool(kSettingRecalcSoldMarks, false) &&
      AskYesNo(QStringLiteral("Рекомендуем пересчитать остатки марок. Пересчет может занять продолжительное время")))
    RecalcSoldMarks();
}

void TPageEgais::MUGridClick() {
  if (MuEmpty()) {
    for (const char* name : kRowButtons) Button(name)->setEnabled(false);
    DocGrids[elMu]->setRowCount(0);
    // Forgetting the id makes the next selected document fill the grid again, even if it is the
    // one shown before.
    FilledFor[elMu].clear();
    ShowDocGrid(elMu);
    return;
  }
  // True comes only from the call that did the clearing, so the nested pass through the refresh
  // goes on to the code below instead of refreshing again.
  if (ClearMuNewDocsOnce()) {
    // The refresh comes back here through ListRefreshed.
    RefreshEgaisDataset(elMu);
    return;
  }
  // With an unchanged id both the buttons and the documents stay as they are. A new status on the
  // same row therefore shows only after FilledFor has been cleared.
  if (CurrentId(elMu) != FilledFor[elMu]) {
    const QString id = CurrentId(elMu);
    FilledFor[elMu] = id;
    const int vid = MuInt("vid");
    // A doc_id above 0 means that a primary document is already linked to this one; the caption of
    // the save button depends on it.
    const TMuActions a = MuActions(vid, MuInt("status"), MuInt("doc_id") > 0);
    Button("btnSendMU")->setEnabled(a.Send);
    Button("btnSaveMU")->setEnabled(a.Save);
    Button("btnSaveMU")->setText(a.SaveCaption);
    Button("btnCancelAwr_v3")->setEnabled(a.Repeal);
    for (const char* name : {"btnOpenMU", "btnDeleteMU", "btnSearchMU", "btnXMLMU", "btnExcelMU"})
      Button(name)->setEnabled(true);
    FillDocGrid(elMu, MuDocRows(Org().ID, PodrId, id),
                Format(QStringLiteral("Документы ЕГАИС к %s № %s от %s"),
                       {GetMuKindName(vid), MuField("num"),
                        UnixToDateTimeText(Mu().FieldByName(QStringLiteral("date")).AsLargeInt())}));
  }
  ShowDocGrid(elMu);
}

// The common end of the forms that create or open a document. The id is used only when ok is true,
// and send matters only then. The list is refreshed after a cancel too.
void TPageEgais::MuFormClosed(bool ok, const QString& id, bool send) {
  if (ok) {
    Remembered[elMu] = id;
    if (send) SendMuDocument(id);
  }
  RefreshEgaisDataset(elMu);
}

// The empty id stands for a new act; the form gives back the id and whether the user wants it sent
// at once. btnNewCancelFixClick does the same with the opposite kind.
void TPageEgais::btnNewFixClick() {
  ClearMessages();
  QString id;
  bool send = false;
  const bool ok = OpenFixAct(&Utm(), id, muFixBarCode, send);
  MuFormClosed(ok, id, send);
}

void TPageEgais::btnNewCancelFixClick() {
  ClearMessages();
  QString id;
  bool send = false;
  const bool ok = OpenFixAct(&Utm(), id, muUnFixBarCode, send);
  MuFormClosed(ok, id, send);
}

void TPageEgais::btnNewAwr_v3Click() {
  QString id;
  bool send = false;
  const bool ok = OpenWriteOffV3(&Utm(), id, send);
  MuFormClosed(ok, id, send);
}

void TPageEgais::btnInventMUClick() {
  QString id;
  // An inventory is never sent from here.
  const bool ok = OpenNewMarkInventory(Utm(), this, &id);
  MuFormClosed(ok, id, false);
}

void TPageEgais::btnOpenMUClick() {
  if (MuEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ"));
    return;
  }
  QString id = CurrentId(elMu);
  // Stored before the form opens, so the document is remembered even when the form is cancelled.
  Remembered[elMu] = id;
  const int vid = MuInt("vid");
  bool send = false, ok = false;
  // The kind selects the form. For an inventory the form's result is dropped and ok stays false,
  // so MuFormClosed only refreshes the list and never sends it.
  if (vid == muFixBarCode || vid == muUnFixBarCode)
    ok = OpenFixAct(&Utm(), id, vid, send);
  else if (vid == muWriteOff)
    ok = OpenWriteOffV3(&Utm(), id, send);
  else if (vid == muInventory)
    (void)OpenMarkInventory(Utm(), id, this);
  MuFormClosed(ok, id, send);
}

void TPageEgais::btnSendMUClick() {
  if (MuEmpty()) return;
  if (!AskYesNo(Format(QStringLiteral("Отправить %s № %s от %s в ЕГАИС?"),
                       {GetMuKindName(MuInt("vid")), MuField("num"), MuDateText()})))
    return;
  // A document in the sent state needs a second Yes before it goes out again.
  if (MuInt("status") == muStSent && !AskYesNo(QStringLiteral("Документ уже отправлен. Отправить еще раз?"))) return;
  SendMuDocument(CurrentId(elMu));
}

// Sends a stored document by its id, both from the button and right after a form was closed. The
// log is cleared first, so it shows the messages of this attempt only.
void TPageEgais::SendMuDocument(const QString& id) {
  ClearMessages();
  Remembered[elMu] = id;
  bool sent = false;
  // An exception becomes a line of the message log and leaves sent false, so the user still gets
  // the outcome and the list is still refreshed.
  try {
    sent = Utm().SendStoredMU(id);
  } catch (const std::exception& e) {
    AddMessage(QString::fromUtf8(e.what()));
  }
  ShowMessages(sent ? QStringLiteral("Документ отправлен в ЕГАИС!") : QStringLiteral("Не удалось отправить документ в ЕГАИС!"));
  RefreshEgaisDataset(elMu);
}

void TPageEgais::btnCancelAwr_v3Click() {
  ClearMessages();
  // The status is checked again here and not left to the button's state, which MUGridClick updates
  // only when the id changes. The saved argument does not matter for this call, as only Repeal is
  // read.
  if (MuEmpty() || !MuActions(MuInt("vid"), MuInt("status"), false).Repeal) {
    ShowMessages(QString());
    return;
  }
  const QString num = MuField("num");
  if (!AskYesNo(Format(QStringLiteral("Отозвать акт списания № %s от %s?"), {num, MuDateText()}))) {
    ShowMessages(QString());
    return;
  }
  const QString id = CurrentId(elMu);
  Remembered[elMu] = id;
  const bool done = Utm().SendRequestRepealAWO(id, num);
  ShowMessages(done ? QStringLiteral("Акт списания отозван!") : QStringLiteral("Не удалось отозвать Акт списания!"));
  RefreshEgaisDataset(elMu);
}

// Opens the linked primary document when doc_id is above 0, or starts a new one from a write-off.
// Other kinds without a linked document leave here with nothing changed.
void TPageEgais::btnSaveMUClick() {
  if (MuEmpty() || !Windows().EditDocument) return;
  const QString id = CurrentId(elMu);
  Remembered[elMu] = id;
  TEgaisDocEditRequest r;
  r.Org = &Org();
  r.PodrId = PodrId;
  if (MuInt("doc_id") > 0) {
    r.DocId = MuField("doc_id");
  } else if (MuInt("vid") == muWriteOff) {
    r.WriteOffActId = id;
  } else {
    return;
  }
  const QString docId = Windows().EditDocument(this, r);
  // The link is written only for a newly created document. For example, a write-off with doc_id 0
  // for which the editor returns 57 gets doc_id 57, and the next click opens document 57. An empty
  // result means nothing to link.
  if (!docId.isEmpty() && r.DocId.isEmpty())
    dm->ExecSQLFmt(QStringLiteral("UPDATE utm_mu SET doc_id=%s WHERE id=%s"), {docId, id}, true);
  RefreshEgaisDataset(elMu);
}

void TPageEgais::btnSendMU1Click() {
  if (!AskYesNo(QStringLiteral(
          "В ЕГАИС будут посланы запросы остатков марок для всех справок 2. На основании ответов будут откорректированы "
          "остатки марок в программе. Процедура будет происходить в фоновом режиме и может занять продолжительное "
          "время. Продолжить?")))
    return;
  {
    // The inner block ends the hourglass cursor before the message is shown, which waits for the
    // user.
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    QueueMarkRestQueries(Utm(), Org().ID, PodrId);
  }
  RefreshEgaisDataset(elMu);
  ShowMsg(QStringLiteral("Процедура синхронизации остатков марок запущена!"));
}

void TPageEgais::RecalcSoldMarks() {
  QString error;
  bool ok = false;
  {
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    // The :: is required: inside the class the bare name finds this member, which takes no
    // arguments, and not the free function that does the work.
    ok = ::RecalcSoldMarks(error);
  }
  ShowMsg(ok ? QStringLiteral("Пересчет закончен!") : QStringLiteral("Не удалось пересчитать таблицу марок: ") + error);
}

void TPageEgais::Button3Click() {
  if (AskYesNo(QStringLiteral("Пересчет остатков марок может занять продолжительное время. Продолжить?")))
    RecalcSoldMarks();
}

void TPageEgais::btnDeleteMUClick() {
  if (!AskYesNo(QStringLiteral("Удалить документ?"))) return;
  if (MuEmpty()) {
    ShowMsg(QStringLiteral("Не выбран документ"));
    return;
  }
  const QString id = CurrentId(elMu);
  // Takes the table and the column by which its tickets refer to the document. An empty text means
  // that both are gone; otherwise nothing was deleted and the text is shown to the user.
  const QString error = DeleteDocumentWithTickets("utm_mu", "mu", id);
  if (!error.isEmpty()) ShowMsg(error);
  RefreshEgaisDataset(elMu);
}

void TPageEgais::btnXMLMUClick() {
  if (MuEmpty()) return;
  const QString id = CurrentId(elMu);
  Remembered[elMu] = id;
  // The XML is read by id from the table, while the title comes from the current row of the list.
  TQueryPtr row = dm->OpenSQLFmt(QStringLiteral("SELECT data FROM utm_mu WHERE id=%s"), {id});
  if (!row->IsEmpty())
    ShowXmlField(row->Field(0),
                 Format(QStringLiteral("%s № %s от %s"), {GetMuKindName(MuInt("vid")), MuField("num"), MuDateText()}));
}

void TPageEgais::btnSearchMUClick() {
  if (!Windows().SearchMu) return;
  // The search works on the tab's own query. After a hit ListRefreshed is called without querying
  // the list again, and MUGridClick follows in either case to bring the buttons in line with the
  // current row.
  if (Windows().SearchMu(Mu())) {
    ListRefreshed(elMu);
    ListGrids[elMu]->setFocus();
  }
  MUGridClick();
}

void TPageEgais::btnExcelMUClick() {
  ExportDBGridToSheet(ListGrids[elMu],
                      Org().NAME + QStringLiteral(". Документы марочного учета по подразделению ") +
                          PodrBoxes[elMu]->currentText(),
                      false);
}

void TPageEgais::btnChStatus3Click() {
  if (MuEmpty()) return;
  QStringList names;
  FillMuStatusNames(names);
  cbStatus3->clear();
  cbStatus3->addItems(names);
  // A status whose name is not in the list gives index -1, which leaves the box without a
  // selection.
  cbStatus3->setCurrentIndex(names.indexOf(GetMuStatusName(MuInt("status"))));
  cbStatus3->show();
  cbStatus3->setFocus();
  // The box takes the button's place until a choice is made; cbStatus3Change swaps them back.
  Button("btnChStatus3")->hide();
}

void TPageEgais::cbStatus3Change() {
  if (!MuEmpty() && AskYesNo(QStringLiteral("Изменить статус документа?"))) {
    Remembered[elMu] = CurrentId(elMu);
    // The stored document's name is empty.
    const QString name = cbStatus3->currentText();
    // Changes only the status in the local table; nothing is sent to EGAIS. The empty name is
    // mapped to muStStored by hand and does not go through GetMuStatusIndex.
    dm->ExecSQLFmt(QStringLiteral("UPDATE utm_mu SET status=%d WHERE id=%s"),
                   {name.isEmpty() ? int(muStStored) : GetMuStatusIndex(name), CurrentId(elMu)}, true);
    RefreshEgaisDataset(elMu);
  }
  // Runs after a No as well, so the button always comes back once a choice was made.
  cbStatus3->hide();
  Button("btnChStatus3")->show();
}

// The panel is built on the first click and reused later, so Button2 is connected only once.
// Without the MarkReports hook the method leaves before anything is hidden.
void TPageEgais::btnMarkReportClick() {
  if (!PanelMUPrint) {
    if (!Windows().MarkReports) return;
    PanelMUPrint = Windows().MarkReports(TabMU, *this);
    static_cast<QVBoxLayout*>(TabMU->layout())->addWidget(PanelMUPrint, 1);
    connect(PanelMUPrint->findChild<QPushButton*>(QStringLiteral("Button2")), &QPushButton::clicked, this,
            &TPageEgais::Button2Click);
  }
  if (auto* warning = PanelMUPrint->findChild<QLabel*>(QStringLiteral("lbWarning4"))) warning->show();
  // Button2Click must show the same four names again; a widget added to only one of the lists
  // would stay hidden or remain above the reports.
  for (const char* name : {"Panel92", "Panel93", "Panel94", "utm_splitter3"})
    if (auto* w = TabMU->findChild<QWidget*>(QString::fromLatin1(name))) w->hide();
  PanelMUPrint->show();
}

// Closes the reports by hiding the panel, not deleting it, so it keeps its state for the next
// opening.
void TPageEgais::Button2Click() {
  if (PanelMUPrint) PanelMUPrint->hide();
  for (const char* name : {"Panel92", "Panel93", "Panel94", "utm_splitter3"})
    if (auto* w = TabMU->findChild<QWidget*>(QString::fromLatin1(name))) w->show();
}
