/*
 * Runs typed SQL against dm and shows the rows of a query in a grid. Open fills the grid through
 * SqlConsoleOpen, and Execute runs a statement without touching the grid. Commit and RollBack are
 * separate buttons that act on the transaction of dm, which the rest of the program shares. Each
 * of these handlers catches standard exceptions and shows them as a message, so a bad statement
 * leaves the console open. The window is reached through FormSQLCon(), which keeps one instance
 * and with it the typed text and the last result.
 */
#include "shell/forms/sqlcon.h"

#include <QAbstractTableModel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/settings.h"
#include "services/forms/sheet_export_forms.h"
#include "services/mouse_cursor.h"
#include "shell/sqlcon.h"

namespace {

// The rows of a result as read-only texts; a query may return many rows,
// so they are kept as plain strings rather than one item object per cell.
class TResultModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetResult(const TSqlConsoleResult& result) {
    // The reset makes attached views drop their indexes and read the row and column counts again,
    // as both may change with a new result.
    beginResetModel();
    result_ = result;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : int(result_.Rows.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : int(result_.Fields.size());
  }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // value() returns an empty default when out of range, so a row with fewer cells than there are
    // fields shows blanks at its end.
    return result_.Rows.value(index.row()).value(index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return result_.Fields.value(section);
    return section + 1;
  }

 private:
  TSqlConsoleResult result_;
};

}  // namespace

TFormSQLCon::TFormSQLCon(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormSQLCon"));
  setWindowTitle(QStringLiteral("SQL consol"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  root->addWidget(Splitter1);

  Panel1 = new QWidget(Splitter1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* top = new QHBoxLayout(Panel1);
  top->setContentsMargins(0, 0, 0, 0);
  MemoSQL = new QPlainTextEdit(Panel1);
  MemoSQL->setObjectName(QStringLiteral("MemoSQL"));
  MemoSQL->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  top->addWidget(MemoSQL, 1);
  auto* buttons = new QVBoxLayout;
  Button1 = MakeNamedButton(Panel1, "Button1", QStringLiteral("Open"));
  Button2 = MakeNamedButton(Panel1, "Button2", QStringLiteral("Execute"));
  Button3 = MakeNamedButton(Panel1, "Button3", QStringLiteral("Commit"));
  Button4 = MakeNamedButton(Panel1, "Button4", QStringLiteral("RollBack"));
  btnExcel = MakeNamedButton(Panel1, "btnExcel", QStringLiteral("В Excel"));
  for (QPushButton* b : {Button1, Button2, Button3, Button4, btnExcel}) {
    // Buttons in a QDialog are auto-default, so Enter pressed in the grid could otherwise set off
    // one of them, and with it a statement or a commit.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  top->addLayout(buttons);

  Panel2 = new QWidget(Splitter1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* bottom = new QVBoxLayout(Panel2);
  bottom->setContentsMargins(0, 0, 0, 0);
  sgResult = new QTableView(Panel2);
  sgResult->setObjectName(QStringLiteral("sgResult"));
  result_ = new TResultModel(sgResult);
  sgResult->setModel(result_);
  sgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The field names are the one fixed row; rows carry no numbers.
  sgResult->verticalHeader()->hide();
  sgResult->verticalHeader()->setDefaultSectionSize(sgResult->fontMetrics().height() + 6);
  bottom->addWidget(sgResult);
  // Extra height goes to the result when the window grows; the editor keeps its own.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({150, 350});

  connect(Button1, &QPushButton::clicked, this, &TFormSQLCon::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFormSQLCon::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TFormSQLCon::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TFormSQLCon::Button4Click);
  connect(btnExcel, &QPushButton::clicked, this, &TFormSQLCon::btnExcelClick);
  resize(820, 500);
}

void TFormSQLCon::showEvent(QShowEvent* event) {
  FormShow();
  // Centred on the usable area of the screen. On a 1920 by 1080 area at the origin, a window of
  // 820 by 500 is moved to 959 - 409 = 550 and 539 - 249 = 290.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

// The caption is read at each showing, so it follows a change of the spreadsheet setting.
void TFormSQLCon::FormShow() { btnExcel->setText(TSettings::GetSpreadsheetCaption()); }

void TFormSQLCon::SetResult(const TSqlConsoleResult& result) {
  // The cast holds because the constructor puts nothing but a TResultModel into result_; the
  // header knows just the base type, which keeps the model private to this unit.
  static_cast<TResultModel*>(result_)->SetResult(result);
}

void TFormSQLCon::Button1Click() {
  // The old rows go first, so after a failed query the grid is empty instead of showing an earlier
  // result beside the error.
  SetResult({});
  TSqlConsoleResult result;
  try {
    // The cursor object lives inside the try block, so it is destroyed before the handler shows
    // its message.
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    result = SqlConsoleOpen(*dm, MemoSQL->toPlainText());
  } catch (const std::exception& e) {
    ShowErrorMsg(QStringLiteral("При выполнении запроса произошла ошибка: ") + ExceptionMessage(e));
    return;
  }
  SetResult(result);
  // Without fields there are no columns to fit.
  if (result.Fields.isEmpty()) return;
  // Fit the columns to their texts, but keep a long text from pushing the
  // other columns out of sight.
  sgResult->resizeColumnsToContents();
  // The cap works per column: one fitted to 1200 pixels is cut to 400, while one of 90 stays at
  // 90.
  for (int c = 0; c < result_->columnCount(); ++c)
    sgResult->setColumnWidth(c, std::min(sgResult->columnWidth(c), 400));
}

// Nothing is committed by this handler, and the grid keeps the rows of the last Open.
void TFormSQLCon::Button2Click() {
  try {
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    SqlConsoleExecute(*dm, MemoSQL->toPlainText());
  } catch (const std::exception& e) {
    ShowErrorMsg(ExceptionMessage(e));
  }
}

void TFormSQLCon::Button3Click() {
  try {
    // Covers whatever is pending in the shared transaction, not just the statements typed here.
    dm->Commit();
  } catch (const std::exception& e) {
    ShowErrorMsg(QStringLiteral("При выполнении операции произошла ошибка:") + ExceptionMessage(e));
  }
}

void TFormSQLCon::Button4Click() {
  try {
    dm->Rollback();
  } catch (const std::exception& e) {
    ShowErrorMsg(QStringLiteral("При выполнении операции произошла ошибка:") + ExceptionMessage(e));
  }
}

void TFormSQLCon::btnExcelClick() {
  // The title takes the editor's text as it stands at the moment of the click.
  ExportStringGridToSheet(sgResult, QStringLiteral("Результат запроса ") + MemoSQL->toPlainText(), {}, false);
}

TFormSQLCon* FormSQLCon() {
  // QPointer turns null when the form is destroyed, so the next call builds a new one instead of
  // returning a dangling pointer.
  static QPointer<TFormSQLCon> form;
  if (!form) form = new TFormSQLCon();
  return form;
}
