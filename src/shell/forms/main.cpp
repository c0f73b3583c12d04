#include "shell/forms/main.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "cashdesk/forms/markirovka_info_main.h"
#include "cashdesk/tags.h"
#include "core/dbase.h"
#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/forms/misc_forms.h"
#include "core/keys.h"
#include "core/misc.h"
#include "core/settings.h"
#include "core/forms/settings_forms.h"
#include "decl/forms/checkinfo.h"
#include "refbooks/forms/orgchoice.h"
#include "shell/forms/application.h"
#include "shell/forms/hint.h"
#include "shell/forms/start_zorny.h"
#include "shell/forms/scanner_hook.h"
#include "shell/users.h"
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

// The four collapsible groups: senders, rows and buttons, panels and the
// expanded height.
struct TMenuGroup {
  QStringList senders;
  QStringList rows;
  QStringList panels;
  int height;
};

const QList<TMenuGroup>& MenuGroups() {
  static const QList<TMenuGroup> groups = {
      {{"btnExpandMenu2", "btnExpandMenu6", "st_ExpandMenu2"},
       {"Panel75", "Panel_check", "btn_decl_1", "btn_check_1"},
       {"Panel21", "Panel2"},
       72},
      {{"btnExpandMenu3", "btnExpandMenu7", "st_ExpandMenu3"},
       {"Panel72", "Panel73", "Panel74", "btn_postav_1", "btn_proizv_1", "btn_goods_1"},
       {"Panel22", "Panel3"},
       96},
      {{"btnExpandMenu4", "btnExpandMenu8", "st_ExpandMenu4"},
       {"Panel68", "Panel69", "Panel70", "Panel71", "btn_doc_all_1", "btn_doc_zakup_1", "btn_doc_sales_1",
        "btn_doc_other_1"},
       {"Panel23", "Panel25"},
       128},
      {{"btnExpandMenu5", "btnExpandMenu9", "st_ExpandMenu5"},
       {"Panel62", "Panel63", "Panel64", "Panel65", "btn_journal_1", "btn_vedomost_1", "btn_rep_sales_1",
        "btn_1c_1"},
       {"Panel24", "Panel26"},
       142},
  };
  return groups;
}

// The pictures of the frame's own buttons; the pages give theirs.
const QList<std::pair<const char*, const char*>>& FramePictures() {
  static const QList<std::pair<const char*, const char*>> pics = {
      {"btn_goods_1", "barcode1"},        {"btn_goods_2", "barcode1"},
      {"btnMenuOpen", "plus"},            {"btnMenuClose", "minus"},
      {"btn_choice_org_1", "open"},       {"btn_choice_org_2", "open"},
      {"btn_edit_org_1", "rekv"},         {"btn_edit_org_2", "rekv"},
      {"btn_decl_1", "decl"},             {"btn_decl_2", "decl"},
      {"btn_check_1", "check"},           {"btn_check_2", "check"},
      {"btn_postav_1", "postav"},         {"btn_postav_2", "postav"},
      {"btn_proizv_1", "proizv"},         {"btn_proizv_2", "proizv"},
      {"btn_doc_all_1", "all_doc"},       {"btn_doc_all_2", "all_doc"},
      {"btn_doc_zakup_1", "purchase_doc"}, {"btn_doc_zakup_2", "purchase_doc"},
      {"btn_doc_sales_1", "sales_doc"},   {"btn_doc_sales_2", "sales_doc"},
      {"btn_doc_other_1", "other_doc"},   {"btn_doc_other_2", "other_doc"},
      {"btn_egais1", "egais"},            {"btn_egais2", "egais"},
      {"btn_journal_1", "journal"},       {"btn_journal_2", "journal"},
      {"btn_vedomost_1", "vedomost"},     {"btn_vedomost_2", "vedomost"},
      {"btn_rep_sales_1", "sales"},       {"btn_rep_sales_2", "sales"},
      {"btn_1c_1", "1c"},                 {"btn_1c_2", "1c"},
      {"btnSettings", "settings"},        {"btnHelp", "big_info"},
      {"btnExpandMenu2", "arrow-up"},     {"btnExpandMenu3", "arrow-up"},
      {"btnExpandMenu4", "arrow-up"},     {"btnExpandMenu5", "arrow-up"},
      {"btnExpandMenu6", "arrow-up"},     {"btnExpandMenu7", "arrow-up"},
      {"btnExpandMenu8", "arrow-up"},     {"btnExpandMenu9", "arrow-up"},
      {"btnRMK", "cashRegister"},         {"btnHistory", "history"},
      {"btnMessages", "big_messages"},
  };
  return pics;
}

const QStringList kExportButtons = {"btnExcelProizv", "btnExcelDoc", "btnExcelTTN1", "btnExcelPostav",
                                    "btnExcelTTS",    "btnExcelTTN", "btnExcel1",    "btnExcel2",
                                    "btnExcel3",      "btnExcel4",   "btnExcelGoods", "btnExcel5",
                                    "btnExcelMU"};

}  // namespace

const QStringList& TMainForm::PageNames() {
  static const QStringList names = {"tpRekvizity", "tpDecls",   "tpCheck",    "tpPostav",
                                    "tpProizv",    "tpDocs",    "tpGoods",    "tpJournal",
                                    "tpVedomost",  "tpSales",   "tp1C",       "tpEgais"};
  return names;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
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

TMenuLabel* TMainForm::AddMenuEntry(QWidget* group, const QString& rowPanel, const QString& labelName,
                                    const QString& text, const QString& buttonName) {
  auto* row = MakePanel(group, rowPanel, kMenuColor);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(4, 0, 4, 0);
  l->setSpacing(4);
  auto* btn = new QToolButton(row);
  btn->setObjectName(buttonName);
  btn->setAutoRaise(true);
  btn->setFixedSize(20, 20);
  btn->setIconSize(QSize(16, 16));
  auto* label = new TMenuLabel(text, row);
  label->setObjectName(labelName);
  l->addWidget(btn);
  l->addWidget(label, 1);
  row->setMinimumHeight(text.contains('\n') ? 2 * kRowHeight - 4 : kRowHeight);
  group->layout()->addWidget(row);
  label->OnClick = [this, label] { MenuLabelClick(label); };
  label->OnEnter = [this, label] { MenuLabelMouseEnter(label); };
  label->OnLeave = [this, label] { MenuLabelMouseLeave(label); };
  connect(btn, &QToolButton::clicked, this, [this, btn] { MenuLabelClick(btn); });
  return label;
}

QToolButton* TMainForm::AddIconButton(QWidget* group, const QString& name, const QString& hint) {
  auto* b = new QToolButton(group);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setAutoRaise(true);
  b->setFixedSize(kIconButton + 8, kIconButton);
  b->setIconSize(QSize(20, 20));
  group->layout()->addWidget(b);
  group->layout()->setAlignment(b, Qt::AlignHCenter);
  connect(b, &QToolButton::clicked, this, [this, b] { MenuLabelClick(b); });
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

  // A text-column group: a caption row with its button, then the entries.
  auto textGroup = [this, textLayout](const char* panel, const char* captionName, const QString& caption,
                                      const char* buttonName, int height) {
    auto* g = MakePanel(TextPanel, QString::fromLatin1(panel), kMenuColor);
    auto* gl = new QVBoxLayout(g);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(1);
    auto* head = MakePanel(g, QString(), kCaptionColor);
    head->setFixedHeight(kCaptionHeight);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(6, 0, 2, 0);
    auto* cap = new TMenuLabel(caption, head);
    cap->setObjectName(QString::fromLatin1(captionName));
    QFont f = cap->font();
    f.setBold(true);
    cap->setFont(f);
    hl->addWidget(cap, 1);
    if (buttonName) {
      auto* b = MakeExpandButton(head, QString::fromLatin1(buttonName));
      hl->addWidget(b);
    }
    gl->addWidget(head);
    if (height > 0) g->setFixedHeight(height);
    textLayout->addWidget(g);
    return std::make_pair(g, cap);
  };
  auto iconGroup = [this, iconLayout](const char* panel, const char* expandName, int height) {
    auto* g = MakePanel(IconPanel, QString::fromLatin1(panel), kMenuColor);
    auto* gl = new QVBoxLayout(g);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(0);
    gl->setAlignment(Qt::AlignTop);
    if (expandName) {
      auto* b = MakeExpandButton(g, QString::fromLatin1(expandName));
      gl->addWidget(b);
      gl->setAlignment(b, Qt::AlignHCenter);
    }
    if (height > 0) g->setFixedHeight(height);
    iconLayout->addWidget(g);
    return g;
  };

  // Organisations.
  auto [orgs, orgCaption] = textGroup("Panel7", "Label_choice_org1", QStringLiteral("Наши организации"),
                                      "btnMenuClose", 0);
  orgCaption->OnClick = [this, c = orgCaption] { MenuLabelClick(c); };
  AddMenuEntry(orgs, QString(), "Label_choice_org", QStringLiteral("Выбрать другую"), "btn_choice_org_2");
  AddMenuEntry(orgs, QString(), "Label_edit_org", QStringLiteral("Изменить реквизиты"), "btn_edit_org_2");
  auto* icOrgs = iconGroup("Panel1", nullptr, 0);
  auto* open = AddIconButton(icOrgs, "btnMenuOpen", QString());
  disconnect(open, nullptr, this, nullptr);
  connect(open, &QToolButton::clicked, this, &TMainForm::btnMenuOpenClick);
  AddIconButton(icOrgs, "btn_edit_org_1", QStringLiteral("Изменить реквизиты"));
  AddIconButton(icOrgs, "btn_choice_org_1", QStringLiteral("Выбрать другую"));
  connect(findChild<QToolButton*>("btnMenuClose"), &QToolButton::clicked, this, &TMainForm::btnMenuCloseClick);

  // Declarations.
  auto [decl, declCap] =
      textGroup("Panel21", "st_ExpandMenu2", QStringLiteral("Декларации"), "btnExpandMenu2", 72);
  AddMenuEntry(decl, "Panel_check", "Label_check", QStringLiteral("Проверка формата XML"), "btn_check_2");
  AddMenuEntry(decl, "Panel75", "Label_decl", QStringLiteral("Работа с декларациями"), "btn_decl_2");
  auto* icDecl = iconGroup("Panel2", "btnExpandMenu6", 72);
  AddIconButton(icDecl, "btn_check_1", QStringLiteral("Проверка формата XML"));
  AddIconButton(icDecl, "btn_decl_1", QStringLiteral("Работа с декларациями"));

  // Reference books.
  auto [refs, refsCap] =
      textGroup("Panel22", "st_ExpandMenu3", QStringLiteral("Справочники"), "btnExpandMenu3", 96);
  AddMenuEntry(refs, "Panel72", "Label_postav", QStringLiteral("Поставщики"), "btn_postav_2");
  AddMenuEntry(refs, "Panel73", "Label_proizv", QStringLiteral("Производители"), "btn_proizv_2");
  AddMenuEntry(refs, "Panel74", "Label_goods", QStringLiteral("Товары"), "btn_goods_2");
  auto* icRefs = iconGroup("Panel3", "btnExpandMenu7", 96);
  AddIconButton(icRefs, "btn_postav_1", QStringLiteral("Поставщики"));
  AddIconButton(icRefs, "btn_proizv_1", QStringLiteral("Производители"));
  AddIconButton(icRefs, "btn_goods_1", QStringLiteral("Товары"));

  // Primary documents.
  auto [docs, docsCap] =
      textGroup("Panel23", "st_ExpandMenu4", QStringLiteral("Первичные документы"), "btnExpandMenu4", 128);
  AddMenuEntry(docs, "Panel68", "Label_doc_all", QStringLiteral("Все"), "btn_doc_all_2");
  AddMenuEntry(docs, "Panel69", "Label_doc_zakup", QStringLiteral("Закупки"), "btn_doc_zakup_2");
  AddMenuEntry(docs, "Panel70", "Label_doc_other", QStringLiteral("Прочие"), "btn_doc_other_2");
  AddMenuEntry(docs, "Panel71", "Label_doc_sales", QStringLiteral("Продажи"), "btn_doc_sales_2");
  auto* icDocs = iconGroup("Panel25", "btnExpandMenu8", 128);
  AddIconButton(icDocs, "btn_doc_all_1", QStringLiteral("Все"));
  AddIconButton(icDocs, "btn_doc_zakup_1", QStringLiteral("Закупки"));
  AddIconButton(icDocs, "btn_doc_other_1", QStringLiteral("Прочие"));
  AddIconButton(icDocs, "btn_doc_sales_1", QStringLiteral("Продажи"));

  // Reports and processing.
  auto [reps, repsCap] =
      textGroup("Panel24", "st_ExpandMenu5", QStringLiteral("Отчеты и обработки"), "btnExpandMenu5", 142);
  AddMenuEntry(reps, "Panel62", "Label_journal", QStringLiteral("Журнал учета алкоголя"), "btn_journal_2");
  AddMenuEntry(reps, "Panel63", "Label_vedomost", QStringLiteral("Оборотная ведомость"), "btn_vedomost_2");
  AddMenuEntry(reps, "Panel64", "Label_rep_sales", QStringLiteral("Продажи"), "btn_rep_sales_2");
  AddMenuEntry(reps, "Panel65", "Label_1c", QStringLiteral("Обмен с кассами, 1С\nи другими программами"),
               "btn_1c_2");
  auto* icReps = iconGroup("Panel26", "btnExpandMenu9", 142);
  AddIconButton(icReps, "btn_journal_1", QStringLiteral("Журнал учета алкоголя"));
  AddIconButton(icReps, "btn_vedomost_1", QStringLiteral("Оборотная ведомость"));
  AddIconButton(icReps, "btn_rep_sales_1", QStringLiteral("Продажи"));
  AddIconButton(icReps, "btn_1c_1", QStringLiteral("Обмен с кассами, 1С и другими программами"));

  // EGAIS: a single entry without a caption row.
  auto* egais = MakePanel(TextPanel, QStringLiteral("Panel47"), kMenuColor);
  auto* el = new QVBoxLayout(egais);
  el->setContentsMargins(0, 0, 0, 0);
  AddMenuEntry(egais, QString(), "Label_egais", QStringLiteral("ЕГАИС"), "btn_egais2");
  textLayout->addWidget(egais);
  auto* icEgais = iconGroup("Panel48", nullptr, 0);
  AddIconButton(icEgais, "btn_egais1", QStringLiteral("ЕГАИС"));

  for (auto* cap : {declCap, refsCap, docsCap, repsCap}) {
    cap->OnClick = [this, cap] { btnExpandMenu1Click(cap); };
    cap->OnDoubleClick = [this, cap] { btnExpandMenu1Click(cap); };
    cap->OnEnter = [this, cap] { MenuLabelMouseEnter(cap); };
    cap->OnLeave = [this, cap] { MenuLabelMouseLeave(cap); };
  }
  textLayout->addStretch(1);
  iconLayout->addStretch(1);
  IconPanel->hide();
}

void TMainForm::BuildPages() {
  for (const QString& name : PageNames()) {
    auto* page = new QWidget(Notebook);
    page->setObjectName(name);
    Notebook->addWidget(page);
  }
  // The warnings of the report pages, shown until a report is built.
  const QStringList reportPages = {"tpJournal", "tpVedomost", "tpSales"};
  for (int i = 0; i < reportPages.size(); ++i) {
    auto* page = Notebook->findChild<QWidget*>(reportPages[i]);
    auto* l = new QVBoxLayout(page);
    auto* w = new QLabel(QStringLiteral("Отчет не обновлен. Нажмите Сформировать"), page);
    w->setObjectName(QStringLiteral("lbWarning%1").arg(i + 1));
    w->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    w->hide();
    l->addWidget(w);
    l->addStretch(1);
  }
}

void TMainForm::SetButtonGlyphs() {
  for (const auto& [name, picture] : FramePictures()) {
    auto* b = findChild<QToolButton*>(QString::fromLatin1(name));
    if (!b) throw Exception(QStringLiteral("Не найден компонент ") + QString::fromLatin1(name));
    b->setIcon(ResourceIcon(QString::fromLatin1(picture)));
  }
}

void TMainForm::FormCreate() {
  InitSiteLinks();
  SetButtonGlyphs();
  // The goods page's scans; the page connects its handler when it is built.
  Scanner = std::make_unique<TScanner>(this, [this](const QString& code) { ScannedBarcode = code; });
  Scanner->SetEnabled(false);
  TSettingsForms::LoadFormSize(this);
  UTM = std::make_unique<TUTM>();
  PodrList = std::make_unique<TPodrList>();
  ExchangeGoods = std::make_unique<TNamedStringList>(QStringList{"id", "goods_id", "group_id", "name"});
  CreateDefaultTagLayouts();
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

  if (TSettings::IsFirstLaunch()) {
    TStartForm start(this);
    start.exec();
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
    create.AskTerminate = true;
    create.exec();
    if (create.Org.ID.isEmpty()) {
      QCoreApplication::quit();
      return;
    }
    SelectOrg(create.Org.ID);
  }

  Notebook->setCurrentIndex(0);
  ApplyRights();

  JustShown = true;
  TSettings::SetFirstLaunch(false);
  RefreshPage(QString());
  SetExportCaptions();
  UTM->LoadSettings(QString());
  MainFormReady = true;
  if (TSettings::GetBool(kSettingShowMarkirovkaInfo, true)) {
    TFormMarkirovka_info_main info(this);
    info.exec();
  }
}

void TMainForm::ApplyRights() {
  if (HasRight(QStringLiteral("admin"))) return;
  auto hide = [this](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (auto* w = findChild<QWidget*>(QString::fromLatin1(n))) w->setVisible(false);
  };
  hide({"btnMessages", "btnSettings"});
  if (!HasRight(QStringLiteral("org"))) DisableInputs(Notebook->widget(0), true);
  if (!HasRight(QStringLiteral("decl"))) hide({"Panel2", "Panel21"});
  if (!HasRight(QStringLiteral("doc")))
    hide({"Panel23", "Panel25", "Panel24", "Panel26"});
  else if (!HasRight(QStringLiteral("import")))
    hide({"Label_1c", "btn_1c_2", "btn_1c_1"});
  if (!HasRight(QStringLiteral("egais"))) hide({"Panel47", "Panel48"});
  if (!HasRight(QStringLiteral("rmk"))) hide({"btnRMK"});
}

void TMainForm::SelectOrg(const QString& id) {
  dm->GetOrg(id, Org);
  if (Org.ID.isEmpty()) return;
  CurrentOrgName = Org.NAME;
  CurrentOrgUuid = QUuid::fromString(Org.UUID);
  lbOrg->setText(Org.NAME + " ИНН " + Org.INN);
  RekvChanged = false;
}

void TMainForm::btnSaveOrgClick() {
  // The organisation page writes its details here; nothing to write yet.
}

QString TMainForm::CurrentPageName() const { return PageNames().value(Notebook->currentIndex()); }

bool TMainForm::ScannerEnabled() const { return Scanner && Scanner->Enabled(); }

void TMainForm::SetPageIndex(int index) {
  if (index < 0 || index >= Notebook->count() || index == Notebook->currentIndex()) return;
  PageBeforeShow(index);
  Notebook->setCurrentIndex(index);
}

void TMainForm::PageBeforeShow(int newIndex) {
  const QString name = PageNames().value(newIndex);
  // The exchange page refreshes through its own before-show handler; the
  // scanner still stops, since scans belong to the goods page only.
  if (name == QLatin1String("tp1C")) {
    if (Scanner) Scanner->SetEnabled(false);
    return;
  }
  RefreshPage(name);
}

namespace {

// Moves to the first row whose id equals id; a missing row leaves the cursor
// on the first row.
void LocateId(TQuery& q, const QString& id) {
  q.First();
  const int row = q.RowOf(QStringLiteral("id"), id);
  if (row >= 0) q.MoveTo(row);
}

// Opens the list when it is closed, returning to the remembered row then (or
// on every call with always); true when the list has rows.
bool OpenList(Tdm::TListQuery& q, const QString& locateId, bool always) {
  bool opened = false;
  if (!q.Active()) {
    q.Open();
    opened = true;
  }
  if ((opened || always) && !locateId.isEmpty()) LocateId(q, locateId);
  return !q.IsEmpty();
}

// The organisation's lists take the current organisation when they open.
void OpenOrgList(Tdm::TListQuery& q, const QString& orgId) {
  if (q.Active()) return;
  q.SetParam(QStringLiteral("org"), orgId.isEmpty() ? QVariant() : QVariant(orgId));
  q.Open();
}

}  // namespace

void TMainForm::RefreshPage(const QString& pageName) {
  const QString name = pageName.isEmpty() ? CurrentPageName() : pageName;
  if (Scanner) Scanner->SetEnabled(name == QLatin1String("tpGoods"));

  auto enable = [this](std::initializer_list<const char*> names, bool on) {
    for (const char* n : names)
      if (auto* w = findChild<QWidget*>(QString::fromLatin1(n))) w->setEnabled(on);
  };
  auto showWarning = [this](const char* label, bool made) {
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(label))) w->setVisible(!made);
  };
  if (name == QLatin1String("tpRekvizity")) {
    OpenOrgList(dm->ListQuery("sqPodr"), Org.ID);
    OpenOrgList(dm->ListQuery("sqLic"), Org.ID);
    const bool org = HasRight(QStringLiteral("org"));
    enable({"btnAddPodr", "btnAddLic"}, !Org.ID.isEmpty() && org);
    enable({"btnEditPodr", "btnDeletePodr", "btnMovePodr"}, !dm->ListQuery("sqPodr").IsEmpty() && org);
    enable({"btnEditLic", "btnDeleteLic"}, !dm->ListQuery("sqLic").IsEmpty() && org);
  } else if (name == QLatin1String("tpDecls")) {
    Button1Click();
    if (!dm->ListQuery("sqDecl").Active()) {
      OpenOrgList(dm->ListQuery("sqDecl"), Org.ID);
      if (!DeclLocateId.isEmpty()) LocateId(dm->ListQuery("sqDecl"), DeclLocateId);
    }
    enable({"btnEditDecl", "btnDeleteDecl", "btnImportDecl", "btnExportDecl", "btnMakeDecl1", "btnPrintDecl",
            "btnAddXml"},
           !dm->ListQuery("sqDecl").IsEmpty());
  } else if (name == QLatin1String("tpPostav")) {
    enable({"btnEditPostav", "btnDeletePostav", "btnFindPostav", "btnMergePostav"},
           OpenList(dm->ListQuery("sqPostav"), PostavLocateId, false));
  } else if (name == QLatin1String("tpProizv")) {
    enable({"btnEditProizv", "btnDeleteProizv", "btnFindProizv", "btnMergeProizv"},
           OpenList(dm->ListQuery("sqProizv"), ProizvLocateId, false));
  } else if (name == QLatin1String("tpJournal")) {
    showWarning("lbWarning1", JournalMade);
  } else if (name == QLatin1String("tpVedomost")) {
    showWarning("lbWarning2", VedomostMade);
  } else if (name == QLatin1String("tpSales")) {
    showWarning("lbWarning3", SalesMade);
  } else if (name == QLatin1String("tpEgais")) {
    UTM->FsrarId.clear();
    UTM->Org = Org;
    SetEgaisPodr(QString());
    ReadUtm(false);
  }
  // The pages' own part: the goods page's group tree, the documents list.
  if (auto it = PageRefreshers.find(name); it != PageRefreshers.end() && it.value()) it.value()();
  if (name == QLatin1String("tpGoods")) {
    // Unlike the other lists, the goods list returns to its remembered row
    // on every refresh.
    enable({"btnEditGoods", "btnDeleteGoods", "btnFindGoods", "btnMergeGoods"},
           OpenList(dm->ListQuery("sqGoods"), GoodsLocateId, true));
    ShowHintPage(19, false);
  }
}

void TMainForm::MenuLabelClick(QObject* sender) {
  if (Notebook->currentIndex() == 0 && RekvChanged &&
      AskYesNo(QStringLiteral("Изменены реквизиты организации. Записать?"))) {
    btnSaveOrgClick();
    if (RekvChanged) {
      ShowMsg(QStringLiteral("Не удалось изменить реквизиты организации"));
      return;
    }
  }
  const QString name = sender ? sender->objectName() : QString();
  QString docLabel;
  int target = -1;
  if (name.contains(QLatin1String("choice_org"))) {
    TFormOrgChoice choice(this);
    choice.OrgId = Org.ID;
    if (choice.exec() == 1) SelectOrg(choice.OrgId);
    MenuLabelClick(findChild<QWidget*>(QStringLiteral("Label_edit_org")));
    return;
  }
  if (name.contains(QLatin1String("check"))) {
    TFormCheckInfo check(this);
    check.exec();
    return;
  }
  static const QList<std::pair<const char*, int>> pages = {
      {"edit_org", 0}, {"decl", 1},     {"postav", 3},    {"proizv", 4},    {"goods", 6},
      {"journal", 7},  {"vedomost", 8}, {"rep_sales", 9}, {"1c", 10},       {"egais", 11}};
  bool found = false;
  for (const auto& [part, index] : pages) {
    if (name.contains(QLatin1String(part))) {
      target = index;
      found = true;
      break;
    }
  }
  if (!found && name.contains(QLatin1String("doc"))) {
    if (name.contains(QLatin1String("all")))
      DocKind = 0;
    else if (name.contains(QLatin1String("zakup")))
      DocKind = 1;
    else if (name.contains(QLatin1String("sales")))
      DocKind = 2;
    else if (name.contains(QLatin1String("other")))
      DocKind = 3;
    if (Notebook->currentIndex() == 5)
      RefreshPage(QString());
    else
      target = 5;
  }
  if (target >= 0) SetPageIndex(target);
  HighlightMenu(docLabel);
  if (Notebook->currentIndex() == 1) ShowHintPage(4, false);
}

void TMainForm::HighlightMenu(const QString&) {
  for (auto* label : TextPanel->findChildren<QLabel*>()) {
    if (!label->objectName().startsWith(QLatin1String("Label_"))) continue;
    auto* parent = qobject_cast<QFrame*>(label->parentWidget());
    if (parent && parent->palette().color(QPalette::Window) == kMenuHighlight) SetPanelColor(parent, kMenuColor);
  }
  static const QStringList docLabels = {"Label_doc_all", "Label_doc_zakup", "Label_doc_sales", "Label_doc_other"};
  static const QStringList labels = {"Label_edit_org", "Label_decl",     "Label_check", "Label_postav",
                                     "Label_proizv",   QString(),        "Label_goods", "Label_journal",
                                     "Label_vedomost", "Label_rep_sales", "Label_1c",   "Label_egais"};
  const int page = Notebook->currentIndex();
  const QString current = page == 5 ? docLabels.value(DocKind) : labels.value(page);
  if (auto* label = TextPanel->findChild<QLabel*>(current)) {
    if (auto* parent = qobject_cast<QFrame*>(label->parentWidget())) SetPanelColor(parent, kMenuHighlight);
    QFont f = label->font();
    f.setUnderline(false);
    label->setFont(f);
  }
}

void TMainForm::btnExpandMenu1Click(QObject* sender) {
  const QString name = sender ? sender->objectName() : QString();
  for (const TMenuGroup& g : MenuGroups()) {
    if (!g.senders.contains(name)) continue;
    auto* first = findChild<QWidget*>(g.rows.first());
    const bool collapse = first && first->isVisibleTo(this);
    for (const QString& row : g.rows)
      if (auto* w = findChild<QWidget*>(row)) w->setVisible(!collapse);
    for (const QString& panel : g.panels)
      if (auto* w = findChild<QWidget*>(panel)) w->setFixedHeight(collapse ? kCollapsedHeight : g.height);
    for (const QString& s : g.senders)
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
  // The vendor messages window comes with its own module.
  RefreshPage(QString());
}

void TMainForm::btnSettingsClick() {
  // The settings window comes with its own module; after it the frame
  // takes the new settings.
  SetExportCaptions();
  RefreshPage(QString());
}

void TMainForm::btnHelpClick() { ShellOpen(HelpUrl); }

void TMainForm::SetExportCaptions() {
  const QString caption = TSettings::GetSpreadsheetCaption();
  for (const QString& name : kExportButtons)
    if (auto* b = findChild<QAbstractButton*>(name)) b->setText(caption);
}

void TMainForm::DBGridPodrKeyDown(QObject* sender, int& key) {
  if (key != VK_RETURN) return;
  key = 0;
  if (auto* view = qobject_cast<QAbstractItemView*>(sender)) Q_EMIT view->doubleClicked(view->currentIndex());
}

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
  if (RekvChanged && AskYesNo(QStringLiteral("Изменены реквизиты организации. Записать?"))) {
    btnSaveOrgClick();
    if (RekvChanged) {
      ShowMsg(QStringLiteral("Не удалось изменить реквизиты организации"));
      return false;
    }
  }
  return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
