/*
 * Finds goods records by code, barcode, excise mark or alccode, and holds an organisation's
 * divisions as an indexed list. The goods lookups put the value into a SELECT on GOODS, run it
 * through the shared dm connection and fill the caller's record from the first row. Where one
 * barcode may belong to several goods, the answer is either one bare value or a run of values each
 * wrapped in bars, and the matching function reads both forms. Marks are turned into alccodes by a
 * lookup installed at run time.
 */
#include "core/dbase.h"

#include <QVariant>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc.h"

namespace {

// Barcodes with a double quote are never looked up.
bool UsableBarcode(const QString& barcode) {
  return !barcode.isEmpty() && !barcode.contains(QLatin1Char('"'));
}

// The template takes the value as its single %s. With no row found, goods is left untouched, so a
// caller that needs an empty record clears it beforehand.
bool ReadFirstGoods(const QString& tmpl, const QString& value, TGoods& goods) {
  TQueryPtr q = dm->OpenSQLFmt(tmpl, {value});
  if (q->IsEmpty()) return false;
  q->First();
  dm->ReadGoods(*q, goods);
  return true;
}

}  // namespace

bool GetGoodsByCode(const QString& code, TGoods& goods) {
  ClearGoods(goods);
  if (code.isEmpty()) return false;
  return ReadFirstGoods("SELECT * FROM GOODS WHERE CODE=\"%s\"", code, goods);
}

int CountGoodsByBarcode(const QString& barcode) {
  if (!UsableBarcode(barcode)) return 0;
  return dm->GetFirstValueFmt("SELECT COUNT(*) FROM GOODS WHERE BARCODE=\"%s\"", {barcode}, "0")
      .toInt();
}

// The bars on both sides make the match exact: in "|111||222|" the barcode 222 is found but 22 is
// not. A field without bars is one barcode and must be equal; an empty field matches nothing.
bool BarcodeMatches(const QString& barcode, const QString& field) {
  if (field.contains(QLatin1Char('|')))
    return field.contains(QLatin1Char('|') + barcode + QLatin1Char('|'));
  return !field.isEmpty() && barcode == field;
}

// One match gives the bare id, "5"; ids 5 and 9 give "|5||9|"; no match or an unusable barcode
// gives an empty string.
QString GetGoodsIdByBarcode(const QString& barcode) {
  if (!UsableBarcode(barcode)) return QString();
  TQueryPtr q = dm->OpenSQLFmt("SELECT id FROM GOODS WHERE BARCODE=\"%s\"", {barcode});
  if (q->RecordCount() == 1) {
    q->First();
    return q->Field(0).AsString();
  }
  QString ids;
  for (q->First(); !q->Eof(); q->Next())
    ids += QLatin1Char('|') + q->Field(0).AsString() + QLatin1Char('|');
  return ids;
}

// The caller owns the returned list, which is never null.
TMyStringList* ListAlccodesByBarcode(const QString& barcode, bool showMessages) {
  auto* list = new TMyStringList();
  // Two goods sharing an alccode leave two entries, so the count follows the goods and not the
  // distinct codes.
  list->SetDuplicates(TDuplicates::dupAccept);
  bool notFound = false;
  int lacking = 0;
  QString lackingName;
  if (UsableBarcode(barcode)) {
    TQueryPtr q = dm->OpenSQLFmt("SELECT name, alccode FROM GOODS WHERE BARCODE=\"%s\"", {barcode});
    notFound = q->IsEmpty();
    for (q->First(); !q->Eof(); q->Next()) {
      const QString alccode = q->FieldByName("alccode").AsString();
      if (!alccode.isEmpty()) {
        list->Add(alccode);
      } else {
        ++lacking;
        lackingName = q->FieldByName("name").AsString();
      }
    }
  }
  // At most one message is shown. The warnings about lacking codes come last, so they appear only
  // when at least one code was found and the result is merely incomplete.
  if (showMessages) {
    if (notFound)
      ShowMsgFmt("Товар с штрихкодом %s не найден в справочнике!", barcode);
    else if (list->IsEmpty())
      ShowMsgFmt("Нет товаров c штрихкодом %s и заполненным Alccode!", barcode);
    else if (lacking >= 2)
      ShowMsgFmt("У нескольких товаров с штрихкодом %s не задан Alccode. Результаты поиска будут "
                 "некорректными!",
                 barcode);
    else if (lacking == 1)
      ShowMsgFmt("У товара %s с штрихкодом %s не задан Alccode. Результаты поиска будут "
                 "некорректными!",
                 lackingName, barcode);
  }
  return list;
}

QString GetAlccodesByBarcode(const QString& barcode, bool showMessages) {
  std::unique_ptr<TMyStringList> list(ListAlccodesByBarcode(barcode, showMessages));
  if (list->Count() == 1) return list->At(0);
  QString out;
  for (const QString& code : *list) out += QLatin1Char('|') + code + QLatin1Char('|');
  return out;
}

// Does not clear goods first: on false the record keeps what it held before.
bool GetGoodsByBarcode(const QString& barcode, TGoods& goods) {
  if (!UsableBarcode(barcode)) return false;
  if (CountGoodsByBarcode(barcode) == 0) return false;
  return ReadFirstGoods("SELECT * FROM GOODS WHERE BARCODE=\"%s\"", barcode, goods);
}

namespace {
// Until a lookup is installed, every mark resolves to an empty alccode.
TMarkAlccodeLookup markAlccodeLookup;
}  // namespace

void SetMarkAlccodeLookup(TMarkAlccodeLookup lookup) { markAlccodeLookup = std::move(lookup); }

QString LookupMarkAlccode(const QString& mark) { return markAlccodeLookup ? markAlccodeLookup(mark) : QString(); }

// The length decides: 19 characters are an alccode, 68 or more a mark, anything else is refused
// with code unchanged. For a mark, code is overwritten with the alccode found, or emptied.
bool GetGoodsByMarkOrAlccode(QString& code, TGoods& goods) {
  ClearGoods(goods);
  if (code.size() != 19 && code.size() < 68) return false;
  if (code.size() >= 68) code = markAlccodeLookup ? markAlccodeLookup(code) : QString();
  if (code.isEmpty()) return false;
  if (ReadFirstGoods("SELECT * FROM GOODS WHERE ALCCODE=\"%s\"", code, goods)) return true;
  // The result is still false, but the caller gets the alccode for which no goods exist.
  goods.ALCCODE = code;
  return false;
}

bool GetGoodsByAlccode(const QString& alccode, TGoods& goods) {
  ClearGoods(goods);
  if (alccode.size() != 19) return false;
  return ReadFirstGoods("SELECT * FROM GOODS WHERE ALCCODE=\"%s\"", alccode, goods);
}

// ---------------------------------------------------------------------------

TPodrList::TPodrList()
    : TNamedStringList({"ID", "KPP", "NAME", "ADDRESS", "FSRAR_ID"}) {}

// The organisation itself comes first, with an empty ID, then its divisions by name. If the
// organisation is not found, the list starts with the divisions.
void TPodrList::Load(const QString& orgId) {
  Clear();
  TQueryPtr org = dm->OpenSQLFmt("SELECT * FROM ORG WHERE ID=%s", {orgId});
  if (!org->IsEmpty()) {
    org->First();
    Add({QString(), org->FieldByName("KPP").AsString(), org->FieldByName("NAME").AsString(),
         org->FieldByName("ADDRESS").AsString(), org->FieldByName("FSRAR_ID").AsString()});
  }
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM PODR WHERE ORG=%s ORDER BY NAME", {orgId});
  for (q->First(); !q->Eof(); q->Next())
    Add({q->FieldByName("ID").AsString(), q->FieldByName("KPP").AsString(),
         q->FieldByName("NAME").AsString(), q->FieldByName("ADDRESS").AsString(),
         q->FieldByName("FSRAR_ID").AsString()});
}

void TPodrList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw Exception(QStringLiteral("TPodrList: неверный индекс подразделения"));
}

QString TPodrList::GetId(int index) const {
  CheckIndex(index);
  return Get("ID", index);
}

QString TPodrList::GetKpp(int index) const {
  CheckIndex(index);
  return Get("KPP", index);
}

QString TPodrList::GetDisplayText(int index) const {
  CheckIndex(index);
  return Format("%s КПП %s Адрес:%s",
                {Get("NAME", index), Get("KPP", index), Get("ADDRESS", index)});
}

// Items follow row order, so an item's index can be passed to GetId or GetKpp. The columns fill
// the format's placeholders in the order given.
void TPodrList::FillItems(QStringList& items, const QString& format,
                          const QStringList& columns) const {
  items.clear();
  for (int row = 0; row < Count(); ++row) {
    QList<QVariant> values;
    for (const QString& c : columns) values << Get(c, row);
    items << Format(format, values);
  }
}
