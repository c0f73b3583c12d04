/*
 * Lets the user pick one organisation from a list, adding or deleting entries on the way, and
 * takes the data of a new one in a second small dialog. The chooser works on the shared query
 * sqOrg itself, so its row moves and reopenings are made on that list and not on a copy.
 * SelectedOrgId carries the choice in and out: it places the cursor on showing, and the select and
 * delete handlers rewrite it. Both dialogs keep their closing checks in done(), which OK, Cancel
 * and Esc all pass through, and prepare themselves in FormShow().
 */
#include "refbooks/forms/orgchoice.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "refbooks/lists.h"
#include "refbooks/orgs.h"
#include "refbooks/search.h"
#include "services/forms/grid_utils.h"
#include "services/users.h"

namespace {

// Auto-default is off because a QDialog otherwise lets Enter press such a button; here Enter is
// handled by the event filters, and in the creation dialog by the explicit default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
  QPushButton* b = MakeNamedButton(parent, name, text);
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TFormOrgChoice::TFormOrgChoice(QWidget* parent) : QDialog(parent), sqOrg(dm->ListQuery(ListName::sqOrg)) {
  setObjectName(QStringLiteral("FormOrgChoice"));
  setWindowTitle(QStringLiteral("Выбрать организацию "));
  auto* root = new QVBoxLayout(this);
  dbgOrg = new QTableView(this);
  dbgOrg->setObjectName(QStringLiteral("dbgOrg"));
  dbgOrg->setSelectionBehavior(QAbstractItemView::SelectRows);
  dbgOrg->setSelectionMode(QAbstractItemView::SingleSelection);
  dbgOrg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dbgOrg->verticalHeader()->hide();
  dbgOrg->installEventFilter(this);
  model_ = new TQueryModel(sqOrg, this);
  model_->SetColumns({"name", "inn", "kpp"}, {"Наименование", "ИНН", "КПП"});
  BindQueryView(dbgOrg, model_);
  dbgOrg->setColumnWidth(0, 300);
  FitGridColumns(dbgOrg, model_->ColumnOf(QStringLiteral("name")));
  connect(dbgOrg, &QTableView::doubleClicked, this, &TFormOrgChoice::btnSelectClick);
  root->addWidget(dbgOrg);

  pnFastChoice = new QWidget(this);
  pnFastChoice->setObjectName(QStringLiteral("pnFastChoice"));
  auto* fast = new QHBoxLayout(pnFastChoice);
  fast->setContentsMargins(0, 0, 0, 0);
  edFastChoice = new QLineEdit(pnFastChoice);
  edFastChoice->setObjectName(QStringLiteral("edFastChoice"));
  edFastChoice->installEventFilter(this);
  fast->addWidget(new QLabel(QStringLiteral("Быстрый поиск:"), pnFastChoice));
  fast->addWidget(edFastChoice);
  root->addWidget(pnFastChoice);

  auto* row = new QHBoxLayout;
  btnSelect = MakeButton(this, "btnSelect", QStringLiteral("Выбрать"));
  btnCreate = MakeButton(this, "btnCreate", QStringLiteral("Создать"));
  btnDelete = MakeButton(this, "btnDelete", QStringLiteral("Удалить"));
  btnCancel = MakeButton(this, "btnCancel", QStringLiteral("Отмена"));
  connect(btnSelect, &QPushButton::clicked, this, &TFormOrgChoice::btnSelectClick);
  connect(btnCreate, &QPushButton::clicked, this, &TFormOrgChoice::btnCreateClick);
  connect(btnDelete, &QPushButton::clicked, this, &TFormOrgChoice::btnDeleteClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(btnSelect);
  row->addWidget(btnCreate);
  row->addWidget(btnDelete);
  row->addStretch(1);
  row->addWidget(btnCancel);
  root->addLayout(row);
  resize(600, 400);
}

// Deleting a child by hand is allowed in Qt: it leaves its parent's child list, so the dialog does
// not delete it a second time.
TFormOrgChoice::~TFormOrgChoice() {
  // The model listens to the shared list: it goes first.
  delete model_;
}

void TFormOrgChoice::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window. Preparing again then would wipe the search text and move the row.
  if (!event->spontaneous()) FormShow();
}

// The query state is tested first, so the model is asked for its row only over an open list that
// has records.
bool TFormOrgChoice::HasRow() const { return sqOrg.Active() && !sqOrg.IsEmpty() && model_->CurrentRow() >= 0; }

void TFormOrgChoice::FormShow() {
  if (!sqOrg.Active()) sqOrg.Open();
  // An empty or unfound id gives a negative row, and the list then stays on the row it already
  // has.
  const int row = SelectedOrgId.isEmpty() ? -1 : model_->RowOfId(SelectedOrgId);
  if (row >= 0) sqOrg.MoveTo(row);
  if (model_->CurrentRow() >= 0) dbgOrg->setCurrentIndex(model_->index(model_->CurrentRow(), 0));
  dbgOrg->setFocus();
  const bool mayEdit = HasRight(RightOrg);
  btnCreate->setVisible(mayEdit);
  btnDelete->setVisible(mayEdit);
  // The table is counted on showing only: 10 organisations hide the quick search, 11 show it.
  // Creating or deleting one while the dialog is open does not change the panel.
  const bool many = dm->GetFirstValue(TSqlText(QStringLiteral("SELECT COUNT(*) FROM org")), "0").toInt() > 10;
  pnFastChoice->setVisible(many);
  if (many) {
    edFastChoice->clear();
    // This takes the focus from the grid, which got it above, so with a long list typing starts in
    // the search box.
    edFastChoice->setFocus();
  }
}

void TFormOrgChoice::edFastChoiceEnter() {
  if (edFastChoice->text().isEmpty()) return;
  // A hit moves the focus to the grid, so a second Enter there selects the found row. Without a
  // hit the focus stays in the box for another try.
  if (SearchOrg(sqOrg, edFastChoice->text())) {
    dbgOrg->setCurrentIndex(model_->index(model_->CurrentRow(), 0));
    dbgOrg->setFocus();
  }
}

void TFormOrgChoice::btnSelectClick() {
  if (!HasRow()) {
    ShowMsg(QStringLiteral("Организация не выбрана!"));
    return;
  }
  // The id must be stored before done() is called, as done() refuses to close while it is empty.
  SelectedOrgId = model_->CurrentId();
  done(QDialog::Accepted);
}

void TFormOrgChoice::btnCreateClick() {
  TFormOrgCreate create(this);
  create.exec();
  if (!sqOrg.Active()) sqOrg.Open();
  else sqOrg.Reopen();
  // The new record's ID decides, not the result of exec(): it is empty when nothing was created.
  // The row is looked up after the reopening, since row numbers from before it may no longer fit.
  if (!create.Org.ID.isEmpty()) {
    const int row = model_->RowOfId(create.Org.ID);
    if (row >= 0) sqOrg.MoveTo(row);
  }
  if (model_->CurrentRow() >= 0) dbgOrg->setCurrentIndex(model_->index(model_->CurrentRow(), 0));
  dbgOrg->setFocus();
}

void TFormOrgChoice::btnDeleteClick() {
  if (!HasRow()) {
    ShowMsg(QStringLiteral("Организация не выбрана!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("Удалить организацию?"))) return;
  DeleteOrg(model_->CurrentId());
  sqOrg.Reopen();
  // The preset must not go on naming the deleted organisation, so it moves to the row the reopened
  // list stands on, even if the user then cancels. With no rows left it becomes empty, and done()
  // keeps the dialog open.
  SelectedOrgId = HasRow() ? model_->CurrentId() : QString();
  if (model_->CurrentRow() >= 0) dbgOrg->setCurrentIndex(model_->index(model_->CurrentRow(), 0));
}

// The check does not look at the result code, so Cancel and Esc are also refused while no
// organisation is set. With a preset id Cancel closes at once and leaves that id in place.
void TFormOrgChoice::done(int r) {
  if (SelectedOrgId.isEmpty()) {
    ShowMsg(QStringLiteral("Организация не выбрана!"));
    return;
  }
  QDialog::done(r);
}

// Returning true ends the key press here, so neither the widget nor the dialog acts on the same
// Enter again. Both the main and the keypad key count.
bool TFormOrgChoice::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == dbgOrg && enter) {
      btnSelectClick();
      return true;
    }
    if (watched == edFastChoice && enter) {
      edFastChoiceEnter();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

TFormOrgCreate::TFormOrgCreate(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormOrgCreate"));
  setWindowTitle(QStringLiteral("Данные организации"));
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    // The object name is more than a label: done() finds the field to correct by the name that
    // CreateOrg reports.
    e->setObjectName(QString::fromLatin1(name));
    e->installEventFilter(this);
    return e;
  };
  edName = edit("edName");
  edINN = edit("edINN");
  edKPP = edit("edKPP");
  edName->setMinimumWidth(320);
  form->addRow(QStringLiteral("Наименование"), edName);
  form->addRow(QStringLiteral("ИНН"), edINN);
  form->addRow(QStringLiteral("КПП"), edKPP);
  root->addLayout(form);
  auto* row = new QHBoxLayout;
  btnOK = MakeButton(this, "btnOK", QStringLiteral("ОК"));
  btnOK->setDefault(true);
  btnCancel = MakeButton(this, "btnCancel", QStringLiteral("Отмена"));
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addStretch(1);
  row->addWidget(btnOK);
  row->addWidget(btnCancel);
  root->addLayout(row);
}

int TFormOrgCreate::exec() {
  // An installed Play stands in for the whole modal run, so this method does not show the dialog
  // and FormShow() is not reached from here.
  if (Play) return Play(*this);
  return QDialog::exec();
}

void TFormOrgCreate::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFormOrgCreate::FormShow() {
  // Starting from a blank record keeps Org.ID empty after Cancel, which the chooser reads as
  // nothing created.
  Org = TOrg();
  edName->clear();
  edINN->clear();
  edKPP->clear();
  edName->setFocus();
}

// OK closes only if CreateOrg succeeds with the trimmed texts and fills Org; otherwise the dialog
// stays with the typed values and the focus goes to the reported field, if it exists. With
// ExitOnCancel set, answering no to the question also keeps the dialog open.
void TFormOrgCreate::done(int r) {
  if (r == QDialog::Accepted) {
    QString field;
    if (!CreateOrg(edName->text().trimmed(), edINN->text().trimmed(), edKPP->text().trimmed(), Org, &field)) {
      if (auto* w = findChild<QWidget*>(field)) w->setFocus();
      return;
    }
  } else if (ExitOnCancel && !AskYesNo(QStringLiteral("Завершить работу программы?"))) {
    return;
  }
  QDialog::done(r);
}

// Enter in the name moves on to the next field instead of pressing the default OK button. The
// other two fields are watched as well but pass through, so Enter there does press OK.
bool TFormOrgCreate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == edName) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
