#include "refbooks/barcode_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "services/vendor_client.h"

bool IsNotInStoreBarcode(const QString& code) { return !code.startsWith(QLatin1Char('2')); }

bool CalcCheckDigit(const QString& digits, QChar& check) {
  const int n = digits.size();
  if (n != 7 && n != 11 && n != 12) return false;
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    const QChar c = digits[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    // Weights 3 and 1 alternate from the right, the rightmost data digit weighing 3.
    sum += (c.unicode() - '0') * (((n - 1 - i) % 2 == 0) ? 3 : 1);
  }
  check = QChar('0' + (10 - sum % 10) % 10);
  return true;
}

bool IsValidBarcode(const QString& code) {
  QString digits = code;
  digits.remove(QLatin1Char(' '));
  const int n = digits.size();
  if (n != 8 && n != 12 && n != 13) return false;
  QChar check;
  return CalcCheckDigit(digits.left(n - 1), check) && check == digits[n - 1];
}

QList<qint64> ParseRequestedBarcodes(const QByteArray& body) {
  QList<qint64> out;
  if (body.size() < 2) return out;
  constexpr int kCount = 10;
  QByteArray bytes = body.left(kCount * 8);
  bytes.append(QByteArray(kCount * 8 - bytes.size(), '\0'));
  for (int i = 0; i < kCount; ++i) {
    const qint64 n = qFromLittleEndian<qint64>(bytes.constData() + i * 8);
    if (n != 0) out << n;
  }
  return out;
}

namespace {
// The JSON strings of a list, comma-separated, without the brackets.
QString JsonStrings(const QStringList& list) {
  QJsonArray a;
  for (const QString& s : list) a.append(s);
  const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
  return text.mid(1, text.size() - 2);
}
}  // namespace

QString RequestedNamesJson(const QStringList& barcodes, const QStringList& names) {
  return QStringLiteral("{\"b\":[%1], \"n\":[%2]}").arg(JsonStrings(barcodes), JsonStrings(names));
}

void SendRequestedBarcodeNames() {
  if (dm->GetFirstValueFmt("SELECT barcode FROM goods WHERE length(barcode)>0 LIMIT 1", {},
                           QString())
          .isEmpty())
    return;
  QByteArray orgUuid;
  {
    TQueryPtr q = dm->OpenSQLFmt("SELECT uuid FROM org ORDER BY id LIMIT 1", {});
    if (q->Eof()) return;
    orgUuid = q->FieldByName(QStringLiteral("uuid")).Value().toByteArray();
  }
  if (orgUuid.size() != 16) return;
  const QString uuid = GUIDToText(BytesToGUID(orgUuid)).toUpper();

  TVendorClient vendor(ShortReadTimeout);
  vendor.Http().MaxBodySize = 64 * 1024;
  const THttpResponse r = vendor.Get(QStringLiteral("/zorny/nreq"), {{QStringLiteral("uuid"), uuid},
                                                                     {QStringLiteral("ver"), QString::number(GetBuildNumber())}});
  if (!r.Success()) return;
  const QList<qint64> wanted = ParseRequestedBarcodes(r.Body);
  if (wanted.isEmpty()) return;

  // One bound value per barcode; only the count of placeholders is written into the text.
  QStringList marks;
  QList<SqlArg> values;
  for (qint64 n : wanted) {
    marks << QStringLiteral("\"%s\"");
    values << SqlArg(QString::number(n));
  }
  QStringList barcodes, names;
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT name, barcode FROM goods WHERE barcode IN (%1)").arg(marks.join(QLatin1Char(','))), values);
  for (; !q->Eof(); q->Next()) {
    names << q->FieldByName(QStringLiteral("name")).AsString();
    barcodes << q->FieldByName(QStringLiteral("barcode")).AsString();
  }
  if (barcodes.isEmpty()) return;
  (void)vendor.PostForm(QStringLiteral("/zorny/reg"), {{QStringLiteral("uuid"), uuid}},
                        {{QStringLiteral("json"), RequestedNamesJson(barcodes, names)}});
}
