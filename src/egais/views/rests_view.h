#pragma once
// What the rests views of the two registers compute without a window: the
// rows their grids show for a rests reply (grouped or not, filtered), the
// barcodes and the program's own rests beside them, and the marks of a batch
// that a document may pick. The windows are forms/utm_restsinfo and
// forms/utm_restshop.
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "core/settings.h"

class TNode;
class TUTM;

// The hall's write-off sale asks each picked mark's price in the register-2
// view (mode 3); set with the write-off settings (egais/hall/awr_settings.h).
inline constexpr TSettingKey kSettingAwrSalePrice{"SYSTEM", "EGAIS", "AWR_SALE_PRICE"};

// ---- Register 1

// The rests grid's columns.
enum TRests1Col {
  r1Name, r1Alccode, r1Kind, r1Volume, r1Producer, r1F1, r1F2, r1Sender, r1Ttn, r1Quantity, r1Barcode,
  r1Marks150, r1Refresh, r1Count
};
// The column check group's items.
enum TRests1Item { riProducer, riF1, riF2, riSender, riTtn, riGoods, riCount };

// The positions (rst:StockPosition) of a rests node; empty without Products.
QList<TNode*> RestsPositions(TNode* rests);
// "name ИНН inn КПП kpp" of a product's producer (short name, else full).
QString RestsProducerText(TNode* product);
// Writes "sender_id", "ttn_info" and "sender" into each position whose
// form-2 id came with a waybill the program knows of.
void WriteRestsSources(const TUTM& utm, TNode* rests);

struct TRests1Filter {
  std::array<bool, riCount> Visible{true, true, true, true, true, true};
  QString Text;          // lower case; empty: none
  QString SupplierId;    // empty: none
  bool OnlyBeer = false;
};
// The rows for the rests grid (r1Count columns each, barcode and picture
// columns empty but for the 150-mark flag), grouped when an item is hidden.
// alcoPresent: some position is of an alcohol kind. A quantity or volume that
// is no number raises.
QList<QStringList> BuildRests1Rows(TNode* rests, const TRests1Filter& filter, bool& alcoPresent);
bool Rests1Grouped(const TRests1Filter& filter);

// For each row, the barcode of the first goods with the alccode of column
// alccodeCol, into column barcodeCol.
void FillGoodsBarcodes(QList<QStringList>& rows, int alccodeCol, int barcodeCol);

// The marks of a form-2 id that a document may pick: every recorded one
// (all), else those neither sold, returned nor lost.
QStringList BatchMarks(const QString& f2, bool all);

// ---- Register 2

enum TRests2Col { r2Name, r2Alccode, r2Kind, r2Volume, r2Org, r2Quantity, r2Program, r2Barcode, r2Count };

// The positions (rst:ShopPosition) of a register-2 rests node.
QList<TNode*> ShopPositions(TNode* rests);
// The organisation text of a register-2 position's product: its importer,
// else its producer, with INN and KPP.
QString ShopOrgText(TNode* product);
// The rows in document order; consolidated: per kind and organisation, in
// litres. filter: lower case, empty for none.
QList<QStringList> BuildRests2Rows(TNode* rests, const QString& filter, bool consolidated);
// The program's current rests and barcodes of the organisation and
// subdivision (empty: none), by alccode, into columns r2Program and r2Barcode.
void FillProgramRests(QList<QStringList>& rows, const QString& orgId, const QString& podrId);

// The price of the first goods of that alccode that has one; empty when none.
QString GoodsPriceByAlccode(const QString& alccode);

// A row count as the grids write it: "%g" without an exponent.
QString RestsNumberText(double value);
