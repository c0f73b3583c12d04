// The module's two document lists: reading them, deleting from them, the
// Russian captions of their entries, and the newest rests reply waiting there.
#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// The caption of the first key found in the URL, the families in order.
QString Caption(std::vector<TUtmCaption> TUtmDocFamily::*table, const QString& url) {
  const QString lower = UtmLower(url);
  for (const TUtmDocFamily* family : UtmDocFamilies())
    for (const TUtmCaption& c : family->*table)
      if (lower.contains(QLatin1String(c.Key))) return QString::fromUtf8(c.Caption);
  return QString();
}

// Whether the URL is of a query the families post (reply false) or of the
// reply to one (reply true).
bool IsQueryDocument(const QString& url, bool reply) {
  const QString lower = UtmLower(url);
  for (const TUtmDocFamily* family : UtmDocFamilies())
    for (const TUtmQueryKind& k : family->Queries) {
      const char* type = reply ? k.ReplyType : k.Type;
      if (type && lower.contains(UtmLower(QString::fromLatin1(type)))) return true;
    }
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

bool TUTM::DeleteListed(const std::function<bool(const TNode&)>& takeIn,
                        const std::function<bool(const TNode&)>& takeOut) const {
  // A list the module did not give is a failure, not an empty list: its
  // documents are still there, and a caller deleting its own records with
  // them must keep those.
  bool ok = true;
  for (const bool in : {true, false}) {
    std::unique_ptr<TNode> list;
    if (!(in ? GetInList(list) : GetOutList(list))) {
      ok = false;
      continue;
    }
    for (const TNode* url : Urls(*list))
      if ((in ? takeIn : takeOut)(*url) && !DeleteDocument(url->Text)) ok = false;
  }
  return ok;
}

bool TUTM::DeleteAllDocuments() const {
  const auto all = [](const TNode&) { return true; };
  return DeleteListed(all, all);
}

bool TUTM::DeleteQueryDocuments() const {
  return DeleteListed([](const TNode& url) { return IsQueryDocument(url.Text, false); },
                      [](const TNode& url) { return IsQueryDocument(url.Text, true); });
}

bool TUTM::DeleteByReplyId(const QString& replyId) const {
  // A document without a replyId carries none: no id names no document.
  if (replyId.isEmpty()) return true;
  const auto same = [&replyId](const TNode& url) { return url.GetValue(QStringLiteral("replyId")) == replyId; };
  return DeleteListed(same, same);
}

QString TUTM::GetQueryCaption(const QString& url) { return Caption(&TUtmDocFamily::QueryCaptions, url); }

QString TUTM::GetDocCaption(const QString& url) {
  const QString caption = GetQueryCaption(url);
  return caption.isEmpty() ? Caption(&TUtmDocFamily::Captions, url) : caption;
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

bool TUTM::OfferLastRests(bool shop, std::unique_ptr<TNode>& node, const TRestsOffer& offer) {
  const auto query = [&] {
    if (shop ? QueryRestsReg2() : QueryRestsReg1())
      ShowMsg(QStringLiteral("Запрос отправлен. Результат запроса можно видеть на закладке Запросы в ЕГАИС. "
                             "Повторите операцию после получения ответа от ЕГАИС!"));
    else if (offer.FailureWithLog)
      ShowMessages(QStringLiteral("Не удалось отправить запрос!"));
    else
      ShowMsg(QStringLiteral("Не удалось отправить запрос!"));
  };
  if (FindLastRestsReply(node, shop) == -1 || !node) {
    node.reset();
    if (AskYesNo(offer.NoRests)) query();
    return false;
  }
  const QString date = utmdoc::ValueAt(node.get(), shop ? QStringLiteral("ns:Document/ns:ReplyRestsShop_v2/rst:RestsDate")
                                                         : QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:RestsDate"));
  if (AskYesNo(QStringLiteral("Обнаружены остатки регистра %1 по состоянию на ").arg(shop ? 2 : 1) +
               FormatXmlDateTime(date) + offer.Use))
    return true;
  node.reset();
  if (!offer.QueryAgain.isEmpty() && AskYesNo(offer.QueryAgain)) query();
  return false;
}

bool TUTM::AskRestsReg1(std::unique_ptr<TNode>& node) {
  return OfferLastRests(false, node,
                        {QStringLiteral(". Использовать эти остатки?"),
                         QStringLiteral("Нет остатков регистра 1. Сделать запрос остатков?"),
                         QStringLiteral("Сделать запрос текущих остатков регистра 1?")});
}

bool TUTM::AskRestsReg2(std::unique_ptr<TNode>& node) {
  return OfferLastRests(true, node,
                        {QStringLiteral(". Использовать эти остатки?"),
                         QStringLiteral("Нет остатков регистра 2. Сделать запрос остатков?"),
                         QStringLiteral("Сделать запрос текущих остатков регистра 2?")});
}
