#include "utm/utm_int.h"

#include <libxml/tree.h>

#include <QMimeDatabase>
#include <QStringDecoder>
#include <QTimer>
#include <climits>

#include "core/datamodule.h"
#include "core/db_upgrade.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/settings.h"
#include "core/xml_cp1251.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_marks.h"

namespace {

const QString kRequestError = QStringLiteral("Ошибка запроса к УТМ ЕГАИС:");
const QString kFsrarMarker = QStringLiteral("FSRAR-RSA-");
// How much of a rejected answer goes into the message log.
constexpr int kShownAnswerBytes = 1000;

bool IsOk(int status) { return status >= 200 && status < 300; }

// The module answers in UTF-8; older builds sent windows-1251.
QString DecodeText(const QByteArray& bytes, qsizetype limit = -1) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError()) return DecodeCp1251(limit < 0 ? bytes : bytes.left(limit));
  return limit < 0 ? text : QString::fromUtf8(bytes.left(limit));
}

// Why a request failed: the transport error, or the status with the module's
// own error text.
QString RequestError(const THttpResponse& r) {
  if (!r.Error.isEmpty()) return r.Error;
  QString text = QStringLiteral("HTTP %1").arg(r.Status);
  const QString error = ExtractUtmError(DecodeText(r.Body, kShownAnswerBytes)).trimmed();
  if (!error.isEmpty()) text += QLatin1Char(' ') + error;
  return text;
}

// A GET whose failure (an error status included) goes into the message log.
bool GetChecked(const THttpClient& http, const QString& url, QByteArray& body) {
  const THttpResponse r = http.Get(url);
  if (!r.Error.isEmpty() || !IsOk(r.Status)) {
    AddMessage(kRequestError + RequestError(r));
    return false;
  }
  body = r.Body;
  return true;
}

void AddErrorLines(const TNode& tree) {
  for (const QString& line : tree.GetErrors().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    AddMessage(line);
}

// The 10 characters after the first marker in text; empty without one.
QString TenAfter(const QString& text, const QString& marker) {
  const qsizetype at = text.indexOf(marker);
  return at < 0 ? QString() : text.mid(at + marker.size(), 10);
}

QString Pad(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

}  // namespace

std::unique_ptr<TNode> BuildUtmTree(const TNodeClass& cls, const QByteArray& bytes) {
  TXmlDoc doc;
  try {
    doc = ReadXmlDocument(bytes);
  } catch (const EXMLReadError&) {
    return nullptr;
  }
  return TNode::CreateFromElement(cls, xmlDocGetRootElement(doc.get()), false);
}

TUTM::TUTM() : Clock(NowLocal) {
  // The receipt check below depends on these classes.
  RegisterUtmEnvelopeNodes();
  // Neither throttled kind goes out in the first minutes after a start:
  // the register counts from the last send, which may have been just now.
  LastRestBCodeSent = LastResendDocSent = NowSecs();
  Timer = std::make_unique<QTimer>();
  Timer->setInterval(kQueueInterval);
  QObject::connect(Timer.get(), &QTimer::timeout, Timer.get(), [this] { QueueTimer(); });
  Timer->start();
  // Without a database (a client made only to reach the module) there is
  // no queue to keep.
  if (!dm || !dm->Handle()) return;
  try {
    LoadQueue();
    queueLoaded_ = true;
  } catch (const std::exception& e) {
    // The client works without its queue; the saved rows stay for the next start.
    if (Tdm::ErrorReportHook) Tdm::ErrorReportHook(e, QStringLiteral("LoadQueue"));
  }
}

TUTM::~TUTM() {
  // A queue that was never loaded must not replace the saved one.
  if (!queueLoaded_ || !dm || !dm->Handle()) return;
  try {
    SaveQueue();
  } catch (const std::exception& e) {
    // The program is closing: the queue saved before stays.
    if (Tdm::ErrorReportHook) Tdm::ErrorReportHook(e, QStringLiteral("SaveQueue"));
  }
}

QDateTime TUTM::Now() const { return Clock ? Clock() : NowLocal(); }

qint64 TUTM::NowSecs() const { return DateTimeToUnix(Now()); }

void TUTM::SetHostPort(const QString& host, const QString& port) {
  Host = host;
  Port = port;
}

void TUTM::LoadSettings(const QString& fsrarId) {
  if (TSettings::GetBool(kSettingManyUtm, false)) {
    if (!fsrarId.isEmpty()) {
      QString host, port;
      if (TSettings::GetUtmAddress(fsrarId, host, port))
        SetHostPort(host, port);
      else
        ShowMsg(QStringLiteral("Не указаны настройки УТМ для FSRAR_ID:") + fsrarId);
    }
  } else {
    const QString host = TSettings::GetValue(kSettingUtmHost);
    const QString port = TSettings::GetValue(kSettingUtmPort);
    if (!host.isEmpty() || !port.isEmpty()) SetHostPort(host, port);
  }
  DontCreateEmptyTtn = TSettings::GetBool(kSettingDontCreateEmptyTtn, false);
  // Seconds; the module may take a while, so never less than ten.
  const qint64 seconds = TSettings::GetInt(kSettingUtmTimeout, 0);
  Timeout = seconds > 10 ? int(qMin<qint64>(seconds * 1000, INT_MAX)) : 10000;
}

QString TUTM::GetURL(const QString& path) const {
  const QString base = QStringLiteral("http://") + Host + QLatin1Char(':') + Port;
  if (path.isEmpty()) return base;
  return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

THttpClient TUTM::NewHttpClient() const {
  THttpClient http;
  // A local peer: never through the vendor's proxy, and an answer that sends
  // us elsewhere is an error like any other status outside 2xx.
  http.FollowRedirects = false;
  http.ConnectTimeout = Timeout;
  http.ReadTimeout = Timeout;
  if (!exchange_.isForever()) {
    // Inside an exchange a request has what is left of the exchange's time.
    http.Deadline = int(qBound<qint64>(1, exchange_.remainingTime(), qint64(http.Deadline)));
    if (OnProgress) http.Progress = [this] { OnProgress(progressLine_); };
  }
  return http;
}

void TUTM::ShowProgress(const QString& line) {
  progressLine_ = line;
  if (OnProgress) OnProgress(line);
}

bool TUTM::CheckConnection() const { return NewHttpClient().Get(GetURL(QString())).Success(); }

std::optional<QByteArray> TUTM::GetStream(const QString& url) const {
  QByteArray body;
  if (!GetChecked(NewHttpClient(), url, body)) return std::nullopt;
  return body;
}

bool TUTM::DeleteDocument(const QString& url) const {
  const THttpResponse r = NewHttpClient().Delete(url);
  if (r.Success()) return true;
  ShowMsg(QStringLiteral("Не удалось удалить ресурс ") + url + QLatin1Char(':') + RequestError(r));
  return false;
}

bool TUTM::GetNodeStream(const QString& url, const TNodeClass& cls, QByteArray& stream,
                         std::unique_ptr<TNode>& node) const {
  node.reset();
  stream.clear();
  if (!GetChecked(NewHttpClient(), url, stream)) return false;
  std::unique_ptr<TNode> tree = BuildUtmTree(cls, stream);
  if (!tree) {
    AddMessage(QStringLiteral("Не удалось прочитать ответ УТМ ЕГАИС!"));
    return false;
  }
  if (!tree->TreeValid()) {
    AddMessage(QStringLiteral("Ответ от УТМ ЕГАИС не прошел проверку на соответствие схеме"));
    AddMessage(QStringLiteral("Адрес: ") + url);
    AddErrorLines(*tree);
    AddMessage(QStringLiteral("Текст ответа:"));
    AddMessage(DecodeText(stream, kShownAnswerBytes));
    return false;
  }
  node = std::move(tree);
  return true;
}

bool TUTM::GetNode(const QString& url, const TNodeClass& cls, std::unique_ptr<TNode>& node) const {
  QByteArray stream;
  return GetNodeStream(url, cls, stream, node);
}

THttpResponse TUTM::PostPart(const QString& url, const QString& fileName, const QByteArray& stream) const {
  // The part's content type follows the file name, as a browser would send it.
  const QString contentType = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
  return NewHttpClient().PostMultipart(url, {}, {{QStringLiteral("xml_file"), fileName, stream, contentType}});
}

bool TUTM::Post(TPostKind kind, const QByteArray& stream, const QString& url, const QString& fileName,
                std::unique_ptr<TNode>& receipt, QString* errorBody) const {
  receipt.reset();
  const bool cheque = kind == TPostKind::Cheque;
  const THttpResponse r = PostPart(url, fileName, stream);
  // A status line that cannot be read is a transport error here, never a
  // success whose body passes for a receipt.
  if (!r.Error.isEmpty()) {
    AddMessage((cheque ? kRequestError : kRequestError + QLatin1Char(' ')) + r.Error);
    return false;
  }
  if (!IsOk(r.Status)) {
    if (cheque) {
      *errorBody = DecodeText(r.Body);
    } else {
      AddMessage(QStringLiteral("Ошибка %1 запроса к УТМ ЕГАИС: ").arg(r.Status) +
                 ExtractUtmError(DecodeText(r.Body)));
    }
    return false;
  }
  std::unique_ptr<TNode> tree = BuildUtmTree("TN_Receipt", r.Body);
  if (!tree) {
    AddMessage(QStringLiteral("Не удалось прочитать ответ УТМ!"));
    return false;
  }
  // error is never read: an answer with only error and ver lacks url and sign.
  if (!tree->TreeValid()) {
    AddMessage((cheque ? QStringLiteral(" ") : QString()) +
               QStringLiteral("Квитанция УТМ ЕГАИС не прошла проверку на соответствие схеме"));
    AddErrorLines(*tree);
    AddMessage(QStringLiteral("Текст квитанции:"));
    AddMessage(DecodeText(r.Body, kShownAnswerBytes));
    return false;
  }
  receipt = std::move(tree);
  return true;
}

bool TUTM::PostXml(const QByteArray& stream, const QString& url, std::unique_ptr<TNode>& receipt,
                   const QString& fileName) const {
  return Post(TPostKind::Document, stream, url, fileName, receipt, nullptr);
}

bool TUTM::SendXml(const QByteArray& stream, const QString& url, QString& replyId, const QString& fileName) const {
  // A document whose parties the register's schema refuses would only come
  // back later as a refusing ticket: it does not go, and the user learns
  // what to fill in.
  if (const QStringList problems = PartyProblems(url.section(QLatin1Char('/'), -1), stream); !problems.isEmpty()) {
    for (const QString& line : problems) AddMessage(line);
    return false;
  }
  std::unique_ptr<TNode> receipt;
  if (!PostXml(stream, url, receipt, fileName)) return false;
  replyId = receipt->GetValue(QStringLiteral("url"));
  return true;
}

bool TUTM::PostCheque(const QByteArray& stream, const QString& url, const QString& fileName,
                      std::unique_ptr<TNode>& receipt, QString& errorBody) const {
  return Post(TPostKind::Cheque, stream, url, fileName, receipt, &errorBody);
}

bool TUTM::ReadHomePage() {
  FsrarId.clear();
  RsaFrom.clear();
  RsaTo.clear();
  GostFrom.clear();
  GostTo.clear();
  const THttpClient http = NewHttpClient();
  const QString base = GetURL(QString());
  QByteArray body;
  if (!GetChecked(http, base, body)) return false;
  QString page = DecodeText(body);
  if (!page.contains(kFsrarMarker)) {
    if (!GetChecked(http, base + QStringLiteral("/home"), body)) return false;
    page = DecodeText(body);
    if (!page.contains(kFsrarMarker)) return false;
  }
  qsizetype at = page.indexOf(kFsrarMarker) + kFsrarMarker.size(), end = at;
  while (end < page.size() && page[end] >= QLatin1Char('0') && page[end] <= QLatin1Char('9')) ++end;
  FsrarId = page.mid(at, end - at);
  // Each block is read from its title on, and the GOST block is looked for
  // after the RSA one.
  auto readBlock = [&page](const QString& title, QString& from, QString& to) {
    const qsizetype start = page.indexOf(title);
    if (start < 0) return;
    page = page.mid(start);
    from = TenAfter(page, QStringLiteral("Действителен с "));
    to = TenAfter(page, QStringLiteral("по "));
  };
  readBlock(QStringLiteral("Сертификат RSA"), RsaFrom, RsaTo);
  readBlock(QStringLiteral("Сертификат ГОСТ"), GostFrom, GostTo);
  return true;
}

QString TUTM::GetFsrarId() {
  if (FsrarId.isEmpty()) ReadHomePage();
  return FsrarId;
}

bool TUTM::GetCertificates(QString& gostFrom, QString& gostTo, QString& rsaFrom, QString& rsaTo) {
  if (FsrarId.isEmpty()) ReadHomePage();
  if (FsrarId.isEmpty()) return false;
  gostFrom = GostFrom;
  gostTo = GostTo;
  rsaFrom = RsaFrom;
  rsaTo = RsaTo;
  return true;
}

// ---------------------------------------------------------------------------
// Text helpers

int GetDocVersion(const QString& text) {
  if (text.contains(QLatin1String("_v4"))) return 4;
  if (text.contains(QLatin1String("_v3"))) return 3;
  if (text.contains(QLatin1String("_v2"))) return 2;
  return 1;
}

qint64 ParseUtmDate(const QString& text) {
  auto number = [&text](qsizetype from, qsizetype count, int& value) {
    if (text.size() < from + count) return false;
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
      const QChar c = text[i];
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
      value = value * 10 + (c.unicode() - '0');
    }
    return true;
  };
  int year = 0, month = 0, day = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day)) return 0;
  const QDate date(year, month, day);
  return date.isValid() ? DateToUnix(date) : 0;
}

QString FormatUtmDate(const QDateTime& date) {
  const QDate d = date.date();
  return Pad(d.year(), 4) + QLatin1Char('-') + Pad(d.month(), 2) + QLatin1Char('-') + Pad(d.day(), 2);
}

QString FormatUtmDateTime(const QDateTime& date) {
  const QTime t = date.time();
  return FormatUtmDate(date) + QLatin1Char('T') + Pad(t.hour(), 2) + QLatin1Char(':') + Pad(t.minute(), 2) +
         QLatin1Char(':') + Pad(t.second(), 2);
}

QString FormatChequeDateTime(const QDateTime& date) {
  const QDate d = date.date();
  const QTime t = date.time();
  return Pad(d.day(), 2) + Pad(d.month(), 2) + Pad(d.year() - 2000, 2) + Pad(t.hour(), 2) + Pad(t.minute(), 2);
}

QString FormatUtmNumber(const QString& text, int decimals) {
  QString s = text;
  s.removeIf(IsDigitGroupBlank);
  qsizetype point = s.indexOf(QLatin1Char('.'));
  if (point < 0) point = s.indexOf(QLatin1Char(','));
  QString whole = point < 0 ? s : s.left(point);
  QString fraction = point < 0 ? QString() : s.mid(point + 1);
  qsizetype zeros = 0;
  while (zeros < whole.size() - 1 && whole[zeros] == QLatin1Char('0')) ++zeros;
  whole.remove(0, zeros);
  if (whole.isEmpty()) whole = QStringLiteral("0");
  if (fraction.size() > decimals)
    fraction.truncate(decimals);
  else
    fraction = fraction.leftJustified(decimals, QLatin1Char('0'));
  const QString result = whole + QLatin1Char('.') + fraction;
  return result == QLatin1String("0.0000") ? QStringLiteral("0.0") : result;
}

QString ExtractUtmError(const QString& body) {
  const QLatin1String open("<error>"), close("</error>");
  const qsizetype from = body.indexOf(open), to = body.indexOf(close);
  if (from < 0 || to < 0) return body;
  return body.mid(from + open.size(), qMax<qsizetype>(0, to - from - open.size()));
}

void RehashMarkIds() {
  TUnitOfWork work;
  // Old and new ids can overlap; a temporary map table lets every table be
  // rewritten by one statement each, so no id is moved twice. The map is
  // filled by SQLite row by row from the marks' own texts: memory stays
  // bounded whatever the count of marks.
  dm->ExecDirect("CREATE TEMP TABLE IF NOT EXISTS mark_rehash(old_id INTEGER PRIMARY KEY, new_id INTEGER)");
  dm->ExecDirect("DELETE FROM mark_rehash");
  {
    TSqlMarkIdFunction markId;
    dm->ExecSQL(
        "INSERT INTO mark_rehash (old_id, new_id) SELECT id, fresh FROM "
        "(SELECT id, upgrade_mark_id(IFNULL(marka,'')) AS fresh FROM new_marks) WHERE fresh IS NOT id",
        false);
  }
  if (dm->GetFirstValue("SELECT 1 FROM mark_rehash LIMIT 1", QString()).isEmpty()) {
    work.Release();
    return;
  }
  static const char* const tables[] = {"sold_marks", "unreadable_marks", "unreg_marks", "marks_f2",
                                       "ttn_marks",  "returned_marks"};
  // A table that holds the new id already keeps that row: the old id's rows
  // go, instead of a second row for the same mark.
  for (const char* t : tables) {
    const SqlArg table = SqlArg::Trusted(QString::fromLatin1(t));
    dm->ExecSQLFmt(
        "DELETE FROM %s WHERE marka IN "
        "(SELECT old_id FROM mark_rehash WHERE new_id IN (SELECT marka FROM %s))",
        {table, table}, false);
    dm->ExecSQLFmt(
        "UPDATE %s SET marka=(SELECT new_id FROM mark_rehash WHERE old_id=marka) "
        "WHERE marka IN (SELECT old_id FROM mark_rehash)",
        {table}, false);
  }
  dm->ExecSQL(
      "DELETE FROM new_marks WHERE id IN "
      "(SELECT old_id FROM mark_rehash WHERE new_id IN (SELECT id FROM new_marks))",
      false);
  dm->ExecSQL(
      "UPDATE new_marks SET id=(SELECT new_id FROM mark_rehash WHERE old_id=id) "
      "WHERE id IN (SELECT old_id FROM mark_rehash)",
      false);
  dm->ExecDirect("DELETE FROM mark_rehash");
  work.Release();
}
