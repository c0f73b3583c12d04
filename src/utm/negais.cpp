/*
 * Registers a retail cheque with a web service that looks for marks sold twice, and shows the
 * cashier the reason when the service refuses. A successful registration yields an id, which
 * Confirm or Cancel later sends back to settle it. These three operations share NegaisDisabled:
 * once it is set, they return without a request. Uploading marks as a zipped JSON text is a
 * separate path with its own setting, and it neither reads nor sets that flag.
 */
#include "utm/negais.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/containers.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "services/vendor_client.h"

// Set when the user agrees to stop checking, or without asking on status 403 or 404. Nothing in
// this unit clears it again.
bool NegaisDisabled = false;

namespace {

const QString kAskDisable = QStringLiteral(
    "Не удалось связаться с сервером проверки дублей марок. Отключить проверку до следующего запуска программы?");

// The setting defaults to False, so the check runs only where it was switched on.
bool ChecksOff() { return NegaisDisabled || !TSettings::GetBool(kSettingNegais, false); }

// The cheque operations wait as long as the program's longer vendor requests.
TVendorClient ChequeClient() { return TVendorClient(LongReadTimeout); }

// An answer of no leaves the flag alone, so the next operation tries the service again.
void AskDisable(const QString& question) {
  if (AskYesNo(question)) NegaisDisabled = true;
}

// A text member that the service may also send as a number.
bool ReadText(const QJsonObject& o, const char* name, QString& out) {
  const QJsonValue v = o.value(QLatin1String(name));
  // A whole number such as 12 becomes the text "12". A missing member, null or a boolean gives
  // False and leaves out untouched.
  if (v.isString()) out = v.toString();
  else if (v.isDouble()) out = QString::number(v.toInteger());
  else return false;
  return true;
}

bool ReadInt(const QJsonObject& o, const char* name, qint64& out) {
  const QJsonValue v = o.value(QLatin1String(name));
  // Stricter than ReadText: a number sent as text, such as "5", is refused, and out keeps its
  // former value.
  if (!v.isDouble()) return false;
  out = v.toInteger();
  return true;
}

// The message of a refusal; False when a member it needs is missing.
bool ShowRefusal(const QJsonObject& o, qint64 error, const QString& fsrarId, const QList<int>* lineMap) {
  // Errors 2 and 3 concern the cheque as a whole, so they are handled before the line number is
  // required.
  if (error == 2) {
    ShowMsg(QStringLiteral("Сервер проверки дублей не смог прочитать xml-файл чека!"));
    return true;
  }
  if (error == 3) {
    ShowMsg(QStringLiteral("ИНН организации не соответствует fsrar_id!"));
    return true;
  }
  if (error < 4 || error > 9) return true;  // 1 and unknown codes: nothing to say
  qint64 line = 0;
  if (!ReadInt(o, "str", line)) return false;
  if (lineMap && line >= 1 && line <= lineMap->size()) line = lineMap->at(int(line - 1));
  const QString n = QString::number(line);
  switch (error) {
    case 4:
      ShowMsgFmt(QStringLiteral("Не указана цена в строке %s"), n);
      return true;
    case 5:
      ShowMsgFmt(QStringLiteral("Не была зарегистрирована продажа возвращаемой бутылки в строке %s. Отключить "
                                "контроль возвратов можно в настройках"),
                 n);
      return true;
    case 6:
      ShowMsgFmt(QStringLiteral("Последняя зарегистрированная операция для возвращаемой бутылки в строке %s - "
                                "возврат. Возврат невозможен. Отключить контроль возвратов можно в настройках"),
                 n);
      return true;
    case 8:
      ShowMsgFmt(QStringLiteral("Повтор продажи в строке %s в текущем чеке"), n);
      return true;
    default:
      break;
  }
  // Only errors 7 and 9 get this far, and both need the shop where the bottle was sold.
  QString shop;
  if (!ReadText(o, "fsrar_id", shop)) return false;
  if (error == 7) {
    ShowMsgFmt(QStringLiteral("Возвращаемая бутылка в строке %s была продана в магазине с fsrar_id %s. Отключить "
                              "контроль возвратов можно в настройках"),
               n, shop);
    return true;
  }
  // Only error 9 is left. All its members are read before anything is shown, so an incomplete
  // answer gives no half-filled message, just False for the caller to act on.
  QString date, number, shift, kassa;
  qint64 confirm = 0;
  if (!ReadText(o, "date", date) || !ReadText(o, "number", number) || !ReadText(o, "shift", shift) ||
      !ReadText(o, "kassa", kassa) || !ReadInt(o, "confirm", confirm))
    return false;
  // The service's flag reads the other way round from its name; these are
  // the texts the shops know.
  const QString note = confirm == 0 ? QStringLiteral("Продажа была подтверждена")
                                    : QStringLiteral("Продажа не была подтверждена");
  // The shop is named only when it differs from the one registering the cheque.
  if (shop.toUtf8() != fsrarId.toUtf8())
    ShowMsgFmt(QStringLiteral("Повтор продажи в строке %s. Бутылка была продана %s в магазине с fsrar_id %s. "
                              "Чек № %s, смена %s, касса %s. %s"),
               n, date, shop, number, shift, kassa, note);
  else
    ShowMsgFmt(QStringLiteral("Повтор продажи в строке %s. Бутылка была продана %s. Чек № %s, смена %s, касса %s. %s"),
               n, date, number, shift, kassa, note);
  return true;
}

// Confirmation and cancellation share everything but their path and texts.
bool Settle(const QString& path, const THttpFields& fields, const QString& notFound, const QString& failed) {
  // False covers checks switched off, a failed request and a refusal alike; the caller can't tell
  // them apart from the result.
  if (ChecksOff()) return false;
  const THttpResponse r = ChequeClient().PostForm(path, {}, fields);
  if (!r.Success()) {
    AskDisable(kAskDisable);
    return false;
  }
  // The answer is a bare digit, trimmed so that a trailing line break doesn't matter: 0 is
  // success, 1 and 2 have their messages, and anything else returns False silently.
  const QByteArray answer = r.Body.trimmed();
  if (answer == "0") return true;
  if (answer == "1") ShowMsg(notFound);
  else if (answer == "2") ShowMsg(failed);
  return false;
}

}  // namespace

// registrationId is written only together with rcRegistered; on every other result it keeps the
// caller's value.
qint32 TNEGAIS::RegisterCheque(const QByteArray& chequeXml, const QString& fsrarId, const QString& userId,
                               const QList<int>* lineMap, QString& registrationId) {
  // Also the result for an empty or unreadable answer, so rcNoCheck doesn't mean that no request
  // was sent.
  qint32 result = rcNoCheck;
  if (ChecksOff()) return result;
  THttpFields fields;
  // The field is left out altogether when control of returns is off, rather than sent as 0.
  if (TSettings::GetBool(kSettingNegaisRet, false)) fields.append({QStringLiteral("check_vozvrat"), QStringLiteral("1")});
  fields.append({QStringLiteral("fsrar_id"), fsrarId});
  fields.append({QStringLiteral("user_id"), userId});
  const THttpResponse r =
      ChequeClient().PostMultipart(QStringLiteral("/negais/register"), {}, fields,
                                   {{QStringLiteral("cheque.xml"), QStringLiteral("cheque.xml"), chequeXml, QString()}});
  // A transport error is tested first, so that the status is examined only when there was no such
  // error.
  if (!r.Error.isEmpty()) {
    AskDisable(kAskDisable);
    return rcNoConnection;
  }
  if (!r.Success()) {
    // These two statuses switch the check off without a question, unlike a failed connection,
    // where the user decides.
    if (r.Status == 403) {
      ShowMsg(QStringLiteral("Нет прав на доступ к серверу проверки дублей марок. Проверка дублей отключена до "
                             "следующего запуска программы"));
      NegaisDisabled = true;
      return rcForbidden;
    }
    if (r.Status == 404) {
      ShowMsg(QStringLiteral("Ошибка обращения к серверу проверки дублей марок. Скорее всего, нужно обновить "
                             "программу. Проверка дублей отключена до следующего запуска программы"));
      NegaisDisabled = true;
      return rcNotFound;
    }
    if (AskYesNoFmt(QStringLiteral("Ошибка при обработке информации к серверу проверки дублей марок. Код ошибки: %d. "
                                   "Проверка дублей отключена до следующего запуска программы"),
                    r.Status))
      NegaisDisabled = true;
    return rcHttpError;
  }
  if (r.Body.trimmed().isEmpty()) return result;
  const QString badAnswer = QStringLiteral(
      "Не удалось получить корректный ответ от сервера проверки дублей марок. Отключить проверку до следующего "
      "запуска программы?");
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(r.Body, &parseError);
  qint64 error = 0;
  // The order matters: error is read only after the text has parsed and proved to be an object.
  if (parseError.error != QJsonParseError::NoError || !doc.isObject() || !ReadInt(doc.object(), "error", error)) {
    AskDisable(badAnswer);
    return result;
  }
  const QJsonObject o = doc.object();
  if (error == 0) {
    QString id;
    if (!ReadText(o, "id", id)) {
      AskDisable(badAnswer);
      return result;
    }
    registrationId = id;
    return rcRegistered;
  }
  // The refusal stands even if its details are incomplete; the question about disabling the check
  // is then asked in addition, and the result stays rcRefused.
  result = rcRefused;
  if (!ShowRefusal(o, error, fsrarId, lineMap)) AskDisable(badAnswer);
  return result;
}

bool TNEGAIS::Confirm(const QString& registrationId, const QString& address) {
  // The address is percent-encoded before it becomes a form field, while the id is passed as it
  // is.
  return Settle(QStringLiteral("/negais/confirm"),
                {{QStringLiteral("id"), registrationId}, {QStringLiteral("address"), UrlEncodeParam(address)}},
                QStringLiteral("Не найдена регистрация для подтверждения на сервисе контроля дублей!"),
                QStringLiteral("Не удалось подтвердить регистрацию на сервисе контроля дублей!"));
}

bool TNEGAIS::Cancel(const QString& registrationId) {
  return Settle(QStringLiteral("/negais/cancel"), {{QStringLiteral("id"), registrationId}},
                QStringLiteral("Не найдена регистрация для отмены на сервисе контроля дублей!"),
                QStringLiteral("Не удалось отменить регистрацию на сервисе контроля дублей!"));
}

QByteArray TNEGAIS::MarksJson(const TNamedStringList& marks) {
  // Built as JSON values, so a quote or backslash in a value cannot break
  // the text.
  QJsonArray list;
  // Get pairs the three named lists by index. The source list is called alccode but the member
  // sent is alcode, so the two spellings must not be unified. No marks give {"marks":[]}.
  for (int i = 0; i < marks.Count(); ++i)
    list.append(QJsonObject{{QStringLiteral("alcode"), marks.Get(QStringLiteral("alccode"), i)},
                            {QStringLiteral("marka"), marks.Get(QStringLiteral("marka"), i)},
                            {QStringLiteral("id"), marks.Get(QStringLiteral("id"), i)}});
  return QJsonDocument(QJsonObject{{QStringLiteral("marks"), list}}).toJson(QJsonDocument::Compact);
}

// The outcome of the upload is deliberately discarded: a failure shows nothing and doesn't reach
// the caller.
void TNEGAIS::RegisterZippedMarks(const TNamedStringList& marks) {
  if (TSettings::GetBool(kSettingDontRegisterMark, false)) return;
  const QByteArray zip = ZipStringsToStream({QString::fromUtf8(MarksJson(marks))}, QStringLiteral("data.json"));
  TVendorClient vendor(kNegaisUploadTimeout, TVendorClient::Direct);
  // Has to be set before the post below, which is the request it limits.
  vendor.Http().Deadline = kNegaisUploadDeadline;
  (void)vendor.PostMultipart(QStringLiteral("/ean/register_zipped_marks"),
                             {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()}}, {},
                             {{QStringLiteral("data.zip"), QStringLiteral("data.zip"), zip,
                               QStringLiteral("application/zip")}});
}

// Works on UTF-8 bytes: "Я 1" becomes "%D0%AF%201". The percent sign is encoded too, so text
// already encoded would be encoded again, "%20" turning into "%2520".
QString UrlEncodeParam(const QString& text) {
  static const QByteArray special("*#%<> []&");
  QString out;
  for (const char ch : text.toUtf8()) {
    // Where char is signed, bytes from 128 up are negative; without the cast their hexadecimal
    // form would be wrong.
    const auto b = static_cast<unsigned char>(ch);
    // Every byte of a multi-byte character is encoded (from 128 up), so
    // none travels raw.
    if (b < 33 || b >= 128 || special.contains(ch))
      out += QLatin1Char('%') + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    else
      out += QLatin1Char(char(b));
  }
  return out;
}
