#include "refbooks/orgs.h"

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc_codes.h"
#include "core/misc.h"
#include "shell/current_org.h"

namespace {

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
  if (!dm->GetFirstValueFmt("SELECT id FROM org WHERE inn=\"%s\"", {inn}, QString()).isEmpty())
    return Fail(QStringLiteral("Организация с таким ИНН уже занесена!"), "edINN", failField);
  const QByteArray uuid = QByteArray::fromHex(dm->NewUuidHex().toLatin1());
  QString id;
  dm->ExecSQLFmt("INSERT INTO org (inn, kpp, name, uuid) VALUES (\"%s\", \"%s\", \"%s\", %s)",
                 {inn, kpp, name, SqlArg::Blob(uuid)}, true, &id);
  dm->GetOrg(id, org);
  CurrentOrgUuid = BytesToGUID(uuid);
  CurrentOrgName = name;
  return true;
}

bool DeleteOrg(const QString& id) {
  bool ok = false;
  const qint64 n = id.toLongLong(&ok);
  if (!ok) return false;
  QString message;
  for (const char* table : {"podr", "lic", "org"}) {
    const bool last = qstrcmp(table, "org") == 0;
    const QString column = last ? QStringLiteral("id") : QStringLiteral("org");
    // ExecDelete rolls the whole transaction back on a refusal.
    if (!dm->ExecDelete(dm->FormatSQL("DELETE FROM %s WHERE %s=%s",
                                      {SqlArg::Trusted(QString::fromLatin1(table)), SqlArg::Trusted(column), n}),
                        message, last)) {
      ShowMsg(message.isEmpty()
                  ? QStringLiteral("Существуют документы или декларации по этой организации. Удаление невозможно!")
                  : message);
      return false;
    }
  }
  return true;
}

QString PodrFsrarIdConflict(const QString& podrId, const QString& fsrarId) {
  if (fsrarId.isEmpty()) return QString();
  TQueryPtr q = dm->OpenSQLFmt("SELECT name FROM org WHERE fsrar_id=\"%s\" ORDER BY id", {fsrarId});
  if (!q->IsEmpty()) return QStringLiteral("Этот FSRAR_ID уже установлен организации ") + q->Field(0).AsString();
  const qint64 own = podrId.isEmpty() ? -1 : podrId.toLongLong();
  q = dm->OpenSQLFmt("SELECT name FROM podr WHERE fsrar_id=\"%s\" AND id<>%s ORDER BY id", {fsrarId, own});
  if (!q->IsEmpty()) return QStringLiteral("Этот FSRAR_ID уже установлен подразделению ") + q->Field(0).AsString();
  return QString();
}

int FindLicenseInRegister(const QString&, const QString&) { return 0; }
