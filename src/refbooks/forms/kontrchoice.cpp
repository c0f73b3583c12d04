/*
 * Runs the list dialog from which a producer or a supplier is chosen; derived classes supply the
 * add and edit actions. The constructor builds a query of its own and copies only the sort field
 * from the main window's list. FormShow opens the query and puts the grid on the record in Kontr,
 * then searching, sorting and filtering all work on that same query. Every way of closing ends in
 * done(), which refuses an OK without a current row and otherwise reads the row into Kontr. The
 * caller therefore sets Kontr.ID before running the dialog and reads Kontr after an accepted
 * close.
 */
#include "refbooks/forms/kontrchoice.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/forms/query_model.h"
#include "core/misc.h"
#include "refbooks/lists.h"
#include "refbooks/search.h"
#include "services/forms/grid_utils.h"

TFormKontrChoice::TFormKontrChoice(const QString& table, TListQuery& mainList, QWidget* parent)
    : QDialog(parent), table_(table) {
  // Any table name other than "proizv" is treated as the supplier list, here and in Search.
  const bool proizv = table == u"proizv";
  baseCaption_ = proizv ? QStringLiteral("Выбор производителя") : QStringLiteral("Выбор поставщика");
  notChosen_ = proizv ? QStringLiteral("Не выбран производитель!") : QStringLiteral("Не выбран поставщик!");
  setWindowTitle(baseCaption_);
  const QString name = proizv ? ListName::sqProizv : ListName::sqPostav;
  Query = std::make_unique<TListQuery>(*dm, name, mainList.DataSourceName(), QString());
  // The main window's order at this moment; searched lists walk by id on ties.
  QString order = Tdm::GetMacro(mainList, QStringLiteral("order")).trimmed();
  // Only these five fields can be taken over from the main list. If it is sorted by something else
  // the field comes back empty and the chooser sorts by name.
  const QString field = ListSortField(mainList, {"name", "full_name", "inn", "kpp", "fsrar_id"});
  order = SortOrderWithId(field.isEmpty() ? QStringLiteral("name") : field);
  Tdm::SetSqlVariantMacros(*Query, QStringLiteral("--main--"), {QStringLiteral("order")},
                           {ListOrderValue(*Query, order)});

  auto* root = new QVBoxLayout(this);
  gbFilter = new QGroupBox(QStringLiteral("Отбор"), this);
  gbFilter->setObjectName(QStringLiteral("gbFilter"));
  auto* fl = new QHBoxLayout(gbFilter);
  // Creates an edit with its object name set; also used for the fast search box below.
  auto edit = [this](const char* n) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(n));
    return e;
  };
  edName = edit("edName");
  edINN = edit("edINN");
  edKPP = edit("edKPP");
  btnApplyFilter = new QPushButton(QStringLiteral("Применить"), this);
  btnApplyFilter->setObjectName(QStringLiteral("btnApplyFilter"));
  btnRemoveFilter = new QPushButton(QStringLiteral("Убрать"), this);
  btnRemoveFilter->setObjectName(QStringLiteral("btnRemoveFilter"));
  fl->addWidget(new QLabel(QStringLiteral("Наименование"), this));
  fl->addWidget(edName);
  fl->addWidget(new QLabel(QStringLiteral("ИНН"), this));
  fl->addWidget(edINN);
  fl->addWidget(new QLabel(QStringLiteral("КПП"), this));
  fl->addWidget(edKPP);
  fl->addWidget(btnApplyFilter);
  fl->addWidget(btnRemoveFilter);
  connect(btnApplyFilter, &QPushButton::clicked, this, &TFormKontrChoice::ApplyFilter);
  connect(btnRemoveFilter, &QPushButton::clicked, this, &TFormKontrChoice::RemoveFilter);
  root->addWidget(gbFilter);
  gbFilter->setVisible(proizv);  // the supplier chooser never shows it

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->installEventFilter(this);
  // The model keeps working on *Query, so the query must exist before it and outlive it; the
  // destructor sees to the second part.
  Model = new TQueryModel(*Query, this);
  if (proizv)
    Model->SetColumns({"Name", "INN", "KPP"}, {"Наименование", "ИНН", "КПП"});
  else
    Model->SetColumns({"inn", "kpp", "name"}, {"ИНН", "КПП", "Наименование"});
  BindQueryView(DBGrid1, Model);
  FitGridColumns(DBGrid1, Model->ColumnOf(QStringLiteral("name")));
  // Goes through done() like the choose button, so the check for a current row also covers a
  // double click.
  connect(DBGrid1, &QTableView::doubleClicked, this, [this] { done(QDialog::Accepted); });
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TFormKontrChoice::DBGrid1TitleClick);
  root->addWidget(DBGrid1);

  auto* fast = new QHBoxLayout;
  edFastChoice = edit("edFastChoice");
  edFastChoice->installEventFilter(this);
  fast->addWidget(new QLabel(QStringLiteral("Быстрый поиск:"), this));
  fast->addWidget(edFastChoice);
  root->addLayout(fast);

  auto* row = new QHBoxLayout;
  auto button = [this](const char* n, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(n));
    b->setAutoDefault(false);
    return b;
  };
  btnAdd = button("btnAdd", QStringLiteral("Добавить"));
  btnEdit = button("btnEdit", QStringLiteral("Изменить"));
  btnFind = button("btnFind", QStringLiteral("Найти..."));
  btnChoose = button("btnChoose", QStringLiteral("Выбрать"));
  // As the default button it is pressed by an Enter that no widget consumes, which is why
  // eventFilter swallows the key in the grid and the fast search box.
  btnChoose->setDefault(true);
  btnCancel = button("btnCancel", QStringLiteral("Отмена"));
  // The handlers are pure virtual in this class; the call made at click time reaches the derived
  // form's version.
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
  connect(btnFind, &QPushButton::clicked, this, &TFormKontrChoice::btnFindClick);
  connect(btnChoose, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QPushButton* b : {btnAdd, btnEdit, btnFind}) row->addWidget(b);
  row->addStretch(1);
  row->addWidget(btnChoose);
  row->addWidget(btnCancel);
  root->addLayout(row);
  resize(700, 450);
}

// Members are destroyed before QObject deletes the child objects. Left to its parent, the model
// would still be alive after Query had gone.
TFormKontrChoice::~TFormKontrChoice() {
  // The model listens to the query: it goes first.
  delete Model;
}

void TFormKontrChoice::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormKontrChoice::ShowCurrentRow() {
  const int row = Model->CurrentRow();
  // Keeps the column the user was in. Before any cell is current the column is -1, and qMax turns
  // that into 0, since an index with a negative column would be invalid.
  if (row >= 0) DBGrid1->setCurrentIndex(Model->index(row, qMax(0, DBGrid1->currentIndex().column())));
}

void TFormKontrChoice::FormShow() {
  edFastChoice->clear();
  // On a later show the query is already active and is reopened, so the list is read afresh each
  // time the form appears.
  if (!Query->Active()) Query->Open();
  else Query->Reopen();
  // An empty ID means there is no earlier choice, so no row is looked up.
  const int row = Kontr.ID.isEmpty() ? -1 : Model->RowOfId(Kontr.ID);
  // With the earlier choice found, the grid gets the focus and Enter confirms it at once.
  // Otherwise the first row becomes current and the focus goes to the fast search, ready for
  // typing.
  if (row >= 0) {
    Query->MoveTo(row);
    ShowCurrentRow();
    DBGrid1->setFocus();
  } else {
    if (Model->rowCount() > 0) DBGrid1->setCurrentIndex(Model->index(0, 0));
    edFastChoice->setFocus();
  }
}

bool TFormKontrChoice::Search(const QString& text) {
  const bool found = table_ == u"proizv" ? SearchProizv(*Query, text) : SearchPostav(*Query, text);
  // The search moves the query, not the grid, so the grid has to be brought to the same row.
  if (found) ShowCurrentRow();
  return found;
}

void TFormKontrChoice::edFastChoiceEnter() {
  if (edFastChoice->text().isEmpty()) return;
  // After a hit the focus moves to the grid, so a second Enter chooses the row found. After a miss
  // it stays in the box for another try.
  if (Search(edFastChoice->text())) DBGrid1->setFocus();
}

// Passes an empty text on purpose, which edFastChoiceEnter never does.
void TFormKontrChoice::btnFindClick() { Search(QString()); }

void TFormKontrChoice::DBGrid1TitleClick(int column) {
  // Column names may be in mixed case, such as "Name" or "INN" for producers, while the sort
  // fields are lower case. A column outside the list gives an empty name and is ignored.
  const QString field = Model->Columns().value(column).toLower();
  if (field.isEmpty()) return;
  Tdm::SetMacros(*Query, {QStringLiteral("order")}, {ListOrderValue(*Query, SortOrderWithId(field))});
  if (!Query->Active()) Query->Open();
  DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
  // The order depends on the field alone, so clicking the same title twice gives the same order;
  // the arrow is put back to ascending to match.
  DBGrid1->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
}

void TFormKontrChoice::ApplyFilter() {
  // Each filled box adds one condition and its value as a parameter. For example, "Завод" in the
  // name and "77" in the INN give lower(NAME) LIKE ? AND INN LIKE ? with %завод% and %77%. The
  // name is lowered on both sides to ignore case.
  QList<TSqlText> parts;
  if (!edName->text().isEmpty())
    parts << TSqlText(QStringLiteral("lower(NAME) LIKE ?"), {"%" + edName->text().toLower() + "%"});
  if (!edINN->text().isEmpty()) parts << TSqlText(QStringLiteral("INN LIKE ?"), {"%" + edINN->text() + "%"});
  if (!edKPP->text().isEmpty()) parts << TSqlText(QStringLiteral("KPP LIKE ?"), {"%" + edKPP->text() + "%"});
  const TSqlText cond = JoinSql(parts, QStringLiteral(" AND "));
  if (cond.Sql.isEmpty()) {
    ShowMsg(QStringLiteral("Не указаны значения для отбора!"));
    // Applying an empty filter also drops the one set before, so the full list returns.
    RemoveFilter();
    return;
  }
  FilterOn = true;
  Tdm::SetSqlVariantMacros(*Query, QStringLiteral("--filter--"), {QStringLiteral("filter")}, {TMacroValue(cond)});
  Query->Open();
  setWindowTitle(baseCaption_ + QStringLiteral(". Отбор применен"));
  DBGrid1->setFocus();
}

void TFormKontrChoice::RemoveFilter() {
  FilterOn = false;
  Tdm::SetSqlVariant(*Query, QStringLiteral("--main--"));
  Query->Open();
  setWindowTitle(baseCaption_);
  DBGrid1->setFocus();
}

// QDialog's accept() and reject() both end here. Returning without calling the base keeps the form
// open, and Kontr is written only on an accepted close, so a cancel leaves the caller's value as
// it was.
void TFormKontrChoice::done(int r) {
  if (r == QDialog::Accepted) {
    if (!Query->Active() || Query->IsEmpty() || Model->CurrentRow() < 0) {
      ShowMsg(notChosen_);
      return;
    }
    dm->ReadKontr(*Query, Kontr);
  }
  QDialog::done(r);
}

bool TFormKontrChoice::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == DBGrid1 && enter) {
      done(QDialog::Accepted);
      return true;
    }
    if (watched == edFastChoice && enter) {
      // Consumed even when the search finds nothing; passed on, the key would press the default
      // button and choose whatever row is current.
      edFastChoiceEnter();
      return true;
    }
    if (watched == DBGrid1 && key == Qt::Key_Escape) {
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
