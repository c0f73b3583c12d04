/*
 * Turns stored price tag layouts and a list of goods into printed A4 pages of tags. A layout is
 * XML kept in the maket table; it is parsed into a TTagLayout whose margins are millimetres and
 * whose other sizes are pixels at 96 dpi. A TTags needs goods added and a layout loaded before
 * Paint, which walks the rows, works out where a tag goes and has PaintTag draw the layout's
 * objects there. Texts are split at their [variables] and filled from the current row, so the
 * painting code and the value lookups share row_. Requisite values are read in bulk and cached
 * until the goods list changes.
 */
#include "refbooks/tags.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QHash>
#include <algorithm>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "refbooks/barcode_utils.h"
#include "services/current_org.h"
#include "services/input_value.h"

namespace {

// Turns margins and page sizes in millimetres into the 96 dpi pixels that bands and objects are
// measured in: 10 mm is about 37.8 pixels.
constexpr double PixelsPerMm = 96.0 / 25.4;
const QString kRoot = QStringLiteral("PriceTagLayout");

void RegisterTagLayoutNodes() {
  using namespace nodeschema;
  // The optional attributes are those ParseTagLayout has a fallback for; the numbers read without
  // a default are declared with plain Attr. A new attribute needs an entry here as well as in the
  // parser and in TagLayoutToXml.
  RegisterNodeSchema("tag_layout", {
      {"TN_TAGLAYOUT",
       {Attr("version"), Attr("page"), Attr("orientation"), Attr("marginLeft"), Attr("marginTop"),
        Attr("marginRight"), Attr("marginBottom"), Attr("columns"), Attr("bandHeight"),
        ChildOpt("line", "TN_TAGLAYOUT.Object"), ChildOpt("text", "TN_TAGLAYOUT.Object"),
        ChildOpt("barcode", "TN_TAGLAYOUT.Object")}},
      {"TN_TAGLAYOUT.Object",
       {Attr("left"), Attr("top"), Attr("width"), Attr("height"), AttrOpt("value"), AttrOpt("font"),
        AttrOpt("size"), AttrOpt("bold"), AttrOpt("align"), AttrOpt("valign"), AttrOpt("wrap")}},
  });
}

// Pairs a Qt flag with its word in the file. The first entry of a table doubles as its default, so
// left and top must stay in front.
struct TAlignName {
  Qt::Alignment flag;
  const char* name;
};
const TAlignName kHAlign[] = {{Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "center"}, {Qt::AlignRight, "right"}};
const TAlignName kVAlign[] = {{Qt::AlignTop, "top"}, {Qt::AlignVCenter, "center"}, {Qt::AlignBottom, "bottom"}};

// The first flag found in align wins, and an align without any flag of this table is written as
// the table's first name. The horizontal and vertical parts are asked for separately from the same
// value.
template <size_t N> QString AlignName(const TAlignName (&names)[N], Qt::Alignment align) {
  for (const TAlignName& a : names)
    if (align & a.flag) return QString::fromLatin1(a.name);
  return QString::fromLatin1(names[0].name);
}

// Adds the flag to what align already holds, so one call per table builds the combined value. An
// empty text counts as the first name; an unknown word returns false and leaves align as it was.
template <size_t N> bool AlignFlag(const TAlignName (&names)[N], const QString& text, Qt::Alignment& align) {
  if (text.isEmpty()) {
    align |= names[0].flag;
    return true;
  }
  for (const TAlignName& a : names)
    if (text == QLatin1String(a.name)) {
      align |= a.flag;
      return true;
    }
  return false;
}

// A whole number within [low, high] or the reason it is not.
bool ReadInt(const TNode& node, const QString& name, int low, int high, int& value, QString& error,
             int def = 0) {
  const QString text = node.GetValue(name);
  // INT_MIN as def means the attribute is required: an empty text then goes on to toInt, fails
  // there and is reported like any other bad number.
  if (text.isEmpty() && def != INT_MIN) {
    value = def;
    return true;
  }
  bool ok = false;
  // A text that is no number leaves 0 in value even though the call fails, so callers must drop
  // the value on false.
  value = text.toInt(&ok);
  if (ok && value >= low && value <= high) return true;
  error = QStringLiteral("Неверное значение %1=\"%2\" в элементе %3").arg(name, text, node.Name);
  return false;
}

// The node reader trims values, so blanks at a text's ends are kept as
// no-break spaces in the file.
QString KeepEdgeBlanks(QString text) {
  // Each loop stops at the first character that is not a blank, so inner blanks stay ordinary and
  // the text can still wrap at them. A text of blanks alone is converted whole by the first loop.
  for (qsizetype i = 0; i < text.size() && text[i] == QLatin1Char(' '); ++i) text[i] = QChar(0xA0);
  for (qsizetype i = text.size() - 1; i >= 0 && text[i] == QLatin1Char(' '); --i) text[i] = QChar(0xA0);
  return text;
}
// The counterpart of KeepEdgeBlanks for reading. No-break spaces between other characters are left
// alone.
QString RestoreEdgeBlanks(QString text) {
  for (qsizetype i = 0; i < text.size() && text[i] == QChar(0xA0); ++i) text[i] = QLatin1Char(' ');
  for (qsizetype i = text.size() - 1; i >= 0 && text[i] == QChar(0xA0); --i) text[i] = QLatin1Char(' ');
  return text;
}

// Distinct ids as comma lists of at most 500, in order: integers only, so
// they go into the statement text as they are.
QStringList IdChunks(QList<qint64> ids) {
  // Sorting before the cut makes the ids rise across chunks too, which the binary search in
  // RequisiteValue depends on; unique also needs the sorted order to find repeats. 1200 distinct
  // ids give chunks of 500, 500 and 200, and no ids give no chunks, so no statement is run.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  constexpr qsizetype chunk = 500;
  QStringList chunks;
  for (qsizetype from = 0; from < ids.size(); from += chunk) {
    QStringList part;
    for (qsizetype i = from; i < qMin(from + chunk, ids.size()); ++i) part << QString::number(ids[i]);
    chunks << part.join(QLatin1Char(','));
  }
  return chunks;
}

// Day, month and year padded with zeros: the 5th of March begins "05.03.".
QString FmtDate(const QDate& d) {
  return QString::asprintf("%.2d.%.2d.%.4d", d.day(), d.month(), d.year());
}

}  // namespace

// A4 is 210 by 297 mm, swapped for landscape; a portrait page is about 793.7 pixels wide.
double TTagLayout::PageWidth() const { return (landscape ? 297 : 210) * PixelsPerMm; }
double TTagLayout::PageHeight() const { return (landscape ? 210 : 297) * PixelsPerMm; }
int TTagLayout::RowsPerColumn() const {
  // Landscape with 10 mm margins above and below leaves 190 mm, about 718 pixels; a band of 150
  // fits 4 whole times and the rest stays blank.
  const double room = PageHeight() - (marginTop + marginBottom) * PixelsPerMm;
  // At least one row is reported even when the band is higher than the room, because Paint divides
  // by this number.
  return qMax(1, int(room / qMax(1, bandHeight)));
}

// Fills layout only when the whole document is accepted. On false, error holds the reason for the
// user and layout is unchanged.
bool ParseTagLayout(const QByteArray& data, TTagLayout& layout, QString& error) {
  // The size is checked before the XML reader gets the data.
  if (data.size() > MaxTagLayoutSize) {
    error = QStringLiteral("Файл макета больше 1 МБ");
    return false;
  }
  RegisterTagLayoutNodes();
  std::unique_ptr<TNode> root;
  // The reader reports bad XML by throwing; here that becomes the same false and error text as the
  // other refusals.
  try {
    root = TNode::CreateFromBlob(TNodeClass("TN_TAGLAYOUT"), data, false, true);
  } catch (const Exception& e) {
    error = e.Message().trimmed();
    return false;
  }
  if (root->Name != kRoot) {
    error = QStringLiteral("Это не макет ценника: корневой элемент ") + root->Name;
    return false;
  }
  // Compared as text, so the version must be written exactly as the number is printed; an empty
  // one is refused too.
  if (root->GetValue(QStringLiteral("version")) != QString::number(TagLayoutVersion)) {
    error = QStringLiteral("Неизвестная версия макета: ") + root->GetValue(QStringLiteral("version"));
    return false;
  }
  TTagLayout l;
  const QString orientation = root->GetValue(QStringLiteral("orientation"));
  // PageWidth and PageHeight know just A4 in two orientations, so anything else is refused rather
  // than printed at a wrong size.
  if (root->GetValue(QStringLiteral("page")) != QLatin1String("A4") ||
      (orientation != QLatin1String("landscape") && orientation != QLatin1String("portrait"))) {
    error = QStringLiteral("Макет не для листа A4");
    return false;
  }
  l.landscape = orientation == QStringLiteral("landscape");
  // Margins are in mm, bandHeight in pixels. The lower bounds of 1 matter: columns is a divisor in
  // Paint and bandHeight in RowsPerColumn. The chain stops at the first bad value, so error names
  // that one.
  if (!ReadInt(*root, QStringLiteral("marginLeft"), 0, 100, l.marginLeft, error, INT_MIN) ||
      !ReadInt(*root, QStringLiteral("marginTop"), 0, 100, l.marginTop, error, INT_MIN) ||
      !ReadInt(*root, QStringLiteral("marginRight"), 0, 100, l.marginRight, error, INT_MIN) ||
      !ReadInt(*root, QStringLiteral("marginBottom"), 0, 100, l.marginBottom, error, INT_MIN) ||
      !ReadInt(*root, QStringLiteral("columns"), 1, 20, l.columns, error, INT_MIN) ||
      !ReadInt(*root, QStringLiteral("bandHeight"), 1, 1200, l.bandHeight, error, INT_MIN))
    return false;
  for (const auto& child : root->Children) {
    TTagObject o;
    if (child->Name == QLatin1String("line")) o.kind = TTagObject::Line;
    else if (child->Name == QLatin1String("text")) o.kind = TTagObject::Text;
    else if (child->Name == QLatin1String("barcode")) o.kind = TTagObject::Barcode;
    else continue;
    // Cleared because AlignFlag only adds flags; a default alignment left in place would mix with
    // the one read.
    o.align = {};
    // The box is in pixels from the tag's own corner. Left and top may be negative, width and
    // height may not, so a line runs rightwards and down. A missing size becomes 10.
    if (!ReadInt(*child, QStringLiteral("left"), -2000, 2000, o.left, error, INT_MIN) ||
        !ReadInt(*child, QStringLiteral("top"), -2000, 2000, o.top, error, INT_MIN) ||
        !ReadInt(*child, QStringLiteral("width"), 0, 2000, o.width, error, INT_MIN) ||
        !ReadInt(*child, QStringLiteral("height"), 0, 2000, o.height, error, INT_MIN) ||
        !ReadInt(*child, QStringLiteral("size"), 1, 200, o.size, error, 10))
      return false;
    o.text = RestoreEdgeBlanks(child->GetValue(QStringLiteral("value")));
    const QString font = child->GetValue(QStringLiteral("font"));
    // Without a font attribute the object keeps the font it was constructed with.
    if (!font.isEmpty()) o.font = font;
    // The two switches default differently: bold needs an explicit "1", while wrap is on unless
    // the file says "0".
    o.bold = child->GetValue(QStringLiteral("bold")) == QLatin1String("1");
    o.wrap = child->GetValue(QStringLiteral("wrap")) != QLatin1String("0");
    if (!AlignFlag(kHAlign, child->GetValue(QStringLiteral("align")), o.align) ||
        !AlignFlag(kVAlign, child->GetValue(QStringLiteral("valign")), o.align)) {
      error = QStringLiteral("Неверное выравнивание в элементе ") + child->Name;
      return false;
    }
    l.objects << o;
  }
  layout = l;
  return true;
}

// Writes the form ParseTagLayout reads. Attributes go out per kind: a line has just its box, a
// barcode adds its value, and a text adds font and alignment as well. Fields left out come back as
// the parser's defaults.
QByteArray TagLayoutToXml(const TTagLayout& l) {
  TXMLWrite w(QStringLiteral("utf-8"));
  auto n = [](int v) { return QString::number(v); };
  w.OpenNodeWithAttrs(kRoot,
                      {"version", "page", "orientation", "marginLeft", "marginTop", "marginRight", "marginBottom",
                       "columns", "bandHeight"},
                      {n(TagLayoutVersion), "A4", l.landscape ? "landscape" : "portrait", n(l.marginLeft),
                       n(l.marginTop), n(l.marginRight), n(l.marginBottom), n(l.columns), n(l.bandHeight)});
  for (const TTagObject& o : l.objects) {
    QStringList names{"left", "top", "width", "height"};
    QStringList values{n(o.left), n(o.top), n(o.width), n(o.height)};
    if (o.kind != TTagObject::Line) {
      names << "value";
      values << KeepEdgeBlanks(o.text);
    }
    if (o.kind == TTagObject::Text) {
      names << "font" << "size" << "bold" << "align" << "valign" << "wrap";
      // Bold and wrap go through the number formatter and come out as "1" or "0", the values the
      // parser tests for.
      values << o.font << n(o.size) << n(o.bold) << AlignName(kHAlign, o.align) << AlignName(kVAlign, o.align)
             << n(o.wrap);
    }
    // Indexed by the object's kind, so the order must follow the numeric values of TTagObject's
    // kinds.
    static const char* const kinds[] = {"line", "text", "barcode"};
    w.WriteEmptyNode(QString::fromLatin1(kinds[o.kind]), names, values);
  }
  w.Close(kRoot);
  return w.Bytes();
}

// Makes sure both built-in layouts exist and can be parsed. A stored one that parses is kept as it
// is, with whatever changes it has; otherwise the row is replaced, name included.
void CreateDefaultTagLayouts() {
  struct TBuiltIn {
    int id;
    const char* name;
    const char* resource;
  };
  static const TBuiltIn builtIn[] = {{1, "ценник 30*70", "30x70"}, {999, "ценник 40*60", "40x60"}};
  TUnitOfWork unit;
  bool changed = false;
  for (const TBuiltIn& b : builtIn) {
    TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM maket WHERE id=%d", {b.id});
    TTagLayout layout;
    QString error;
    // The Eof test comes first so that no field is read from a missing row.
    if (!q->Eof() && ParseTagLayout(q->FieldByName("data").AsBlob(), layout, error)) continue;
    // Missing, or written by a program whose layouts we cannot read: id 1
    // cannot be deleted, so it is written anew.
    dm->ExecSQLFmt("INSERT OR REPLACE INTO maket (id, name, data) VALUES (%d, \"%s\", %s)",
                   {b.id, QString::fromUtf8(b.name), SqlArg::Blob(LoadResource(QString::fromLatin1(b.resource)))},
                   false);
    changed = true;
  }
  // When both layouts were already usable nothing was written, and the unit is released instead of
  // committed.
  if (changed) unit.Commit();
  else unit.Release();
}

// Returns 13 digits ready for drawing, or an empty string. Twelve digits get their check digit
// added, so "460123456789" becomes "4601234567893"; thirteen are accepted only if the last one
// agrees with the other twelve.
QString Ean13Digits(const QString& value) {
  for (QChar c : value)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
  QChar check;
  if (value.size() == 12) return CalcCheckDigit(value, check) ? value + check : QString();
  if (value.size() == 13) return CalcCheckDigit(value.left(12), check) && check == value[12] ? value : QString();
  return {};
}

bool DrawEan13(QPainter& painter, const QRectF& rect, const QString& value) {
  const QString digits = Ean13Digits(value);
  // Leaves before touching the painter, so PaintTag can print the value as plain text instead.
  if (digits.isEmpty()) return false;
  static const char* const L[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                  "0110001", "0101111", "0111011", "0110111", "0001011"};
  static const char* const G[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                  "0111001", "0000101", "0010001", "0001001", "0010111"};
  static const char* const R[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                  "1001110", "1010000", "1000100", "1001000", "1110100"};
  // The first digit has no bars of its own: it picks the L or G pattern for the six digits after
  // it. For 4601234567893 the 4 selects "LGLLGG", so 6, 1 and 2 are drawn with L, and 0, 3 and 4
  // with G.
  static const char* const parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                       "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  auto d = [&](int i) { return digits[i].digitValue(); };
  // The modules with the guards marked as long bars.
  QString modules, guard;
  auto add = [&](const char* bits, bool isGuard) {
    for (const char* b = bits; *b; ++b) {
      modules += QLatin1Char(*b);
      guard += isGuard ? QLatin1Char('1') : QLatin1Char('0');
    }
  };
  add("101", true);
  for (int i = 1; i <= 6; ++i) add(parity[d(0)][i - 1] == 'L' ? L[d(i)] : G[d(i)], false);
  add("01010", true);
  for (int i = 7; i <= 12; ++i) add(R[d(i)], false);
  add("101", true);
  // Room for the first digit on the left and a quiet zone on the right.
  const int quietLeft = 9, quietRight = 5;
  // The bars take 3 + 42 + 5 + 42 + 3 = 95 modules, 109 with the blank sides. A box 218 wide gives
  // modules of 2.
  const double module = rect.width() / (modules.size() + quietLeft + quietRight);
  // The digits get at most 30% of the height: in a box 218 by 60 that is min(18, 22) = 18, which
  // leaves 42 for the bars.
  const double textHeight = qMin(rect.height() * 0.3, module * 11);
  const double barBottom = rect.bottom() - textHeight;
  painter.save();
  // An outline would make the bars wider than their modules, so they are filled without a pen.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  const double x0 = rect.left() + quietLeft * module;
  for (int i = 0; i < modules.size(); ++i) {
    if (modules[i] != QLatin1Char('1')) continue;
    // Guard bars reach halfway down into the row of digits, which separates the two groups of six.
    const double bottom = guard[i] == QLatin1Char('1') ? barBottom + textHeight * 0.5 : barBottom;
    painter.drawRect(QRectF(x0 + i * module, rect.top(), module, bottom - rect.top()));
  }
  QFont font(QStringLiteral("Arial"));
  // Kept at 1 or more, since Qt does not accept a pixel size of zero.
  font.setPixelSize(qMax(1, int(textHeight * 0.9)));
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QRectF textRow(rect.left(), barBottom, rect.width(), textHeight);
  painter.drawText(QRectF(rect.left(), textRow.top(), x0 - rect.left(), textHeight), Qt::AlignCenter, digits.left(1));
  // The left group starts after the 3 guard modules and is 6 * 7 = 42 wide; the right one starts
  // at 3 + 42 + 5 = 50.
  painter.drawText(QRectF(x0 + 3 * module, textRow.top(), 42 * module, textHeight), Qt::AlignCenter, digits.mid(1, 6));
  painter.drawText(QRectF(x0 + 50 * module, textRow.top(), 42 * module, textHeight), Qt::AlignCenter, digits.mid(7, 6));
  painter.restore();
  return true;
}

// ---- TTags

void TTags::ClearGoods() {
  rows_.clear();
  row_ = 0;
  // The cached requisites were read for the ids in rows_, so they go whenever the list changes.
  requisites_.clear();
}

void TTags::AddGoods(const TGoods& goods) {
  rows_ << goods;
  // Without this a requisite already looked up would come back empty for the goods just added, as
  // its cached list lacks their id.
  requisites_.clear();
}

void TTags::AddAllGoods() {
  requisites_.clear();
  TQueryPtr q = dm->OpenSQL("SELECT * FROM goods ORDER BY id");
  dm->ReadGoodsRows(*q, rows_);
}

void TTags::AddGoodsIds(const QList<qint64>& ids) {
  requisites_.clear();
  // The goods are read in order of id, whatever order the ids were given in, and a repeated id is
  // asked for once.
  for (const QString& chunk : IdChunks(ids)) {
    TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM goods WHERE id IN(%s) ORDER BY id", {SqlArg::Trusted(chunk)});
    dm->ReadGoodsRows(*q, rows_);
  }
}

QStringList TTags::GetLayoutNames() {
  QStringList names;
  TQueryPtr q = dm->OpenSQL("SELECT name FROM maket ORDER BY id");
  for (; !q->Eof(); q->Next()) names << q->FieldByName("name").AsString();
  return names;
}

// A name given by the caller is loaded directly and not remembered. With an empty name a single
// stored layout is taken without asking; among several the user chooses, with the last choice
// preselected.
bool TTags::ChooseLayout(const QString& name) {
  QString chosen = name;
  if (chosen.isEmpty()) {
    const QStringList names = GetLayoutNames();
    if (names.size() == 1) {
      chosen = names.first();
    } else if (names.size() > 1) {
      const QString def = TSettings::GetValue("SYSTEM", "PRICETAG", "MAKET", QString());
      chosen = ChooseFromList(names, QStringLiteral("Выберите вид ценника"), def);
      // "-" is the answer for a cancelled choice; returning here keeps the remembered layout as it
      // was.
      if (chosen == QStringLiteral("-")) return false;
      TSettings::SetValue("SYSTEM", "PRICETAG", "MAKET", chosen);
    }
  }
  // The name is still empty when the table holds no layouts.
  return !chosen.isEmpty() && LoadLayout(chosen);
}

// A missing name fails silently, an unreadable layout shows a message. In both cases the layout
// loaded earlier stays in layout_.
bool TTags::LoadLayout(const QString& name) {
  TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM maket WHERE name=\"%s\"", {name});
  if (q->Eof()) return false;
  TTagLayout layout;
  QString error;
  if (!ParseTagLayout(q->FieldByName("data").AsBlob(), layout, error)) {
    ShowErrorMsg(QStringLiteral("Не удалось прочитать макет \"%1\": %2").arg(name, error));
    return false;
  }
  layout_ = layout;
  return true;
}

namespace {

// The variables a tag text may hold; any other name is a requisite.
enum TTagVariable : int { VarOrg, VarName, VarPrice, VarVolume, VarBarcode, VarNds, VarDate, VarCode, VarRequisite };

// Expects the name already in lower case, as the keys are.
TTagVariable VariableOf(const QString& lowerName) {
  static const QHash<QString, TTagVariable> names = {
      {QStringLiteral("организация"), VarOrg}, {QStringLiteral("наименование"), VarName},
      {QStringLiteral("цена"), VarPrice},      {QStringLiteral("объем"), VarVolume},
      {QStringLiteral("штрихкод"), VarBarcode}, {QStringLiteral("ндс"), VarNds},
      {QStringLiteral("дата"), VarDate},       {QStringLiteral("код"), VarCode},
  };
  return names.value(lowerName, VarRequisite);
}

// A tag text split at its [variables]: the text before each variable, the
// variable and its name in lower case; the last part has no variable.
struct TTextPart {
  QString before;
  // -1 marks the closing part, after which Expand inserts no value.
  int variable = -1;
  QString lowerName;
};

// A text is split once: a print expands the same few texts on every tag.
const QList<TTextPart>& SplitText(const QString& text) {
  // Shared by all TTags objects and keyed by the text itself, so an edited text simply gets a new
  // entry. The returned reference holds until a later call inserts or clears; Expand can loop over
  // it because looking up values does not come back here.
  static QHash<QString, QList<TTextPart>> split;
  if (const auto it = split.constFind(text); it != split.cend()) return *it;
  if (split.size() > 1000) split.clear();  // texts typed in the layout editor
  QList<TTextPart> parts;
  TTextPart part;
  qsizetype last = 0;
  // A variable is [name] with a name of one or more characters other than brackets.
  for (qsizetype open = text.indexOf(QLatin1Char('[')); open >= 0;) {
    qsizetype close = open + 1;
    while (close < text.size() && text[close] != QLatin1Char('[') && text[close] != QLatin1Char(']')) ++close;
    if (close >= text.size()) break;
    // A second "[" before any "]" restarts the variable there: in "[a[цена]" the "[a" stays plain
    // text and цена is the variable. An unclosed bracket ends the search above, and the rest is
    // plain text.
    if (text[close] == QLatin1Char('[')) {
      open = close;
      continue;
    }
    // An empty "[]" is not cut out: last does not move, so it is printed as typed.
    if (close > open + 1) {
      part.before = text.mid(last, open - last);
      part.lowerName = text.mid(open + 1, close - open - 1).toLower();
      part.variable = VariableOf(part.lowerName);
      parts << part;
      last = close + 1;
    }
    open = text.indexOf(QLatin1Char('['), close + 1);
  }
  // "Цена: [Цена] руб" gives "Цена: " with the price variable, then " руб" here. This part is
  // added even when empty, so the list has at least one entry.
  parts << TTextPart{text.mid(last), -1, {}};
  return *split.insert(text, parts);
}

}  // namespace

QString TTags::GetValue(const QString& name) {
  const QString lower = name.toLower();
  return VariableValue(VariableOf(lower), lower);
}

QString TTags::VariableValue(int variable, const QString& lowerName) {
  // RequisiteValue indexes rows_ without a check of its own and relies on this one.
  if (row_ < 0 || row_ >= rows_.size()) return {};
  const TGoods& g = rows_[row_];
  switch (variable) {
    case VarOrg: return CurrentOrgName;
    case VarName: return g.NAME;
    // A figure as people read it, whatever an older version kept; its
    // groups never break apart.
    case VarPrice: return PriceDisplayText(g.PRICE);
    case VarVolume: return g.VOLUME;
    case VarBarcode: return g.BARCODE;
    case VarNds: return g.NDS;
    case VarDate: return FmtDate(QDate::currentDate());
    // Goods without a code show their barcode instead.
    case VarCode: return g.CODE.isEmpty() ? g.BARCODE : g.CODE;
    default: return RequisiteValue(lowerName);
  }
}

QString TTags::RequisiteValue(const QString& lowerName) {
  bool ok = false;
  const qint64 id = rows_[row_].ID.toLongLong(&ok);
  // A row whose id is not a number has no requisites to look up.
  if (!ok) return {};
  const QList<TRequisite>& values = Requisites(lowerName);
  // Requisites returns its list sorted by goods id, which this search needs. Goods without the
  // requisite end up at a larger id or at the end, and give an empty text.
  const auto it = std::lower_bound(values.cbegin(), values.cend(), id,
                                   [](const TRequisite& r, qint64 goods) { return r.goods < goods; });
  return it != values.cend() && it->goods == id ? it->value : QString();
}

// One statement per chunk of rows rather than one per tag; the name is
// lowered by the database's registered lower() as a lookup by name would.
// The chunks come in order of ids, so the list is ordered by goods.
const QList<TTags::TRequisite>& TTags::Requisites(const QString& lowerName) {
  // The first use of a name reads its values for all rows at once. A name that no goods have is
  // cached as an empty list and not asked for again.
  if (const auto it = requisites_.constFind(lowerName); it != requisites_.cend()) return *it;
  QList<qint64> ids;
  for (const TGoods& g : rows_) {
    bool ok = false;
    const qint64 id = g.ID.toLongLong(&ok);
    if (ok) ids << id;
  }
  QList<TRequisite> values;
  for (const QString& chunk : IdChunks(ids)) {
    TQueryPtr q = dm->OpenSQLFmt("SELECT goods, value FROM goods_rekv WHERE goods IN(%s) AND lower(name)=\"%s\" "
                                 "ORDER BY goods, id",
                                 {SqlArg::Trusted(chunk), lowerName});
    for (; !q->Eof(); q->Next()) {
      const qint64 goods = q->Field(0).AsLargeInt();
      // Rows come ordered by goods and then id, so of several requisites with the same name the
      // one with the lowest id is kept.
      if (values.isEmpty() || values.last().goods != goods)  // the first one counts
        values << TRequisite{goods, q->Field(1).AsString()};
    }
  }
  return *requisites_.insert(lowerName, values);
}

// An unknown [name] counts as a requisite, so it disappears from the text when the goods have none
// by that name.
QString TTags::Expand(const QString& text) {
  QString out;
  for (const TTextPart& part : SplitText(text)) {
    out += part.before;
    if (part.variable >= 0) out += VariableValue(part.variable, part.lowerName);
  }
  return out;
}

void TTags::PaintTag(QPainter& painter, QPointF origin) {
  painter.save();
  // Object coordinates count from the tag's corner; the outer save and restore keep this shift
  // from adding up from tag to tag.
  painter.translate(origin);
  for (const TTagObject& o : layout_.objects) {
    const QRectF box(o.left, o.top, o.width, o.height);
    switch (o.kind) {
      case TTagObject::Line:
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(box.topLeft(), box.bottomRight());
        break;
      case TTagObject::Text: {
        const QString text = Expand(o.text);
        QFont font(o.font);
        font.setBold(o.bold);
        // A word wider than its box would be cut (a price is one word; a
        // text that does not wrap is one line), and so would lines below the
        // box's height (a long name, a line taller than its box): the font
        // gives way until the whole text fits.
        const int flags = int(o.align) | (o.wrap ? Qt::TextWordWrap : 0);
        // Words are split at ordinary blanks only, so a price grouped with no-break spaces is
        // measured as one word.
        const QStringList words = o.wrap ? text.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{text};
        // The size is in points and the drawing in 96 dpi pixels: 10 points start at 13. The loop
        // then goes down a pixel at a time.
        for (int size = qMax(1, qRound(o.size * 96.0 / 72.0));; --size) {
          font.setPixelSize(size);
          // Ends the loop for texts that fit at no size; what still sticks out is clipped below.
          if (size <= 4) break;
          const QFontMetricsF metrics(font, painter.device());
          qreal widest = 0;
          for (const QString& word : words) widest = std::max(widest, metrics.horizontalAdvance(word));
          if (widest <= box.width() && metrics.boundingRect(box, flags, text).height() <= box.height()) break;
        }
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.save();
        painter.setClipRect(box);  // a long text never leaves its box
        painter.drawText(box, flags, text);
        painter.restore();
        break;
      }
      case TTagObject::Barcode: {
        const QString value = Expand(o.text);
        // A value that is no valid EAN-13 is printed as text, broken anywhere because a code may
        // have no blanks to wrap at.
        if (!DrawEan13(painter, box, value)) {
          QFont font(QStringLiteral("Arial"));
          font.setPixelSize(12);
          painter.setFont(font);
          painter.setPen(Qt::black);
          painter.save();
          painter.setClipRect(box);
          painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, value);
          painter.restore();
        }
        break;
      }
    }
  }
  painter.restore();
}

int TTags::PageCount() {
  const int perPage = layout_.TagsPerPage();
  // Rounds up: 25 tags at 12 a page give (25 + 11) / 12 = 3 pages.
  return rows_.isEmpty() ? 0 : int((rows_.size() + perPage - 1) / perPage);
}

void TTags::Paint(QPainter& painter, QPagedPaintDevice* device, const std::function<bool(int)>& progress) {
  painter.save();
  if (painter.device()) {
    // Brings the layout's 96 dpi pixels to the device's resolution, so a tag keeps its physical
    // size; at 300 dpi the factor is 3.125.
    const double scale = painter.device()->logicalDpiX() / 96.0;
    painter.scale(scale, painter.device()->logicalDpiY() / 96.0);
  }
  const int rows = layout_.RowsPerColumn();
  const int perPage = layout_.TagsPerPage();
  // The width between the margins, shared equally: landscape with 10 mm on both sides and 3
  // columns gives about 349 pixels each.
  const double columnWidth =
      (layout_.PageWidth() - (layout_.marginLeft + layout_.marginRight) * PixelsPerMm) / layout_.columns;
  // Moves the same row_ that VariableValue reads, so a caller's current row is not kept.
  for (First(); !CheckEOF(); Next()) {
    // The place on the page also gives column and row: with 4 rows, place 5 is the second column's
    // second tag.
    const int onPage = int(row_ % perPage);
    // The first page is already there when painting begins, so a new one is asked for only from
    // the second page on. With a null device no page is turned.
    if (row_ > 0 && onPage == 0 && device) device->newPage();
    // Column by column: down the first column, then the next.
    const QPointF origin(layout_.marginLeft * PixelsPerMm + (onPage / rows) * columnWidth,
                         layout_.marginTop * PixelsPerMm + (onPage % rows) * layout_.bandHeight);
    PaintTag(painter, origin);
    // Called after the tag is drawn, with the number of tags done so far; false stops the printing
    // there.
    if (progress && !progress(int(row_ + 1))) break;
  }
  painter.restore();
}
