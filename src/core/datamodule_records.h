#pragma once
// Row records that carry a goods, organisation or counterparty row as texts,
// and the name tables that turn stored kind and status codes into words.
#include <QString>
#include <QStringList>

// One goods row (table goods).
struct TGoods {
  QString ID, NAME, VID, PRICE, BARCODE, CODE, ALCCODE, VOLUME, GRADUS, NDS, NOT_ALCO, TAXS;
};

// One organisation row; UUID is the braced GUID text of the stored 16 bytes, or empty.
struct TOrg {
  QString ID, NAME, INN, KPP, FSRAR_ID, ADDRESS, PHONE, EMAIL, UUID;
};

// A supplier or producer row.
struct TKontr {
  QString ID, NAME, FULL_NAME, INN, KPP, FSRAR_ID;
  bool INOSTR = false;
  bool IMPORTER = false;
};

// Every field empty, NOT_ALCO "0".
void ClearGoods(TGoods& goods);
// "<NAME> ИНН <INN> КПП <KPP>".
QString KontrToText(const TKontr& kontr);

// The text for a code outside the status and kind tables.
extern const QString UnknownStatusName;  // "Статус неопределен"

// Primary-document kinds: doc.tip. One table (datamodule_records.cpp) gives
// each kind its name and its direction for the stock; the database module
// registers is_income(tip) and is_outcome(tip) from the same table, so SQL
// and C++ cannot disagree.
enum TDocKind : int {
  DocPurchase = 0,          // "Закупка"
  DocReturnToSupplier = 1,  // "Возврат поставщику"
  DocSale = 2,              // "Продажа"
  DocReturnFromBuyer = 3,   // "Возврат покупателя"
  DocOtherIncome = 4,       // "Прочее поступление"
  DocOtherOutcome = 5,      // "Прочий расход"
  DocTransfer = 6,          // "Перемещение": out of podr, into podr_pol
  DocCorrection = 7,        // "Корректировка остатков": checkpoints of the rests
  DocInvalidKind = 8,       // "Неверный тип"
};

// Primary-document kinds 0..8 ("Закупка" ... "Неверный тип").
const QStringList& DocTipNames();
// The kind name of tip; "Неверный тип" outside 0..8.
QString GetDocTipName(int tip);
// Index of the first kind name equal to name, case ignored; -1 when none.
int GetDocTipByName(const QString& name);
bool IsIncomeDocTip(int tip);   // purchase, return from buyer, other income
bool IsOutcomeDocTip(int tip);  // return to supplier, sale, other outcome
// Registers the SQL functions is_income(tip) and is_outcome(tip) (1 or 0) on
// a connection.
struct sqlite3;
void RegisterDocKindFunctions(sqlite3* db);

// Waybill statuses (utm_ttn.status) by code.
QString GetTtnStatusName(int code);
int GetTtnStatusCode(const QString& name);  // 9999 when no name matches
// Shop-hall documents (utm_tts) and mark documents (utm_mu) by index.
QString GetTtsStatusName(int index);
QString GetTtsKindName(int index);
QString GetMuStatusName(int index);
QString GetMuKindName(int index);
int GetTtsStatusIndex(const QString& name);  // 9999 when none
int GetMuStatusIndex(const QString& name);   // 9999 when none

// Clear the list and add every name of the table in table order (empty ones
// too): a status filter box's item position is the entry's position.
void FillTtnStatusNames(QStringList& list);
void FillTtsStatusNames(QStringList& list);
void FillMuStatusNames(QStringList& list);
