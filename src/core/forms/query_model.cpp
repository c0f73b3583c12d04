/*
 * Presents a list query as a Qt table model and ties its current row to that of a view. A change
 * of the query resets the model through QueryChanged; a move is passed on as CurrentRowChanged,
 * which BindQueryView turns into a view row, while the view's own moves return through
 * SetCurrentRow. While the count is unknown, shown_ limits the rows to those fetched until
 * CompleteCount announces the rest. The query is held by reference and must outlive the model.
 */
#include "core/forms/query_model.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

TQueryModel::TQueryModel(TListQuery& query, QObject* parent) : QAbstractTableModel(parent), query_(query) {
  setObjectName(query.DataSourceName());
  query_.AddListener(this, [this] { QueryChanged(); }, [this] { Q_EMIT CurrentRowChanged(CurrentRow()); });
  UpdateColumns();
}

// The listeners capture this, so the query must not call them after the model is gone.
TQueryModel::~TQueryModel() { query_.RemoveListener(this); }

void TQueryModel::SetColumns(const QStringList& fields, const QStringList& titles) {
  beginResetModel();
  fields_ = fields;
  titles_ = titles;
  UpdateColumns();
  endResetModel();
}

QStringList TQueryModel::Columns() const { return columns_; }

void TQueryModel::UpdateColumns() { columns_ = fields_.isEmpty() ? query_.FieldNames() : fields_; }

int TQueryModel::ColumnOf(const QString& field) const {
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TQueryModel::Open() { query_.Open(); }

void TQueryModel::Refresh() {
  // The key and the row are read before Reopen, which may change both.
  const QString id = CurrentId();
  const int oldRow = CurrentRow();
  query_.Reopen();
  int row = id.isEmpty() ? -1 : RowOfId(id);
  // The key was not found. If the last of 6 rows (row 5) was deleted, 5 rows remain and row 4 is
  // chosen; a query that stood past its end (-1) goes to row 0.
  if (row < 0) row = qMin(oldRow, query_.RecordCount() - 1);
  if (row < 0) row = 0;
  query_.MoveTo(row);  // tells the view
}

int TQueryModel::CurrentRow() const { return query_.Eof() ? -1 : query_.RecNo(); }

void TQueryModel::SetCurrentRow(int row) {
  if (query_.HasRow(row)) query_.MoveTo(row);
}

QString TQueryModel::CurrentId() const { return IdAt(CurrentRow()); }

QString TQueryModel::IdAt(int row) const {
  const QVariant v = query_.FieldValue(row, KeyField);
  return v.isNull() ? QString() : v.toString();
}

int TQueryModel::RowOfId(const QString& id) const { return query_.RowOf(KeyField, id); }

int TQueryModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !query_.Active()) return 0;
  return shown_ >= 0 ? shown_ : query_.RecordCount();
}

void TQueryModel::CompleteCount() {
  if (shown_ < 0) return;
  const int total = query_.Active() ? query_.RecordCount() : 0;
  if (total > shown_) {
    // With 100 rows shown and 250 in total, rows 100 to 249 are announced. Qt needs rowCount to
    // give the old number until beginInsertRows has run, so shown_ changes only after it.
    beginInsertRows(QModelIndex(), shown_, total - 1);
    shown_ = -1;
    endInsertRows();
  } else {
    shown_ = -1;
  }
}

int TQueryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const QString field = columns_.value(index.column());
  if (field.isEmpty()) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
      return query_.DisplayText(index.row(), field);
    case Qt::EditRole:
      return query_.FieldValue(index.row(), field);
    case Qt::TextAlignmentRole: {
      // The type of the stored value decides, not the display text, so formatted numbers still
      // line up on the right.
      const int type = query_.FieldValue(index.row(), field).typeId();
      if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
        return int(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant();
    }
    default:
      return QVariant();
  }
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Vertical) return section + 1;
  const QString title = titles_.value(section);
  return title.isEmpty() ? columns_.value(section) : title;
}

void TQueryModel::QueryChanged() {
  beginResetModel();
  UpdateColumns();
  const bool wait = query_.Active() && !query_.CountKnown();
  shown_ = wait ? query_.FetchedCount() : -1;
  endResetModel();
  // The model is the timer's context, so its destruction cancels the call. If a view has completed
  // the count before then, the late call finds shown_ at -1 and returns.
  if (wait) QTimer::singleShot(0, this, [this] { CompleteCount(); });
}

void BindQueryView(QTableView* view, TQueryModel* model) {
  view->setModel(model);
  // Puts the view on the query's row.
  auto select = [view, model](int row) {
    // A row beyond those shown while the count waits: count now.
    if (row >= model->rowCount()) model->CompleteCount();
    if (row < 0 || row >= model->rowCount()) {
      // The query is past its last row: no row is highlighted either.
      if (view->currentIndex().isValid()) view->selectionModel()->clear();
      return;
    }
    // There already: the view itself moved the query.
    if (view->currentIndex().row() == row) return;
    // Keeps the column the user was in; without a current index column() is -1 and the first
    // column is taken.
    const int col = qMax(0, view->currentIndex().column());
    view->setCurrentIndex(model->index(row, col));
  };
  QObject::connect(model, &TQueryModel::CurrentRowChanged, view, select);
  // Must follow setModel, which creates this selection model. Another setModel on the view would
  // bring one that this connection does not follow.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                   [model](const QModelIndex& current) {
                     // An invalid index, as after a reset or a clear, must not move the query.
                     if (current.isValid()) model->SetCurrentRow(current.row());
                   });
  // After a reset the view has no current index; the query stays on its row.
  QObject::connect(model, &QAbstractItemModel::modelReset, view,
                   [model, select] { select(model->CurrentRow()); });
  // A query open before it was bound.
  select(model->CurrentRow());
}
