#pragma once
// Producers and suppliers as their cards edit them: the INN/KPP rules, the
// duplicate test, saving, the supplier licences and the filling of a
// supplier from the vendor's licence register. The windows are
// refbooks/forms/proizvedit, postavedit, licpostavedit and the two choosers.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include "core/datamodule_records.h"
#include "core/http.h"

// Supplier kinds (postav.vid), in the order of the kind box.
const QStringList& PostavVidNames();  // "Оптовик", "Производитель", "Импорт"

// The first id of table ("proizv" or "postav") with the same INN and the
// same KPP, or with no KPP when kpp is empty; empty when none.
QString FindKontrByInnKpp(const QString& table, const QString& inn, const QString& kpp);

// The producer card's checks in order; the first failure shows its message
// and names its control in failField. In repair mode kontr.ID takes the id of
// a producer with the same INN and KPP (empty when none).
bool CheckProizv(TKontr& kontr, bool repairMode, QString* failField = nullptr);
// Checks (then "Не удалось записать данные!" on a failure) and writes the
// row, committed; a new row's id goes to kontr.ID.
bool SaveProizv(TKontr& kontr, bool repairMode, QString* failField = nullptr);

// A supplier as its card edits it: the record and the kind (-1: none chosen).
struct TPostavCard {
  TKontr Kontr;
  int Vid = -1;
};
bool CheckPostav(const TPostavCard& card, QString* failField = nullptr);
bool SavePostav(TPostavCard& card, QString* failField = nullptr);

// Reads a counterparty row into kontr (an empty official name reads as the
// name); the supplier's kind into vid when given. False when there is no row.
bool ReadProizv(const QString& id, TKontr& kontr);
bool ReadPostav(const QString& id, TPostavCard& card);

// One supplier licence.
struct TPostavLic {
  QString Id;  // empty for a new one
  QString PostavId, Ser, Vidano;
  QDate Begin, End;
};
bool ReadPostavLic(const QString& id, TPostavLic& lic);
// Checks (series, issue date, expiry date) and writes the licence, committed.
bool SavePostavLic(TPostavLic& lic, QString* failField = nullptr);
// Deletes a licence that no document uses, with the refusal messages; True
// when it was deleted.
bool DeletePostavLic(const QString& id);

// The licence register's answer for one INN (and KPP).
struct TLicRegisterReply {
  bool Success = false;
  QString Error;
  QString Kpp, Name, FullName, FsrarId;
  struct TLic {
    QString Num, Organ;
    QDate Begin, End;
  };
  QList<TLic> Lics;
};
// False for a reply that is no JSON object or lacks an expected member (or
// carries a licence date that is no day-month-year date).
bool ParseLicRegisterReply(const QByteArray& body, TLicRegisterReply& reply);
// The request to the vendor's licence register: GET "/reestr/zorny" with
// inn, kpp when given, and the organisation's uuid.
THttpResponse AskLicenceRegister(const QString& inn, const QString& kpp);

// Fills the supplier from the register: the messages of the three failures,
// the edits' values, and the licences (saving a new supplier first, as
// "Оптовик" when no kind is chosen). True when the licence list is to be
// refreshed.
bool FillPostavFromRegister(TPostavCard& card);
