/*
 * Runs the editing window for declarations of forms 11, 12, 7 and 8, with a header page, a page
 * for table 2 (suppliers, invoices, invoice lines) and a page for table 1 (rows by unit and
 * product code). FormShow loads the declaration object, lends it the two grid models and copies
 * its header into the controls. Edits raise one of three changed flags, and leaving a page or
 * closing the window first deals with what those flags mark. While code fills the controls,
 * loading_ is set so that the change handlers stay quiet.
 */
#include "decl/forms/decl_11_12_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "decl/decl_11_12.h"
#include "decl/decl_7_8.h"
#include "decl/decl_grid.h"
#include "decl/forms/decl_11_12_grids.h"
#include "decl/forms/invoiceedit.h"
#include "refbooks/forms/proizvchoice.h"
#include "refbooks/forms/search.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"


using namespace declform;

// ------------------------------------------------------------------ building

TFormDecl::TFormDecl(QWidget* parent) : TFormDecl(parent, false) {}

// The forms2021 flag decides the line columns, the year range, the return column of the invoices
// and whether the addressee is shown. All pages are built before the saved sizes are applied,
// because Panel8 and Panel9 come from BuildList2.
TFormDecl::TFormDecl(QWidget* parent, bool forms2021) : QDialog(parent), forms2021_(forms2021) {
  setObjectName(Section());
  resize(1100, 700);
  // Rows come first, then columns: two heading rows for table 1, one for the invoice lines. Data
  // therefore starts at row 2 in grid1_ and at row 1 in lines_.
  grid1_ = new TDeclGrid(2, 12, this);
  // From 2021 a line carries no supplier licence.
  const QStringList titles =
      forms2021 ? QStringList{"Код", "Производитель", "Объем", "ГТД", "Код производителя"}
                : QStringList{"Код", "Производитель", "Объем", "ГТД", "Лицензия поставщика", "Код производителя",
                              "Код лицензии"};
  lines_ = new TDeclGrid(1, int(titles.size()), this);
  for (int c = 0; c < titles.size(); ++c) lines_->SetCell(c, 0, titles[c]);
  auto* root = new QVBoxLayout(this);
  TabControl = Named(new QTabBar(this), "TabControl");
  for (const char* t : {"Шапка", "Таблица 2", "Таблица 1"}) TabControl->addTab(QString::fromUtf8(t));
  root->addWidget(TabControl);
  Notebook = Named(new QStackedWidget(this), "Notebook");
  {
    // The pages' light panel colour reaches every panel on them.
    QPalette pal = Notebook->palette();
    pal.setColor(QPalette::Window, kPanelColor);
    Notebook->setPalette(pal);
    Notebook->setAutoFillBackground(true);
  }
  root->addWidget(Notebook, 1);
  auto* shapka = Named(new QWidget(this), "PageShapka");
  auto* list2 = Named(new QWidget(this), "PageList2");
  auto* list1 = Named(new QWidget(this), "PageList1");
  Notebook->addWidget(shapka);
  Notebook->addWidget(list2);
  Notebook->addWidget(list1);
  BuildHeader(shapka);
  BuildList2(list2);
  BuildList1(list1);
  // QTabBar reports a change after it has happened, so the old tab is put back while
  // TabControlChanging checks and saves the page being left. Going from 0 to 2, the bar returns to
  // 0, and moves to 2 only if that succeeds; otherwise it stays at 0. The signal blockers keep
  // these moves from calling this handler again.
  connect(TabControl, &QTabBar::currentChanged, this, [this](int index) {
    if (loading_ || index == shownTab_) return;
    const int wanted = index;
    {
      QSignalBlocker block(TabControl);
      TabControl->setCurrentIndex(shownTab_);
    }
    if (!TabControlChanging()) return;
    QSignalBlocker block(TabControl);
    TabControl->setCurrentIndex(wanted);
    shownTab_ = wanted;
    TabControlChange();
  });
  // Must precede the splitter sizes below, which are checked against the window's restored width
  // and height.
  TSettingsForms::LoadFormSize(this);
  const int w = TSettings::GetInt(Section(), QStringLiteral("PANEL8"), QStringLiteral("WIDTH"), 0);
  // A stored width counts only if both sides keep more than 200: in a window 1100 wide, 201 to 899
  // are accepted. A missing setting reads as 0 and leaves the sizes set in BuildList2.
  if (w > 200 && w < width() - 200) Panel8->setSizes({w, width() - w});
  const int h = TSettings::GetInt(Section(), QStringLiteral("PANEL9"), QStringLiteral("HEIGHT"), 0);
  // Same check with a lower limit of 100 for the upper part: at a height of 700, 101 to 499 are
  // accepted.
  if (h > 100 && h < height() - 200) Panel9->setSizes({h, height() - h});
}

TFormDecl::~TFormDecl() {
  // A window that was created but never shown must not overwrite the stored sizes with its initial
  // ones.
  if (!WasShown) return;
  TSettingsForms::SaveFormSize(this);
  TSettings::SetInt(Section(), QStringLiteral("PANEL8"), QStringLiteral("WIDTH"), Panel8->sizes().value(0));
  TSettings::SetInt(Section(), QStringLiteral("PANEL9"), QStringLiteral("HEIGHT"), Panel9->sizes().value(0));
}

void TFormDecl::BuildHeader(QWidget* page) {
  auto* lay = new QGridLayout(page);
  lay->addWidget(new QLabel(QStringLiteral("Период"), page), 0, 0);
  cbKvartal = Named(new QComboBox(page), "cbKvartal");
  cbKvartal->addItems({QStringLiteral("1 квартал"), QStringLiteral("2 квартал"), QStringLiteral("3  квартал"),
                       QStringLiteral("4 квартал")});
  upYear = Named(new QSpinBox(page), "upYear");
  if (forms2021_)
    upYear->setRange(2021, 2030);
  else
    upYear->setRange(2012, 2020);
  auto* period = new QHBoxLayout;
  period->addWidget(cbKvartal);
  period->addWidget(upYear);
  period->addStretch();
  lay->addLayout(period, 0, 1);
  cbKorr = Named(new QComboBox(page), "cbKorr");
  cbKorr->addItems({QStringLiteral("Первичная"), QStringLiteral("Корректирующая")});
  LabelKorr = Named(new QLabel(QStringLiteral("№"), page), "LabelKorr");
  udKorr = Named(new QSpinBox(page), "edKorr");
  // Starts at 1 because 0 in Decl->Korr means a primary declaration, which is chosen in cbKorr
  // instead.
  udKorr->setRange(1, 999);
  auto* korr = new QHBoxLayout;
  korr->addWidget(cbKorr);
  korr->addWidget(LabelKorr);
  korr->addWidget(udKorr);
  korr->addStretch();
  lay->addWidget(new QLabel(QStringLiteral("Вид"), page), 1, 0);
  lay->addLayout(korr, 1, 1);
  cbReadOnly = Named(new QCheckBox(QStringLiteral("Только для чтения"), page), "cbReadOnly");
  lay->addWidget(cbReadOnly, 2, 1);
  auto* rests = Named(new QGroupBox(QStringLiteral("Заполнить остатки на начало"), page), "GroupRests");
  auto* restsLay = new QHBoxLayout(rests);
  btnRests1 = Button(rests, "btnRests1", QStringLiteral("Изменять остатки на конец"));
  btnRests2 = Button(rests, "btnRests2", QStringLiteral("Изменять движения"));
  restsLay->addWidget(btnRests1);
  restsLay->addWidget(btnRests2);
  restsLay->addStretch();
  lay->addWidget(rests, 3, 0, 1, 2);
  Memo1 = Named(new QPlainTextEdit(page), "Memo1");
  Memo1->setMaximumHeight(48);
  if (forms2021_) {
    // The memo still exists without a place in the layout, so code that uses Memo1 needs no check
    // for the form's year.
    Memo1->hide();  // the 2021 forms name no addressee
  } else {
    lay->addWidget(new QLabel(QStringLiteral("Предоставляется в"), page), 4, 0);
    lay->addWidget(Memo1, 4, 1);
  }
  // The two lists share the height left by the fields and the buttons (PageShapkaResize).
  ListsArea = Named(new QWidget(page), "ListsArea");
  // ListsArea has no layout of its own. PageShapkaResize sets the geometry of both panels by hand
  // and has to run again whenever this area changes size.
  ListsArea->installEventFilter(this);
  // A list panel: its label on the left, its check list taking the rest.
  auto listPanel = [this](const char* name, const char* listName, const QString& caption, QListWidget*& list,
                          QLabel*& label) {
    auto* panel = Named(new QWidget(ListsArea), name);
    auto* panelLay = new QHBoxLayout(panel);
    panelLay->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(caption, panel);
    panelLay->addWidget(label, 0, Qt::AlignTop);
    list = Named(new QListWidget(panel), listName);
    panelLay->addWidget(list, 1);
    return panel;
  };
  QLabel *podrLabel, *licLabel;
  Panel7 = listPanel("Panel7", "clPodr", QStringLiteral("Список \nподразделений,\nвключаемых \nв декларацию"), clPodr,
                     podrLabel);
  Panel6 = listPanel("Panel6", "clLic", QStringLiteral("Список лицензий,\nвключаемых \nв декларацию"), clLic, licLabel);
  // The lists' labels line up with the field labels of the column on the left.
  int labelWidth = std::max(podrLabel->sizeHint().width(), licLabel->sizeHint().width());
  // Looks at column 0 of the rows added so far and takes the widest label. GroupRests also starts
  // in that column but is no QLabel, so its width is left out. The result goes to the grid column
  // and to both list labels alike.
  for (int r = 0; r < lay->rowCount(); ++r)
    if (QLayoutItem* item = lay->itemAtPosition(r, 0); item && qobject_cast<QLabel*>(item->widget()))
      labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
  lay->setColumnMinimumWidth(0, labelWidth);
  podrLabel->setFixedWidth(labelWidth);
  licLabel->setFixedWidth(labelWidth);
  // The gap between label and list has to equal the grid's own, or the lists would start to the
  // left or right of the fields above them.
  for (QWidget* panel : {Panel7, Panel6}) panel->layout()->setSpacing(lay->horizontalSpacing());
  lay->addWidget(ListsArea, 5, 0, 1, 2);
  // Only row 5 stretches, so spare height goes to the lists and not between the fields.
  lay->setRowStretch(5, 1);
  lay->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSave = Button(page, "btnSave", QStringLiteral("ОК"));
  btnClose = Button(page, "btnClose", QStringLiteral("Закрыть"));
  buttons->addWidget(btnSave);
  buttons->addWidget(btnClose);
  lay->addLayout(buttons, 6, 0, 1, 2);

  // Connected after the items and ranges are set: filling a combo box or moving a spin box's range
  // changes its value and would otherwise call these handlers during building.
  connect(cbKvartal, &QComboBox::currentIndexChanged, this, [this] { if (!loading_) cbKvartalChange(); });
  connect(cbKorr, &QComboBox::currentIndexChanged, this, [this] { if (!loading_) cbKvartalChange(); });
  connect(udKorr, &QSpinBox::valueChanged, this, [this] { if (!loading_) cbKvartalChange(); });
  connect(upYear, &QSpinBox::valueChanged, this, [this] { if (!loading_) cbKvartalChange(); });
  connect(cbReadOnly, &QCheckBox::toggled, this, [this] { if (!loading_) cbReadOnlyChange(); });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { if (!loading_) SetHeaderChanged(true); });
  connect(clPodr, &QListWidget::itemChanged, this, [this] { if (!loading_) clPodrClickCheck(); });
  connect(clLic, &QListWidget::itemChanged, this, [this] { if (!loading_) clLicClickCheck(); });
  // The number is the mode passed on to FillOpeningRests; mode 2 asks for confirmation first.
  connect(btnRests1, &QPushButton::clicked, this, [this] { btnRestsClick(1); });
  connect(btnRests2, &QPushButton::clicked, this, [this] { btnRestsClick(2); });
  connect(btnSave, &QPushButton::clicked, this, &TFormDecl::btnSaveClick);
  connect(btnClose, &QPushButton::clicked, this, &TFormDecl::btnCloseClick);
}

void TFormDecl::BuildList2(QWidget* page) {
  auto* lay = new QVBoxLayout(page);
  Tab_list2_podr = Named(new QTabBar(page), "Tab_list2_podr");
  lay->addWidget(Tab_list2_podr);
  st_Podr_name2 = Named(new QLabel(page), "st_Podr_name2");
  lay->addWidget(st_Podr_name2);
  // Panel9 divides the page into upper and lower parts, and Panel8 is the upper part, dividing
  // suppliers from invoices. The destructor stores the first size of each, that is the suppliers'
  // width and the height of the upper part.
  auto* split = Named(new QSplitter(Qt::Vertical, page), "Panel9");
  auto* top = new QSplitter(Qt::Horizontal, split);
  Panel8 = top;
  Panel9 = split;
  PostavGrid = MakeListGrid(top, "PostavGrid", {QStringLiteral("Поставщик"), QStringLiteral("ИНН"), QStringLiteral("КПП")},
                            {180, 90});
  auto* inv = new QWidget(top);
  auto* invLay = new QVBoxLayout(inv);
  invLay->setContentsMargins(0, 0, 0, 0);
  InvoiceGrid = forms2021_ ? MakeListGrid(inv, "InvoiceGrid",
                                          {QStringLiteral("Номер накладной"), QStringLiteral("Дата"),
                                           QStringLiteral("Объем"), QStringLiteral("Возврат")},
                                          {150, 80, 80, 64})
                           : MakeListGrid(inv, "InvoiceGrid",
                                          {QStringLiteral("Номер накладной"), QStringLiteral("Дата"),
                                           QStringLiteral("Объем")},
                                          {150, 80, 80});
  invLay->addWidget(InvoiceGrid);
  auto* invButtons = new QHBoxLayout;
  btnAddDoc = Button(inv, "btnAddDoc", QStringLiteral("Добавить"));
  btnEditDoc = Button(inv, "btnEditDoc", QStringLiteral("Изменить"));
  btnDelDoc = Button(inv, "btnDelDoc", QStringLiteral("Удалить"));
  for (QPushButton* b : {btnAddDoc, btnEditDoc, btnDelDoc}) invButtons->addWidget(b);
  invButtons->addStretch();
  invLay->addLayout(invButtons);
  top->setStretchFactor(1, 1);
  top->setSizes({460, 600});
  top->setObjectName(QStringLiteral("Panel8"));
  auto* bottom = new QWidget(split);
  auto* botLay = new QVBoxLayout(bottom);
  botLay->setContentsMargins(0, 0, 0, 0);
  st_Nak_Name = Named(new QLabel(bottom), "st_Nak_Name");
  botLay->addWidget(st_Nak_Name);
  LinesGrid = Named(new QTableView(bottom), "LinesGrid");
  // The view shows the same model that LoadDecl hands to the declaration as Table2Grid, so there
  // is no separate copy of the lines to keep in step.
  LinesGrid->setModel(lines_);
  LinesGrid->setItemDelegate(new TLinesDelegate(this));
  LinesGrid->installEventFilter(this);
  LinesGrid->verticalHeader()->hide();
  // The column titles are in row 0 of the model, so the view's own header would only add a second,
  // numbered one.
  LinesGrid->horizontalHeader()->hide();
  LinesGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
  botLay->addWidget(LinesGrid, 1);
  auto* lineButtons = new QHBoxLayout;
  btnAddLine = Button(bottom, "btnAddLine", QStringLiteral("Добавить"));
  btnDelLine = Button(bottom, "btnDelLine", QStringLiteral("Удалить"));
  btnSave2 = Button(bottom, "btnSave2", QStringLiteral("Записать"));
  cbGTD = Named(new QCheckBox(QStringLiteral("Заносить ГТД"), bottom), "cbGTD");
  cbLicPostav = Named(new QCheckBox(QStringLiteral("Выбирать лицензию"), bottom), "cbLicPostav");
  cbLicPostav->setToolTip(QStringLiteral("Если у поставщика только одна лицензия, \nлицензия подбирается автоматически"));
  for (QWidget* w : std::initializer_list<QWidget*>{btnAddLine, btnDelLine, btnSave2, cbGTD, cbLicPostav})
    lineButtons->addWidget(w);
  if (forms2021_) cbLicPostav->hide();
  lineButtons->addStretch();
  botLay->addLayout(lineButtons);
  lay->addWidget(split, 1);

  connect(Tab_list2_podr, &QTabBar::currentChanged, this, [this](int index) {
    static int shown = 0;
    if (loading_) {
      shown = index;
      return;
    }
    if (index == shown) return;
    {
      QSignalBlocker block(Tab_list2_podr);
      Tab_list2_podr->setCurrentIndex(shown);
    }
    if (!SaveTable2IfChanged(true)) return;
    QSignalBlocker block(Tab_list2_podr);
    Tab_list2_podr->setCurrentIndex(index);
    shown = index;
    Tab_list2_podrChange();
  });
  connect(PostavGrid, &QTableWidget::itemSelectionChanged, this, [this] { if (!loading_) PostavGridClick(); });
  connect(InvoiceGrid, &QTableWidget::itemSelectionChanged, this, [this] { if (!loading_) InvoiceGridClick(); });
  connect(InvoiceGrid, &QTableWidget::cellDoubleClicked, this, [this] { btnEditDocClick(); });
  connect(btnAddDoc, &QPushButton::clicked, this, &TFormDecl::btnAddDocClick);
  connect(btnEditDoc, &QPushButton::clicked, this, &TFormDecl::btnEditDocClick);
  connect(btnDelDoc, &QPushButton::clicked, this, &TFormDecl::btnDelDocClick);
  connect(btnAddLine, &QPushButton::clicked, this, &TFormDecl::btnAddLineClick);
  connect(btnDelLine, &QPushButton::clicked, this, &TFormDecl::btnDelLineClick);
  connect(btnSave2, &QPushButton::clicked, this, [this] { SaveTable2IfChanged(false); });
  connect(cbGTD, &QCheckBox::toggled, this, &TFormDecl::cbGTDChange);
  connect(cbLicPostav, &QCheckBox::toggled, this, &TFormDecl::cbGTDChange);
  // Has to follow setModel, which gives the view a new selection model; a connection made earlier
  // would stay on the old one.
  connect(LinesGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFormDecl::LinesGridSelectEditor);
  // Column 1 is the producer in both sets of titles, with or without the licence columns.
  connect(LinesGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.column() == 1 && !ReadOnlyMode) ChooseLineProducer();
  });
}

// Two levels of tabs choose what the grid shows: the unit first, then the product code within it.
// Panel_list1_newcode, with its list of product kinds, sits between the code tabs and the grid.
void TFormDecl::BuildList1(QWidget* page) {
  auto* lay = new QVBoxLayout(page);
  Tab_list1_podr = Named(new QTabBar(page), "Tab_list1_podr");
  lay->addWidget(Tab_list1_podr);
  st_Podr_name1 = Named(new QLabel(page), "st_Podr_name1");
  lay->addWidget(st_Podr_name1);
  Tab_list1_code = Named(new QTabBar(page), "Tab_list1_code");
  lay->addWidget(Tab_list1_code);
  Panel_list1_newcode = Named(new QWidget(page), "Panel_list1_newcode");
  auto* newCode = new QHBoxLayout(Panel_list1_newcode);
  newCode->addWidget(new QLabel(QStringLiteral("Вид продукции"), Panel_list1_newcode));
  cbVid = Named(new QComboBox(Panel_list1_newcode), "cbVid");
  cbVid->setEditable(true);
  // Typed text can be used to find a kind, but it must not become a new entry in the list.
  cbVid->setInsertPolicy(QComboBox::NoInsert);
  cbVid->setMinimumWidth(500);
  newCode->addWidget(cbVid);
  newCode->addStretch();
  lay->addWidget(Panel_list1_newcode);
  Panel_list1_grid = Named(new QWidget(page), "Panel_list1_grid");
  auto* gridLay = new QVBoxLayout(Panel_list1_grid);
  gridLay->setContentsMargins(0, 0, 0, 0);
  // The 2 matches the two heading rows that grid1_ is created with; change both together, along
  // with the row test in the double-click handler below.
  auto* frozen = new TFrozenHeadTable(2, Panel_list1_grid);
  KGrid1 = Named(frozen, "KGrid1");
  KGrid1->setItemDelegate(new TGrid1Delegate(this));
  KGrid1->setModel(grid1_);
  KGrid1->setWordWrap(true);
  KGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  KGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  KGrid1->installEventFilter(this);
  gridLay->addWidget(KGrid1, 1);
  auto* buttons = new QHBoxLayout;
  btnAdd1 = Button(Panel_list1_grid, "btnAdd1", QStringLiteral("Добавить строку"));
  btnDelete1 = Button(Panel_list1_grid, "btnDelete1", QStringLiteral("Удалить строку"));
  btnSave1 = Button(Panel_list1_grid, "btnSave1", QStringLiteral("Записать"));
  btnSearch1 = Button(Panel_list1_grid, "btnSearch1", QStringLiteral("Найти"));
  for (QPushButton* b : {btnAdd1, btnDelete1, btnSave1, btnSearch1}) buttons->addWidget(b);
  buttons->addStretch();
  gridLay->addLayout(buttons);
  lay->addWidget(Panel_list1_grid, 1);

  // Gives a tab bar the same treatment as TabControl: go back to the old tab, save table 1, then
  // move on and run the change handler. The last accepted index is in a shared_ptr held by the
  // connection, so each of the two bars has its own and it lives as long as the connection does.
  auto guarded = [this](QTabBar* tabs, std::function<void()> change) {
    auto shown = std::make_shared<int>(0);
    connect(tabs, &QTabBar::currentChanged, this, [this, tabs, shown, change](int index) {
      // During a refill nothing is saved; the index is just noted, so that the next real click is
      // compared with the tab the bar stands on.
      if (loading_) {
        *shown = index;
        return;
      }
      if (index == *shown) return;
      {
        QSignalBlocker block(tabs);
        tabs->setCurrentIndex(*shown);
      }
      if (!SaveTable1IfChanged(true)) return;
      QSignalBlocker block(tabs);
      tabs->setCurrentIndex(index);
      *shown = index;
      change();
    });
  };
  guarded(Tab_list1_podr, [this] { Tab_list1_podrChange(); });
  guarded(Tab_list1_code, [this] { Tab_list1_codeChange(); });
  // editingFinished comes on Enter or when the field loses focus, so a half-typed code is not
  // acted on at every key.
  connect(cbVid->lineEdit(), &QLineEdit::editingFinished, this, &TFormDecl::cbVidEditingDone);
  connect(btnAdd1, &QPushButton::clicked, this, &TFormDecl::btnAdd1Click);
  connect(btnDelete1, &QPushButton::clicked, this, &TFormDecl::btnDelete1Click);
  connect(btnSave1, &QPushButton::clicked, this, [this] { SaveTable1IfChanged(false); });
  connect(btnSearch1, &QPushButton::clicked, this, &TFormDecl::btnSearch1Click);
  connect(KGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    // Rows 0 and 1 are headings, so a double click there must not open the producer choice.
    if (i.column() == 1 && i.row() >= 2) ChooseRowProducer();
  });
  connect(KGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col) {
    // Widths set by code during loading are not the user's choice and must not be stored by
    // FormClose.
    if (!loading_) ColWidthsChanged = true;
    // Not tied to loading_: row heights have to follow column 1 whether the user or the code
    // resized it.
    if (col == 1) FitBlockHeights();
  });
}

// ------------------------------------------------------------------ opening

void TFormDecl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Loads on the first showing, or after FormClose has dropped Decl. A window that is merely
  // hidden and shown again keeps its object and any unsaved edits.
  if (!WasShown || !Decl) FormShow();
}

// Replaces Decl with a fresh object for DeclId, its class chosen by FormNo; any number other than
// 12, 7 or 8 gives a TDecl_11. On failure the user has already been told, Decl is null and the
// result is false, so callers must not touch Decl after that.
bool TFormDecl::LoadDecl() {
  Decl.reset();
  try {
    switch (FormNo) {
      case 12: Decl = std::make_unique<TDecl_12>(DeclId, OrgId); break;
      case 7: Decl = std::make_unique<TDecl_7>(DeclId, OrgId); break;
      case 8: Decl = std::make_unique<TDecl_8>(DeclId, OrgId); break;
      default: Decl = std::make_unique<TDecl_11>(DeclId, OrgId);
    }
  } catch (const std::exception&) {
    Decl.reset();
    ShowErrorMsg(QStringLiteral("Не удалось загрузить декларацию!"));
    return false;
  }
  // The grids are children of this window and only lent to the declaration. They outlive it, as
  // Decl is released before the window's child objects.
  Decl->Table1Grid = grid1_;
  Decl->Table2Grid = lines_;
  return true;
}

// Also called by cbReadOnlyChange to reload the declaration, so it must reset everything a
// previous load left behind: pages, lists, flags and the code choice.
void TFormDecl::FormShow() {
  WasShown = true;
  // Needed until the header is filled. Otherwise the first check mark set in clPodr would call
  // clPodrClickCheck, which would rebuild PodrIncluded from a half-filled list and lose the stored
  // choice.
  loading_ = true;
  Notebook->setCurrentIndex(0);
  TabControl->setCurrentIndex(0);
  shownTab_ = 0;
  Panel6->setVisible(HasLicences());
  PageShapkaResize();
  cbLicPostav->setVisible(LineLicences());
  cbLicPostav->setChecked(LineLicences());
  // The section-1 page: kind codes of the form, the grid's header.
  cbVid->clear();
  for (const TAlco_code& a : AlcoCodes)
    if (FormLayout().lineCodeOk(a.code)) cbVid->addItem(a.code + QStringLiteral(", ") + a.name);
  SetupTable1Grid();
  clPodr->clear();
  clLic->clear();
  if (!LoadDecl()) {
    loading_ = false;
    // Queued because this runs inside showEvent; the window closes once the showing has finished.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    return;
  }
  // Only a TDecl_11, or a class derived from it, has licences; for the others the cast gives null
  // and clLic stays empty.
  if (auto* d11 = dynamic_cast<TDecl_11*>(Decl.get())) {
    for (int i = 0; i < d11->LicList->Count(); ++i) {
      auto* item = new QListWidgetItem(d11->LicList->Get(QStringLiteral("PRESENTATION"), i), clLic);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // Licences are remembered by ID, while units further down are remembered by their position
      // in PodrList.
      item->setCheckState(d11->LicIncluded.IndexOf(d11->LicList->Get(QStringLiteral("ID"), i)) >= 0 ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    }
  }
  for (int i = 0; i < Decl->PodrList->Count(); ++i) {
    auto* item = new QListWidgetItem(Decl->PodrList->Get(QStringLiteral("PRESENTATION"), i), clPodr);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Decl->PodrIncluded.Items().contains(i) ? Qt::Checked : Qt::Unchecked);
  }
  // Quarters count from 1, list positions from 0: the third quarter is index 2. cbKvartalChange
  // adds the 1 back.
  cbKvartal->setCurrentIndex(Decl->GetQuarter() - 1);
  upYear->setValue(Decl->GetYear());
  // A primary declaration has Korr 0, which the spin box cannot hold, so it gets 1 and is hidden.
  // With Korr 2 it shows 2, and cbKorr stands on the correction entry.
  udKorr->setValue(std::max(1, Decl->Korr));
  cbKorr->setCurrentIndex(Decl->Korr != 0 ? 1 : 0);
  udKorr->setVisible(Decl->Korr != 0);
  LabelKorr->setVisible(Decl->Korr != 0);
  loading_ = false;
  UpdateCaption();
  cbGTDChange();
  SetReadOnlyMode(Decl->ReadOnly);
  HeaderChanged = Table1Changed = Table2Changed = false;
  // Clearing the flags alone is not enough: the setters also disable the two save buttons and
  // decide whether cbReadOnly can be used.
  SetHeaderChanged(false);
  SetTable1Changed(false);
  SetTable2Changed(false);
  FormActivate();
}

void TFormDecl::PageShapkaResize() {
  // Forms 11 and 7: half of the free height (rounded) to the licences, the rest to the units.
  const int free = ListsArea->height(), width = ListsArea->width();
  // With a free height of 301 the licences get 151, the gap 6 and the units 144, which adds up to
  // 301 again. Without licences both lic and gap are 0 and the units take it all.
  const int lic = HasLicences() ? qRound(free / 2.0) : 0;
  const int gap = lic > 0 ? 6 : 0;
  // In a very low area the gap could push the height below zero: 8 gives 8 - 4 - 6 = -2, which
  // becomes 0.
  Panel7->setGeometry(0, 0, width, std::max(0, free - lic - gap));
  Panel6->setGeometry(0, free - lic, width, lic);
}

// Hint page 1 is for a read-only declaration and 0 for one open to editing; TabControlChange uses
// 2 and 3 for the tables.
void TFormDecl::FormActivate() { ShowHintPage(cbReadOnly->isChecked() ? 1 : 0, false); }

bool TFormDecl::event(QEvent* event) {
  const bool done = QDialog::event(event);
  // Every activation, as the user comes back to the window; a hint shows once a run.
  if (event->type() == QEvent::WindowActivate)
    QTimer::singleShot(0, this, [this] {
      // The timer fires only after the activation has been handled, and by then the window may
      // have closed and dropped Decl.
      if (Decl && isVisible()) FormActivate();
    });
  return done;
}

// The period is taken from the controls, but the correction number and the organisation come from
// Decl, so a handler must store Korr before calling this.
void TFormDecl::UpdateCaption() {
  if (!Decl) return;
  const QString q = cbKvartal->currentText(), y = QString::number(upYear->value());
  if (Decl->Korr != 0)
    setWindowTitle(QStringLiteral("%1 декларация за %2 %3 года. Корректировка %4. %5")
                       .arg(FormNo)
                       .arg(q, y)
                       .arg(Decl->Korr)
                       .arg(Decl->Org.NAME));
  else
    setWindowTitle(QStringLiteral("%1 декларация за %2 %3 года. Первичная. %4").arg(FormNo).arg(q, y, Decl->Org.NAME));
}

// ------------------------------------------------------------------ flags

void TFormDecl::SetHeaderChanged(bool v) {
  // A read-only declaration can never count as changed, whatever a handler asks for.
  HeaderChanged = v && !ReadOnlyMode;
  // Until the declaration has an id there is nothing stored to lock. SaveHeader sets DeclId before
  // it calls this, which is what makes the box available after a first save.
  cbReadOnly->setEnabled(!DeclId.isEmpty());
}
void TFormDecl::SetTable1Changed(bool v) {
  Table1Changed = v && !ReadOnlyMode;
  // Follows the flag actually stored, not the argument, so the button stays disabled in read-only
  // mode.
  btnSave1->setEnabled(Table1Changed);
}
void TFormDecl::SetTable2Changed(bool v) {
  Table2Changed = v && !ReadOnlyMode;
  btnSave2->setEnabled(Table2Changed);
}

void TFormDecl::SetReadOnlyMode(bool v) {
  ReadOnlyMode = v;
  // Applies to the whole window; the lines after it bring back what must work in read-only mode
  // too. Without cbReadOnly there would be no way back to editing.
  DisableInputs(this, v);
  cbReadOnly->setEnabled(!DeclId.isEmpty());
  cbGTD->setEnabled(true);
  cbLicPostav->setEnabled(true);
  btnClose->setEnabled(true);
  // Set without a signal, because toggled would bring up cbReadOnlyChange and its question.
  SetCheckedSilently(cbReadOnly, v);
  const auto triggers = v ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed;
  // The grids stay usable for looking and scrolling, so editing is stopped through their triggers.
  KGrid1->setEditTriggers(triggers);
  LinesGrid->setEditTriggers(triggers);
  if (v) HeaderChanged = Table1Changed = Table2Changed = false;
}

// ------------------------------------------------------------------ header

void TFormDecl::cbKvartalChange() {
  if (!Decl) return;
  // Serves all four period and correction controls, so it rereads every one of them instead of
  // finding out which one changed.
  Decl->SetQuarter(cbKvartal->currentIndex() + 1);
  Decl->SetYear(upYear->value());
  const bool korr = cbKorr->currentIndex() == 1;
  // Switching to a primary declaration stores 0 but leaves the number in the hidden spin box, so
  // switching back brings it up again.
  Decl->Korr = korr ? udKorr->value() : 0;
  udKorr->setVisible(korr);
  LabelKorr->setVisible(korr);
  SetHeaderChanged(true);
  UpdateCaption();
}

void TFormDecl::clPodrClickCheck() {
  SetHeaderChanged(true);
  // Rebuilt from the check marks in list order; the unit tabs on both table pages later follow
  // that order.
  Decl->PodrIncluded.Clear();
  for (int i = 0; i < clPodr->count(); ++i)
    if (clPodr->item(i)->checkState() == Qt::Checked) Decl->PodrIncluded.Add(i);
}

void TFormDecl::clLicClickCheck() {
  auto* d11 = dynamic_cast<TDecl_11*>(Decl.get());
  if (!d11) return;
  SetHeaderChanged(true);
  d11->LicIncluded.Clear();
  for (int i = 0; i < clLic->count(); ++i)
    if (clLic->item(i)->checkState() == Qt::Checked) d11->LicIncluded.Add(d11->LicList->Get(QStringLiteral("ID"), i));
}

void TFormDecl::cbReadOnlyChange() {
  const bool now = cbReadOnly->isChecked();
  if (!AskYesNo(now ? QStringLiteral("Закрыть декларацию для редактирования?")
                    : QStringLiteral("Открыть декларацию для редактирования?"))) {
    // The box has already changed when the question is asked, so a refusal has to turn it back,
    // silently to avoid asking again.
    SetCheckedSilently(cbReadOnly, !now);
    return;
  }
  Decl->SetReadOnly(now);
  // Loads the declaration anew and returns to the header page, so the controls match the new mode.
  FormShow();
}

// Saves the header; the message on failure is the caller's.
bool TFormDecl::SaveHeader() {
  if (!Decl->Save()) return false;
  // A new declaration has no id until it is saved. DeclId must take it over because LoadDecl opens
  // by it and SetHeaderChanged, called next, tests it.
  DeclId = Decl->Id;
  SetHeaderChanged(false);
  return true;
}

void TFormDecl::btnRestsClick(int mode) {
  // An empty id forces a save even if nothing was edited, as the opening balances are filled for a
  // stored declaration.
  if (HeaderChanged || Decl->Id.isEmpty()) {
    if (!AskYesCancel(QStringLiteral("Для продолжения нужно записать изменения"))) return;
    if (!SaveHeader()) {
      ShowMsg(QStringLiteral("Не удалось сохранить изменения!"));
      return;
    }
  }
  if (mode == 2 && !AskYesNo(QStringLiteral("Будут изменены показатели Продажи и Прочий приход. Этот режим нужен в "
                                            "случае, если конечные остатки текущей декларации верны и вы не хотите их "
                                            "менять. Продолжить?")))
    return;
  // The result says which earlier declaration was used: negative for none found, 0 for the primary
  // one, and a positive number for that correction, so 2 is reported as correction 2.
  const int n = Decl->FillOpeningRests(mode);
  if (n < 0)
    ShowMsg(QStringLiteral("Не найдена предыдущая декларация для расчета остатков!"));
  else if (n == 0)
    ShowMsg(QStringLiteral("Остатки приведены в соответствие с первичной декларацией за прошлый квартал!"));
  else
    ShowMsg(QStringLiteral("Остатки приведены в соответствие с декларацией за прошлый квартал с корректировкой %1 !")
                .arg(n));
}

// ------------------------------------------------------------------ tabs

bool TFormDecl::TabControlChanging() {
  // Taking the focus closes an open cell editor and commits its text, so an edit in progress is
  // counted before the changed flags are tested.
  TabControl->setFocus();
  // shownTab_ is still the page being left here; the caller updates it only after a true result.
  switch (shownTab_) {
    case 0:
      // Each included unit becomes a tab on the table pages, so with none chosen they would have
      // nothing to show.
      if (Decl->PodrIncluded.Items().isEmpty()) {
        ShowMsg(QStringLiteral("Не выбрано ни одного подразделения!"));
        return false;
      }
      if (HeaderChanged || Decl->Id.isEmpty()) {
        if (!AskYesCancel(QStringLiteral("Для продолжения нужно записать изменения"))) return false;
        if (!SaveHeader()) {
          ShowMsg(QStringLiteral("Не удалось сохранить изменения!"));
          return false;
        }
      }
      return true;
    case 1:
      return SaveTable2IfChanged(true);
    default:
      return SaveTable1IfChanged(true);
  }
}

void TFormDecl::RefillPodrTabs(QTabBar* tabs) {
  // Removing and adding tabs changes the current index several times; with loading_ set, the
  // handlers only note it. For that reason the caller has to run the unit's change handler itself
  // afterwards.
  TLoading loading(loading_);
  while (tabs->count() > 0) tabs->removeTab(0);
  // Tab numbers are positions in PodrIncluded, not in PodrList: with units 0 and 3 included, tab 1
  // is unit 3.
  for (int i : Decl->PodrIncluded.Items()) tabs->addTab(Decl->PodrList->Get(QStringLiteral("SHORT_NAME"), i));
  tabs->setCurrentIndex(0);
}

void TFormDecl::TabControlChange() {
  Notebook->setCurrentIndex(shownTab_);
  if (shownTab_ == 1) {
    RefillPodrTabs(Tab_list2_podr);
    Tab_list2_podrChange();
    if (!cbReadOnly->isChecked()) ShowHintPage(2, false);
  } else if (shownTab_ == 2) {
    // Comes before the unit tabs are filled, so the table 1 page reads the declaration as Recalc
    // leaves it.
    Decl->Recalc();
    RefillPodrTabs(Tab_list1_podr);
    Tab_list1_podrChange();
    if (!cbReadOnly->isChecked()) ShowHintPage(3, false);
  }
}

// ------------------------------------------------------------------ closing

void TFormDecl::btnSaveClick() {
  // A refused save keeps the window open with its changes, as "Закрыть" does.
  if (!SaveHeader()) return;
  closing_ = true;
  // The header is stored by now, so only the two tables remain to be asked about. This must come
  // before FormClose, which drops Decl.
  if (FormCloseQuery()) {
    FormClose();
    accept();
  }
  closing_ = false;
}

void TFormDecl::btnCloseClick() {
  // Answering no goes on to close without the header changes; only a failed save stops the
  // closing.
  if (HeaderChanged && AskYesNo(QStringLiteral("Записать изменения?")) && !SaveHeader()) {
    ShowMsg(QStringLiteral("Не удалось сохранить изменения!"));
    return;
  }
  if (!FormCloseQuery()) return;
  FormClose();
  // Names the base class on purpose: this class's own reject calls btnCloseClick, which would lead
  // straight back here.
  QDialog::reject();
}

// Settles unsaved table edits before closing. True means the window may close, which includes the
// user's refusal to save; false means a save failed and the window must stay open with its data.
bool TFormDecl::FormCloseQuery() {
  TabControl->setFocus();
  if (!Decl || (!Table1Changed && !Table2Changed)) return true;
  if (!AskYesNo(QStringLiteral("Записать изменения?"))) return true;
  // Table 2 is saved first. A negative result is the failure, so 0 counts as success.
  if (Table2Changed && Decl->SaveCurrentInvoice() < 0) {
    ShowMsg(QStringLiteral("Не удалось сохранить изменения таблицы 2!"));
    return false;
  }
  // Cleared at once, so if table 1 then fails, the next attempt does not save table 2 again.
  SetTable2Changed(false);
  if (Table1Changed && !Decl->SaveTable1ForCode(CurrentCode())) {
    ShowMsg(QStringLiteral("Не удалось сохранить изменения таблицы 1!"));
    return false;
  }
  SetTable1Changed(false);
  return true;
}

void TFormDecl::FormClose() {
  // Widths are stored per form number and column, so each form has its own set. The loop starts at
  // 1 and leaves column 0 out.
  if (ColWidthsChanged)
    for (int c = 1; c < grid1_->ColCount(); ++c)
      TSettings::SetInt(QStringLiteral("GRID1_COL_WIDTH"), QString::number(FormNo), QString::number(c),
                        KGrid1->columnWidth(c));
  clPodr->clear();
  clLic->clear();
  // A null Decl marks the window as closed: closeEvent then accepts without questions, and the
  // next showing loads again.
  Decl.reset();
}

// QDialog calls this for Escape, so that key goes through the same questions as the close button.
void TFormDecl::reject() { btnCloseClick(); }

void TFormDecl::closeEvent(QCloseEvent* event) {
  // Decl is already gone when FormClose has run or loading failed, so there is nothing left to ask
  // about or save.
  if (!Decl) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    // Ignoring the event keeps the window open after a failed save.
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}
