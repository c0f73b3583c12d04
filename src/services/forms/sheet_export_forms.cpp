#include "services/forms/sheet_export_forms.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "services/sheet_export.h"

std::function<void(const QString&)> SheetOpenHook = [](const QString& path) { ShellOpen(path); };

namespace {

// Writes the sheet and hands it to the desktop; an error is shown.
void WriteAndOpen(const TSheetData& data) {
  const QString path = NewExportPath(data.Title);
  QString error;
  if (!WriteSheetXlsx(data, path, error)) {
    ShowErrorMsg(error);
    return;
  }
  SheetOpenHook(path);
}

}  // namespace

void ExportStringGridToSheet(QTableView* grid, const QString& title, const QSet<int>& numberColumns,
                             bool /*forceCalc*/) {
  const QAbstractItemModel* model = grid->model();
  if (!model) return;
  TSheetData data;
  data.Title = title;
  const QFontMetrics fm(grid->font());
  const int charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
  QList<int> columns;
  for (int vis = 0; vis < model->columnCount(); ++vis) {
    const int c = grid->horizontalHeader()->logicalIndex(vis);
    if (c < 0 || grid->isColumnHidden(c)) continue;
    if (numberColumns.contains(c)) data.NumberColumns.insert(int(columns.size()));
    columns << c;
    data.Headers << model->headerData(c, Qt::Horizontal).toString();
    data.Widths << double(grid->columnWidth(c)) / charWidth + 1;
  }
  data.Rows.reserve(model->rowCount());
  for (int r = 0; r < model->rowCount(); ++r) {
    QStringList row;
    row.reserve(columns.size());
    for (int c : columns) row << model->data(model->index(r, c)).toString();
    data.Rows << row;
  }
  WriteAndOpen(data);
}

void ExportDBGridToSheet(QTableView* grid, const QString& title, bool /*forceCalc*/) {
  auto* model = qobject_cast<TQueryModel*>(grid->model());
  if (!model) return;
  TSheetData data;
  data.Title = title;
  QStringList fields;
  const QFontMetrics fm(grid->font());
  const int charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
  const QStringList columns = model->Columns();
  for (int vis = 0; vis < columns.size(); ++vis) {
    const int c = grid->horizontalHeader()->logicalIndex(vis);
    if (c < 0 || grid->isColumnHidden(c)) continue;
    const QString field = columns.value(c);
    if (field == QLatin1String("itogo") || model->Query().DisplayFormats.contains(field))
      data.NumberColumns.insert(int(fields.size()));
    fields << field;
    data.Headers << model->headerData(c, Qt::Horizontal).toString();
    data.Widths << double(grid->columnWidth(c)) / charWidth + 1;
  }
  data.Rows = ListQueryRows(model->Query(), fields);
  WriteAndOpen(data);
}
