#include "cashdesk/storno_report.h"

#include <QStringEncoder>

#include "cashdesk/rmk_settings.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "services/vendor_client.h"

namespace {

constexpr int kStornoDeadline = ShortReadTimeout + 3000;  // ms

const QString kHeader = QStringLiteral("Дата и время;Товар;Количество;Цена;Сумма;Марка;Штрихкод;Код");

// The receiving side splits the lines at LF CR, in that order.
const QByteArray kLineEnd("\n\r", 2);

QString Quoted(const QString& value) { return QLatin1Char('"') + value + QLatin1Char('"'); }

}  // namespace

QByteArray BuildStornoCsv(qint64 after, qint64& newest) {
  TPreparedSQL q(*dm, QStringLiteral("SELECT date, goods, amount, price, sum, mark, barcode, code FROM storno "
                                     "WHERE date>? ORDER BY date, id"));
  q.Open({after});
  QStringEncoder cp1251("windows-1251");
  QByteArray csv;
  auto line = [&](const QString& text) {
    csv += cp1251.encode(text);
    csv += kLineEnd;
  };
  bool any = false;
  while (q.Next()) {
    if (!any) line(kHeader);
    any = true;
    newest = q.Int64(0);
    QStringList fields{Quoted(UnixToDateTimeText(newest))};
    for (int col = 1; col < 8; ++col) fields << Quoted(q.Text(col));
    line(fields.join(QLatin1Char(';')));
  }
  return csv;
}

bool SendStornoReport(QString& errorCode) {
  const qint64 last = TSettings::GetValue(kSettingRmkStornoLastSend).toLongLong();
  qint64 newest = last;
  const QByteArray csv = BuildStornoCsv(last, newest);
  if (csv.isEmpty()) return true;
  const QByteArray zip = ZipOneEntry(QStringLiteral("storno.csv"), csv);

  // Straight to the service, not through the proxy; the Host header still goes.
  TVendorClient vendor(ShortReadTimeout, TVendorClient::Direct);
  vendor.Http().Host = VendorSiteHost;
  // The read time-out is between bytes: a server that trickles its answer
  // would hold the Z report for minutes. The whole exchange gets a few
  // seconds beyond it, then counts as no answer.
  vendor.Http().Deadline = kStornoDeadline;
  const THttpResponse r = vendor.PostMultipart(
      QStringLiteral("/zorny/send_storno"),
      {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()},
       {QStringLiteral("email"), TSettings::GetValue(kSettingRmkStornoMail)},
       {QStringLiteral("rname"), TSettings::GetValue(kSettingChequeKkmNum)},
       {QStringLiteral("sname"), TSettings::GetValue(kSettingChequeShopName)}},
      {}, {THttpFilePart{QStringLiteral("storno.zip"), QStringLiteral("storno.zip"), zip,
                         QStringLiteral("application/zip")}});
  if (!r.Success()) {
    errorCode = kStornoNoAnswer;
    return false;
  }
  errorCode = QString::fromUtf8(r.Body).trimmed();
  if (errorCode != QLatin1String("0")) return false;
  TSettings::SetValue(kSettingRmkStornoLastSend, QString::number(newest));
  return true;
}
