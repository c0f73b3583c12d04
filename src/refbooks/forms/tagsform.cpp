/*
 * Builds a dialog with two tabs, one that starts a print run and one that manages the stored tag
 * layouts, and carries out their actions through SQL on the global dm. Showing the window refills
 * both tabs from table maket and empties the selection of goods. For printing, the checked radio
 * button decides how goods ids are collected, and TTags then gets the ids with the name of a
 * layout. Layout actions start from the id in the current grid row, and those that add or delete a
 * layout reload the grid and the combo box together. The list of picked goods exists twice, as
 * list items and as Chosen, and both must change in step.
 */
#include "refbooks/forms/tagsform.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/imported_file.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/safe_file.h"
#include "refbooks/forms/goodschoice.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/tagedit.h"
#include "refbooks/forms/tags.h"
#include "refbooks/goods_groups.h"
#include "services/forms/date_edit.h"
#include "services/input_value.h"

namespace {

// Used by both the open and the save dialog, so an exported layout is offered again on import.
const QString kLayoutFilter = QStringLiteral("Макеты ценников (*.xml)");

// Runs a query and collects one column as numbers. The query must name that column id, hence the
// "AS id" in the joined queries below. The ids keep the order of the rows, and no rows give an
// empty list.
QList<qint64> ReadIds(const QString& tmpl, const QList<SqlArg>& args) {
  QList<qint64> ids;
  TQueryPtr q = dm->OpenSQLFmt(tmpl, args);
  for (; !q->Eof(); q->Next()) ids << q->FieldByName("id").AsLargeInt();
  return ids;
}

// Creates a button at the end of the given row or column. The object name is the member's name,
// and the returned pointer is only for later use, as the parent owns the button.
QPushButton* AddButton(QBoxLayout* row, QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  // Inside a QDialog push buttons are auto-default, so Enter would click one of them, possibly the
  // one that prints or deletes.
  b->setAutoDefault(false);
  row->addWidget(b);
  return b;
}

}  // namespace

// Only builds widgets and connects signals. No query runs here; the data comes in FormShow, when
// the window is shown.
TFormTags::TFormTags(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTags"));
  setWindowTitle(QStringLiteral("Печать ценников"));
  resize(640, 440);
  auto* main = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  main->addWidget(PageControl1);

  // Created without a parent because addTab takes the page over and deletes it with the tab
  // widget.
  TabSheet1 = new QWidget;
  PageControl1->addTab(TabSheet1, QStringLiteral("Печать"));
  auto* t1 = new QVBoxLayout(TabSheet1);
  // All three buttons have the page as their parent, and that is what makes them exclude each
  // other. The layouts they sit in play no part, so rbPeriod may stand in a row of its own.
  rbAllGoods = new QRadioButton(QStringLiteral("Все товары"), TabSheet1);
  rbPeriod = new QRadioButton(QStringLiteral("Поступления за период"), TabSheet1);
  rbGoods = new QRadioButton(QStringLiteral("Часть товаров"), TabSheet1);
  // Checked before the signals are connected at the end of the constructor. An earlier connection
  // would call rbAllGoodsChange while the date fields and buttons it uses do not exist yet.
  rbAllGoods->setChecked(true);
  t1->addWidget(rbAllGoods);
  auto* period = new QHBoxLayout;
  DateEdit1 = new TDateEdit(QDate::currentDate(), TabSheet1);
  DateEdit2 = new TDateEdit(QDate::currentDate(), TabSheet1);
  for (QDateEdit* d : {DateEdit1, DateEdit2}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  }
  period->addWidget(rbPeriod);
  period->addWidget(DateEdit1);
  period->addWidget(new QLabel(QStringLiteral("по"), TabSheet1));
  period->addWidget(DateEdit2);
  period->addStretch(1);
  t1->addLayout(period);
  t1->addWidget(rbGoods);
  auto* goods = new QHBoxLayout;
  lbGoods = new QListWidget(TabSheet1);
  lbGoods->setObjectName(QStringLiteral("lbGoods"));
  goods->addWidget(lbGoods, 1);
  auto* goodsButtons = new QVBoxLayout;
  btnAdd = AddButton(goodsButtons, TabSheet1, "btnAdd", QStringLiteral("Добавить"));
  btnAddGroup = AddButton(goodsButtons, TabSheet1, "btnAddGroup", QStringLiteral("Добавить группу"));
  btnDelete = AddButton(goodsButtons, TabSheet1, "btnDelete", QStringLiteral("Убрать"));
  goodsButtons->addStretch(1);
  goods->addLayout(goodsButtons);
  t1->addLayout(goods, 1);
  auto* vid = new QFormLayout;
  cbTagVid = new QComboBox(TabSheet1);
  cbTagVid->setObjectName(QStringLiteral("cbTagVid"));
  vid->addRow(QStringLiteral("Вид ценника"), cbTagVid);
  t1->addLayout(vid);

  TabSheet2 = new QWidget;
  PageControl1->addTab(TabSheet2, QStringLiteral("Ценники"));
  auto* t2 = new QHBoxLayout(TabSheet2);
  // Column 0 holds the layout id as text and column 1 its name. SelectedLayoutId and
  // SelectedLayoutName read these cells back, so the columns can't be swapped or dropped without
  // changing both.
  GridMaket = new QTableWidget(0, 2, TabSheet2);
  GridMaket->setObjectName(QStringLiteral("GridMaket"));
  GridMaket->setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Наименование")});
  GridMaket->horizontalHeader()->setStretchLastSection(true);
  GridMaket->verticalHeader()->hide();
  GridMaket->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridMaket->setSelectionMode(QAbstractItemView::SingleSelection);
  // The cells are the source of the id used in UPDATE and DELETE, so typing into them must stay
  // impossible. It also leaves the double click free to open the layout editor.
  GridMaket->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t2->addWidget(GridMaket, 1);
  auto* layoutButtons = new QVBoxLayout;
  btnShowReport = AddButton(layoutButtons, TabSheet2, "btnShowReport", QStringLiteral("Посмотреть"));
  btnEditReport = AddButton(layoutButtons, TabSheet2, "btnEditReport", QStringLiteral("Редактировать"));
  btnCopyReport = AddButton(layoutButtons, TabSheet2, "btnCopyReport", QStringLiteral("Копировать"));
  btnReportFromFile = AddButton(layoutButtons, TabSheet2, "btnReportFromFile", QStringLiteral("Из файла"));
  btnDeleteReport = AddButton(layoutButtons, TabSheet2, "btnDeleteReport", QStringLiteral("Удалить"));
  btnReportToFile = AddButton(layoutButtons, TabSheet2, "btnReportToFile", QStringLiteral("В файл"));
  layoutButtons->addStretch(1);
  t2->addLayout(layoutButtons);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  Button2 = AddButton(bottom, this, "Button2", QStringLiteral("Печать"));
  Button1 = AddButton(bottom, this, "Button1", QStringLiteral("Закрыть"));
  main->addLayout(bottom);

  // One click changes two buttons, so the handler runs twice. That does no harm, since it only
  // copies the present state and the last call sees the final one.
  for (QRadioButton* rb : {rbAllGoods, rbPeriod, rbGoods})
    connect(rb, &QRadioButton::toggled, this, &TFormTags::rbAllGoodsChange);
  connect(btnAdd, &QPushButton::clicked, this, &TFormTags::btnAddClick);
  connect(btnAddGroup, &QPushButton::clicked, this, &TFormTags::btnAddGroupClick);
  connect(btnDelete, &QPushButton::clicked, this, &TFormTags::btnDeleteClick);
  connect(Button2, &QPushButton::clicked, this, &TFormTags::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnShowReport, &QPushButton::clicked, this, &TFormTags::btnShowReportClick);
  connect(btnEditReport, &QPushButton::clicked, this, &TFormTags::btnEditReportClick);
  // The signal passes a row and a column, which the slot doesn't take. It works on the current
  // row, and the double click has just made that the clicked one.
  connect(GridMaket, &QTableWidget::cellDoubleClicked, this, &TFormTags::btnEditReportClick);
  connect(btnCopyReport, &QPushButton::clicked, this, &TFormTags::btnCopyReportClick);
  connect(btnReportFromFile, &QPushButton::clicked, this, &TFormTags::btnReportFromFileClick);
  connect(btnDeleteReport, &QPushButton::clicked, this, &TFormTags::btnDeleteReportClick);
  connect(btnReportToFile, &QPushButton::clicked, this, &TFormTags::btnReportToFileClick);
}

void TFormTags::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Brings the window to its starting state. Chosen and lbGoods are cleared together to keep their
// positions equal. rbAllGoodsChange is called by hand because the first radio button was checked
// before its signal was connected, so nothing has set the enabled states yet.
void TFormTags::FormShow() {
  LoadLayouts();
  Chosen.clear();
  lbGoods->clear();
  rbAllGoodsChange();
  PageControl1->setCurrentWidget(TabSheet1);
}

// Derives the enabled state from the radio buttons alone, so it may be called at any time and any
// number of times. Items already picked stay in the list when another choice is made, and they
// count again once rbGoods is checked.
void TFormTags::rbAllGoodsChange() {
  DateEdit1->setEnabled(rbPeriod->isChecked());
  DateEdit2->setEnabled(rbPeriod->isChecked());
  for (QPushButton* b : {btnAdd, btnAddGroup, btnDelete}) b->setEnabled(rbGoods->isChecked());
}

// Fills the grid and the combo box in one pass, so both show the same layouts in id order. It has
// to follow each INSERT or DELETE on maket. The previous choice in the combo box is lost, and the
// layout with the lowest id becomes current.
void TFormTags::LoadLayouts() {
  cbTagVid->clear();
  GridMaket->setRowCount(0);
  TQueryPtr q = dm->OpenSQL("SELECT id, name FROM maket ORDER BY id");
  for (; !q->Eof(); q->Next()) {
    const int row = GridMaket->rowCount();
    GridMaket->insertRow(row);
    GridMaket->setItem(row, 0, new QTableWidgetItem(q->FieldByName("id").AsString()));
    GridMaket->setItem(row, 1, new QTableWidgetItem(q->FieldByName("name").AsString()));
    cbTagVid->addItem(q->FieldByName("name").AsString());
  }
  if (cbTagVid->count() > 0) cbTagVid->setCurrentIndex(0);
}

// Adds one product. A cancelled choice or a product without an id adds nothing. The same product
// may be added twice, as no check for duplicates is made.
void TFormTags::btnAddClick() {
  TGoods g;
  if (!ChooseGoodsEx(g, QString(), false, QString(), QString()) || g.ID.isEmpty()) return;
  lbGoods->addItem(g.NAME);
  // An empty groupId marks a single product and an empty goodsId a group. ChosenGoodsIds tells the
  // two apart by goodsId.
  Chosen << TChosen{g.ID, QString(), g.NAME};
}

// Adds a whole group as one item. Only the group's id is kept, and its goods are looked up at
// print time, so goods moved into the group meanwhile are included.
void TFormTags::btnAddGroupClick() {
  TFormGroupChoice choice(this);
  choice.btnAdd->hide();
  if (ExecDialog(choice) != QDialog::Accepted || choice.GroupId.isEmpty()) return;
  lbGoods->addItem(choice.GroupName);
  Chosen << TChosen{QString(), choice.GroupId, choice.GroupName};
}

void TFormTags::btnDeleteClick() {
  // The chosen items follow lbGoods by position, so the later ones move up with it.
  const int row = lbGoods->currentRow();
  // currentRow is -1 when nothing is selected. The upper bound protects removeAt should the two
  // lists ever differ in length.
  if (row < 0 || row >= Chosen.size()) return;
  Chosen.removeAt(row);
  // takeItem only detaches the item and hands it to the caller, who has to delete it.
  delete lbGoods->takeItem(row);
}

// Turns the picked items into ids in list order. DISTINCT works within one group only: with
// product 7 picked first and then a group holding 7 and 9, the result has 7 twice and 9 once.
QList<qint64> TFormTags::ChosenGoodsIds() const {
  QList<qint64> ids;
  for (const TChosen& c : Chosen) {
    if (!c.goodsId.isEmpty()) {
      ids << c.goodsId.toLongLong();
      continue;
    }
    const QString groups = GetGroupIds(c.groupId);  // numbers only, or empty
    // Without ids the query would end in an empty IN(), so such a group adds nothing and the loop
    // goes on with the next item.
    if (groups.isEmpty()) continue;
    ids << ReadIds("SELECT DISTINCT goods.id AS id FROM goods INNER JOIN goods_group ON goods.parent=goods_group.id "
                   "WHERE goods_group.id IN(%s)",
                   {SqlArg::Trusted(groups)});
  }
  return ids;
}

// The upper bound is the midnight after date2 and is itself excluded. For 1 to 3 March the query
// takes documents from 1 March up to, but not including, 4 March. If date2 lies before date1 no
// document matches. A product stands in many document lines, so DISTINCT reduces it to one id.
QList<qint64> TFormTags::PeriodGoodsIds(const QDate& date1, const QDate& date2) {
  // Dates are stored as midnights: both days whole.
  return ReadIds("SELECT DISTINCT goods.id AS id FROM goods INNER JOIN doc_table ON goods.id=doc_table.goods "
                 "INNER JOIN doc ON doc.id=doc_table.doc WHERE doc.date>=%d AND doc.date<%d AND doc.tip=0",
                 {DateToUnix(date1), DateToUnix(date2.addDays(1))});
}

// The layout is passed by name, not by id, which is why AskNewLayoutName insists on unique names.
// With no layouts in the table the name is empty. The dialog stays open after printing, so several
// runs can follow one another.
void TFormTags::Button2Click() {
  const QString layout = cbTagVid->currentText();
  if (rbAllGoods->isChecked()) TTags::PrintAllGoodsTags(layout);
  else if (rbPeriod->isChecked()) TTags::PrintGoodsTags(PeriodGoodsIds(DateEdit1->date(), DateEdit2->date()), layout);
  else TTags::PrintGoodsTags(ChosenGoodsIds(), layout);
}

// Converts the id cell of the current row. Text that is not a number also gives 0, so callers need
// just one test for "nothing to work on".
int TFormTags::SelectedLayoutId() const {
  const int row = GridMaket->currentRow();
  return row < 0 || !GridMaket->item(row, 0) ? 0 : GridMaket->item(row, 0)->text().toInt();
}

QString TFormTags::SelectedLayoutName() const {
  const int row = GridMaket->currentRow();
  return row < 0 || !GridMaket->item(row, 1) ? QString() : GridMaket->item(row, 1)->text();
}

// Shows the selected layout on real data by printing tags for up to 15 goods with the lowest ids.
// The choices made on the first tab don't matter here.
void TFormTags::btnShowReportClick() {
  if (SelectedLayoutId() == 0) return;
  TTags::PrintGoodsTags(ReadIds("SELECT id FROM goods ORDER BY id LIMIT 15", {}), SelectedLayoutName());
}

// Loads the layout afresh from the table, lets the user edit it and writes it back under the same
// id. The name doesn't change, so the grid needs no reload.
void TFormTags::btnEditReportClick() {
  const int id = SelectedLayoutId();
  if (id == 0) return;
  TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM maket WHERE id=%d", {id});
  // The row may have been deleted since the grid was filled, and then there is nothing to edit.
  if (q->Eof()) return;
  TTagLayout layout;
  QString error;
  if (!ParseTagLayout(q->FieldByName("data").AsBlob(), layout, error)) {
    ShowErrorMsg(QStringLiteral("Не удалось прочитать макет \"%1\": %2").arg(SelectedLayoutName(), error));
    return;
  }
  // Cancelling the editor returns before the UPDATE, so the stored layout stays as it was.
  if (!EditTagLayout(layout, this)) return;
  dm->ExecSQLFmt("UPDATE maket SET data=%s WHERE id=%d", {SqlArg::Blob(TagLayoutToXml(layout)), id}, true);
}

// The name is trimmed before the test, so a name of spaces counts as cancelled and " A " collides
// with an existing "A". An empty result of the query means that no layout has the name yet.
QString TFormTags::AskNewLayoutName() {
  const QString name = InputText(QStringLiteral("Наименование макета"), QString()).trimmed();
  if (name.isEmpty()) return {};
  if (!dm->GetFirstValueFmt("SELECT id FROM maket WHERE name=\"%s\"", {name}, QString()).isEmpty()) {
    ShowErrorMsg(QStringLiteral("Макет с таким именем уже существует!"));
    return {};
  }
  return name;
}

void TFormTags::btnCopyReportClick() {
  const int id = SelectedLayoutId();
  if (id == 0) return;
  const QString name = AskNewLayoutName();
  if (name.isEmpty()) return;
  // The data is copied inside the database without being parsed, so even a layout the editor can't
  // read is duplicated unchanged. If the source row is gone, the SELECT yields nothing and no row
  // is added.
  dm->ExecSQLFmt("INSERT INTO maket (name, data) SELECT \"%s\", data FROM maket WHERE id=%d", {name, id}, true);
  LoadLayouts();
}

// Imports a layout in the order read, parse, edit, name, insert. The table is touched only by the
// last step, so leaving at an earlier one stores nothing.
void TFormTags::btnReportFromFileClick() {
  const QString path = OpenFileName(QStringLiteral("Открыть макет"), kLayoutFilter);
  if (path.isEmpty()) return;
  // Through the capped reader: a FIFO or a device chosen here would hang
  // the window at open.
  QByteArray data;
  QString error;
  if (!ReadImportedFile(path, MaxTagLayoutSize, data, error)) {
    ShowErrorMsg(error.isEmpty() ? QStringLiteral("Не удалось прочитать файл %1").arg(path) : error);
    return;
  }
  TTagLayout layout;
  ParseTagLayout(data, layout, error);
  if (!error.isEmpty()) {
    ShowErrorMsg(QStringLiteral("Файл %1 не является макетом ценника: %2").arg(path, error));
    return;
  }
  if (!EditTagLayout(layout, this)) return;
  const QString name = AskNewLayoutName();
  if (name.isEmpty()) return;
  // What gets stored is the edited layout written out again by TagLayoutToXml, not the bytes of
  // the file.
  dm->ExecSQLFmt("INSERT INTO maket (name, data) VALUES (\"%s\", %s)", {name, SqlArg::Blob(TagLayoutToXml(layout))},
                 true);
  LoadLayouts();
}

void TFormTags::btnDeleteReportClick() {
  const int id = SelectedLayoutId();
  if (id == 0) return;
  // Layout 1 is kept whatever its name or content, so at least this one can't be removed through
  // the window.
  if (id == 1) {
    ShowErrorMsg(QStringLiteral("Этот макет удалить нельзя!"));
    return;
  }
  dm->ExecSQLFmt("DELETE FROM maket WHERE id=%d", {id}, true);
  LoadLayouts();
}

// Exports the stored bytes as they are, without parsing, so a damaged layout can be saved to a
// file too.
void TFormTags::btnReportToFileClick() {
  const int id = SelectedLayoutId();
  if (id == 0) return;
  const QString path = NewFileName(QStringLiteral("Сохранить макет"), kLayoutFilter);
  if (path.isEmpty()) return;
  TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM maket WHERE id=%d", {id});
  if (q->Eof()) return;
  const QByteArray data = q->FieldByName("data").AsBlob();
  TSafeFile file(path);
  // Open reports failure by its result, while the try block covers exceptions from Write and
  // Commit. Both ways end in written being false and a single message. Commit has to come after
  // the whole data is written.
  bool written = file.Open();
  if (written) {
    try {
      file.Write(data);
      file.Commit();
    } catch (const Exception&) {
      written = false;
    }
  }
  if (!written) ShowErrorMsg(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.ErrorString()));
}

// The dialog lives on the stack for one modal run, so the picked goods are forgotten when it
// closes.
void ShowFormTags(QWidget* parent) {
  TFormTags form(parent);
  ExecDialog(form);
}
