/*
 * Turns the first worksheet of an .xlsx package into a TXlsxSheet. ReadXlsx takes three XML parts
 * out of the ZIP, reads the shared strings and styles into lists, then walks the sheet and
 * resolves each cell's indexes against them. The lists must therefore keep the order of the file,
 * with an entry even for elements that carry nothing of interest.
 */
#include "support/xlsx_reader.h"

#include <zip.h>

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// False when the entry is missing or comes out shorter than its recorded size. A missing entry
// leaves out untouched, which ReadXlsx relies on for the optional parts.
bool ReadEntry(zip_t* z, const char* name, QByteArray& out) {
  zip_stat_t st;
  if (zip_stat(z, name, 0, &st) != 0) return false;
  zip_file_t* f = zip_fopen(z, name, 0);
  if (!f) return false;
  out.resize(qsizetype(st.size));
  const zip_int64_t n = zip_fread(f, out.data(), st.size);
  zip_fclose(f);
  return n == zip_int64_t(st.size);
}

// One cell format: font, fill and border are 0-based positions in the lists of TStyles, not
// values.
struct TXf {
  int font = 0, fill = 0, border = 0;
  bool wrap = false, centred = false;
};

struct TStyles {
  QList<bool> fontBold;
  QList<QString> fills;
  QList<bool> borders;
  QList<TXf> xfs;
};

// The same element names occur in several parts of the styles, for example xf in both cellStyleXfs
// and cellXfs. The section last entered decides which ones count; counting an xf of cellStyleXfs
// would shift the format numbers that cells refer to.
TStyles ReadStyles(const QByteArray& xml) {
  TStyles s;
  QXmlStreamReader r(xml);
  QString section;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      const auto n = r.name();
      const auto a = r.attributes();
      if (n == QLatin1String("fonts") || n == QLatin1String("fills") || n == QLatin1String("borders") ||
          n == QLatin1String("cellXfs") || n == QLatin1String("cellStyleXfs"))
        section = n.toString();
      else if (n == QLatin1String("font") && section == QLatin1String("fonts"))
        s.fontBold << false;
      else if (n == QLatin1String("b") && section == QLatin1String("fonts") && !s.fontBold.isEmpty())
        s.fontBold.last() = true;
      else if (n == QLatin1String("fill"))
        s.fills << QString();
      else if (n == QLatin1String("fgColor") && section == QLatin1String("fills") && !s.fills.isEmpty())
        s.fills.last() = a.value(QLatin1String("rgb")).toString().right(6).toUpper();
      else if (n == QLatin1String("border") && section == QLatin1String("borders"))
        s.borders << false;
      else if (section == QLatin1String("borders") && !s.borders.isEmpty() &&
               (n == QLatin1String("left") || n == QLatin1String("top")) && a.hasAttribute(QLatin1String("style")))
        s.borders.last() = true;
      else if (n == QLatin1String("xf") && section == QLatin1String("cellXfs"))
        s.xfs << TXf{a.value(QLatin1String("fontId")).toInt(), a.value(QLatin1String("fillId")).toInt(),
                     a.value(QLatin1String("borderId")).toInt()};
      else if (n == QLatin1String("alignment") && section == QLatin1String("cellXfs") && !s.xfs.isEmpty()) {
        s.xfs.last().wrap = a.value(QLatin1String("wrapText")) == QLatin1String("1");
        s.xfs.last().centred = a.value(QLatin1String("horizontal")) == QLatin1String("center");
      }
    } else if (r.isEndElement() && r.name().toString() == section) {
      section.clear();
    }
  }
  return s;
}

// One entry per si element, because cells refer to strings by position. Text split into formatted
// runs is joined: runs "ab" and "cd" give "abcd".
QStringList ReadSharedStrings(const QByteArray& xml) {
  QStringList out;
  QXmlStreamReader r(xml);
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == QLatin1String("si")) out << QString();
    if (r.isStartElement() && r.name() == QLatin1String("t") && !out.isEmpty()) out.last() += r.readElementText();
  }
  return out;
}

}  // namespace

bool ReadXlsx(const QString& path, TXlsxSheet& sheet, QString* error) {
  sheet = TXlsxSheet();
  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!z) {
    if (error) *error = QStringLiteral("cannot open %1").arg(path);
    return false;
  }
  QByteArray shared, styles, xml;
  // Only the sheet itself is required. Without shared strings or styles the lists stay empty, and
  // the lookups below fall back to empty text and plain formatting.
  ReadEntry(z, "xl/sharedStrings.xml", shared);
  ReadEntry(z, "xl/styles.xml", styles);
  const bool ok = ReadEntry(z, "xl/worksheets/sheet1.xml", xml);
  zip_close(z);
  if (!ok) {
    if (error) *error = QStringLiteral("no sheet in %1").arg(path);
    return false;
  }
  const QStringList strings = ReadSharedStrings(shared);
  const TStyles st = ReadStyles(styles);
  // The digits at the end of a reference are its row: "AB12" gives 12.
  static const QRegularExpression rowOf(QStringLiteral("(\\d+)$"));
  QXmlStreamReader r(xml);
  QString ref, type;
  int style = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    const auto a = r.attributes();
    if (r.name() == QLatin1String("col")) {
      // One col element can cover a range: min 2 and max 4 give columns 2, 3 and 4 the same width.
      for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c) {
        sheet.Widths[c] = a.value(QLatin1String("width")).toDouble();
        if (a.value(QLatin1String("hidden")) == QLatin1String("1")) sheet.Hidden << c;
      }
    } else if (r.name() == QLatin1String("mergeCell")) {
      sheet.Merges << a.value(QLatin1String("ref")).toString();
    } else if (r.name() == QLatin1String("c")) {
      // The value arrives as a later element inside the cell, so the reference and type are kept
      // from here until it is met.
      ref = a.value(QLatin1String("r")).toString();
      type = a.value(QLatin1String("t")).toString();
      style = a.value(QLatin1String("s")).toInt();
      TXlsxCell cell;
      if (style < st.xfs.size()) {
        const TXf& xf = st.xfs[style];
        cell.Bold = st.fontBold.value(xf.font);
        cell.Fill = st.fills.value(xf.fill);
        cell.Border = st.borders.value(xf.border);
        cell.Wrap = xf.wrap;
        cell.Centred = xf.centred;
      }
      // The cell is stored before any value is seen, so a formatted cell without text is also
      // found and counts towards LastRow.
      sheet.Cells[ref] = cell;
      sheet.LastRow = std::max(sheet.LastRow, rowOf.match(ref).captured(1).toInt());
    } else if ((r.name() == QLatin1String("v") || r.name() == QLatin1String("t")) && !ref.isEmpty()) {
      const QString v = r.readElementText();
      TXlsxCell& cell = sheet.Cells[ref];
      // Type "s" means that v holds a position in the shared strings, not the text itself. A cell
      // without a type is a number, while the remaining types keep their text as written.
      if (type == QLatin1String("s")) {
        cell.Text = strings.value(v.toInt());
      } else if (type.isEmpty() || type == QLatin1String("n")) {
        cell.Text = v;
        cell.Number = true;
      } else {
        cell.Text = v;
      }
    }
  }
  // A parse error also ends the loop above, so it has to be told apart from the normal end here.
  // The sheet then still holds the cells read up to that point.
  if (r.hasError()) {
    if (error) *error = r.errorString();
    return false;
  }
  return true;
}
