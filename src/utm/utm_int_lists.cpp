// The module's two document lists: reading them, deleting from them, the
// Russian captions of their entries, and the newest rests reply waiting there.
#include "core/datamodule.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

struct TCaption {
  const char* key;
  const char* caption;
};

// Searched in order; the first key found in the URL wins, so the order of
// rows matters (queryform2history before queryform2).
const TCaption kQueryCaptions[] = {
    {"queryclients_v2", "Контрагент"},
    {"replyclient_v2", "Контрагент"},
    {"queryap", "Товар"},
    {"replyap_v2", "Товар"},
    {"replyap", "Товар"},
    {"queryrests_v2", "Остатки (регистр 1)"},
    {"replyrests_v2", "Остатки (регистр 1)"},
    {"queryrestsshop_v2", "Остатки (регистр 2)"},
    {"replyrestsshop_v2", "Остатки (регистр 2)"},
    {"queryforma", "Справка 1"},
    {"replyforma", "Справка 1"},
    {"queryformb", "Справка 2"},
    {"replyformb", "Справка 2"},
    {"queryform2history", "Движения"},
    {"replyhistform2", "Движения"},
    {"queryform1", "Справка 1"},
    {"replyform1", "Справка 1"},
    {"queryform2", "Справка 2"},
    {"replyform2", "Справка 2"},
    {"querybarcode", "Марки"},
    {"replybarcode", "Марки"},
    {"replynattn", "ТТН без ответа"},
    {"ticket", "Квитанция"},
    {"queryhistoryrestshop", "Движения в регистрах"},
    {"replyhistoryshop", "Движения в регистрах"},
    {"queryrestbcode", "Остатки марок"},
    {"replyrestbcode", "Остатки марок"},
    {"querywriteoffcheque", "Статистика чеков"},
    {"replywriteoffcheque", "Статистика чеков"},
};

const TCaption kIncomingCaptions[] = {
    {"ttnhistoryf2reg", "История движения формы 2"},
    {"waybill_v3", "ТТН"},
    {"waybill_v4", "ТТН"},
    {"waybillticket", "Квитанция к ТТН"},
    {"ticket", "Квитанция"},
    {"form2reginfo", "Справка 2"},
    {"waybillact", "Акт поставщика"},
    {"requestrepealwb", "Отзыв ТТН"},
};

// The queries we send and the register's replies to them; what
// DeleteQueryDocuments clears from the two lists.
const char* const kQueryKinds[] = {
    "queryrests_v2", "queryrestsshop_v2", "queryap",         "queryap_v2",        "querypartner",
    "queryforma",    "queryformb",        "queryform1",      "queryform2",        "queryform2history",
    "querynattn",    "querybarcode",      "queryclients_v2", "queryhistoryrestshop", "queryrestbcode",
    "querywriteoffcheque",
};
const char* const kReplyKinds[] = {
    "replyrests_v2", "replyrestsshop_v2", "replyap",        "replyap_v2",       "replypartner",
    "replyforma",    "replyformb",        "replyform1",     "replyform2",       "replyhistform2",
    "replynattn",    "replybarcode",      "replyclient_v2", "replyhistoryshop", "replyrestbcode",
    "replywriteoffcheque",
};

template <size_t N>
QString Caption(const TCaption (&table)[N], const QString& url) {
  const QString lower = UtmLower(url);
  for (const TCaption& c : table)
    if (lower.contains(QLatin1String(c.key))) return QString::fromUtf8(c.caption);
  return QString();
}

template <size_t N>
bool ContainsAny(const QString& url, const char* const (&keys)[N]) {
  const QString lower = UtmLower(url);
  for (const char* k : keys)
    if (lower.contains(QLatin1String(k))) return true;
  return false;
}

// The url elements of a list answer, in document order.
QList<const TNode*> Urls(const TNode& list) {
  QList<const TNode*> urls;
  for (const auto& child : list.Children)
    if (SameNodeName(child->Name, QStringLiteral("url"))) urls.append(child.get());
  return urls;
}

}  // namespace

QString UtmLower(const QString& text) {
  QString s = text;
  for (QChar& c : s)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
  return s;
}

QList<const TNode*> UtmListUrls(const TNode& list) { return Urls(list); }

bool TUTM::GetOutList(std::unique_ptr<TNode>& list) const {
  return GetNode(GetURL(QStringLiteral("opt/out")), "TN_Reply", list);
}

bool TUTM::GetInList(std::unique_ptr<TNode>& list) const {
  return GetNode(GetURL(QStringLiteral("opt/in")), "TN_Reply", list);
}

bool TUTM::DeleteListed(const std::unique_ptr<TNode>& list, const std::function<bool(const TNode&)>& take) const {
  bool ok = true;
  for (const TNode* url : Urls(*list))
    if (take(*url) && !DeleteDocument(url->Text)) ok = false;
  return ok;
}

bool TUTM::DeleteAllDocuments() const {
  bool ok = true;
  const auto all = [](const TNode&) { return true; };
  std::unique_ptr<TNode> list;
  if (GetInList(list)) ok = DeleteListed(list, all) && ok;
  if (GetOutList(list)) ok = DeleteListed(list, all) && ok;
  return ok;
}

bool TUTM::DeleteQueryDocuments() const {
  bool ok = true;
  std::unique_ptr<TNode> list;
  if (GetInList(list)) ok = DeleteListed(list, [](const TNode& url) { return ContainsAny(url.Text, kQueryKinds); }) && ok;
  if (GetOutList(list)) ok = DeleteListed(list, [](const TNode& url) { return ContainsAny(url.Text, kReplyKinds); }) && ok;
  return ok;
}

bool TUTM::DeleteByReplyId(const QString& replyId) const {
  const auto same = [&replyId](const TNode& url) { return url.GetValue(QStringLiteral("replyId")) == replyId; };
  std::unique_ptr<TNode> list;
  if (!GetInList(list)) return false;
  bool ok = DeleteListed(list, same);
  if (GetOutList(list)) ok = DeleteListed(list, same) && ok;
  return ok;
}

QString TUTM::GetQueryCaption(const QString& url) { return Caption(kQueryCaptions, url); }

QString TUTM::GetDocCaption(const QString& url) {
  const QString caption = GetQueryCaption(url);
  return caption.isEmpty() ? Caption(kIncomingCaptions, url) : caption;
}

qint64 TUTM::FindLastRestsReply(std::unique_ptr<TNode>& node, bool shop) const {
  node.reset();
  std::unique_ptr<TNode> list;
  if (!GetOutList(list)) return -1;
  const QLatin1String kind = shop ? QLatin1String("replyrestsshop_v2") : QLatin1String("replyrests_v2");
  // From the end of the list: of replies whose queries went out at the same
  // second, the one listed last wins.
  const QList<const TNode*> urls = Urls(*list);
  qint64 best = -1;
  QString bestUrl;
  for (qsizetype i = urls.size() - 1; i >= 0; --i) {
    if (!UtmLower(urls[i]->Text).contains(kind)) continue;
    const QString replyId = UtmLower(urls[i]->GetValue(QStringLiteral("replyId")));
    const QString sent = dm->GetFirstValueFmt("SELECT date FROM utm_queries WHERE id=\"%s\"", {replyId}, QString());
    bool isNumber = false;
    qint64 time = sent.trimmed().toLongLong(&isNumber);
    if (!isNumber) time = 0;
    if (time > best) {
      best = time;
      bestUrl = urls[i]->Text;
    }
  }
  if (best < 0) return -1;
  RegisterUtmReplyNodes();
  if (!GetNode(bestUrl, "TN_RESTS", node)) return -1;
  return best;
}
