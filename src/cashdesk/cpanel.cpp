#include "cashdesk/cpanel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <limits>

#include "core/misc.h"
#include "core/misc_numbers.h"
#include "services/program_settings.h"
#include "services/sale_restrictions.h"
#include "services/vendor_client.h"
#include "utm/utm_int.h"

namespace {

const QString kSiteError = QStringLiteral("При обработке запроса на сайте произошла ошибка!");
const QString kNotDecoded = QStringLiteral("Ответ от сервера не расшифрован. Статус установки не изменен!");

constexpr qint64 kNoInteger = std::numeric_limits<qint64>::min();

// The answer's text, empty for any failure of the request.
QString Answer(const THttpResponse& r) { return r.Success() ? QString::fromUtf8(r.Body).trimmed() : QString(); }

// A whole JSON number; kNoInteger for anything else.
qint64 JsonInteger(const QJsonValue& v) { return v.isDouble() ? v.toInteger(kNoInteger) : kNoInteger; }

// A JSON text, or a whole number as decimal text; False for anything else.
bool JsonText(const QJsonValue& v, QString& text) {
  if (v.isString()) {
    text = v.toString();
    return true;
  }
  const qint64 n = JsonInteger(v);
  if (n == kNoInteger) return false;
  text = QString::number(n);
  return true;
}

using TRows = QList<QPair<QString, QString>>;  // name = value

// The extra rows of one switch, read from the answer and checked; False when
// a member is missing, malformed or refused by the settings window's rules.
using TRowsReader = bool (*)(const QJsonObject& answer, TRows& rows);

bool ReadPrices(const QJsonObject& answer, TRows& rows) {
  const QJsonValue list = answer.value(QLatin1String("prices"));
  if (!list.isArray()) return false;
  for (const QJsonValue& item : list.toArray()) {
    const QJsonObject o = item.toObject();
    QString code;
    if (!item.isObject() || !JsonText(o.value(QLatin1String("code")), code) || !IsValidMinPriceCode(code))
      return false;
    const qint64 price = JsonInteger(o.value(QLatin1String("price")));
    if (price == kNoInteger || !IsValidMinPriceText(QString::number(price))) return false;
    rows.append({code, QString::number(price)});
  }
  return true;
}

bool ReadTimes(const QJsonObject& answer, TRows& rows) {
  const QJsonValue list = answer.value(QLatin1String("times"));
  if (!list.isArray()) return false;
  for (const QJsonValue& item : list.toArray()) {
    const QJsonObject o = item.toObject();
    QString start, finish;
    if (!item.isObject() || !JsonText(o.value(QLatin1String("start")), start) ||
        !JsonText(o.value(QLatin1String("finish")), finish) || !IsValidSaleTimeText(start) ||
        !IsValidSaleTimeText(finish))
      return false;
    rows.append({start, finish});
  }
  return true;
}

bool ReadDates(const QJsonObject& answer, TRows& rows) {
  const QJsonValue list = answer.value(QLatin1String("dates"));
  if (!list.isArray()) return false;
  for (const QJsonValue& item : list.toArray()) {
    // Only a date as the workplace's own editor writes it (DD/MM/YYYY).
    QDate date;
    const QString text = item.toString();
    if (!item.isString() || text.size() != 10 || !TSettings::TryParseSaleDate(text, date)) return false;
    rows.append({text, QStringLiteral("1")});
  }
  return true;
}

// The panel's switches in the order they are applied: value 1 turns the
// setting off, 2 turns it on and replaces its extra rows.
struct TPanelSwitch {
  const char* member;
  TSettingKey key;
  TRowsReader readRows;  // nullptr: no extra rows
  const QString& (*subsection)();
};

const QString& MinPriceSubsection() { return MinPriceSubsections().first(); }
const QString& PeriodSubsection() { return kPeriodSubsection; }
const QString& DateSubsection() { return kDateSubsection; }

const TPanelSwitch kSwitches[] = {
    {"check_balance_alco", kSettingCheckRest, nullptr, nullptr},
    {"check_balance_beer", kSettingCheckBeer, nullptr, nullptr},
    {"check_newmark_balance", kSettingEgaisCheckMu, nullptr, nullptr},
    {"check_min_price", kSettingMinPrice, ReadPrices, MinPriceSubsection},
    {"check_time", kSettingCheckSaleTime, ReadTimes, PeriodSubsection},
    {"check_date", kSettingCheckSaleDate, ReadDates, DateSubsection},
};

// Applies one switch; False when its member stops the processing.
bool ApplySwitch(const QJsonObject& answer, const TPanelSwitch& s) {
  const qint64 value = JsonInteger(answer.value(QLatin1String(s.member)));
  if (value == kNoInteger) return false;
  if (value != 1 && value != 2) return true;  // left as it is
  TRows rows;
  // Everything is read and checked before anything of the switch is written.
  if (value == 2 && s.readRows && !s.readRows(answer, rows)) return false;
  TSettingsBatch batch;
  TSettings::SetBool(s.key, value == 2);
  if (value == 2 && s.readRows) {
    TSettings::DeleteSection(kEgaisSection, s.subsection());
    for (const auto& [name, text] : rows) TSettings::SetValue(kEgaisSection, s.subsection(), name, text);
  }
  batch.Commit();
  return true;
}

// Shows the text of the service's answer code (1..last) and gives the code;
// 0 after the message for no answer or one that is not a known code.
int ShowAnswerText(const QString& answer, const QString texts[], int last) {
  if (answer.isEmpty()) {
    ShowMsg(kSiteError);
    return 0;
  }
  int code = 0;
  if (!TryStrToInt(answer, code) || code < 1 || code > last) {
    ShowMsg(kNotDecoded);
    return 0;
  }
  ShowMsg(texts[code]);
  return code;
}

}  // namespace

bool TCPanel::IsJoined() { return !TSettings::GetValue(kSettingCPanelUuid).isEmpty(); }

bool TCPanel::Join(const QString& cword, const QString& fsrarId, const QString& frInfo, int frId) {
  const TVendorClient vendor(LongReadTimeout);
  const QString answer = Answer(vendor.Get(QStringLiteral("/zorny/cpanel/regcopy"),
                                           {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()},
                                            {QStringLiteral("cword"), cword},
                                            {QStringLiteral("fsrar_id"), fsrarId},
                                            {QStringLiteral("fr_info"), frInfo},
                                            {QStringLiteral("fr_id"), QString::number(frId)}}));
  static const QString texts[] = {
      QString(),
      QStringLiteral("Неверно введен код!"),
      QStringLiteral("Информация о программе не найдена в базе данных!"),
      QStringLiteral("Программа успешно присоединена к панели управления с заданным кодом!"),
      QStringLiteral("Программа уже была присоединена к этой панели!"),
      QStringLiteral("Ранее установленная панель управления для этой Программа успешно изменена на новую!"),
  };
  const int code = ShowAnswerText(answer, texts, 5);
  return code >= 3;
}

bool TCPanel::Leave(const QString& uuid) {
  const TVendorClient vendor(LongReadTimeout);
  const QString answer =
      Answer(vendor.Get(QStringLiteral("/zorny/cpanel/delcopy"), {{QStringLiteral("uuid"), uuid}}));
  static const QString texts[] = {
      QString(),
      QStringLiteral("Информация о программе не найдена в базе данных!"),
      QStringLiteral("Программа ранее не была присоединена к какой-либо панели управления!"),
      QStringLiteral("Программа успешно отсоединена от панели управления!"),
      QStringLiteral("При отсоединении программы от панели управления на сервере произошла ошибка!"),
  };
  const int code = ShowAnswerText(answer, texts, 4);
  return code == 3;
}

void TCPanel::SendUtmInfo(const QString& uuid, const QString& fsrarId, const QString& gostStart,
                          const QString& gostFinish, const QString& rsaStart, const QString& rsaFinish) {
  // Straight to the service, not through the proxy; the Host header still goes.
  TVendorClient vendor(ShortReadTimeout, TVendorClient::Direct);
  vendor.Http().Host = VendorSiteHost;
  (void)vendor.PostForm(QStringLiteral("/zorny/cpanel/reginfo"),
                        {{QStringLiteral("uuid"), uuid}, {QStringLiteral("fsrar_id"), fsrarId}},
                        {{QStringLiteral("GOST_START"), gostStart},
                         {QStringLiteral("GOST_FINISH"), gostFinish},
                         {QStringLiteral("RSA_START"), rsaStart},
                         {QStringLiteral("RSA_FINISH"), rsaFinish}});
}

bool TCPanel::LoadSettings(const QString& uuid) {
  const TVendorClient vendor(LongReadTimeout);
  const THttpResponse r =
      vendor.Get(QStringLiteral("/zorny/cpanel/get_settings"), {{QStringLiteral("uuid"), uuid}});
  const QByteArray body = r.Success() ? r.Body.trimmed() : QByteArray();
  if (body.isEmpty()) {
    ShowMsg(kSiteError);
    return false;
  }
  // The service's refusals, told by a code.
  if (body == "1" || body == "2" || body == "3" || body == "4") return false;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject answer = doc.object();
  if (answer.value(QLatin1String("success")) != QJsonValue(true)) return false;
  for (const TPanelSwitch& s : kSwitches)
    if (!ApplySwitch(answer, s)) return false;
  return true;
}

bool JoinControlPanel(const QString& cword, const QString& fsrarId, const QString& frInfo, int frId) {
  if (!TCPanel::Join(cword, fsrarId, frInfo, frId)) return false;
  TSettingsBatch batch;
  TSettings::SetValue(kSettingCPanelCword, cword);
  TSettings::SetValue(kSettingCPanelUuid, TVendorClient::OrgUuidText());
  batch.Commit();
  return true;
}

void LeaveControlPanel() {
  (void)TCPanel::Leave(TSettings::GetValue(kSettingCPanelUuid));
  TSettingsBatch batch;
  TSettings::SetValue(kSettingCPanelCword, QString());
  TSettings::SetValue(kSettingCPanelUuid, QString());
  batch.Commit();
}

void SyncControlPanel(TUTM& utm) {
  if (!TCPanel::IsJoined()) return;
  const QString uuid = TSettings::GetValue(kSettingCPanelUuid);
  QString gostFrom, gostTo, rsaFrom, rsaTo;
  // "Не подключаться к УТМ": the transport module is not asked at all.
  if (!TSettings::GetBool(kSettingNoUtm, false) && utm.GetCertificates(gostFrom, gostTo, rsaFrom, rsaTo))
    TCPanel::SendUtmInfo(uuid, utm.FsrarId, gostFrom, gostTo, rsaFrom, rsaTo);
  (void)TCPanel::LoadSettings(uuid);
}
