/*
 * Builds the dialog for the cashier workplace settings and runs it from loading the stored values
 * to checking and saving them. The constructor creates the pages once and ties dependent controls
 * together with signals. After that one form object is reused: Execute stores the organisation and
 * the wanted page, then FormShow loads a TRmkSettings and spreads it over the controls through
 * SetValues. Pressing OK leads through done to FormCloseQuery, which collects the controls with
 * Values, has them checked and saves them, or keeps the dialog open at the faulty control. The
 * Show functions at the end open the dialog on a given page and report whether it was accepted.
 */
#include "cashdesk/forms/rmk_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "cashdesk/forms/rmk_settings_discounts.h"
#include "cashdesk/forms/rmk_settings_restrict.h"
#include "cashdesk/workplace.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "fiscal/forms/fr_device_tab.h"
#include "fiscal/fr_int.h"
#include "services/scanner.h"

namespace {

// The object name does real work: FormCloseQuery finds the control to focus by the name a failed
// check reports. Renaming a control here breaks that jump without a compile error.
QCheckBox* Check(QWidget* parent, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// A maxLength of 0 sets no limit of its own and leaves Qt's default. With a limit, setText also
// cuts longer text, so a value loaded from the settings can come back shorter from Values.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

// The range also holds for values set from code: setValue moves a number outside it to the nearest
// bound. With a range of 1 to 600, a stored 0 is shown, and later read back, as 1.
QSpinBox* UpDown(QWidget* parent, const char* name, int min, int max) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(min, max);
  return s;
}

// The page has no parent here; addTab gives it to the tab widget, which then owns it.
QWidget* Page(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

// The position in this list is what Values stores for the tax boxes, so the order is part of the
// saved data. Inserting or moving an entry would change the meaning of settings already saved; the
// extra entry that each box appends sits at index 6.
const QStringList& TaxSystems() {
  static const QStringList items{"Основная",
                                 "Упрощенная Доход",
                                 "Упрощенная Доход минус Расход",
                                 "Единый налог на вмененный доход",
                                 "Единый сельскохозяйственный налог",
                                 "Патентная система налогообложения"};
  return items;
}

}  // namespace

// The order of steps matters: pages are built first, because the visibility calls, signal
// connections and event filters below use the controls those pages create.
TFormRMK_settings::TFormRMK_settings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormRMK_settings"));
  setWindowTitle(QStringLiteral("Настройка рабочего места кассира"));
  auto* root = new QVBoxLayout(this);
  // The fullest tab is taller than a small screen: the tabs scroll, the
  // buttons below them stay in sight.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("sbPages"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the tab widget grow with the dialog; without this it would keep its own preferred size
  // inside the scroll area.
  scroll->setWidgetResizable(true);
  PageControl = new QTabWidget;
  PageControl->setObjectName(QStringLiteral("PageControl"));
  scroll->setWidget(PageControl);
  root->addWidget(scroll, 1);

  // Created without a parent, like the other pages; addTab takes them over below.
  ShtrihTab = new TFRDeviceTab(kShtrihFrName, nullptr);
  VikiTab = new TFRDeviceTab(kVikiFrName, nullptr);
  AtolTab = new TFRDeviceTab(kAtolFrName, nullptr);
  // A braced list is evaluated from left to right, so the pages are built, and their ts pointers
  // assigned, in the order in which the tabs will stand.
  const QList<std::pair<QWidget*, QString>> pages{
      {tsMain = BuildMainPage(), QStringLiteral("Основные")},
      {tsAux = BuildAuxPage(), QStringLiteral("Режимы")},
      {tsFR = BuildFRPage(), QStringLiteral("Кассы")},
      {tsShtrih = ShtrihTab, QStringLiteral("Штрих-М")},
      {tsViki = VikiTab, QStringLiteral("Viki Print")},
      {tsAtol = AtolTab, QStringLiteral("Атол")},
      {tsDemo = BuildDemoPage(), QStringLiteral("Демо")},
      {tsWP = BuildPrinterPage(), QStringLiteral("Windows-принтер")},
      {tsObmen = BuildObmenPage(), QStringLiteral("Обмен")},
      {tsEGAIS = BuildEgaisPage(), QStringLiteral("ЕГАИС")},
      {tsHidden = BuildHiddenPage(), QStringLiteral("Скрытые")},
      {tsPartners = BuildPartnersPage(), QStringLiteral("Партнеры")},
  };
  tsShtrih->setObjectName(QStringLiteral("tsShtrih"));
  tsViki->setObjectName(QStringLiteral("tsViki"));
  tsAtol->setObjectName(QStringLiteral("tsAtol"));
  for (const auto& [page, caption] : pages) PageControl->addTab(page, caption);
  tsDiscount = new TRmkDiscountsTab;
  // Inserted before the partners page: that page is at index 11, so the discounts tab takes 11 and
  // the partners page moves to 12. The tab must exist before cbDiscountChange can run, which is
  // why the connection follows.
  PageControl->insertTab(PageControl->indexOf(tsPartners), tsDiscount, QStringLiteral("Скидки"));
  connect(cbDiscount, &QCheckBox::toggled, this, &TFormRMK_settings::cbDiscountChange);
  // These tabs start hidden and come up when a setting or a caller needs them. Hiding a tab leaves
  // its page in PageControl, so its controls keep their values.
  for (QWidget* page : std::initializer_list<QWidget*>{tsFR, tsShtrih, tsViki, tsAtol, tsWP, tsObmen, tsHidden, tsDiscount})
    ShowPage(page, false);
  BuildServiceTabs();

  // The hidden tab has no place in the tab row; an administrator opens it here.
  PageControl->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu can live on the stack because exec does not return until it is closed. The tab has to
  // be made visible before it is brought forward, and FormShow hides tsHidden again at the next
  // opening.
  connect(PageControl->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Скрытые"), this, [this] {
      ShowPage(tsHidden, true);
      PageControl->setCurrentWidget(tsHidden);
    });
    menu.addAction(QStringLiteral("Маркировка"), this, [this] {
      ShowPage(tsMarkirovka, true);
      PageControl->setCurrentWidget(tsMarkirovka);
    });
    menu.exec(PageControl->tabBar()->mapToGlobal(pos));
  });

  auto* bottom = new QHBoxLayout;
  btnBarCode = MakeNamedButton(this, "btnBarCode", QStringLiteral("Настройка сканера ШК"));
  btnOpenSession = MakeNamedButton(this, "btnOpenSession", QStringLiteral("Открыть смену"));
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("Закрыть"));
  bottom->addWidget(btnBarCode);
  bottom->addWidget(btnOpenSession);
  bottom->addStretch(1);
  bottom->addWidget(btnOk);
  bottom->addWidget(Button2);
  root->addLayout(bottom);
  btnOpenSession->hide();
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
  // then press one. With this off, Enter does not trigger one of these four, such as OK with its
  // save.
  btnOk->setAutoDefault(false);
  Button2->setAutoDefault(false);
  btnBarCode->setAutoDefault(false);
  btnOpenSession->setAutoDefault(false);

  // accept and reject both end in the virtual done, so the checks run there and not in a slot of
  // their own.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnBarCode, &QPushButton::clicked, this, &TFormRMK_settings::btnBarCodeClick);
  connect(btnOpenSession, &QPushButton::clicked, this, &TFormRMK_settings::btnOpenSessionClick);
  // Connected after the tabs were added, because adding the first tab already changes the current
  // page. The two controls are hidden before TabShow, so that its work for the new page is not
  // undone. During FormShow loading_ mutes TabShow, since the controls are still being filled.
  connect(PageControl, &QTabWidget::currentChanged, this, [this] {
    btnOpenSession->hide();
    pnStorno->hide();
    if (!loading_) TabShow(PageControl->currentWidget());
  });
  for (QWidget* w : std::initializer_list<QWidget*>{cbFRType, edNum, edName, edAddress, edKPP, edPort, edHost})
    w->installEventFilter(this);
  // A static flag that RmkSettingsShown reads; FormShow sets it to true.
  Shown = false;
  resize(QSize(900, 600).boundedTo(QSize(1260, 700)));
}

// ---------------------------------------------------------------------------
// Pages

QWidget* TFormRMK_settings::BuildMainPage() {
  QWidget* page = Page("tsMain");
  auto* root = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  cbFRType = new QComboBox(page);
  cbFRType->setObjectName(QStringLiteral("cbFRType"));
  // The index is stored as FrType and later handed to CheckDeviceTab and SaveRegisters, so the
  // order of the entries must match what those expect.
  cbFRType->addItems({"Демо-режим", "Штрих-М", "Viki-М", "Атол", "Windows-принтер", "Несколько касс"});
  form->addRow(QStringLiteral("Модель кассы"), cbFRType);
  edNum = Edit(page, "edNum");
  form->addRow(QStringLiteral("№ кассы"), edNum);
  edName = Edit(page, "edName");
  form->addRow(QStringLiteral("Название торговой точки"), edName);
  edAddress = Edit(page, "edAddress", 128);
  form->addRow(QStringLiteral("Адрес торговой точки"), edAddress);
  edKPP = Edit(page, "edKPP");
  // Kept as a member so that FormShow can hide the label together with its field.
  lbKPP = new QLabel(QStringLiteral("КПП"), page);
  lbKPP->setObjectName(QStringLiteral("lbKPP"));
  form->addRow(lbKPP, edKPP);
  root->addLayout(form);

  // Radio buttons with the same parent exclude one another, so the group box is what makes these
  // two a pair.
  auto* buttons = new QGroupBox(QStringLiteral("Режим отображения кнопок"), page);
  buttons->setObjectName(QStringLiteral("rgShowButton"));
  auto* bl = new QHBoxLayout(buttons);
  rbIcons = new QRadioButton(QStringLiteral("Иконки"), buttons);
  rbIcons->setObjectName(QStringLiteral("rbIcons"));
  rbHotkeys = new QRadioButton(QStringLiteral("Сочетания клавиш"), buttons);
  rbHotkeys->setObjectName(QStringLiteral("rbHotkeys"));
  bl->addWidget(rbIcons);
  bl->addWidget(rbHotkeys);
  bl->addStretch(1);
  root->addWidget(buttons);

  auto* window = new QHBoxLayout;
  cbResolution = new QComboBox(page);
  cbResolution->setObjectName(QStringLiteral("cbResolution"));
  // The index is stored as Resolution, so the order is part of the saved data. The captions matter
  // too: cbResolutionChange looks for the word "Крупно" in them, which the last three entries, 8
  // to 10, contain.
  cbResolution->addItems({"На весь экран", "1024*600", "1280*800", "1366*768", "1600*1080", "1600*1200", "1920*1080",
                          "1920*1200", "Крупно 1920*1080", "Крупно 1920*1200", "Крупно на весь экран"});
  window->addWidget(new QLabel(QStringLiteral("Размер окна"), page));
  window->addWidget(cbResolution);
  cbScale = Check(page, "cbScale", QStringLiteral("Масштабировать в зависимости от размера шрифта Windows"));
  window->addWidget(cbScale);
  window->addStretch(1);
  root->addLayout(window);

  auto* taxes = new QGroupBox(QStringLiteral("Система налогообложения"), page);
  taxes->setObjectName(QStringLiteral("gbTaxs"));
  auto* tl = new QGridLayout(taxes);
  cbTaxs = new QComboBox(taxes);
  cbTaxs->setObjectName(QStringLiteral("cbTaxs"));
  cbTaxs->addItems(TaxSystems());
  // Lands at index 6, after the six tax systems. cbTaxsChange compares the index with kTaxsNone,
  // so this entry has to stay behind the real systems.
  cbTaxs->addItem(QStringLiteral("Не указывать"));
  cbMultiTaxs = Check(taxes, "cbMultiTaxs", QStringLiteral("Использовать разные системы"));
  cbTaxs1 = new QComboBox(taxes);
  cbTaxs1->setObjectName(QStringLiteral("cbTaxs1"));
  cbTaxs1->addItems(TaxSystems());
  // Index 6 here means taking the system from the goods list, not leaving it out as in cbTaxs.
  cbTaxs1->addItem(QStringLiteral("Брать из справочника товаров"));
  tl->addWidget(new QLabel(QStringLiteral("По умолчанию"), taxes), 0, 0);
  tl->addWidget(cbTaxs, 0, 1);
  tl->addWidget(cbMultiTaxs, 1, 0, 1, 2);
  tl->addWidget(new QLabel(QStringLiteral("Для алкоголя и табака"), taxes), 2, 0);
  tl->addWidget(cbTaxs1, 2, 1);
  tl->setColumnStretch(2, 1);
  root->addWidget(taxes);
  cbNDS = Check(page, "cbNDS", QStringLiteral("Плательщик НДС"));
  root->addWidget(cbNDS);
  root->addStretch(1);

  // Connected after the boxes are filled: the first addItems moves the index from -1 to 0, and the
  // slots would otherwise run while the other pages do not exist yet.
  connect(cbFRType, &QComboBox::currentIndexChanged, this, &TFormRMK_settings::cbFRTypeChange);
  connect(cbResolution, &QComboBox::currentIndexChanged, this, &TFormRMK_settings::cbResolutionChange);
  connect(cbTaxs, &QComboBox::currentIndexChanged, this, &TFormRMK_settings::cbTaxsChange);
  connect(cbMultiTaxs, &QCheckBox::toggled, this, &TFormRMK_settings::cbMultiTaxsChange);
  // Only the user's own click says why the VAT rate appears.
  connect(cbNDS, &QCheckBox::clicked, this, [](bool checked) {
    if (checked)
      ShowMsg(QStringLiteral("У всех товаров с неуказанной ставкой НДС будут автоматически указана ставка НДС 20%. "
                             "Та же ставка будет использована при получении наименования товара из "
                             "интернет-сервиса и указании наименования товара кассиром!"));
  });
  return page;
}

// Lays out two columns of options, the left one in grid columns 0 and 1, the right one in 2 and 3,
// each with its own row counter.
QWidget* TFormRMK_settings::BuildAuxPage() {
  QWidget* page = Page("tsAux");
  auto* root = new QGridLayout(page);
  cbOpenDrawer = Check(page, "cbOpenDrawer", QStringLiteral("Открывать ящик при закрытии чека"));
  cbSimpleInt = Check(page, "cbSimpleInt", QStringLiteral("Сокращенный интерфейс"));
  cb1C = Check(page, "cb1C", QStringLiteral("Производить обмен данными с учетной программой"));
  cbMixedPayments = Check(page, "cbMixedPayments", QStringLiteral("Разрешить одновременную оплату наличными и картой"));
  cbPlaySound = Check(page, "cbPlaySound", QStringLiteral("Звук при нажатии экранных кнопок"));
  cbChooseGoods = Check(page, "cbChooseGoods", QStringLiteral("Выбор товаров с одинаковым штрихкодом"));
  cbUseMRC = Check(page, "cbUseMRC", QStringLiteral("Получать МРЦ сигарет из марки"));
  cbAlcoMarkirovkaFR = Check(page, "cbAlcoMarkirovkaFR", QStringLiteral("Регистрировать в ОФД код алкогольной марки"));
  cbDontRegisterEGAIS = Check(page, "cbDontRegisterEGAIS", QStringLiteral("Не регистрировать продажи в ЕГАИС"));
  rbStoreMark = Check(page, "rbStoreMark", QStringLiteral("Регистрировать вскрытие бутылки для списания"));
  // On the first opening FormShow passes the state of the controls to LoadRmkSettings through
  // Values, so this initial tick is part of what goes in.
  rbStoreMark->setChecked(true);
  cbGepir = Check(page, "cbGepir", QStringLiteral("Получать данные о товарах из сервиса"));
  cbGepirConfirm = Check(page, "cbGepirConfirm", QStringLiteral("Подтверждать полученные наименования"));
  cbGepirMark = Check(page, "cbGepirMark", QStringLiteral("Получать признак акцизной продукции "));
  cbMultiCheq = Check(page, "cbMultiCheq", QStringLiteral("Работа с несколькими чеками в один момент времени"));
  edCheqNum = UpDown(page, "edCheqNum", 1, 100);
  cbStornoMail = Check(page, "cbStornoMail", QStringLiteral("Посылать список операций на адрес"));
  edStornoMail = Edit(page, "edStornoMail");

  int row = 0;
  for (QCheckBox* c : {cbOpenDrawer, cbSimpleInt, cb1C, cbMixedPayments, cbPlaySound, cbChooseGoods, cbUseMRC,
                       cbAlcoMarkirovkaFR})
    root->addWidget(c, row++, 0, 1, 2);
  int right = 0;
  root->addWidget(cbDontRegisterEGAIS, right++, 2, 1, 2);
  root->addWidget(rbStoreMark, right++, 2, 1, 2);
  root->setColumnMinimumWidth(2, 20);
  root->addWidget(cbGepir, right++, 2, 1, 2);
  root->addWidget(cbGepirConfirm, right++, 2, 1, 2);
  root->addWidget(cbGepirMark, right++, 2, 1, 2);
  root->addWidget(cbMultiCheq, right++, 2, 1, 2);
  auto* count = new QHBoxLayout;
  count->addWidget(new QLabel(QStringLiteral("Количество чеков"), page));
  count->addWidget(edCheqNum);
  count->addStretch(1);
  root->addLayout(count, right++, 2, 1, 2);
  root->addWidget(cbStornoMail, right++, 2, 1, 2);
  root->addWidget(edStornoMail, right++, 2, 1, 2);
  // The counters end one past the last used row: 8 on the left and 9 on the right. Row 9 is
  // therefore empty and takes the spare height, which keeps the options together at the top.
  root->setRowStretch(qMax(row, right), 1);
  root->setColumnStretch(1, 1);
  root->setColumnStretch(3, 1);

  // cb1CChange looks at cb1C alone, so toggling one of the other two just applies the same
  // visibility again.
  for (QCheckBox* c : {cb1C, cbPlaySound, cbMixedPayments})
    connect(c, &QCheckBox::toggled, this, &TFormRMK_settings::cb1CChange);
  connect(cbDontRegisterEGAIS, &QCheckBox::toggled, this, &TFormRMK_settings::cbDontRegisterEGAISChange);
  connect(cbGepir, &QCheckBox::toggled, this, &TFormRMK_settings::cbGepirChange);
  connect(cbMultiCheq, &QCheckBox::toggled, this, &TFormRMK_settings::cbMultiCheqChange);
  return page;
}

QWidget* TFormRMK_settings::BuildObmenPage() {
  QWidget* page = Page("tsObmen");
  auto* form = new QFormLayout(page);
  ed1CDirIn = Edit(page, "ed1CDirIn");
  ed1CDirOut = Edit(page, "ed1CDirOut");
  edObmenTimeout = UpDown(page, "edObmenTimeout", 1, 600);
  edWSC = Edit(page, "edWSC");
  // Each folder edit's button picks a folder.
  auto folderRow = [this, page, form](const QString& caption, QLineEdit* edit) {
    auto* row = new QHBoxLayout;
    auto* pick = new QToolButton(page);
    // The name is derived from the edit, for example "ed1CDirInButton".
    pick->setObjectName(edit->objectName() + QStringLiteral("Button"));
    pick->setText(QStringLiteral("..."));
    row->addWidget(edit, 1);
    row->addWidget(pick);
    form->addRow(caption, row);
    // The edit pointer is captured by value because the click comes long after folderRow has
    // returned, when a reference to its parameter would dangle.
    connect(pick, &QToolButton::clicked, this, [this, edit] {
      const QString dir = QFileDialog::getExistingDirectory(this, QString(), edit->text());
      // Cancelling the folder dialog returns an empty string, and the old path then stays.
      if (!dir.isEmpty()) edit->setText(dir);
    });
  };
  folderRow(QStringLiteral("Каталог загрузки"), ed1CDirIn);
  folderRow(QStringLiteral("Каталог выгрузки"), ed1CDirOut);
  form->addRow(QStringLiteral("Период опроса, секунд"), edObmenTimeout);
  form->addRow(QStringLiteral("Весовой штрихкод"), edWSC);
  return page;
}

QWidget* TFormRMK_settings::BuildEgaisPage() {
  QWidget* page = Page("tsEGAIS");
  auto* root = new QVBoxLayout(page);
  auto* utm = new QHBoxLayout;
  edHost = Edit(page, "edHost");
  edPort = Edit(page, "edPort", 4);
  edPort->setMaximumWidth(edPort->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
  edTimeout = UpDown(page, "edTimeout", 20, 200);
  // Only the arrows change it.
  edTimeout->findChild<QLineEdit*>()->setReadOnly(true);
  utm->addWidget(new QLabel(QStringLiteral("Host"), page));
  utm->addWidget(edHost, 1);
  utm->addWidget(new QLabel(QStringLiteral("Порт"), page));
  utm->addWidget(edPort);
  utm->addWidget(new QLabel(QStringLiteral("Ожидание ответа УТМ"), page));
  utm->addWidget(edTimeout);
  root->addLayout(utm);
  cbCheckRest = Check(page, "cbCheckRest", QStringLiteral("Контроль остатков алкоголя при продаже"));
  cbCheckBeer = Check(page, "cbCheckBeer", QStringLiteral("Контроль остатков пива при продаже"));
  cbEGAISDoubleControl = Check(page, "cbEGAISDoubleControl", QStringLiteral("Контроль дублей марок "));
  cbNEGAIS = Check(page, "cbNEGAIS", QStringLiteral("Использовать интернет-сервис"));
  cbNEGAIS_ret = Check(page, "cbNEGAIS_ret", QStringLiteral("Проверять возвраты"));
  cbEGAIS_CheckMU = Check(page, "cbEGAIS_CheckMU", QStringLiteral("Проверять остатки новых марок"));
  auto* checks = new QGridLayout;
  const QList<QCheckBox*> boxes{cbCheckRest, cbEGAISDoubleControl, cbCheckBeer, cbNEGAIS, cbEGAIS_CheckMU, cbNEGAIS_ret};
  // Fills two columns row by row: index 3, cbNEGAIS, goes to row 1, column 1. The right column
  // thus reads cbEGAISDoubleControl, cbNEGAIS, cbNEGAIS_ret, the order in which each box depends
  // on the one above it.
  for (int i = 0; i < boxes.size(); ++i) checks->addWidget(boxes[i], i / 2, i % 2);
  root->addLayout(checks);
  Restrictions = new TRmkRestrictions(page);
  root->addWidget(Restrictions, 1);
  // clicked is not emitted by setChecked, so loading the settings does not raise the warning; a
  // user's click does, both when ticking and when clearing a box.
  for (QCheckBox* c : {cbCheckRest, cbCheckBeer, cbEGAIS_CheckMU})
    connect(c, &QCheckBox::clicked, this, &ControlPanelWarning);
  connect(cbEGAISDoubleControl, &QCheckBox::toggled, this, &TFormRMK_settings::cbEGAISDoubleControlChange);
  connect(cbNEGAIS, &QCheckBox::toggled, this, &TFormRMK_settings::cbNEGAISChange);
  return page;
}

// Two of these boxes are hidden even when the page is open, yet they still carry settings:
// SetValues fills them, Values reads them back, and cbDiscount decides whether the discounts tab
// is visible.
QWidget* TFormRMK_settings::BuildHiddenPage() {
  QWidget* page = Page("tsHidden");
  auto* root = new QVBoxLayout(page);
  cbQueryMarks = Check(page, "cbQueryMarks", QStringLiteral("Запрос нечитаемых марок из ЕГАИС "));
  cbRegStorno = Check(page, "cbRegStorno",
                      QStringLiteral("Регистрация сторнированных операций при отсутствии прав на отмену чека"));
  sbEcvSB = Check(page, "sbEcvSB", QStringLiteral("Установлен эквайринг от Сбербанка"));
  sbEcvSB->hide();
  cbDiscount = Check(page, "cbDiscount", QStringLiteral("Автоматический расчет скидок"));
  cbDiscount->hide();
  for (QCheckBox* c : {cbQueryMarks, cbRegStorno, sbEcvSB, cbDiscount}) root->addWidget(c);
  root->addStretch(1);
  return page;
}

QWidget* TFormRMK_settings::BuildPartnersPage() {
  QWidget* page = Page("tsPartners");
  auto* form = new QFormLayout(page);
  edRemoteClient = Edit(page, "edRemoteClient");
  edRemoteIcon = Edit(page, "edRemoteIcon");
  form->addRow(QStringLiteral("Программа поддержки"), edRemoteClient);
  form->addRow(QStringLiteral("Иконка программы"), edRemoteIcon);
  return page;
}

QWidget* TFormRMK_settings::BuildDemoPage() {
  QWidget* page = Page("tsDemo");
  auto* root = new QVBoxLayout(page);
  auto* text = new QLabel(QStringLiteral("В демонстрационном режиме операции не регистрируются в ЕГАИС и не "
                                         "отправляются в ОФД. Используйте этот режим исключительно для тестирования!"),
                          page);
  text->setObjectName(QStringLiteral("lbDemo"));
  text->setWordWrap(true);
  root->addWidget(text);
  root->addStretch(1);
  return page;
}

// ---------------------------------------------------------------------------
// Show, values, checks and save

bool TFormRMK_settings::Execute(const TOrg& org, QWidget* page) {
  // Both members must be set before FormShow, which reads them. A null page means opening on
  // tsMain. The result is true when done let the dialog close as accepted, that is, after
  // FormCloseQuery has saved.
  Org = org;
  PageToShow = page;
  FormShow();
  return ExecDialog(*this) == QDialog::Accepted;
}

// Runs at each opening through Execute, because the form object outlives the dialog session: state
// left by the previous use has to be reset here. While loading_ is set, tab changes do not call
// TabShow.
void TFormRMK_settings::FormShow() {
  loading_ = true;
  // value(0) gives an empty CurrentFR when the register list is empty, instead of failing; ShowOn
  // tests for that.
  CurrentFR = RegisterList().value(0);
  Active = true;
  ShtrihPrepared = VikiPrepared = AtolPrepared = false;
  removedFR_.clear();
  // A Russian INN has 10 digits for an organisation and 12 for an individual entrepreneur, and
  // only organisations have a KPP. A 12-digit or empty INN therefore hides the field.
  const bool kpp = Org.INN.size() == 10;
  edKPP->setVisible(kpp);
  lbKPP->setVisible(kpp);
  Shown = true;
  ShowPage(tsHidden, false);
  btnOpenSession->hide();
  // Values is taken before SetValues overwrites the controls, so LoadRmkSettings receives what
  // they hold at this moment.
  TRmkSettings s = LoadRmkSettings(ProposedType, Values());
  SetValues(s);
  // The baseline against which FormCloseQuery decides whether to announce that scaling changes at
  // the next start.
  InitialScale = cbScale->isChecked();
  // The type box shows its tab now, so that the page to show can come forward.
  cbFRTypeChange();
  ServiceTabsShow();
  // Tab visibility must be settled by this point. If the requested page is still hidden, as
  // tsShtrih may be, the dialog falls back to tsMain rather than open on a page without a tab.
  QWidget* page = PageToShow && PageControl->isTabVisible(PageControl->indexOf(PageToShow)) ? PageToShow : tsMain;
  PageControl->setCurrentWidget(page);
  loading_ = false;
  // The tab signal was muted above, and does not fire at all if the page was already current, so
  // the page is refreshed by hand. After a fallback to tsMain this does nothing, as TabShow has no
  // branch for it.
  if (PageToShow) TabShow(page);
  if (page == tsMain) edName->setFocus();
}

// Qt emits toggled only when a state really changes. A box that was off and is loaded as off sends
// nothing, so the slots for dependent controls are called by hand once the values are in place.
void TFormRMK_settings::SetValues(const TRmkSettings& s) {
  cbFRType->setCurrentIndex(s.FrType);
  (s.ShowButton == 1 ? rbHotkeys : rbIcons)->setChecked(true);
  edNum->setText(s.KkmNum);
  edKPP->setText(s.Kpp);
  edName->setText(s.ShopName);
  edAddress->setText(s.ShopAddress);
  cbOpenDrawer->setChecked(s.OpenDrawer);
  cbSimpleInt->setChecked(s.SimpleInt);
  cb1C->setChecked(s.Obmen);
  cbMixedPayments->setChecked(s.MixedPayments);
  cbDontRegisterEGAIS->setChecked(s.DontRegisterEgais);
  rbStoreMark->setChecked(s.StoreMark);
  cbPlaySound->setChecked(s.PlaySound);
  cbChooseGoods->setChecked(s.ChooseGoods);
  cbQueryMarks->setChecked(s.QueryMarks);
  cbRegStorno->setChecked(s.RegStorno);
  cbStornoMail->setChecked(s.StornoMailOn);
  edStornoMail->setText(s.StornoMail);
  edCheqNum->setValue(s.CheqNum);
  cbMultiCheq->setChecked(s.MultiCheq);
  cbNDS->setChecked(s.Nds);
  cbDiscount->setChecked(s.UseAutoDiscount);
  cbUseMRC->setChecked(s.UseMrc);
  cbAlcoMarkirovkaFR->setChecked(s.AlcoMarkirovkaFr);
  sbEcvSB->setChecked(s.Acquiring);
  cbTaxs->setCurrentIndex(s.Taxs);
  cbMultiTaxs->setChecked(s.MultiTaxs);
  cbTaxs1->setCurrentIndex(s.MarkTaxs);
  ed1CDirIn->setText(s.DirIn);
  ed1CDirOut->setText(s.DirOut);
  edObmenTimeout->setValue(s.ObmenTimeout);
  edWSC->setText(s.WeightBc);
  edRemoteClient->setText(s.AssistPath);
  edRemoteIcon->setText(s.AssistIcon);
  edHost->setText(s.Host);
  edPort->setText(s.Port);
  // The timeout is stored as text. Empty or non-numeric text becomes 0, which the spin box range
  // of 20 to 200 raises to 20.
  edTimeout->setValue(s.Timeout.toInt());
  cbCheckRest->setChecked(s.CheckRest);
  cbCheckBeer->setChecked(s.CheckBeer);
  cbEGAISDoubleControl->setChecked(s.EgaisDoubleControl);
  cbNEGAIS->setChecked(s.Negais);
  cbNEGAIS_ret->setChecked(s.NegaisRet);
  cbEGAIS_CheckMU->setChecked(s.EgaisCheckMu);
  cbGepir->setChecked(s.Gepir);
  cbGepirConfirm->setChecked(s.GepirConfirm);
  cbGepirMark->setChecked(s.GepirMark);
  {
    // The stored scaling stands, whatever the size's own rule says.
    const QSignalBlocker block(cbResolution);
    cbResolution->setCurrentIndex(s.Resolution);
  }
  cbScale->setChecked(s.Scale);
  Restrictions->SetValues(s.Restrictions);
  tsDiscount->SetValues(s.Discounts);
  cbDiscountChange();
  // The dependent controls follow the values just set.
  cb1CChange();
  cbDontRegisterEGAISChange();
  cbGepirChange();
  cbMultiCheqChange();
  // Has the last word over the loaded MultiTaxs: if no tax system is chosen, it clears the tick
  // even when the settings had it set. It comes before cbMultiTaxsChange so that cbTaxs1 follows
  // the final state.
  cbTaxsChange();
  cbMultiTaxsChange();
  // Likewise clears a loaded cbNEGAIS or cbEGAIS_CheckMU when double control is off.
  cbEGAISDoubleControlChange();
}

// The counterpart of SetValues; a new setting needs a line in both. If it is left out here, the
// field keeps the TRmkSettings default and FormCloseQuery passes that on to be saved. Hidden and
// disabled controls are read as well, for example edKPP when the INN has 12 digits.
TRmkSettings TFormRMK_settings::Values() const {
  TRmkSettings s;
  s.FrType = cbFRType->currentIndex();
  s.ShowButton = rbHotkeys->isChecked() ? 1 : 0;
  s.KkmNum = edNum->text();
  s.Kpp = edKPP->text();
  s.ShopName = edName->text();
  s.ShopAddress = edAddress->text();
  s.OpenDrawer = cbOpenDrawer->isChecked();
  s.SimpleInt = cbSimpleInt->isChecked();
  s.Obmen = cb1C->isChecked();
  s.MixedPayments = cbMixedPayments->isChecked();
  s.DontRegisterEgais = cbDontRegisterEGAIS->isChecked();
  s.StoreMark = rbStoreMark->isChecked();
  s.PlaySound = cbPlaySound->isChecked();
  s.ChooseGoods = cbChooseGoods->isChecked();
  s.QueryMarks = cbQueryMarks->isChecked();
  s.RegStorno = cbRegStorno->isChecked();
  s.StornoMailOn = cbStornoMail->isChecked();
  s.StornoMail = edStornoMail->text();
  s.MultiCheq = cbMultiCheq->isChecked();
  s.CheqNum = edCheqNum->value();
  s.Nds = cbNDS->isChecked();
  s.UseAutoDiscount = cbDiscount->isChecked();
  s.UseMrc = cbUseMRC->isChecked();
  s.AlcoMarkirovkaFr = cbAlcoMarkirovkaFR->isChecked();
  s.Acquiring = sbEcvSB->isChecked();
  s.Taxs = cbTaxs->currentIndex();
  s.MultiTaxs = cbMultiTaxs->isChecked();
  s.MarkTaxs = cbTaxs1->currentIndex();
  s.DirIn = ed1CDirIn->text();
  s.DirOut = ed1CDirOut->text();
  s.ObmenTimeout = edObmenTimeout->value();
  s.WeightBc = edWSC->text();
  s.AssistPath = edRemoteClient->text();
  s.AssistIcon = edRemoteIcon->text();
  s.Host = edHost->text();
  s.Port = edPort->text();
  s.Timeout = edTimeout->text();
  s.CheckRest = cbCheckRest->isChecked();
  s.CheckBeer = cbCheckBeer->isChecked();
  s.EgaisDoubleControl = cbEGAISDoubleControl->isChecked();
  s.Negais = cbNEGAIS->isChecked();
  s.NegaisRet = cbNEGAIS_ret->isChecked();
  s.EgaisCheckMu = cbEGAIS_CheckMU->isChecked();
  s.Gepir = cbGepir->isChecked();
  s.GepirConfirm = cbGepirConfirm->isChecked();
  s.GepirMark = cbGepirMark->isChecked();
  s.Resolution = cbResolution->currentIndex();
  s.Scale = cbScale->isChecked();
  s.Restrictions = Restrictions->Values();
  s.Discounts = tsDiscount->Values();
  return s;
}

// Nothing is passed to SaveRmkSettings until both the general check and CheckDeviceTab have
// passed. A false result makes done keep the dialog open.
bool TFormRMK_settings::FormCloseQuery() {
  const TRmkSettings s = Values();
  TRmkCheckContext context{Org.INN, GridFR->rowCount()};
  context.ShtrihLinkOK = [this] { return CheckShtrih(); };
  // There are three outcomes: no problem, a problem with a message that is shown and led to its
  // control, and a problem without a message, which just stops the closing.
  const TSettingsProblem problem = CheckRmkSettings(s, context);
  // The link check has said (or asked) itself.
  if (!problem.Ok() && problem.Message.isEmpty()) return false;
  if (!problem.Ok()) {
    if (IsMainRmkProblem(problem)) Active = false;
    ShowMsg(problem.Message);
    // Searches the whole dialog by object name. Without a match control stays null, the navigation
    // below is skipped, and the dialog still remains open.
    auto* control = findChild<QWidget*>(problem.Control);
    for (int i = 0; control && i < PageControl->count(); ++i)
      if (PageControl->widget(i)->isAncestorOf(control)) {
        // The control may sit on a page whose tab is hidden, so the tab is shown before it is made
        // current.
        ShowPage(PageControl->widget(i), true);
        PageControl->setCurrentIndex(i);
      }
    // A tab inside a tab comes forward too, and a grid's bad cell is selected.
    for (QTabWidget* tabs : findChildren<QTabWidget*>())
      for (int i = 0; control && tabs != PageControl && i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(control)) tabs->setCurrentIndex(i);
    // A negative row means the problem does not concern a particular cell, so the selection is
    // left alone.
    if (auto* grid = qobject_cast<QTableWidget*>(control); grid && problem.Row >= 0)
      grid->setCurrentCell(problem.Row, problem.Column);
    // Focus comes last, once the tabs around the control are in front.
    if (control) control->setFocus();
    return false;
  }
  if (!CheckDeviceTab(s.FrType)) return false;
  if (s.Scale != InitialScale) ShowMsg(QStringLiteral("Режим масштабирования изменится при следующем запуске программы!"));
  // SaveRegisters is handed over as a function for SaveRmkSettings to call. It captures s by
  // reference, so it must run before FormCloseQuery returns and must not be kept for later.
  SaveRmkSettings(s, [this, &s] { SaveRegisters(s.FrType); });
  InitialScale = s.Scale;
  Active = false;
  return true;
}

// OK, the close button and Esc all end here. Returning without calling QDialog::done keeps the
// dialog open after a failed check; a rejected dialog skips both the checks and the save.
void TFormRMK_settings::done(int r) {
  if (r == QDialog::Accepted && !FormCloseQuery()) return;
  if (r != QDialog::Accepted) Active = false;
  QDialog::done(r);
}

// For the fields registered in the constructor, Enter moves on to the next control. Returning true
// consumes the key, so neither the field nor the dialog sees it; other events go to the base
// class.
bool TFormRMK_settings::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Changes just the tab's visibility. The page stays in PageControl at the same index, so Values
// goes on reading its controls.
void TFormRMK_settings::ShowPage(QWidget* page, bool visible) {
  PageControl->setTabVisible(PageControl->indexOf(page), visible);
}

// Refreshes a page as it comes forward. The device pages are recognised by their class and share
// one branch; a page without a branch, such as tsMain, needs no refresh and falls through.
void TFormRMK_settings::TabShow(QWidget* page) {
  if (auto* tab = qobject_cast<TFRDeviceTab*>(page))
    DeviceTabShow(tab);
  else if (page == tsWP)
    tsWPShow();
  else if (page == tsFR)
    tsFRShow();
  else if (page == tsDiscount)
    tsDiscount->tsDiscountShow();
  else if (page == tsUsers)
    tsUsersShow();
  else if (page == tsMarkirovka)
    tsMarkirovkaShow();
}

// ---------------------------------------------------------------------------
// Dependent controls

void TFormRMK_settings::cb1CChange() { ShowPage(tsObmen, cb1C->isChecked()); }

// Only enables or disables: the tick itself is kept and still saved, unlike the slots below that
// also clear their dependents.
void TFormRMK_settings::cbDontRegisterEGAISChange() { rbStoreMark->setEnabled(cbDontRegisterEGAIS->isChecked()); }

void TFormRMK_settings::cbGepirChange() {
  for (QCheckBox* c : {cbGepirConfirm, cbGepirMark}) c->setEnabled(cbGepir->isChecked());
}

void TFormRMK_settings::cbMultiCheqChange() { edCheqNum->setEnabled(cbMultiCheq->isChecked()); }

void TFormRMK_settings::cbMultiTaxsChange() { cbTaxs1->setEnabled(cbMultiTaxs->isChecked()); }

// Index 0 is a real system and allows several systems at once; -1, meaning no selection, and the
// entry for not stating a system do not. Clearing the tick emits toggled, which makes
// cbMultiTaxsChange disable cbTaxs1 as well.
void TFormRMK_settings::cbTaxsChange() {
  const bool system = cbTaxs->currentIndex() >= 0 && cbTaxs->currentIndex() < kTaxsNone;
  cbMultiTaxs->setEnabled(system);
  if (!system) cbMultiTaxs->setChecked(false);
}

// Switching double control off clears its dependents, and switching it on again does not bring
// their ticks back.
void TFormRMK_settings::cbEGAISDoubleControlChange() {
  const bool on = cbEGAISDoubleControl->isChecked();
  for (QCheckBox* c : {cbNEGAIS, cbEGAIS_CheckMU}) {
    c->setEnabled(on);
    if (!on) c->setChecked(false);
  }
  // Called directly because cbNEGAIS emits no signal if it was already clear, and cbNEGAIS_ret
  // still has to be brought into line.
  cbNEGAISChange();
}

void TFormRMK_settings::cbNEGAISChange() {
  const bool on = cbNEGAIS->isChecked();
  cbNEGAIS_ret->setEnabled(on);
  if (!on) cbNEGAIS_ret->setChecked(false);
}

// Picking a size overrides the user's scaling choice: "1920*1080" ticks the box, "Крупно
// 1920*1080" clears it. The box can still be changed by hand afterwards.
void TFormRMK_settings::cbResolutionChange() {
  cbScale->setChecked(!cbResolution->currentText().contains(QStringLiteral("Крупно")));
}

void TFormRMK_settings::cbDiscountChange() { ShowPage(tsDiscount, cbDiscount->isChecked()); }

void TFormRMK_settings::btnBarCodeClick() { (void)ShowScannerSetup(false, true); }

// ---------------------------------------------------------------------------
// Entry points

TFormRMK_settings* FormRMK_settings() {
  // Created on the first call, which must come after the QApplication exists, and kept until the
  // program ends. Later calls return the same form with whatever state its last use left.
  static TFormRMK_settings* form = new TFormRMK_settings();
  return form;
}

namespace {

// The page is a pointer to member because the page pointers live in the form, which may not exist
// until the line below creates it. With a kind given, the result also requires the current
// register to be of that kind, so false can follow a dialog that was accepted and saved.
bool ShowOn(const TOrg& org, QWidget* TFormRMK_settings::*page, const QString& kind = QString()) {
  TFormRMK_settings* form = FormRMK_settings();
  const bool ok = form->Execute(org, page ? form->*page : nullptr);
  return ok && (kind.isEmpty() || (form->CurrentFR && form->CurrentFR->Kind == kind));
}

}  // namespace

bool ShowRmkSettings(const TOrg& org, int proposedType) {
  // Must be set before ShowOn, as FormShow passes it to LoadRmkSettings. The other Show functions
  // leave the value as it is.
  FormRMK_settings()->ProposedType = proposedType;
  return ShowOn(org, &TFormRMK_settings::tsMain);
}
// No kind is given, so the result depends on acceptance alone.
bool ShowRmkSettingsFRList(const TOrg& org) { return ShowOn(org, &TFormRMK_settings::tsFR); }
// True needs more than OK: the current register must also have the kind kShtrihFrName. The three
// functions after this one work in the same way with their own kinds.
bool ShowRmkSettingsShtrih(const TOrg& org) { return ShowOn(org, &TFormRMK_settings::tsShtrih, kShtrihFrName); }
bool ShowRmkSettingsViki(const TOrg& org) { return ShowOn(org, &TFormRMK_settings::tsViki, kVikiFrName); }
bool ShowRmkSettingsAtol(const TOrg& org) { return ShowOn(org, &TFormRMK_settings::tsAtol, kAtolFrName); }
bool ShowRmkSettingsWP(const TOrg& org) { return ShowOn(org, &TFormRMK_settings::tsWP, kWinPrinterFrKind); }
bool RmkSettingsShown() { return TFormRMK_settings::Shown; }
