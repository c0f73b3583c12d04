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

// Primary-document kinds 0..8 ("Закупка" ... "Неверный тип").
const QStringList& DocTipNames();
// The kind name of tip; "Неверный тип" outside 0..8.
QString GetDocTipName(int tip);
// Index of the first kind name equal to name, case ignored; -1 when none.
int GetDocTipByName(const QString& name);
bool IsIncomeDocTip(int tip);   // 0, 3, 4
bool IsOutcomeDocTip(int tip);  // 1, 2, 5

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
