#include "shell/forms/main.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <iterator>

#include "cashdesk/forms/markirovka_info_main.h"
#include "refbooks/tags.h"
#include "core/forms/ui_qt.h"
#include "core/dbase.h"
#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/forms/misc_forms.h"
#include "core/keys.h"
#include "core/misc.h"
#include "cashdesk/forms/rmk.h"
#include "core/misc_codes.h"
#include "core/settings.h"
#include "core/forms/settings_forms.h"
#include "decl/lists.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/lists.h"
#include "services/program_run.h"
#include "services/forms/grid_utils.h"
#include "shell/forms/application.h"
#include "services/forms/hint.h"
#include "shell/forms/main_layout.h"
#include "shell/forms/main_settings.h"
#include "shell/forms/site_messages.h"
#include "shell/forms/start_zorny.h"
#include "services/forms/update_info.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/org_page.h"
#include "services/forms/scanner_hook.h"
#include "services/scanner.h"
#include "shell/site_messages.h"
#include "services/users.h"
#include "utm/utm_int.h"

TMainForm* MainForm = nullptr;
bool MainFormReady = false;

// A menu entry or group caption: a label that reacts to clicks and hover.
class TMenuLabel : public QLabel {
 public:
  TMenuLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
  }
  std::function<void()> OnClick, OnDoubleClick, OnEnter, OnLeave;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    QLabel::mousePressEvent(e);
    if (OnClick) OnClick();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    QLabel::mouseDoubleClickEvent(e);
    if (OnDoubleClick) OnDoubleClick();
  }
  void enterEvent(QEnterEvent* e) override {
    QLabel::enterEvent(e);
    if (OnEnter) OnEnter();
  }
  void leaveEvent(QEvent* e) override {
    QLabel::leaveEvent(e);
    if (OnLeave) OnLeave();
  }
};

namespace {

// The menu's pale yellow ($B9EEFF in the BGR notation of the design) and the
// highlight of the current entry.
const QColor kMenuColor(255, 238, 185);
const QColor kMenuHighlight(255, 255, 255);
const QColor kCaptionColor(244, 214, 138);
const QColor kHeadColor(220, 230, 241);

constexpr int kCollapsedHeight = 25;
constexpr int kCaptionHeight = 25;
constexpr int kRowHeight = 23;
constexpr int kIconButton = 24;

void SetPanelColor(QWidget* w, const QColor& c) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  w->setPalette(p);
}

QFrame* MakePanel(QWidget* parent, const QString& name, const QColor& color) {
  auto* f = new QFrame(parent);
  if (!name.isEmpty()) f->setObjectName(name);
  SetPanelColor(f, color);
  return f;
}

QIcon ResourceIcon(const QString& name) {
  QPixmap pm;
  pm.loadFromData(LoadResource(name));
  return pm.isNull() ? QIcon() : QIcon(pm);
}

// The menu's groups: one panel in the text column (a caption row with its
// expand button, then the entries) and one in the icon column.
struct TMenuGroupRow {
  const char* textPanel;
  const char* iconPanel;
  const char* captionName;  // nullptr: no caption row
  const char* caption;
  const char* textExpand;  // the expand buttons of both columns; nullptr: the group does not fold
  const char* iconExpand;
  int height;  // expanded height; 0: as its content
};

const TMenuGroupRow MenuGroups[] = {
    {"Panel7", "Panel1", "Label_choice_org1", "Наши организации", nullptr, nullptr, 0},
    {"Panel21", "Panel2", "st_ExpandMenu2", "Декларации", "btnExpandMenu2", "btnExpandMenu6", 72},
    {"Panel22", "Panel3", "st_ExpandMenu3", "Справочники", "btnExpandMenu3", "btnExpandMenu7", 96},
    {"Panel23", "Panel25", "st_ExpandMenu4", "Первичные документы", "btnExpandMenu4", "btnExpandMenu8", 128},
    {"Panel24", "Panel26", "st_ExpandMenu5", "Отчеты и обработки", "btnExpandMenu5", "btnExpandMenu9", 142},
    {"Panel47", "Panel48", nullptr, nullptr, nullptr, nullptr, 0},
};

// The entry a menu widget (label, button or the organisation caption) belongs to.
const TMenuRow* EntryOf(const QList<TMenuRow>& menu, const QString& widgetName) {
  for (const TMenuRow& e : menu)
    if (widgetName == QLatin1String(e.label) || widgetName == QLatin1String(e.textButton) ||
        widgetName == QLatin1String(e.iconButton))
      return &e;
  // The organisations' caption chooses another organisation.
  if (widgetName == QLatin1String(MenuGroups[GroupOrg].captionName))
    return EntryOf(menu, QStringLiteral("Label_choice_org"));
  return nullptr;
}

// The pictures of the frame's own buttons; the menu entries give theirs.
const QList<std::pair<const char*, const char*>>& FramePictures() {
  static const QList<std::pair<const char*, const char*>> pics = {
      {"btnMenuOpen", "plus"},         {"btnMenuClose", "minus"},       {"btnSettings", "settings"},
      {"btnHelp", "big_info"},         {"btnExpandMenu2", "arrow-up"},  {"btnExpandMenu3", "arrow-up"},
      {"btnExpandMenu4", "arrow-up"},  {"btnExpandMenu5", "arrow-up"},  {"btnExpandMenu6", "arrow-up"},
      {"btnExpandMenu7", "arrow-up"},  {"btnExpandMenu8", "arrow-up"},  {"btnExpandMenu9", "arrow-up"},
      {"btnRMK", "cashRegister"},      {"btnHistory", "history"},       {"btnMessages", "big_messages"},
  };
  return pics;
}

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
  static QStringList names;
  names.clear();
  for (const TMainPageRow& p : MainPageRows()) names << p.name;
  return names;
}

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
  TPodrList& PodrList() override { return *form_.PodrList; }
  TUTM& Utm() override { return *form_.UTM; }
  void Refresh(const QString& pageName) override { form_.RefreshPage(pageName); }
  void SelectOrg(const QString& id) override { form_.SelectOrg(id); }
  void ReloadPodrs() override { form_.Init_cbPodr(); }
  void EnableScanner(bool on) override {
    if (form_.Scanner) form_.Scanner->SetEnabled(on);
  }
  void OrgFsrarIdStored(const QString& fsrarId) override {
    form_.Org.FSRAR_ID = fsrarId;
    TMainPage* details = form_.Page(QStringLiteral("tpRekvizity"));
    if (auto* edit = details ? details->findChild<QLineEdit*>(QStringLiteral("edFSRAR_ID")) : nullptr) {
      const QSignalBlocker quiet(edit);
      edit->setText(fsrarId);
    }
  }

 private:
  TMainForm& form_;
};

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
  body->addWidget(MenuPanel);
  MainPanel = new QFrame(central);
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  auto* mainLayout = new QVBoxLayout(MainPanel);
  mainLayout->setContentsMargins(6, 6, 6, 6);
  Notebook = new QStackedWidget(MainPanel);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  mainLayout->addWidget(Notebook);
  BuildPages();
  body->addWidget(MainPanel, 1);
  root->addLayout(body, 1);
  HeadPanel->setParent(central);
  MenuPanel->setParent(central);
  setCentralWidget(central);
  FormCreate();
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::BuildHead() {
  HeadPanel = new QFrame(this);
  HeadPanel->setObjectName(QStringLiteral("HeadPanel"));
  SetPanelColor(HeadPanel, kHeadColor);
  HeadPanel->setFixedHeight(52);
  auto* l = new QHBoxLayout(HeadPanel);
  l->setContentsMargins(8, 4, 8, 4);
  l->setSpacing(6);
  auto makeButton = [this](const char* name, const QString& hint) {
    auto* b = new QToolButton(HeadPanel);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(32, 32));
    b->setFixedSize(42, 42);
    return b;
  };
  btnMessages = makeButton("btnMessages", QStringLiteral("Сообщения"));
  lbOrg = new TMenuLabel(QString(), HeadPanel);
  lbOrg->setObjectName(QStringLiteral("lbOrg"));
  QFont f = lbOrg->font();
  f.setPointSize(f.pointSize() + 3);
  f.setBold(true);
  lbOrg->setFont(f);
  lbOrg->setStyleSheet(QStringLiteral("color: #1f3b5a;"));
  btnHelp = makeButton("btnHelp", QStringLiteral("Информация"));
  btnSettings = makeButton("btnSettings", QStringLiteral("Настройки программы"));
  btnRMK = makeButton("btnRMK", QStringLiteral("Работа с онлайн-кассой"));
  btnHistory = makeButton("btnHistory", QStringLiteral("История изменений"));
  l->addWidget(btnMessages);
  l->addSpacing(6);
  l->addWidget(lbOrg, 1);
  for (auto* b : {btnHelp, btnSettings, btnRMK, btnHistory}) l->addWidget(b);

  auto* org = static_cast<TMenuLabel*>(lbOrg);
  org->OnEnter = [this] { MenuLabelMouseEnter(lbOrg); };
  org->OnLeave = [this] { MenuLabelMouseLeave(lbOrg); };
  connect(btnMessages, &QToolButton::clicked, this, &TMainForm::btnMessagesClick);
  connect(btnSettings, &QToolButton::clicked, this, &TMainForm::btnSettingsClick);
  connect(btnHelp, &QToolButton::clicked, this, &TMainForm::btnHelpClick);
  connect(btnRMK, &QToolButton::clicked, this, &TMainForm::btnRMKClick);
  connect(btnHistory, &QToolButton::clicked, this, &TMainForm::btnHistoryClick);
  org->OnClick = [this] { btnInfoClick(); };
}

QToolButton* TMainForm::MakeExpandButton(QWidget* parent, const QString& name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setFixedSize(kIconButton, kIconButton - 2);
  b->setIconSize(QSize(16, 16));
  connect(b, &QToolButton::clicked, this, [this, b] { btnExpandMenu1Click(b); });
  return b;
}

void TMainForm::BuildMenu() {
  MenuPanel = new QFrame(this);
  MenuPanel->setObjectName(QStringLiteral("MenuPanel"));
  SetPanelColor(MenuPanel, kMenuColor);
  auto* menuLayout = new QHBoxLayout(MenuPanel);
  menuLayout->setContentsMargins(0, 0, 0, 0);
  menuLayout->setSpacing(0);

  TextPanel = MakePanel(MenuPanel, QStringLiteral("TextPanel"), kMenuColor);
  TextPanel->setFixedWidth(230);
  auto* textLayout = new QVBoxLayout(TextPanel);
  textLayout->setContentsMargins(0, 0, 0, 0);
  textLayout->setSpacing(2);
  IconPanel = MakePanel(MenuPanel, QStringLiteral("IconPanel"), kMenuColor);
  IconPanel->setFixedWidth(40);
  auto* iconLayout = new QVBoxLayout(IconPanel);
  iconLayout->setContentsMargins(0, 0, 0, 0);
  iconLayout->setSpacing(2);
  menuLayout->addWidget(TextPanel);
  menuLayout->addWidget(IconPanel);

  for (int gi = 0; gi < int(std::size(MenuGroups)); ++gi) {
    const TMenuGroupRow& group = MenuGroups[gi];
    // The text column: a caption row with its button, then the entries.
    auto* g = MakePanel(TextPanel, QString::fromLatin1(group.textPanel), kMenuColor);
    auto* gl = new QVBoxLayout(g);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(group.captionName ? 1 : 0);
    if (group.captionName) {
      auto* head = MakePanel(g, QString(), kCaptionColor);
      head->setFixedHeight(kCaptionHeight);
      auto* hl = new QHBoxLayout(head);
      hl->setContentsMargins(6, 0, 2, 0);
      auto* cap = new TMenuLabel(QString::fromUtf8(group.caption), head);
      cap->setObjectName(QString::fromLatin1(group.captionName));
      QFont f = cap->font();
      f.setBold(true);
      cap->setFont(f);
      hl->addWidget(cap, 1);
      if (gi == GroupOrg) {
        // The organisations' group does not fold; its button folds the whole menu.
        auto* close = MakeExpandButton(head, QStringLiteral("btnMenuClose"));
        disconnect(close, nullptr, this, nullptr);
        connect(close, &QToolButton::clicked, this, &TMainForm::btnMenuCloseClick);
        hl->addWidget(close);
        cap->OnClick = [this, cap] { MenuLabelClick(cap); };
      } else {
        hl->addWidget(MakeExpandButton(head, QString::fromLatin1(group.textExpand)));
        cap->OnClick = [this, cap] { btnExpandMenu1Click(cap); };
        cap->OnDoubleClick = [this, cap] { btnExpandMenu1Click(cap); };
        cap->OnEnter = [this, cap] { MenuLabelMouseEnter(cap); };
        cap->OnLeave = [this, cap] { MenuLabelMouseLeave(cap); };
      }
      gl->addWidget(head);
    }
    QList<const TMenuRow*> rows;
    for (const TMenuRow& e : menu_)
      if (e.group == gi) rows << &e;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TMenuRow* a, const TMenuRow* b) { return a->textRow < b->textRow; });
    for (const TMenuRow* e : rows) {
      const QString text = QString::fromUtf8(e->caption);
      auto* row = MakePanel(g, e->rowPanel ? QString::fromLatin1(e->rowPanel) : QString(), kMenuColor);
      auto* l = new QHBoxLayout(row);
      l->setContentsMargins(4, 0, 4, 0);
      l->setSpacing(4);
      auto* btn = new QToolButton(row);
      btn->setObjectName(QString::fromLatin1(e->textButton));
      btn->setAutoRaise(true);
      btn->setFixedSize(20, 20);
      btn->setIconSize(QSize(16, 16));
      auto* label = new TMenuLabel(text, row);
      label->setObjectName(QString::fromLatin1(e->label));
      l->addWidget(btn);
      l->addWidget(label, 1);
      row->setMinimumHeight(text.contains('\n') ? 2 * kRowHeight - 4 : kRowHeight);
      gl->addWidget(row);
      label->OnClick = [this, label] { MenuLabelClick(label); };
      label->OnEnter = [this, label] { MenuLabelMouseEnter(label); };
      label->OnLeave = [this, label] { MenuLabelMouseLeave(label); };
      connect(btn, &QToolButton::clicked, this, [this, btn] { MenuLabelClick(btn); });
    }
    if (group.height > 0) g->setFixedHeight(group.height);
    textLayout->addWidget(g);

    // The icon column: the expand button (or the menu's open button), then the entries.
    auto* ig = MakePanel(IconPanel, QString::fromLatin1(group.iconPanel), kMenuColor);
    auto* il = new QVBoxLayout(ig);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    il->setAlignment(Qt::AlignTop);
    auto addIcon = [this, ig, il](const QString& name, const QString& hint) {
      auto* b = new QToolButton(ig);
      b->setObjectName(name);
      b->setToolTip(hint);
      b->setAutoRaise(true);
      b->setFixedSize(kIconButton + 8, kIconButton);
      b->setIconSize(QSize(20, 20));
      il->addWidget(b);
      il->setAlignment(b, Qt::AlignHCenter);
      return b;
    };
    if (group.iconExpand) {
      auto* b = MakeExpandButton(ig, QString::fromLatin1(group.iconExpand));
      il->addWidget(b);
      il->setAlignment(b, Qt::AlignHCenter);
    }
    if (gi == GroupOrg) {
      auto* open = addIcon(QStringLiteral("btnMenuOpen"), QString());
      connect(open, &QToolButton::clicked, this, &TMainForm::btnMenuOpenClick);
    }
    for (const TMenuRow& e : menu_) {
      if (e.group != gi) continue;
      auto* b = addIcon(QString::fromLatin1(e.iconButton), QString::fromUtf8(e.caption).replace('\n', ' '));
      connect(b, &QToolButton::clicked, this, [this, b] { MenuLabelClick(b); });
    }
    if (group.height > 0) ig->setFixedHeight(group.height);
    iconLayout->addWidget(ig);
  }
  textLayout->addStretch(1);
  iconLayout->addStretch(1);
  IconPanel->hide();
}

void TMainForm::BuildPages() {
  for (const TMainPageRow& row : MainPageRows()) {
    TMainPage* page = row.make(*context_);
    Notebook->addWidget(page);
    pages_ << page;
  }
}

void TMainForm::SetButtonGlyphs() {
  QList<std::pair<QString, QString>> pics;
  for (const TMenuRow& e : menu_) {
    pics.append({QString::fromLatin1(e.iconButton), QString::fromLatin1(e.picture)});
    pics.append({QString::fromLatin1(e.textButton), QString::fromLatin1(e.picture)});
  }
  for (const auto& [name, picture] : FramePictures())
    pics.append({QString::fromLatin1(name), QString::fromLatin1(picture)});
  for (const auto& [name, picture] : pics) {
    auto* b = findChild<QToolButton*>(name);
    if (!b) throw Exception(QStringLiteral("Не найден компонент ") + name);
    b->setIcon(ResourceIcon(picture));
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
  if (painted.isValid() && painted.elapsed() < 100) return;
  painted.start();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void TMainForm::FormCreate() {
  InitSiteLinks();
  SetButtonGlyphs();
  // The goods page's scans.
  Scanner = std::make_unique<TScanner>(this, [this](const QString& code) {
    for (TMainPage* page : pages_)
      if (page->UsesScanner()) page->Scanned(code);
  });
  Scanner->SetEnabled(false);
  TSettingsForms::LoadFormSize(this);
  UTM = std::make_unique<TUTM>();
  UTM->OnProgress = [this](const QString& line) { ShowExchangeProgress(*this, line); };
  PodrList = std::make_unique<TPodrList>();
  CreateDefaultTagLayouts();
  LoadListOrders(*dm);
  LoadStoredLayout(this);
}

void TMainForm::InitSiteLinks() {
  for (const char* name : {"Panel9", "Panel2", "Panel21", "Panel47", "Panel48", "btnMakeGroups"})
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setVisible(true);
  if (auto* box = findChild<QGroupBox*>(QStringLiteral("GroupBox3"))) box->setTitle(QStringLiteral("Подразделения"));
  setWindowTitle(QStringLiteral("Зорный Zudidozav"));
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
  IconPanelWidth = IconPanel->width();
  TextPanelWidth = TextPanel->width();
  if (TSettings::GetValue(kSettingMainMenu) == QLatin1String("SHORT"))
    btnMenuCloseClick();
  else
    btnMenuOpenClick();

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
  TProgramRun::SetFirstLaunch(false);
  RefreshPage(QString());
  SetExportCaptions();
  UTM->LoadSettings(QString());
  MainFormReady = true;
  ShowUpdateNews(this);
  if (TSettings::GetBool(kSettingShowMarkirovkaInfo, true)) {
    TFormMarkirovka_info_main info(this);
    ExecDialog(info);
  }
}

void TMainForm::ApplyRights() {
  if (HasRight(RightAdmin)) return;
  auto hide = [this](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (auto* w = findChild<QWidget*>(QString::fromLatin1(n))) w->setVisible(false);
  };
  hide({"btnMessages", "btnSettings"});
  if (!HasRight(RightOrg)) DisableInputs(Notebook->widget(0), true);
  if (!HasRight(RightDecl)) hide({"Panel2", "Panel21"});
  if (!HasRight(RightDoc))
    hide({"Panel23", "Panel25", "Panel24", "Panel26"});
  else if (!HasRight(RightImport))
    hide({"Label_1c", "btn_1c_2", "btn_1c_1"});
  if (!HasRight(RightEgais)) hide({"Panel47", "Panel48"});
  if (!HasRight(RightRmk)) hide({"btnRMK"});
}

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
      Q_EMIT context_->OrgChanged();
    }
    // Asked for the organisation that is current now: an unknown id leaves
    // the previous one, whose key the request carries and under which the
    // answer is stored.
    SetMessagesButton(Org.ID.isEmpty() ? int(smNone) : CheckSiteMessages(Org.ID));
  }
  for (const char* name : {ListName::sqPodr, ListName::sqLic, ListName::sqDecl}) {
    if (TListQuery* list = dm->FindListQuery(QString::fromLatin1(name))) {
      list->Close();
      list->SetParam(QStringLiteral("org"), Org.ID.isEmpty() ? QVariant() : QVariant(Org.ID));
    }
  }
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
    cb->clear();
    cb->addItems(box.fsrarId ? withFsrar : plain);
  }
}

void TMainForm::ResetJournalGrid() { ForPage(this, "tpJournal", [](TMainPage& p) { p.Reset(); }); }
void TMainForm::ResetVedomostGrid() { ForPage(this, "tpVedomost", [](TMainPage& p) { p.Reset(); }); }
void TMainForm::ResetSalesGrid() { ForPage(this, "tpSales", [](TMainPage& p) { p.Reset(); }); }

void TMainForm::btnRMKClick() {
  if (!SettleRmkKpp(Org)) return;
  if (OpenRmk(Org, UTM.get()) && !TProgramRun::IsModeRmk() && TProgramRun::IsRmkUsedAsMain() &&
      AskYesNo(QStringLiteral("Запустить программу в следующий раз в режиме РМК?")))
    TProgramRun::SetModeRmk();
  RefreshPage(QString());
}

void TMainForm::btnHistoryClick() { ShowVersionHistory(this); }

void TMainForm::btnInfoClick() { ShellOpen(OrgSitePageUrl()); }

void TMainForm::btnSaveOrgClick() { ForPage(this, "tpRekvizity", [](TMainPage& p) { p.SaveEdits(); }); }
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

QString TMainForm::CurrentPageName() const { return PageNames().value(Notebook->currentIndex()); }

bool TMainForm::ScannerEnabled() const { return Scanner && Scanner->Enabled(); }

void TMainForm::SetPageIndex(int index) {
  if (index < 0 || index >= Notebook->count() || index == Notebook->currentIndex()) return;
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

void TMainForm::RefreshPage(const QString& pageName) {
  TMainPage* page = Page(pageName.isEmpty() ? CurrentPageName() : pageName);
  if (Scanner) Scanner->SetEnabled(page && page->UsesScanner());
  if (page) page->Refresh();
}

void TMainForm::MenuLabelClick(QObject* sender) {
  if (Notebook->currentIndex() == 0 && RekvChanged() &&
      AskYesNo(QStringLiteral("Изменены реквизиты организации. Записать?"))) {
    btnSaveOrgClick();
    if (RekvChanged()) {
      ShowMsg(QStringLiteral("Не удалось изменить реквизиты организации"));
      return;
    }
  }
  const TMenuRow* entry = EntryOf(menu_, sender ? sender->objectName() : QString());
  if (entry && entry->action) {
    // The action may then show its page as the page's own row does.
    if (!entry->action(*context_, this)) return;
    for (const TMenuRow& e : menu_)
      if (!e.action && qstrcmp(e.page, entry->page) == 0) {
        MenuLabelClick(findChild<QWidget*>(QString::fromLatin1(e.label)));
        break;
      }
    return;
  }
  if (entry) {
    const int target = PageNames().indexOf(QString::fromLatin1(entry->page));
    if (entry->variant >= 0) {
      // The page shows another variant: it refreshes even when it is up.
      if (TMainPage* page = Page(QString::fromLatin1(entry->page))) page->SetMenuVariant(entry->variant);
      if (Notebook->currentIndex() == target) RefreshPage(QString());
    }
    SetPageIndex(target);
  }
  HighlightMenu();
  if (CurrentPageName() == QLatin1String("tpDecls")) ShowHintPage(4, false);
}

void TMainForm::HighlightMenu() {
  for (auto* label : TextPanel->findChildren<QLabel*>()) {
    if (!label->objectName().startsWith(QLatin1String("Label_"))) continue;
    auto* parent = qobject_cast<QFrame*>(label->parentWidget());
    if (parent && parent->palette().color(QPalette::Window) == kMenuHighlight) SetPanelColor(parent, kMenuColor);
  }
  const QString page = CurrentPageName();
  const TMainPage* current = Page(page);
  const int variant = current ? current->MenuVariant() : -1;
  for (const TMenuRow& e : menu_) {
    if (page != QLatin1String(e.page) || e.action || (e.variant >= 0 && e.variant != variant)) continue;
    if (auto* label = TextPanel->findChild<QLabel*>(QString::fromLatin1(e.label))) {
      if (auto* parent = qobject_cast<QFrame*>(label->parentWidget())) SetPanelColor(parent, kMenuHighlight);
      QFont f = label->font();
      f.setUnderline(false);
      label->setFont(f);
    }
    break;
  }
}

void TMainForm::btnExpandMenu1Click(QObject* sender) {
  const QString name = sender ? sender->objectName() : QString();
  for (int gi = 0; gi < int(std::size(MenuGroups)); ++gi) {
    const TMenuGroupRow& g = MenuGroups[gi];
    if (!g.textExpand) continue;
    const QStringList senders{QString::fromLatin1(g.textExpand), QString::fromLatin1(g.iconExpand),
                              QString::fromLatin1(g.captionName)};
    if (!senders.contains(name)) continue;
    QStringList rows;
    for (const TMenuRow& e : menu_)
      if (e.group == gi) rows << QString::fromLatin1(e.rowPanel) << QString::fromLatin1(e.iconButton);
    auto* first = findChild<QWidget*>(rows.first());
    const bool collapse = first && first->isVisibleTo(this);
    for (const QString& row : rows)
      if (auto* w = findChild<QWidget*>(row)) w->setVisible(!collapse);
    for (const char* panel : {g.textPanel, g.iconPanel})
      if (auto* w = findChild<QWidget*>(QString::fromLatin1(panel)))
        w->setFixedHeight(collapse ? kCollapsedHeight : g.height);
    for (const QString& s : senders)
      if (auto* b = findChild<QToolButton*>(s)) SetGroupPicture(b, !collapse);
    return;
  }
}

void TMainForm::SetGroupPicture(QToolButton* button, bool expanded) {
  button->setIcon(ResourceIcon(expanded ? QStringLiteral("arrow-up") : QStringLiteral("arrow-down")));
}

void TMainForm::btnMenuCloseClick() {
  TextPanel->hide();
  IconPanel->show();
  MenuPanel->setFixedWidth(IconPanelWidth > 0 ? IconPanelWidth : IconPanel->width());
}

void TMainForm::btnMenuOpenClick() {
  IconPanel->hide();
  TextPanel->show();
  MenuPanel->setFixedWidth(TextPanelWidth > 0 ? TextPanelWidth : TextPanel->width());
}

void TMainForm::MenuLabelMouseEnter(QObject* sender) {
  if (auto* w = qobject_cast<QWidget*>(sender)) {
    QFont f = w->font();
    f.setUnderline(true);
    w->setFont(f);
  }
}

void TMainForm::MenuLabelMouseLeave(QObject* sender) {
  if (auto* w = qobject_cast<QWidget*>(sender)) {
    QFont f = w->font();
    f.setUnderline(false);
    w->setFont(f);
  }
}

void TMainForm::btnMessagesClick() {
  TFormSiteMessages form(this);
  form.Org = Org;
  ExecDialog(form);
  btnMessages->setIcon(ResourceIcon(HasUnreadSiteMessages(Org.ID) ? QStringLiteral("big_newmessages")
                                                                   : QStringLiteral("big_messages")));
  RefreshPage(QString());
}

void TMainForm::SetMessagesButton(int state) {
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
      event->ignore();
      return;
    }
    FormClose();
  }
  SaveStoredLayout(this);
  QMainWindow::closeEvent(event);
}
