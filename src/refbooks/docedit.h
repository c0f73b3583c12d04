#pragma once
// The document editor's rules that need no window: the arithmetic of its
// lines, the checks before a save, lines added by a scan, find in the lines,
// the last purchase price, and turning the lines into a document record.
// The editor's grid holds its lines as rows of texts (TDocRow).
#include <QString>
#include <QStringList>
#include <QVector>

#include "refbooks/doc_save.h"

struct TGoods;

// Columns of the editor's lines.
enum TDocColumn : int {
  dcNum = 0,        // "№"
  dcName = 1,       // "Товар"
  dcAmountBuh = 2,  // "Уч.кол-во" (corrections)
  dcAmount = 3,     // "Количество"
  dcPrice = 4,      // "Цена"
  dcSum = 5,        // "Сумма"
  dcGtd = 6,        // "Номер ГТД" (purchases)
  dcId = 7,         // goods id, hidden
  dcVid = 8,        // goods kind code, hidden
  DocColumnCount = 9,
};
const QStringList& DocColumnTitles();

using TDocRow = QStringList;  // DocColumnCount cells
using TDocRows = QVector<TDocRow>;
TDocRow EmptyDocRow();

// The number in a cell of the lines, exact; nothing for a text that is none.
std::optional<TDecimal> DocCellNumber(const QString& text);
// A price or sum as the editor writes it: two places, exact halves to even,
// no trailing zeros ("12.5", "3").
QString DocMoneyText(const TDecimal& value);

// A cell of column dcAmount, dcPrice or dcSum was given text: a number,
// however typed ("1 234,00", "1e3"), is kept as the program stores numbers
// ("1234.00", "1000"), and price or sum follow (rounded to 2 decimals): a
// quantity or a price sets sum = price × quantity, a sum sets price = sum ÷
// quantity (empty for a quantity of 0). An empty cell is taken; any other
// text is refused: the row stays as it was and the refusal's message, naming
// the column, is returned. Other columns take the text as it is. Empty when
// taken.
[[nodiscard]] QString EnterDocCell(TDocRow& row, int col, const QString& text);
// The sum of every line's dcSum that reads as a number (DocSumsTotal).
TDecimal DocLinesTotal(const TDocRows& rows);
// Columns 1, 3, 4, 5, 6 and 7 all empty.
bool IsBlankDocRow(const TDocRow& row);
// Every line numbered 1..n.
void RenumberDocRows(TDocRows& rows);

// The header as the checks see it.
struct TDocHeaderInput {
  int tip = 0;
  QString num;
  bool podrChosen = true;
  bool podrPolChosen = true;  // transfers
  QString postav;
  QString ttn;
};
// The outcome of the checks: an empty message passes; row is the failing
// line (-1 none), focus the header input to focus ("edNum", "edPostav",
// "edTTN" or empty).
struct TDocCheck {
  QString message;
  int row = -1;
  QString focus;
  bool ok = false;
};
// The editor's checks in order; an empty line number gets its row's index.
// A grid of blank lines fails without a message of its own.
TDocCheck CheckDocument(const TDocHeaderInput& header, TDocRows& rows);

// The last price of goods in a document of the supplier dated up to date,
// other than docId; empty when none.
QString GetLastPurchasePrice(const QString& postav, qint64 date, const QString& docId, const QString& goodsId);

// Adds one of goods to the lines: the first line of that goods with a
// numeric quantity gets one more (and its sum follows a numeric price);
// otherwise a line is appended with quantity 1 and the price (for purchases
// and returns to the supplier the supplier's last price when a supplier is
// chosen, else the goods' price). Returns the row touched.
int AddGoodsUnit(TDocRows& rows, const TGoods& goods, int tip, const QString& postav, qint64 date,
                 const QString& docId);

// Find in the lines. A typed text (upper-cased) matches a goods name that
// contains it; a text of up to 13 characters also matches the goods with that
// barcode, one of 19 or more the goods of that alcohol code or mark.
struct TDocFind {
  QString text;     // upper-cased
  QString codeIds;  // goods ids by barcode (one, or several between bars)
  QString markId;   // goods id by alcohol code or mark
};
TDocFind MakeDocFind(const QString& typed);
// The first matching row from `from`, -1 when none; findText is set to what
// find next continues with (the text, or the ids when a code matched).
int FindDocRow(const TDocRows& rows, int from, const TDocFind& find, QString& findText);
// Find next: a name containing findText, a goods id equal to it or among its ids.
int FindNextDocRow(const TDocRows& rows, int from, const QString& findText);

// The lines that make the document: every non-blank line in order. The
// quantity must read as a number (raises "\"%s\" некорректное числовое
// значение" otherwise); with amountVar 2 no accounting quantity is written.
QVector<TDocLine> DocLinesFromRows(const TDocRows& rows, int amountVar);
// The rows the editor shows for stored lines.
TDocRows DocRowsFromLines(const QVector<TDocLine>& lines);
