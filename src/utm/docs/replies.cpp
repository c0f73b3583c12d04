// The register's replies to our queries: their node classes (and those of
// the query of marks with its synchronous reply), the handlers that store
// what the replies of queued queries carry, and the product answers.
#include <QSet>

#include "core/datamodule.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "services/errorreport.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/docs/waybills.h"
#include "utm/utm_marks.h"

// Declares the node classes by which replies are parsed and validated, then turns parsed replies
// into database rows, follow-up queries or imported products. The queue handlers share one path:
// ReadQueueReply fetches and checks a reply, a handler's lambda stores what it carries, and
// StoreQueueReply commits that before the reply leaves the module. Handlers feed each other
// through the query queue: a rests reply asks for records, histories and marks, and a history
// reply asks for a waybill. Product answers go another way: GetReplyAP reads them, ImportReplyAP
// picks them from the module's list and hands them to a replaceable import function, and neither
// deletes them.
void RegisterUtmReplyNodes() {
  using namespace nodeschema;
  // The common classes come first because the replies refer to some that are not declared below,
  // such as TN_OWNER, TN_KONTRAGENT and TN_PRODUCT_V2.
  RegisterUtmCommonNodes();
  // This runs again before every reply that is read, so registering the same group a second time
  // has to stay harmless. Handlers look nodes up without the prefixes written here:
  // "ns:ReplyForm2" is found as "ReplyForm2". They also use some required children without a null
  // check, so turning a Child into a ChildOpt calls for a look at its readers.
  RegisterNodeSchema("utm_replies", {
      // Organisations.
      {"TN_PARTNER", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_PARTNER.Document")}},
      {"TN_PARTNER.Document", {Child("ns:ReplyClient", "TN_PARTNER.Reply")}},
      {"TN_PARTNER.Reply", {Child("rc:Clients", "TN_PARTNER.Clients")}},
      {"TN_PARTNER.Clients", {ChildOpt("rc:Client", "TN_KONTRAGENT")}},

      {"TN_client_v2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_client_v2.Document")}},
      {"TN_client_v2.Document", {Child("ns:ReplyClient_v2", "TN_client_v2.Clients")}},
      {"TN_client_v2.Clients", {Child("rc:Clients", "TN_client_v2.Client")}},
      // No client: nothing found.
      {"TN_client_v2.Client", {ChildOpt("rc:Client", "TN_client_v2.Org")}},
      {"TN_client_v2.Org", {Child("oref:OrgInfoV2", "TN_KONTRAGENT_V2")}},

      // Products of either format; readers test which reply is present.
      {"TN_AP", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_AP.Document")}},
      {"TN_AP.Document", {ChildOpt("ns:ReplyAP", "TN_AP.Reply_v1"), ChildOpt("ns:ReplyAP_v2", "TN_AP.Reply")}},
      {"TN_AP.Reply_v1", {Child("rap:Products", "TN_AP.Products_v1")}},
      {"TN_AP.Products_v1", {ChildOpt("rap:Product", "TN_PRODUCT")}},
      {"TN_AP.Reply", {Child("rap:Products", "TN_AP.Products")}},
      {"TN_AP.Products", {ChildOpt("rap:Product", "TN_PRODUCT_V2")}},

      // Rests of both registers in one class. sender, sender_id and ttn_info
      // are ours: added to a rests tree to show a record's origin.
      {"TN_RESTS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_RESTS.Document")}},
      {"TN_RESTS.Document",
       {ChildOpt("ns:ReplyRests", "TN_RESTS.Reply"), ChildOpt("ns:ReplyRests_v2", "TN_RESTS.Reply_V2"),
        ChildOpt("ns:ReplyRestsShop_v2", "TN_RESTS.Reply_Shop")}},
      {"TN_RESTS.Reply", {Elem("rst:RestsDate"), Child("rst:Products", "TN_RESTS.Products")}},
      {"TN_RESTS.Products", {ChildOpt("rst:StockPosition", "TN_RESTS.Position")}},
      {"TN_RESTS.Position",
       {Elem("rst:Quantity"), Elem("rst:InformARegId"), Elem("rst:InformBRegId"),
        Child("rst:Product", "TN_PRODUCT"), ElemOpt("sender"), ElemOpt("sender_id"), ElemOpt("ttn_info")}},
      {"TN_RESTS.Reply_V2", {Elem("rst:RestsDate"), Child("rst:Products", "TN_RESTS.Products_V2")}},
      {"TN_RESTS.Products_V2", {ChildOpt("rst:StockPosition", "TN_RESTS.Position_V2")}},
      {"TN_RESTS.Position_V2",
       {Elem("rst:Quantity"), Elem("rst:InformF1RegId"), Elem("rst:InformF2RegId"),
        Child("rst:Product", "TN_PRODUCT_V2"), ElemOpt("sender"), ElemOpt("sender_id"), ElemOpt("ttn_info")}},
      {"TN_RESTS.Reply_Shop", {Elem("rst:RestsDate"), Child("rst:Products", "TN_RESTS.Products_Shop")}},
      {"TN_RESTS.Products_Shop", {ChildOpt("rst:ShopPosition", "TN_RESTS.Position_Shop")}},
      {"TN_RESTS.Position_Shop", {Elem("rst:Quantity"), Child("rst:Product", "TN_PRODUCT_V2")}},

      // Form A/B and form 1/2 records.
      {"TN_REPLY_FORMA", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_REPLY_FORMA.Document")}},
      {"TN_REPLY_FORMA.Document", {Child("ns:ReplyFormA", "TN_REPLY_FORMA.FormA")}},
      {"TN_REPLY_FORMA.FormA",
       {Elem("rfa:InformARegId"), Elem("rfa:TTNNumber"), Elem("rfa:TTNDate"), ElemOpt("rfa:EGAISNumber"),
        ElemOpt("rfa:EGAISDate"), Child("rfa:Shipper", "TN_KONTRAGENT"), Child("rfa:Consignee", "TN_KONTRAGENT"),
        ElemOpt("rfa:ShippingDate"), Child("rfa:Product", "TN_PRODUCT"), ElemOpt("rfa:BottlingDate"),
        Elem("rfa:Quantity")}},

      {"TN_REPLY_FORMB", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_REPLY_FORMB.Document")}},
      {"TN_REPLY_FORMB.Document", {Child("ns:ReplyFormB", "TN_REPLY_FORMB.FormB")}},
      {"TN_REPLY_FORMB.FormB",
       {Elem("rfb:InformBRegId"), Elem("rfb:TTNNumber"), Elem("rfb:TTNDate"),
        Child("rfb:Shipper", "TN_KONTRAGENT"), ElemOpt("rfb:ShippingDate"), Child("rfb:Consignee", "TN_KONTRAGENT"),
        Child("rfb:Product", "TN_PRODUCT"), Elem("rfb:Quantity")}},

      {"TN_REPLY_FORM1", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_REPLY_FORM1.Document")}},
      {"TN_REPLY_FORM1.Document", {Child("ns:ReplyForm1", "TN_REPLY_FORM1.Form1")}},
      {"TN_REPLY_FORM1.Form1",
       {Elem("rfa:InformF1RegId"), Child("rfa:OriginalClient", "TN_KONTRAGENT_RUS_V2"),
        Elem("rfa:OriginalDocNumber"), Elem("rfa:OriginalDocDate"), Child("rfa:Product", "TN_PRODUCT_V2"),
        ElemOpt("rfa:BottlingDate"), Elem("rfa:Quantity"), ElemOpt("rfa:EGAISNumber"), ElemOpt("rfa:EGAISDate"),
        ChildOpt("rfa:MarkInfo", "TN_REPLY_FORM1.Ranges")}},
      {"TN_REPLY_FORM1.Ranges", {Elem("rfa:Ranges")}},

      {"TN_REPLY_FORM2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_REPLY_FORM2.Document")}},
      {"TN_REPLY_FORM2.Document", {Child("ns:ReplyForm2", "TN_REPLY_FORM2.Form2")}},
      {"TN_REPLY_FORM2.Form2",
       {Elem("rfb:InformF2RegId"), Elem("rfb:TTNNumber"), Elem("rfb:TTNDate"),
        Child("rfb:Shipper", "TN_KONTRAGENT_RUS_V2"), Child("rfb:Consignee", "TN_KONTRAGENT_V2"),
        ElemOpt("rfb:ShippingDate"), Child("rfb:Product", "TN_PRODUCT_V2"), Elem("rfb:Quantity")}},

      // History of a form 2 record.
      {"TN_FORM2_HISTORY",
       {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_FORM2_HISTORY.Document")}},
      {"TN_FORM2_HISTORY.Document", {Child("ns:ReplyHistForm2", "TN_FORM2_HISTORY.Reply")}},
      {"TN_FORM2_HISTORY.Reply",
       {ElemOpt("hf:InformF2RegId"), Elem("hf:HistForm2Date"), Child("hf:HistoryF2", "TN_FORM2_HISTORY.History")}},
      // The record's number may come inside the history, not beside it.
      {"TN_FORM2_HISTORY.History",
       {ElemOpt("hf:InformF2RegId"), ChildOpt("hf:OperationB", "TN_FORM2_HISTORY.Operation")}},
      {"TN_FORM2_HISTORY.Operation",
       {Elem("hf:DocType"), Elem("hf:DocId"), Elem("hf:Operation"), Elem("hf:Quantity"), Elem("hf:OperDate")}},

      // Waybills without an answer.
      {"TN_NATTN", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_NATTN.Document")}},
      {"TN_NATTN.Document", {Child("ns:ReplyNoAnswerTTN", "TN_NATTN.Reply")}},
      {"TN_NATTN.Reply", {Elem("ttn:Consignee"), Elem("ttn:ReplyDate"), Child("ttn:ttnlist", "TN_NATTN.List")}},
      {"TN_NATTN.List", {ChildOpt("ttn:NoAnswer", "TN_NATTN.TTN")}},
      {"TN_NATTN.TTN", {Elem("ttn:WbRegID"), Elem("ttn:ttnNumber"), Elem("ttn:ttnDate"), Elem("ttn:Shipper")}},

      // Marks read by their numbers.
      {"TN_BARCODE", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_BARCODE.Document")}},
      {"TN_BARCODE.Document", {Child("ns:ReplyBarcode", "TN_BARCODE.Reply")}},
      {"TN_BARCODE.Reply", {Elem("bk:QueryNumber"), Elem("bk:Date"), Child("bk:Marks", "TN_BARCODE.Marks")}},
      {"TN_BARCODE.Marks", {Child("bk:Mark", "TN_BARCODE.Mark")}},
      {"TN_BARCODE.Mark",
       {Elem("bk:Identity"), Elem("bk:Type"), Elem("bk:Rank"), Elem("bk:Number"), Elem("bk:Barcode")}},

      // Movements of one product in register 2 for a month.
      {"TN_History_shop", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_History_shop.Document")}},
      {"TN_History_shop.Document", {Child("ns:ReplyHistoryShop", "TN_History_shop.Reply")}},
      {"TN_History_shop.Reply",
       {Elem("rst:ReplyDate"), Elem("rst:monthReport"), Elem("rst:yearReport"), Elem("rst:AlcCode"),
        Child("rst:History", "TN_History_shop.History")}},
      {"TN_History_shop.History", {ChildOpt("rst:DocData", "TN_History_shop.DocData")}},
      {"TN_History_shop.DocData",
       {Elem("rst:DocType"), Elem("rst:DocId"), Elem("rst:OperDate"), Elem("rst:Quantity"), Elem("rst:RegForm2")}},

      // Marks left on a form 2 record; no MarkInfo means none are left.
      {"TN_RestBCode", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_RestBCode.Document")}},
      {"TN_RestBCode.Document", {Child("ns:ReplyRestBCode", "TN_RestBCode.Reply")}},
      {"TN_RestBCode.Reply",
       {Elem("rst:RestsDate"), ElemOpt("rst:Inform2RegId"), ChildOpt("rst:MarkInfo", "TN_RestBCode.MarkInfo")}},
      {"TN_RestBCode.MarkInfo",
       {ChildOpt("ce:amc", "TN_RestBCode.Amc"), ChildOpt("ce:ms", "TN_RestBCode.Amc"), OneOf("ce:amc|ce:ms")}},
      {"TN_RestBCode.Amc", {}},

      // The query of marks and the module's synchronous reply.
      {"TN_QueryFilter", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_QueryFilter.Document")}},
      {"TN_QueryFilter.Document", {Child("ns:QueryFilter", "TN_QueryFilter.Qf")}},
      {"TN_QueryFilter.Qf", {Child("bc", "TN_QueryFilter.bc")}},
      {"TN_QueryFilter.bc", {}},

      {"TN_ReplyFilter", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ReplyFilter.Document")}},
      {"TN_ReplyFilter.Document", {Child("ns:ReplyFilter", "TN_ReplyFilter.Rf")}},
      {"TN_ReplyFilter.Rf", {Elem("result"), ChildOpt("bc", "TN_ReplyFilter.bc")}},
      {"TN_ReplyFilter.bc", {}},

      // Cheque statistics of one product for a month.
      {"TN_WriteOffCheque",
       {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_WriteOffCheque.Document")}},
      {"TN_WriteOffCheque.Document", {Child("ns:ReplyWriteOffCheque", "TN_WriteOffCheque.Reply")}},
      {"TN_WriteOffCheque.Reply",
       {Elem("rst:ReplyDate"), Elem("rst:monthReport"), Elem("rst:yearReport"), Elem("rst:AlcCode"),
        Elem("rst:WriteOffCh"), Elem("rst:ReturnCh")}},
  });
}

// Describes this group of documents to the rest of the program; the object is built on the first
// call and the same one is returned from then on. In QueryCaptions a key that is part of another
// must come after it: "replyap" is contained in "replyap_v2", so the longer one stands first. Both
// have the same caption today, but the order would decide as soon as they differ.
const TUtmDocFamily& ReplyDocs() {
  static const TUtmDocFamily family{
      .Name = "replies",
      .RegisterNodes = RegisterUtmReplyNodes,
      .Captions = {{"ttnhistoryf2reg", "История движения формы 2"}},
      // Searched in order: the first key found in the URL wins.
      .QueryCaptions = {
          {"replyclient_v2", "Контрагент"},
          {"replyap_v2", "Товар"},
          {"replyap", "Товар"},
          {"replyrests_v2", "Остатки (регистр 1)"},
          {"replyrestsshop_v2", "Остатки (регистр 2)"},
          {"replyforma", "Справка 1"},
          {"replyformb", "Справка 2"},
          {"replyhistform2", "Движения"},
          {"replyform1", "Справка 1"},
          {"replyform2", "Справка 2"},
          {"replybarcode", "Марки"},
          {"replynattn", "ТТН без ответа"},
          {"replyhistoryshop", "Движения в регистрах"},
          {"replyrestbcode", "Остатки марок"},
          {"replywriteoffcheque", "Статистика чеков"},
      },
  };
  return family;
}

// ---------------------------------------------------------------------------
// Replies of the query queue

namespace {

// Failed means there is no tree at all: the reply was not fetched, or its body could not be built
// into one. Invalid means a tree was built but breaks its schema. Only ProcessReplyForm2 treats
// the two differently; the other handlers just test for Read.
enum class TReplyRead { Failed, Invalid, Read };

// The common start of the queue's reply handlers: the reply fetched and read
// as a tree of cls. One that cannot be read or is invalid leaves the module
// at once (nothing in it can be stored); a readable one stays until what it
// carries is stored.
TReplyRead ReadQueueReply(const TUTM& utm, const QString& url, const TNodeClass& cls, std::unique_ptr<TNode>& tree) {
  // The classes must be known before BuildUtmTree is asked for cls, and a handler may be the first
  // code to need them.
  RegisterUtmReplyNodes();
  const THttpResponse r = utm.NewHttpClient().Get(url);
  // A failed download says nothing about the reply itself, so this is the one failure that leaves
  // it in the module for a later attempt.
  if (!r.Success()) return TReplyRead::Failed;
  tree = BuildUtmTree(cls, r.Body);
  // On Read the caller owns the tree and has to finish with StoreQueueReply, which does the
  // deleting.
  if (tree && tree->TreeValid()) return TReplyRead::Read;
  (void)utm.DeleteDocument(url);
  // The document is gone in both cases here. After Invalid the tree is still handed back through
  // the parameter, though it must not be stored from.
  return tree ? TReplyRead::Invalid : TReplyRead::Failed;
}

// Runs store as one unit of work; only then the reply leaves the module. A
// failure is reported and keeps the reply there.
bool StoreQueueReply(const TUTM& utm, const QString& url, const std::function<void()>& store) {
  // The inner block ends the unit of work before the document is deleted. Deleting first would
  // lose the reply if the commit then failed; in this order a failed deletion only means that the
  // same reply may be processed again. A store that returns early counts as a success: the unit is
  // committed and the reply removed, which is how handlers drop replies that carry nothing for
  // them.
  try {
    TUnitOfWork work;
    store();
    work.Commit();
  } catch (const std::exception& e) {
    SendErrorReport(e, QString());
    return false;
  }
  (void)utm.DeleteDocument(url);
  return true;
}

// The first value of a query, or an empty string when there is no row. A row whose column is empty
// gives the same answer, so a test with isEmpty on alccode treats a bare utm_formbr row like a
// missing one.
QString First(const QString& tmpl, const QList<SqlArg>& values) { return dm->GetFirstValueFmt(tmpl, values, QString()); }

}  // namespace

// Brings the marks kept for one form 2 record into line with the register's list in two passes:
// first every listed mark is tied to the record, then all marks of the record are compared with
// the list. The second pass depends on the first, as it reads marks_f2 after the new marks are in
// it.
void StoreRestBCodeReply(const TNode& tree) {
  const TNode* node = tree.FindNode(QStringLiteral("Document/ReplyRestBCode"));
  if (!node) return;
  const QString f2 = node->GetValue(QStringLiteral("Inform2RegId"));
  // Called from ProcessReplyRestBCode, this unit opens inside the one of StoreQueueReply. It keeps
  // the marks and their states together when the function is called on its own.
  TUnitOfWork work;
  // The marks the register still holds on the record.
  QSet<qint64> listed;
  // Without MarkInfo the set stays empty, and the comparison below then takes every mark of the
  // record as gone from the balance.
  if (const TNode* info = node->FindNode(QStringLiteral("MarkInfo"))) {
    // The same product code is written to all marks of the reply; it is empty when the record is
    // not yet described in utm_formbr.
    const QString alccode = First("SELECT alccode FROM utm_formbr WHERE id=\"%s\"", {f2});
    TMarkRegistrar registrar;
    // A mark belongs to one record at a time, so a mark listed here but stored under another
    // record is moved. If it is already on this record the WHERE skips the update, and its old
    // alccode stays even if the one read above differs. IS NOT is used because it also compares
    // correctly with a NULL f2, where <> would give no match.
    TPreparedSQL onRecord(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f2, alccode) VALUES (?, ?, ?) "
                                              "ON CONFLICT(marka) DO UPDATE SET f2=excluded.f2, "
                                              "alccode=excluded.alccode WHERE marks_f2.f2 IS NOT excluded.f2"));
    const QList<TNode*> marks = GetMarkNodes(info);
    listed.reserve(marks.size());
    for (const TNode* mark : marks) {
      // The tables hold the mark's numeric id, not its text. The layout is fixed before
      // registering, so that the id put into listed is the one that marks_f2 gives back below.
      const qint64 id = registrar.RegisterCanonical(FixMarkLayout(mark->Text), QString());
      listed.insert(id);
      onRecord.Exec({id, f2, alccode});
    }
  }
  // The record's marks neither sold, returned nor lost that the register no
  // longer lists are lost; those it lists again are back on the balance.
  struct TKnown {
    qint64 id;
    bool sold, returned, lost;
  };
  // All rows are read into memory before anything is changed, because the loop below writes to the
  // very tables this query joins.
  std::vector<TKnown> known;
  TPreparedSQL marks(*dm, QStringLiteral("SELECT bm.marka, sm.marka IS NOT NULL, rm.marka IS NOT NULL, "
                                         "lm.marka IS NOT NULL FROM marks_f2 AS bm "
                                         "LEFT JOIN sold_marks AS sm ON bm.marka=sm.marka "
                                         "LEFT JOIN returned_marks AS rm ON bm.marka=rm.marka "
                                         "LEFT JOIN lost_marks AS lm ON bm.marka=lm.marka WHERE bm.f2=?"));
  marks.Open({f2});
  while (marks.Next()) known.push_back({marks.Int64(0), marks.Int64(1) != 0, marks.Int64(2) != 0, marks.Int64(3) != 0});
  TPreparedSQL lost(*dm, QStringLiteral("INSERT INTO lost_marks (marka, f2) VALUES (?, ?)"));
  TPreparedSQL unsold(*dm, QStringLiteral("DELETE FROM sold_marks WHERE marka=?"));
  TPreparedSQL unreturned(*dm, QStringLiteral("DELETE FROM returned_marks WHERE marka=?"));
  TPreparedSQL found(*dm, QStringLiteral("DELETE FROM lost_marks WHERE marka=?"));
  // Example: the record has marks 1, 2 and 3, of which 2 is in sold_marks, and the reply lists 2
  // and 3. Mark 1 has no state and is not listed, so it goes to lost_marks; mark 2 is listed, so
  // its sold row is deleted; mark 3 stays as it is.
  for (const TKnown& k : known) {
    const bool onBalance = listed.contains(k.id);
    if (!k.sold && !k.returned && !k.lost) {
      // Only marks without any state get here, so a mark already in lost_marks is not inserted a
      // second time when the same reply is processed again.
      if (!onBalance) lost.Exec({k.id, f2});
      continue;
    }
    // A sold, returned or lost mark that the register does not list agrees with its state, so
    // nothing changes.
    if (!onBalance) continue;
    // The three tests are independent, since a mark may have rows in more than one table and each
    // has to go before it counts as on the balance.
    if (k.sold) unsold.Exec({k.id});
    if (k.returned) unreturned.Exec({k.id});
    if (k.lost) found.Exec({k.id});
  }
  // Leaving by an exception skips this line, so the new ties and the changed states are kept
  // together or not at all.
  work.Commit();
}

// Adds no logic of its own to the common path. False means that nothing was stored, whether the
// reply was unreadable or the storing failed.
bool TUTM::ProcessReplyRestBCode(const QString& url, const QString& param) {
  Q_UNUSED(param);  // the reply names its record itself
  std::unique_ptr<TNode> tree;
  if (ReadQueueReply(*this, url, "TN_RestBCode", tree) != TReplyRead::Read) return false;
  return StoreQueueReply(*this, url, [&] { StoreRestBCodeReply(*tree); });
}

// Fills in a utm_formbr row with the sender, waybill and product of the record named by param. The
// check for a known record comes before the download, so a needless reply is dropped unread and
// still counts as handled. A row with only an id has no alccode, does not pass as known, and is
// completed by the update below.
bool TUTM::ProcessReplyForm2(const QString& url, const QString& param) {
  // A record known already needs nothing of the reply.
  if (!First("SELECT alccode FROM utm_formbr WHERE id=\"%s\"", {param}).isEmpty()) {
    (void)DeleteDocument(url);
    return true;
  }
  std::unique_ptr<TNode> tree;
  const TReplyRead read = ReadQueueReply(*this, url, "TN_REPLY_FORM2", tree);
  if (read == TReplyRead::Failed) return false;
  // ReadQueueReply has already deleted the reply, so the only trace left of it is the row written
  // here. A row that exists is left untouched by the conflict clause.
  if (read == TReplyRead::Invalid) {
    // The bare id, so that the record is not asked for again and again.
    try {
      TUnitOfWork work;
      dm->ExecSQLFmt("INSERT INTO utm_formbr (id) VALUES (\"%s\") ON CONFLICT(id) DO NOTHING", {param}, false);
      work.Commit();
    } catch (const std::exception& e) {
      SendErrorReport(e, QString());
    }
    // False even when the bare id was saved, since the record's data was not obtained.
    return false;
  }
  // The schema requires both levels of this path and the tree was found valid, so the node is used
  // without a null check.
  const TNode* node = tree->FindNode(QStringLiteral("Document/ReplyForm2"));
  return StoreQueueReply(*this, url, [&] {
    QString id = param;
    const QString own = node->GetValue(QStringLiteral("InformF2RegId"));
    // The reply's own number wins over the one asked for. If that other record already has a row,
    // even a bare one, it is not overwritten: the lambda returns and the reply is removed as
    // handled.
    if (own != param) {
      id = own;
      if (!First("SELECT id FROM utm_formbr WHERE id=\"%s\"", {id}).isEmpty()) return;
    }
    // A readable line rather than separate fields: number 15 and date 2020-01-31 become "№ 15 от
    // 2020-01-31".
    const QString ttnInfo = QStringLiteral("№ ") + node->GetValue(QStringLiteral("TTNNumber")) + QStringLiteral(" от ") +
                            node->GetValue(QStringLiteral("TTNDate"));
    // The shipper can be one of several kinds of organisation, so its fields are read from the
    // node GetOrgNode picks. If there is none, the sender columns are stored empty and the rest of
    // the record is still saved.
    const TNode* shipper = GetOrgNode(node->FindNode(QStringLiteral("Shipper")));
    const QString senderId = shipper ? shipper->GetValue(QStringLiteral("ClientRegId")) : QString();
    const QString sender = shipper ? shipper->GetValue(QStringLiteral("ShortName")) : QString();
    const TNode* product = node->FindNode(QStringLiteral("Product"));
    const QString alccode = product ? product->GetValue(QStringLiteral("AlcCode")) : QString();
    // The update is reached only for the record that was asked for, when it has a bare row: a
    // different number with a row has already returned above.
    if (First("SELECT id FROM utm_formbr WHERE id=\"%s\"", {id}).isEmpty())
      dm->ExecSQLFmt("INSERT INTO utm_formbr (id, sender_id, sender, ttn_info, alccode) "
                     "VALUES (\"%s\", \"%s\", \"%s\", \"%s\", \"%s\")",
                     {id, senderId, sender, ttnInfo, alccode}, false);
    else
      dm->ExecSQLFmt("UPDATE utm_formbr SET sender_id=\"%s\", sender=\"%s\", ttn_info=\"%s\", alccode=\"%s\" "
                     "WHERE id=\"%s\"",
                     {senderId, sender, ttnInfo, alccode, id}, false);
  });
}

// Searches a record's history for the waybill it came with and queues a request for that waybill.
// A history without an acceptance act queues nothing, and the reply is still removed.
bool TUTM::ProcessReplyHistForm2(const QString& url, const QString& param) {
  std::unique_ptr<TNode> tree;
  if (ReadQueueReply(*this, url, "TN_FORM2_HISTORY", tree) != TReplyRead::Read) return false;
  const TNode* reply = tree->FindNode(QStringLiteral("Document/ReplyHistForm2"));
  return StoreQueueReply(*this, url, [&] {
    const TNode* history = reply->FindNode(QStringLiteral("HistoryF2"));
    // A reply that names no record answers the query it was asked by.
    const QString f2 = reply->GetValue(QStringLiteral("InformF2RegId"));
    // Only the number beside the history is compared. One given inside HistoryF2 is not looked at,
    // so such a reply is taken as the answer for param.
    if (!history || (!f2.isEmpty() && f2 != param)) return;
    // The newest acceptance act names the waybill to ask for again.
    const QList<TNode*> operations = utmdoc::ChildrenNamed(history, QStringLiteral("OperationB"));
    // Walks from the end, which relies on the reply listing operations from old to new. With
    // WayBill, WayBillAct and a later operation of another type, index 2 is skipped, index 1 is
    // queued and the loop stops. The index has to be signed: for an empty list it starts at -1 and
    // the body never runs.
    for (qsizetype i = operations.size() - 1; i >= 0; --i)
      if (operations[i]->GetValue(QStringLiteral("DocType")) == QLatin1String("WayBillAct")) {
        EnqueueQuery(QStringLiteral("queryresenddoc"), operations[i]->GetValue(QStringLiteral("DocId")));
        break;
      }
  });
}

// Turns a list of rests into queries for what is still unknown about each record; the quantities
// are not stored here. With param "ttn" it looks only for missing waybills, otherwise for record
// data and marks. All queries are queued in one unit of work, so a failure halfway keeps the reply
// and the whole list is gone through again.
bool TUTM::ProcessReplyRests(const QString& url, const QString& param) {
  std::unique_ptr<TNode> tree;
  if (ReadQueueReply(*this, url, "TN_RESTS", tree) != TReplyRead::Read) return false;
  // Only the second format of register 1 is read. The schema also admits the first format and the
  // shop rests; for those products is null, nothing is queued and the reply is removed.
  const TNode* products = tree->FindNode(QStringLiteral("Document/ReplyRests_v2/Products"));
  const bool waybills = param == QLatin1String("ttn");
  return StoreQueueReply(*this, url, [&] {
    if (!products) return;
    for (const TNode* position : utmdoc::ChildrenNamed(products, QStringLiteral("StockPosition"))) {
      const QString f2 = position->GetValue(QStringLiteral("InformF2RegId"));
      const TNode* product = position->FindNode(QStringLiteral("Product"));
      // A position without a product node counts as unmarked, so no marks or history are asked for
      // it.
      const bool marked = product && IsAlcoKindCode(product->GetValue(QStringLiteral("ProductVCode")));
      const bool wayBillStored = !First("SELECT ttn FROM utm_formb WHERE id=\"%s\"", {f2}).isEmpty();
      if (waybills) {
        // The history is asked for because ProcessReplyHistForm2 finds in it the waybill to
        // request. Records whose waybill is stored, and unmarked products, need no such search.
        if (marked && !wayBillStored) EnqueueQuery(QStringLiteral("queryform2history"), f2);
        continue;
      }
      // The order of the branches sets how much is asked. A stored waybill needs at most a refresh
      // of marks, a record with a known alccode needs marks only, and an unknown one needs its
      // form 2 as well. So an unknown marked position queues two queries, an unknown unmarked one
      // queues one, and one with a stored waybill but no marks in marks_f2 queues none.
      if (wayBillStored) {
        // Marks known for the record are refreshed, whatever product they name.
        if (!First("SELECT 1 FROM marks_f2 WHERE f2=\"%s\" LIMIT 1", {f2}).isEmpty())
          EnqueueQuery(QStringLiteral("queryrestbcode"), f2);
      } else if (!First("SELECT alccode FROM utm_formbr WHERE id=\"%s\"", {f2}).isEmpty()) {
        if (marked) EnqueueQuery(QStringLiteral("queryrestbcode"), f2);
      } else {
        EnqueueQuery(QStringLiteral("queryform2"), f2);
        if (marked) EnqueueQuery(QStringLiteral("queryrestbcode"), f2);
      }
    }
  });
}

// ---------------------------------------------------------------------------
// Product answers

namespace {

// Holds the import function in a local static, so it exists whenever SetEgaisProductImport is
// first called, even during start-up. Until then it is empty, and ImportReplyAP tests for that
// before calling it.
TEgaisProductImport& ProductImport() {
  static TEgaisProductImport import;
  return import;
}

}  // namespace

// Replaces the function used by later imports. There is no locking, so set it before ImportReplyAP
// can run on another thread.
void SetEgaisProductImport(TEgaisProductImport import) { ProductImport() = std::move(import); }

// Reads a product answer of either format into tree. Products of the second format are also stored
// on the way, so merely reading such an answer changes the database; those of the first format are
// only returned. A failure to store is ignored, and true means just that the answer was read.
bool TUTM::GetReplyAP(const QString& url, std::unique_ptr<TNode>& tree) {
  RegisterUtmReplyNodes();
  if (!GetNode(url, "TN_AP", tree)) return false;
  if (TNode* products = tree->FindNode(QStringLiteral("Document/ReplyAP_v2/Products")))
    (void)StoreProduct(*products, QStringLiteral("Product"), true);
  return true;
}

// Goes through the module's outgoing list and reads the product answers that fit. With alccodes
// only the answers to the newest query for each code are taken, in either format; with a null
// pointer all answers of the first format are. The result is true if at least one answer was read
// or, when import is set, at least one product was imported.
bool TUTM::ImportReplyAP(const QStringList* alccodes, bool import) {
  bool result = false;
  QSet<QString> wanted;
  if (alccodes) {
    // The newest product query of each alccode.
    for (const QString& alccode : *alccodes) {
      // The query is found by its note, so this text must match exactly what is written when a
      // product query is queued.
      const QString id = dm->GetFirstValueFmt("SELECT id FROM utm_queries WHERE note=\"%s\" ORDER BY date desc",
                                              {QStringLiteral("AlcCode: ") + alccode}, QString());
      if (!id.isEmpty()) wanted.insert(id);
    }
    // None of the codes was ever asked for, so the module's list is not fetched.
    if (wanted.isEmpty()) return false;
  }
  std::unique_ptr<TNode> list;
  if (!GetOutList(list)) return false;
  for (const TNode* url : UtmListUrls(*list)) {
    if (alccodes) {
      // The list entry carries the id of the query it answers, which ties it to the ids collected
      // above.
      if (!wanted.contains(url->GetValue(QStringLiteral("replyId")))) continue;
    } else {
      // Only answers of the first format: the second one's cards are stored already.
      const QString lower = UtmLower(url->Text);
      // Both tests are needed, as "replyap_v2" contains "replyap" too.
      if (!lower.contains(QLatin1String("replyap")) || lower.contains(QLatin1String("replyap_v2"))) continue;
    }
    std::unique_ptr<TNode> tree;
    // One unreadable answer does not stop the others.
    if (!GetReplyAP(url->Text, tree)) continue;
    // Without import, reading is the whole task: GetReplyAP has stored any second-format products
    // by now.
    if (!import) {
      result = true;
      continue;
    }
    // The last product of the answer: of the second format without
    // overwriting the goods, else of the first, overwriting them.
    bool format2 = true;
    QList<TNode*> products =
        utmdoc::ChildrenNamed(tree->FindNode(QStringLiteral("Document/ReplyAP_v2/Products")), QStringLiteral("Product"));
    // Also true when the second-format reply is present but has no products, so the first format
    // is tried then as well.
    if (products.isEmpty()) {
      format2 = false;
      products =
          utmdoc::ChildrenNamed(tree->FindNode(QStringLiteral("Document/ReplyAP/Products")), QStringLiteral("Product"));
    }
    if (products.isEmpty() || !ProductImport()) continue;
    // The last two flags are set for the first format only. A non-empty return value counts as a
    // success, and a later failure does not take back an earlier true.
    if (!ProductImport()(products.last(), format2, !format2, !format2).isEmpty()) result = true;
  }
  return result;
}
