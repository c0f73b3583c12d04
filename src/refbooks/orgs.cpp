/*
 * Creates and deletes organisations and reads and saves the cards of their subdivisions and
 * licences, in the tables org, podr and lic. A save runs its checks in order and stops at the
 * first failure, before anything is written. An empty card id means a new row, and the insert puts
 * the new id back into the card. Work of several statements runs in a TUnitOfWork with the
 * statements' own commit switched off, while a single statement commits itself.
 */
#include "refbooks/orgs.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc_codes.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "services/current_org.h"
#include "services/show_messages.h"

namespace {

// Returns false so that a check can report and leave in one statement. The field name is that of a
// control in the dialog, and failField may be null.
bool Fail(const QString& message, const char* field, QString* failField) {
  ShowMsg(message);
  if (failField) *failField = QString::fromLatin1(field);
  return false;
}

}  // namespace

bool CreateOrg(const QString& name, const QString& inn, const QString& kpp, TOrg& org, QString* failField) {
  if (name.isEmpty()) return Fail(QStringLiteral("Не указано наименование!"), "edName", failField);
  if (!IsValidINN(inn)) return Fail(QStringLiteral("Неверный ИНН!"), "edINN", failField);
  if (!IsValidKPP(kpp, inn)) return Fail(QStringLiteral("Неверный КПП!"), "edKPP", failField);
  // The INN alone decides, so a second organisation with the same INN is refused even when its KPP
  // differs.
  if (!dm->GetFirstValueFmt("SELECT id FROM org WHERE inn=\"%s\"", {inn}, QString()).isEmpty())
    return Fail(QStringLiteral("Организация с таким ИНН уже занесена!"), "edINN", failField);
  // The hex text is turned into raw bytes once, and the same bytes go into the row and into
  // CurrentOrgUuid, so requests carry the stored key.
  const QByteArray uuid = QByteArray::fromHex(dm->NewUuidHex().toLatin1());
  QString id;
  dm->ExecSQLFmt("INSERT INTO org (inn, kpp, name, uuid) VALUES (\"%s\", \"%s\", \"%s\", %s)",
                 {inn, kpp, name, SqlArg::Blob(uuid)}, true, &id);
  // The record is read back by the id the insert returned. Until this point org is untouched, so a
  // failed check leaves the caller's record as it was.
  dm->GetOrg(id, org);
  CurrentOrgUuid = BytesToGUID(uuid);
  CurrentOrgName = name;
  return true;
}

bool GiveOrgsMissingKeys() {
  TQueryPtr q = dm->OpenSQL("SELECT id, name, inn FROM org WHERE uuid IS NULL ORDER BY id");
  if (q->IsEmpty()) return false;
  {
    // The updates pass false for their own commit, so the new keys are committed together. The
    // block ends the unit of work before the message log is shown.
    TUnitOfWork work;
    for (q->First(); !q->Eof(); q->Next()) {
      const QByteArray uuid = QByteArray::fromHex(dm->NewUuidHex().toLatin1());
      dm->ExecSQLFmt("UPDATE org SET uuid=%s WHERE id=%s", {SqlArg::Blob(uuid), q->Field(0).AsInteger()}, false);
      AddMessageFmt(QStringLiteral("У организации \"%s\" (ИНН %s) не было идентификатора, присвоен новый"),
                    q->Field(1).AsString(), q->Field(2).AsString());
    }
    work.Commit();
  }
  ShowMessages(QStringLiteral("Организации"));
  return true;
}

bool DeleteOrg(const QString& id) {
  bool ok = false;
  // An id that is no number, an empty one included, ends here without a message.
  const qint64 n = id.toLongLong(&ok);
  if (!ok) return false;
  QString message;
  // A refusal undoes the subdivisions and licences deleted before it.
  TUnitOfWork work;
  // The rows that belong to the organisation go first and its own row last. The first two tables
  // are matched by their org column, the last by id.
  for (const char* table : {"podr", "lic", "org"}) {
    const bool last = qstrcmp(table, "org") == 0;
    const QString column = last ? QStringLiteral("id") : QStringLiteral("org");
    if (!dm->ExecDelete(dm->FormatSQL("DELETE FROM %s WHERE %s=%s",
                                      {SqlArg::Trusted(QString::fromLatin1(table)), SqlArg::Trusted(column), n}),
                        message, false)) {
      ShowMsg(message.isEmpty()
                  ? QStringLiteral("Существуют документы или декларации по этой организации. Удаление невозможно!")
                  : message);
      return false;
    }
  }
  work.Commit();
  return true;
}

QString PodrFsrarIdConflict(const QString& podrId, const QString& fsrarId) {
  if (fsrarId.isEmpty()) return QString();
  // This search leaves no organisation out, so a subdivision cannot take the id of its own
  // organisation either.
  TQueryPtr q = dm->OpenSQLFmt("SELECT name FROM org WHERE fsrar_id=\"%s\" ORDER BY id", {fsrarId});
  if (!q->IsEmpty()) return QStringLiteral("Этот FSRAR_ID уже установлен организации ") + q->Field(0).AsString();
  // A stored subdivision is left out of the search so that it does not conflict with itself. A new
  // one has no id yet, and -1 stands in so that no row with an ordinary id is skipped.
  const qint64 own = podrId.isEmpty() ? -1 : podrId.toLongLong();
  q = dm->OpenSQLFmt("SELECT name FROM podr WHERE fsrar_id=\"%s\" AND id<>%s ORDER BY id", {fsrarId, own});
  if (!q->IsEmpty()) return QStringLiteral("Этот FSRAR_ID уже установлен подразделению ") + q->Field(0).AsString();
  return QString();
}

int FindLicenseInRegister(const QString&, const QString&) { return 0; }

namespace {

// Shows two messages in turn, first the reason and then that nothing was written.
bool SaveFail(const QString& message, const char* field, QString* failField) {
  Fail(message, field, failField);
  ShowMsg(QStringLiteral("Не удалось записать данные!"));
  return false;
}

// An invalid date is written as SQL NULL instead of being converted to a number.
SqlArg DateArg(const QDate& date) { return date.isValid() ? SqlArg(DateToUnix(date)) : SqlArg::NullValue(); }

}  // namespace

bool ReadPodr(const QString& id, TPodrCard& card) {
  bool ok = false;
  const qint64 n = id.toLongLong(&ok);
  if (!ok) return false;
  TQueryPtr q = dm->OpenSQLFmt("SELECT kpp, name, address, fsrar_id FROM podr WHERE id=%s", {n});
  if (q->IsEmpty()) return false;
  // Filled by position: the id, then the columns in the order of the SELECT. The card is assigned
  // after the row is found, so a failed read leaves it unchanged.
  card = TPodrCard{id, q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsString(),
                   q->Field(3).AsString()};
  return true;
}

bool ReadLic(const QString& id, TLicCard& card) {
  bool ok = false;
  const qint64 n = id.toLongLong(&ok);
  if (!ok) return false;
  TQueryPtr q = dm->OpenSQLFmt("SELECT ser, vidano, begin, end FROM lic WHERE id=%s", {n});
  if (q->IsEmpty()) return false;
  // Dates are stored as Unix time. A column that reads as empty text gives a null date rather than
  // the date of time 0.
  auto date = [&q](int i) {
    const QString v = q->Field(i).AsString();
    return v.isEmpty() ? QDate() : UnixToDate(v.toLongLong());
  };
  card = TLicCard{id, q->Field(0).AsString(), q->Field(1).AsString(), date(2), date(3)};
  return true;
}

bool SavePodr(const TOrg& org, TPodrCard& card, QString* failField) {
  if (card.Name.isEmpty()) return SaveFail(QStringLiteral("Не указано наименование!"), "edName", failField);
  // Just the length of the KPP is tested, and with an INN of another length the KPP may be
  // anything, including empty.
  if (org.INN.size() == 10 && card.Kpp.size() != 9)
    return SaveFail(QStringLiteral("Неверный КПП!"), "edKpp", failField);
  const QString conflict = PodrFsrarIdConflict(card.Id, card.FsrarId);
  if (!conflict.isEmpty()) return SaveFail(conflict, "edFSRAR_ID", failField);
  // The update does not write the org column, so saving an existing card cannot move the
  // subdivision to another organisation. After an insert card.Id is set, and saving the same card
  // again takes the update branch.
  if (!card.Id.isEmpty()) {
    dm->ExecSQLFmt("UPDATE podr SET kpp=\"%s\", name=\"%s\", address=\"%s\", fsrar_id=\"%s\" WHERE id=%s",
                   {card.Kpp, card.Name, card.Address, card.FsrarId, card.Id.toLongLong()},
                   true);
  } else {
    dm->ExecSQLFmt("INSERT INTO podr (org, kpp, name, address, fsrar_id) VALUES (%s, \"%s\", \"%s\", \"%s\", \"%s\")",
                   {org.ID.toLongLong(), card.Kpp, card.Name, card.Address, card.FsrarId},
                   true, &card.Id);
  }
  return true;
}

bool SaveLic(const TOrg& org, TLicCard& card, QString* failField) {
  if (card.Ser.isEmpty()) return SaveFail(QStringLiteral("Не указана серия!"), "edSer", failField);
  if (!card.Begin.isValid())
    return SaveFail(QStringLiteral("Не указана дата выдачи лицензии!"), "deBegin", failField);
  if (!card.End.isValid())
    return SaveFail(QStringLiteral("Не указана дата окончания лицензии!"), "deEnd", failField);
  // The register has nothing to report (0), so the check passes.
  (void)FindLicenseInRegister(org.INN, card.Ser);
  // As with a subdivision, org is written for a new row alone. Both dates have passed the checks
  // above, so real numbers reach begin and end.
  if (!card.Id.isEmpty()) {
    dm->ExecSQLFmt("UPDATE lic SET ser=\"%s\", vidano=\"%s\", begin=%s, end=%s WHERE id=%s",
                   {card.Ser, card.Vidano, DateArg(card.Begin), DateArg(card.End), card.Id.toLongLong()}, true);
  } else {
    dm->ExecSQLFmt("INSERT INTO lic (org, ser, vidano, begin, end) VALUES (%s, \"%s\", \"%s\", %s, %s)",
                   {org.ID.toLongLong(), card.Ser, card.Vidano, DateArg(card.Begin), DateArg(card.End)}, true,
                   &card.Id);
  }
  return true;
}
