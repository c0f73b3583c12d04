#include "services/sheet_export.h"

#include <sys/stat.h>
#include <xlsxwriter.h>

#include <cstdio>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include "core/errors.h"
#include "core/misc_numbers.h"
#include "core/safe_file.h"

namespace {

// The formats of the sheet, made once per kind of cell.
class TSheetFormats {
 public:
  explicit TSheetFormats(lxw_workbook* wb) : wb_(wb) {}
  lxw_format* Title() {
    if (!title_) {
      title_ = workbook_add_format(wb_);
      format_set_bold(title_);
      format_set_align(title_, LXW_ALIGN_CENTER);
    }
    return title_;
  }
  lxw_format* Cell(bool header, bool bold, bool wrap) {
    lxw_format*& f = cells_[(header ? 4 : 0) | (bold ? 2 : 0) | (wrap ? 1 : 0)];
    if (f) return f;
    f = workbook_add_format(wb_);
    if (bold) format_set_bold(f);
    if (wrap) format_set_text_wrap(f);
    if (header) {
      format_set_bg_color(f, 0xC0C0C0);
      format_set_border(f, LXW_BORDER_THIN);
      format_set_align(f, LXW_ALIGN_CENTER);
      format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    }
    return f;
  }

 private:
  lxw_workbook* wb_;
  lxw_format* title_ = nullptr;
  lxw_format* cells_[8] = {};
};

// Writes one cell (the first of a merge after merging); the error code of
// the library.
lxw_error WriteCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const TSheetCell& cell, lxw_format* f) {
  double v = 0;
  if (cell.AsNumber && TryTextToFloat(cell.Text, v)) return worksheet_write_number(ws, row, col, v, f);
  if (cell.Text.isEmpty()) return f ? worksheet_write_blank(ws, row, col, f) : LXW_NO_ERROR;
  return worksheet_write_string(ws, row, col, cell.Text.toUtf8().constData(), f);
}

bool Fill(lxw_workbook* wb, lxw_worksheet* ws, const TSheetData& data, QString& error) {
  TSheetFormats formats(wb);
  const int n = std::max(1, data.ColumnCount);
  lxw_error rc = LXW_NO_ERROR;
  const QByteArray title = data.Title.toUtf8();
  if (n > 1)
    rc = worksheet_merge_range(ws, 0, 0, 0, lxw_col_t(n - 1), title.constData(), formats.Title());
  else
    rc = worksheet_write_string(ws, 0, 0, title.constData(), formats.Title());
  for (int c = 0; c < data.ColumnCount && rc == LXW_NO_ERROR; ++c) {
    const int px = data.Widths.value(c, 64);
    lxw_row_col_options hidden = {1, 0, 0};
    rc = worksheet_set_column_opt(ws, lxw_col_t(c), lxw_col_t(c), px / 7, nullptr, px == 0 ? &hidden : nullptr);
  }
  // The first cell of each merge, and the cells it covers.
  QHash<quint64, const TSheetMerge*> first;
  QSet<quint64> covered;
  auto key = [](int r, int c) { return (quint64(quint32(r)) << 32) | quint32(c); };
  for (const TSheetMerge& m : data.Merges) {
    first.insert(key(m.Row, m.Column), &m);
    for (int r = m.Row; r <= m.LastRow; ++r)
      for (int c = m.Column; c <= m.LastColumn; ++c)
        if (r != m.Row || c != m.Column) covered.insert(key(r, c));
  }
  for (int r = 0; r < data.Rows.size() && rc == LXW_NO_ERROR; ++r) {
    const bool header = r < data.HeaderRows;
    const QVector<TSheetCell>& row = data.Rows[r];
    for (int c = 0; c < row.size() && rc == LXW_NO_ERROR; ++c) {
      if (!covered.isEmpty() && covered.contains(key(r, c))) continue;
      const TSheetCell& cell = row[c];
      lxw_format* f = header ? formats.Cell(true, cell.Bold, true)
                             : formats.Cell(false, cell.Bold, cell.Text.contains(QLatin1Char(' ')));
      if (const TSheetMerge* m = first.value(key(r, c))) {
        rc = worksheet_merge_range(ws, lxw_row_t(r + 1), lxw_col_t(c), lxw_row_t(m->LastRow + 1),
                                   lxw_col_t(m->LastColumn), "", f);
        if (rc != LXW_NO_ERROR) break;
      }
      rc = WriteCell(ws, lxw_row_t(r + 1), lxw_col_t(c), cell, f);
    }
  }
  if (rc != LXW_NO_ERROR) error = QString::fromUtf8(lxw_strerror(rc));
  return rc == LXW_NO_ERROR;
}

}  // namespace

bool WriteSheetXlsx(const TSheetData& data, const QString& path, QString& error) {
  // A sheet holds so many rows; a longer grid is refused, never cut.
  if (qint64(data.Rows.size()) + 1 > qint64(LXW_ROW_MAX)) {
    error = QStringLiteral("Слишком много строк для листа: %1 (не больше %2)")
                .arg(data.Rows.size() + 1)
                .arg(qint64(LXW_ROW_MAX));
    return false;
  }
  if (data.ColumnCount > LXW_COL_MAX) {
    error = QStringLiteral("Слишком много колонок для листа: %1").arg(data.ColumnCount);
    return false;
  }
  // Only a file is replaced: a device or a FIFO under the chosen name stays
  // as it is.
  const QByteArray target = QFile::encodeName(path);
  struct stat st {};
  if (::stat(target.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = QStringLiteral("Не удалось записать файл %1: это не обычный файл").arg(path);
    return false;
  }
  // libxlsxwriter writes the file itself: to a temporary beside it, then
  // checked and renamed over the name.
  TSafeFile out(path);
  if (!out.Open()) {
    error = QStringLiteral("Не удалось создать файл %1").arg(path);
    return false;
  }
  const QByteArray partName = QFile::encodeName(out.TempPath());
  lxw_workbook* wb = workbook_new(partName.constData());
  if (!wb) {
    error = QStringLiteral("Не удалось создать файл %1").arg(path);
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  const bool filled = Fill(wb, ws, data, error);
  const lxw_error rc = workbook_close(wb);
  if (!filled || rc != LXW_NO_ERROR) {
    if (filled) error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, QString::fromUtf8(lxw_strerror(rc)));
    return false;
  }
  // One rename over the target: it is replaced whole or not at all.
  try {
    out.CommitRendered(IsWholeZip);
  } catch (const Exception&) {
    error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, out.ErrorString());
    return false;
  }
  return true;
}

QVector<QStringList> ListQueryRows(TListQuery& q, const QStringList& fields) {
  // A result of its own: the grid keeps its rows and its current row.
  TQueryPtr r = q.Db().OpenSQL(q.BuildSql());
  QVector<QStringList> rows;
  rows.reserve(r->RecordCount());
  for (int row = 0; row < r->RecordCount(); ++row) {
    QStringList texts;
    for (const QString& f : fields) {
      if (auto h = q.OnGetText.constFind(f); h != q.OnGetText.constEnd()) {
        texts << (*h)(*r, row);
        continue;
      }
      const QVariant v = r->ValueAt(row, r->FieldIndex(f));
      // A text column (a price) is read as the program reads numbers, so
      // "1 240,50" is no 0; a text that is no number stays as it is.
      double d = 0;
      if (q.DisplayFormats.value(f) == QLatin1String("0.00") && !v.isNull() && TryTextToFloat(v.toString(), d))
        texts << QString::number(d, 'f', 2);
      else
        texts << v.toString();
    }
    rows << texts;
  }
  return rows;
}

QString NewExportPath(const QString& title) {
  // A title may carry any text (a typed query, a supplier's name): keep what
  // can name a file, in one short line, so the path stays in the folder.
  static const QString kForbidden = QStringLiteral("/\\:*?\"<>|");
  QString name;
  for (const QChar c : title) name += (c.isPrint() && !kForbidden.contains(c)) ? c : QLatin1Char(' ');
  name = name.simplified().left(80).trimmed();
  while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz"));
  if (!name.isEmpty()) name += QLatin1Char(' ');
  return QDir(QDir::tempPath()).filePath(name + stamp + QStringLiteral(".xlsx"));
}
