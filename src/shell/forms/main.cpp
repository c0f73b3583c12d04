/*
 * Builds and runs the main window: a head panel, a menu and a stack of pages made from
 * MainPageRows. Pages reach the window through TMainContext, and the window finds pages and their
 * controls by object name. The first showing queues FormShow, which settles the organisation,
 * applies the rights and then sets MainFormReady. SelectOrg changes the current organisation,
 * together with the global key and name, the list parameters and the subdivision boxes. Closing
 * asks first, then stores the list orders and the layout.
 */
#include "shell/forms/main.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "cashdesk/forms/markirovka_info_main.h"
#include "refbooks/tags.h"
#include "core/forms/ui_qt.h"
#include "core/dbase.h"
#include "core/forms/misc_forms.h"
#include "cashdesk/forms/rmk.h"
#include "core/misc_codes.h"
#include "core/forms/settings_forms.h"
#include "decl/lists.h"
#include "refbooks/lists.h"
#include "services/program_run.h"
#include "services/forms/grid_utils.h"
#include "shell/forms/application.h"
#include "shell/forms/main_layout.h"
#include "shell/forms/main_settings.h"
#include "shell/forms/site_messages.h"
#include "shell/forms/start_zorny.h"
#include "services/forms/update_info.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/org_page.h"
#include "services/forms/scanner_hook.h"
#include "shell/site_messages.h"
#include "services/users.h"
#include "utm/utm_int.h"

// The destructor sets it back to null, so it must be tested before use by code that can run after
// the window is gone.
TMainForm* MainForm = nullptr;
// Stays false until FormShow has an organisation, the rights and the UTM settings in place, and
// for good if the user gives up creating an organisation.
bool MainFormReady = false;

namespace {

// Runs f on the page of that name when the window has it.
void ForPage(const TMainForm* form, const char* name, const std::function<void(TMainPage&)>& f) {
  if (TMainPage* page = form->Page(QString::fromLatin1(name))) f(*page);
}

const QStringList kExportButtons = {"btnExcelProizv", "btnExcelDoc", "btnExcelTTN1", "btnExcelPostav",
                                    "btnExcelTTS",    "btnExcelTTN", "btnExcel1",    "btnExcel2",
                                    "btnExcel3",      "btnExcel4",   "btnExcelGoods", "btnExcel5",
                                    "btnExcelMU"};

}  // namespace

const QStringList& TMainForm::PageNames() {
  // The one static list is refilled by each call. Its order is that of the Notebook's pages,
  // because BuildPages walks the same rows; CurrentPageName and PageBeforeShow rely on this when
  // they turn an index into a name.
  static QStringList names;
  names.clear();
  for (const TMainPageRow& p : MainPageRows()) names << p.name;
  return names;
}

// A page has to carry its row's name as its object name, otherwise lookups by the names of
// PageNames miss it. The result is null for an unknown name.
TMainPage* TMainForm::Page(const QString& name) const {
  for (TMainPage* p : pages_)
    if (p->objectName() == name) return p;
  return nullptr;
}

// What the pages see of the window.
class TMainContext : public TPageContext {
 public:
  explicit TMainContext(TMainForm& form) : form_(form) {}
  const TOrg& Org() const override { return form_.Org; }
  // PodrList and UTM are created in FormCreate, after BuildPages has made the pages. A page's
  // constructor may keep the context but must not call PodrList() or Utm() yet.
  TPodrList& PodrList() override { return *form_.PodrList; }
  TUTM& Utm() override { return *form_.UTM; }
  void Refresh(const QString& pageName) override { form_.RefreshPage(pageName); }
  void SelectOrg(const QString& id) override { form_.SelectOrg(id); }
  void ReloadPodrs() override { form_.Init_cbPodr(); }
  void EnableScanner(bool on) override {
    if (form_.Scanner) form_.Scanner->SetEnabled(on);
  }
  // Takes over an identifier that has been stored elsewhere: the window's copy of the organisation
  // and the open details page would otherwise go on showing the old one.
  void OrgFsrarIdStored(const QString& fsrarId) override {
    form_.Org.FSRAR_ID = fsrarId;
    TMainPage* details = form_.Page(QStringLiteral("tpRekvizity"));
    if (auto* edit = details ? details->findChild<QLineEdit*>(QStringLiteral("edFSRAR_ID")) : nullptr) {
      // Without the blocker the edit would signal a change, as if the value had been newly
      // entered.
      const QSignalBlocker quiet(edit);
      edit->setText(fsrarId);
    }
  }

 private:
  TMainForm& form_;
};

namespace {

// A column that scrolls up and down where the screen is lower than its
// content, never sideways: the menu is as wide as it is, folded or not, and
// the pages at least as wide as the page shown needs; each with its scroll
// bar when shown.
class TVerticalScroll : public QScrollArea {
 public:
  TVerticalScroll(QWidget* content, QWidget* parent, const char* name, bool fixedWidth)
      : QScrollArea(parent), fixedWidth_(fixedWidth) {
    setObjectName(QString::fromLatin1(name));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (fixedWidth) setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setWidget(content);
    content->installEventFilter(this);
    viewport()->installEventFilter(this);
    // The scroll bar is watched because its appearing or going changes the result of Width.
    verticalScrollBar()->installEventFilter(this);
  }
  QSize sizeHint() const override {
    if (!fixedWidth_) return QScrollArea::sizeHint();
    return {Width(widget()->sizeHint().width()), widget()->sizeHint().height()};
  }
  // The pages' scroll bar is not added to their least width: at the
  // smallest screen a page as wide as the screen allows gives it way.
  QSize minimumSizeHint() const override {
    // The least height of 0 lets the window become lower than the content; the scroll bar takes
    // over from there.
    return {fixedWidth_ ? Width(widget()->sizeHint().width()) : widget()->minimumSizeHint().width(), 0};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::LayoutRequest:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        // A resize of the viewport is itself the result of a layout; answering it with
        // updateGeometry would ask for the next layout in turn. A LayoutRequest there does count,
        // since it tells of a changed size hint of the content.
        if (watched != viewport() || event->type() == QEvent::LayoutRequest) updateGeometry();
        break;
      default:
        break;
    }
    // The base class must still see the event: QScrollArea uses the same filter to follow its
    // content's size.
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  int Width(int content) const {
    // Content 200 wide with a visible bar of 15 gives 215, and 200 again once the bar hides, so
    // the bar never covers the menu.
    return content + (verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0);
  }
  bool fixedWidth_;
};

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), menu_(MenuRows()), context_(std::make_unique<TMainContext>(*this)) {
  setObjectName(QStringLiteral("MainForm"));
  resize(1100, 720);
  auto* central = new QWidget(this);
  auto* root = new QVBoxLayout(central);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  BuildHead();
  root->addWidget(HeadPanel);
  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  BuildMenu();
  body->addWidget(new TVerticalScroll(MenuPanel, central, "sbMenu", true));
  MainPanel = new QFrame(central);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  auto* mainLayout = new QVBoxLayout(MainPanel);
  mainLayout->setContentsMargins(6, 6, 6, 6);
  // A page taller than a small screen leaves scrolls (the fullest pages
  // hold more fields than 720 pixels less a title bar have room for).
  Notebook = new QStackedWidget;
  Notebook->setObjectName(QStringLiteral("Notebook"));
  mainLayout->addWidget(new TVerticalScroll(Notebook, MainPanel, "sbNotebook", false));
  // Only the page shown counts for the least size, so that a short page
  // does not scroll for the tallest one.
  connect(Notebook, &QStackedWidget::currentChanged, this, [this](int current) {
    for (int i = 0; i < Notebook->count(); ++i) {
      const QSizePolicy::Policy policy = i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
      Notebook->widget(i)->setSizePolicy(policy, policy);
    }
  });
  // Needs context_ and Notebook. FormCreate must come after it, as it looks up controls of the
  // pages by name.
  BuildPages();
  body->addWidget(MainPanel, 1);
  root->addLayout(body, 1);
  HeadPanel->setParent(central);
  setCentralWidget(central);
  FormCreate();
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::BuildPages() {
  for (const TMainPageRow& row : MainPageRows()) {
    TMainPage* page = row.make(*context_);
    // The first page added becomes the current one, so it alone counts for the size. The later
    // ones do not change the current page, so the currentChanged handler does not run for them and
    // their policy has to be set here.
    const QSizePolicy::Policy policy = Notebook->count() == 0 ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    page->setSizePolicy(policy, policy);
    Notebook->addWidget(page);
    pages_ << page;
  }
}

namespace {

// The exchange's line in the status bar; the window stays painted while the
// module answers, what the user does waits for the exchange's end.
void ShowExchangeProgress(QMainWindow& window, const QString& line) {
  static QElapsedTimer painted;
  QStatusBar* bar = window.statusBar();
  if (line.isEmpty()) {
    bar->clearMessage();
    bar->hide();
    return;
  }
  bar->show();
  bar->showMessage(line);
  // Repaints at most every 100 ms: a line that comes 40 ms after the last repaint only changes the
  // text, which keeps a fast exchange from being slowed by painting.
  if (painted.isValid() && painted.elapsed() < 100) return;
  painted.start();
  // Only user input is held back. Timers and other events are still delivered inside this call, in
  // the middle of the exchange.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void TMainForm::FormCreate() {
  InitSiteLinks();
  SetButtonGlyphs();
  // The goods page's scans.
  Scanner = std::make_unique<TScanner>(this, [this](const QString& code) {
    // The code goes to the pages that use the scanner, whichever page is shown; RefreshPage
    // decides whether the scanner is on at all.
    for (TMainPage* page : pages_)
      if (page->UsesScanner()) page->Scanned(code);
  });
  Scanner->SetEnabled(false);
  TSettingsForms::LoadFormSize(this);
  UTM = std::make_unique<TUTM>();
  UTM->OnProgress = [this](const QString& line) { ShowExchangeProgress(*this, line); };
  PodrList = std::make_unique<TPodrList>();
  CreateDefaultTagLayouts();
  // The data module must exist before the window is made, since it is dereferenced here.
  LoadListOrders(*dm);
  LoadStoredLayout(this);
}

// Makes the optional panels visible. ApplyRights later hides some of the same ones, such as Panel2
// and Panel47, so it has to run after this.
void TMainForm::InitSiteLinks() {
  for (const char* name : {"Panel9", "Panel2", "Panel21", "Panel47", "Panel48", "btnMakeGroups"})
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setVisible(true);
  if (auto* box = findChild<QGroupBox*>(QStringLiteral("GroupBox3"))) box->setTitle(QStringLiteral("Подразделения"));
  setWindowTitle(QStringLiteral("Зорный Zudidozav"));
  // A stored partner site wins; without one the help button opens the vendor site's page for
  // ShortName.
  HelpUrl = TSettings::GetValue(kSettingPartnerSite, VendorSiteUrl + "/" + ShortName);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_) {
    shown_ = true;
    // Run once the window is up and the message loop turns, so that the
    // dialogs of the first showing sit over a visible window and a request
    // to end the program reaches a running loop.
    QTimer::singleShot(0, this, &TMainForm::FormShow);
  }
}

void TMainForm::FormShow() {
  // Both widths are taken before the menu is folded or opened just below.
  IconPanelWidth = IconPanel->width();
  TextPanelWidth = TextPanel->width();
  if (TSettings::GetValue(kSettingMainMenu) == QLatin1String("SHORT"))
    btnMenuCloseClick();
  else
    btnMenuOpenClick();

  // A first launch looks for no stored organisation. Unless loading declarations selects one,
  // Org.ID stays empty and the creation dialog further down follows.
  if (TProgramRun::IsFirstLaunch()) {
    TStartForm start(this);
    ExecDialog(start);
    if (start.Choice == 0) btnLoadDeclClick();
    showMaximized();
  } else {
    if (auto* tree = findChild<QWidget*>(QStringLiteral("Panel28")))
      tree->resize(TSettings::GetValue(kSettingGroupTreeWidth, "216").toInt(), tree->height());
    const QString last = TSettings::GetValue(kSettingMainOrg);
    TQueryPtr q;
    if (!last.isEmpty()) q = dm->OpenSQLFmt("SELECT NAME, INN, ID FROM ORG WHERE ID=%s", {last});
    // Without a remembered organisation, or when its row no longer exists, the first row of the
    // whole table is taken.
    if (!q || q->IsEmpty()) q = dm->OpenSQL("SELECT NAME, INN, ID FROM ORG");
    if (!q->IsEmpty()) {
      lbOrg->setText(q->Field(0).AsString() + " ИНН " + q->Field(1).AsString());
      SelectOrg(q->Field(2).AsString());
    }
  }

  if (Org.ID.isEmpty()) {
    TFormOrgCreate create(this);
    create.ExitOnCancel = true;
    ExecDialog(create);
    if (create.Org.ID.isEmpty()) {
      // The dialog has asked already; the program ends without the close
      // question and without storing anything of this run.
      ending_ = true;
      QCoreApplication::quit();
      return;
    }
    SelectOrg(create.Org.ID);
  }

  Notebook->setCurrentIndex(0);
  ApplyRights();

  JustShown = true;
  // Reached only with an organisation selected. Whoever gives up in the creation dialog has left
  // by the return above, with the first-launch mark unchanged.
  TProgramRun::SetFirstLaunch(false);
  RefreshPage(QString());
  SetExportCaptions();
  UTM->LoadSettings(QString());
  // Set ahead of the news and the marking information, so that code running while they are open
  // already finds a ready window.
  MainFormReady = true;
  ShowUpdateNews(this);
  if (TSettings::GetBool(kSettingShowMarkirovkaInfo, true)) {
    TFormMarkirovka_info_main info(this);
    ExecDialog(info);
  }
}

// Only hides and disables, never the reverse, so it counts on the state InitSiteLinks left. For
// example, rights 72 (RightDoc 8 and RightRmk 64) keep the document panels and btnRMK, lock the
// first page's inputs and hide messages, settings, declarations, import and EGAIS.
void TMainForm::ApplyRights() {
  if (HasRight(RightAdmin)) return;
  auto hide = [this](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (auto* w = findChild<QWidget*>(QString::fromLatin1(n))) w->setVisible(false);
  };
  hide({"btnMessages", "btnSettings"});
  // The organisation's page is locked rather than hidden, because it is the page the window opens
  // with.
  if (!HasRight(RightOrg)) DisableInputs(Notebook->widget(0), true);
  if (!HasRight(RightDecl)) hide({"Panel2", "Panel21"});
  if (!HasRight(RightDoc))
    hide({"Panel23", "Panel25", "Panel24", "Panel26"});
  else if (!HasRight(RightImport))
    hide({"Label_1c", "btn_1c_2", "btn_1c_1"});
  if (!HasRight(RightEgais)) hide({"Panel47", "Panel48"});
  if (!HasRight(RightRmk)) hide({"btnRMK"});
}

// An empty or unknown id leaves the current organisation in place, but the lists, boxes and pages
// are still set up again for it.
void TMainForm::SelectOrg(const QString& id) {
  if (!id.isEmpty()) {
    if (auto* info = findChild<QToolButton*>(QStringLiteral("btnInfo"))) info->setIcon(ResourceIcon(QStringLiteral("info")));
    TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM org WHERE id=%s", {id});
    if (!q->IsEmpty()) {
      // A damaged key fails here, before anything has changed.
      const QUuid uuid = BytesToGUID(q->FieldByName(QStringLiteral("uuid")).AsBlob());
      dm->ReadOrg(*q, Org);
      lbOrg->setText(Org.NAME + " ИНН " + Org.INN);
      CurrentOrgUuid = uuid;
      CurrentOrgName = Org.NAME;
      // Sent only after Org and both globals agree, so that listeners read the new organisation
      // wherever they look.
      Q_EMIT context_->OrgChanged();
    }
    // Asked for the organisation that is current now: an unknown id leaves
    // the previous one, whose key the request carries and under which the
    // answer is stored.
    SetMessagesButton(Org.ID.isEmpty() ? int(smNone) : CheckSiteMessages(Org.ID));
  }
  for (const char* name : {ListName::sqPodr, ListName::sqLic, ListName::sqDecl}) {
    if (TListQuery* list = dm->FindListQuery(QString::fromLatin1(name))) {
      // Closed before the parameter changes, so that no list keeps rows fetched for the previous
      // organisation. An empty id is passed as null, not as an empty string.
      list->Close();
      list->SetParam(QStringLiteral("org"), Org.ID.isEmpty() ? QVariant() : QVariant(Org.ID));
    }
  }
  // Switches directly instead of through SetPageIndex, which would refresh the page too early:
  // Init_cbPodr has to refill the subdivision boxes before the refresh below.
  Notebook->setCurrentIndex(0);
  HighlightMenu();
  Init_cbPodr();
  RefreshPage(QString());
  ResetVedomostGrid();
  ResetJournalGrid();
  ResetSalesGrid();
}

namespace {

// The subdivision boxes of the pages and the text of their items.
const struct {
  // Boxes marked true also show the FSRAR_ID in their items; a new box must be listed here to be
  // filled at all.
  const char* name;
  bool fsrarId;
} PodrBoxes[] = {
    {"cbPodr", false},  {"cbPodr1", false}, {"cbPodr2", false}, {"cbPodr3", false},
    {"cbPodr4", false}, {"cbPodr7", false}, {"cbPodr5", true},  {"cbPodr6", true},
    {"cbPodr8", true},  {"cbPodr9", true},  {"cbPodr10", true},
};

}  // namespace

void TMainForm::Init_cbPodr() {
  PodrList->Load(Org.ID);
  QStringList plain, withFsrar;
  PodrList->FillItems(plain, QStringLiteral("%s КПП %s"), {QStringLiteral("NAME"), QStringLiteral("KPP")});
  PodrList->FillItems(withFsrar, QStringLiteral("%s КПП %s FSRAR_ID %s"),
                      {QStringLiteral("NAME"), QStringLiteral("KPP"), QStringLiteral("FSRAR_ID")});
  for (const auto& box : PodrBoxes) {
    auto* cb = findChild<QComboBox*>(QString::fromLatin1(box.name));
    if (!cb) continue;  // the page that holds it has not got it yet
    // Signals are not blocked, so handlers connected to a box run while it is emptied and filled.
    // The earlier selection is lost.
    cb->clear();
    cb->addItems(box.fsrarId ? withFsrar : plain);
  }
}

void TMainForm::ResetJournalGrid() { ForPage(this, "tpJournal", [](TMainPage& p) { p.Reset(); }); }
void TMainForm::ResetVedomostGrid() { ForPage(this, "tpVedomost", [](TMainPage& p) { p.Reset(); }); }
void TMainForm::ResetSalesGrid() { ForPage(this, "tpSales", [](TMainPage& p) { p.Reset(); }); }

void TMainForm::btnRMKClick() {
  if (!SettleRmkKpp(Org)) return;
  // The order of the conditions matters: OpenRmk does the work, and the question follows only if
  // it succeeded, the mode is not set yet and the workplace counts as the main use.
  if (OpenRmk(Org, UTM.get()) && !TProgramRun::IsModeRmk() && TProgramRun::IsRmkUsedAsMain() &&
      AskYesNo(QStringLiteral("Запустить программу в следующий раз в режиме РМК?")))
    TProgramRun::SetModeRmk();
  RefreshPage(QString());
}

void TMainForm::btnHistoryClick() { ShowVersionHistory(this); }

void TMainForm::btnInfoClick() { ShellOpen(OrgSitePageUrl()); }

void TMainForm::btnSaveOrgClick() { ForPage(this, "tpRekvizity", [](TMainPage& p) { p.SaveEdits(); }); }
// The page's method is found by its name at run time. Renaming it in the page still compiles, but
// the call then does nothing except return false, so both spellings must be changed together. The
// same holds for the three calls below.
void TMainForm::btnLoadDeclClick() { QMetaObject::invokeMethod(Page(QStringLiteral("tpDecls")), "btnLoadDeclClick"); }
void TMainForm::Button1Click() { QMetaObject::invokeMethod(Page(QStringLiteral("tpDecls")), "Button1Click"); }
void TMainForm::SetEgaisPodr(const QString& podrId) {
  QMetaObject::invokeMethod(Page(QStringLiteral("tpEgais")), "SetEgaisPodr", Q_ARG(QString, podrId));
}
void TMainForm::ReadUtm(bool keepPodr) {
  QMetaObject::invokeMethod(Page(QStringLiteral("tpEgais")), "ReadUtm", Q_ARG(bool, keepPodr));
}
bool TMainForm::RekvChanged() const {
  const TMainPage* page = Page(QStringLiteral("tpRekvizity"));
  return page && page->HasUnsavedEdits();
}

// Without a current page the index is -1 and value() gives an empty name instead of failing.
QString TMainForm::CurrentPageName() const { return PageNames().value(Notebook->currentIndex()); }

bool TMainForm::ScannerEnabled() const { return Scanner && Scanner->Enabled(); }

void TMainForm::SetPageIndex(int index) {
  // Choosing the page already shown does nothing, not even a refresh.
  if (index < 0 || index >= Notebook->count() || index == Notebook->currentIndex()) return;
  // The page is refreshed while the old one is still current, so it appears with its data in
  // place. That is why PageBeforeShow passes the new page's name and not an empty one.
  PageBeforeShow(index);
  Notebook->setCurrentIndex(index);
}

void TMainForm::PageBeforeShow(int newIndex) {
  TMainPage* page = pages_.value(newIndex);
  // A page with a before-show handler of its own refreshes there; the
  // scanner still stops, since scans belong to the goods page only.
  if (page && !page->RefreshOnShow()) {
    if (Scanner) Scanner->SetEnabled(false);
    return;
  }
  RefreshPage(PageNames().value(newIndex));
}

// An empty name means the current page. An unknown one switches the scanner off and refreshes
// nothing.
void TMainForm::RefreshPage(const QString& pageName) {
  TMainPage* page = Page(pageName.isEmpty() ? CurrentPageName() : pageName);
  if (Scanner) Scanner->SetEnabled(page && page->UsesScanner());
  if (page) page->Refresh();
}

void TMainForm::btnMessagesClick() {
  TFormSiteMessages form(this);
  form.Org = Org;
  ExecDialog(form);
  // Messages may have been read in the dialog, so the picture is chosen anew.
  btnMessages->setIcon(ResourceIcon(HasUnreadSiteMessages(Org.ID) ? QStringLiteral("big_newmessages")
                                                                   : QStringLiteral("big_messages")));
  RefreshPage(QString());
}

void TMainForm::SetMessagesButton(int state) {
  // Indexed by state, so the order must follow the sm constants. smNone and values beyond smNew
  // hide the button before the array is touched.
  static const char* const pictures[] = {"", "big_messages", "big_newmessages", "big_newmessage"};
  if (state <= smNone || state > smNew) {
    btnMessages->setVisible(false);
    return;
  }
  btnMessages->setIcon(ResourceIcon(QString::fromLatin1(pictures[state])));
  // The button belongs to administrators only, whatever the messages say.
  btnMessages->setVisible(HasRight(RightAdmin));
}

void TMainForm::btnSettingsClick() {
  TSettingsForm form(this);
  form.CurrentOrg = Org;
  if (ExecDialog(form) != QDialog::Accepted) return;
  // Reads the accepted settings again where the window holds on to them: the UTM object, the
  // export captions and the page shown.
  if (UTM) UTM->LoadSettings(QString());
  SetExportCaptions();
  RefreshPage(QString());
}

void TMainForm::btnHelpClick() { ShellOpen(HelpUrl); }

void TMainForm::SetExportCaptions() {
  const QString caption = TSettings::GetSpreadsheetCaption();
  for (const QString& name : kExportButtons)
    if (auto* b = findChild<QAbstractButton*>(name)) b->setText(caption);
}

void TMainForm::DBGridPodrKeyDown(QObject* sender, int& key) { GridEnterOpensRow(sender, key); }

void TMainForm::AppException(QObject* sender, const std::exception& e) {
  TApplication::HandleException(sender, e);
}

bool TMainForm::FormCloseQuery() {
  // Just one of the two questions is asked, and they run opposite ways: here "yes" keeps the
  // program open, below "no" does.
  if (UTM && UTM->HasPendingQueries()) {
    if (AskYesNo(QStringLiteral(
            "Идет процесс получения информации о марках из ЕГАИС. При возможности не закрывайте программу и "
            "не выключайте компьютер, так как запросы в ЕГАИС можно посылать только раз в 10 минут. "
            "Отменить закрытие программы?")))
      return false;
  } else if (!AskYesNo(QStringLiteral("Завершить работу программы?"))) {
    return false;
  }
  if (RekvChanged() && AskYesNo(QStringLiteral("Изменены реквизиты организации. Записать?"))) {
    btnSaveOrgClick();
    // Edits that are still unsaved after the attempt mean that it failed; the close is then called
    // off so that they are not lost. Declining to save lets the window close without them.
    if (RekvChanged()) {
      ShowMsg(QStringLiteral("Не удалось изменить реквизиты организации"));
      return false;
    }
  }
  return true;
}

void TMainForm::FormClose() { SaveListOrders(*dm); }

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!ending_) {
    if (!FormCloseQuery()) {
      // An ignored event keeps the window open. FormClose comes after the questions, so a
      // cancelled close stores no list orders.
      event->ignore();
      return;
    }
    FormClose();
  }
  SaveStoredLayout(this);
  QMainWindow::closeEvent(event);
}
