/*
 * Reads, checks and writes an organisation's details, deletes subdivision and licence rows, and
 * settles which KPP the cash workplace uses. An expected failure comes back as false.
 * ReadOrgDetails fails silently, while the other functions show the message themselves, so a
 * caller has only to stop. The writes here are single statements that commit at once, and the KPP
 * choice is kept in the program settings.
 */
#include "refbooks/org_page.h"

#include <QUrl>
#include <cmath>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "services/input_value.h"
#include "services/vendor_client.h"

bool ReadOrgDetails(const QString& id, TOrgDetails& d) {
  if (id.isEmpty()) return false;
  auto q = dm->OpenSQLFmt("SELECT name, inn, kpp, fsrar_id, phone, email, ruk, buh, address FROM org WHERE id=%s",
                          {id});
  if (q->IsEmpty()) return false;
  // The fields are filled by position, so the column order of the SELECT must stay that of the
  // members of TOrgDetails.
  d = TOrgDetails{q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsString(),
                  q->Field(3).AsString(), q->Field(4).AsString(), q->Field(5).AsString(),
                  q->Field(6).AsString(), q->Field(7).AsString(), q->Field(8).AsString()};
  return true;
}

bool WriteOrgDetails(const QString& orgId, const TOrgDetails& d) {
  if (orgId.isEmpty()) {
    ShowMsg(QStringLiteral("Не выбрана организация для изменения реквизитов!"));
    return false;
  }
  if (!IsValidINN(d.Inn)) {
    ShowMsg(QStringLiteral("Неверный ИНН. Данные не изменены!"));
    return false;
  }
  // The KPP is judged together with the INN, so the INN has to pass first.
  if (!IsValidKPP(d.Kpp, d.Inn)) {
    ShowMsg(QStringLiteral("Неверный КПП. Данные не изменены!"));
    return false;
  }
  dm->ExecSQLFmt(
      "UPDATE org SET name=\"%s\", inn=\"%s\", kpp=\"%s\", fsrar_id=\"%s\", phone=\"%s\", email=\"%s\", "
      "ruk=\"%s\", buh=\"%s\", address=\"%s\" WHERE id=%s",
      {d.Name, d.Inn, d.Kpp, d.FsrarId, d.Phone, d.Email, d.Ruk, d.Buh, d.Address, orgId}, true);
  return true;
}

namespace {

// The table name becomes part of the SQL text, so it must come from a literal, as in both callers.
// The refusal text is shown when the database gives no message of its own.
bool DeleteRow(const char* table, const QString& id, const QString& refusal) {
  QString message;
  if (dm->ExecDelete(dm->FormatSQL("DELETE FROM %s WHERE id=%s", {SqlArg::Trusted(table), id}), message, true))
    return true;
  ShowMsg(message.isEmpty() ? refusal : message);
  return false;
}

}  // namespace

bool DeletePodr(const QString& id) {
  return DeleteRow("podr", id,
                   QStringLiteral("Существуют документы или декларации по этому подразделению. Удаление невозможно!"));
}

bool DeleteLic(const QString& id) {
  return DeleteRow("lic", id, QStringLiteral("Эта лицензия используется в декларациях. Удаление невозможно!"));
}

bool SettleRmkKpp(const TOrg& org) {
  const bool frList = TSettings::GetInt(kSettingFrType, 0) == kFrTypeList;
  // A 10-character INN belongs to a legal entity, which has a KPP. A value already stored is kept,
  // and with a list of registers neither branch touches the setting.
  if (org.INN.size() == 10 && !frList && TSettings::GetValue(kSettingRmkKpp).isEmpty()) {
    const bool hasPodr =
        !dm->GetFirstValueFmt("SELECT id FROM podr WHERE org=%s LIMIT 1", {NullIfEmpty(org.ID)}, "").isEmpty();
    if (!hasPodr) {
      TSettings::SetValue(kSettingRmkKpp, org.KPP);
      return true;
    }
    const QString kpp = InputText(QStringLiteral("Введите КПП подразделения"), QString()).trimmed();
    // An empty answer counts as choosing the organisation's own KPP, which needs no subdivision
    // row.
    if (kpp.isEmpty() || kpp == org.KPP) {
      TSettings::SetValue(kSettingRmkKpp, org.KPP);
      return true;
    }
    if (dm->GetFirstValueFmt("SELECT id FROM podr WHERE org=%s AND kpp=\"%s\" LIMIT 1", {NullIfEmpty(org.ID), kpp},
                             "")
            .isEmpty()) {
      ShowMsg(QStringLiteral("Нет подразделения с таким КПП! Внесите его в список подразделений или введите "
                             "другой КПП!"));
      return false;
    }
    TSettings::SetValue(kSettingRmkKpp, kpp);
  } else if (org.INN.size() != 10 && !frList) {
    // With an INN of another length there is no KPP to work under, so a value left in the setting
    // is cleared.
    TSettings::SetValue(kSettingRmkKpp, QString());
  }
  return true;
}

QString OrgSitePageUrl() {
  return TVendorClient::Url(QStringLiteral("/") + ShortName + QStringLiteral("/company"),
                            {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()}});
}

std::pair<int, int> SplitPodrLicHeight(int left) {
  // For 101 the half 50.5 goes to 50 and the rest is 51; for 103 the half 51.5 goes to 52 and the
  // rest is 51. Taking the rest by subtraction keeps the sum equal to left.
  const int podr = int(std::nearbyint(left / 2.0));  // the default rounding mode: halves to even
  return {podr, left - podr};
}
