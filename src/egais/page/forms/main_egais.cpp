/*
 * Builds the EGAIS page and routes what the user opens on it. The constructor makes the document
 * tabs through BuildDocTab, which stores their boxes, grids, models and lower panels in arrays
 * indexed by TEgaisList; the builders of single tabs run afterwards because they use these.
 * ListRefreshed moves a grid to its query's record and updates the buttons and the lower panel.
 * Rows of that panel carry kind, id and unread flag as cell text, from which OpenUtmDoc picks a
 * form or falls back to the XML. Several handlers put an id in Remembered before refreshing a
 * list.
 */
#include "egais/page/forms/main_egais.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/waybills/forms/act_egais.h"
#include "egais/cheques/forms/cheque_egais.h"
#include "egais/waybills/forms/cticket_egais.h"
#include "egais/waybills/forms/formb_egais.h"
#include "egais/marks/forms/invent_mu.h"
#include "egais/marks/forms/queryfilter.h"
#include "egais/views/forms/ticket_egais.h"
#include "egais/waybills/forms/ttn_egais.h"
#include "egais/hall/forms/tts_egais.h"
#include "egais/views/forms/utm_orginfo.h"
#include "egais/views/forms/utm_rest.h"
#include "egais/views/forms/utm_restsinfo.h"
#include "egais/views/forms/utm_restshop.h"
#include "services/forms/grid_utils.h"
#include "services/forms/xmlviewer.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

namespace {

QTableView* MakeListGrid(QWidget* parent, const char* name) {
  auto* g = new QTableView(parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->hide();
  g->setWordWrap(false);
  g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

// AddButton appends to the layout made here. The name may be null, as for the unit panel of the
// cheque, hall and marks tabs.
QFrame* MakePanel(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  if (name) f->setObjectName(QString::fromLatin1(name));
  auto* l = new QHBoxLayout(f);
  l->setContentsMargins(0, 0, 0, 0);
  return f;
}

QPushButton* AddButton(QFrame* panel, const char* name, const QString& text) {
  auto* b = MakeNamedButton(panel, name, text);
  panel->layout()->addWidget(b);
  return b;
}

// Index 0 keeps the bare name and a positive one is appended: "DocGrid" for 0, "DocGrid2" for 2. A
// search by object name has to use the same form.
QString Numbered(const char* name, int index) {
  return QString::fromLatin1(name) + (index > 0 ? QString::number(index) : QString());
}

}  // namespace

// The two lambdas ask the context again at each call, so the model sees its present UTM and
// organisation. They hold the context by reference, so it must outlive the page.
TPageEgais::TPageEgais(TPageContext& context)
    : TMainPage(context, QStringLiteral("tpEgais")),
      TEgaisPageModel([&context]() -> TUTM& { return context.Utm(); },
                      [&context]() -> const TOrg& { return context.Org(); }) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  PageControlEgais = new QTabWidget(this);
  PageControlEgais->setObjectName(QStringLiteral("PageControlEgais"));
  l->addWidget(PageControlEgais);

  // The pictures of the status, the mark check and the purchase take
  // columns without a field.
  TabTTN = BuildDocTab(elTtn, "TabTTN", "cbPodr5", "Panel60", "Panel57", "btnReadUTM",
                       {"", "", "st_date", "num", "sender", "st_egais", ""},
                       {" ", "", "Дата", "Номер", "Поставщик", "Статус ЕГАИС", " "}, {24, 24, 90, 120, 300, 100, 24},
                       0);
  PageControlEgais->addTab(TabTTN, QStringLiteral("ТТН входящие"));
  TabTTNR = BuildDocTab(elTtnR, "TabTTNR", "cbPodr6", "Panel61", "Panel58", "btnGetTTN1",
                        {"", "st_date", "num", "sender", "st_egais", ""},
                        {" ", "Дата", "Номер", "Получатель", "Статус ЕГАИС", " "}, {24, 90, 120, 300, 220, 24}, 1);
  PageControlEgais->addTab(TabTTNR, QStringLiteral("ТТН исходящие"));
  // The waybills' status columns fit their longest status.
  QStringList statuses;
  FillTtnStatusNames(statuses);
  int statusWidth = 0;
  for (const QString& s : statuses)
    statusWidth = qMax(statusWidth, ListGrids[elTtn]->fontMetrics().horizontalAdvance(s) + 16);
  // The status is column 5 for incoming waybills and 4 for outgoing ones, which have one leading
  // picture column fewer; both numbers must follow the field lists above. If the longest name
  // takes 190 pixels, the width is 206: the incoming column gets 206 and the outgoing one keeps
  // its 220.
  ListGrids[elTtn]->setColumnWidth(5, statusWidth);
  ListGrids[elTtnR]->setColumnWidth(4, qMax(ListGrids[elTtnR]->columnWidth(4), statusWidth));
  // Index -1 asks for a tab without the lower panel, so DocPanels and DocGrids get no entry for
  // cheques. The null before the fields leaves out the load button.
  TabCheque = BuildDocTab(elCheque, "TabCheque", "cbPodr8", nullptr, "Panel81", nullptr, {"st_date", "num", "url"},
                          {"Дата", "№", "Адрес"}, {140, 140, 384}, -1);
  PageControlEgais->addTab(TabCheque, QStringLiteral("Чеки"));
  if (auto* panel = TabCheque->findChild<QFrame*>(QStringLiteral("Panel81"))) {
    connect(AddButton(panel, "btnNewCheque", QStringLiteral("Новый")), &QPushButton::clicked, this,
            [this] { NewCheque(false); });
    connect(AddButton(panel, "btnNewCheque1", QStringLiteral("Возврат")), &QPushButton::clicked, this,
            [this] { NewCheque(true); });
    connect(AddButton(panel, "btnOpenCheque", QStringLiteral("Открыть")), &QPushButton::clicked, this,
            &TPageEgais::btnOpenChequeClick);
  }
  connect(ListGrids[elCheque], &QTableView::doubleClicked, this, &TPageEgais::btnOpenChequeClick);
  TabTTS = BuildDocTab(elTts, "TabTTS", "cbPodr9", nullptr, "Panel83", "btnGetTTN2",
                       {"", "st_vid", "st_date", "num", "st_egais"}, {"", "Документ", "Дата", "Номер", "Статус ЕГАИС"},
                       {24, 220, 100, 100, 220}, 2);
  PageControlEgais->addTab(TabTTS, QStringLiteral("Торговый зал"));
  TabMU = BuildDocTab(elMu, "TabMU", "cbPodr10", nullptr, "Panel92", "btnGetTTN3",
                      {"", "st_vid", "st_date", "num", "st_egais"}, {"", "Документ", "Дата", "Номер", "Статус ЕГАИС"},
                      {24, 220, 100, 100, 220}, 3);
  PageControlEgais->addTab(TabMU, QStringLiteral("Марочный учет"));

  TabQueries = new QWidget(this);
  TabQueries->setObjectName(QStringLiteral("TabQueries"));
  auto* ql = new QVBoxLayout(TabQueries);
  QFrame* views = MakePanel(TabQueries, "pnlQueryViews");
  connect(AddButton(views, "btnEgaisRests", QStringLiteral("Общие остатки ЕГАИС")), &QPushButton::clicked, this,
          [this] { ShowLastEgaisRests(); });
  static_cast<QHBoxLayout*>(views->layout())->addStretch(1);
  ql->addWidget(views);
  ql->addStretch(1);
  PageControlEgais->addTab(TabQueries, QStringLiteral("Запросы в ЕГАИС"));

  TabUTM = new QWidget(this);
  TabUTM->setObjectName(QStringLiteral("TabUTM"));
  auto* ul = new QVBoxLayout(TabUTM);
  QFrame* top = MakePanel(TabUTM, "PanelUTM");
  connect(AddButton(top, "btnClearUTM1", QStringLiteral("Очистить УТМ")), &QPushButton::clicked, this,
          &TPageEgais::btnClearUTMClick);
  static_cast<QHBoxLayout*>(top->layout())->addStretch(1);
  ul->addWidget(top);
  UTMGrid = new QTableWidget(0, 3, TabUTM);
  UTMGrid->setObjectName(QStringLiteral("UTMGrid"));
  UTMGrid->setHorizontalHeaderLabels({QStringLiteral("Тип документа"), QStringLiteral("Адрес"), QStringLiteral("id")});
  UTMGrid->setColumnWidth(0, 180);
  UTMGrid->setColumnWidth(1, 496);
  UTMGrid->setColumnHidden(2, true);
  UTMGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  UTMGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  UTMGrid->verticalHeader()->hide();
  ul->addWidget(UTMGrid, 1);
  PageControlEgais->addTab(TabUTM, QStringLiteral("УТМ"));
  // The builders of single tabs come last because they extend what exists by now: BuildTtsTab, for
  // one, takes Panel83 and the hall's grid from the tab built above.
  BuildTtnTab();
  BuildTtnRTab();
  BuildTtsTab();
  BuildQueriesTab();
  BuildChequesTab();
  BuildMuTab();
}

// Makes the common part of a document tab and stores its widgets under the list's index. Fields,
// titles and widths go together by position, so a column added to one must be added to the other
// two. A null readButton leaves out the load button, a negative docIndex the lower panel.
QWidget* TPageEgais::BuildDocTab(TEgaisList list, const char* tabName, const char* podrBox, const char* podrPanel,
                                 const char* actionPanel, const char* readButton, const QStringList& fields,
                                 const QStringList& titles, const QList<int>& widths, int docIndex) {
  auto* tab = new QWidget(this);
  tab->setObjectName(QString::fromLatin1(tabName));
  auto* l = new QVBoxLayout(tab);

  auto* head = new QHBoxLayout;
  QFrame* action = MakePanel(tab, actionPanel);
  if (readButton)
    connect(AddButton(action, readButton, QStringLiteral("Загрузить")), &QPushButton::clicked, this,
            &TPageEgais::btnReadUTMClick);
  head->addWidget(action);
  head->addStretch(1);
  QFrame* podr = MakePanel(tab, podrPanel);
  auto* box = new QComboBox(podr);
  box->setObjectName(QString::fromLatin1(podrBox));
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  box->setMinimumContentsLength(30);
  // As wide as its longest unit where there is room, narrower on a small
  // screen: the tab's buttons keep their place.
  box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 16);
  podr->layout()->addWidget(box);
  head->addWidget(podr);
  l->addLayout(head);
  PodrBoxes[list] = box;
  connect(box, &QComboBox::activated, this, [this, list](int index) { cbPodrChange(list, index); });

  // Indexed by TEgaisList, so the order must follow the enum and not the order of the tabs on the
  // page.
  static const char* const gridNames[elCount] = {"TTNGrid", "TTNGrid1", "TTSGrid", "ChequeGrid", "MUGrid"};
  QTableView* grid = MakeListGrid(tab, gridNames[list]);
  // The grid is the model's parent and deletes it. The model works on the same query from which
  // the handlers read the current row.
  auto* model = new TQueryModel(EgaisList(list), grid);
  model->SetColumns(fields, titles);
  BindQueryView(grid, model);
  for (int c = 0; c < widths.size(); ++c) grid->setColumnWidth(c, widths[c]);
  // The waybills' other party takes the room left; the status stays narrow.
  FitGridColumns(grid, list == elTtn ? 4 : list == elTtnR ? 3 : -1);
  ListGrids[list] = grid;
  ListModels[list] = model;
  if (docIndex < 0) {
    l->addWidget(grid, 1);
    return tab;
  }

  // The EGAIS documents of the current row, shown only when there are some.
  auto* splitter = new QSplitter(Qt::Vertical, tab);
  splitter->setObjectName(Numbered("utm_splitter", docIndex));
  // Dragging the handle cannot shrink the list or the documents to nothing.
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(grid);
  auto* panel = new QFrame(splitter);
  panel->setObjectName(Numbered("PanelDocGrid", docIndex));
  auto* pl = new QVBoxLayout(panel);
  pl->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(panel);
  caption->setObjectName(Numbered("st_TTN_Name", docIndex));
  pl->addWidget(caption);
  // The table is also the storage of its rows: the dc* column numbers must match this header
  // order, and OpenUtmDoc reads the kind, the id and the unread flag back from the text, the last
  // two from hidden columns.
  auto* docs = new QTableWidget(0, 6, panel);
  docs->setObjectName(Numbered("DocGrid", docIndex));
  docs->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Номер"), QStringLiteral("Вид"),
                                   QStringLiteral("Статус"), QStringLiteral("id"), QStringLiteral("new")});
  const int docWidths[] = {120, 180, 188, 188};
  for (int c = 0; c < 4; ++c) docs->setColumnWidth(c, docWidths[c]);
  // A date with its time fits on one line whatever the font.
  docs->setWordWrap(false);
  QFont bold = docs->font();
  bold.setBold(true);  // unread documents are drawn bold
  // Measured in bold, the wider case, so that the date of an unread row is not cut. A text of 130
  // pixels makes the column 146 wide; with 90 it stays at 120.
  docs->setColumnWidth(dcDate, qMax(docWidths[0], QFontMetrics(bold).horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16));
  docs->verticalHeader()->setDefaultSectionSize(docs->fontMetrics().height() + 6);
  docs->setColumnHidden(dcId, true);
  docs->setColumnHidden(dcNew, true);
  docs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  docs->setSelectionBehavior(QAbstractItemView::SelectRows);
  docs->setSelectionMode(QAbstractItemView::SingleSelection);
  docs->verticalHeader()->hide();
  pl->addWidget(docs, 1);
  QFrame* buttons = MakePanel(panel, nullptr);
  // The temporary byte array lives until the end of this statement, so the pointer is valid during
  // AddButton but must not be kept after it.
  connect(AddButton(buttons, Numbered("btnOpenUtmDoc", docIndex).toLatin1().constData(), QStringLiteral("Открыть")),
          &QPushButton::clicked, this, [this, list, docs] { OpenUtmDoc(list, docs); });
  connect(AddButton(buttons, Numbered("btnXMLUtmDoc", docIndex).toLatin1().constData(), QStringLiteral("XML")),
          &QPushButton::clicked, this, [this, list, docs] { ShowUtmDocXml(list, docs); });
  static_cast<QHBoxLayout*>(buttons->layout())->addStretch(1);
  pl->addWidget(buttons);
  connect(docs, &QTableWidget::cellDoubleClicked, this, [this, list, docs] { OpenUtmDoc(list, docs); });
  splitter->addWidget(panel);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  l->addWidget(splitter, 1);
  DocGrids[list] = docs;
  DocPanels[list] = panel;
  panel->hide();
  return tab;
}

// The UTM loses the old FSRAR id and gets the present organisation before the unit is set and the
// reading starts; in another order these steps would still see the former organisation.
void TPageEgais::Refresh() {
  Context().Utm().FsrarId.clear();
  Context().Utm().Org = Context().Org();
  SetEgaisPodr(QString());
  ReadUtm(false);
}

void TPageEgais::NewCheque(bool isReturn) {
  OpenNewChequeEgais(Context().Utm(), isReturn, this);
  RefreshEgaisDataset(elCheque);
}

void TPageEgais::btnOpenChequeClick() {
  TListQuery& q = EgaisList(elCheque);
  // The row comes from the grid and the id is read by row number, so the query's own position does
  // not matter. Without a current cell the row is -1 and nothing opens.
  const int row = ListGrids[elCheque]->currentIndex().row();
  if (q.IsEmpty() || row < 0) return;
  OpenChequeEgais(Context().Utm(), q.ValueAt(row, q.FieldIndex(QStringLiteral("id"))).toString(), this);
}

void TPageEgais::btnReadUTMClick() {
  // Set for a read asked for by this button; Refresh and cbPodrChange start their reads without
  // setting it.
  Announce = true;
  ReadUtm(true);
}

void TPageEgais::btnClearUTMClick() {
  if (ClearUtm()) UTMGrid->setRowCount(0);
}

// The list is unnamed because the unit applies to the whole page. The index is looked up in
// PodrList, so the boxes must be filled in the order of that list.
void TPageEgais::cbPodrChange(TEgaisList, int index) {
  if (index < 0) return;
  SetEgaisPodr(Context().PodrList().GetId(index));
  ReadUtm(true);
}

// Shows the same unit in the boxes of the lists. Signals are blocked meanwhile, so this does not
// pass for a new choice. An empty id selects the first entry, and a row beyond the items becomes
// -1, no choice: row 5 in a box of 5.
void TPageEgais::PodrChosen(const QString& id) {
  const int row = id.isEmpty() ? 0 : Context().PodrList().IndexOf(QStringLiteral("ID"), id);
  for (QComboBox* box : PodrBoxes) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(row < box->count() ? row : -1);
  }
}

// Offline, the panels with the loading, sending and creation buttons disappear together with the
// requests tab, while the lists stay in view. A panel that is not found is passed over.
void TPageEgais::SetEgaisOffline(bool offline) {
  for (const char* name : {"Panel57", "Panel58", "Panel81", "Panel83", "Panel92"})
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setVisible(!offline);
  PageControlEgais->setTabVisible(PageControlEgais->indexOf(TabQueries), !offline);
}

void TPageEgais::ListRefreshed(TEgaisList list) {
  TListQuery& q = EgaisList(list);
  if (!q.IsEmpty() && !q.Eof()) {
    QTableView* grid = ListGrids[list];
    // RecNo serves as a zero-based row, which puts the grid on the query's record. The column is
    // kept, and qMax turns the -1 of a grid without a current cell into 0.
    grid->setCurrentIndex(ListModels[list]->index(q.RecNo(), qMax(0, grid->currentIndex().column())));
  }
  if (list == elCheque)
    EnableWidgets(this, {"btnOpenCheque", "btnXMLCheque", "btnGoCheque", "btnSaveCheque", "btnSaveCheque2", "btnFindBottle"},
                  !q.IsEmpty());
  // The click handlers are called directly, because setting the row that is already current
  // signals no change and they would not run.
  if (list == elTtn) TTNGridClick();
  if (list == elTtnR) TTNGrid1Click();
  if (list == elTts) TTSGridClick();
  if (list == elMu) MUGridClick();
  ShowDocGrid(list);
}

void TPageEgais::ShowDocGrid(TEgaisList list) {
  // The panel is null for the cheque list, and then DocGrids is not touched.
  if (QFrame* panel = DocPanels[list]) panel->setVisible(DocGrids[list]->rowCount() > 0);
}

void TPageEgais::OrgFsrarIdStored(const QString& fsrarId) { Context().OrgFsrarIdStored(fsrarId); }

void TPageEgais::OpenBrowser(const QString& url) {
  // The addresses are settings that the vendor's control panel may change:
  // only web pages are opened, never a file or a program.
  const QUrl u(url);
  if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) ShellOpen(url);
}

void TPageEgais::ShowTtnXml(TEgaisList list) {
  TListQuery& q = EgaisList(list);
  if (q.IsEmpty() || q.Eof()) return;
  const QString id = q.FieldByName(QStringLiteral("id")).AsString();
  Remembered[list] = id;
  TQueryPtr row = dm->OpenSQLFmt(QStringLiteral("SELECT data, num, date FROM utm_ttn WHERE id=%s"), {id});
  if (!row->IsEmpty())
    ShowXmlField(row->Field(0),
                 Format(QStringLiteral("ТТН № %s от %s"), {row->Field(1).AsString(), UnixToDateText(row->Field(2).AsLargeInt())}));
  MarkTtnRead(list);
}

void TPageEgais::OpenTtn(TEgaisList list) {
  TListQuery& q = EgaisList(list);
  // A placeholder waybill has no document to show.
  if (q.IsEmpty() || q.Eof() || q.FieldByName(QStringLiteral("inout")).AsInteger() == 0) return;
  const QString id = q.FieldByName(QStringLiteral("id")).AsString();
  Remembered[list] = id;
  // Marked before the form opens, so the mark does not depend on how the form is closed. The list
  // is refreshed whatever the form returns.
  MarkTtnRead(list);
  (void)OpenIncomingWayBill(this, id);
  RefreshEgaisDataset(list);
}

// Tries the kinds in turn: transfers, waybills, acts on a waybill, then registrations and tickets.
// A branch that takes the document returns, so reaching the end means that it has no form here and
// its XML is shown.
void TPageEgais::OpenUtmDoc(TEgaisList list, QTableWidget* grid) {
  const int row = grid->currentRow();
  if (row < 0 || row >= grid->rowCount()) return;
  auto cell = [&](int col) { return grid->item(row, col) ? grid->item(row, col)->text() : QString(); };
  // The kind is recovered from the name in the cell, so the text put there must be one that
  // GetVidByName recognises.
  const int kind = TUTM::GetVidByName(cell(dcVid));
  const QString id = cell(dcId);
  if (kind == vidListToShop || kind == vidListFromShop) {
    // RunTransferForm refreshes the hall list itself. This adds the waybill list the transfer was
    // opened from: elTtn for one to the hall, elTtnR for a return.
    if (RunTransferForm(TransferForm(id))) RefreshEgaisDataset(kind == vidListToShop ? elTtn : elTtnR);
    return;
  }
  const bool unread = cell(dcNew) == QLatin1String("1");
  // Changes just the cell, so that opening the document again before the grid is refilled does not
  // store the mark twice. The branches store it themselves.
  auto markRead = [&] {
    if (QTableWidgetItem* flag = grid->item(row, dcNew)) flag->setText(QStringLiteral("0"));
  };
  // A supplier's waybill and a discrepancy act on a real waybill open in
  // their forms, which mark them read; a form that saved refreshes the list.
  // A waybill row is the waybill's own flag, not a document's.
  if (kind == vidListReceivedTtn) {
    if (unread) {
      markRead();
      MarkWaybillRead(list, id);
    }
    if (OpenIncomingWayBill(this, id)) RefreshEgaisDataset(list);
    return;
  }
  // Our return waybill opens in its form; its row is the waybill's own flag.
  if (kind == vidListOutgoingTtn) {
    if (unread) {
      markRead();
      MarkWaybillRead(list, id);
    }
    if (Windows().EditReturnWaybill) {
      Windows().EditReturnWaybill(this, id);
      RefreshEgaisDataset(list);
    }
    return;
  }
  if (kind == vidReceivedAct || kind == vidDiffActV2 || kind == vidDiffActV3 || kind == vidDiffActV4) {
    // The subquery goes from the document to its waybill, and the empty default covers a document
    // without one. An inout that is empty, 0 or 3 does not open the act form, and control goes on
    // to the tests below.
    const QString inout = dm->GetFirstValueFmt(
        QStringLiteral("SELECT inout FROM utm_ttn WHERE id=(SELECT ttn FROM utm_doc WHERE id=%s)"), {id}, QString());
    if (!inout.isEmpty() && inout != QLatin1String("0") && inout != QLatin1String("3")) {
      if (unread) {
        markRead();
        MarkUtmDocRead(list, id);
      }
      if (OpenDifferenceAct(this, Utm(), id)) RefreshEgaisDataset(list);
      return;
    }
  }
  // Registrations, tickets and answers to our acts open read-only.
  const bool ticket = kind == vidActTicket || kind == vidTtnTicket ||
                      (kind >= vidTtnReceipt && kind <= vidShopWriteOffTicket) ||
                      (kind >= vidFixBarCodeTicket && kind <= vidUnFixBarCodeReceipt);
  // The ticket test above uses two ranges of kind numbers, so a kind added between their ends
  // would open as a ticket too.
  if (kind == vidForm2Reg || kind == vidConfirmTicket || ticket) {
    if (kind == vidForm2Reg)
      OpenForm2Reg(this, id);
    else if (kind == vidConfirmTicket)
      OpenConfirmTicket(this, id);
    else
      OpenTicket(this, id);
    if (unread) {
      markRead();
      MarkUtmDocRead(list, id);
    }
    return;
  }
  // The other documents' own windows come with their forms; until then each
  // is shown as its XML, which marks a document read.
  ShowUtmDocXml(list, grid);
}

void TPageEgais::ShowUtmDocXml(TEgaisList list, QTableWidget* grid) {
  const int row = grid->currentRow();
  if (row < 0 || row >= grid->rowCount()) return;
  auto cell = [&](int col) { return grid->item(row, col) ? grid->item(row, col)->text() : QString(); };
  const QString vidName = cell(dcVid);
  const int kind = TUTM::GetVidByName(vidName);
  const QString id = cell(dcId);
  // An id has a meaning within one table, so the kind must choose the table first: id 5 is row 5
  // of utm_tts for kind 101, but of utm_ttn for kind 100. The table name comes from these three
  // literals and is put in before OpenSQLFmt adds the id.
  const char* table = (kind == 99 || kind == 100) ? "utm_ttn" : (kind == 101 || kind == 102) ? "utm_tts" : "utm_doc";
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT data FROM %1 WHERE id=%s").arg(QString::fromLatin1(table)), {id});
  if (!q->IsEmpty())
    ShowXmlField(q->Field(0), vidName + QStringLiteral(" № ") + cell(dcNum) + QStringLiteral(" от ") + cell(dcDate));
  // Waybills and hall documents are shown without changing their flag here. The comparison with
  // "1" also proves that the item exists, as a missing one reads as empty text.
  if (qstrcmp(table, "utm_doc") == 0 && cell(dcNew) == QLatin1String("1")) {
    grid->item(row, dcNew)->setText(QStringLiteral("0"));
    MarkUtmDocRead(list, id);
  }
}

// Returns the form with its sources and rests cleared, so that nothing stays from an earlier use.
// An empty id stands for a new document. Callers set their source after this call, or the reset
// would wipe it.
TFormTTS_egais* TPageEgais::TransferForm(const QString& id) {
  TFormTTS_egais* f = FormTTS_egais();
  f->Id = id;
  f->Kind = 0;
  f->SourceTtnId.clear();
  f->SourceTtsId.clear();
  f->Reg1Reply = nullptr;
  f->Reg2Reply = nullptr;
  f->Utm = &Context().Utm();
  return f;
}

// The id and the kind are read back from the form after the dialog, because a new document starts
// with an empty id. Sending needs both an accepted dialog and SendOnClose. The hall list is
// refreshed even after a cancel.
bool TPageEgais::RunTransferForm(TFormTTS_egais* form) {
  const bool ok = ExecDialog(*form) == QDialog::Accepted;
  if (ok) {
    Remembered[elTts] = form->Id;
    if (form->SendOnClose) SendTtsDocument(form->Id, form->Kind);
  }
  RefreshEgaisDataset(elTts);
  return ok;
}

void TPageEgais::btnTTN_to_TTSClick() {
  TListQuery& q = EgaisList(elTtn);
  if (q.IsEmpty() || q.Eof()) return;
  if (!AskYesNo(QStringLiteral("Создать Перемещение в торговый зал?"))) return;
  const QString ttnId = q.FieldByName(QStringLiteral("id")).AsString();
  Remembered[elTtn] = ttnId;
  TFormTTS_egais* f = TransferForm(QString());
  // The kind stays 0 from the reset, so the waybill's id is what this caller gives the form to
  // start from.
  f->SourceTtnId = ttnId;
  // The page moves to the hall after an accepted dialog; a cancel leaves the user on the waybills.
  if (RunTransferForm(f)) PageControlEgais->setCurrentWidget(TabTTS);
}

void TPageEgais::OpenTtsTransfer() {
  TListQuery& q = EgaisList(elTts);
  if (q.IsEmpty() || q.Eof()) return;
  // Acts and re-gradings open in forms of their own.
  const int vid = q.FieldByName(QStringLiteral("vid")).AsInteger();
  // The kind is tested here as well, so a direct call for an act does nothing.
  if (vid != ttsToShop && vid != ttsFromShop) return;
  const QString id = q.FieldByName(QStringLiteral("id")).AsString();
  Remembered[elTts] = id;
  RunTransferForm(TransferForm(id));
}

// Short form for callers that give no kind: it takes the document for a transfer to the hall, so
// returns and acts need the overload with a kind.
void TPageEgais::SendTtsDocument(const QString& id) { SendTtsDocument(id, ttsToShop); }

// The key "tpEgais" stands in both registrations and in the constructor's call of TMainPage, and
// the three have to agree.
void RegisterEgaisPages() {
  RegisterMainPage({QStringLiteral("tpEgais"), 11, [](TPageContext& c) { return new TPageEgais(c); }});
  RegisterMenuRow({15, "tpEgais", "Label_egais", "btn_egais2", "btn_egais1", "ЕГАИС", "egais", GroupEgais, nullptr, 0});
}

void TPageEgais::ShowLastEgaisRests() {
  std::unique_ptr<TNode> reg1, reg2;
  {
    // The inner block ends the cursor object's life before the window opens, so the hourglass
    // covers just the two searches.
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    Utm().FindLastRestsReply(reg1, false);
    Utm().FindLastRestsReply(reg2, true);
  }
  TNode* n1 = reg1 ? reg1->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2")) : nullptr;
  TNode* n2 = reg2 ? reg2->FindNode(QStringLiteral("ns:Document/ns:ReplyRestsShop_v2")) : nullptr;
  // Both nodes point into the trees owned by reg1 and reg2, which must therefore live until this
  // call returns. A register without a reply is passed as null.
  ShowEgaisRests(Utm(), this, n1, n2);
}
