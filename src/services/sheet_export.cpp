#include "services/sheet_export.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "core/misc_numbers.h"

bool WriteSheetXlsx(const TSheetData& data, const QString& path, QString& error) {
  // libxlsxwriter writes the file itself: write beside it, then rename.
  const QString part = path + QStringLiteral(".part");
  QFile::remove(part);
  const QByteArray partName = QFile::encodeName(part);
  lxw_workbook* wb = workbook_new(partName.constData());
  if (!wb) {
    error = QStringLiteral("Не удалось создать файл %1").arg(path);
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* title = workbook_add_format(wb);
  format_set_bold(title);
  format_set_font_size(title, 12);
  lxw_format* head = workbook_add_format(wb);
  format_set_bold(head);
  format_set_bg_color(head, 0xCCE0FF);
  format_set_border(head, LXW_BORDER_THIN);
  lxw_format* cell = workbook_add_format(wb);
  format_set_border(cell, LXW_BORDER_THIN);
  lxw_format* number = workbook_add_format(wb);
  format_set_border(number, LXW_BORDER_THIN);
  format_set_num_format(number, "0.00");

  worksheet_write_string(ws, 0, 0, data.Title.toUtf8().constData(), title);
  for (int c = 0; c < data.Headers.size(); ++c) {
    worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), data.Widths.value(c, 15), nullptr);
    worksheet_write_string(ws, 1, lxw_col_t(c), data.Headers[c].toUtf8().constData(), head);
  }
  for (int r = 0; r < data.Rows.size(); ++r) {
    const QStringList& row = data.Rows[r];
    for (int c = 0; c < row.size(); ++c) {
      double v = 0;
      if (data.NumberColumns.contains(c) && TryTextToFloat(row[c], v))
        worksheet_write_number(ws, lxw_row_t(r + 2), lxw_col_t(c), v, number);
      else
        worksheet_write_string(ws, lxw_row_t(r + 2), lxw_col_t(c), row[c].toUtf8().constData(), cell);
    }
  }
  const lxw_error rc = workbook_close(wb);
  if (rc != LXW_NO_ERROR) {
    QFile::remove(part);
    error = QString::fromUtf8(lxw_strerror(rc));
    return false;
  }
  QFile::remove(path);
  if (!QFile::rename(part, path)) {
    QFile::remove(part);
    error = QStringLiteral("Не удалось записать файл %1").arg(path);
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
      if (q.DisplayFormats.value(f) == QLatin1String("0.00") && !v.isNull())
        texts << QString::number(v.toDouble(), 'f', 2);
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
