#pragma once
// Small database lookups shared by many screens: goods by code, barcode,
// alcohol code or excise mark, and the subdivision list of an organisation.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/containers.h"

struct TGoods;

bool GetGoodsByCode(const QString& code, TGoods& goods);
int CountGoodsByBarcode(const QString& barcode);
// A field with a "|" holds several barcodes, each between bars.
bool BarcodeMatches(const QString& barcode, const QString& field);
// One id alone, several ids each between bars, empty when none.
QString GetGoodsIdByBarcode(const QString& barcode);
// The caller owns the list.
TMyStringList* ListAlccodesByBarcode(const QString& barcode, bool showMessages);
QString GetAlccodesByBarcode(const QString& barcode, bool showMessages);
// Leaves the record as it was when nothing is found.
bool GetGoodsByBarcode(const QString& barcode, TGoods& goods);
// The alcohol code of an excise mark (the EGAIS mark service's lookup,
// installed at start-up); without one a mark finds nothing.
using TMarkAlccodeLookup = std::function<QString(const QString& mark)>;
void SetMarkAlccodeLookup(TMarkAlccodeLookup lookup);
// The installed lookup's answer for a mark; empty without one.
QString LookupMarkAlccode(const QString& mark);
// code: an alccode, or an excise mark that is replaced by its alccode.
bool GetGoodsByMarkOrAlccode(QString& code, TGoods& goods);
bool GetGoodsByAlccode(const QString& alccode, TGoods& goods);

// An organisation (row 0, empty ID) and its subdivisions by name.
class TPodrList : public TNamedStringList {
 public:
  TPodrList();
  void Load(const QString& orgId);
  QString GetId(int index) const;
  QString GetKpp(int index) const;
  QString GetDisplayText(int index) const;
  void FillItems(QStringList& items, const QString& format, const QStringList& columns) const;

 private:
  void CheckIndex(int index) const;
};
