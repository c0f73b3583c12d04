#include "cashdesk/forms/rmk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "cashdesk/cheque_items.h"
#include "cashdesk/forms/bigmessage.h"
#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/keysettings.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/keys.h"
#include "core/misc_codes.h"
#include "core/misc_numbers.h"
#include "core/settings.h"
#include "cashdesk/cpanel.h"
#include "core/forms/ui_qt.h"
#include "core/sound.h"
#include "fiscal/fr_int.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/forms/tipchoice.h"
#include "services/app_exception.h"
#include "services/current_org.h"
#include "services/errorreport.h"
#include "services/forms/scanner_hook.h"
#include "services/forms/update_info.h"
#include "services/program_run.h"
#include "services/users.h"
#include "utm/utm_int.h"

namespace {

const QString kRmk = QStringLiteral("RMK");
const QString kSystem = QStringLiteral("SYSTEM");
const QString kObmen = QStringLiteral("OBMEN");

QString RmkValue(const QString& sub, const QString& name) { return TSettings::GetValue(kRmk, sub, name, QString()); }
bool RmkBool(const QString& name, bool def = false) { return TSettings::GetBool(kRmk, QString(), name, def); }
bool SystemBool(const QString& name) { return TSettings::GetBool(kSystem, QString(), name, false); }


QWidget* Panel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QLabel* Label(QWidget* parent, const char* name, int pixelSize, bool bold = false) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f = l->font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

// The cheque tabs, left-aligned in their panel.
QTabBar* ChequeTabs(QWidget* panel, const char* name) {
  auto* tabs = new QTabBar(panel);
  tabs->setObjectName(QString::fromLatin1(name));
  auto* l = new QHBoxLayout(panel);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(tabs);
  l->addStretch();
  return tabs;
}

// "ЧЕК ВОЗВРАТА" over the grid, shown while the cheque is a return.
QLabel* ReturnLabel(QWidget* parent, const char* name, int pixelSize) {
  QLabel* l = Label(parent, name, pixelSize, true);
  l->setText(QStringLiteral("ЧЕК ВОЗВРАТА"));
  l->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
  l->hide();
  return l;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation and layout

TFormRMK::TFormRMK(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("FormRMK"));
  setWindowTitle(ProductCaption);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 251, 230));  // cream
  setPalette(pal);
  setAutoFillBackground(true);

  Notebook1 = new QStackedWidget(this);
  Notebook1->setObjectName(QStringLiteral("Notebook1"));
  setCentralWidget(Notebook1);
  // The window's size comes from the screen (ApplySettings), never from the
  // larger of the two pages.
  Notebook1->setMinimumSize(1, 1);
  BuildPage1();
  BuildPage2();

  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar"));
  StatusPanel0 = new QLabel(bar);
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  StatusPanel0->setFixedWidth(250);
  StatusPanel1 = new QLabel(bar);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  StatusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bar->addWidget(StatusPanel0);
  bar->addWidget(StatusPanel1, 1);
  setStatusBar(bar);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TFormRMK::Timer1Timer);
  TimerObmen = new QTimer(this);
  TimerObmen->setObjectName(QStringLiteral("TimerObmen"));

  FormCreate();
}

TFormRMK::~TFormRMK() {
  if (ownUtm_) {
    AppExceptionHandler = nullptr;
    delete UTM;
  }
}

QWidget* TFormRMK::OperationColumn(QWidget* parent, const char* name, const QList<int>& tags, int height) {
  QWidget* panel = Panel(parent, name);
  auto* l = new QVBoxLayout(panel);
  l->setContentsMargins(2, 2, 2, 2);
  l->setSpacing(4);
  for (int tag : tags) {
    auto* b = new QToolButton(panel);
    b->setProperty("Tag", tag);
    b->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(tag));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFixedHeight(height);
    b->setIconSize(height >= 110 ? QSize(64, 64) : QSize(32, 32));
    connect(b, &QToolButton::clicked, this, [this, tag] { ProgramButtonClick(tag); });
    l->addWidget(b);
  }
  l->addStretch();
  return panel;
}

QToolButton* TFormRMK::BarButton(QWidget* bar, const char* name, int tag, int height) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setMinimumHeight(height);
  // A tag makes it an operation button; the support buttons have none.
  if (tag >= 0) {
    b->setProperty("Tag", tag);
    connect(b, &QToolButton::clicked, this, [this, tag] { ProgramButtonClick(tag); });
  }
  bar->layout()->addWidget(b);
  return b;
}

void TFormRMK::BuildPage1() {
  Page1 = Panel(Notebook1, "Page1");
  Notebook1->addWidget(Page1);
  auto* root = new QHBoxLayout(Page1);
  root->setContentsMargins(4, 4, 4, 4);

  auto* left = new QVBoxLayout();
  root->addLayout(left, 1);
  PanelTop = Panel(Page1, "PanelTop");
  auto* top = new QHBoxLayout(PanelTop);
  PanelMessages = Panel(PanelTop, "PanelMessages");
  LabelInfo = Label(PanelMessages, "LabelInfo", 20, true);
  LabelInfo->setWordWrap(true);
  (new QVBoxLayout(PanelMessages))->addWidget(LabelInfo);
  PanelItogo = Panel(PanelTop, "PanelItogo");
  auto* itogo = new QVBoxLayout(PanelItogo);
  QLabel* itogoCaption = Label(PanelItogo, "lbItogoCaption", 22);
  itogoCaption->setText(QStringLiteral("ИТОГО:"));
  lbItogo = Label(PanelItogo, "lbItogo", 44, true);
  lbItogo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  stRaschet = Label(PanelItogo, "stRaschet", 20, true);
  stRaschet->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  stRaschet->hide();
  itogo->addWidget(itogoCaption);
  itogo->addWidget(lbItogo);
  itogo->addWidget(stRaschet);
  top->addWidget(PanelMessages, 3);
  top->addWidget(PanelItogo, 1);
  left->addWidget(PanelTop);

  PanelInfo = Panel(Page1, "PanelInfo");
  LabelInfoShort1 = Label(PanelInfo, "LabelInfoShort1", 16, true);
  LabelInfoShort1->setWordWrap(true);
  (new QVBoxLayout(PanelInfo))->addWidget(LabelInfoShort1);
  left->addWidget(PanelInfo);

  PanelCheque1 = Panel(Page1, "PanelCheque1");
  pcCheque1 = ChequeTabs(PanelCheque1, "pcCheque1");
  left->addWidget(PanelCheque1);
  stVozvrat1 = ReturnLabel(Page1, "stVozvrat1", 22);
  left->addWidget(stVozvrat1);
  Grid1 = ChequeGrid(Page1, "Grid1", Cheque1, 125);
  left->addWidget(Grid1, 1);

  PanelItogoShort1 = Panel(Page1, "PanelItogoShort1");
  auto* shortTotals = new QHBoxLayout(PanelItogoShort1);
  stNames1 = Label(PanelItogoShort1, "stNames1", 18);
  stItogo1 = Label(PanelItogoShort1, "stItogo1", 24, true);
  stItogo1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  shortTotals->addWidget(stNames1, 1);
  shortTotals->addWidget(stItogo1);
  left->addWidget(PanelItogoShort1);

  Edit1 = new QLineEdit(Page1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  QFont ef = Edit1->font();
  ef.setPixelSize(24);
  Edit1->setFont(ef);
  left->addWidget(Edit1);

  PanelObmen = Panel(Page1, "PanelObmen");
  MemoObmen = new QPlainTextEdit(PanelObmen);
  MemoObmen->setObjectName(QStringLiteral("MemoObmen"));
  MemoObmen->setReadOnly(true);
  auto* obmen = new QVBoxLayout(PanelObmen);
  obmen->addWidget(MemoObmen);
  auto* obmenButtons = new QHBoxLayout();
  auto* close = new QPushButton(QStringLiteral("Закрыть"), PanelObmen);
  connect(close, &QPushButton::clicked, this, [this] {
    MemoObmen->clear();
    PanelObmen->hide();
  });
  obmenButtons->addStretch();
  obmenButtons->addWidget(new QPushButton(QStringLiteral("Печать"), PanelObmen));
  obmenButtons->addWidget(close);
  obmen->addLayout(obmenButtons);
  PanelObmen->hide();
  left->addWidget(PanelObmen);
  PanelKeyboard = ScreenKeyboard(Page1, "PanelKeyboard", btnCapsLock, btnLayout, Button57, "Button57");
  PanelKeyboard->hide();
  left->addWidget(PanelKeyboard);

  PanelBottom = Panel(Page1, "PanelBottom");
  auto* bottom = new QHBoxLayout(PanelBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto bottomButton = [&](const char* name, int tag) { return BarButton(PanelBottom, name, tag, 40); };
  bottomButton("sbSettings", 20);
  bottomButton("sbKeySetup", 21);
  bottomButton("sbKeyboard", 22);
  sbRus = bottomButton("sbRus", 14);
  sbMainMode = bottomButton("sbMainMode", 25);
  sbAssist = bottomButton("sbAssist", -1);
  connect(sbAssist, &QToolButton::clicked, this, &TFormRMK::sbAssistClick);
  bottom->addStretch();
  bottomButton("sbExit", 24);
  left->addWidget(PanelBottom);

  // Three alternative operation columns; FormResize shows one of them.
  const QList<QList<int>> columns = {{0, 1, 2, 3, 4, 19}, {8, 9, 15, 16, 27, 7}, {17, 18, 26, 23, 6, 5}};
  auto makeColumn = [&](const char* name, const char* prefix, int height) {
    QWidget* column = Panel(Page1, name);
    auto* l = new QHBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
      l->addWidget(OperationColumn(column, QStringLiteral("%1%2").arg(QString::fromLatin1(prefix)).arg(i + 1).toLatin1().constData(),
                                   columns[i], height));
    root->addWidget(column);
    return column;
  };
  PanelButton = makeColumn("PanelButton", "PanelButton", 64);
  PanelButtonLong = makeColumn("PanelButtonLong", "PanelButtonLong", 110);
  PanelButtonSimple = makeColumn("PanelButtonSimple", "PanelButtonSimple", 80);
  PanelButtonLong->hide();
  PanelButtonSimple->hide();
}

void TFormRMK::BuildPage2() {
  Page2DontScale = Panel(Notebook1, "Page2DontScale");
  Notebook1->addWidget(Page2DontScale);
  auto* root = new QHBoxLayout(Page2DontScale);
  root->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout();
  root->addLayout(left, 1);

  LabelInfoShort2 = Label(Page2DontScale, "LabelInfoShort2", 24, true);
  LabelInfoShort2->setWordWrap(true);
  left->addWidget(LabelInfoShort2);
  PanelCheque2 = Panel(Page2DontScale, "PanelCheque2");
  pcCheque2 = ChequeTabs(PanelCheque2, "pcCheque2");
  left->addWidget(PanelCheque2);
  stVozvrat2 = ReturnLabel(Page2DontScale, "stVozvrat2", 28);
  left->addWidget(stVozvrat2);
  Grid2 = ChequeGrid(Page2DontScale, "Grid2", Cheque2, 150);
  QFont gf = Grid2->font();
  gf.setPixelSize(24);
  Grid2->setFont(gf);
  gf.setPixelSize(18);
  Grid2->horizontalHeader()->setFont(gf);
  left->addWidget(Grid2, 1);
  PanelItogoShort2 = Panel(Page2DontScale, "PanelItogoShort2");
  auto* totals = new QHBoxLayout(PanelItogoShort2);
  stNames2 = Label(PanelItogoShort2, "stNames2", 24);
  stItogo2 = Label(PanelItogoShort2, "stItogo2", 40, true);
  stItogo2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  totals->addWidget(stNames2, 1);
  totals->addWidget(stItogo2);
  left->addWidget(PanelItogoShort2);
  Edit2 = new QLineEdit(Page2DontScale);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  QFont ef = Edit2->font();
  ef.setPixelSize(32);
  Edit2->setFont(ef);
  left->addWidget(Edit2);
  PanelObmen1 = Panel(Page2DontScale, "PanelObmen1");
  PanelObmen1->hide();
  left->addWidget(PanelObmen1);
  PanelKeyboard1 = ScreenKeyboard(Page2DontScale, "PanelKeyboard1", btnCapsLock1, btnLayout1, Button110, "Button110");
  PanelKeyboard1->hide();
  left->addWidget(PanelKeyboard1);

  PanelBottomBig = Panel(Page2DontScale, "PanelBottomBig");
  auto* bottom = new QHBoxLayout(PanelBottomBig);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto bottomButton = [&](const char* name, int tag) { return BarButton(PanelBottomBig, name, tag, 60); };
  bottomButton("sbSettingsBig", 20);
  bottomButton("sbKeyboardBig", 22);
  sbRusBig = bottomButton("sbRusBig", 14);
  sbMainMode1 = bottomButton("sbMainMode1", 25);
  sbAssist1 = bottomButton("sbAssist1", -1);
  connect(sbAssist1, &QToolButton::clicked, this, &TFormRMK::sbAssistClick);
  bottom->addStretch();
  bottomButton("sbExitBig", 24);
  left->addWidget(PanelBottomBig);

  PanelButtonBig = Panel(Page2DontScale, "PanelButtonBig");
  auto* right = new QVBoxLayout(PanelButtonBig);
  right->setContentsMargins(0, 0, 0, 0);
  auto* l = new QHBoxLayout();
  l->setContentsMargins(0, 0, 0, 0);
  const QList<QList<int>> columns = {{0, 1, 2, 4, 19}, {8, 9, 15, 27, 16}, {17, 18, 26, 23, 3}};
  for (int i = 0; i < 3; ++i)
    l->addWidget(OperationColumn(PanelButtonBig, QStringLiteral("PanelButtonBig%1").arg(i + 1).toLatin1().constData(),
                                 columns[i], 120));
  right->addLayout(l, 1);
  right->addWidget(NumberPad(PanelButtonBig));
  root->addWidget(PanelButtonBig);
}

QWidget* TFormRMK::NumberPad(QWidget* parent) {
  // Digits beside the row moves and the input line's own operations, as on a
  // register's keypad; an operation key shows its caption.
  QWidget* pad = Panel(parent, "PanelNumbers");
  auto* grid = new QGridLayout(pad);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(4);
  const QList<QList<int>> keys = {{7, 8, 9, -6}, {4, 5, 6, -5}, {1, 2, 3, -12}, {0, -10, -11, -13}};
  for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
  pad->setMinimumWidth(340);  // room for the longest caption, "стереть"
  for (int r = 0; r < keys.size(); ++r)
    for (int c = 0; c < keys[r].size(); ++c) {
      const int k = keys[r][c];
      auto* b = new QToolButton(pad);
      b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // equal columns
      b->setFixedHeight(64);
      QFont f = b->font();
      f.setPixelSize(k >= 0 || k == -10 ? 28 : 18);
      b->setFont(f);
      if (k >= 0) {
        b->setObjectName(QStringLiteral("btnNum%1").arg(k));
        b->setText(QString::number(k));
        connect(b, &QToolButton::clicked, this, [this, k] { ButtonNumClick(k); });
      } else {
        const int tag = -k;
        b->setObjectName(QStringLiteral("btnPad%1").arg(tag));
        b->setProperty("Tag", tag);
        b->setText(tag == 10 ? QStringLiteral(".") : DefaultKeyTable().at(tag).caption);
        connect(b, &QToolButton::clicked, this, [this, tag] { ProgramButtonClick(tag); });
      }
      grid->addWidget(b, r, c);
    }
  return pad;
}

void TFormRMK::FormCreate() {
  // The operation table with this form's handlers; the cheque operations
  // that are not built yet do nothing.
  QList<TKS> table = DefaultKeyTable();
  const QHash<int, std::function<void()>> handlers{
      {0, [this] { OpAmount(); }},
      {1, [this] { OpPrice(); }},
      {2, [this] { OpStorno(); }},
      {3, [this] { OpReturn(); }},
      {4, [this] { OpCancelCheque(); }},
      {5, [this] { OpDown(); }},
      {6, [this] { OpUp(); }},
      {7, [this] { OpContact(); }},
      {8, [this] { OpPayCash(); }},
      {9, [this] { OpPayCard(); }},
      {10, [this] { OpPoint(); }},
      {11, [this] { OpClear(); }},
      {12, [this] { OpBackspace(); }},
      {13, [this] { EnterInput(); }},
      {14, [this] { SwitchKeyboardLayout(); }},
      {15, [this] { ToggleMarkInput(); }},
      {16, [this] { OpDrawer(); }},
      {17, [this] { CashIncome(); }},
      {18, [this] { CashOutcome(); }},
      {19, [this] { OpChooseGoods(); }},
      {20, [this] { OpenSettings(); }},
      {21, [this] { ToggleButtonSetup(); }},
      {22, [this] { ToggleScreenKeyboard(); }},
      {23, [this] { ZReport(); }},
      {24, [this] { ExitWorkplace(); }},
      {25, [this] { RestartInMainMode(); }},
      {26, [this] { XReport(); }},
      {27, [this] { OpDiscount(); }},
  };
  for (int i = 0; i < table.size(); ++i) table[i].handler = handlers.value(i, [] {});
  KeySetting = std::make_unique<TKeySetting>(table, table.size() - 1);

  // The large page names two buttons differently.
  for (QToolButton* b : findChildren<QToolButton*>()) {
    const int tag = b->property("Tag").toInt();
    if (!b->property("Tag").isValid()) continue;
    const bool big = Page2DontScale->isAncestorOf(b);
    if (tag == 15) b->setText(big ? QStringLiteral("марка") : QStringLiteral("алкоголь"));
    if (tag == 27) b->setText(big ? QStringLiteral("скидка") : QStringLiteral("скидки"));
  }

  Notebook1->setCurrentIndex(0);
  ActiveEdit = Edit1;
  ActiveGrid = Grid1;
  ActiveCheque = Cheque1;
  ActiveChequeTabs = pcCheque1;
  ActiveChequePanel = PanelCheque1;
  ActiveItogo = stItogo1;
  ActiveItogoNames = stNames1;
  ActiveInfoShort = LabelInfoShort1;
  ActiveItogoShort = PanelItogoShort1;
  UTM = nullptr;
  SetScreenKeyboardLayout(3);

  for (QLineEdit* e : {Edit1, Edit2}) e->installEventFilter(this);
  for (QTabBar* tabs : {pcCheque1, pcCheque2})
    connect(tabs, &QTabBar::currentChanged, this, [this, tabs](int index) {
      if (tabs != ActiveChequeTabs || index < 0 || tabs->tabData(index).toInt() == CurrentCheque) return;
      // The tab bar has no veto of its own: a refused change goes back.
      if (!pcCheque1Changing()) {
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(CurrentCheque - 1);
        return;
      }
      pcCheque1Change(index);
    });
}

void TFormRMK::SelectScreenVariant(int layout) {
  if (layout != 1 && layout != 2) return;
  const bool large = layout == 2;
  Notebook1->setCurrentIndex(large ? 1 : 0);
  ActiveEdit = large ? Edit2 : Edit1;
  ActiveGrid = large ? Grid2 : Grid1;
  ActiveCheque = large ? Cheque2 : Cheque1;
  // A return cheque stays marked on the page now shown.
  stVozvrat1->setVisible(!large && ReturnCheque);
  stVozvrat2->setVisible(large && ReturnCheque);
  ActiveChequeTabs = large ? pcCheque2 : pcCheque1;
  ActiveChequePanel = large ? PanelCheque2 : PanelCheque1;
  ActiveItogo = large ? stItogo2 : stItogo1;
  ActiveItogoNames = large ? stNames2 : stNames1;
  ActiveInfoShort = large ? LabelInfoShort2 : LabelInfoShort1;
  ActiveItogoShort = large ? PanelItogoShort2 : PanelItogoShort1;
}

int TFormRMK::DesignSize(int pixels) const {
  const double dpi = screen() ? screen()->logicalDotsPerInch() : 0;
  if (!RmkScaled() || dpi == 0) return pixels;
  return int(std::lround(pixels * 96.0 / dpi));
}

void TFormRMK::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (resizeAttached_) FormResize();
}

void TFormRMK::FormResize() {
  if (Notebook1->currentIndex() != 0) return;
  const int w = DesignSize(width()), h = DesignSize(height());
  const bool small = w < 900 || h < 700;
  QFont f = Grid1->font();
  f.setPointSize(small ? 12 : 16);
  Grid1->setFont(f);
  PanelTop->setVisible(!small);
  PanelInfo->setVisible(small);
  PanelButtonSimple->setVisible(SimpleInterface);
  if (SimpleInterface) {
    PanelButton->hide();
    PanelButtonLong->hide();
    return;
  }
  const int topHeight = small ? 0 : DesignSize(PanelTop->sizeHint().height());
  const bool shortColumn = h < (small ? 740 : topHeight + 740);
  PanelButton->setVisible(shortColumn);
  PanelButtonLong->setVisible(!shortColumn);
}

// ---------------------------------------------------------------------------
// Start

TFormRMK* FormRMK() {
  static TFormRMK* form = new TFormRMK();
  return form;
}

void TFormRMK::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Once per opening: a change of the window's frame shows it again.
  if (event->spontaneous() || started_) return;
  started_ = true;
  closing_ = false;
  FormShow();
}

void TFormRMK::FormShow() {
  if (!OpenedFromMain) {
    if (!ownUtm_) {
      UTM = new TUTM();
      ownUtm_ = true;
    }
    const QString orgId = TSettings::GetValue(QStringLiteral("FormRMK"), QString(), QStringLiteral("ORG"), QString());
    TQueryPtr q;
    if (!orgId.isEmpty()) q = dm->OpenSQLFmt("SELECT * FROM ORG WHERE ID=%s", {orgId});
    if (!q || q->IsEmpty()) q = dm->OpenSQL("SELECT * FROM ORG");
    if (!q->IsEmpty()) {
      dm->ReadOrg(*q, Org);
      CurrentOrgUuid = BytesToGUID(q->FieldByName(QStringLiteral("uuid")).AsBlob());
      CurrentOrgName = Org.NAME;
    }
    if (Org.ID.isEmpty()) {
      TFormOrgCreate create(this);
      create.ExitOnCancel = true;
      if (TFormOrgCreate::Play)
        TFormOrgCreate::Play(create);
      else
        create.exec();
      if (create.Org.ID.isEmpty()) {
        closing_ = true;
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
      }
      Org = create.Org;
    }
    if (TProgramRun::IsFirstLaunch()) TProgramRun::SetFirstLaunch(false);
    sbMainMode->show();
    sbMainMode1->show();

    int type = TSettings::GetInt(kSettingFrType, -1);
    if (type == -1) {
      // The settings window is an administrator's; for anyone else it counts
      // as not confirmed.
      const int chosen = ChooseFRType();
      type = HasRight(RightAdmin) && ShowRmkSettings(Org, chosen) ? TSettings::GetInt(kSettingFrType, -1) : int(frDemo);
    }
    bool ok = false;
    if (type >= frDemo && type <= frList)
      ok = ConnectByType(type);
    else
      SendErrorReportText(QStringLiteral("fr_type"), QString::number(type));
    if (!ok) {
      if (Ask(QStringLiteral("Перезапустить программу в основном режиме?"))) {
        TProgramRun::SetModeEgais();
        (void)TProgramRun::RestartProgram(10);
      }
      closing_ = true;
      resize(width(), 0);
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
      return;
    }
    AppExceptionHandler = [this](QObject* sender, const std::exception& e) { AppException(sender, e); };
    UTM->LoadSettings(QString());
  } else {
    sbMainMode->hide();
    sbMainMode1->hide();
  }

  Scanner = std::make_unique<TScanner>(
      this, [this](const QString& code) { AddScannedCode(code); },
      [this](QObject*, int& key, Qt::KeyboardModifiers modifiers) { FormKeyDown(key, modifiers); });
  if (TCPanel::IsJoined() && UTM) SyncControlPanel(*UTM);
  ApplySettings();
  Timer1Timer();
  Timer1->start();
  if (!IsScannerConfigured()) {
    (void)ShowScannerSetup(true, true);
    Scanner->SetEnabled(RmkValue(QString(), QStringLiteral("SCANNER_OFF")) != QLatin1String("1"));
  }
  ShowUpdateNews(this);
}

void TFormRMK::ApplySettings() {
  if (Scanner) Scanner->SetEnabled(RmkValue(QString(), QStringLiteral("SCANNER_OFF")) != QLatin1String("1"));
  CheckDoubleControl = SystemBool(QStringLiteral("EGAIS_DOUBLE_CONTROL"));
  CheckMu = SystemBool(QStringLiteral("EGAIS_CHECK_MU"));
  CheckRest = SystemBool(QStringLiteral("CHECK_REST"));
  CheckBeer = SystemBool(QStringLiteral("CHECK_BEER"));
  OnlineLookup = SystemBool(QStringLiteral("GEPIR")) && HasRmkRight(QStringLiteral("goods"));
  ConfirmLookup = TSettings::GetBool(kRmk, QStringLiteral("GEPIR"), QStringLiteral("CONFIRM"), false);
  LookupNeedsMark = TSettings::GetBool(kRmk, QStringLiteral("GEPIR"), QStringLiteral("MARK"), false);
  RegisterLabel = QStringLiteral("касса ") + TSettings::GetValue(kSystem, QStringLiteral("CHEQUE"), QStringLiteral("KKM_NUM"), QStringLiteral("1"));
  SimpleInterface = RmkBool(QStringLiteral("SIMPLE_INT"));
  ChooseGoods = RmkBool(QStringLiteral("CHOOSE_GOODS"));
  QueryMarks = RmkBool(QStringLiteral("QUERY_MARKS"));
  VikiCheckConnection = TSettings::GetBool(kRmk, QStringLiteral("VIKI"), QStringLiteral("CHECK_CON"), false);
  UseMrc = RmkBool(QStringLiteral("USE_MRC"));
  LogStorno = RmkBool(QStringLiteral("REG_STORNO")) && !HasRmkRight(QStringLiteral("cancel"));

  const int taxs = TSettings::GetInt(QStringLiteral("FR"), QStringLiteral("VIKI"), QStringLiteral("TAXS"), -1);
  if (taxs >= 0 && taxs <= 5) {
    TaxSystem = MarkTaxSystem = QString::number(taxs);
    MultiTaxSystems = SystemBool(QStringLiteral("MULTI_TAXS"));
    const int markTaxs = TSettings::GetInt(kSystem, QString(), QStringLiteral("MARK_TAXS"), -1);
    if (MultiTaxSystems && markTaxs >= 0 && markTaxs <= 5) MarkTaxSystem = QString::number(markTaxs);
  } else {
    TaxSystem.clear();
    MarkTaxSystem.clear();
    MultiTaxSystems = false;
  }
  // The replies to mark queries are read with the mark queries themselves.
  ShowHotkeys = RmkBool(QStringLiteral("SHOW_BUTTON"));

  QString kpp = RmkValue(QString(), QStringLiteral("KPP"));
  if (!kpp.isEmpty() && kpp != Org.KPP &&
      dm->GetFirstValueFmt("SELECT id FROM podr WHERE org=%s AND kpp=\"%s\"", {Org.ID, kpp}, QString()).isEmpty()) {
    ShowInfoFmt(QStringLiteral("Нет подразделения с указанным в настройках КПП %s. Исправьте КПП или добавьте такое подразделение в основном режиме!"), kpp);
    kpp.clear();
  }
  if (FrType != frList && !RegisterList().IsEmpty()) {
    TFR* fr = RegisterList()[0];
    fr->Org = Org;
    PodrId = dm->GetFirstValueFmt("SELECT id FROM podr WHERE org=%s AND kpp=\"%s\"", {Org.ID, kpp}, QString());
    fr->PODR_ID = PodrId;
  }

  MixedPayments = RmkBool(QStringLiteral("MIXED_PAYMENTS"));
  RegisterEgais = !RmkBool(QStringLiteral("DONT_REGISTER_EGAIS"));
  PlaySound = RmkBool(QStringLiteral("PLAY_SOUND"));

  TimerObmen->stop();
  ExchangeOn = TSettings::GetBool(kRmk, kObmen, QString(), false);
  DirIn.clear();
  DirOut.clear();
  WeightBarcode.clear();
  if (ExchangeOn) {
    DirIn = WithTrailingSlash(RmkValue(kObmen, QStringLiteral("DIR_IN")));
    DirOut = WithTrailingSlash(RmkValue(kObmen, QStringLiteral("DIR_OUT")));
    WeightBarcode = RmkValue(kObmen, QStringLiteral("WEIGHT_BC"));
    TimerObmen->setInterval(TSettings::GetInt(kRmk, kObmen, QStringLiteral("TIMEOUT"), 10) * 1000);
    if (!DirIn.isEmpty()) {
      if (QDir(DirIn).exists())
        TimerObmen->start();
      else
        ShowInfo(QStringLiteral("Не удалось открыть каталог загрузки из учетной программы. Обмен не будет производиться!"));
    }
  }

  const QString assist = RmkValue(QStringLiteral("ASSIST"), QStringLiteral("PATH"));
  for (QToolButton* b : {sbAssist, sbAssist1}) {
    b->setVisible(!assist.isEmpty());
    b->setText(QStringLiteral("поддержка"));
    b->setIcon(QIcon());
    const QString icon = RmkValue(QStringLiteral("ASSIST"), QStringLiteral("ICON"));
    if (!assist.isEmpty() && !icon.isEmpty()) {
      QPixmap pm(icon);
      if (!pm.isNull()) {
        b->setIcon(QIcon(pm));
        b->setText(QString());
      }
    }
  }

  resizeAttached_ = false;
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  const TRmkLayout layout = RmkLayoutFor(TSettings::GetInt(kSettingRmkResolution, -1), s->size());
  SelectScreenVariant(layout.layout);
  if (layout.fullScreen) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The whole screen also where no window manager maximises windows.
    setGeometry(s->availableGeometry());
    setWindowState(Qt::WindowMaximized);
  } else {
    setWindowFlag(Qt::FramelessWindowHint, false);
    setWindowState(Qt::WindowNoState);
    resize(layout.size);
    move(s->geometry().center() - QPoint(layout.size.width() / 2, layout.size.height() / 2));
  }
  if (!isVisible() && !closing_) show();
  resizeAttached_ = true;

  BuildChequeTabs();
  LayoutLabel.clear();
  StatusPanel1->setText(RmkOrgText(Org));
  UpdateButtonCaptions(true);
  FormResize();
  // The parked cheque comes back; without one the cheque is empty.
  InputMode = -1;
  SetInputMode(LoadParkedCheque() ? 2 : 0);
  ResumeUnsavedCheque(true);
}

void TFormRMK::Timer1Timer() {
  StatusPanel0->setText(RmkClockText(QDateTime::currentDateTime()));
  const int active = KeyboardLayouts().Active();
  QString label = LayoutLabel;
  if (active == 1049) label = QStringLiteral("РУС");
  if (active == 1033) label = QStringLiteral("ENGL");
  if (label != LayoutLabel) {
    LayoutLabel = label;
    QToolButton* b = Notebook1->currentIndex() == 0 ? sbRus : sbRusBig;
    if (ShowHotkeys) {
      b->setIcon(QIcon());
      b->setText(b->text().section(QStringLiteral("~~"), 0, 0) + QStringLiteral("~~") + label);
    } else {
      const bool big = b->height() >= 110;
      b->setText(label);
      b->setIcon(Picture((label == QStringLiteral("РУС") ? QStringLiteral("rus") : QStringLiteral("engl")) +
                             (big ? QStringLiteral("64") : QString())));
    }
  }
  // The screen keyboard follows the system layout and Caps Lock, unless it shows symbols.
  if (KeyboardState <= 3 && (active == 1049 || active == 1033)) {
    const int state = (active == 1049 ? 2 : 0) + (KeyboardLayouts().CapsLock() ? 0 : 1);
    if (state != KeyboardState) SetScreenKeyboardLayout(state);
  }
}

void TFormRMK::AppException(QObject* sender, const std::exception& e) {
  if (HandleAppException)
    HandleAppException(sender, e, {[this](const QString& t) { ShowInfo(t); }, [this](const QString& t) { return Ask(t); }});
}

void TFormRMK::closeEvent(QCloseEvent* event) {
  // A cheque left unstored is tried again when the window opens next.
  UnsavedCheque = false;
  started_ = false;
  Timer1->stop();
  TimerObmen->stop();
  Scanner.reset();
  QMainWindow::closeEvent(event);
  Q_EMIT Closed();
}

bool OpenRmk(const TOrg& org, TUTM* utm) {
  TFormRMK* form = FormRMK();
  form->Org = org;
  form->OpenedFromMain = true;
  form->UTM = utm;
  int type = TSettings::GetInt(kSettingFrType, -1);
  if (type == -1) {
    const int chosen = ChooseFRType();
    // Settings of the workplace are an administrator's.
    if (chosen != -1 && !(HasRight(RightAdmin) && ShowRmkSettings(org, chosen))) return false;
    if (chosen != -1) type = TSettings::GetInt(kSettingFrType, -1);
  }
  static const char* const kFailures[] = {
      nullptr,
      "Не удалось инициализировать кассу Штрих-М. Перейти в форму настроек?",
      "Не удалось инициализировать кассу Viki. Перейти в форму настроек?",
      "Не удалось инициализировать кассу Атол. Перейти в форму настроек?",
      "Не удалось инициализировать windows-printer. Перейти в форму настроек?",
      "Не удалось инициализировать кассы. Перейти в форму настроек?"};
  if (type < frDemo || type > frList) {
    form->ShowInfo(QStringLiteral("В настройках неверно указан вид кассы!"));
    TSettings::SetValue(kSettingFrType, QStringLiteral("-1"));
    return false;
  }
  if (!form->ConnectByType(type)) {
    if (kFailures[type] && form->Ask(QString::fromUtf8(kFailures[type]))) (void)form->OpenRegisterSettings(type);
    return false;
  }
  if (RegisterList().IsEmpty()) {
    form->ShowInfo(QStringLiteral("Не удалось инициализировать онлайн-кассу!"));
    SendErrorReportText(QStringLiteral("3013:"), QString::number(type));
    return false;
  }
  // Shown modally: the accounting window waits until the workplace closes.
  form->setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  QObject::connect(form, &TFormRMK::Closed, &loop, &QEventLoop::quit);
  form->show();
  loop.exec();
  form->setWindowModality(Qt::NonModal);
  return true;
}
