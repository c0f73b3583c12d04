#pragma once
// The workplace's cheque grid and the positions it hands to the registers:
// the drivers never read the grid, they get typed items.
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <array>
#include <optional>

#include "fiscal/fr_int.h"
#include "utm/egais_cheque_line.h"

// Columns of the cheque grid (its model rows are the positions; the header
// row is the model's header).
enum TChequeColumn {
  ccNumber = 0,       // position number 1, 2, ...
  ccName = 1,
  ccQuantity = 2,     // decimal text, "," or "."
  ccPrice = 3,        // decimal text; empty until the price is given
  ccDiscount = 4,     // an amount, or a number followed by "%"
  ccVat = 5,          // "0".."5", empty counts as "0"
  ccSum = 6,          // grouped amount with a decimal comma, or "?"
  ccGoodsId = 7,      // table goods; empty for goods not in it yet
  ccStorno = 8,       // "1" when the position was cancelled
  ccExciseMark = 9,   // 68 or 150 characters
  ccBarcode = 10,
  ccQuickCode = 11,
  ccFreePrice = 12,   // the header's free-price marker; positions leave it empty
  ccMarkingCode = 13, // pack code or GS1 DataMatrix code
  ccGoodsKind = 14,   // "0".."6"
  ccRegister = 15,    // name of the register that prints the row (list mode)
  ccTaxSystem = 16,   // "0".."5" or empty
};
inline constexpr int kChequeColumns = 17;

// The cheque of one page. Positions are counted as the cashier's grid counts
// its rows: grid row 0 is the header, model row i is grid row i + 1.
class TChequeModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // The display role shows the price and sum cells as figures
  // (PriceDisplayText); the edit role and Cell give the cells' own texts.
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Grid rows: the header and the positions (at least 1).
  int GridRowCount() const { return int(rows_.size()) + 1; }
  // Empty outside the positions.
  QString Cell(int gridRow, int column) const;
  // Grows the cheque up to gridRow; nothing for the header or a bad column.
  void SetCell(int gridRow, int column, const QString& text);
  // Keeps gridRows - 1 positions (a new one is empty).
  void SetGridRowCount(int gridRows);
  void Clear() { SetGridRowCount(1); }

 private:
  QList<std::array<QString, kChequeColumns>> rows_;
};

// Every row whose quantity and price read as numbers, cancelled ones too
// (TFR::ChequeItems leaves those out); an item's row is its grid row. The
// cells are read in the edit role: the texts the cheque holds.
QList<TChequeItem> ChequeItemsFromGrid(const QAbstractItemModel& grid);

// The positions as the EGAIS cheque sender (TUTM::SendChequeRMK) reads
// them: price, the cancelled flag, the excise mark and the EAN barcode.
QList<TEgaisChequeLine> EgaisChequeLines(const TChequeModel& cheque);

// A number of a cell (quantity, price, sum: "1 234,50" or "1234.5") read
// exactly; nothing when it is no number.
std::optional<TDecimal> ChequeNumber(const QString& cell);
// Quantity × price with two decimals, grouped; "?" when either is no number.
QString RowSumText(const QString& quantity, const QString& price);
// The sums of the positions not cancelled; a sum that is no number adds nothing.
TDecimal ChequeTotal(const TChequeModel& cheque);
// A grouped amount with a decimal comma, as the workplace shows money.
QString MoneyText(const TDecimal& value);

// What the totals show when the buyer gives an amount (0: nothing given).
// The short display (large page, or the top panel hidden) has a names column
// and a values column; the normal one a single line under the total.
struct TChangeTexts {
  QString names, values;  // short display, one line each
  QString total;          // normal display
  QString given;          // normal display; empty: hidden
};
TChangeTexts ChangeTexts(const TDecimal& total, const TDecimal& given, bool shortDisplay);

// The look of a cell of the cheque grid: the header and the even grid rows
// on a light ground, a cancelled position in red, numbers to the right.
struct TChequeCellLook {
  QColor background;  // invalid: the grid's own
  QColor text;        // invalid: the grid's own
  Qt::Alignment alignment;
  bool wrap = false;  // broken at words, with an ellipsis where it does not fit
};
TChequeCellLook ChequeCellLook(int gridRow, int column, bool storno);
