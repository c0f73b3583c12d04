#pragma once
// The goods card's model: goods kinds, VAT and tax-system codes with their
// box positions and stored values, the kind-code items, reading, checking and
// saving a goods row with its requisites, the routing of a scanned code and
// the in-store barcode generator. The window is refbooks/forms/goodsedit.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/datamodule_records.h"

// Goods kinds (goods.not_alco), in the order of the kind box.
enum TGoodsKind {
  gkAlco = 0,
  gkGoods = 1,
  gkExcise = 2,
  gkService = 3,
  gkMarked = 4,
  gkTobacco = 5,
  gkWeight = 6,
};
const QStringList& GoodsKindNames();  // "Алкоголь" .. "Весовой"

// VAT: box items "20%" .. "Без НДС"; index 0 is stored as the empty text,
// others as the index. A stored value that is no index of the box reads as 0.
const QStringList& NdsNames();
QString NdsIndexToStored(int index);
int StoredToNdsIndex(const QString& stored);

// Tax systems: "Основная" .. "Патентная система налогообложения" (stored "0".."5")
// and "По умолчанию" (index 6, stored as the empty text, also for anything unknown).
const QStringList& TaxsNames();
constexpr int TaxsDefaultIndex = 6;
QString TaxsIndexToStored(int index);
int StoredToTaxsIndex(const QString& stored);

// Items of the kind-code box: "<code>, <name>" for every alcohol product kind
// of the declaration kind lists, in table order.
const QStringList& KindCodeItems();
// The first item beginning with code; -1 when none matches or code is empty.
int FindKindIndex(const QStringList& items, const QString& code);

// Whether the card shows VAT and the tax system (SYSTEM//NDS, SYSTEM//MULTI_TAXS)
// and asks the product lookup (SYSTEM//GEPIR1).
bool IsNdsShown();
bool IsMultiTaxsShown();
bool IsLookupOnline();

// One goods row with its requisites as the card edits it.
struct TGoodsCard {
  QString Id;  // empty for a new row
  QString Name, Code, Barcode, Price, Volume, AlcCode, Gradus;
  QString GroupId, GroupName;
  QString ProizvId, ProizvName;
  QString VidText;  // the kind-code box text; its first 3 characters are the code
  QString Vid;      // the stored code (read only)
  int Kind = gkAlco;
  int NdsIndex = 0;
  int TaxsIndex = TaxsDefaultIndex;
  QList<QPair<QString, QString>> Rekv;  // requisites: name, value
};

// Reads a goods row and its requisites; False when there is no such row.
bool ReadGoodsCard(const QString& id, TGoodsCard& card);

// Where a failed check points: the control's name and, for a requisite, its
// row as the grid counts it (title row 0).
struct TCardFault {
  QString Field;
  int Row = 0;
};

// The card's checks in their order; the first failure shows its message.
bool CheckGoodsCard(const TGoodsCard& card, TCardFault* fault = nullptr);
// Checks (then "Не удалось записать данные!" on a failure) and stores the row
// and its requisites as one unit of work. A new row takes its id; goods
// receives what was stored.
bool SaveGoodsCard(TGoodsCard& card, TGoods& goods, TCardFault* fault = nullptr);

// What a scanned code does to the card.
struct TScanAction {
  enum TTarget { None, AlcCode, Barcode } Target = None;
  QString Text;       // the text for the target field
  int Kind = -1;      // the goods kind to select, -1: keep
  bool SetsPrice = false;  // a pack code: Price goes into an empty price field
  QString Price;      // the maximum retail price carried by the code, may be empty
  bool ByAlccode = false;  // the product lookup by alcohol code, else by barcode
  bool Lookup = true;      // whether the product lookup runs at all
};
TScanAction RouteScannedCode(const QString& code);

// "20" followed by the number, with its check digit appended; empty when
// that makes no body of 7, 11 or 12 digits.
QString MakeInStoreBarcode(quint64 number);
// Draws numbers from 0 .. 9 999 999 998 until one gives an in-store barcode
// that no goods row carries. draw defaults to the program's random generator.
QString GenerateInStoreBarcode(const std::function<quint64()>& draw = {});

// The producer a product lookup names: the first proizv row with that FSRAR
// id, else a new row holding the four values (committed at once). Empty when
// fsrarId is empty.
QString ProducerIdForLookup(const QString& fsrarId, const QString& inn, const QString& kpp, const QString& name);
