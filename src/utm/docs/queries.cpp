// The queries we send to the register: each a small document posted to the
// module, whose answer comes later in opt/out under the query's replyId;
// the query of marks is answered at once. The family also names what the
// document lists show and clear of them.
#include <QSet>
#include <iterator>

#include "core/datamodule.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_envelope.h"
#include "utm/utm_int.h"

namespace {

// Every query we post, declared once: each post below takes its type from
// here, and the descriptor hands the same table to TUTM::DeleteQueryDocuments,
// so what the queries tab sends and what its "Удалить все" clears cannot part.
enum TSentQuery {
  qkAP,
  qkAP_v2,
  qkClients,
  qkRests,
  qkRestsShop,
  qkFormF1,
  qkFormF2,
  qkForm2History,
  qkNATTN,
  qkBarcode,
  qkHistoryRestShop,
  qkRestBCode,
  qkWriteOffCheque,
  qkFilter,
  qkResendDoc,
  qkCount
};

constexpr TUtmQueryKind kSentQueries[] = {
    {"QueryAP", "ReplyAP"},
    {"QueryAP_v2", "ReplyAP_v2"},
    {"QueryClients_v2", "ReplyClient_v2"},
    {"QueryRests_v2", "ReplyRests_v2"},
    {"QueryRestsShop_v2", "ReplyRestsShop_v2"},
    {"QueryFormF1", "ReplyForm1"},
    {"QueryFormF2", "ReplyForm2"},
    {"QueryForm2History", "ReplyHistForm2"},
    {"QueryNATTN", "ReplyNATTN"},
    {"QueryBarcode", "ReplyBarcode"},
    {"QueryHistoryRestShop", "ReplyHistoryShop"},
    {"QueryRestBCode", "ReplyRestBCode"},
    {"QueryWriteOffCheque", "ReplyWriteOffCheque"},
    // Answered at once, in the receipt.
    {"QueryFilter", nullptr},
    // Answered by the waybill itself, which is no reply to delete.
    {"QueryResendDoc", nullptr},
};
static_assert(std::size(kSentQueries) == qkCount);

// Queries of earlier versions, whose replies may still wait in the module.
constexpr TUtmQueryKind kEarlierQueries[] = {
    {"QueryPartner", "ReplyPartner"},
    {"QueryFormA", "ReplyFormA"},
    {"QueryFormB", "ReplyFormB"},
};

QString TypeOf(TSentQuery kind) { return QString::fromLatin1(kSentQueries[kind].Type); }

struct TQueryParam {
  QString Name, Value;
};

// The document of a query of parameters: its element holds one
// qp:Parameters, or is written empty without parameters.
QByteArray ParamsQuery(const QString& type, const QString& fsrarId, const QList<TQueryParam>& params) {
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, type, fsrarId);
  const QString element = QStringLiteral("ns:") + type;
  if (params.isEmpty()) {
    xml.WriteEmptyNode(element, {}, {});
  } else {
    xml.OpenNode(element);
    xml.OpenNode(QStringLiteral("qp:Parameters"));
    for (const TQueryParam& p : params) {
      xml.OpenNode(QStringLiteral("qp:Parameter"));
      xml.WriteNode(QStringLiteral("qp:Name"), p.Name);
      xml.WriteNode(QStringLiteral("qp:Value"), p.Value);
      xml.Close(QStringLiteral("qp:Parameter"));
    }
  }
  xml.Close(QStringLiteral("ns:Documents"));
  return xml.Bytes();
}

// A query of form records: its element holds qf:FormRegId.
QByteArray FormQuery(const QString& type, const QString& fsrarId, const QString& regId) {
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, type, fsrarId);
  xml.OpenNode(QStringLiteral("ns:") + type);
  xml.WriteNode(QStringLiteral("qf:FormRegId"), regId);
  xml.Close(QStringLiteral("ns:Documents"));
  return xml.Bytes();
}

// Posted to opt/in/<type>; the file name is the type's own unless given.
bool Send(TUTM& utm, TSentQuery kind, const QByteArray& doc, QString& replyId, const QString& fileName = QString()) {
  const QString type = TypeOf(kind);
  return utm.SendXml(doc, utm.GetURL(QStringLiteral("opt/in/") + type), replyId,
                     fileName.isEmpty() ? type + QStringLiteral(".xml") : fileName);
}

bool SendParams(TUTM& utm, TSentQuery kind, const QList<TQueryParam>& params, QString& replyId,
                const QString& fileName = QString()) {
  return Send(utm, kind, ParamsQuery(TypeOf(kind), utm.GetFsrarId(), params), replyId, fileName);
}

bool SendForm(TUTM& utm, TSentQuery kind, const QString& regId, QString& replyId) {
  return Send(utm, kind, FormQuery(TypeOf(kind), utm.GetFsrarId(), regId), replyId);
}

QList<TQueryParam> MonthParams(const QString& alcCode, const QDate& date) {
  return {{QStringLiteral("АЛККОД"), alcCode},
          {QStringLiteral("МЕСЯЦ"), QString::number(date.month())},
          {QStringLiteral("ГОД"), QString::number(date.year())}};
}

// The document of the query of marks, or of its stored result (ReplyFilter
// with result first): one bc per non-empty mark, "-" before those named.
QByteArray FilterDocument(const QString& fsrarId, const QStringList& marks, bool reply, const QSet<QString>& named) {
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, TypeOf(qkFilter), fsrarId);
  xml.OpenNode(reply ? QStringLiteral("ns:ReplyFilter") : QStringLiteral("ns:QueryFilter"));
  if (reply) xml.WriteEmptyNode(QStringLiteral("result"), {}, {});
  for (const QString& mark : marks)
    if (!mark.isEmpty())
      xml.WriteNode(QStringLiteral("bc"), named.contains(mark) ? QStringLiteral("-") + mark : mark);
  xml.Close(QStringLiteral("ns:Documents"));
  return xml.Bytes();
}

// The marks a ReplyFilter names, in document order.
QStringList FilteredMarks(const TNode& reply) {
  QStringList marks;
  if (const TNode* rf = reply.FindNode(QStringLiteral("Document/ReplyFilter")))
    for (const auto& c : rf->Children)
      if (SameNodeName(c->Name, QStringLiteral("bc"))) marks.append(c->Text);
  return marks;
}

// The queries sent, for the EGAIS page.
void RegisterQueryLists() {
  Tdm::AddListQueries([](Tdm& db) { AddUtmListQuery(db, ListName::sqUTMqueries, "dsUTMqueries", {}, nullptr); });
}

}  // namespace

bool TUTM::SendQueryAPByInn(const QString& inn, QString& replyId) {
  return SendParams(*this, qkAP_v2, {{QStringLiteral("ИНН"), inn}}, replyId);
}

bool TUTM::SendQueryAPByCode(const QString& alcCode, QString& replyId) {
  return SendParams(*this, qkAP_v2, {{QStringLiteral("КОД"), alcCode}}, replyId);
}

bool TUTM::SendQueryAP(const QString& alcCode, QString& replyId) {
  return SendParams(*this, qkAP, {{QStringLiteral("КОД"), alcCode}}, replyId,
                    QStringLiteral("QueryAPSingle.xml"));
}

bool TUTM::SendQueryRests(QString& replyId) { return SendParams(*this, qkRests, {}, replyId); }

bool TUTM::SendQueryRestsShop(QString& replyId) {
  return SendParams(*this, qkRestsShop, {}, replyId, QStringLiteral("QueryParameters.xml"));
}

bool TUTM::SendQueryFormF1(const QString& regId, QString& replyId) { return SendForm(*this, qkFormF1, regId, replyId); }

bool TUTM::SendQueryFormF2(const QString& regId, QString& replyId) { return SendForm(*this, qkFormF2, regId, replyId); }

bool TUTM::SendQueryForm2History(const QString& f2RegId, QString& replyId) {
  return SendParams(*this, qkForm2History, {{QStringLiteral("RFB"), f2RegId}}, replyId);
}

bool TUTM::SendQueryClients(const QString& name, const QString& value, QString& replyId) {
  return SendParams(*this, qkClients,
                    {{name, value}, {QStringLiteral("ДАТА"), FormatUtmDate(Now())}}, replyId);
}

bool TUTM::SendQueryWriteOffCheque(const QString& alcCode, QString& replyId, const QDate& date) {
  return SendParams(*this, qkWriteOffCheque, MonthParams(alcCode, date), replyId);
}

bool TUTM::SendQueryHistoryRestShop(const QString& alcCode, QString& replyId, const QDate& date) {
  return SendParams(*this, qkHistoryRestShop, MonthParams(alcCode, date), replyId);
}

bool TUTM::SendQueryRestBCode(const QString& f2RegId, QString& replyId) {
  return SendParams(*this, qkRestBCode, {{QStringLiteral("ФОРМА2"), f2RegId}}, replyId);
}

bool TUTM::SendQueryNATTN(QString& replyId) {
  return SendParams(*this, qkNATTN, {{QStringLiteral("КОД"), GetFsrarId()}}, replyId);
}

bool TUTM::SendQueryResendDoc(const QString& wbRegId) {
  const QString type = TypeOf(qkResendDoc);
  const QByteArray doc = ParamsQuery(type, GetFsrarId(), {{QStringLiteral("WBREGID"), wbRegId}});
  // The answer is the waybill itself, later: only whether the module took it counts.
  return PostPart(GetURL(QStringLiteral("opt/in/") + type), type + QStringLiteral(".xml"), doc).Success();
}

bool TUTM::SendQueryBarcode(const QStringList& marks, QString& replyId) {
  const int number = TSettings::GetInt(kSettingQueryBarcodeNum, 0) + 1;
  const QString type = TypeOf(qkBarcode);
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, type, GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:QueryBarcode"));
  xml.WriteNode(QStringLiteral("bk:QueryNumber"), QString::number(number));
  xml.WriteNode(QStringLiteral("bk:Date"), FormatUtmDateTime(Now()));
  xml.OpenNode(QStringLiteral("bk:Marks"));
  for (qsizetype i = 0; i < marks.size(); ++i) {
    const QString& mark = marks[i];
    // Filed before the answer, which fills in the mark for the number.
    StoreUnreadableMark(mark, QString());
    xml.OpenNode(QStringLiteral("bk:Mark"));
    xml.WriteNode(QStringLiteral("bk:Identity"), QString::number(i + 1));
    xml.WriteNode(QStringLiteral("bk:Type"), mark.left(3));
    xml.WriteNode(QStringLiteral("bk:Rank"), mark.mid(4, 3));
    xml.WriteNode(QStringLiteral("bk:Number"), mark.mid(7));
    xml.Close(QStringLiteral("bk:Mark"));
  }
  xml.Close(QStringLiteral("ns:Documents"));
  if (!Send(*this, qkBarcode, xml.Bytes(), replyId)) return false;
  TSettings::SetInt(kSettingQueryBarcodeNum, number);
  return true;
}

bool TUTM::SendQueryBarcodeMark(const QString& mark) {
  QString replyId;
  return SendQueryBarcode({mark}, replyId);
}

bool TUTM::SendQueryFilter(const QStringList& marks, QString& errorText, std::unique_ptr<TNode>& reply) {
  reply.reset();
  const QByteArray doc = FilterDocument(GetFsrarId(), marks, false, {});
  const QString type = TypeOf(qkFilter);
  const THttpResponse r = PostPart(GetURL(QStringLiteral("opt/in/") + type), type + QStringLiteral(".xml"), doc);
  if (!r.Error.isEmpty()) {
    errorText = QStringLiteral("Ошибка запроса к УТМ ЕГАИС: ") + r.Error;
    return false;
  }
  if (r.Status < 200 || r.Status >= 300) {
    errorText = QStringLiteral("Ошибка %1 запроса к УТМ ЕГАИС: ").arg(r.Status) +
                ExtractUtmError(QString::fromUtf8(r.Body));
    return false;
  }
  RegisterUtmReplyNodes();
  std::unique_ptr<TNode> tree = BuildUtmTree("TN_ReplyFilter", r.Body);
  if (!tree) {
    errorText = QStringLiteral("Не удалось прочитать ответ УТМ!");
    return false;
  }
  if (!tree->TreeValid()) {
    errorText = QStringLiteral("Ответ УТМ ЕГАИС не прошел проверку на соответствие схеме\r\n") + tree->GetErrors() +
                QStringLiteral("\r\nТекст ответа:\r\n") + QString::fromUtf8(r.Body.left(1000));
    return false;
  }
  reply = std::move(tree);
  return true;
}

bool TUTM::FilterMarks(QStringList& marks) {
  QString errorText;
  std::unique_ptr<TNode> reply;
  if (!SendQueryFilter(marks, errorText, reply)) return false;
  // Each named mark takes the first equal entry: positions of every text
  // once, instead of a search of the list per mark.
  QHash<QString, QList<qsizetype>> positions;
  for (qsizetype i = marks.size() - 1; i >= 0; --i) positions[marks[i]].prepend(i);
  QList<bool> removed(marks.size(), false);
  for (const QString& mark : FilteredMarks(*reply)) {
    auto it = positions.find(mark);
    if (it == positions.end() || it->isEmpty()) continue;
    removed[it->takeFirst()] = true;
  }
  QStringList kept;
  kept.reserve(marks.size());
  for (qsizetype i = 0; i < marks.size(); ++i)
    if (!removed[i]) kept.append(marks[i]);
  marks = kept;
  return true;
}

bool TUTM::SaveQueryFilter(const QStringList& marks, QString& id) {
  QString errorText;
  std::unique_ptr<TNode> reply;
  if (!SendQueryFilter(marks, errorText, reply)) {
    AddMessage(errorText);
    return false;
  }
  const QStringList named = FilteredMarks(*reply);
  const QByteArray doc = FilterDocument(GetFsrarId(), marks, true, QSet<QString>(named.begin(), named.end()));
  id = dm->NewUuidHex();
  const QString what = QStringLiteral("Наличие марок");
  dm->ExecSQLFmt("INSERT INTO utm_queries (id, date, note, ready, vid, data) VALUES (\"%s\", %s, \"%s\", 1, \"%s\", %s)",
                 {id, NowSecs(), what, what, SqlArg::Blob(doc)}, true);
  return true;
}

bool TUTM::QueryRestsReg(bool shop, QString* sentId) {
  QString replyId;
  if (!(shop ? SendQueryRestsShop(replyId) : SendQueryRests(replyId))) return false;
  const QString vid = shop ? QStringLiteral("Остатки (регистр 2)") : QStringLiteral("Остатки (регистр 1)");
  QString note = vid;
  if (!shop) {
    // Whose rests: the organisation (and subdivision) the module serves.
    const QString fsrarId = GetFsrarId();
    TQueryPtr q = dm->OpenSQLFmt(
        "SELECT org.name AS org_name, IFNULL(podr.name, \"\") AS podr_name FROM org LEFT JOIN podr ON org.id=podr.org "
        "WHERE (org.fsrar_id=\"%s\") OR (podr.fsrar_id=\"%s\")",
        {fsrarId, fsrarId});
    if (q->IsEmpty()) {
      note = QStringLiteral("FSRAR_ID %1").arg(fsrarId);
    } else {
      q->First();
      note = q->Field(0).AsString();
      const QString podr = q->Field(1).AsString();
      if (!podr.isEmpty()) note += QLatin1Char(' ') + podr;
    }
  }
  dm->ExecSQLFmt("INSERT INTO utm_queries (id, date, note, ready, vid) VALUES (\"%s\", %s, \"%s\", 0, \"%s\")",
                 {replyId, NowSecs(), note, vid}, true);
  if (sentId) *sentId = replyId;
  return true;
}

bool TUTM::QueryRestsReg1(QString* replyId) { return QueryRestsReg(false, replyId); }

bool TUTM::QueryRestsReg2(QString* replyId) { return QueryRestsReg(true, replyId); }

const TUtmDocFamily& QueryDocs() {
  static const TUtmDocFamily family{
      .Name = "queries",
      .RegisterLists = RegisterQueryLists,
      // Searched in order: the first key found in the URL wins, so
      // queryform2history stands before queryform2.
      .QueryCaptions = {
          {"queryclients_v2", "Контрагент"},
          {"queryap", "Товар"},
          {"queryrests_v2", "Остатки (регистр 1)"},
          {"queryrestsshop_v2", "Остатки (регистр 2)"},
          {"queryforma", "Справка 1"},
          {"queryformb", "Справка 2"},
          {"queryform2history", "Движения"},
          {"queryform1", "Справка 1"},
          {"queryform2", "Справка 2"},
          {"querybarcode", "Марки"},
          {"queryhistoryrestshop", "Движения в регистрах"},
          {"queryrestbcode", "Остатки марок"},
          {"querywriteoffcheque", "Статистика чеков"},
      },
      .Queries = [] {
        std::vector<TUtmQueryKind> kinds(std::begin(kSentQueries), std::end(kSentQueries));
        kinds.insert(kinds.end(), std::begin(kEarlierQueries), std::end(kEarlierQueries));
        return kinds;
      }(),
  };
  return family;
}
