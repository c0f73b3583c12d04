/*
 * Turns the contents of a grid into a TSheetData, writes it as a file and opens the result. Two of
 * the exports read the cell texts from the grid's model, while the one for query grids fetches its
 * rows through the model's query. Each collects the columns first, which fixes the sheet positions
 * shared by the widths, the titles and the number flags, and then appends the data rows in that
 * same order. All three finish in WriteSheetAndOpen, which calls SheetOpenHook only after a
 * successful write.
 */
#include "services/forms/sheet_export_forms.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QTableView>
#include <QUrl>

#include "core/containers.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "services/sheet_export.h"
#include "services/mouse_cursor.h"

std::function<void(const QString&)> SheetOpenHook = [](const QString& path) {
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    ShowMsg(QStringLiteral("Не удалось открыть таблицу. Файл сохранен: %1").arg(path));
};


// Writes the sheet and hands it to the desktop; an error is shown.
void WriteSheetAndOpen(const TSheetData& data) {
  const QString path = NewExportPath(data.Title);
  QString error;
  if (!WriteSheetXlsx(data, path, error)) {
    ShowErrorMsg(error);
    return;
  }
  SheetOpenHook(path);
}

namespace {

// The numbers set holds positions within texts, not column numbers of the grid.
QVector<TSheetCell> TextRow(const QStringList& texts, const QSet<int>& numbers) {
  QVector<TSheetCell> row;
  row.reserve(texts.size());
  for (int c = 0; c < texts.size(); ++c) row.append({texts[c], numbers.contains(c), false});
  return row;
}

// The visible columns of a string grid in their shown order, their titles
// and widths; numberColumns turned into sheet columns.
struct TStringColumns {
  QList<int> grid;
  QSet<int> numbers;
};

// Adds the title row and the widths to data, so it must run before any data row is appended. The
// take callback decides which grid columns go to the sheet.
TStringColumns StringColumns(QTableView* grid, const QSet<int>& numberColumns, const std::function<bool(int)>& take,
                             TSheetData& data) {
  const QAbstractItemModel* model = grid->model();
  TStringColumns out;
  QStringList headers;
  for (int vis = 0; vis < model->columnCount(); ++vis) {
    // Walking the visual positions keeps the order the user has dragged the columns into; c is the
    // model's own column number.
    const int c = grid->horizontalHeader()->logicalIndex(vis);
    if (c < 0 || !take(c)) continue;
    // The number flag moves from the grid column to its sheet position. With columns 0, 1, 2,
    // column 1 hidden and numberColumns {2}, column 2 lands at position 1, so numbers becomes {1}.
    // A listed column above 255 stays text.
    if (c <= 255 && numberColumns.contains(c)) out.numbers.insert(int(out.grid.size()));
    out.grid << c;
    headers << model->headerData(c, Qt::Horizontal).toString();
    data.Widths << grid->columnWidth(c);
  }
  data.ColumnCount = int(out.grid.size());
  data.Rows.append(TextRow(headers, {}));
  return out;
}

QStringList RowTexts(const QAbstractItemModel* model, int r, const QList<int>& columns) {
  QStringList row;
  row.reserve(columns.size());
  for (int c : columns) row << model->data(model->index(r, c)).toString();
  return row;
}

}  // namespace

void ExportStringGridToSheet(QTableView* grid, const QString& title, const QSet<int>& numberColumns,
                             bool /*forceCalc*/) {
  // Every row, counted or not yet.
  if (auto* listModel = qobject_cast<TQueryModel*>(grid->model())) listModel->CompleteCount();
  const QAbstractItemModel* model = grid->model();
  if (!model) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  TSheetData data;
  data.Title = title;
  const TStringColumns cols =
      StringColumns(grid, numberColumns, [grid](int c) { return !grid->isColumnHidden(c); }, data);
  // One more than the data rows, because StringColumns has already put the title row in.
  data.Rows.reserve(model->rowCount() + 1);
  for (int r = 0; r < model->rowCount(); ++r) data.Rows << TextRow(RowTexts(model, r, cols.grid), cols.numbers);
  WriteSheetAndOpen(data);
}

void ExportGridWithMarksToSheet(QTableView* grid, const TMarksList& marks, const QString& title,
                                const QSet<int>& numberColumns, int keyColumn, bool /*forceCalc*/) {
  // Every row, counted or not yet.
  if (auto* listModel = qobject_cast<TQueryModel*>(grid->model())) listModel->CompleteCount();
  const QAbstractItemModel* model = grid->model();
  if (!model || model->columnCount() == 0) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  const int markColumn = model->columnCount() - 1;
  TSheetData data;
  data.Title = title;
  const TStringColumns cols = StringColumns(
      grid, numberColumns,
      [&](int c) {
        // The key column is taken even when it is hidden or has no title; other columns need both
        // visibility and a title.
        return c == keyColumn ||
               (!grid->isColumnHidden(c) && !model->headerData(c, Qt::Horizontal).toString().isEmpty());
      },
      data);
  // The mark column is the model's last one, but dragging can place it anywhere on the sheet, so
  // its position is looked up. When it was not taken the result is -1, and the rows are exported
  // without marks.
  const int sheetMark = int(cols.grid.indexOf(markColumn));
  if (sheetMark >= 0) {
    data.Rows[0][sheetMark].Text = QStringLiteral("марка");
    data.Widths[sheetMark] = 180 * 7;
  }
  for (int r = 0; r < model->rowCount(); ++r) {
    QVector<TSheetCell> row = TextRow(RowTexts(model, r, cols.grid), cols.numbers);
    // The grid's own text in the mark column is dropped, so a row without marks has an empty cell
    // there.
    if (sheetMark >= 0) row[sheetMark] = {};
    const TMyStringList* list = marks.GetMarks(model->data(model->index(r, keyColumn)).toString());
    if (!list || list->Count() == 0 || sheetMark < 0) {
      data.Rows << row;
      continue;
    }
    // The first mark beside the row, every further one on a row of its own.
    for (int m = 0; m < list->Count(); ++m) {
      // A fresh row of empty cells keeps the data from repeating. A row with marks A, B and C
      // gives three sheet rows: the data with A, then B alone, then C alone.
      if (m > 0) row = QVector<TSheetCell>(data.ColumnCount);
      row[sheetMark] = {list->At(m), false, false};  // a mark of digits alone stays text
      data.Rows << row;
    }
  }
  WriteSheetAndOpen(data);
}

void ExportDBGridToSheet(QTableView* grid, const QString& title, bool /*forceCalc*/) {
  auto* model = qobject_cast<TQueryModel*>(grid->model());
  if (!model) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  TSheetData data;
  data.Title = title;
  QStringList fields, headers;
  QSet<int> numbers;
  const QStringList columns = model->Columns();
  // fields, headers and Widths grow together, so fields.size() before the append is the sheet
  // position of the current column.
  for (int vis = 0; vis < columns.size(); ++vis) {
    const int c = grid->horizontalHeader()->logicalIndex(vis);
    if (c < 0) continue;
    const QString field = columns.value(c);
    // Columns the grid shows as figures (a price, a total) are figures on the sheet.
    if (field.compare(QLatin1String("itogo"), Qt::CaseInsensitive) == 0 ||
        field.compare(QLatin1String("volume"), Qt::CaseInsensitive) == 0 ||
        model->Query().DisplayFormats.contains(field.toLower()))
      numbers.insert(int(fields.size()));
    fields << field;
    headers << model->headerData(c, Qt::Horizontal).toString();
    // A hidden column keeps its place with width 0, so the later columns still line up with their
    // titles.
    data.Widths << (grid->isColumnHidden(c) ? 0 : grid->columnWidth(c));
  }
  data.ColumnCount = int(fields.size());
  data.Rows.append(TextRow(headers, {}));
  for (const QStringList& row : ListQueryRows(model->Query(), fields)) data.Rows << TextRow(row, numbers);
  WriteSheetAndOpen(data);
}

