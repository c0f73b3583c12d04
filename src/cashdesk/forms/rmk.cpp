/*
 * The workplace window is built once and then brought into working order at each opening. The
 * constructor makes the pages, status bar and timers, and FormCreate attaches the operations;
 * showEvent then runs FormShow once per opening. As the main window, FormShow finds the
 * organisation and connects the register itself, whereas OpenRmk does this before it shows the
 * form. Both ways go on to the scanner, the panel and ApplySettings, which copies the settings
 * into the fields. closeEvent undoes the opening and emits Closed, which ends the event loop
 * OpenRmk waits in.
 */
#include "cashdesk/forms/rmk.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "cashdesk/forms/markirovka_info.h"
#include "cashdesk/forms/rmk_settings.h"
#include "cashdesk/keysettings.h"
#include "cashdesk/workplace.h"
#include "core/forms/ui_qt.h"
#include "core/misc_codes.h"
#include "cashdesk/cpanel.h"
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

}  // namespace

// ---------------------------------------------------------------------------
// Creation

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
  // No interval is set here: ApplySettings sets it and starts the timer only when the exchange is
  // on and its input directory exists.
  connect(TimerObmen, &QTimer::timeout, this, &TFormRMK::TimerObmenTimer);

  // Comes last because it searches the finished pages for buttons and points the active controls
  // at them.
  FormCreate();
}

// Only a client made by FormShow is deleted; one handed over by OpenRmk belongs to the accounting
// window. The exception handler captures this form and the settings window holds the same pointer,
// so both are cleared before the client goes.
TFormRMK::~TFormRMK() {
  if (ownUtm_) {
    AppExceptionHandler = nullptr;
    if (TFormRMK_settings::Utm == UTM) TFormRMK_settings::Utm = nullptr;
    delete UTM;
  }
}

void TFormRMK::FormCreate() {
  // The operation table with this form's handlers; the cheque operations
  // that are not built yet do nothing.
  QList<TKS> table = DefaultKeyTable();
  // The key is the operation's number, which is also its row in the table, so the order of
  // DefaultKeyTable must agree with these numbers.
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
  // A row without an entry gets an empty lambda rather than an empty std::function, which would
  // throw when called.
  for (int i = 0; i < table.size(); ++i) table[i].handler = handlers.value(i, [] {});
  KeySetting = std::make_unique<TKeySetting>(table, table.size() - 1);

  // The large page names two buttons differently.
  for (QToolButton* b : findChildren<QToolButton*>()) {
    const int tag = b->property("Tag").toInt();
    // A button without a Tag reads as 0, which is also the number of the quantity operation, so
    // the property's presence has to be tested separately.
    if (!b->property("Tag").isValid()) continue;
    const bool big = Page2DontScale->isAncestorOf(b);
    if (tag == 15) b->setText(big ? QStringLiteral("марка") : QStringLiteral("алкоголь"));
    if (tag == 27) b->setText(big ? QStringLiteral("скидка") : QStringLiteral("скидки"));
  }

  // The active pointers form one set and must all belong to the page shown; here they match page
  // index 0.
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
      // Three changes are ignored: those of the page not in use, the index -1 of a bar left
      // without tabs, and a move to the cheque already current. The tab's data holds the cheque
      // number.
      if (tabs != ActiveChequeTabs || index < 0 || tabs->tabData(index).toInt() == CurrentCheque) return;
      // The tab bar has no veto of its own: a refused change goes back.
      if (!pcCheque1Changing()) {
        // Without the block, setting the index back would enter this handler again. Cheques count
        // from 1 and tabs from 0, so cheque 3 goes back to tab 2.
        const QSignalBlocker block(tabs);
        tabs->setCurrentIndex(CurrentCheque - 1);
        return;
      }
      pcCheque1Change(index);
    });
}

// ---------------------------------------------------------------------------
// Start

TFormRMK* FormRMK() {
  // The same object serves every opening, so state that must not carry over has to be reset in
  // closeEvent or set anew in FormShow.
  static TFormRMK* form = new TFormRMK();
  return form;
}

void TFormRMK::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Once per opening: a change of the window's frame shows it again.
  if (event->spontaneous() || started_) return;
  // Set before FormShow, because ApplySettings changes window flags, which can hide the window and
  // make it call show() again. That nested event must stop at the check above.
  started_ = true;
  closing_ = false;
  FormShow();
}

void TFormRMK::FormShow() {
  if (!OpenedFromMain) {
    // The client is made once and kept over later openings until the destructor deletes it.
    if (!ownUtm_) {
      UTM = new TUTM();
      ownUtm_ = true;
    }
    TFormRMK_settings::Utm = UTM;
    const QString orgId = TSettings::GetValue(QStringLiteral("FormRMK"), QString(), QStringLiteral("ORG"), QString());
    TQueryPtr q;
    // The organisation remembered in the settings is tried first; when none is stored or its row
    // is gone, the first row of ORG is taken.
    if (!orgId.isEmpty()) q = dm->OpenSQLFmt("SELECT * FROM ORG WHERE ID=%s", {orgId});
    if (!q || q->IsEmpty()) q = dm->OpenSQL("SELECT * FROM ORG");
    if (!q->IsEmpty()) {
      dm->ReadOrg(*q, Org);
      CurrentOrgUuid = BytesToGUID(q->FieldByName(QStringLiteral("uuid")).AsBlob());
      CurrentOrgName = Org.NAME;
    }
    // Still empty means that no organisation was read from the table, so one must be created
    // before the work can go on.
    if (Org.ID.isEmpty()) {
      TFormOrgCreate create(this);
      create.ExitOnCancel = true;
      create.exec();
      if (create.Org.ID.isEmpty()) {
        closing_ = true;
        // Queued, because the show event may come before the application's event loop has started,
        // and a direct quit would then have no effect. closing_ keeps ApplySettings from showing
        // the window again meanwhile.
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
      // The right is tested first, so no settings window opens for anyone else. Without a
      // confirmation this opening goes on with the demo register.
      type = HasRight(RightAdmin) && ShowRmkSettings(Org, chosen) ? TSettings::GetInt(kSettingFrType, -1) : int(frDemo);
    }
    bool ok = false;
    // A type still at -1 after the settings window, or any other number outside the range, is
    // reported and handled below like a failed connection.
    if (type >= frDemo && type <= frList)
      ok = ConnectByType(type);
    else
      SendErrorReportText(QStringLiteral("fr_type"), QString::number(type));
    if (!ok) {
      // The answer only decides whether the program restarts in the main mode; this run ends
      // either way.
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

  // Made before ApplySettings, which switches it on or off by the SCANNER_OFF setting.
  Scanner = std::make_unique<TScanner>(
      this, [this](const QString& code) { AddScannedCode(code); },
      [this](QObject*, int& key, Qt::KeyboardModifiers modifiers) { FormKeyDown(key, modifiers); });
  // Must come before ApplySettings: the panel overwrites local settings, and the fields would
  // otherwise keep the old values until the settings are applied again.
  if (TCPanel::IsJoined() && UTM) SyncControlPanel(*UTM);
  ApplySettings();
  // Called once by hand so that the clock and the layout button are filled before the first tick.
  Timer1Timer();
  Timer1->start();
  if (!IsScannerConfigured()) {
    (void)ShowScannerSetup(true, true);
    // ApplySettings has already run, so whatever the setup changed in SCANNER_OFF has to be
    // applied here.
    Scanner->SetEnabled(RmkValue(QString(), QStringLiteral("SCANNER_OFF")) != QLatin1String("1"));
  }
  ShowUpdateNews(this);
  if (TSettings::GetBool(kSettingRmkShowMarkirovkaInfo, true)) {
    TFormMarkirovka_info info(this);
    ExecDialog(info);
  }
}

// Can run again while the window is open: the timer is stopped and the exchange fields are cleared
// before they are read anew. The register should be connected already, since the organisation and
// subdivision are handed to it here.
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
  UseMrc = RmkBool(QStringLiteral("USE_MRC"));
  // Storno is logged only for a cashier without the "cancel" right; one who has it is not logged
  // even with the setting on.
  LogStorno = RmkBool(QStringLiteral("REG_STORNO")) && !HasRmkRight(QStringLiteral("cancel"));

  const int taxs = TSettings::GetInt(QStringLiteral("FR"), QStringLiteral("VIKI"), QStringLiteral("TAXS"), -1);
  // Only 0 to 5 count as tax systems; anything else clears both fields. With TAXS 1, MULTI_TAXS on
  // and MARK_TAXS 5, ordinary goods get "1" and marked goods "5"; with MARK_TAXS 7 or MULTI_TAXS
  // off, both stay "1".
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
  // A KPP is accepted when it is the organisation's own or belongs to one of its subdivisions. Any
  // other is reported and treated as empty for the lookup below, while the stored setting stays as
  // it is.
  if (!kpp.isEmpty() && kpp != Org.KPP &&
      dm->GetFirstValueFmt("SELECT id FROM podr WHERE org=%s AND kpp=\"%s\"", {Org.ID, kpp}, QString()).isEmpty()) {
    ShowInfoFmt(QStringLiteral("Нет подразделения с указанным в настройках КПП %s. Исправьте КПП или добавьте такое подразделение в основном режиме!"), kpp);
    kpp.clear();
  }
  // In list mode the registers are left untouched and PodrId keeps its earlier value. Otherwise
  // the single register in slot 0 gets the organisation and the subdivision found by KPP, or an
  // empty id when there is none.
  if (FrType != frList && !RegisterList().IsEmpty()) {
    TFR* fr = RegisterList()[0];
    fr->Org = Org;
    PodrId = dm->GetFirstValueFmt("SELECT id FROM podr WHERE org=%s AND kpp=\"%s\"", {Org.ID, kpp}, QString());
    fr->PODR_ID = PodrId;
  }

  MixedPayments = RmkBool(QStringLiteral("MIXED_PAYMENTS"));
  RegisterEgais = !RmkBool(QStringLiteral("DONT_REGISTER_EGAIS"));
  PlaySound = RmkBool(QStringLiteral("PLAY_SOUND"));

  // Stopped first, so that an exchange switched off or moved to a missing directory does not go on
  // with the old timer.
  TimerObmen->stop();
  ExchangeOn = TSettings::GetBool(kRmk, kObmen, QString(), false);
  DirIn.clear();
  DirOut.clear();
  WeightBarcode.clear();
  if (ExchangeOn) {
    DirIn = WithTrailingSlash(RmkValue(kObmen, QStringLiteral("DIR_IN")));
    DirOut = WithTrailingSlash(RmkValue(kObmen, QStringLiteral("DIR_OUT")));
    WeightBarcode = RmkValue(kObmen, QStringLiteral("WEIGHT_BC"));
    // TIMEOUT is in seconds and the timer takes milliseconds: the default 10 becomes 10000.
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
    // The caption and the empty icon are put back first, as an earlier call may have set a
    // picture. The picture replaces the caption only when it really loads.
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

  // Lowered while the frame, size and position change; FormResize is then called once below, after
  // the page and the cheque tabs are settled.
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
    // Centres the window on its screen. For 1024 by 768 on a 1920 by 1080 screen at the origin,
    // the centre (959, 539) less (512, 384) gives (447, 155).
    move(s->geometry().center() - QPoint(layout.size.width() / 2, layout.size.height() / 2));
  }
  // Changing the frame flag can hide a visible window, so it is shown again, unless the program is
  // about to quit.
  if (!isVisible() && !closing_) show();
  resizeAttached_ = true;

  BuildChequeTabs();
  // Emptied so that the next Timer1Timer sees a difference and redraws the layout button, which
  // may now be the other page's.
  LayoutLabel.clear();
  StatusPanel1->setText(RmkOrgText(Org));
  UpdateButtonCaptions(true);
  FormResize();
  // The parked cheque comes back; without one the cheque is empty.
  InputMode = -1;
  // The cheque has to be loaded before the mode is chosen: mode 2 when a parked one came back,
  // else 0.
  SetInputMode(LoadParkedCheque() ? 2 : 0);
  ResumeUnsavedCheque(true);
}

// 1049 and 1033 are the Windows language ids of Russian and US English. With any other layout
// active the last label stays and the screen keyboard is not touched.
void TFormRMK::Timer1Timer() {
  CheckVikiLinks();
  StatusPanel0->setText(RmkClockText(QDateTime::currentDateTime()));
  const int active = KeyboardLayouts().Active();
  QString label = LayoutLabel;
  if (active == 1049) label = QStringLiteral("РУС");
  if (active == 1033) label = QStringLiteral("ENGL");
  // The timer ticks ten times a second, so the button is redrawn only when the label has changed.
  if (label != LayoutLabel) {
    LayoutLabel = label;
    QToolButton* b = Notebook1->currentIndex() == 0 ? sbRus : sbRusBig;
    if (ShowHotkeys) {
      b->setIcon(QIcon());
      // The part before "~~" is kept and the rest replaced: "Ctrl~~ENGL" becomes "Ctrl~~РУС".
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
    // Russian adds 2 and Caps Lock off adds 1: Russian without Caps Lock is state 3, small Russian
    // letters, and English with it is 0, Latin capitals.
    const int state = (active == 1049 ? 2 : 0) + (KeyboardLayouts().CapsLock() ? 0 : 1);
    if (state != KeyboardState) SetScreenKeyboardLayout(state);
  }
}

void TFormRMK::AppException(QObject* sender, const std::exception& e) {
  // The two callbacks send the handler's messages and questions through the workplace's own
  // message layer, so they appear in the window that suits the page.
  if (HandleAppException)
    HandleAppException(sender, e, {[this](const QString& t) { ShowInfo(t); }, [this](const QString& t) { return Ask(t); }});
}

void TFormRMK::closeEvent(QCloseEvent* event) {
  // A cheque left unstored is tried again when the window opens next.
  UnsavedCheque = false;
  // Lets the next show event run FormShow again, which makes a new scanner and restarts the timers
  // stopped here.
  started_ = false;
  Timer1->stop();
  TimerObmen->stop();
  Scanner.reset();
  QMainWindow::closeEvent(event);
  // Emitted last, when the window has been taken down, because OpenRmk returns to its caller on
  // it.
  Q_EMIT Closed();
}

// The organisation, the client and the register must be in place before show(), since FormShow
// skips those steps when OpenedFromMain is set. Every False return comes before the window is
// shown.
bool OpenRmk(const TOrg& org, TUTM* utm) {
  TFormRMK* form = FormRMK();
  form->Org = org;
  form->OpenedFromMain = true;
  form->UTM = utm;
  TFormRMK_settings::Utm = utm;
  int type = TSettings::GetInt(kSettingFrType, -1);
  if (type == -1) {
    const int chosen = ChooseFRType();
    // Settings of the workplace are an administrator's.
    if (chosen != -1 && !(HasRight(RightAdmin) && ShowRmkSettings(org, chosen))) return false;
    if (chosen != -1) type = TSettings::GetInt(kSettingFrType, -1);
  }
  // Indexed by the register type itself, so the order must follow the type numbers up to frList.
  // Entry 0 has no text, so a failure of that type ends without a question.
  static const char* const kFailures[] = {
      nullptr,
      "Не удалось инициализировать кассу Штрих-М. Перейти в форму настроек?",
      "Не удалось инициализировать кассу Viki. Перейти в форму настроек?",
      "Не удалось инициализировать кассу Атол. Перейти в форму настроек?",
      "Не удалось инициализировать windows-printer. Перейти в форму настроек?",
      "Не удалось инициализировать кассы. Перейти в форму настроек?"};
  // Also guards the index into kFailures below. Storing -1 makes the next opening ask for the type
  // again.
  if (type < frDemo || type > frList) {
    form->ShowInfo(QStringLiteral("В настройках неверно указан вид кассы!"));
    TSettings::SetValue(kSettingFrType, QStringLiteral("-1"));
    return false;
  }
  if (!form->ConnectByType(type)) {
    // The result of the settings window is not used: even after a correction this opening ends,
    // and the workplace has to be opened again.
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
  // A main window has no exec() of its own, so this loop keeps the call waiting. The connection
  // goes away with the loop, so repeated openings do not pile up connections on the shared form.
  QEventLoop loop;
  QObject::connect(form, &TFormRMK::Closed, &loop, &QEventLoop::quit);
  form->show();
  loop.exec();
  // The form object is reused, so its modality is put back once it has closed.
  form->setWindowModality(Qt::NonModal);
  return true;
}
