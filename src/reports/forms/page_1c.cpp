/*
 * Builds a page of tabs for exchanging data through files: one tab loads an XML file, one writes
 * it, and a third, made by TRmkExchangeTab, is given the shared ExchangeGoods list. The two file
 * tabs only gather their fields into a request and pass it to LoadExchangeFile or
 * UnloadExchangeFile, which do the work and may name a field to put the focus on. Load messages
 * come back through a callback into a panel that opens with the first line. Tabs may register a
 * show handler, run when the tab is switched to or the page is refreshed.
 */
#include "reports/forms/page_1c.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/dbase.h"
#include "reports/exchange_load.h"
#include "reports/exchange_unload.h"
#include "services/forms/date_edit.h"
#include "services/input_value.h"
#include "utm/utm_int.h"
#include "reports/forms/page_1c_rmk.h"
#include "services/main_layout.h"

namespace {

// Names a widget and returns it with its own type, so creating, naming and storing fit in one
// expression. The names are more than labels: FocusField looks widgets up by them.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A file name edit with its dialog button beside it.
QHBoxLayout* FileRow(QLineEdit* edit, QToolButton* button) {
  // The row is returned without a parent, so the caller has to add it to a layout, which then
  // takes ownership.
  button->setText(QStringLiteral("..."));
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(edit, 1);
  row->addWidget(button);
  return row;
}

}  // namespace

QTextBrowser* MakeHtmlPanel(QWidget* parent, const char* name, const QString& html) {
  auto* panel = Named(new QTextBrowser(parent), name);
  // Keeps the browser from following links itself; a click still emits anchorClicked, which passes
  // the address to ShellOpen while the help text stays in place.
  panel->setOpenLinks(false);
  // Must come before setHtml: Qt applies the default style sheet only to HTML inserted afterwards.
  panel->document()->setDefaultStyleSheet(QStringLiteral("a { color: blue; }"));
  QObject::connect(panel, &QTextBrowser::anchorClicked, panel, [](const QUrl& url) { ShellOpen(url.toString()); });
  panel->setHtml(html);
  return panel;
}

// ExchangeGoods is created in the initializer list because the TRmkExchangeTab built below takes
// it by reference.
TPage1C::TPage1C(TPageContext& context)
    : TMainPage(context, QStringLiteral("tp1C")),
      ExchangeGoods(std::make_unique<TNamedStringList>(QStringList{"id", "goods_id", "group_id", "name"})) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  pc1C = Named(new QTabWidget(this), "pc1C");
  root->addWidget(pc1C);
  BuildImportTab();
  BuildExportTab();
  auto* rmk = new TRmkExchangeTab(context, *ExchangeGoods, this);
  AddTab(rmk, QStringLiteral("Обмен с кассами"), [rmk] { rmk->TabSheet3Show(); });
  // Connected after the tabs are added, since adding the first one makes it current and would
  // already emit the signal. A tab without a handler, or index -1, yields an empty function from
  // the hash and is passed over.
  connect(pc1C, &QTabWidget::currentChanged, this, [this](int index) {
    const auto handler = onShow_.value(pc1C->widget(index));
    if (handler) handler();
  });
}

// Defined here and not in the header, which only forward-declares TNamedStringList; the unique_ptr
// needs the complete type to delete it.
TPage1C::~TPage1C() = default;

// The handler is stored before the tab is added, so it can be found even if adding the tab makes
// it the current one. The tab widget becomes the parent of the page passed in, which is why the
// tabs can be built without one.
void TPage1C::AddTab(QWidget* tab, const QString& caption, std::function<void()> onShow) {
  if (onShow) onShow_.insert(tab, std::move(onShow));
  pc1C->addTab(tab, caption);
}

// Showing the page again does not change the current tab, so currentChanged stays silent; this
// runs the handler of the tab in front instead.
void TPage1C::tp1CBeforeShow() {
  const auto handler = onShow_.value(pc1C->currentWidget());
  if (handler) handler();
}

// importLayout_ holds two rows: 0 with the controls and the help, 1 with the messages panel.
// ClearImportInfo and AddImportInfo set stretches by these numbers, so a row inserted before them
// would break both.
void TPage1C::BuildImportTab() {
  tsImport1C = Named(new QWidget, "tsImport1C");
  importLayout_ = new QVBoxLayout(tsImport1C);
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;

  auto* head = new QGridLayout;
  edFile1C = Named(new QLineEdit(tsImport1C), "edFile1C");
  edFile1CButton = Named(new QToolButton(tsImport1C), "edFile1CButton");
  cbPodr4 = Named(new QComboBox(tsImport1C), "cbPodr4");
  head->addWidget(new QLabel(QStringLiteral("Файл загрузки:"), tsImport1C), 0, 0);
  head->addLayout(FileRow(edFile1C, edFile1CButton), 0, 1);
  head->addWidget(new QLabel(QStringLiteral("Подразделение:"), tsImport1C), 1, 0);
  head->addWidget(cbPodr4, 1, 1);
  head->setColumnStretch(1, 1);
  left->addLayout(head);

  auto* docs = Named(new QGroupBox(QStringLiteral("Документы"), tsImport1C), "gbImportDoc");
  auto* dl = new QGridLayout(docs);
  // All four buttons get the same parent, which makes Qt treat them as one exclusive group;
  // ImportDocMode relies on at most one being checked.
  auto radio = [docs](const char* name, const QString& text) { return Named(new QRadioButton(text, docs), name); };
  rbAllDoc = radio("rbAllDoc", QStringLiteral("Добавлять все документы из файла"));
  rbChangeDoc = radio("rbChangeDoc", QStringLiteral("Изменять существующие  документы"));
  rbDontChangeDoc = radio("rbDontChangeDoc", QStringLiteral("Не изменять существующие документы"));
  // The caption ends in "с" because it reads on through the rest of grid row 3: first date, "по",
  // second date. The other three buttons span the four columns.
  rbAllDocErase = radio("rbAllDocErase",
                        QStringLiteral("Добавлять все документы из файла предварительно удалив все существующие с"));
  DateEdit9 = Named(new TDateEdit(docs), "DateEdit9");
  DateEdit10 = Named(new TDateEdit(docs), "DateEdit10");
  for (QDateEdit* d : {DateEdit9, DateEdit10}) {
    d->setDisplayFormat(ShortDateFormat);
    d->setCalendarPopup(true);
    d->setDate(NowLocal().date());
  }
  dl->addWidget(rbAllDoc, 0, 0, 1, 4);
  dl->addWidget(rbChangeDoc, 1, 0, 1, 4);
  dl->addWidget(rbDontChangeDoc, 2, 0, 1, 4);
  dl->addWidget(rbAllDocErase, 3, 0);
  dl->addWidget(DateEdit9, 3, 1);
  dl->addWidget(new QLabel(QStringLiteral("по"), docs), 3, 2);
  dl->addWidget(DateEdit10, 3, 3);
  dl->setColumnStretch(4, 1);
  left->addWidget(docs);

  auto* goods = Named(new QGroupBox(QStringLiteral("Товары"), tsImport1C), "gbImportGoods");
  auto* gl = new QGridLayout(goods);
  // The order counts in two more places: the stored switches are a plain list of values, and
  // btnImport1CClick pairs the boxes with the load options by position. The first three must stay
  // the search switches, as the layout below splits at index 3.
  static const std::pair<const char*, const char*> switches[] = {
      {"cbSeekBarCode", "Искать по штрихкоду"},
      {"cbSeekCode", "Искать по коду"},
      {"cbSeekName", "Искать по наименованию"},
      {"cbChangeBarcode", "Изменять штрихкод"},
      {"cbChangeCode", "Изменять код"},
      {"cbChangeName", "Изменять наименование"},
      {"cbChangePrice", "Изменять цену"},
      {"cbChangeVid", "Изменять вид алкогольной продукции"},
      {"cbChangeProizv", "Изменять производителя"},
      {"cbChangeParent", "Изменять группу"},
      {"cbChangeVolume", "Изменять объем"},
  };
  // Kept out of ImportSwitches, so it is neither stored nor sent with the load request.
  cbSeekAlcCode = Named(new QCheckBox(QStringLiteral("Искать по AlcCode"), goods), "cbSeekAlcCode");
  cbSeekAlcCode->setChecked(true);
  cbSeekAlcCode->setEnabled(false);
  gl->addWidget(cbSeekAlcCode, 0, 0);
  // Index 2 lands in row 3 of column 0, below AlcCode in row 0. The change switches fill four rows
  // per column: index 3 goes to row 0, column 1, index 6 to row 3, column 1, and index 7 to row 0,
  // column 2.
  for (int i = 0; i < int(std::size(switches)); ++i) {
    auto* c = Named(new QCheckBox(QString::fromUtf8(switches[i].second), goods), switches[i].first);
    // The search switches in the first column under AlcCode, the change
    // switches in two more.
    if (i < 3)
      gl->addWidget(c, i + 1, 0);
    else
      gl->addWidget(c, (i - 3) % 4, 1 + (i - 3) / 4);
    ImportSwitches << c;
  }
  left->addWidget(goods);

  btnImport1C = Named(new QPushButton(QStringLiteral("Загрузить"), tsImport1C), "btnImport1C");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnImport1C);
  buttons->addStretch(1);
  left->addLayout(buttons);
  left->addStretch(1);
  top->addLayout(left);

  // The resource text needs a place marker such as %1, which arg replaces with the link.
  HtmlPanelImport = MakeHtmlPanel(
      tsImport1C, "HtmlPanelImport",
      QString::fromUtf8(LoadResource(QStringLiteral("import"))).arg(VendorSiteUrl + QStringLiteral("/1c")));
  top->addWidget(HtmlPanelImport, 1);
  importLayout_->addLayout(top, 1);

  Panel39 = Named(new QFrame(tsImport1C), "Panel39");
  Panel39->setFrameShape(QFrame::StyledPanel);
  auto* pl = new QHBoxLayout(Panel39);
  pl->setContentsMargins(2, 2, 2, 2);
  InfoMemo = Named(new QPlainTextEdit(Panel39), "InfoMemo");
  InfoMemo->setReadOnly(true);
  auto* side = new QVBoxLayout;
  btn_import_OK = Named(new QToolButton(Panel39), "btn_import_OK");
  btn_import_OK->setText(QStringLiteral("X"));
  btn_import_OK->setToolTip(QStringLiteral("Закрыть"));
  btn_import_print = Named(new QToolButton(Panel39), "btn_import_print");
  btn_import_print->setText(QStringLiteral("П"));
  btn_import_print->setToolTip(QStringLiteral("Печатать"));
  side->addWidget(btn_import_OK);
  side->addWidget(btn_import_print);
  side->addStretch(1);
  pl->addWidget(InfoMemo, 1);
  pl->addLayout(side);
  importLayout_->addWidget(Panel39, 0);
  Panel39->hide();

  AddTab(tsImport1C, QStringLiteral("Загрузка из файла"));
  connect(rbAllDocErase, &QRadioButton::toggled, this, &TPage1C::rbAllDocEraseChange);
  connect(edFile1CButton, &QToolButton::clicked, this, &TPage1C::edFile1CButtonClick);
  connect(btnImport1C, &QPushButton::clicked, this, &TPage1C::btnImport1CClick);
  connect(btn_import_OK, &QToolButton::clicked, this, &TPage1C::ClearImportInfo);
  connect(btn_import_print, &QToolButton::clicked, this, &TPage1C::btn_import_printClick);
  // No button is checked yet, so this first call disables both dates of the erase mode.
  rbAllDocEraseChange();
}

void TPage1C::BuildExportTab() {
  tsExport1C = Named(new QWidget, "tsExport1C");
  auto* top = new QHBoxLayout(tsExport1C);
  auto* left = new QVBoxLayout;
  auto* head = new QGridLayout;
  DateEdit7 = Named(new TDateEdit(tsExport1C), "DateEdit7");
  DateEdit8 = Named(new TDateEdit(tsExport1C), "DateEdit8");
  for (QDateEdit* d : {DateEdit7, DateEdit8}) {
    d->setDisplayFormat(ShortDateFormat);
    d->setCalendarPopup(true);
  }
  // The period starts at MonthStartDate of today and ends today, while both dates of the import
  // tab start at today.
  DateEdit7->setDate(MonthStartDate(NowLocal().date()));
  DateEdit8->setDate(NowLocal().date());
  auto* period = new QHBoxLayout;
  period->addWidget(DateEdit7);
  period->addWidget(new QLabel(QStringLiteral("по"), tsExport1C));
  period->addWidget(DateEdit8);
  period->addStretch(1);
  head->addWidget(new QLabel(QStringLiteral("За период с "), tsExport1C), 0, 0);
  head->addLayout(period, 0, 1);
  cbPodr7 = Named(new QComboBox(tsExport1C), "cbPodr7");
  head->addWidget(new QLabel(QStringLiteral("Подразделение:"), tsExport1C), 1, 0);
  head->addWidget(cbPodr7, 1, 1);
  edFile1CExp = Named(new QLineEdit(tsExport1C), "edFile1CExp");
  edFile1CExpButton = Named(new QToolButton(tsExport1C), "edFile1CExpButton");
  head->addWidget(new QLabel(QStringLiteral("Файл выгрузки:"), tsExport1C), 2, 0);
  head->addLayout(FileRow(edFile1CExp, edFile1CExpButton), 2, 1);
  head->setColumnStretch(1, 1);
  left->addLayout(head);

  cgExportDocs = Named(new QGroupBox(QStringLiteral("Выгружать документы"), tsExport1C), "cgExportDocs");
  auto* gl = new QGridLayout(cgExportDocs);
  // The position of an item is its index in the unload request's Items, so the order must match
  // what the unload expects there.
  static const char* const items[] = {"Закупки",           "Возвраты поставщикам", "Продажи",
                                      "Возвраты покупателям", "Прочие поступления", "Прочие расходы",
                                      "Перемещения",       "Корректировки остатков", "Все товары",
                                      "Несписанные марки"};
  // Five rows to a column: item 4 ends the first column, and item 7 stands in row 2, column 1,
  // under the object name cgExportDocs7.
  for (int i = 0; i < int(std::size(items)); ++i) {
    auto* c = new QCheckBox(QString::fromUtf8(items[i]), cgExportDocs);
    c->setObjectName(QStringLiteral("cgExportDocs%1").arg(i));
    c->setChecked(true);
    gl->addWidget(c, i % 5, i / 5);
    ExportDocs << c;
  }
  left->addWidget(cgExportDocs);
  btnExportC1 = Named(new QPushButton(QStringLiteral("Выгрузить"), tsExport1C), "btnExportC1");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnExportC1);
  buttons->addStretch(1);
  left->addLayout(buttons);
  left->addStretch(1);
  top->addLayout(left);
  HtmlPanelExport =
      MakeHtmlPanel(tsExport1C, "HtmlPanelExport", QString::fromUtf8(LoadResource(QStringLiteral("export"))));
  top->addWidget(HtmlPanelExport, 1);

  AddTab(tsExport1C, QStringLiteral("Выгрузка в файл"));
  connect(edFile1CExpButton, &QToolButton::clicked, this, &TPage1C::edFile1CExpButtonClick);
  connect(btnExportC1, &QPushButton::clicked, this, &TPage1C::btnExportC1Click);
}

// The list order gives the modes their numbers and must stay the same as in ImportDocMode, or a
// stored mode would come back as another one.
void TPage1C::SetImportDocMode(int mode) {
  const QList<QRadioButton*> buttons = {rbAllDoc, rbChangeDoc, rbDontChangeDoc, rbAllDocErase};
  if (mode >= 0 && mode < buttons.size()) {
    buttons[mode]->setChecked(true);
  } else {
    // Radio buttons of one group keep one checked; to clear them all the
    // group lets go for a moment.
    for (QRadioButton* b : buttons) b->setAutoExclusive(false);
    for (QRadioButton* b : buttons) b->setChecked(false);
    for (QRadioButton* b : buttons) b->setAutoExclusive(true);
  }
  // toggled is emitted only on a real change, so the dates are brought in line here even when the
  // button already had the wanted state.
  rbAllDocEraseChange();
}

// Reads the button instead of taking toggled's argument, so it can also be called directly.
void TPage1C::rbAllDocEraseChange() {
  DateEdit9->setEnabled(rbAllDocErase->isChecked());
  DateEdit10->setEnabled(rbAllDocErase->isChecked());
}

void TPage1C::ClearImportInfo() {
  InfoMemo->clear();
  Panel39->hide();
  // Gives the height back to the controls row. Row 1 may keep its stretch, since a hidden panel
  // takes no room in the layout.
  importLayout_->setStretch(0, 1);
}

// The first line after a clear opens the panel and later lines are just appended. isHidden asks
// about the panel's own state; isVisible would also be false whenever the tab or the window is not
// on screen.
void TPage1C::AddImportInfo(const QString& line) {
  if (Panel39->isHidden()) {
    // The panel takes the height below the controls; the help panel keeps
    // the controls' height.
    importLayout_->setStretch(0, 0);
    importLayout_->setStretch(1, 1);
    Panel39->show();
  }
  InfoMemo->appendPlainText(line);
}

void TPage1C::btn_import_printClick() { PrintStrings(InfoMemo->toPlainText().split(QLatin1Char('\n'))); }

// The inverse of SetImportDocMode: the -1 given when nothing is checked clears all buttons again
// when passed back to it.
int TPage1C::ImportDocMode() const {
  const QList<QRadioButton*> modes = {rbAllDoc, rbChangeDoc, rbDontChangeDoc, rbAllDocErase};
  for (int i = 0; i < modes.size(); ++i)
    if (modes[i]->isChecked()) return i;
  return -1;
}

// Not called directly from the button: the load receives it as a callback and decides when the
// settings are stored.
void TPage1C::SaveImportSettings() {
  QList<bool> on;
  for (QCheckBox* c : ImportSwitches) on << c->isChecked();
  SaveImportPresets(ImportDocMode(), on);
}

void TPage1C::edFile1CButtonClick() {
  const QString name = OpenFileName(QString(), QStringLiteral("XML files (*.xml)"));
  // An empty name means no file was chosen, and the path already in the field stays.
  if (!name.isEmpty()) edFile1C->setText(name);
}

namespace {

// The chosen row of a subdivision box: its index (-1 when none), id and name.
int ChosenPodr(TPageContext& c, QComboBox* box, QString& id, QString& name) {
  // Row n of the box must stand for row n of PodrList, as the index is used for both. An index
  // past the list's end, such as 2 with two subdivisions, counts as none. On -1 id and name are
  // left as the caller had them.
  const int index = box->currentIndex();
  if (index < 0 || index >= c.PodrList().Count()) return -1;
  id = c.PodrList().GetId(index);
  name = c.PodrList().Get(QStringLiteral("NAME"), index);
  return index;
}

void FocusField(QWidget* page, const QString& name) {
  if (name.isEmpty()) return;
  // The search covers children at all depths. A name that matches no widget leaves the focus where
  // it is.
  if (auto* w = page->findChild<QWidget*>(name)) w->setFocus();
}

}  // namespace

void TPage1C::btnImport1CClick() {
  // Has to come before the load, whose messages are appended to the same panel.
  ClearImportInfo();
  TExchangeLoadRequest r;
  r.FileName = edFile1C->text().trimmed();
  r.OrgId = Context().Org().ID;
  r.OrgInn = Context().Org().INN;
  r.PodrIndex = ChosenPodr(Context(), cbPodr4, r.PodrId, r.PodrName);
  TExchangeLoadOptions& o = r.Options;
  // May be -1 when no mode is checked, and the erase dates below are sent in every mode; the
  // request is passed on without checks here.
  o.DocMode = ImportDocMode();
  o.EraseFrom = DateEdit9->date();
  o.EraseTo = DateEdit10->date();
  // Pairs with the switches table in BuildImportTab by position: index 3 is cbChangeBarcode there
  // and ChangeBarcode here. A switch added to one list must be added at the same place in the
  // other.
  bool* switches[] = {&o.SeekBarcode,   &o.SeekCode,    &o.SeekName,   &o.ChangeBarcode,
                      &o.ChangeCode,    &o.ChangeName,  &o.ChangePrice, &o.ChangeVid,
                      &o.ChangeProizv,  &o.ChangeParent, &o.ChangeVolume};
  for (int i = 0; i < int(std::size(switches)) && i < ImportSwitches.size(); ++i)
    *switches[i] = ImportSwitches[i]->isChecked();
  const TExchangeLoadOutcome out = LoadExchangeFile(
      r, [this](const QString& line) { AddImportInfo(line); }, [this] { SaveImportSettings(); });
  FocusField(this, out.FailField);
}

void TPage1C::edFile1CExpButtonClick() {
  const QString name = NewFileName(QString(), QStringLiteral("XML files (*.xml)"));
  if (!name.isEmpty()) edFile1CExp->setText(name);
}

void TPage1C::btnExportC1Click() {
  TExchangeUnloadRequest r;
  r.FileName = edFile1CExp->text().trimmed();
  r.OrgId = Context().Org().ID;
  r.OrgName = Context().Org().NAME;
  r.OrgInn = Context().Org().INN;
  r.PodrIndex = ChosenPodr(Context(), cbPodr7, r.PodrId, r.PodrName);
  r.From = DateEdit7->date();
  r.To = DateEdit8->date();
  // Stops at the shorter of the two, so neither the request's array nor the list of boxes is
  // overrun if their lengths differ.
  for (int i = 0; i < kExportItemCount && i < ExportDocs.size(); ++i) r.Items[i] = ExportDocs[i]->isChecked();
  // Lets the unload code trigger the purge of marks for an organisation and subdivision through
  // the request, without knowing the page or its context.
  r.PurgeUnregMarks = [this](const QString& org, const QString& podr) { Context().Utm().PurgeUnregMarks(org, podr); };
  QString field;
  // The field is filled through the pointer; if it stays empty, FocusField does nothing.
  UnloadExchangeFile(r, &field);
  FocusField(this, field);
}

// --- the page's part of the stored layout ---

void TPage1C::LoadLayout() {
  // Ends in rbAllDocEraseChange, so the erase dates follow the restored mode as well.
  SetImportDocMode(StoredImportDocMode());
  const QList<bool> on = StoredImportGoodsSwitches();
  // Restored by position. With a shorter stored list the remaining boxes keep their state, and
  // surplus values are ignored.
  for (int i = 0; i < ImportSwitches.size() && i < on.size(); ++i) ImportSwitches[i]->setChecked(on[i]);
}
