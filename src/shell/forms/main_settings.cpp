/*
 * Builds the settings dialog with its two tabs and carries the settings between a TProgramSettings
 * value and the widgets. Showing the window loads the stored settings and puts them into the
 * controls through SetValues. OK goes through done to FormCloseQuery, which reads the controls
 * back with Values, checks the result and saves it; closing in another way drops the edits. The
 * enabling rules run on toggled signals and are also called from SetValues, so they read the
 * widgets' current state and take no arguments. The user list and the tool buttons start their
 * actions at once, independent of OK.
 */
#include "shell/forms/main_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/forms/ui_qt.h"
#include "core/forms/misc_forms.h"
#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "decl/forms/xsd_check.h"
#include "egais/cheques/forms/cheque_settings.h"
#include "refbooks/rests.h"
#include "shell/forms/proxy_settings.h"
#include "services/forms/useredit.h"
#include "services/users.h"
#include "shell/import_rests.h"
#include "services/forms/edit_grid.h"
#include "services/forms/grid_utils.h"
#include "services/mouse_cursor.h"
#include "services/scanner.h"
#include "services/update.h"
#include "shell/lists.h"

namespace {

// The object name matters beyond styling: FormCloseQuery finds the control to focus by this name
// with findChild. A renamed control may no longer be found after a failed check. Names pass
// through fromLatin1, so they must stay within Latin-1, while the visible text is a QString and
// may be Cyrillic.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

}  // namespace

// Only builds and wires the widgets; the settings themselves arrive later, in FormShow.
// BuildMainPage dereferences dm, so the data module must exist before this form is created.
TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SettingsForm"));
  setWindowTitle(QStringLiteral("Настройки программы"));
  auto* root = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // Both pages are created without a parent. addTab below hands them to the tab widget, which then
  // owns and deletes them.
  TabSheet1 = BuildMainPage();
  TabSheet2 = BuildEgaisPage();
  PageControl1->addTab(TabSheet1, QStringLiteral("Основные"));
  PageControl1->addTab(TabSheet2, QStringLiteral("ЕГАИС"));
  root->addWidget(PageControl1, 1);

  auto* bottom = new QHBoxLayout;
  btnImportTTN = MakeNamedButton(this, "btnImportTTN", QStringLiteral("Импорт ТТН"));
  btnImportRests = MakeNamedButton(this, "btnImportRests", QStringLiteral("Импорт остатков"));
  btnChequeSettings = MakeNamedButton(this, "btnChequeSettings", QStringLiteral("Настройка квитанции"));
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("Закрыть"));
  for (auto* b : {btnImportTTN, btnImportRests, btnChequeSettings}) bottom->addWidget(b);
  bottom->addStretch(1);
  bottom->addWidget(btnOk);
  bottom->addWidget(Button2);
  root->addLayout(bottom);
  btnOk->setDefault(true);

  // accept and reject both end in done, which this class overrides, so the check and the save hang
  // on the result code and not on these buttons.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TSettingsForm::TabSheetShow);
  // ImportTTN is a replaceable hook that may be empty. It is tested at the time of the click, so
  // it can be assigned after the form has been built.
  connect(btnImportTTN, &QPushButton::clicked, this, [this] {
    if (ImportTTN) ImportTTN(this);
  });
  connect(btnImportRests, &QPushButton::clicked, this, &TSettingsForm::btnImportRestsClick);
  connect(btnChequeSettings, &QPushButton::clicked, this, &TSettingsForm::btnChequeSettingsClick);
  // The first currentChanged signal went out while the tabs were being added, before the connect
  // above. This call therefore sets the button visibility for the first tab by hand.
  TabSheetShow(0);
  // Room for every control of the fullest tab at its own size, within the
  // screen (the lists give way first); the window may grow, and the layout
  // keeps it from shrinking below what fits.
  QSize size = sizeHint().expandedTo(QSize(820, 640));
  if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size());
  // The minimum hint is applied last and so wins over the screen limit. With 800x600 available,
  // 820x640 is first cut to 800x600 and then grows again only where the layout's minimum is
  // larger.
  resize(size.expandedTo(minimumSizeHint()));
}

QWidget* TSettingsForm::BuildMainPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet1"));
  auto* grid = new QGridLayout(page);

  auto* tools = new QVBoxLayout;
  btnRecalc = MakeNamedButton(page, "btnRecalc", QStringLiteral("Пересчет остатков"));
  btnBarCode = MakeNamedButton(page, "btnBarCode", QStringLiteral("Настройка сканера ШК"));
  btnSQL = MakeNamedButton(page, "btnSQL", QStringLiteral("Консоль запросов"));
  btnProxy = MakeNamedButton(page, "btnProxy", QStringLiteral("Настройки прокси"));
  btnUnblockFolder = MakeNamedButton(page, "btnUnblockFolder", QStringLiteral("Разблокировать БД"));
  btnXsdCheck = MakeNamedButton(page, "btnXsdCheck", QStringLiteral("Проверка xsd"));
  for (auto* b : {btnRecalc, btnBarCode, btnSQL, btnProxy, btnUnblockFolder, btnXsdCheck}) tools->addWidget(b);
  tools->addStretch(1);
  // The tool column spans both grid rows. The option boxes sit to its right in row 0 and the user
  // list in row 1, which gets the spare height through the row stretch set further down.
  grid->addLayout(tools, 0, 0, 2, 1);

  auto* sheet = new QGroupBox(QStringLiteral("Выводить таблицы в"), page);
  SpreadSheetVariant = sheet;
  sheet->setObjectName(QStringLiteral("SpreadSheetVariant"));
  auto* sl = new QVBoxLayout(sheet);
  // Radio buttons exclude each other within one parent. Each set of choices therefore has its own
  // group box as parent; moving a button to the page itself would break its set.
  rbExcel = new QRadioButton(QStringLiteral("Microsoft Excel"), sheet);
  rbCalc = new QRadioButton(QStringLiteral("LibreOffice Calc"), sheet);
  sl->addWidget(rbExcel);
  sl->addWidget(rbCalc);

  auto* goods = new QGroupBox(QStringLiteral("Режим вывода товаров"), page);
  GoodsGridVariant = goods;
  goods->setObjectName(QStringLiteral("GoodsGridVariant"));
  auto* gl = new QVBoxLayout(goods);
  const QStringList goodsItems = {"Входящие в выбранную группу без ее подгрупп", "Входящие в подгруппы выбранной группы",
                                  "Без групп"};
  // The position in goodsItems is the stored value: SetValues checks rbGoodsGrid[GoodsGridVariant]
  // and Values turns the checked index back into 0, 1 or 2. Reordering the texts would change the
  // meaning of settings already saved.
  for (int i = 0; i < 3; ++i) {
    rbGoodsGrid[i] = new QRadioButton(goodsItems[i], goods);
    gl->addWidget(rbGoodsGrid[i]);
  }

  auto* right = new QVBoxLayout;
  auto* variants = new QHBoxLayout;
  variants->addWidget(sheet);
  variants->addWidget(goods, 1);
  right->addLayout(variants);
  cbGepir = MakeCheck(page, "cbGepir",
                      QStringLiteral("Запрашивать данные о товарах из сервиса в режиме рабочего места кассира"));
  cbGepir1 =
      MakeCheck(page, "cbGepir1", QStringLiteral("Запрашивать данные о товарах из сервиса в форме справочника Товары"));
  cbRMKMode = MakeCheck(page, "cbRMKMode", QStringLiteral("Запускать в режиме рабочего места кассира"));
  for (auto* c : {cbGepir, cbGepir1, cbRMKMode}) right->addWidget(c);

  auto* version = new QGroupBox(QStringLiteral("Версия программы"), page);
  version->setObjectName(QStringLiteral("gbVersion"));
  auto* vl = new QGridLayout(version);
  lbVer = new QLabel(version);
  lbVer->setObjectName(QStringLiteral("lbVer"));
  lbVer_site = new QLabel(version);
  lbVer_site->setObjectName(QStringLiteral("lbVer_site"));
  vl->addWidget(new QLabel(QStringLiteral("Установленная версия:"), version), 0, 0);
  vl->addWidget(lbVer, 0, 1);
  vl->addWidget(new QLabel(QStringLiteral("Текущая версия:"), version), 1, 0);
  vl->addWidget(lbVer_site, 1, 1);
  vl->setColumnStretch(1, 1);
  right->addWidget(version);
  grid->addLayout(right, 0, 1);

  auto* users = new QGroupBox(QStringLiteral("Пользователи"), page);
  users->setObjectName(QStringLiteral("gbUsers"));
  auto* ul = new QHBoxLayout(users);
  dbgUsers = new QTableView(users);
  dbgUsers->setObjectName(QStringLiteral("dbgUsers"));
  dbgUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgUsers->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgUsers->verticalHeader()->hide();
  dbgUsers->horizontalHeader()->setStretchLastSection(true);
  // The model is only created here and its query is not opened. UpdateUserButtons opens it on the
  // first show and refreshes it afterwards.
  UsersModel = new TQueryModel(dm->ListQuery(ListName::sqUsers), this);
  UsersModel->SetColumns({QStringLiteral("name")}, {QStringLiteral("Имя")});
  BindQueryView(dbgUsers, UsersModel);
  ul->addWidget(dbgUsers, 1);
  auto* ub = new QVBoxLayout;
  btnCreate = MakeNamedButton(users, "btnCreate", QStringLiteral("Создать"));
  btnEdit = MakeNamedButton(users, "btnEdit", QStringLiteral("Изменить"));
  btnDelete = MakeNamedButton(users, "btnDelete", QStringLiteral("Удалить"));
  for (auto* b : {btnCreate, btnEdit, btnDelete}) ub->addWidget(b);
  ub->addStretch(1);
  ul->addLayout(ub);
  grid->addWidget(users, 1, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);

  connect(btnRecalc, &QPushButton::clicked, this, &TSettingsForm::btnRecalcClick);
  connect(btnBarCode, &QPushButton::clicked, this, &TSettingsForm::btnBarCodeClick);
  connect(btnSQL, &QPushButton::clicked, this, &TSettingsForm::btnSQLClick);
  connect(btnProxy, &QPushButton::clicked, this, &TSettingsForm::btnProxyClick);
  connect(btnXsdCheck, &QPushButton::clicked, this, &TSettingsForm::btnXsdCheckClick);
  connect(btnUnblockFolder, &QPushButton::clicked, this, &TSettingsForm::btnUnblockFolderClick);
  connect(btnCreate, &QPushButton::clicked, this, &TSettingsForm::btnCreateClick);
  connect(btnEdit, &QPushButton::clicked, this, &TSettingsForm::btnEditClick);
  connect(btnDelete, &QPushButton::clicked, this, &TSettingsForm::btnDeleteClick);
  // The slot takes no arguments, so Qt drops the index that doubleClicked sends. The row to edit
  // has to come from the view's model binding, not from the signal.
  connect(dbgUsers, &QTableView::doubleClicked, this, &TSettingsForm::btnEditClick);
  return page;
}

// The grid is returned without a parent. The caller must put it under a page or group box, as
// BuildEgaisPage does with setParent, or nothing would own it.
QTableWidget* TSettingsForm::MakeGrid(const char* name, const QStringList& titles) {
  return MakeEditGrid(nullptr, name, titles);
}

// Creates the controls first and connects them at the end, so no enabling rule runs while some of
// the widgets it touches are still missing. The initial enabled states are set later by SetValues.
QWidget* TSettingsForm::BuildEgaisPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet2"));
  auto* root = new QVBoxLayout(page);

  auto* utm = new QGroupBox(QStringLiteral("Связь с УТМ"), page);
  utm->setObjectName(QStringLiteral("GroupBox1"));
  auto* ug = new QGridLayout(utm);
  rbUTM1 = new QRadioButton(QStringLiteral("Работа с одним УТМ"), utm);
  rbUTM1->setObjectName(QStringLiteral("rbUTM1"));
  rbUTM2 = new QRadioButton(QStringLiteral("Работа с несколькими УТМ в компьютерной сети"), utm);
  rbUTM2->setObjectName(QStringLiteral("rbUTM2"));
  rbUTM3 = new QRadioButton(QStringLiteral("Не подключаться к УТМ"), utm);
  rbUTM3->setObjectName(QStringLiteral("rbUTM3"));
  edHost = new QLineEdit(utm);
  edHost->setObjectName(QStringLiteral("edHost"));
  edPort = new QLineEdit(utm);
  edPort->setObjectName(QStringLiteral("edPort"));
  // The limit applies to setText as well as to typing, so the field holds four characters at most:
  // 8080 fits and 9999 is the highest number possible.
  edPort->setMaxLength(4);
  edPort->setFixedWidth(60);
  auto* single = new QHBoxLayout;
  single->addWidget(new QLabel(QStringLiteral("Host"), utm));
  single->addWidget(edHost, 1);
  single->addWidget(new QLabel(QStringLiteral("Номер порта"), utm));
  single->addWidget(edPort);
  ug->addWidget(rbUTM1, 0, 0);
  ug->addLayout(single, 0, 1);
  ug->addWidget(rbUTM2, 1, 0, 1, 2);
  GridHost = MakeGrid("GridHost", {"FSRAR_ID", "Host", "Порт"});
  GridHost->setParent(utm);
  // A fixed height keeps this list out of the sharing of spare space. The price and time grids,
  // added with stretch 1 in gridBlock, grow and shrink with the window instead.
  GridHost->setFixedHeight(96);
  GridHost->horizontalHeader()->setStretchLastSection(true);
  GridHost->setColumnWidth(0, 140);
  GridHost->setColumnWidth(1, 200);
  btnCreateHost = MakeNamedButton(utm, "btnCreateHost", QStringLiteral("Добавить"));
  btnDeleteHost = MakeNamedButton(utm, "btnDeleteHost", QStringLiteral("Удалить"));
  auto* hb = new QVBoxLayout;
  hb->addWidget(btnCreateHost);
  hb->addWidget(btnDeleteHost);
  hb->addStretch(1);
  auto* hosts = new QHBoxLayout;
  hosts->addWidget(GridHost, 1);
  hosts->addLayout(hb);
  ug->addLayout(hosts, 2, 0, 1, 2);
  ug->addWidget(rbUTM3, 3, 0, 1, 2);
  root->addWidget(utm);

  auto* timeout = new QHBoxLayout;
  EditTimeOut = new QLineEdit(page);
  EditTimeOut->setObjectName(QStringLiteral("EditTimeOut"));
  // The user changes the value only with the two arrows, so StepTimeOut can keep it in range
  // without a validator on the field.
  EditTimeOut->setReadOnly(true);
  EditTimeOut->setFixedWidth(50);
  UpDown1Up = new QToolButton(page);
  UpDown1Up->setObjectName(QStringLiteral("UpDown1Up"));
  UpDown1Up->setArrowType(Qt::UpArrow);
  UpDown1Down = new QToolButton(page);
  UpDown1Down->setObjectName(QStringLiteral("UpDown1Down"));
  UpDown1Down->setArrowType(Qt::DownArrow);
  timeout->addWidget(EditTimeOut);
  timeout->addWidget(UpDown1Up);
  timeout->addWidget(UpDown1Down);
  timeout->addWidget(new QLabel(QStringLiteral("Ожидать ответ УТМ (секунд)"), page));
  timeout->addStretch(1);
  root->addLayout(timeout);

  cbDontCreateEmptyTTN = MakeCheck(page, "cbDontCreateEmptyTTN", QStringLiteral("Не создавать пустые ТТН"));
  cbDontCleanUTM = MakeCheck(page, "cbDontCleanUTM", QStringLiteral("Не очищать УТМ при загрузке ТТН"));
  cbEGAISDoubleControl =
      MakeCheck(page, "cbEGAISDoubleControl", QStringLiteral("Контроль марок в списании и продаже"));
  cbNEGAIS = MakeCheck(page, "cbNEGAIS", QStringLiteral("Использовать интернет-сервис"));
  cbNEGAIS_ret = MakeCheck(page, "cbNEGAIS_ret", QStringLiteral("Проверять возвраты"));
  cbCheckRest = MakeCheck(page, "cbCheckRest", QStringLiteral("Контроль остатков при продаже"));
  cbReg2 = MakeCheck(page, "cbReg2", QStringLiteral("Списание всех товаров из регистра 2"));
  cbReg2Beer = MakeCheck(page, "cbReg2Beer", QStringLiteral("Только пиво во 2 регистре"));
  cbDontRegisterMark = MakeCheck(page, "cbDontRegisterMark", QStringLiteral("Не сохранять информацию о марках"));
  cbEGAIS_CheckMU = MakeCheck(page, "cbEGAIS_CheckMU", QStringLiteral("Проверять остатки новых марок"));
  auto* checks = new QGridLayout;
  const QList<QCheckBox*> left = {cbDontCreateEmptyTTN, cbDontCleanUTM, cbCheckRest, cbReg2, cbReg2Beer};
  const QList<QCheckBox*> rightChecks = {cbEGAISDoubleControl, cbNEGAIS, cbNEGAIS_ret, cbEGAIS_CheckMU,
                                         cbDontRegisterMark};
  for (int i = 0; i < left.size(); ++i) checks->addWidget(left[i], i, 0);
  for (int i = 0; i < rightChecks.size(); ++i) checks->addWidget(rightChecks[i], i, 1);
  root->addLayout(checks);

  // Lays out one optional list: the switch on top, the grid below it and the add and delete
  // buttons at its right. It also gives the parentless grid its owner. Blocks appear on the page
  // in the order of the calls.
  auto gridBlock = [page, root](QCheckBox* check, QTableWidget* grid, QPushButton* add, QPushButton* del) {
    root->addWidget(check);
    grid->setParent(page);
    auto* row = new QHBoxLayout;
    row->addWidget(grid, 1);
    auto* b = new QVBoxLayout;
    b->addWidget(add);
    b->addWidget(del);
    b->addStretch(1);
    row->addLayout(b);
    root->addLayout(row, 1);
  };
  cbPrice = MakeCheck(page, "cbPrice", QStringLiteral("Контроль минимальной цены"));
  GridPrice = MakeGrid("GridPrice", {"Код вида", "Цена 0.5 л", "Цена 0,1 л", "Цена 0,25 л", "Цена 0,375 л",
                                     "Цена 0,7 л", "Цена 0,75 л", "Цена 1 л"});
  // The first column is narrower because it holds a code. The total is 70 + 7 * 84 = 658 pixels,
  // which leaves room for the side buttons in the 820 pixel starting width.
  for (int c = 0; c < GridPrice->columnCount(); ++c) GridPrice->setColumnWidth(c, c == 0 ? 70 : 84);
  btnCreatePrice = MakeNamedButton(page, "btnCreatePrice", QStringLiteral("Добавить"));
  btnDeletePrice = MakeNamedButton(page, "btnDeletePrice", QStringLiteral("Удалить"));
  gridBlock(cbPrice, GridPrice, btnCreatePrice, btnDeletePrice);
  cbTime = MakeCheck(page, "cbTime", QStringLiteral("Ограничение времени продажи"));
  GridTime = MakeGrid("GridTime", {"с", "по"});
  btnCreateTime = MakeNamedButton(page, "btnCreateTime", QStringLiteral("Добавить"));
  btnDeleteTime = MakeNamedButton(page, "btnDeleteTime", QStringLiteral("Удалить"));
  gridBlock(cbTime, GridTime, btnCreateTime, btnDeleteTime);

  connect(cbEGAISDoubleControl, &QCheckBox::toggled, this, &TSettingsForm::cbEGAISDoubleControlChange);
  connect(cbNEGAIS, &QCheckBox::toggled, this, &TSettingsForm::cbNEGAISChange);
  connect(rbUTM1, &QRadioButton::toggled, this, &TSettingsForm::rbUTM1Change);
  connect(rbUTM2, &QRadioButton::toggled, this, &TSettingsForm::rbUTM2Change);
  // rbUTM3 shares the handler of rbUTM2 on purpose: the handler looks at rbUTM2 itself, not at the
  // sender, so running it twice for one switch gives the same result.
  connect(rbUTM3, &QRadioButton::toggled, this, &TSettingsForm::rbUTM2Change);
  connect(cbPrice, &QCheckBox::toggled, this, &TSettingsForm::cbPriceChange);
  connect(cbTime, &QCheckBox::toggled, this, &TSettingsForm::cbTimeChange);
  connect(UpDown1Up, &QToolButton::clicked, this, [this] { StepTimeOut(1); });
  connect(UpDown1Down, &QToolButton::clicked, this, [this] { StepTimeOut(-1); });
  // Each lambda keeps its own copy of the grid pointer, so every button pair stays tied to its
  // list after the loop ends. Capturing a structured binding like this needs C++20.
  for (auto [add, del, grid] : {std::tuple{btnCreateHost, btnDeleteHost, GridHost},
                                std::tuple{btnCreatePrice, btnDeletePrice, GridPrice},
                                std::tuple{btnCreateTime, btnDeleteTime, GridTime}}) {
    connect(add, &QPushButton::clicked, this, [this, grid] { GridAddRow(grid); });
    connect(del, &QPushButton::clicked, this, [this, grid] { GridDeleteRow(grid); });
  }
  return page;
}

// The fields are filled before the base class handles the event. Because this hangs on the show
// event, a reused form reloads the stored settings and discards values left from an earlier,
// cancelled session.
void TSettingsForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TSettingsForm::FormShow() {
  lbVer->setText(GetProgramVersion());
  QString site;
  // The answer is used as soon as the call returns, so showing the window waits for it. On failure
  // the label gets a message in place of a number and loading goes on.
  lbVer_site->setText(GetSiteVersion(site) ? site : QStringLiteral("Сервер не отвечает"));
  SetValues(LoadProgramSettings());
  UpdateUserButtons();
  btnSQL->setEnabled(bool(OpenSqlConsole));
  btnImportTTN->setEnabled(bool(ImportTTN));
  // setCurrentIndex sends no signal when the first tab is already current, so the explicit
  // TabSheetShow call below covers that case.
  PageControl1->setCurrentIndex(0);
  TabSheetShow(0);
}

void TSettingsForm::SetValues(const TProgramSettings& s) {
  // Clamping protects the array index against a bad stored value: -1 selects button 0 and 7
  // selects button 2. Checking one button unchecks the others in its group box.
  rbGoodsGrid[qBound(0, s.GoodsGridVariant, 2)]->setChecked(true);
  (s.SpreadsheetCalc ? rbCalc : rbExcel)->setChecked(true);
  cbGepir->setChecked(s.Gepir);
  cbGepir1->setChecked(s.Gepir1);
  cbRMKMode->setChecked(s.RmkMode);
  edHost->setText(s.Host);
  edPort->setText(s.Port);
  EditTimeOut->setText(s.Timeout);
  cbDontCleanUTM->setChecked(s.DontCleanUtm);
  cbCheckRest->setChecked(s.CheckRest);
  cbDontCreateEmptyTTN->setChecked(s.DontCreateEmptyTtn);
  // The dependent boxes first, so that the enabling rules see them set.
  cbEGAISDoubleControl->setChecked(s.EgaisDoubleControl);
  cbNEGAIS->setChecked(s.Negais);
  cbNEGAIS_ret->setChecked(s.NegaisRet);
  cbEGAIS_CheckMU->setChecked(s.EgaisCheckMu);
  // Called again once all four boxes are set, to bring contradictory settings into line. With
  // double control off but Negais and NegaisRet stored as on, this call clears cbNEGAIS, whose
  // signal then clears cbNEGAIS_ret.
  cbEGAISDoubleControlChange();
  cbNEGAISChange();
  if (s.NoUtm)
    rbUTM3->setChecked(true);
  else
    (s.ManyUtm ? rbUTM2 : rbUTM1)->setChecked(true);
  // Kept for writing back while rbUTM3 is selected.
  storedManyUtm_ = s.ManyUtm;
  SetGridTextRows(GridHost, s.Hosts);
  cbPrice->setChecked(s.PriceOn);
  SetGridTextRows(GridPrice, s.Prices, 1);
  cbTime->setChecked(s.TimeOn);
  SetGridTextRows(GridTime, s.Periods);
  cbReg2->setChecked(s.Reg2TotalWriteOff);
  cbReg2Beer->setChecked(s.Reg2OnlyBeer);
  cbDontRegisterMark->setChecked(s.DontRegisterMark);
  // setChecked sends toggled only on a real change. With PriceOn false on a fresh form, cbPrice
  // stays unchecked and silent, so without these direct calls its grid would remain enabled.
  rbUTM1Change();
  rbUTM2Change();
  cbPriceChange();
  cbTimeChange();
}

// Reads disabled controls too. The host, port and grid rules only disable their widgets and leave
// the contents alone, so data of an unselected mode is still returned. If no goods button is
// checked, the variant falls back to 0.
TProgramSettings TSettingsForm::Values() const {
  TProgramSettings s;
  s.GoodsGridVariant = rbGoodsGrid[2]->isChecked() ? 2 : rbGoodsGrid[1]->isChecked() ? 1 : 0;
  s.SpreadsheetCalc = rbCalc->isChecked();
  s.Gepir = cbGepir->isChecked();
  s.Gepir1 = cbGepir1->isChecked();
  s.RmkMode = cbRMKMode->isChecked();
  s.Host = edHost->text();
  s.Port = edPort->text();
  s.Timeout = EditTimeOut->text();
  s.DontCleanUtm = cbDontCleanUTM->isChecked();
  s.CheckRest = cbCheckRest->isChecked();
  s.DontCreateEmptyTtn = cbDontCreateEmptyTTN->isChecked();
  s.EgaisDoubleControl = cbEGAISDoubleControl->isChecked();
  s.Negais = cbNEGAIS->isChecked();
  s.NegaisRet = cbNEGAIS_ret->isChecked();
  s.EgaisCheckMu = cbEGAIS_CheckMU->isChecked();
  s.NoUtm = rbUTM3->isChecked();
  // The three buttons describe two flags, so rbUTM3 alone cannot tell which mode was in use.
  // Loading ManyUtm = true and then choosing rbUTM3 gives NoUtm = true with ManyUtm still true.
  // The stored flag changes only in SetValues, not when the user clicks through the other modes.
  s.ManyUtm = rbUTM3->isChecked() ? storedManyUtm_ : rbUTM2->isChecked();
  s.Hosts = GridTextRows(GridHost);
  s.PriceOn = cbPrice->isChecked();
  s.Prices = GridTextRows(GridPrice);
  s.TimeOn = cbTime->isChecked();
  s.Periods = GridTextRows(GridTime);
  s.Reg2TotalWriteOff = cbReg2->isChecked();
  s.Reg2OnlyBeer = cbReg2Beer->isChecked();
  s.DontRegisterMark = cbDontRegisterMark->isChecked();
  return s;
}

// Returns true only after the settings have passed the check and been handed to
// SaveProgramSettings. On a problem it shows the message, leads the user to the control and
// returns false without saving.
bool TSettingsForm::FormCloseQuery() {
  // An edit still open in a grid counts as typed.
  if (QWidget* editor = QApplication::focusWidget())
    for (QTableWidget* g : {GridHost, GridPrice, GridTime})
      if (editor->parentWidget() == g->viewport())
        QMetaObject::invokeMethod(g, "commitData", Q_ARG(QWidget*, editor));
  const TProgramSettings s = Values();
  const TSettingsProblem problem = CheckProgramSettings(s);
  if (!problem.Ok()) {
    ShowMsg(problem.Message);
    // The page of the bad control comes up, so that the cursor can be seen.
    if (auto* w = findChild<QWidget*>(problem.Control))
      PageControl1->setCurrentWidget(TabSheet1->isAncestorOf(w) ? TabSheet1 : TabSheet2);
    // Grids are tried first because they also need a current cell; other controls just take the
    // focus. A negative row means that no particular cell is to blame. If the name matches
    // nothing, only the message is shown.
    if (auto* grid = findChild<QTableWidget*>(problem.Control)) {
      if (problem.Row >= 0) grid->setCurrentCell(problem.Row, problem.Column);
      grid->setFocus();
    } else if (auto* w = findChild<QWidget*>(problem.Control)) {
      w->setFocus();
    }
    return false;
  }
  SaveProgramSettings(s);
  return true;
}

// Accept, reject and the window's close button all arrive here. Returning early keeps the dialog
// open with its edits after a failed check; any other result code closes it without checking or
// saving.
void TSettingsForm::done(int r) {
  if (r == QDialog::Accepted && !FormCloseQuery()) return;
  QDialog::done(r);
}

// ---------------------------------------------------------------------------
// Enabling rules

void TSettingsForm::cbEGAISDoubleControlChange() {
  const bool on = cbEGAISDoubleControl->isChecked();
  for (QCheckBox* c : {cbNEGAIS, cbEGAIS_CheckMU}) {
    c->setEnabled(on);
    if (!on) c->setChecked(false);
  }
  // Needed when cbNEGAIS was already unchecked: setChecked(false) then sends no signal, and
  // cbNEGAIS_ret would not be brought into line.
  cbNEGAISChange();
}

void TSettingsForm::cbNEGAISChange() {
  const bool on = cbNEGAIS->isChecked();
  cbNEGAIS_ret->setEnabled(on);
  if (!on) cbNEGAIS_ret->setChecked(false);
}

void TSettingsForm::rbUTM1Change() {
  edHost->setEnabled(rbUTM1->isChecked());
  edPort->setEnabled(rbUTM1->isChecked());
}

void TSettingsForm::rbUTM2Change() {
  for (QWidget* w : std::initializer_list<QWidget*>{GridHost, btnCreateHost, btnDeleteHost})
    w->setEnabled(rbUTM2->isChecked());
}

void TSettingsForm::cbPriceChange() {
  for (QWidget* w : std::initializer_list<QWidget*>{GridPrice, btnCreatePrice, btnDeletePrice})
    w->setEnabled(cbPrice->isChecked());
}

void TSettingsForm::cbTimeChange() {
  for (QWidget* w : std::initializer_list<QWidget*>{GridTime, btnCreateTime, btnDeleteTime})
    w->setEnabled(cbTime->isChecked());
}

void TSettingsForm::TabSheetShow(int index) {
  // Index 1 is the second page added in the constructor. A change in the tab order has to be
  // matched here.
  const bool egais = index == 1;
  for (QPushButton* b : {btnImportTTN, btnImportRests, btnChequeSettings}) b->setVisible(egais);
}

void TSettingsForm::StepTimeOut(int delta) {
  int v = 0;
  if (!TryStrToInt(EditTimeOut->text(), v)) v = 20;
  // The inner bound repairs the old value before the step and the outer one limits the result to
  // 20..200. So 20 down stays 20, 200 up stays 200, 500 down gives 199, and unreadable text counts
  // as 20, so one step up gives 21.
  EditTimeOut->setText(QString::number(qBound(20, qBound(20, v, 200) + delta, 200)));
}

void TSettingsForm::GridAddRow(QTableWidget* grid) { GridAppendRow(grid); }

void TSettingsForm::GridDeleteRow(QTableWidget* grid) { GridDeleteCurrentRow(grid); }

// ---------------------------------------------------------------------------
// Users

void TSettingsForm::UpdateUserButtons() {
  // Re-reads the list as well as setting the buttons, so it must follow each action that can
  // change users. The row count is taken after the query has been opened or refreshed, because
  // edit and delete make sense only with at least one row.
  TListQuery& q = UsersModel->Query();
  if (!q.Active())
    UsersModel->Open();
  else
    UsersModel->Refresh();
  const bool rows = UsersModel->rowCount() > 0;
  btnEdit->setEnabled(rows);
  btnDelete->setEnabled(rows);
}

void TSettingsForm::btnCreateClick() {
  CreateProgramUser(this);
  UpdateUserButtons();
}

void TSettingsForm::btnEditClick() {
  // No result is looked at, so the list is read again even if the user cancelled the edit.
  EditListedUser(this, UsersModel);
  UpdateUserButtons();
}

void TSettingsForm::btnDeleteClick() {
  DeleteListedUser(UsersModel);
  UpdateUserButtons();
}

// ---------------------------------------------------------------------------
// Tool buttons

void TSettingsForm::btnRecalcClick() {
  if (!AskYesNo(QStringLiteral("Произвести полный пересчет остатков?"))) return;
  {
    // The inner block ends the life of the cursor object before the closing message appears, so
    // the hourglass is tied to the recalculation alone.
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    RecalcAllRests();
  }
  ShowMsg(QStringLiteral("Пересчет закончен!"));
}

void TSettingsForm::btnSQLClick() {
  // FormShow disables the button while the hook is empty; this test also covers a hook cleared
  // while the form is open, since calling an empty one would fail.
  if (!OpenSqlConsole) return;
  if (!AskYesNo(QStringLiteral("Консоль запросов предназначена только для квалифицированных программистов. "
                               "Используя консоль можно разрушить базу данных. Продолжить?")))
    return;
  OpenSqlConsole(this);
}

void TSettingsForm::btnUnblockFolderClick() {
  if (!AskYesNo(QStringLiteral("Если база данных находится в режиме Только для чтения, нужно изменить настройки "
                               "каталога базы данных или файла базы данных.\r\n"
                               "Если вы не знаете как это сделать, программа может сделать это автоматически. "
                               "Перед выполнением операции обязательно сделайте копию программы.\r\n"
                               "Продолжить? Если Вы не поняли это сообщение, нажмите Нет.")))
    return;
  QString group, error;
  // ShareWithGroup fills group for the success text and error for the failure text, so only the
  // one that matches its result is shown.
  if (!ShareWithGroup(DatabaseFolder(), group, error)) {
    ShowMsg(error);
    return;
  }
  ShowMsg(QStringLiteral("Обработка выполнена. Каталог базы данных открыт для чтения и записи пользователям "
                         "группы \"%1\". Перезапустите программу!")
              .arg(group));
}

void TSettingsForm::btnBarCodeClick() { (void)ShowScannerSetup(false, false); }

void TSettingsForm::btnXsdCheckClick() {
  // The dialog lives on the stack with this form as parent. It is destroyed on return and removes
  // itself from the parent, so it is not deleted twice.
  TFormXSDCheck check(this);
  ExecDialog(check);
}

void TSettingsForm::btnProxyClick() {
  if (AskYesNo(QStringLiteral("Настроить прокси-сервер может только квалифицированный пользователь. Продолжить?"))) {
    TFormProxySettings proxy(this);
    ExecDialog(proxy);
  }
  // Runs after a refusal as well, since it stands outside the if.
  UpdateUserButtons();
}

void TSettingsForm::btnChequeSettingsClick() {
  TFormChequeSettings cheque(this);
  ExecDialog(cheque);
}

void TSettingsForm::btnImportRestsClick() { ImportEgaisRests(CurrentOrg); }
