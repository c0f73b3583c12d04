/*
 * Looks up products by barcode or alcohol code and leaves the answer in the static EAN or ALCO. A
 * barcode goes to the cache first, then to the vendor, then to GEPIR and last to the outside
 * service, stopping at the first that knows it; an alcohol code has only its cache and the vendor.
 * Each source clears the shared result at the start and fills it only after the whole reply has
 * passed its checks. FindByBarcode and FindByAlccode add the caching and turn exceptions into
 * False.
 */
#include "refbooks/gepir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

#include "core/http.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "services/vendor_client.h"

// One result shared by all callers: the next lookup overwrites it, so copy what is needed before
// asking again.
TEAN TGepir::EAN;
TALCO TGepir::ALCO;

// An empty password is stored as an empty value instead of being encrypted, so clearing it really
// empties the setting.
void SetGepirPassword(const QString& password) {
  TSettings::SetValue(kSettingGepirPassword, password.isEmpty() ? QString() : ProtectSecret(password));
}
QString GetGepirPassword() { return UnprotectSecret(TSettings::GetValue(kSettingGepirPassword)); }

void SetBarcodeServiceToken(const QString& token) {
  TSettings::SetValue(kSettingBarcodeServiceToken, token.isEmpty() ? QString() : ProtectSecret(token));
}
QString GetBarcodeServiceToken() { return UnprotectSecret(TSettings::GetValue(kSettingBarcodeServiceToken)); }

// Describes the reply tree that FindOnGepir1C walks. The class names are repeated there as
// strings, so a renamed class must be changed in both places.
void RegisterGepirNodes() {
  using namespace nodeschema;
  RegisterNodeSchema("gepir", {
      {"TN_1C_GTIN", {Child("Member", "TN_1C_GTIN.MEMBER")}},
      {"TN_1C_GTIN.MEMBER", {ElemOpt("GlobalLocationNumber"), Child("NumberOfItems", "TN_1C_GTIN.ITEMS")}},
      {"TN_1C_GTIN.ITEMS", {Attr("Value"), ChildOpt("Item", "TN_1C_GTIN.ITEM")}},
      {"TN_1C_GTIN.ITEM", {Elem("ItemName"), Elem("ItemSpec"), Elem("ItemQuantity")}},
  });
}

namespace {

// The pattern has to cover the whole text. With "[0-9]{13}" neither 12 nor 14 digits pass.
bool Matches(const QString& text, const char* pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern))).match(text).hasMatch();
}

// A member read as text: a string, or a number written plainly.
bool TextMember(const QJsonObject& o, const char* name, QString& out) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (v.isString()) {
    out = v.toString();
    return true;
  }
  if (v.isDouble()) {
    const double d = v.toDouble();
    // Whole numbers go through qint64 because QString::number(double) keeps six significant
    // digits: the 13-digit 4601234567890 would become 4.60123e+12. Below 1e15 a double holds every
    // integer exactly. A fraction such as 0.5 is written as "0.5".
    out = (std::floor(d) == d && std::fabs(d) < 1e15) ? QString::number(qint64(d)) : QString::number(d);
    return true;
  }
  // A missing member, null, a boolean, an array or an object is refused, and out keeps its value.
  return false;
}

bool StringMember(const QJsonObject& o, const char* name, QString& out) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (!v.isString()) return false;
  out = v.toString();
  return true;
}

// An integral number within 32 bits.
bool IntMember(const QJsonObject& o, const char* name, int& out) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  // The range is tested before the cast, since converting a double that doesn't fit into int is
  // undefined. 2.5 and 3000000000 are both refused.
  if (std::floor(d) != d || d < -2147483648.0 || d > 2147483647.0) return false;
  out = int(d);
  return true;
}

// The reply's JSON object; False for a failed request or anything else.
bool ReplyObject(const THttpResponse& r, QJsonObject& o) {
  if (!r.Success() || r.Body.isEmpty()) return false;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(r.Body, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
  o = doc.object();
  return true;
}

// Only the JSON value true counts; 1 or the string "true" does not.
bool VendorSuccess(const QJsonObject& o) {
  const QJsonValue v = o.value(QLatin1String("success"));
  return v.isBool() && v.toBool();
}

// To be called before the request is sent, as the limit applies while the client reads the body.
void LimitReply(THttpClient& http) { http.MaxBodySize = kLookupReplyMaxBody; }

// The last Item of the nodes of one name under parent.
const TNode* LastChild(const TNode& parent, const QString& className) {
  // Goes through all children without stopping, so a later match replaces an earlier one. The
  // pointer belongs to the parent's tree and is valid only as long as that tree; null means no
  // such child.
  const TNode* last = nullptr;
  for (const auto& child : parent.Children)
    if (child->ClassName() == className) last = child.get();
  return last;
}

}  // namespace

// The list is created on the first call and handed out by reference, so callers work on the cache
// itself.
QList<TEAN>& TGepir::BarcodeCache() {
  static QList<TEAN> cache;
  return cache;
}

QList<TALCO>& TGepir::AlccodeCache() {
  static QList<TALCO> cache;
  return cache;
}

// Empties the caches only; EAN and ALCO keep the last answer.
void TGepir::ClearCaches() {
  BarcodeCache().clear();
  AlccodeCache().clear();
}

// Asks the vendor by organisation and barcode. The answer is gathered in a local TEAN and copied
// to EAN at the end, so a reply that breaks off halfway leaves EAN empty and not half filled.
bool TGepir::FindOnVendor(const QString& code) {
  EAN = TEAN();
  TVendorClient vendor(LongReadTimeout);
  LimitReply(vendor.Http());
  QJsonObject o;
  if (!ReplyObject(vendor.Get(QStringLiteral("/ean/to_zorny"),
                              {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()}, {QStringLiteral("ean"), code}}),
                   o) ||
      !VendorSuccess(o))
    return false;
  TEAN e;
  e.ean = code;
  int mark = 0;
  // All six members must be present with a fitting type, or the whole reply is dropped. Empty
  // strings are accepted.
  if (!TextMember(o, "name", e.name) || !TextMember(o, "brand", e.brand) || !TextMember(o, "gln", e.gln) ||
      !TextMember(o, "net_content", e.net_content) || !IntMember(o, "source", e.source) ||
      !IntMember(o, "mark", mark))
    return false;
  e.mark = mark == 1;
  EAN = e;
  return true;
}

// Builds the request as text. The three values are escaped, so characters such as & or < can't
// break the document.
QByteArray TGepir::GepirRequest(const QString& gln, const QString& password, const QString& code) {
  QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><RequestBASE460 version=\"1.0\">"
                               "<SenderIdentification><GlobalLocationNumber>") +
                EscapeXml(gln) + QStringLiteral("</GlobalLocationNumber><Password>") + EscapeXml(password) +
                QStringLiteral("</Password></SenderIdentification><Query>SearchByGTIN</Query><Param>") +
                EscapeXml(code) + QStringLiteral("</Param></RequestBASE460>");
  // Line breaks are removed from the finished document, including any that came in with a value.
  xml.remove(QLatin1Char('\r'));
  xml.remove(QLatin1Char('\n'));
  return xml.toUtf8();
}

// Checks the settings before anything is sent: the host must be an http or https address, the GLN
// 13 digits and the password 9 digits. Otherwise the source just counts as having no answer.
bool TGepir::FindOnGepir1C(const QString& code) {
  EAN = TEAN();
  const QString host = TSettings::GetValue(kSettingGepirHost).trimmed();
  const QString gln = TSettings::GetValue(kSettingGepirGln).trimmed();
  const QString password = GetGepirPassword();
  const QUrl base(host);
  if (host.isEmpty() || !base.isValid() || base.host().isEmpty() ||
      (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")) ||
      !Matches(gln, "[0-9]{13}") || !Matches(password, "[0-9]{9}"))
    return false;
  // The node classes must be known before CreateFromBlob below parses the reply by class name.
  RegisterGepirNodes();

  THttpClient http;
  TSettings::ApplyProxy(http.Proxy);
  // The body carries the sender's password, so it is not sent on to an address named by a
  // redirect.
  http.FollowRedirects = false;
  http.ReadTimeout = ShortReadTimeout;
  http.ConnectTimeout = ShortReadTimeout;
  LimitReply(http);
  http.Headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("1C+Enterprise/8.3")));
  // Slashes at the end of the setting are cut off, so the path appended below doesn't begin with a
  // double slash.
  QString url = host;
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  const THttpResponse r =
      http.Post(url + QStringLiteral("/1c/1c.asp"), GepirRequest(gln, password, code), "application/octet-stream");
  if (!r.Success() || r.Body.isEmpty()) return false;

  std::unique_ptr<TNode> root;
  try {
    root = TNode::CreateFromBlob("TN_1C_GTIN", r.Body, false, false);
  } catch (...) {
    return false;
  }
  if (!root || !root->TreeValid()) return false;
  const TNode* member = LastChild(*root, QStringLiteral("TN_1C_GTIN.MEMBER"));
  if (!member) return false;
  const QString memberGln = member->GetValue(QStringLiteral("GlobalLocationNumber"));
  bool found = false;
  TEAN e;
  // Each group of items that holds an Item starts e anew, so the last such group wins. With three
  // groups of which the third is empty, the answer comes from the second.
  for (const auto& items : member->Children) {
    if (items->ClassName() != QLatin1String("TN_1C_GTIN.ITEMS")) continue;
    const TNode* item = LastChild(*items, QStringLiteral("TN_1C_GTIN.ITEM"));
    if (!item) continue;
    e = TEAN();
    e.ean = code;
    // The product name is taken from ItemSpec and the brand from ItemName, not the other way
    // round. The same text serves as name and translit_name.
    e.name = item->GetValue(QStringLiteral("ItemSpec"));
    e.translit_name = e.name;
    e.gln = memberGln;
    e.brand = item->GetValue(QStringLiteral("ItemName"));
    e.net_content = item->GetValue(QStringLiteral("ItemQuantity"));
    e.source = 0;
    found = true;
  }
  if (found) EAN = e;
  return found;
}

// Asks a service that gives only a name, so gln, brand and net_content stay empty. The token must
// be B followed by 30 digits; in that form it can go into the address without percent-encoding.
bool TGepir::FindOnOutsideService(const QString& code) {
  EAN = TEAN();
  const QString address = TSettings::GetValue(kSettingBarcodeServiceUrl).trimmed();
  const QString token = GetBarcodeServiceToken();
  const QUrl base(address);
  if (address.isEmpty() || !base.isValid() || base.host().isEmpty() ||
      (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")) ||
      !Matches(token, "B[0-9]{30}"))
    return false;

  THttpClient http;
  TSettings::ApplyProxy(http.Proxy);
  http.ReadTimeout = LongReadTimeout;
  http.ConnectTimeout = LongReadTimeout;
  LimitReply(http);
  QString url = address;
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  // The code is one path segment whatever it holds.
  url += QStringLiteral("/api/card/name/") + QString::fromLatin1(QUrl::toPercentEncoding(code)) +
         QLatin1Char('/') + token;
  QJsonObject o;
  if (!ReplyObject(http.Get(url), o)) return false;
  int status = 0;
  // The reply carries a status of its own, which must be 200 in addition to the success of the
  // HTTP request.
  if (!IntMember(o, "status", status) || status != 200) return false;
  const QJsonValue names = o.value(QLatin1String("names"));
  if (!names.isArray() || names.toArray().isEmpty()) return false;
  const QJsonValue first = names.toArray().first();
  if (!first.isString()) return false;
  const QString name = first.toString();
  // Only the first name is looked at. A blank one or the exact word "РЕЗЕРВ" is no product name,
  // and the later names are not tried.
  if (name.trimmed().isEmpty() || name == QStringLiteral("РЕЗЕРВ")) return false;
  TEAN e;
  e.ean = code;
  e.name = name;
  e.source = 4;
  EAN = e;
  return true;
}

// Sends whatever EAN holds at the moment, so it must run right after a successful lookup and
// before the next one. The mark flag is not sent.
void TGepir::UploadToVendor() {
  TVendorClient vendor(LongReadTimeout);
  LimitReply(vendor.Http());
  (void)vendor.PostForm(QStringLiteral("/ean/from_zorny"), {},
                        {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()},
                         {QStringLiteral("ean"), EAN.ean},
                         {QStringLiteral("source"), QString::number(EAN.source)},
                         {QStringLiteral("name"), EAN.name},
                         {QStringLiteral("translit_name"), EAN.translit_name},
                         {QStringLiteral("gln"), EAN.gln},
                         {QStringLiteral("brand"), EAN.brand},
                         {QStringLiteral("net_content"), EAN.net_content},
                         {QStringLiteral("last_update"), EAN.last_update}});
}

// A barcode found once in this run is answered from memory without any request. Codes are compared
// as text, so the same number with a leading zero is a separate entry.
bool TGepir::FindByBarcode(const QString& code) {
  for (const TEAN& e : BarcodeCache())
    if (e.ean == code) {
      EAN = e;
      return true;
    }
  try {
    bool found = FindOnVendor(code);
    if (!found) {
      // The outside service is asked only if GEPIR found nothing, because || stops at the first
      // True.
      found = FindOnGepir1C(code) || FindOnOutsideService(code);
      // The vendor learns what the other sources told; its reply changes nothing.
      if (found) UploadToVendor();
    }
    if (!found) return false;
    // Only found products are remembered, so an unknown barcode is asked for again on every call.
    BarcodeCache().append(EAN);
    return true;
  } catch (...) {
    // A source that fails in an unforeseen way has no answer either.
    return false;
  }
}

// Works like FindByBarcode but with the vendor as its only source, so a miss there is final and
// nothing is uploaded.
bool TGepir::FindByAlccode(const QString& alccode) {
  for (const TALCO& a : AlccodeCache())
    if (a.alccode == alccode) {
      ALCO = a;
      return true;
    }
  try {
    ALCO = TALCO();
    TVendorClient vendor(LongReadTimeout);
    LimitReply(vendor.Http());
    QJsonObject o;
    if (!ReplyObject(vendor.Get(QStringLiteral("/ean/alco_to_zorny"), {{QStringLiteral("uuid"), TVendorClient::OrgUuidText()},
                                                                        {QStringLiteral("alcode"), alccode}}),
                     o) ||
        !VendorSuccess(o))
      return false;
    TALCO a;
    a.alccode = alccode;
    int packed = 0;
    // The members are read more strictly than for barcodes: a strength sent as the number 40
    // instead of the string "40" makes the whole reply count as not found. Only packed has to be a
    // number, and any value but 1 means false.
    if (!StringMember(o, "name", a.name) || !StringMember(o, "volume", a.volume) || !StringMember(o, "vid", a.vid) ||
        !StringMember(o, "abv", a.abv) || !IntMember(o, "packed", packed) ||
        !StringMember(o, "producer_id", a.producer_id) || !StringMember(o, "producer_inn", a.producer_inn) ||
        !StringMember(o, "producer_kpp", a.producer_kpp) || !StringMember(o, "producer_name", a.producer_name))
      return false;
    a.packed = packed == 1;
    ALCO = a;
    // Reached only with a complete answer, so the cache holds no partial entries.
    AlccodeCache().append(a);
    return true;
  } catch (...) {
    return false;
  }
}
