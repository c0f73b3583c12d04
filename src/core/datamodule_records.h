#pragma once
// Row records that carry a goods, organisation or counterparty row as texts,
// and the name tables that turn stored kind and status codes into words.
#include <QString>
#include <QStringList>
#include <cstddef>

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

// The codes of the EGAIS document tables with their names: one table each
// feeds the enum and the names below. The transport client's documents
// store them (utm/utm_codes.h holds the rest of their codes).
#define ZORNY_CODE_ENUM(name, code, text) name = code,

// utm_ttn.status. In table order (a status filter's item position is the
// entry's position); lookups by code take the first entry. There is no
// code 5; 9999 names an unknown status.
#define UTM_TTN_STATUSES(X)                                  \
  X(ttnStActRejected, -1, "Акт отклонен")                    \
  X(ttnStNone, 0, "")                                        \
  X(ttnStAcceptSent, 1, "Отправлен акт приемки")             \
  X(ttnStRejectSent, 2, "Отправлен акт отказа")              \
  X(ttnStDiffCreated, 3, "Создан акт расхождений")           \
  X(ttnStDiffSent, 4, "Отправлен акт расхождений")           \
  X(ttnStAccepted, 6, "Принята")                             \
  X(ttnStRefused, 7, "Отказ")                                \
  X(ttnStDiffAccepted, 8, "Расхождения приняты")             \
  X(ttnStDiffRejected, 9, "Расхождения отклонены")           \
  X(ttnStSent, 10, "Отправлена")                             \
  X(ttnStNotReceived, 11, "Не получена")                     \
  X(ttnStRejectedBySupplier, 12, "Отвергнута поставщиком")   \
  X(ttnStRejectedByEgais, 13, "Отклонена ЕГАИС")             \
  X(ttnStDiffReceived, 14, "Получен акт расхождений")        \
  X(ttnStUnknown, 9999, "Статус неопределен")                \
  X(ttnStRepealRequested, 15, "Запрос на отзыв")             \
  X(ttnStRepealAccepted, 16, "Отзыв принят")                 \
  X(ttnStRepealRejected, 17, "Отзыв отклонен")               \
  X(ttnStRepealReceived, 18, "Получен отзыв")                \
  X(ttnStUnconfirmed, 19, "Накладная распроведена")
enum TTtnStatus : int { UTM_TTN_STATUSES(ZORNY_CODE_ENUM) };

// utm_tts.vid and utm_tts.status; the codes run from 0 without a gap.
#define UTM_TTS_KINDS(X)                        \
  X(ttsToShop, 0, "Перемещение в зал")          \
  X(ttsFromShop, 1, "Возврат из зала")          \
  X(ttsChargeOn, 2, "Оприходование")            \
  X(ttsWriteOff, 3, "Списание")
enum TTtsKind : int { UTM_TTS_KINDS(ZORNY_CODE_ENUM) };
#define UTM_TTS_STATUSES(X)                     \
  X(ttsStStored, 0, "")                         \
  X(ttsStSent, 1, "Отправлен")                  \
  X(ttsStRegistered, 2, "Зарегистрирован")      \
  X(ttsStAccepted, 3, "Принят")                 \
  X(ttsStRejected, 4, "Отклонен ЕГАИС")
enum TTtsStatus : int { UTM_TTS_STATUSES(ZORNY_CODE_ENUM) };

// utm_mu.vid and utm_mu.status; the codes run from 0 without a gap.
#define UTM_MU_KINDS(X)                         \
  X(muFixBarCode, 0, "Фиксация марок")          \
  X(muWriteOff, 1, "Списание")                  \
  X(muUnFixBarCode, 2, "Отмена фиксации")       \
  X(muInventory, 3, "Инвентаризация")
enum TMuKind : int { UTM_MU_KINDS(ZORNY_CODE_ENUM) };
#define UTM_MU_STATUSES(X)                              \
  X(muStStored, 0, "")                                  \
  X(muStSent, 1, "Отправлен")                           \
  X(muStRegistered, 2, "Зарегистрирован")               \
  X(muStAccepted, 3, "Принят")                          \
  X(muStRejected, 4, "Отклонен ЕГАИС")                  \
  X(muStRepealRequested, 5, "Запрос на отмену")         \
  X(muStRepealed, 6, "Отменен")                         \
  X(muStRepealRejected, 7, "Запрос на отмену отклонен")
enum TMuStatus : int { UTM_MU_STATUSES(ZORNY_CODE_ENUM) };

#undef ZORNY_CODE_ENUM

// True when every code equals its index: a name table looked up by code.
template <size_t N>
constexpr bool CodesAreIndexes(const int (&codes)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (codes[i] != int(i)) return false;
  return true;
}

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
