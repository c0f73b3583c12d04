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
#include "decl/forms/invoiceedit.h"
#include "refbooks/forms/proizvchoice.h"
#include "refbooks/forms/search.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"

namespace {

const QColor kComputedBrush(245, 245, 240);  // 0xF0F5F5
const QColor kCurrentHeader(0, 64, 128);     // 0x804000
const QColor kPanelColor(254, 252, 252);     // 0xFCFCFE

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  return MakeNamedButton(parent, name, text);
}

template <typename T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QTableWidget* MakeListGrid(QWidget* parent, const char* name, const QStringList& titles, const QList<int>& widths) {
  auto* g = Named(new QTableWidget(0, int(titles.size()), parent), name);
  g->setHorizontalHeaderLabels(titles);
  for (int i = 0; i < widths.size(); ++i) g->setColumnWidth(i, widths[i]);
  FitGridColumns(g, 0);  // the first column takes the width the others leave
  g->verticalHeader()->hide();
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

// Sets a flag for its lifetime: changes made by the program itself run no handlers.
class TLoading {
 public:
  explicit TLoading(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~TLoading() { flag_ = was_; }
  TLoading(const TLoading&) = delete;
  TLoading& operator=(const TLoading&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// A table whose first rows (its heading) stay in place above the scrolling
// data: a second view over the same model draws them in the place of the
// column header, which stays underneath for resizing the columns by their
// borders. The main view hides those rows.
class TFrozenHeadTable : public QTableView {
 public:
  TFrozenHeadTable(int rows, QWidget* parent) : QTableView(parent), rows_(rows), head_(new QTableView(horizontalHeader())) {
    head_->setObjectName(QStringLiteral("FrozenHead"));
    head_->setFocusPolicy(Qt::NoFocus);
    head_->setAttribute(Qt::WA_TransparentForMouseEvents);
    head_->verticalHeader()->hide();
    head_->horizontalHeader()->hide();
    head_->setFrameShape(QFrame::NoFrame);
    head_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    head_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    head_->setHorizontalScrollMode(ScrollPerPixel);
    head_->setSelectionMode(NoSelection);
    head_->setEditTriggers(NoEditTriggers);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->installEventFilter(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, head_->horizontalScrollBar(), &QScrollBar::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, head_,
            [this](int col, int, int width) { head_->setColumnWidth(col, width); });
  }
  void setModel(QAbstractItemModel* model) override {
    QTableView::setModel(model);
    head_->setModel(model);
    SyncHead();
  }
  QTableView* Head() const { return head_; }
  // Takes the heading's spans, the hidden columns, the widths and the delegate.
  void SyncHead() {
    QAbstractItemModel* m = model();
    if (!m) return;
    head_->setItemDelegate(itemDelegate());
    head_->clearSpans();
    int height = 0;
    for (int r = 0; r < rows_ && r < m->rowCount(); ++r) {
      setRowHidden(r, true);
      height += head_->rowHeight(r);
      for (int c = 0; c < m->columnCount(); ++c) {
        const QSize span = m->span(m->index(r, c));
        if (span.width() > 1 || span.height() > 1) head_->setSpan(r, c, span.height(), span.width());
      }
    }
    for (int c = 0; c < m->columnCount(); ++c) {
      head_->setColumnHidden(c, isColumnHidden(c));
      head_->setColumnWidth(c, columnWidth(c));
    }
    horizontalHeader()->setFixedHeight(height);
    head_->viewport()->update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == horizontalHeader() && event->type() == QEvent::Resize) {
      head_->setGeometry(horizontalHeader()->rect());
      head_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    }
    return QTableView::eventFilter(watched, event);
  }
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    QTableView::currentChanged(current, previous);
    head_->viewport()->update();  // the current column's heading is drawn bold
  }

 private:
  int rows_;
  QTableView* head_;
};

QString VolumeText(TFixed5 v) { return v == 0 ? QString() : Fixed5Text(v); }

// Draws the section-1 grid: header rows, computed cells, numbers; makes
// editors only for the cells a user types into.
class TGrid1Delegate : public QStyledItemDelegate {
 public:
  explicit TGrid1Delegate(TFormDecl* form) : QStyledItemDelegate(form), form_(form) {}

  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    const int col = i.column(), row = i.row();
    if (row < 2) {
      o->backgroundBrush = o->palette.button();
      o->displayAlignment = Qt::AlignCenter;
      o->state &= ~QStyle::State_Selected;
      if (form_->IsCurrentHeader(col, row)) {
        o->font.setBold(true);
        o->palette.setColor(QPalette::Text, kCurrentHeader);
      }
      return;
    }
    if (form_->IsComputedCell(col, row)) o->backgroundBrush = kComputedBrush;
    if (col < 2 || o->text.isEmpty()) return;
    o->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    bool ok = false;
    const double v = o->text.toDouble(&ok);
    if (!ok || v < 0)
      o->palette.setColor(QPalette::Text, Qt::red);
    else if (v == 0)
      o->palette.setColor(QPalette::Text, o->backgroundBrush.style() == Qt::NoBrush ? o->palette.color(QPalette::Base)
                                                                                    : o->backgroundBrush.color());
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (form_->ReadOnlyMode || i.row() < 2 || i.column() < 2 || form_->IsComputedCell(i.column(), i.row()) ||
        form_->IsBlankCell(i.column(), i.row()))
      return nullptr;
    return QStyledItemDelegate::createEditor(parent, o, i);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
    const QString before = i.data().toString();
    QStyledItemDelegate::setModelData(editor, model, i);
    if (i.data().toString() != before) form_->KGrid1Changed(i.column(), i.row());
  }

 private:
  TFormDecl* form_;
};

// The invoice lines: each entry is checked as it is taken.
class TLinesDelegate : public QStyledItemDelegate {
 public:
  explicit TLinesDelegate(TFormDecl* form) : QStyledItemDelegate(form), form_(form) {}
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
    QStyledItemDelegate::initStyleOption(o, i);
    if (i.row() == 0) {
      o->backgroundBrush = o->palette.button();
      o->font.setBold(true);
      o->displayAlignment = Qt::AlignCenter;
      o->state &= ~QStyle::State_Selected;
    } else if (i.column() == 2) {
      o->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (form_->ReadOnlyMode || i.column() == 1) return nullptr;
    if (i.column() == 4 && form_->LineLicences()) {
      auto* box = new QComboBox(parent);
      box->addItems(form_->Lines()->PickList(4));
      return box;
    }
    return QStyledItemDelegate::createEditor(parent, o, i);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override {
    const QString before = i.data().toString();
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      text = box->currentText();
      model->setData(i, text);
      form_->Lines()->SetCell(6, i.row(), form_->LineLicenceId(box->currentIndex()));
    } else {
      text = static_cast<QLineEdit*>(editor)->text();
      form_->LinesGridValidateEntry(i.column(), i.row(), before, text);
      model->setData(i, text);
    }
    if (text != before) form_->SetTable2Changed(true);
  }

 private:
  TFormDecl* form_;
};

}  // namespace

// ------------------------------------------------------------------ building

TFormDecl::TFormDecl(QWidget* parent) : TFormDecl(parent, false) {}

TFormDecl::TFormDecl(QWidget* parent, bool forms2021) : QDialog(parent), forms2021_(forms2021) {
  setObjectName(Section());
  resize(1100, 700);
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
  TSettingsForms::LoadFormSize(this);
  const int w = TSettings::GetInt(Section(), QStringLiteral("PANEL8"), QStringLiteral("WIDTH"), 0);
  if (w > 200 && w < width() - 200) Panel8->setSizes({w, width() - w});
  const int h = TSettings::GetInt(Section(), QStringLiteral("PANEL9"), QStringLiteral("HEIGHT"), 0);
  if (h > 100 && h < height() - 200) Panel9->setSizes({h, height() - h});
}

TFormDecl::~TFormDecl() {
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
    Memo1->hide();  // the 2021 forms name no addressee
  } else {
    lay->addWidget(new QLabel(QStringLiteral("Предоставляется в"), page), 4, 0);
    lay->addWidget(Memo1, 4, 1);
  }
  // The two lists share the height left by the fields and the buttons (PageShapkaResize).
  ListsArea = Named(new QWidget(page), "ListsArea");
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
  for (int r = 0; r < lay->rowCount(); ++r)
    if (QLayoutItem* item = lay->itemAtPosition(r, 0); item && qobject_cast<QLabel*>(item->widget()))
      labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
  lay->setColumnMinimumWidth(0, labelWidth);
  podrLabel->setFixedWidth(labelWidth);
  licLabel->setFixedWidth(labelWidth);
  for (QWidget* panel : {Panel7, Panel6}) panel->layout()->setSpacing(lay->horizontalSpacing());
  lay->addWidget(ListsArea, 5, 0, 1, 2);
  lay->setRowStretch(5, 1);
  lay->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSave = Button(page, "btnSave", QStringLiteral("ОК"));
  btnClose = Button(page, "btnClose", QStringLiteral("Закрыть"));
  buttons->addWidget(btnSave);
  buttons->addWidget(btnClose);
  lay->addLayout(buttons, 6, 0, 1, 2);

  connect(cbKvartal, &QComboBox::currentIndexChanged, this, [this] { if (!loading_) cbKvartalChange(); });
  connect(cbKorr, &QComboBox::currentIndexChanged, this, [this] { if (!loading_) cbKvartalChange(); });
  connect(udKorr, &QSpinBox::valueChanged, this, [this] { if (!loading_) cbKvartalChange(); });
  connect(upYear, &QSpinBox::valueChanged, this, [this] { if (!loading_) cbKvartalChange(); });
  connect(cbReadOnly, &QCheckBox::toggled, this, [this] { if (!loading_) cbReadOnlyChange(); });
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { if (!loading_) SetHeaderChanged(true); });
  connect(clPodr, &QListWidget::itemChanged, this, [this] { if (!loading_) clPodrClickCheck(); });
  connect(clLic, &QListWidget::itemChanged, this, [this] { if (!loading_) clLicClickCheck(); });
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
  LinesGrid->setModel(lines_);
  LinesGrid->setItemDelegate(new TLinesDelegate(this));
  LinesGrid->installEventFilter(this);
  LinesGrid->verticalHeader()->hide();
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
  connect(LinesGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFormDecl::LinesGridSelectEditor);
  connect(LinesGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.column() == 1 && !ReadOnlyMode) ChooseLineProducer();
  });
}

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
  cbVid->setInsertPolicy(QComboBox::NoInsert);
  cbVid->setMinimumWidth(500);
  newCode->addWidget(cbVid);
  newCode->addStretch();
  lay->addWidget(Panel_list1_newcode);
  Panel_list1_grid = Named(new QWidget(page), "Panel_list1_grid");
  auto* gridLay = new QVBoxLayout(Panel_list1_grid);
  gridLay->setContentsMargins(0, 0, 0, 0);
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

  auto guarded = [this](QTabBar* tabs, std::function<void()> change) {
    auto shown = std::make_shared<int>(0);
    connect(tabs, &QTabBar::currentChanged, this, [this, tabs, shown, change](int index) {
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
  connect(cbVid->lineEdit(), &QLineEdit::editingFinished, this, &TFormDecl::cbVidEditingDone);
  connect(btnAdd1, &QPushButton::clicked, this, &TFormDecl::btnAdd1Click);
  connect(btnDelete1, &QPushButton::clicked, this, &TFormDecl::btnDelete1Click);
  connect(btnSave1, &QPushButton::clicked, this, [this] { SaveTable1IfChanged(false); });
  connect(btnSearch1, &QPushButton::clicked, this, &TFormDecl::btnSearch1Click);
  connect(KGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.column() == 1 && i.row() >= 2) ChooseRowProducer();
  });
  connect(KGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col) {
    if (!loading_) ColWidthsChanged = true;
    if (col == 1) FitBlockHeights();
  });
}

// ------------------------------------------------------------------ opening

void TFormDecl::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!WasShown || !Decl) FormShow();
}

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
  Decl->Table1Grid = grid1_;
  Decl->Table2Grid = lines_;
  return true;
}

void TFormDecl::FormShow() {
  WasShown = true;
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
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    return;
  }
  if (auto* d11 = dynamic_cast<TDecl_11*>(Decl.get())) {
    for (int i = 0; i < d11->LicList->Count(); ++i) {
      auto* item = new QListWidgetItem(d11->LicList->Get(QStringLiteral("PRESENTATION"), i), clLic);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(d11->LicIncluded.IndexOf(d11->LicList->Get(QStringLiteral("ID"), i)) >= 0 ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    }
  }
  for (int i = 0; i < Decl->PodrList->Count(); ++i) {
    auto* item = new QListWidgetItem(Decl->PodrList->Get(QStringLiteral("PRESENTATION"), i), clPodr);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Decl->PodrIncluded.Items().contains(i) ? Qt::Checked : Qt::Unchecked);
  }
  cbKvartal->setCurrentIndex(Decl->GetQuarter() - 1);
  upYear->setValue(Decl->GetYear());
  udKorr->setValue(std::max(1, Decl->Korr));
  cbKorr->setCurrentIndex(Decl->Korr != 0 ? 1 : 0);
  udKorr->setVisible(Decl->Korr != 0);
  LabelKorr->setVisible(Decl->Korr != 0);
  loading_ = false;
  UpdateCaption();
  cbGTDChange();
  SetReadOnlyMode(Decl->ReadOnly);
  HeaderChanged = Table1Changed = Table2Changed = false;
  SetHeaderChanged(false);
  SetTable1Changed(false);
  SetTable2Changed(false);
  FormActivate();
}

void TFormDecl::PageShapkaResize() {
  // Forms 11 and 7: half of the free height (rounded) to the licences, the rest to the units.
  const int free = ListsArea->height(), width = ListsArea->width();
  const int lic = HasLicences() ? qRound(free / 2.0) : 0;
  const int gap = lic > 0 ? 6 : 0;
  Panel7->setGeometry(0, 0, width, std::max(0, free - lic - gap));
  Panel6->setGeometry(0, free - lic, width, lic);
}

void TFormDecl::FormActivate() { ShowHintPage(cbReadOnly->isChecked() ? 1 : 0, false); }

bool TFormDecl::event(QEvent* event) {
  const bool done = QDialog::event(event);
  // Every activation, as the user comes back to the window; a hint shows once a run.
  if (event->type() == QEvent::WindowActivate)
    QTimer::singleShot(0, this, [this] {
      if (Decl && isVisible()) FormActivate();
    });
  return done;
}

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
  HeaderChanged = v && !ReadOnlyMode;
  cbReadOnly->setEnabled(!DeclId.isEmpty());
}
void TFormDecl::SetTable1Changed(bool v) {
  Table1Changed = v && !ReadOnlyMode;
  btnSave1->setEnabled(Table1Changed);
}
void TFormDecl::SetTable2Changed(bool v) {
  Table2Changed = v && !ReadOnlyMode;
  btnSave2->setEnabled(Table2Changed);
}

void TFormDecl::SetReadOnlyMode(bool v) {
  ReadOnlyMode = v;
  DisableInputs(this, v);
  cbReadOnly->setEnabled(!DeclId.isEmpty());
  cbGTD->setEnabled(true);
  cbLicPostav->setEnabled(true);
  btnClose->setEnabled(true);
  SetCheckedSilently(cbReadOnly, v);
  const auto triggers = v ? QAbstractItemView::NoEditTriggers
                          : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed;
  KGrid1->setEditTriggers(triggers);
  LinesGrid->setEditTriggers(triggers);
  if (v) HeaderChanged = Table1Changed = Table2Changed = false;
}

// ------------------------------------------------------------------ header

void TFormDecl::cbKvartalChange() {
  if (!Decl) return;
  Decl->SetQuarter(cbKvartal->currentIndex() + 1);
  Decl->SetYear(upYear->value());
  const bool korr = cbKorr->currentIndex() == 1;
  Decl->Korr = korr ? udKorr->value() : 0;
  udKorr->setVisible(korr);
  LabelKorr->setVisible(korr);
  SetHeaderChanged(true);
  UpdateCaption();
}

void TFormDecl::clPodrClickCheck() {
  SetHeaderChanged(true);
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
    SetCheckedSilently(cbReadOnly, !now);
    return;
  }
  Decl->SetReadOnly(now);
  FormShow();
}

// Saves the header; the message on failure is the caller's.
bool TFormDecl::SaveHeader() {
  if (!Decl->Save()) return false;
  DeclId = Decl->Id;
  SetHeaderChanged(false);
  return true;
}

void TFormDecl::btnRestsClick(int mode) {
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
  TabControl->setFocus();
  switch (shownTab_) {
    case 0:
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
  TLoading loading(loading_);
  while (tabs->count() > 0) tabs->removeTab(0);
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
    Decl->Recalc();
    RefillPodrTabs(Tab_list1_podr);
    Tab_list1_podrChange();
    if (!cbReadOnly->isChecked()) ShowHintPage(3, false);
  }
}

// ------------------------------------------------------------------ section 2

void TFormDecl::Tab_list2_podrChange() {
  const int tab = std::max(0, Tab_list2_podr->currentIndex());
  Decl->SetPodrIndex(tab);
  st_Podr_name2->setText(QStringLiteral("Подразделение: ") + Decl->GetPodrPresentation());
  Decl->LoadPostav();
  ShowPostav();
}

void TFormDecl::SelectRowSilently(QTableWidget* grid, int row) {
  TLoading loading(loading_);
  if (row >= 0 && row < grid->rowCount()) grid->selectRow(row);
}

void TFormDecl::ShowPostav() {
  const bool any = !Decl->PostavList.empty() && !ReadOnlyMode;
  for (QPushButton* b : {btnEditDoc, btnDelDoc, btnAddLine, btnDelLine}) b->setEnabled(any);
  st_Nak_Name->clear();
  TLoading loading(loading_);
  InvoiceGrid->setRowCount(0);
  ClearGrid(*lines_);
  PostavGrid->setRowCount(int(Decl->PostavList.size()));
  for (int i = 0; i < int(Decl->PostavList.size()); ++i) {
    const TPostav& p = *Decl->PostavList[size_t(i)];
    PostavGrid->setItem(i, 0, new QTableWidgetItem(p.Name));
    PostavGrid->setItem(i, 1, new QTableWidgetItem(p.Inn));
    PostavGrid->setItem(i, 2, new QTableWidgetItem(p.Kpp));
  }
  SelectRowSilently(PostavGrid, Decl->PostavIndex);
  if (!Decl->PostavList.empty()) ShowInvoices();
}

void TFormDecl::ShowInvoices() {
  SelectRowSilently(PostavGrid, Decl->PostavIndex);
  const TPostav& p = Decl->GetCurrentPostav();
  TLoading loading(loading_);
  InvoiceGrid->setRowCount(p.InvoiceCount());
  for (int i = 0; i < p.InvoiceCount(); ++i) {
    const TInvoice inv = p.GetInvoice(i);
    InvoiceGrid->setItem(i, 0, new QTableWidgetItem(inv.Ttn));
    InvoiceGrid->setItem(i, 1, new QTableWidgetItem(UnixToDateText(inv.DateZak)));
    auto* vol = new QTableWidgetItem(VolumeText(inv.Volume));
    vol->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InvoiceGrid->setItem(i, 2, vol);
    if (forms2021_) {
      auto* ret = new QTableWidgetItem;
      ret->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      ret->setData(Qt::UserRole, inv.Vozvrat ? QStringLiteral("1") : QStringLiteral("0"));
      ret->setCheckState(inv.Vozvrat ? Qt::Checked : Qt::Unchecked);
      InvoiceGrid->setItem(i, 3, ret);
    }
  }
  SelectRowSilently(InvoiceGrid, Decl->InvoiceIndex);
  InvoiceGridClick();
}

void TFormDecl::PostavGridClick() {
  if (PostavGrid->rowCount() == 0) return;
  if (!SaveTable2IfChanged(true)) {
    SelectRowSilently(PostavGrid, Decl->PostavIndex);
    return;
  }
  Decl->SetPostavIndex(PostavGrid->currentRow());
  ShowInvoices();
}

void TFormDecl::InvoiceGridClick() {
  if (PostavGrid->rowCount() == 0 || InvoiceGrid->rowCount() == 0) return;
  const int row = InvoiceGrid->currentRow() < 0 ? Decl->InvoiceIndex : InvoiceGrid->currentRow();
  if (row != Decl->InvoiceIndex && !SaveTable2IfChanged(true)) {
    SelectRowSilently(InvoiceGrid, Decl->InvoiceIndex);
    return;
  }
  Decl->SetInvoiceIndex(std::max(0, row));
  Decl->LoadTable2();
  if (auto* d11 = dynamic_cast<TDecl_11*>(Decl.get()); d11 && LineLicences() && !ReadOnlyMode) {
    if (d11->PostavLicIds.IsEmpty())
      ShowMsg(QStringLiteral("Нет действующей лицензии поставщика! Занесите лицензию в справочник поставщиков!"));
    else
      cbLicPostav->setChecked(d11->PostavLicIds.Count() != 1);
  }
  const TInvoice inv = Decl->GetCurrentInvoice();
  st_Nak_Name->setText((inv.Vozvrat ? QStringLiteral("Накладная на возврат № %1 от %2. Поставщик: %3")
                                     : QStringLiteral("Накладная № %1 от %2. Поставщик: %3"))
                           .arg(inv.Ttn, UnixToDateText(inv.DateZak), Decl->GetCurrentPostav().GetPresentation()));
  const bool hasLines = lines_->RowCount() > 1;
  btnDelLine->setEnabled(hasLines && !ReadOnlyMode);
  LinesGrid->setEnabled(hasLines);
}

bool TFormDecl::SaveTable2IfChanged(bool ask) {
  if (ReadOnlyMode) return true;
  if (Table2Changed) {
    const bool empty = lines_->RowCount() <= 1;
    int answer = 1;
    if (ask)
      answer = empty ? (AskYesNo(QStringLiteral("Пустая накладная будет удалена")) ? 1 : 3)
                     : AskYesNoCancel(QStringLiteral("Сохранить изменения?"));
    if (answer == 1) {
      const TFixed5 total = Decl->SaveCurrentInvoice();
      if (total < 0) {
        ShowMsg(QStringLiteral("Не удалось сохранить изменения!"));
      } else {
        SetTable2Changed(false);
        if (empty) {
          Decl->LoadPostav();
          ShowPostav();
        } else if (auto* item = InvoiceGrid->item(Decl->InvoiceIndex, 2)) {
          item->setText(VolumeText(total));
        }
      }
    } else if (answer == 2) {
      SetTable2Changed(false);
      Decl->LoadTable2();
    }
  }
  return !Table2Changed;
}

void TFormDecl::btnAddDocClick() {
  if (!SaveTable2IfChanged(true)) return;
  TFormInvoiceEdit dialog(this);
  dialog.Invoice = TInvoice();
  dialog.Period = Decl->Period;
  dialog.ShowVozvrat = forms2021_;
  if (ExecDialog(dialog) != QDialog::Accepted || dialog.Invoice.Ttn.isEmpty()) return;
  const int r = Decl->AddInvoice(dialog.Postav, dialog.Invoice);
  if (r < 0) {
    ShowMsg(QStringLiteral("У поставщика нет подходящей лицензии. Занесите данные о лицензии в справочник "
                           "Поставщиков!"));
    return;
  }
  if (r == 0) {
    ShowMsg(QStringLiteral("Такая накладная уже есть в декларации!"));
    SelectRowSilently(PostavGrid, Decl->PostavIndex);
    SelectRowSilently(InvoiceGrid, Decl->InvoiceIndex);
  } else if (r == 1) {
    ShowInvoices();
  } else {
    ShowPostav();
  }
  SetTable2Changed(true);
}

void TFormDecl::btnEditDocClick() {
  if (ReadOnlyMode || InvoiceGrid->rowCount() == 0) return;
  TFormInvoiceEdit dialog(this);
  const TKontr former = Decl->GetCurrentPostav().GetKontr();
  const TInvoice formerInvoice = Decl->GetCurrentInvoice();
  dialog.Postav = former;
  dialog.Invoice = formerInvoice;
  dialog.Period = Decl->Period;
  dialog.ShowVozvrat = forms2021_;
  if (lines_->RowCount() <= 1) {
    Decl->SaveCurrentInvoice();
    SetTable2Changed(false);
    Decl->LoadPostav();
    const bool ok = ExecDialog(dialog) == QDialog::Accepted && !dialog.Invoice.Ttn.isEmpty();
    Decl->AddInvoice(ok ? dialog.Postav : former, ok ? dialog.Invoice : formerInvoice);
    ShowPostav();
    return;
  }
  if (!SaveTable2IfChanged(true)) return;
  if (ExecDialog(dialog) != QDialog::Accepted || dialog.Invoice.Ttn.isEmpty()) return;
  if (Decl->UpdateCurrentInvoice(dialog.Postav, dialog.Invoice)) ShowPostav();
}

void TFormDecl::btnDelDocClick() {
  if (!AskYesNo(QStringLiteral("Удалить накладную без возможности восстановления?"))) return;
  if (!Decl->DeleteCurrentInvoice()) return;
  SetTable2Changed(false);
  ShowPostav();
}

void TFormDecl::btnAddLineClick() {
  const int row = lines_->RowCount();
  lines_->SetRowCount(row + 1);
  LinesGrid->setCurrentIndex(lines_->index(row, 0));
  SetTable2Changed(true);
  LinesGrid->setEnabled(true);
  LinesGrid->setFocus();
  btnDelLine->setEnabled(true);
}

void TFormDecl::btnDelLineClick() {
  const int row = LinesGrid->currentIndex().row();
  if (row < 1) return;
  lines_->removeRows(row, 1);
  const bool left = lines_->RowCount() > 1;
  LinesGrid->setEnabled(left);
  btnDelLine->setEnabled(left);
  SetTable2Changed(true);
}

void TFormDecl::cbGTDChange() {
  LinesGrid->setColumnHidden(3, !cbGTD->isChecked());
  if (forms2021_) {
    LinesGrid->setColumnHidden(4, true);  // the producer id
  } else {
    LinesGrid->setColumnHidden(4, !(FormNo == 11 && cbLicPostav->isChecked()));
    LinesGrid->setColumnHidden(5, true);
    LinesGrid->setColumnHidden(6, true);
  }
  LinesGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void TFormDecl::LinesGridValidateEntry(int col, int /*row*/, const QString& oldText, QString& newText) {
  if (col == 0 && !newText.isEmpty() && !FormLayout().lineCodeOk(newText)) {
    ShowMsg(QStringLiteral("Неверный код алкогольной продукции!"));
    newText.clear();
  } else if (col == 2 && !newText.isEmpty()) {
    NormalizeDecimalPointVar(newText);
    double v = 0;
    if (!TryTextToFloat(newText, v)) {
      ShowMsg(QStringLiteral("Неверный объем!"));
      newText.clear();
    }
  }
  if (newText != oldText) SetTable2Changed(true);
}

void TFormDecl::ChooseLineProducer() {
  const int row = LinesGrid->currentIndex().row();
  if (row < 1) return;
  TFormProizvChoice choice(this);
  if (ExecDialog(choice) != QDialog::Accepted || choice.Kontr.ID.isEmpty()) return;
  lines_->SetCell(1, row, KontrToText(choice.Kontr));
  lines_->SetCell(FormLayout().lineProizvCol, row, choice.Kontr.ID);
  SetTable2Changed(true);
}

// ------------------------------------------------------------------ section 1

const TDeclLayout& TFormDecl::FormLayout() const {
  switch (FormNo) {
    case 12: return Form12Layout();
    case 7: return Form7Layout();
    case 8: return Form8Layout();
    default: return Form11Layout();
  }
}

bool TFormDecl::HasLicences() const { return FormNo == 11 || FormNo == 7; }
bool TFormDecl::LineLicences() const { return FormLayout().licences; }
QString TFormDecl::Section() const { return forms2021_ ? QStringLiteral("FormDecl44") : QStringLiteral("FormDecl"); }

int TFormDecl::ClosingCol() const { return FormLayout().closingCol; }
int TFormDecl::LastReceiptsCol() const { return FormLayout().receiptCols.last(); }
int TFormDecl::LastIssuesCol() const {
  switch (FormNo) {
    case 12: return 6;
    case 8: return 7;
    default: return 8;  // the old marks
  }
}

bool TFormDecl::IsComputedCell(int col, int row) const {
  if (row < 2) return false;
  // Receipts: the totals and the purchases, which section 2 gives.
  if (IsEvenRow(row)) return (col >= 3 && col <= FormLayout().purchasesTotalCol) || col == ClosingCol();
  // Issues: the total and, from 2021, the returns to suppliers of section 2.
  return col == 3 || (forms2021_ && col == 6);
}

bool TFormDecl::IsBlankCell(int col, int row) const {
  if (row < 2 || IsEvenRow(row)) return false;
  return col > LastIssuesCol() && col < ClosingCol();
}

bool TFormDecl::IsCurrentHeader(int col, int row) const {
  const QModelIndex cur = KGrid1->currentIndex();
  if (!cur.isValid() || cur.row() < 2) return false;
  const int kind = IsEvenRow(cur.row()) ? 0 : 1;
  if (row != kind) return false;
  if (col == cur.column()) return true;
  if (col != 3) return false;
  return kind == 0 ? cur.column() >= 8 && cur.column() <= LastReceiptsCol()
                   : cur.column() >= 4 && cur.column() <= (FormNo == 12 ? 6 : 7);
}

void TFormDecl::SetupTable1Grid() {
  const int cols = FormLayout().gridCols;
  if (grid1_->ColCount() != cols) {
    auto* fresh = new TDeclGrid(2, cols, this);
    KGrid1->setModel(fresh);
    delete grid1_;
    grid1_ = fresh;
    if (Decl) Decl->Table1Grid = grid1_;
  }
  TDeclGrid& g = *grid1_;
  ClearGrid(g);
  QStringList top, second;
  switch (FormNo) {
    case 12:
      top = {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики",
             "Импорт", "Итого", "Возврат", "Прочее", "Кон. остаток"};
      second = {"", "", "", "Расход", "Продажи", "Прочее", "Возврат"};
      break;
    case 7:
      top = {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики",
             "Итого", "Возврат", "Прочее", "Перемещение", "Кон. остаток"};
      second = {"", "", "", "Расход", "Продажи", "Прочее", "Возврат", "Перемещение", "Ст. марки"};
      break;
    case 8:
      top = {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики",
             "Импорт", "Итого", "Возврат", "Прочее", "Перемещение", "Кон. остаток"};
      second = {"", "", "", "Расход", "Продажи", "Прочее", "Возврат", "Перемещение"};
      break;
    default:
      top = {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики",
             "Импорт", "Итого", "Возврат", "Прочее", "Перемещение", "Кон. остаток"};
      second = {"", "", "", "Расход", "Продажи", "Прочее", "Возврат", "Перемещение", "Ст. марки"};
  }
  for (int c = 0; c < cols; ++c) {
    g.SetCell(c, 0, top.value(c));
    g.SetCell(c, 1, second.value(c));
  }
  for (int c : {0, 1, 2, ClosingCol()}) g.SetSpan(c, 0, 1, 2);
  if (FormNo == 8) g.SetSpan(7, 1, 3, 1);  // "Перемещение" over the blank issues columns
  KGrid1->clearSpans();
  TLoading loading(loading_);
  KGrid1->setColumnHidden(0, true);
  KGrid1->setColumnWidth(1, 147);
  // Value columns wide enough for their header texts.
  const QFontMetrics fm(KGrid1->font());
  for (int c = 2; c < cols; ++c)
    KGrid1->setColumnWidth(c, std::max({80, fm.horizontalAdvance(top.value(c)) + 14,
                                        fm.horizontalAdvance(second.value(c)) + 14}));
  for (int c = 1; c < cols; ++c) {
    const int w = TSettings::GetInt(QStringLiteral("GRID1_COL_WIDTH"), QString::number(FormNo), QString::number(c), 0);
    if (w != 0) KGrid1->setColumnWidth(c, w);
  }
  static_cast<TFrozenHeadTable*>(KGrid1)->SyncHead();
  ColWidthsChanged = false;
  connect(KGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFormDecl::KGrid1SelectCell,
          Qt::UniqueConnection);
}

void TFormDecl::KGrid1SelectCell(const QModelIndex& current, const QModelIndex& previous) {
  const int col = current.column(), row = current.row();
  if (current.isValid() && (row < 2 || IsComputedCell(col, row) || IsBlankCell(col, row))) {
    QSignalBlocker block(KGrid1->selectionModel());
    KGrid1->selectionModel()->setCurrentIndex(previous.isValid() ? previous : grid1_->index(2, 1),
                                              QItemSelectionModel::ClearAndSelect);
  }
  KGrid1->viewport()->update();
}

QString TFormDecl::LineLicenceId(int index) const {
  auto* d11 = dynamic_cast<TDecl_11*>(Decl.get());
  return d11 && index >= 0 && index < d11->PostavLicIds.Count() ? d11->PostavLicIds.Get(index) : QString();
}

void TFormDecl::LinesGridSelectEditor(const QModelIndex& current, const QModelIndex& /*previous*/) {
  if (loading_ || ReadOnlyMode || !current.isValid() || current.row() < 1) return;
  const int row = current.row();
  if (current.column() == 1 && lines_->Cell(1, row).isEmpty()) {
    ChooseLineProducer();
  } else if (FormNo == 11 && current.column() == 4 && row > 1 && lines_->Cell(4, row).isEmpty()) {
    // A new line takes the supplier licence of the line above.
    lines_->SetCell(4, row, lines_->Cell(4, row - 1));
    lines_->SetCell(6, row, lines_->Cell(6, row - 1));
  }
}

void TFormDecl::LinesGridKeyEnter(int col, int row) {
  const int last = !LinesGrid->isColumnHidden(4) ? 4 : !LinesGrid->isColumnHidden(3) ? 3 : 2;
  if (col != last) {
    LinesGrid->setCurrentIndex(lines_->index(row, col + 1));
    return;
  }
  if (row == lines_->RowCount() - 1) {
    if (ReadOnlyMode) return;
    lines_->SetRowCount(row + 2);
    SetTable2Changed(true);
  }
  LinesGrid->setCurrentIndex(lines_->index(row + 1, 0));
}

bool TFormDecl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListsArea && event->type() == QEvent::Resize) PageShapkaResize();
  if (watched == LinesGrid && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex cur = LinesGrid->currentIndex();
    if (cur.isValid() && cur.row() >= 1) {
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        LinesGridKeyEnter(cur.column(), cur.row());
        return true;
      }
      if (cur.column() == 1 && IsTextKey(key->key())) {
        if (!ReadOnlyMode) ChooseLineProducer();
        return true;
      }
    }
  }
  if (watched == KGrid1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex cur = KGrid1->currentIndex();
    if (cur.isValid() && cur.row() >= 2) {
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if (cur.column() == 1 && (enter || IsTextKey(key->key()))) {
        if (!ReadOnlyMode) {
          ChooseRowProducer();
          KGrid1->setCurrentIndex(grid1_->index(cur.row(), 2));
        }
        return true;
      }
      if (enter) {
        KGrid1KeyEnter(cur.column(), cur.row());
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

QString TFormDecl::CurrentCode() const {
  const int i = Tab_list1_code->currentIndex();
  return i >= 0 && i < Decl->Codes.Count() ? Decl->Codes.Get(i) : QString();
}

void TFormDecl::Tab_list1_podrChange() {
  const int tab = std::max(0, Tab_list1_podr->currentIndex());
  Decl->SetPodrIndex(tab);
  st_Podr_name1->setText(QStringLiteral("Подразделение: ") + Decl->GetPodrPresentation());
  Decl->LoadCodes();
  FillCodeTabs(-1);
}

void TFormDecl::FillCodeTabs(int index) {
  TLoading loading(loading_);
  while (Tab_list1_code->count() > 0) Tab_list1_code->removeTab(0);
  for (const QString& c : Decl->Codes) Tab_list1_code->addTab(c);
  if (!ReadOnlyMode) Tab_list1_code->addTab(QStringLiteral("Добавить..."));
  Tab_list1_code->setCurrentIndex(index);
  Tab_list1_codeChange();
}

void TFormDecl::Tab_list1_codeChange() {
  const int i = Tab_list1_code->currentIndex();
  Panel_list1_newcode->setVisible(false);
  Panel_list1_grid->setVisible(false);
  if (i < 0) return;
  if (i >= Decl->Codes.Count()) {
    Panel_list1_newcode->setVisible(true);
    cbVid->setCurrentIndex(-1);
    cbVid->clearEditText();
    return;
  }
  Panel_list1_grid->setVisible(true);
  SetupTable1Grid();
  Decl->LoadTable1ForCode(Decl->Codes.Get(i));
  for (int r = 2; r + 1 < grid1_->RowCount(); r += 2) SpanBlock(r);
  FitBlockHeights();
  KGrid1->setCurrentIndex(grid1_->index(2, 1));
  Panel_list1_gridResize();
}

void TFormDecl::cbVidEditingDone() {
  const QString text = cbVid->currentText().trimmed();
  if (text.isEmpty()) return;
  QStringList items;
  for (int i = 0; i < cbVid->count(); ++i) items << cbVid->itemText(i);
  bool unique = false;
  const int found = FindItemByPrefix(items, text, unique);
  if (found < 0) {
    ShowMsg(QStringLiteral("Не найден код продукции ") + text);
    return;
  }
  cbVid->setCurrentIndex(found);
  if (!unique) return;
  const QString code = items[found].left(3);
  int at = Decl->Codes.IndexOf(code);
  if (at < 0) {
    Decl->Codes.Add(code);
    Decl->Codes.Sort();
    at = Decl->Codes.IndexOf(code);
  }
  FillCodeTabs(at);
}

bool TFormDecl::SaveTable1IfChanged(bool ask) {
  if (QWidget* f = QApplication::focusWidget(); f && f->parentWidget() == KGrid1->viewport()) {
    // Moving the cursor takes the entry of the open cell editor.
    const QModelIndex at = KGrid1->currentIndex();
    KGrid1->setCurrentIndex(QModelIndex());
    KGrid1->setCurrentIndex(at);
  }
  if (Table1Changed) {
    const int answer = ask ? AskYesNoCancel(QStringLiteral("Сохранить изменения?")) : 1;
    if (answer == 1) {
      if (Decl->SaveTable1ForCode(CurrentCode()))
        SetTable1Changed(false);
      else
        ShowMsg(QStringLiteral("Не удалось сохранить изменения!"));
    } else if (answer == 2) {
      SetTable1Changed(false);
    }
  }
  return !Table1Changed;
}

void TFormDecl::KGrid1Changed(int col, int row) {
  TDeclGrid& g = *grid1_;
  SetTable1Changed(true);
  if (col > 1 && !IsComputedCell(col, row)) {
    QString t = g.Cell(col, row);
    if (NormalizeDecimalPointVar(t)) g.SetCell(col, row, t);
  }
  if (col == 0) KGrid1->setCurrentIndex(g.index(row, 1));
  QString sum;
  const int r = PairFirstRow(row);
  const TDeclLayout& l = FormLayout();
  auto cellTexts = [&](const QList<int>& cols, int at) {
    QStringList out;
    for (int c : cols) out << g.Cell(c, at);
    return out;
  };
  if (IsEvenRow(row) && col > l.purchasesTotalCol && col <= LastReceiptsCol()) {
    SumTexts(cellTexts(l.receiptCols, r), {}, sum);
    g.SetCell(3, r, sum);
  } else if (IsOddRow(row) && col >= 4 && col <= 7) {
    SumTexts(cellTexts(l.issueCols, row), {}, sum);
    g.SetCell(3, row, sum);
  }
  SumTexts({g.Cell(2, r), g.Cell(3, r)}, {g.Cell(3, r + 1)}, sum);
  g.SetCell(ClosingCol(), r, sum);
}

void TFormDecl::KGrid1KeyEnter(int col, int row) {
  if (IsOddRow(row) && col == LastIssuesCol() && row == grid1_->RowCount() - 1 && !ReadOnlyMode) {
    Decl->AddGridRows();
    const int r = grid1_->RowCount() - 2;
    SpanBlock(r);
    KGrid1->setCurrentIndex(grid1_->index(r, 1));
    ChooseRowProducer();
    KGrid1->setCurrentIndex(grid1_->index(r, 2));
  } else if (IsEvenRow(row) && col == LastReceiptsCol()) {
    KGrid1->setCurrentIndex(grid1_->index(row + 1, 4));
  } else {
    KGrid1->setCurrentIndex(grid1_->index(row, std::min(col + 1, grid1_->ColCount() - 1)));
  }
}

void TFormDecl::ChooseRowProducer() {
  if (ReadOnlyMode) return;
  const QModelIndex cur = KGrid1->currentIndex();
  if (!cur.isValid() || cur.row() < 2) return;
  TFormProizvChoice choice(this);
  if (ExecDialog(choice) != QDialog::Accepted || choice.Kontr.ID.isEmpty()) return;
  const int r = PairFirstRow(cur.row());
  grid1_->SetCell(0, r, choice.Kontr.ID);
  grid1_->SetCell(1, r, KontrToText(choice.Kontr));
  FitBlockHeights();
  SetTable1Changed(true);
}

void TFormDecl::SpanBlock(int row) {
  for (int c : {0, 1, 2, ClosingCol()}) KGrid1->setSpan(row, c, 2, 1);
  const int blanks = ClosingCol() - LastIssuesCol() - 1;
  if (blanks > 1) KGrid1->setSpan(row + 1, LastIssuesCol() + 1, 1, blanks);
}

void TFormDecl::FitBlockHeights() {
  // A long producer text wraps inside its block: both rows share the height it needs.
  const int base = KGrid1->verticalHeader()->defaultSectionSize();
  const int width = std::max(20, KGrid1->columnWidth(1) - 8);
  const QFontMetrics fm(KGrid1->font());
  for (int r = 2; r + 1 < grid1_->RowCount(); r += 2) {
    const int need = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, grid1_->Cell(1, r)).height() + 8;
    const int each = std::max(base, (need + 1) / 2);
    KGrid1->setRowHeight(r, each);
    KGrid1->setRowHeight(r + 1, each);
  }
}

void TFormDecl::btnAdd1Click() {
  const int last = grid1_->RowCount() - 2;
  if (!grid1_->Cell(0, last).isEmpty()) {
    Decl->AddGridRows();
    const int r = grid1_->RowCount() - 2;
    SpanBlock(r);
  }
  const int r = grid1_->RowCount() - 2;
  KGrid1->setCurrentIndex(grid1_->index(r, 1));
  ChooseRowProducer();
  KGrid1->setCurrentIndex(grid1_->index(r, 2));
  KGrid1->setFocus();
  SetTable1Changed(true);
}

void TFormDecl::btnDelete1Click() {
  const QModelIndex cur = KGrid1->currentIndex();
  const int r = cur.isValid() && cur.row() >= 2 ? PairFirstRow(cur.row()) : 2;
  if (grid1_->RowCount() > 4) {
    grid1_->removeRows(r, 2);
  } else {
    for (int row : {2, 3})
      for (int c = 0; c < grid1_->ColCount(); ++c) grid1_->SetCell(c, row, QString());
  }
  SetTable1Changed(true);
}

void TFormDecl::btnSearch1Click() {
  TFormInputSearchGridInfo* dlg = FormInputSearchGridInfo();
  dlg->SetHasSelection(false);  // only the producer column is searched
  if (ExecDialog(*dlg) != QDialog::Accepted) return;
  const QString what = dlg->GridSearchText.toUpper();
  const int cur = std::max(2, KGrid1->currentIndex().row());
  int from, to, step;
  if (dlg->GridSearchPosition == sdFromStart) {
    from = 2, to = grid1_->RowCount(), step = 1;
  } else if (dlg->GridSearchPosition == sdBelow) {
    from = cur + 1, to = grid1_->RowCount(), step = 1;
  } else if (dlg->GridSearchPosition == sdAbove) {
    from = cur - 1, to = 1, step = -1;
  } else {
    ShowMsg(QStringLiteral("Значение не найдено!"));
    return;
  }
  for (int r = from; r != to; r += step)
    if (grid1_->Cell(1, r).toUpper().contains(what)) {
      KGrid1->setCurrentIndex(grid1_->index(r, 1));
      dlg->SetPosition(sdBelow);
      return;
    }
  ShowMsg(QStringLiteral("Значение не найдено!"));
}

void TFormDecl::Panel_list1_gridResize() {
  const int client = KGrid1->viewport()->width();
  if (client <= 720) return;
  int others = 0;
  for (int c = 2; c < grid1_->ColCount(); ++c) others += KGrid1->columnWidth(c);
  TLoading loading(loading_);
  KGrid1->setColumnWidth(1, client - others - 13);
}

// ------------------------------------------------------------------ closing

void TFormDecl::btnSaveClick() {
  // A refused save keeps the window open with its changes, as "Закрыть" does.
  if (!SaveHeader()) return;
  closing_ = true;
  if (FormCloseQuery()) {
    FormClose();
    accept();
  }
  closing_ = false;
}

void TFormDecl::btnCloseClick() {
  if (HeaderChanged && AskYesNo(QStringLiteral("Записать изменения?")) && !SaveHeader()) {
    ShowMsg(QStringLiteral("Не удалось сохранить изменения!"));
    return;
  }
  if (!FormCloseQuery()) return;
  FormClose();
  QDialog::reject();
}

bool TFormDecl::FormCloseQuery() {
  TabControl->setFocus();
  if (!Decl || (!Table1Changed && !Table2Changed)) return true;
  if (!AskYesNo(QStringLiteral("Записать изменения?"))) return true;
  if (Table2Changed && Decl->SaveCurrentInvoice() < 0) {
    ShowMsg(QStringLiteral("Не удалось сохранить изменения таблицы 2!"));
    return false;
  }
  SetTable2Changed(false);
  if (Table1Changed && !Decl->SaveTable1ForCode(CurrentCode())) {
    ShowMsg(QStringLiteral("Не удалось сохранить изменения таблицы 1!"));
    return false;
  }
  SetTable1Changed(false);
  return true;
}

void TFormDecl::FormClose() {
  if (ColWidthsChanged)
    for (int c = 1; c < grid1_->ColCount(); ++c)
      TSettings::SetInt(QStringLiteral("GRID1_COL_WIDTH"), QString::number(FormNo), QString::number(c),
                        KGrid1->columnWidth(c));
  clPodr->clear();
  clLic->clear();
  Decl.reset();
}

void TFormDecl::reject() { btnCloseClick(); }

void TFormDecl::closeEvent(QCloseEvent* event) {
  if (!Decl) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}
