/*
 * Checks and saves producers (proizv) and suppliers (postav) with the suppliers' licences, and
 * fills a supplier from the licence register. A save runs its check first, then an empty id
 * chooses INSERT over UPDATE, and the new id is written back into the record. FindKontrByInnKpp is
 * the duplicate test shared by both kinds of counterparty. The register path runs from
 * AskLicenceRegister through ParseLicRegisterReply to FillPostavFromRegister, which changes the
 * card in memory and writes licences straight to the database.
 */
#include "refbooks/postavedit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/settings.h"
#include "services/current_org.h"

// The position in this list is the number kept in postav.vid, so reordering the names would change
// the meaning of stored rows.
const QStringList& PostavVidNames() {
  static const QStringList names = {"Оптовик", "Производитель", "Импорт"};
  return names;
}

QString FindKontrByInnKpp(const QString& table, const QString& inn, const QString& kpp) {
  // The name goes into the SQL text, so it is mapped to one of two literals; anything but "postav"
  // means proizv.
  const QString t = table == u"postav" ? QStringLiteral("postav") : QStringLiteral("proizv");
  if (!kpp.isEmpty())
    return dm->GetFirstValueFmt("SELECT id FROM %s WHERE inn=\"%s\" AND kpp=\"%s\" ORDER BY id",
                                {SqlArg::Trusted(t), inn, kpp}, QString());
  // A missing KPP may be stored as NULL or as an empty string, and both have to match. Comparing
  // with an empty string alone would miss the NULL rows.
  return dm->GetFirstValueFmt("SELECT id FROM %s WHERE inn=\"%s\" AND (kpp IS NULL OR kpp=\"\") ORDER BY id",
                              {SqlArg::Trusted(t), inn}, QString());
}

namespace {

bool Fail(const QString& message, const QString& field, QString* failField) {
  ShowMsg(message);
  if (failField) *failField = field;
  return false;
}

}  // namespace

bool CheckProizv(TKontr& kontr, bool repairMode, QString* failField) {
  if (kontr.NAME.isEmpty()) return Fail(QStringLiteral("Не указано имя!"), "edName", failField);
  if (kontr.FULL_NAME.isEmpty())
    return Fail(QStringLiteral("Не указано официальное наименование!"), "edFullName", failField);
  // The foreign flag swaps the rules: the INN is not validated and a KPP is refused. Otherwise the
  // INN must be valid, and one of 10 characters needs a KPP of 9.
  if (kontr.INOSTR) {
    if (!kontr.KPP.isEmpty())
      return Fail(QStringLiteral("У иностранного производителя не может быть КПП!"), "edKPP", failField);
  } else {
    if (!IsValidINN(kontr.INN))
      return Fail(QStringLiteral("Неверный ИНН! Исправьте ИНН или поставьте признак Иностранный"), "edINN",
                  failField);
    if (kontr.INN.size() == 10 && kontr.KPP.size() != 9)
      return Fail(QStringLiteral("Неверный КПП! Исправьте ИНН или поставьте признак Иностранный"), "edKPP",
                  failField);
  }
  const QString dup = FindKontrByInnKpp(QStringLiteral("proizv"), kontr.INN, kontr.KPP);
  // Repair mode replaces the id in either case. A match makes SaveProizv update that row, and no
  // match empties the id so that a new row is inserted. Outside repair mode a match is refused
  // unless it is the card's own row.
  if (repairMode) {
    kontr.ID = dup;
  } else if (!dup.isEmpty() && dup != kontr.ID) {
    return Fail(QStringLiteral("Производитель с таким ИНН и КПП уже занесен!"), "edINN", failField);
  }
  // This is advice and does not stop the save.
  if (kontr.INN.size() == 10 && kontr.INOSTR)
    ShowMsg(QStringLiteral("Идентификационный номер иностранного производителя не должен состоять из 10 символов. "
                           "Рекомендуем занести реальный идентификационный номер производителя!"));
  return true;
}

bool SaveProizv(TKontr& kontr, bool repairMode, QString* failField) {
  if (!CheckProizv(kontr, repairMode, failField)) {
    ShowMsg(QStringLiteral("Не удалось записать данные!"));
    return false;
  }
  // Both statements share this list, so their placeholders must keep its order. The update appends
  // the id for its WHERE clause as the last argument.
  const QList<SqlArg> values = {kontr.NAME, kontr.FULL_NAME, kontr.INN, kontr.KPP, kontr.FSRAR_ID,
                                int(kontr.INOSTR), int(kontr.IMPORTER)};
  if (!kontr.ID.isEmpty()) {
    dm->ExecSQLFmt("UPDATE proizv SET name=\"%s\", full_name=\"%s\", inn=\"%s\", kpp=\"%s\", fsrar_id=\"%s\", "
                   "inostr=%d, importer=%d WHERE id=%s",
                   values + QList<SqlArg>{kontr.ID.toLongLong()}, true);
  } else {
    dm->ExecSQLFmt("INSERT INTO proizv (name, full_name, inn, kpp, fsrar_id, inostr, importer) "
                   "VALUES (\"%s\", \"%s\", \"%s\", \"%s\", \"%s\", %d, %d)",
                   values, true, &kontr.ID);
  }
  return true;
}

bool CheckPostav(const TPostavCard& card, QString* failField) {
  const TKontr& k = card.Kontr;
  if (k.NAME.isEmpty()) return Fail(QStringLiteral("Не указано имя!"), "edName", failField);
  // For a foreign supplier neither the INN nor the KPP is checked, so unlike a foreign producer it
  // may carry a KPP.
  if (!k.INOSTR) {
    if (!IsValidINN(k.INN)) return Fail(QStringLiteral("Неверный ИНН!"), "edINN", failField);
    if (k.INN.size() == 10 && k.KPP.size() != 9) return Fail(QStringLiteral("Неверный КПП!"), "edKPP", failField);
  }
  // The kind -1 means none was chosen; 0 is already a real kind.
  if (card.Vid < 0) return Fail(QStringLiteral("Не выбран вид постащика!"), "cbVid", failField);
  if (k.FULL_NAME.isEmpty())
    return Fail(QStringLiteral("Не указано официальное наименование!"), "edFullName", failField);
  const QString dup = FindKontrByInnKpp(QStringLiteral("postav"), k.INN, k.KPP);
  // Finding the card's own row is no duplicate, so a supplier can be saved again with its INN and
  // KPP unchanged.
  if (!dup.isEmpty() && dup != k.ID)
    return Fail(QStringLiteral("Поставщик с таким ИНН и КПП уже занесен!"), "edINN", failField);
  return true;
}

bool SavePostav(TPostavCard& card, QString* failField) {
  if (!CheckPostav(card, failField)) {
    ShowMsg(QStringLiteral("Не удалось записать данные!"));
    return false;
  }
  TKontr& k = card.Kontr;
  // The order differs from that of SaveProizv: the kind and the foreign flag come before the FSRAR
  // id. Both statements below depend on it.
  const QList<SqlArg> values = {k.NAME, k.FULL_NAME, k.INN, k.KPP, card.Vid, int(k.INOSTR), k.FSRAR_ID};
  if (!k.ID.isEmpty()) {
    dm->ExecSQLFmt("UPDATE postav SET name=\"%s\", full_name=\"%s\", inn=\"%s\", kpp=\"%s\", vid=%d, inostr=%d, "
                   "fsrar_id=\"%s\" WHERE id=%s",
                   values + QList<SqlArg>{k.ID.toLongLong()}, true);
  } else {
    dm->ExecSQLFmt("INSERT INTO postav (name, full_name, inn, kpp, vid, inostr, fsrar_id) "
                   "VALUES (\"%s\", \"%s\", \"%s\", \"%s\", %d, %d, \"%s\")",
                   values, true, &k.ID);
  }
  return true;
}

namespace {

// Shared by both kinds of counterparty. A producer has no kind to read, so its caller passes a
// null vid. The table name goes into the SQL text and must be a literal.
bool ReadKontrRow(const QString& table, const QString& id, TKontr& kontr, int* vid) {
  bool ok = false;
  const qint64 n = id.toLongLong(&ok);
  if (!ok) return false;
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM %s WHERE id=%s", {SqlArg::Trusted(table), n});
  if (q->IsEmpty()) return false;
  dm->ReadKontr(*q, kontr);
  if (vid) {
    // A NULL kind reads as -1, the value for none chosen, so CheckPostav refuses the card until a
    // kind is picked.
    const TField f = q->FieldByName(QStringLiteral("vid"));
    *vid = f.IsNull() ? -1 : f.AsInteger();
  }
  return true;
}

}  // namespace

bool ReadProizv(const QString& id, TKontr& kontr) { return ReadKontrRow(QStringLiteral("proizv"), id, kontr, nullptr); }

bool ReadPostav(const QString& id, TPostavCard& card) {
  return ReadKontrRow(QStringLiteral("postav"), id, card.Kontr, &card.Vid);
}

// ---------------------------------------------------------------------------
// Licences

bool ReadPostavLic(const QString& id, TPostavLic& lic) {
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM postav_lic WHERE id=%s", {id.toLongLong()});
  if (q->IsEmpty()) return false;
  lic.Id = id;
  lic.PostavId = q->FieldByName("postav").AsString();
  lic.Ser = q->FieldByName("ser").AsString();
  lic.Vidano = q->FieldByName("vidano").AsString();
  // A date that cannot be converted stays empty.
  auto date = [&](const char* f) {
    const TField field = q->FieldByName(QString::fromLatin1(f));
    return field.IsNull() ? QDate() : UnixToDate(field.AsLargeInt());
  };
  lic.Begin = date("begin");
  lic.End = date("end");
  return true;
}

bool SavePostavLic(TPostavLic& lic, QString* failField) {
  if (lic.Ser.isEmpty()) return Fail(QStringLiteral("Не указана серия!"), "edSer", failField);
  if (!lic.Begin.isValid()) return Fail(QStringLiteral("Не указана дата выдачи лицензии!"), "deBegin", failField);
  if (!lic.End.isValid()) return Fail(QStringLiteral("Не указана дата окончания лицензии!"), "deEnd", failField);
  // The checks above guarantee valid dates, so both convert to numbers and no NULL is needed.
  const qint64 begin = DateToUnix(lic.Begin), end = DateToUnix(lic.End);
  // The update leaves the postav column alone, so a licence stays with its supplier. For a new
  // licence PostavId must already hold the id of a saved supplier.
  if (!lic.Id.isEmpty())
    dm->ExecSQLFmt("UPDATE postav_lic SET ser=\"%s\", vidano=\"%s\", begin=%d, end=%d WHERE id=%s",
                   {lic.Ser, lic.Vidano, begin, end, lic.Id.toLongLong()}, true);
  else
    dm->ExecSQLFmt("INSERT INTO postav_lic (postav, ser, vidano, begin, end) VALUES (%s, \"%s\", \"%s\", %d, %d)",
                   {lic.PostavId.toLongLong(), lic.Ser, lic.Vidano, begin, end}, true, &lic.Id);
  return true;
}

bool DeletePostavLic(const QString& id) {
  const qint64 n = id.toLongLong();
  // Use in documents is looked up here, before the delete is tried. Any other refusal comes from
  // the database through ExecDelete, and the text about declarations is shown when that gives no
  // message.
  if (!dm->GetFirstValueFmt("SELECT id FROM doc WHERE lic=%s", {n}, QString()).isEmpty()) {
    ShowMsg(QStringLiteral("Эта лицензия используется в документах. Удаление невозможно!"));
    return false;
  }
  QString message;
  if (!dm->ExecDelete(dm->FormatSQL("DELETE FROM postav_lic WHERE id=%s", {n}), message, true)) {
    ShowMsg(message.isEmpty() ? QStringLiteral("Эта лицензия используется в декларациях. Удаление невозможно!")
                              : message);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The licence register

namespace {

// "d/m/y" with any of the usual separators.
QDate ParseDayMonthYear(const QString& text) {
  // "05.03.2024" and "5/3-2024" both give 5 March 2024, as separators may be mixed. Text without
  // exactly three numeric parts gives a null date.
  const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("[./-]")));
  if (parts.size() != 3) return QDate();
  bool okD, okM, okY;
  const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM), y = parts[2].toInt(&okY);
  if (!okD || !okM || !okY) return QDate();
  // QDate checks the calendar, so 31.02.2024 comes out invalid, and so does "2024-03-05", which
  // would make 2024 the day.
  return QDate(y, m, d);
}

// A string is taken as it is and a JSON null gives empty text. An absent member reads as
// undefined, which is not null, so it returns false, as does a number or any other type.
bool TextMember(const QJsonObject& o, const char* name, QString& out) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (v.isString()) {
    out = v.toString();
    return true;
  }
  if (v.isNull()) {  // a member the register holds no value for
    out.clear();
    return true;
  }
  return false;
}

}  // namespace

bool ParseLicRegisterReply(const QByteArray& body, TLicRegisterReply& reply) {
  // Starting from an empty reply drops whatever an earlier call left, above all its licences.
  reply = TLicRegisterReply();
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject o = doc.object();
  // The member must be a real JSON boolean; the text "true" or the number 1 makes the reply
  // malformed.
  if (!o.value(QLatin1String("success")).isBool()) return false;
  reply.Success = o.value(QLatin1String("success")).toBool();
  // A refusal by the register is still a well-formed reply, so the result is true and the caller
  // must look at reply.Success. The other members are not required then.
  if (!reply.Success) {
    reply.Error = o.value(QLatin1String("error")).toString();
    return true;
  }
  if (!TextMember(o, "kpp", reply.Kpp) || !TextMember(o, "name", reply.Name) ||
      !TextMember(o, "full_name", reply.FullName) || !TextMember(o, "fsrar_id", reply.FsrarId))
    return false;
  const QJsonValue lics = o.value(QLatin1String("lics"));
  if (!lics.isArray()) return false;
  // One bad licence rejects the whole reply. The fields and licences read before it remain in
  // reply, so a caller must not use them after false.
  for (const QJsonValue& v : lics.toArray()) {
    if (!v.isObject()) return false;
    const QJsonObject l = v.toObject();
    TLicRegisterReply::TLic lic;
    QString begin, end;
    if (!TextMember(l, "num", lic.Num) || !TextMember(l, "organ", lic.Organ) || !TextMember(l, "begin", begin) ||
        !TextMember(l, "end", end))
      return false;
    lic.Begin = ParseDayMonthYear(begin);
    lic.End = ParseDayMonthYear(end);
    if (!lic.Begin.isValid() || !lic.End.isValid()) return false;
    reply.Lics << lic;
  }
  return true;
}

THttpResponse AskLicenceRegister(const QString& inn, const QString& kpp) {
  THttpClient http;
  TSettings::ApplyProxy(http.Proxy);
  http.Host = VendorSiteHost;
  http.ReadTimeout = LongReadTimeout;
  http.FollowRedirects = true;
  QUrlQuery query;
  // Values are percent-encoded before they enter the query, so a character such as & arrives as
  // %26 and does not split the parameter.
  auto add = [&](const QString& name, const QString& value) {
    query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
  };
  add(QStringLiteral("inn"), inn);
  if (!kpp.isEmpty()) add(QStringLiteral("kpp"), kpp);
  add(QStringLiteral("uuid"), GUIDToText(CurrentOrgUuid));
  return http.Get(VendorSiteUrl + QStringLiteral("/reestr/zorny?") + query.query(QUrl::FullyEncoded));
}

bool FillPostavFromRegister(TPostavCard& card) {
  TKontr& k = card.Kontr;
  // The INN is checked before the network is used, since the register is searched by it.
  if (!IsValidINN(k.INN)) {
    ShowMsg(QStringLiteral("Для заполнения данных из реестра лицензий нужно указать верный ИНН!"));
    return false;
  }
  const THttpResponse r = AskLicenceRegister(k.INN, k.KPP);
  // The three failures are told apart in order: no successful HTTP answer, a body that cannot be
  // parsed, and a refusal whose text comes from the register.
  if (!r.Success()) {
    ShowMsg(QStringLiteral("Не удалось связаться с сервером. Проверьте подключение к интернету!"));
    return false;
  }
  TLicRegisterReply reply;
  if (!ParseLicRegisterReply(r.Body, reply)) {
    ShowMsg(QStringLiteral("Не удалось получить корректный ответ от сервера!"));
    return false;
  }
  if (!reply.Success) {
    ShowMsg(reply.Error);
    return false;
  }
  // A KPP typed by the user is kept. The names and the FSRAR id are replaced whatever they held,
  // and a null member in the reply empties them.
  if (k.KPP.isEmpty()) k.KPP = reply.Kpp;
  k.NAME = reply.Name;
  k.FULL_NAME = reply.FullName;
  k.FSRAR_ID = reply.FsrarId;
  for (const auto& lic : reply.Lics) {
    // A licence row needs its supplier's id, so a new supplier is saved on the first pass, which
    // sets k.ID, and later passes skip this. With no licences in the reply a new supplier is not
    // saved here, and the new values of an existing one stay in the card.
    if (k.ID.isEmpty()) {
      if (card.Vid < 0) card.Vid = 0;  // "Оптовик"
      if (!SavePostav(card)) return false;
    }
    // Licences are matched by number within the supplier. One already stored is left as it is,
    // dates included, and a number repeated in the reply is inserted once, because the earlier
    // insert is found here.
    const QString have = dm->GetFirstValueFmt("SELECT id FROM postav_lic WHERE postav=%s AND ser=\"%s\"",
                                              {k.ID.toLongLong(), lic.Num}, QString());
    if (!have.isEmpty()) continue;
    dm->ExecSQLFmt("INSERT INTO postav_lic (postav, ser, vidano, begin, end) VALUES (%s, \"%s\", \"%s\", %d, %d)",
                   {k.ID.toLongLong(), lic.Num, lic.Organ, DateToUnix(lic.Begin), DateToUnix(lic.End)}, true);
  }
  return true;
}
