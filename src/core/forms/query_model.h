#pragma once
// A table model over a list query of Tdm: the columns are field names of the
// query (data columns and calculated fields), the cells their display texts.
// The query's current row and the view's current row are one: a click moves
// the query, and any move of the query (a locate, a search, a refresh) moves
// the view, so code that reads the query
// (dm->ListQuery(ListName::sqDoc).FieldByName("id")) sees the row highlighted.
#include <QAbstractTableModel>
#include <QStringList>

#include "core/datamodule_queries.h"
#include "core/forms/highlight.h"

class QAbstractItemView;
class QTableView;

class TQueryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The model is named after the query's data source ("dsDoc").
  explicit TQueryModel(TListQuery& query, QObject* parent = nullptr);
  ~TQueryModel() override;

  TListQuery& Query() const { return query_; }

  // The fields shown, in order, with their titles (a missing title shows the
  // field name). Without columns every field of the open query is shown.
  void SetColumns(const QStringList& fields, const QStringList& titles = QStringList());
  QStringList Columns() const;
  int ColumnOf(const QString& field) const;  // -1 when not shown

  // The field that identifies a row (default "id").
  QString KeyField = QStringLiteral("id");

  // Opens the query from its SQL lines.
  void Open();
  // Reopens the query (after a commit, or after data changed elsewhere) and
  // puts it back on the row with the same key value; when that row is gone,
  // on the row at the same position, or the last one.
  void Refresh();

  int CurrentRow() const;
  void SetCurrentRow(int row);
  QString CurrentId() const;
  QString IdAt(int row) const;
  int RowOfId(const QString& id) const;

  // A long list is shown with the rows of its first page, and counted in
  // the next turn of the event loop, so its first screen does not wait for
  // the count. Completes the count now: for a row beyond those shown, or to
  // walk every row.
  void CompleteCount();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // DisplayRole: the display text; EditRole: the stored value.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 Q_SIGNALS:
  // The query was put on another row (-1: past its last one), by anyone.
  void CurrentRowChanged(int row);

 private:
  void QueryChanged();
  void UpdateColumns();

  TListQuery& query_;
  QStringList fields_;
  QStringList titles_;
  QStringList columns_;  // the fields shown now
  int shown_ = -1;       // the rows announced while the count waits; -1: all
};

// Shows the model in the view and keeps the view's current row and the
// query's current row together in both directions, whatever moves either;
// the current row stays highlighted (core/forms/highlight.h).
void BindQueryView(QTableView* view, TQueryModel* model);


