// Received waybills: each document is stored as one unit of work, so a
// document that fails halfway leaves nothing behind and stays in the module
// for the next exchange. A document that is stored already stores nothing
// new and counts as handled.
#include "utm/docs/waybills.h"

#include "core/address.h"
#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "core/egais_fields.h"
#include "core/errors.h"
#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "services/errorreport.h"
#include "services/show_messages.h"
#include "utm/mark_kinds.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_envelope.h"
#include "utm/utm_marks.h"

namespace {

// Declares the node classes of the four waybill formats under names such as TN_TTN_V3, which the
// Incoming table and the CreateFromBlob calls below use. The content of format 4 is the class
// TN_TTN_V3.Content, so a change to a format 3 position, mark list or box tree changes format 4
// too, and WayBillContent can serve both with the same reading code.
void RegisterUtmWayBillDocNodes() {
  using namespace nodeschema;
  // The table below refers to classes it does not define itself, such as TN_OWNER,
  // TN_KONTRAGENT_V2, TN_PRODUCT and TN_TRANSPORT_V4.
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_waybill", {
      // Waybill, format 1.
      {"TN_TTN", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TTN.Document")}},
      {"TN_TTN.Document", {Child("ns:WayBill", "TN_TTN.Waybill")}},
      {"TN_TTN.Waybill",
       {ElemOpt("wb:Identity"), Child("wb:Header", "TN_TTN.Header"), Child("wb:Content", "TN_TTN.Content")}},
      {"TN_TTN.Header",
       {Elem("wb:NUMBER"), Elem("wb:Date"), Elem("wb:ShippingDate"), Elem("wb:Type"), Elem("wb:UnitType"),
        Child("wb:Shipper", "TN_KONTRAGENT"), Child("wb:Consignee", "TN_KONTRAGENT"),
        ChildOpt("wb:Supplier", "TN_KONTRAGENT"), Child("wb:Transport", "TN_TRANSPORT"), ElemOpt("wb:Base"),
        ElemOpt("wb:Note")}},
      {"TN_TTN.Content", {ChildOpt("wb:Position", "TN_TTN.Position")}},
      {"TN_TTN.Position",
       {Elem("wb:Identity"), Child("wb:Product", "TN_PRODUCT"), Elem("wb:Quantity"), Elem("wb:Price"),
        ElemOpt("wb:Pack_ID"), ElemOpt("wb:Party"), Child("wb:InformA", "TN_TTN.InformA"),
        Child("wb:InformB", "TN_TTN.InformB")}},
      {"TN_TTN.InformA", {Elem("pref:RegId")}},
      {"TN_TTN.InformB", {Child("pref:InformBItem", "TN_TTN.InformBItem")}},
      {"TN_TTN.InformBItem", {Elem("pref:BRegId")}},

      // Waybill, format 2.
      {"TN_TTN_V2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TTN_V2.Document")}},
      {"TN_TTN_V2.Document", {Child("ns:WayBill_v2", "TN_TTN_V2.Waybill")}},
      {"TN_TTN_V2.Waybill",
       {ElemOpt("wb:Identity"), Child("wb:Header", "TN_TTN_V2.Header"),
        Child("wb:Content", "TN_TTN_V2.Content")}},
      {"TN_TTN_V2.Header",
       {Elem("wb:Type"), Elem("wb:NUMBER"), Elem("wb:Date"), Elem("wb:ShippingDate"),
        ChildOpt("wb:Transport", "TN_TRANSPORT"), Child("wb:Shipper", "TN_KONTRAGENT_RUS_V2"),
        Child("wb:Consignee", "TN_KONTRAGENT_V2"), ElemOpt("wb:Base"), ElemOpt("wb:Note"),
        ElemOpt("wb:VarField1"), ElemOpt("wb:VarField2"), ElemOpt("wb:VarField3")}},
      {"TN_TTN_V2.Content", {ChildOpt("wb:Position", "TN_TTN_V2.Position")}},
      {"TN_TTN_V2.Position",
       {Child("wb:Product", "TN_PRODUCT_V2"), ElemOpt("wb:Pack_ID"), Elem("wb:Quantity"), Elem("wb:Price"),
        ElemOpt("wb:Party"), Elem("wb:Identity"), Child("wb:InformF1", "TN_TTN_V2.InformF1"),
        Child("wb:InformF2", "TN_TTN_V2.InformF2")}},
      {"TN_TTN_V2.InformF1", {Elem("pref:RegId")}},
      {"TN_TTN_V2.InformF2", {Child("pref:InformF2Item", "TN_TTN_V2.InformF2Item")}},
      {"TN_TTN_V2.InformF2Item", {Elem("pref:F2RegId")}},

      // Waybill, format 3: marks per box, and the nesting of boxes as a tree
      // of one recursive class (its depth is bounded by the XML reader).
      {"TN_TTN_V3", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TTN_V3.Document")}},
      {"TN_TTN_V3.Document", {Child("ns:WayBill_v3", "TN_TTN_V3.Waybill")}},
      {"TN_TTN_V3.Waybill",
       {ElemOpt("wb:Identity"), Child("wb:Header", "TN_TTN_V3.Header"),
        Child("wb:Content", "TN_TTN_V3.Content")}},
      {"TN_TTN_V3.Header",
       {Elem("wb:Type"), Elem("wb:NUMBER"), Elem("wb:Date"), Elem("wb:ShippingDate"),
        ChildOpt("wb:Transport", "TN_TRANSPORT"), Child("wb:Shipper", "TN_KONTRAGENT_RUS_V2"),
        Child("wb:Consignee", "TN_KONTRAGENT_V2"), ElemOpt("wb:Base"), ElemOpt("wb:Note"),
        ElemOpt("wb:VarField1"), ElemOpt("wb:VarField2"), ElemOpt("wb:VarField3")}},
      {"TN_TTN_V3.Content", {ChildOpt("wb:Position", "TN_TTN_V3.Position")}},
      {"TN_TTN_V3.Position",
       {Elem("wb:Identity"), Child("wb:Product", "TN_PRODUCT_V2"), ElemOpt("wb:Pack_ID"), Elem("wb:Quantity"),
        Elem("wb:Price"), ElemOpt("wb:Party"), Elem("wb:FARegId"), Child("wb:InformF2", "TN_TTN_V3.InformF2"),
        ChildOpt("wb:boxInfo", "TN_TTN_V3.Boxinfo")}},
      {"TN_TTN_V3.InformF2", {Elem("ce:F2RegId"), ChildOpt("ce:MarkInfo", "TN_TTN_V3.MarkInfo")}},
      {"TN_TTN_V3.MarkInfo", {Child("ce:boxpos", "TN_TTN_V3.Boxpos")}},
      {"TN_TTN_V3.Boxpos", {ElemOpt("ce:boxnumber"), ChildOpt("ce:amclist", "TN_TTN_V3.Amclist")}},
      // PDF-417 marks or beer codes.
      {"TN_TTN_V3.Amclist",
       {ChildOpt("ce:amc", "TN_TTN_V3.Amc"), ChildOpt("ce:ms", "TN_TTN_V3.Amc"), OneOf("ce:amc|ce:ms")}},
      {"TN_TTN_V3.Amc", {}},
      {"TN_TTN_V3.Boxinfo", {Child("wb:boxtree", "TN_TTN_V3.Boxtree")}},
      {"TN_TTN_V3.Boxtree", {Child("ce:boxnum", "TN_TTN_V3.BoxNum"), ChildOpt("ce:bl", "TN_TTN_V3.Boxtree")}},
      {"TN_TTN_V3.BoxNum", {}},

      // Waybill, format 4: the content of format 3, its own transport.
      {"TN_TTN_V4", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TTN_V4.Document")}},
      {"TN_TTN_V4.Document", {Child("ns:WayBill_v4", "TN_TTN_V4.Waybill")}},
      {"TN_TTN_V4.Waybill",
       {ElemOpt("wb:Identity"), Child("wb:Header", "TN_TTN_V4.Header"),
        Child("wb:Content", "TN_TTN_V3.Content")}},
      {"TN_TTN_V4.Header",
       {Elem("wb:Type"), Elem("wb:NUMBER"), Elem("wb:Date"), Elem("wb:ShippingDate"),
        ChildOpt("wb:Transport", "TN_TRANSPORT_V4"), Child("wb:Shipper", "TN_KONTRAGENT_RUS_V2"),
        Child("wb:Consignee", "TN_KONTRAGENT_V2"), ElemOpt("wb:Base"), ElemOpt("wb:Note"),
        ElemOpt("wb:VarField1"), ElemOpt("wb:VarField2"), ElemOpt("wb:VarField3")}},
  });
}

}  // namespace

namespace utmdoc {

// A part of the document that its schema requires; a tree handed in from
// outside the exchange may still lack it.
TNode& Need(TNode* node, const QString& path) {
  // Throwing lets the callers work with a reference and no further null checks. The path serves
  // only the message. Within StoreWayBill the exception ends the unit of work and turns into a
  // logged failure.
  if (!node) throw ENodeException(QStringLiteral("В документе нет элемента ") + path);
  return *node;
}

// Looks at direct children only and keeps their document order. A null node gives an empty list,
// so the result of a FindNode can be passed in unchecked. The pointers still belong to the tree
// and must not outlive it.
QList<TNode*> ChildrenNamed(const TNode* node, const QString& name) {
  QList<TNode*> out;
  if (!node) return out;
  for (const auto& c : node->Children)
    if (SameNodeName(c->Name, name)) out.append(c.get());
  return out;
}

// Splits the path at its last slash: "Header/NUMBER" finds the node Header and then reads its
// value NUMBER. A path without a slash is read from the node itself, since slash is -1 and mid(0)
// is the whole path. A null node or a missing parent gives an empty string instead of an error.
QString ValueAt(const TNode* node, const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (node && slash >= 0) node = node->FindNode(path.left(slash));
  return node ? node->GetValue(path.mid(slash + 1)) : QString();
}

// The positions of a waybill of format 3 or 4, whichever the tree holds.
TNode* WayBillContent(const TNode& tree) {
  // Gives null when the tree holds neither format; ChildrenNamed turns that into an empty list of
  // positions.
  TNode* content = tree.FindNode(QStringLiteral("Document/WayBill_v4/Content"));
  return content ? content : tree.FindNode(QStringLiteral("Document/WayBill_v3/Content"));
}

// Goes from a registration id to the waybill through the stored vidForm2Reg document, whose num is
// that id and whose ttn is the waybill's row. The search stays within this organisation and podr,
// and an empty string means that no such document is stored.
QString WayBillByRegId(const TUTM& utm, const QString& regId) {
  return dm->GetFirstValueFmt("SELECT ttn FROM utm_doc WHERE org=%s AND podr=%s AND num=\"%s\" AND vid=%d",
                              {NullIfEmpty(utm.Org.ID), NullIfEmpty(utm.PodrId), regId, int(vidForm2Reg)}, QString());
}

// The table name enters the statement as SqlArg::Trusted, so pass a constant from the code and no
// outside text. "IS NOT 1" also matches a NULL flag, which "<> 1" would skip, and it leaves a row
// that is already flagged unwritten.
void FlagNewDocs(const char* table, const QString& id) {
  dm->ExecSQLFmt("UPDATE %s SET new_docs=1 WHERE id=%s AND new_docs IS NOT 1",
                 {SqlArg::Trusted(QString::fromLatin1(table)), id}, false);
}

// Stores a document that belongs to the waybill ttnId and tells the user about it. With dupByDate
// the same number under another date counts as a new document; without it the number and vid alone
// decide within the waybill. True means handled, whether the row is new or was there before; false
// means nothing was stored and the document has to come again.
bool StoreOnWayBill(const TUTM& utm, const QString& ttnId, int vid, const QString& num, qint64 date, bool dupByDate,
                    int status, const QByteArray& stream, const QString& url, const QString& storedMessage,
                    const QString& failure) {
  try {
    // The new row and the flag on its waybill go in together: if flagging throws, the inserted
    // document must not stay behind, or the next exchange would take it for a duplicate and the
    // waybill would never be flagged.
    TUnitOfWork work;
    const QString dup =
        dupByDate
            ? dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND num=\"%s\" "
                                   "and date=%d and vid=%d",
                                   {NullIfEmpty(utm.Org.ID), NullIfEmpty(utm.PodrId), ttnId, num, date, vid}, QString())
            : dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND num=\"%s\" "
                                   "and vid=%d",
                                   {NullIfEmpty(utm.Org.ID), NullIfEmpty(utm.PodrId), ttnId, num, vid}, QString());
    // Leaves without a commit because nothing has been written yet, and without storedMessage, so
    // a repeated document is not announced twice.
    if (!dup.isEmpty()) return true;
    dm->ExecSQLFmt("INSERT INTO utm_doc (data, org, podr, ttn, num, date, status, vid, url, new) "
                   "VALUES (%s, %s, %s, %s, \"%s\", %d, %d, %d, \"%s\", 1)",
                   {SqlArg::Blob(stream), NullIfEmptyLower(utm.Org.ID), NullIfEmptyLower(utm.PodrId), ttnId, num, date,
                    status, vid, url},
                   false);
    // Has to come before Commit to share the fate of the insert above.
    FlagNewDocs("utm_ttn", ttnId);
    work.Commit();
  } catch (const std::exception& e) {
    // The caller's failure text is put directly before the exception's text, so it should end with
    // its own separator, such as a colon and a space.
    AddMessage(failure + ExceptionMessage(e));
    SendErrorReport(e, QString());
    return false;
  }
  // Read after the commit, as it only feeds the message. The two values given to storedMessage are
  // the number and date of the waybill, not those of the document just stored.
  TTNInfo info;
  utm.GetTTNInfo(ttnId, info);
  AddMessageFmt(storedMessage, info.Num, info.DateText);
  return true;
}

}  // namespace utmdoc

using namespace utmdoc;

namespace {

// What identifies a received waybill and names its sender.
struct TWayBillHead {
  QString Identity, SenderId, Sender, Num, DateText, Type;
};

// Collects the fields that StoreWayBill uses to recognise a duplicate and to fill the row. Version
// 1 looks under "Document/WayBill", and version 3, for example, under "Document/WayBill_v3". A
// missing waybill, header or shipper throws through Need.
TWayBillHead ReadHead(TNode& tree, int version) {
  TWayBillHead h;
  const QString doc = version == 1 ? QStringLiteral("Document/WayBill")
                                   : QStringLiteral("Document/WayBill_v%1").arg(version);
  TNode& waybill = Need(tree.FindNode(doc), doc);
  TNode& header = Need(waybill.FindNode(QStringLiteral("Header")), doc + QStringLiteral("/Header"));
  // In format 1 the shipper's fields sit directly in Shipper. From format 2 on they are one level
  // deeper, in an element named after the kind of organisation, so FL, UL and TR are tried in turn
  // and the first one found is used.
  TNode* shipper = version == 1 ? header.FindNode(QStringLiteral("Shipper")) : header.FindNode(QStringLiteral("Shipper/FL"));
  if (!shipper) shipper = header.FindNode(QStringLiteral("Shipper/UL"));
  if (!shipper && version > 1) shipper = header.FindNode(QStringLiteral("Shipper/TR"));
  const TNode& s = Need(shipper, QStringLiteral("Shipper"));
  // Identity is optional in all four schemas, so it may be empty here; the duplicate check then
  // rests on the sender, number, date and type.
  h.Identity = waybill.GetValue(QStringLiteral("Identity"));
  h.SenderId = s.GetValue(QStringLiteral("ClientRegId"));
  h.Sender = GetOrgShortName(&s);
  h.Num = header.GetValue(QStringLiteral("NUMBER"));
  h.DateText = header.GetValue(QStringLiteral("Date"));
  h.Type = header.GetValue(QStringLiteral("Type"));
  return h;
}

}  // namespace

// Returns one entry for each position that has MarkInfo, in document order. Positions without it
// are skipped, so an index in the result is not an index in the waybill; match by Identity
// instead. The marks of all boxes are joined: two boxes with 20 and 30 marks give one entry with
// 50, and the box numbers are dropped. Works for formats 3 and 4 and gives an empty list for a
// tree of another format.
std::vector<TUTM::TWayBillMarks::TPosition> TUTM::TWayBillMarks::Read(const TNode& waybill) {
  std::vector<TPosition> out;
  for (const TNode* position : ChildrenNamed(WayBillContent(waybill), QStringLiteral("Position"))) {
    const TNode* markInfo = position->FindNode(QStringLiteral("InformF2/MarkInfo"));
    if (!markInfo) continue;
    const TNode* product = position->FindNode(QStringLiteral("Product"));
    // The values are given by place, so their order has to follow the fields of TPosition. A
    // missing Product leaves the product code empty but keeps the position and its marks.
    TPosition p{position->GetValue(QStringLiteral("Identity")),
                product ? product->GetValue(QStringLiteral("AlcCode")) : QString(),
                position->GetValue(QStringLiteral("FARegId")), {}};
    for (const TNode* box : ChildrenNamed(markInfo, QStringLiteral("boxpos")))
      for (const TNode* list : ChildrenNamed(box, QStringLiteral("amclist"))) {
        // Filled by GetMarkNodes in step with the marks it returns: beerCode[i] tells the kind of
        // marks[i].
        QList<bool> beerCode;
        const QList<TNode*> marks = GetMarkNodes(list, &beerCode);
        // Beer codes are taken over exactly as written; only the other marks go through
        // FixMarkLayout.
        for (qsizetype i = 0; i < marks.size(); ++i)
          p.Marks.append(beerCode[i] ? marks[i]->Text : FixMarkLayout(marks[i]->Text));
      }
    out.push_back(std::move(p));
  }
  return out;
}

bool TUTM::ProcessWayBill(TNode& tree, const QByteArray& stream, const QString& url) {
  return StoreWayBill(tree, stream, url, 1);
}

bool TUTM::ProcessWayBillV2(TNode& tree, const QByteArray& stream, const QString& url) {
  return StoreWayBill(tree, stream, url, 2);
}

// Serves both waybill_v3 and waybill_v4 in the Incoming table, so the version comes from the tree.
// Anything without a WayBill_v3 element is taken for 4, and if it is not that either, ReadHead
// refuses it because Document/WayBill_v4 is missing.
bool TUTM::ProcessWayBillV3(TNode& tree, const QByteArray& stream, const QString& url) {
  return StoreWayBill(tree, stream, url, tree.FindNode(QStringLiteral("Document/WayBill_v3")) ? 3 : 4);
}

// The common path of the four formats: read the head, leave if the waybill is known, store the
// product cards and the row, commit, then keep the marks in memory. True tells the caller that the
// document is handled, including a duplicate. False means that nothing was kept and the reason has
// been logged.
bool TUTM::StoreWayBill(TNode& tree, const QByteArray& stream, const QString& url, int version) {
  // Declared outside the try block because the closing message still needs it.
  TWayBillHead h;
  try {
    TUnitOfWork work;
    // Kept inside the try block so that a document without its required parts ends as a logged
    // failure and a false result, not as an exception in the exchange.
    h = ReadHead(tree, version);
    const qint64 date = ParseUtmDate(h.DateText);
    // A waybill counts as known only when sender, number, date, type and identity all agree, so
    // the same number on another date is stored as a new one. A duplicate leaves here with no
    // message, and the marks kept from an earlier waybill stay as they are.
    if (!dm->GetFirstValueFmt("SELECT id FROM utm_ttn WHERE org=%s AND podr=%s AND inout=1 AND sender_id=\"%s\" "
                              "AND num=\"%s\" AND date=%d AND tip=\"%s\" AND identity=\"%s\"",
                              {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), h.SenderId, h.Num, date, h.Type, h.Identity},
                              QString())
             .isEmpty())
      return true;
    // Becomes "1" as soon as one position has MarkInfo, so one marked position among ten is
    // enough. Waybills of formats 1 and 2 get NULL in mstatus instead, which keeps "cannot carry
    // marks" apart from "carries none".
    QString markStatus = QStringLiteral("0");
    if (version >= 3)
      for (TNode* position : ChildrenNamed(WayBillContent(tree), QStringLiteral("Position"))) {
        // The result is ignored on purpose: StoreProductName catches its own errors, and a product
        // card that cannot be stored must not cost the waybill.
        if (TNode* product = position->FindNode(QStringLiteral("Product"))) (void)StoreProductName(*product);
        if (position->FindNode(QStringLiteral("InformF2/MarkInfo"))) markStatus = QStringLiteral("1");
      }
    QString ttnId;
    // inout=1 marks a received waybill, and the duplicate check above searches for the same value,
    // so the two have to change together. The id of the new row comes back in ttnId and is needed
    // for the marks below.
    dm->ExecSQLFmt("INSERT INTO utm_ttn (data, org, podr, inout, identity, sender_id, sender, num, date, tip, status, "
                   "saved, url, new, mstatus) VALUES (%s, %s, %s, 1, \"%s\", \"%s\", \"%s\", \"%s\", %d, \"%s\", 0, 0, "
                   "\"%s\", 1, %s)",
                   {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), h.Identity, h.SenderId,
                    h.Sender, h.Num, date, h.Type, url,
                    version >= 3 ? SqlArg(markStatus.toInt()) : SqlArg::NullValue()},
                   false, &ttnId);
    // Kept only when parsing the stored bytes would give this very tree:
    // one of the class the registration reads them with, that passed its checks.
    std::shared_ptr<TWayBillMarks> withMarks;
    if (markStatus == QStringLiteral("1") && tree.TreeValid() &&
        tree.ClassName() == (version == 4 ? QStringLiteral("TN_TTN_V4") : QStringLiteral("TN_TTN_V3"))) {
      // Data keeps the very bytes that Positions was read from, along with the row id and the
      // version, so that a later user can tell whether the kept marks belong to the document it
      // has at hand.
      withMarks = std::make_shared<TWayBillMarks>();
      withMarks->TtnId = ttnId.toLongLong();
      withMarks->Version = version;
      withMarks->Data = stream;
      withMarks->Positions = TWayBillMarks::Read(tree);
    }
    // The commit comes before the member is set: a failed commit throws past the assignment, so
    // lastWayBillMarks_ cannot point to a row that was never stored. For a waybill without usable
    // marks withMarks is null, and the assignment drops those of the previous waybill.
    work.Commit();
    lastWayBillMarks_ = std::move(withMarks);
  } catch (const std::exception& e) {
    AddMessage(QStringLiteral("Не удалось сохранить новую ТТН поставщика в базе данных: ") + ExceptionMessage(e));
    SendErrorReport(e, QString());
    return false;
  }
  AddMessageFmt(QStringLiteral("Получена новая ТТН %s от %s. Поставщик %s:"), h.Num, h.DateText, h.Sender);
  return true;
}

// True means that a card for this code exists afterwards, whether it was added now or was there
// already; false means that the code is empty or the statement failed. The whole Product element
// is stored as XML next to its full name.
bool TUTM::StoreProductName(TNode& product) {
  try {
    const QString alccode = product.GetValue(QStringLiteral("AlcCode"));
    if (alccode.isEmpty()) return false;
    // A card that exists (perhaps completed from a register answer) stays.
    dm->ExecSQLFmt("INSERT INTO utm_goods (id, name, data) VALUES (\"%s\", \"%s\", %s) ON CONFLICT(id) DO NOTHING",
                   {alccode, product.GetValue(QStringLiteral("FullName")), SqlArg::Blob(product.ToXml().toUtf8())},
                   false);
    return true;
  } catch (const std::exception&) {
    // Swallowed without a message, since the card is only a by-product of storing a waybill.
    return false;
  }
}

// Makes a row for a waybill whose document is not at hand: the data column is not filled and the
// status is 11. True does not promise a row id. ttnId stays empty when such rows are switched off
// by DontCreateEmptyTtn or when an equal row exists, so callers have to check it before using it.
bool TUTM::StoreEmptyWayBill(const QString& senderId, const QString& sender, QString& ttnId, bool ours,
                             const QString& identity, qint64 date, const QString& num) {
  // Cleared first so that no early return leaves the caller with an id from a previous call.
  ttnId.clear();
  if (DontCreateEmptyTtn) return true;
  // The code uses four values of inout: 0 for an empty waybill to us, 1 for a received one, 2 for
  // one of our own that SaveReturnWayBill stores, and 3 for an empty one of ours. The lists below
  // split them at "<=1" and ">=2".
  const int inout = ours ? 3 : 0;
  try {
    // Unlike the check for received waybills, this one searches only among rows with the same
    // inout value, so a full waybill with inout 1 does not count as a duplicate of an empty one
    // with inout 0.
    if (!dm->GetFirstValueFmt("SELECT id FROM utm_ttn WHERE org=%s AND podr=%s AND inout=%d AND sender_id=\"%s\" "
                              "AND num=\"%s\" AND date=%d AND identity=\"%s\"",
                              {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), inout, senderId, num, date, identity},
                              QString())
             .isEmpty())
      return true;
    QString id;
    dm->ExecSQLFmt("INSERT INTO utm_ttn (org, podr, inout, sender_id, sender, num, date, identity, status, new) "
                   "VALUES (%s, %s, %d, \"%s\", \"%s\", \"%s\", %d, \"%s\", 11, 0)",
                   {NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), inout, senderId, sender, num, date, identity},
                   false, &id);
    // Handed over only after the insert has succeeded; on an exception the caller's ttnId stays
    // empty.
    ttnId = id;
    return true;
  } catch (const std::exception& e) {
    AddMessage(QStringLiteral("Не удалось сохранить пустую ТТН в базе данных: ") + ExceptionMessage(e));
    SendErrorReport(e, QString());
    return false;
  }
}

namespace {

// Claims marks for one document in returned_marks: a mark claimed before by
// another document moves to this one, its other columns cleared. One
// prepared statement for every mark (an act may list thousands).
class TReturnedMarks {
 public:
  // column: ttn_id, ttnr_id or act_id.
  TReturnedMarks(const char* column, const QString& docId) : docId_(docId.toLongLong()), claim_(*dm, ClaimSql(column)) {}
  // The mark is brought to its layout and registered first; the result of RegisterCanonical is
  // what goes into the marka column. Equal marks therefore meet in ON CONFLICT, and the latest
  // document to claim one holds it.
  void Claim(const QString& mark) { claim_.Exec({registrar_.RegisterCanonical(FixMarkLayout(mark), QString()), docId_}); }

 private:
  // Builds the upsert for one owner column. For "ttnr_id" it gives: INSERT INTO returned_marks
  // (marka, ttnr_id) VALUES (?, ?) ON CONFLICT(marka) DO UPDATE SET ttn_id=NULL,
  // ttnr_id=excluded.ttnr_id, act_id=NULL. This keeps a claimed mark with a single owner. A column
  // outside the list would have all three set to NULL on conflict, and a new owner column has to
  // be added to the list as well.
  static QString ClaimSql(const char* column) {
    QStringList set;
    for (const char* c : {"ttn_id", "ttnr_id", "act_id"})
      set << QStringLiteral("%1=%2").arg(QLatin1String(c), qstrcmp(c, column) == 0 ? QStringLiteral("excluded.") + QLatin1String(c)
                                                                                    : QStringLiteral("NULL"));
    return QStringLiteral("INSERT INTO returned_marks (marka, %1) VALUES (?, ?) ON CONFLICT(marka) DO UPDATE SET %2")
        .arg(QLatin1String(column), set.join(QStringLiteral(", ")));
  }
  qint64 docId_;
  TMarkRegistrar registrar_;
  TPreparedSQL claim_;
};

// What RebuildWayBillReturnedMarks does for each: None leaves the waybill's claims alone,
// AcceptedReturn replaces the claims in ttnr_id, RejectedReturn only removes them, and
// ReturnedToShipper replaces the claims in ttn_id.
enum class TReturnMode { None, AcceptedReturn, RejectedReturn, ReturnedToShipper };

// Which returned marks a waybill's new status makes: only waybills of
// format 3 are tracked (ours by the suffix of the identity we gave them,
// received ones by the type in their URL).
TReturnMode ReturnMode(const TQuery& row, int status) {
  // The "v3" comes from the identity made in BuildWayBill or SaveWayBill, which ends in "_v3" for
  // a waybill of format 3. Changing that suffix would stop the tracking of our returns.
  if (IsOurTtn(row.FieldByName(QStringLiteral("inout")).AsInteger()) &&
      row.FieldByName(QStringLiteral("identity")).AsString().contains(QLatin1String("v3"))) {
    // An accepted return means that the marks have left us, a refused one that they stay with us.
    // Other statuses, such as sent, settle nothing yet and leave the claims alone.
    if (status == ttnStAccepted) return TReturnMode::AcceptedReturn;
    if (status == ttnStRefused) return TReturnMode::RejectedReturn;
    return TReturnMode::None;
  }
  // A received waybill gives its marks back to the shipper when we refuse it, when its differences
  // are rejected or when it becomes unconfirmed.
  if (row.FieldByName(QStringLiteral("url")).AsString().contains(QLatin1String("v3")) &&
      (status == ttnStRefused || status == ttnStDiffRejected || status == ttnStUnconfirmed))
    return TReturnMode::ReturnedToShipper;
  return TReturnMode::None;
}

// The marks of a waybill that went back to its shipper, or of our return
// waybill that its consignee accepted, rebuilt as a whole.
void RebuildWayBillReturnedMarks(const QString& ttnId, const QString& oldStatus, int status) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT * FROM utm_ttn WHERE id=%s", {ttnId});
  // Without the row neither the format nor the direction is known, so nothing is changed.
  if (row->IsEmpty()) return;
  // The deletes and the new claims belong together: if the stored document cannot be parsed, the
  // old claims have to come back instead of being lost halfway.
  TUnitOfWork work;
  // An unconfirmed waybill confirmed again: its marks are ours once more.
  if (oldStatus == QString::number(ttnStUnconfirmed) && status == ttnStAccepted)
    dm->ExecSQLFmt("DELETE FROM returned_marks WHERE ttn_id=%s", {ttnId}, false);
  // For a received waybill going from unconfirmed to accepted the mode is None, so the delete
  // above is the whole work. In the other modes the old claims are removed first, which makes a
  // repeated call end in the same rows.
  const TReturnMode mode = ReturnMode(*row, status);
  if (mode == TReturnMode::ReturnedToShipper)
    dm->ExecSQLFmt("DELETE FROM returned_marks WHERE ttn_id=%s", {ttnId}, false);
  else if (mode != TReturnMode::None)
    dm->ExecSQLFmt("DELETE FROM returned_marks WHERE ttnr_id=%s", {ttnId}, false);
  // RejectedReturn stops after its delete, because marks of a refused return are not returned
  // marks.
  if (mode == TReturnMode::AcceptedReturn || mode == TReturnMode::ReturnedToShipper) {
    // The class TN_TTN_V3 has to be registered before CreateFromBlob can build a tree of it; this
    // may be the first use of the document nodes in the process.
    RegisterUtmDocNodes();
    const std::unique_ptr<TNode> tree = TNode::CreateFromBlob(
        "TN_TTN_V3", row->FieldByName(QStringLiteral("data")).AsBlob(), false, false);
    // The column has to be the one cleared above for the same mode. Claims written to the other
    // column would survive the next rebuild.
    TReturnedMarks marks(mode == TReturnMode::AcceptedReturn ? "ttnr_id" : "ttn_id", ttnId);
    for (const TUTM::TWayBillMarks::TPosition& p : TUTM::TWayBillMarks::Read(*tree))
      for (const QString& mark : p.Marks) marks.Claim(mark);
  }
  work.Commit();
}

// The marks of the newest discrepancy act of format 3 or 4 whose
// differences the supplier accepted, rebuilt as a whole.
void RebuildActReturnedMarks(const QString& ttnId) {
  // The newest act by date comes first and only that row is read; the claims of older acts of the
  // same waybill are not touched here.
  TQueryPtr act = dm->OpenSQLFmt("SELECT id, vid, data FROM utm_doc WHERE (vid=%d OR vid=%d) AND ttn=%s "
                                 "ORDER BY date DESC",
                                 {int(vidDiffActV3), int(vidDiffActV4), ttnId});
  // A waybill without a stored act of these formats has nothing to rebuild.
  if (act->IsEmpty()) return;
  const QString actId = act->Field(0).AsString();
  // The vid decides both the node class to parse with and the path to the content, so the two
  // choices have to stay in step.
  const bool v4 = act->Field(1).AsInteger() == vidDiffActV4;
  TUnitOfWork work;
  // Removes the act's earlier claims in the same unit of work that writes the new ones, so a
  // failed parse restores them.
  dm->ExecSQLFmt("DELETE FROM returned_marks WHERE act_id=%s", {actId}, false);
  RegisterUtmDocNodes();
  const std::unique_ptr<TNode> tree =
      TNode::CreateFromBlob(v4 ? "TN_ACT_V4" : "TN_ACT_V3", act->Field(2).AsBlob(), false, false);
  TReturnedMarks marks("act_id", actId);
  const TNode* content = tree->FindNode(v4 ? QStringLiteral("Document/WayBillAct_v4/Content")
                                           : QStringLiteral("Document/WayBillAct_v3/Content"));
  // An act keeps its marks flat: MarkInfo sits directly in the position and holds the amc elements
  // itself, without the boxpos and amclist levels of a waybill, so TWayBillMarks::Read cannot be
  // used. A missing content gives no positions and thus no claims.
  for (const TNode* position : ChildrenNamed(content, QStringLiteral("Position")))
    for (const TNode* markInfo : ChildrenNamed(position, QStringLiteral("MarkInfo")))
      for (const TNode* amc : ChildrenNamed(markInfo, QStringLiteral("amc"))) marks.Claim(amc->Text);
  work.Commit();
}

}  // namespace

// Writes the status and then brings returned_marks in line with it. The result speaks only for the
// status: false when it could not be written, true even if rebuilding the marks failed. An empty
// status means there is nothing to set and counts as success.
bool TUTM::SetTTNStatus(const QString& ttnId, const QString& status) {
  if (status.isEmpty()) return true;
  QString oldStatus;
  bool same = false;
  // The old status is read in the same step that writes the new one, since after the update it
  // would be gone. Both variables are captured by reference because the mark handling below
  // depends on them.
  if (!RecordUtmDoc(QStringLiteral("Не удалось изменить статус нашей ТТН в базе данных: "), [&] {
        oldStatus = GetTTNStatus(ttnId);
        same = oldStatus == status;
        if (!same) dm->ExecSQLFmt("UPDATE utm_ttn SET status=%s WHERE id=%s", {status, ttnId}, false);
      }))
    return false;
  // A repeated answer ends here, so the marks are rebuilt only on a real change. The old status
  // also matters further down: unconfirmed to accepted releases marks, while any other way to
  // accepted does not.
  if (same) return true;
  // The status stays written whatever becomes of the marks; their unit of
  // work leaves none of its rows when it fails.
  const int code = status.toInt();
  // These four statuses settle where the goods of the waybill itself are. Accepted differences are
  // handled separately because there the marks come from the discrepancy act and not from the
  // waybill.
  if (code == ttnStAccepted || code == ttnStRefused || code == ttnStDiffRejected || code == ttnStUnconfirmed) {
    try {
      RebuildWayBillReturnedMarks(ttnId, oldStatus, code);
    } catch (const std::exception&) {
      // Not the user's concern: the status is what the answer said.
    }
  } else if (code == ttnStDiffAccepted) {
    try {
      RebuildActReturnedMarks(ttnId);
    } catch (const std::exception& e) {
      SendErrorReport(e, QString());
    }
  }
  return true;
}

// Inserts when id is empty and updates otherwise. The update touches only the document, its number
// and its date; sender, identity, tip and source waybill stay as first stored, whatever is passed.
// An update of a missing row changes nothing and still reports success, so the caller has to know
// that the row exists, as SaveWayBill checks.
bool TUTM::SaveReturnWayBill(QString& id, const QString& sourceTtnId, const QByteArray& stream,
                             const QDateTime& date, const QString& tip, const QString& num, const QString& identity,
                             const QString& sender, const QString& senderId) {
  QString newId;
  const bool saved = RecordUtmDoc(QStringLiteral("Не удалось сохранить ТТН на возврат в базе данных: "), [&] {
    const qint64 unix = DateTimeToUnix(date);
    if (!id.isEmpty()) {
      dm->ExecSQLFmt("UPDATE utm_ttn SET data=%s, num=\"%s\", date=%d WHERE id=%s",
                     {SqlArg::Blob(stream), num, unix, id}, false);
      // Leaves only the lambda; the outcome is still reported by RecordUtmDoc.
      return;
    }
    // inout 2 puts the row in the list of our own waybills. The source waybill is stored as NULL
    // when there is none, as may be the case for a shipment.
    dm->ExecSQLFmt("INSERT INTO utm_ttn (data, org, podr, inout, ttn, identity, sender_id, sender, num, date, tip, "
                   "status, saved) VALUES (%s, %s, %s, 2, %s, \"%s\", \"%s\", \"%s\", \"%s\", %d, \"%s\", 0, 0)",
                   {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId),
                    NullIfEmptyLower(sourceTtnId), identity, senderId, sender, num, unix, tip},
                   false, &newId);
  });
  // The caller's id is filled only after a successful save. After a failure it stays empty, so
  // another attempt inserts again instead of updating a row that does not exist.
  if (saved && id.isEmpty()) id = newId;
  return saved;
}

// Writes the status directly and not through SetTTNStatus, so claims in returned_marks are not
// touched by sending. The uuid of an earlier sending is replaced by the new reply id.
bool TUTM::MarkTTNSent(const QString& ttnId, const QString& replyId) {
  // Sent again, it is "sent" again whatever answer it had.
  return RecordUtmDoc(QStringLiteral("Не удалось зарегистрировать отправку ТТН в базе данных: "), [&] {
    dm->ExecSQLFmt("UPDATE utm_ttn SET status=%d, uuid=\"%s\" WHERE id=%s", {int(ttnStSent), replyId, ttnId}, false);
  });
}

// Announces that this organisation takes waybills of format 4, and records that in the settings
// once the message has gone out.
bool TUTM::SendInfoVersionTTN() {
  const QString fsrarId = GetFsrarId();
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, QStringLiteral("InfoVersionTTN"), fsrarId);
  xml.OpenNode(QStringLiteral("ns:InfoVersionTTN"));
  xml.WriteNode(QStringLiteral("qp:ClientId"), fsrarId);
  xml.WriteNode(QStringLiteral("qp:WBTypeUsed"), QStringLiteral("WayBill_v4"));
  // Close ends the open elements up to and including the named one, so ns:InfoVersionTTN needs no
  // call of its own. The other writers in this file rely on the same behaviour.
  xml.Close(QStringLiteral("ns:Documents"));
  QString replyId;
  if (!SendXml(xml.Bytes(), GetURL(QStringLiteral("opt/in/InfoVersionTTN")), replyId,
               QStringLiteral("@InfoVersionTTN.xml"))) {
    AddMessage(QStringLiteral("Не удалось отправить  в ЕГАИС сообщение о готовности принимать документы версии 4!"));
    return false;
  }
  // Set only after a successful sending; on a failure the setting keeps its value and the
  // announcement can be tried again.
  TSettings::SetValue(kSettingUtmV4, QStringLiteral("1"));
  return true;
}

namespace {

// Computes the two display columns from the status and date of the row; another field name gives
// an empty string.
QString sqUtm_ttnCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetTtnStatusName(int(ListIntAt(q, row, "status")));
  if (field == QLatin1String("st_date")) return ListDateText(q, row, "date");
  return QString();
}

// Waybills to us and our own, for the EGAIS page: every column but the
// document itself, which a list never shows.
void RegisterWayBillLists() {
  // The text stops at "org IS" on purpose: UtmListVariants completes the condition. New conditions
  // therefore go before it, and nothing may follow it.
  Tdm::AddSqlVariants(
      ListName::sqUtm_ttn,
      UtmListVariants(QStringLiteral("SELECT utm_ttn.id, utm_ttn.org, utm_ttn.podr, utm_ttn.inout, utm_ttn.ttn, utm_ttn.uuid, utm_ttn.identity, utm_ttn.tip, utm_ttn.sender, utm_ttn.sender_id, utm_ttn.num, utm_ttn.date, utm_ttn.status, utm_ttn.saved, utm_ttn.url, utm_ttn.new, utm_ttn.new_docs, utm_ttn.mstatus FROM utm_ttn WHERE utm_ttn.inout<=1 AND utm_ttn.org IS"),
                      QStringLiteral("utm_ttn")));
  // The same columns as the list above, so that both can share sqUtm_ttnCalcFields. A column added
  // to one should be added to the other, and status and date have to stay in both for the computed
  // fields.
  Tdm::AddSqlVariants(
      ListName::sqUtm_ttn_r,
      UtmListVariants(QStringLiteral("SELECT utm_ttn.id, utm_ttn.org, utm_ttn.podr, utm_ttn.inout, utm_ttn.ttn, utm_ttn.uuid, utm_ttn.identity, utm_ttn.tip, utm_ttn.sender, utm_ttn.sender_id, utm_ttn.num, utm_ttn.date, utm_ttn.status, utm_ttn.saved, utm_ttn.url, utm_ttn.new, utm_ttn.new_docs, utm_ttn.mstatus FROM utm_ttn WHERE utm_ttn.inout>=2 AND utm_ttn.org IS"),
                      QStringLiteral("utm_ttn")));
  Tdm::AddListQueries([](Tdm& db) {
    const QStringList fields{QStringLiteral("st_egais"), QStringLiteral("st_date")};
    AddUtmListQuery(db, ListName::sqUtm_ttn, "dsUtm_ttn", fields, sqUtm_ttnCalcFields);
    AddUtmListQuery(db, ListName::sqUtm_ttn_r, "dsUtm_ttn_r", fields, sqUtm_ttnCalcFields);
  });
}

}  // namespace

// Tries the waybills first, then utm_formbr, and falls back to the id itself, so the caller has
// something to show even for an unknown sender.
QString TUTM::GetSenderName(const QString& senderId) const {
  QString name = dm->GetFirstValueFmt("SELECT sender FROM utm_ttn WHERE sender_id=\"%s\"", {senderId}, QString());
  if (name.isEmpty())
    name = dm->GetFirstValueFmt("SELECT sender FROM utm_formbr WHERE sender_id=\"%s\"", {senderId}, QString());
  return name.isEmpty() ? senderId : name;
}

// When the row is missing, info is left just as the caller passed it, so it should start out
// empty. The field numbers follow the SELECT: 0 is num, 1 date, 2 inout and 3 sender.
void TUTM::GetTTNInfo(const QString& ttnId, TTNInfo& info) const {
  TQueryPtr q = dm->OpenSQLFmt("SELECT num, date, inout, sender FROM utm_ttn WHERE id=%s", {ttnId});
  if (q->IsEmpty()) return;
  info.Sender = q->Field(3).AsString();
  info.Num = q->Field(0).AsString();
  info.DateText = UnixToDateTimeText(q->Field(1).AsLargeInt());
  info.Ours = IsOurTtn(q->Field(2).AsInteger());
}

// The status comes as text, which SetTTNStatus compares directly with the text it is given. An
// empty string means that there is no such row or no status in it.
QString TUTM::GetTTNStatus(const QString& ttnId) const {
  return dm->GetFirstValueFmt("SELECT status FROM utm_ttn WHERE id=%s", {ttnId}, QString());
}

// ---- Our own waybills: returns to a supplier and shipments

namespace {

// WayBillType(3) is "WayBill_v3". The same text serves as the element name, the last part of the
// sending URL and the file name, so all three agree.
QString WayBillType(int version) { return QStringLiteral("WayBill_v%1").arg(version); }

// A version of our own waybill: 4 and 3 stand, anything else is 2.
int OutgoingVersion(int version) { return version == 4 || version == 3 ? version : 2; }

// An organisation element: the names and the address of our own, or empty
// fields for the consignee the user still has to fill in.
void WriteOrg(TXMLWrite& xml, const QString& kind, const QString& inn, const QString& kpp, const QString& regId,
              const QString& name, const QString& region, const QString& address, bool withKpp) {
  // The kind is UL or FL and has to match withKpp: the element of a sole trader is written without
  // KPP. The kpp argument is ignored when withKpp is false.
  xml.OpenNode(QStringLiteral("oref:") + kind);
  xml.WriteNode(QStringLiteral("oref:INN"), inn);
  if (withKpp) xml.WriteNode(QStringLiteral("oref:KPP"), kpp);
  xml.WriteNode(QStringLiteral("oref:ClientRegId"), regId);
  xml.WriteNode(QStringLiteral("oref:FullName"), name);
  // The register takes no longer short name; the full name stays whole.
  xml.WriteNode(QStringLiteral("oref:ShortName"), EgaisShortName(name));
  xml.OpenNode(QStringLiteral("oref:address"));
  xml.WriteNode(QStringLiteral("oref:Country"), QStringLiteral("643"));
  xml.WriteNode(QStringLiteral("oref:RegionCode"), region);
  xml.WriteNode(QStringLiteral("oref:description"), address);
  xml.Close(QStringLiteral("oref:address"));
  xml.Close(QStringLiteral("oref:") + kind);
}

}  // namespace

// Makes the starting document of a new return for the editor: our details as shipper, an empty
// consignee, empty transport fields and no positions. It is written as XML and parsed back, so the
// tree has the same node classes as a stored waybill and SaveWayBill can take it as its template.
// If parsing fails, the reason goes to the message log and the result is false.
bool TUTM::BuildWayBill(std::unique_ptr<TNode>& tree, int version) {
  // Settles the version before it gets into the type, the identity and the class name: 4 and 3
  // stay, while 1 or 5, for example, becomes 2.
  version = OutgoingVersion(version);
  const QString type = WayBillType(version);
  const QString today = FormatUtmDate(Now());
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, type, GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:") + type);
  // The suffix carries the format: ReturnMode looks for "v3" in it, and SendStoredWayBill takes
  // the version to send from it.
  xml.WriteNode(QStringLiteral("wb:Identity"), dm->NewUuidHex() + QStringLiteral("_v%1").arg(version));
  xml.OpenNode(QStringLiteral("wb:Header"));
  xml.WriteNode(QStringLiteral("wb:NUMBER"), QString());
  xml.WriteNode(QStringLiteral("wb:Date"), today);
  xml.WriteNode(QStringLiteral("wb:ShippingDate"), today);
  xml.WriteNode(QStringLiteral("wb:Type"), QStringLiteral("WBReturnFromMe"));
  // A shipper without a KPP is a sole trader.
  const bool ul = !Org.KPP.isEmpty();
  xml.OpenNode(QStringLiteral("wb:Shipper"));
  // The region code is cut out of our address by its part name, while the address text is written
  // whole as the description.
  WriteOrg(xml, ul ? QStringLiteral("UL") : QStringLiteral("FL"), Org.INN, Org.KPP, GetFsrarId(), Org.NAME,
           TAddress(Org.ADDRESS).GetPart(QStringLiteral("КодРегион")), Org.ADDRESS, ul);
  xml.Close(QStringLiteral("wb:Shipper"));
  xml.OpenNode(QStringLiteral("wb:Consignee"));
  // Written as UL with the fields empty, just to give the editor something to fill. SaveWayBill
  // decides between FL and UL again from the INN entered.
  WriteOrg(xml, QStringLiteral("UL"), {}, {}, {}, {}, {}, {}, true);
  xml.Close(QStringLiteral("wb:Consignee"));
  xml.OpenNode(QStringLiteral("wb:Transport"));
  // Format 4 replaces the single TRAN_CAR field with three fields on ownership and kind of
  // transport; the five fields after that are common to all versions.
  if (version == 4) {
    xml.WriteNode(QStringLiteral("wb:ChangeOwnership"), QStringLiteral("IsChange"));
    xml.WriteNode(QStringLiteral("wb:TRAN_TYPE"), QString());
    xml.WriteNode(QStringLiteral("wb:TRANSPORT_TYPE"), QStringLiteral("other"));
  } else {
    xml.WriteNode(QStringLiteral("wb:TRAN_CAR"), QString());
  }
  for (const char* name : {"wb:TRAN_CUSTOMER", "wb:TRAN_DRIVER", "wb:TRAN_LOADPOINT", "wb:TRAN_UNLOADPOINT",
                           "wb:TRAN_FORWARDER"})
    xml.WriteNode(QString::fromLatin1(name), QString());
  // Also ends wb:Transport, which is still open here.
  xml.Close(QStringLiteral("wb:Header"));
  xml.WriteNode(QStringLiteral("wb:Content"), QString());
  xml.Close(QStringLiteral("ns:Documents"));
  // The node classes have to be registered before the bytes can be parsed by class name. The class
  // follows the version: for 2 it is TN_TTN_V2.
  RegisterUtmDocNodes();
  try {
    tree = TNode::CreateFromBlob(TNodeClass(QStringLiteral("TN_TTN_V%1").arg(version)), xml.Bytes(), false, false);
  } catch (const Exception& e) {
    AddMessage(e.Message());
    return false;
  }
  return tree != nullptr;
}

// Builds the document from two sources and stores it: shipper, consignee, transport and products
// come from templ, while quantities, prices and registration ids come from the grid and marks from
// the list. Missing rows or parties give false with a message, but a grid row without its position
// in templ throws an Exception, so callers have to handle both. Nothing is stored before the whole
// document has been written.
bool TUTM::SaveWayBill(QString& id, const QString& sourceTtnId, int version, const TMarksList& marks,
                       const TUtmGridRows& grid, int kind, const QDateTime& date, const QString& number,
                       TNode& templ) {
  version = OutgoingVersion(version);
  QString identity, num = number;
  QDateTime when = date;
  if (!id.isEmpty()) {
    TQueryPtr row = dm->OpenSQLFmt("SELECT identity, url, num, date FROM utm_ttn WHERE id=%s", {id});
    if (row->IsEmpty()) {
      // Rewriting a row that is gone would store nothing and report success.
      AddMessage(QStringLiteral("Не найдена ТТН с Id:") + id);
      return false;
    }
    // A stored waybill keeps its identity, suffix included. The version passed in has to agree
    // with that suffix, because SendStoredWayBill picks the address by it.
    identity = row->Field(0).AsString();
    // Once the module holds it, its number and date are the register's.
    if (!row->Field(1).AsString().isEmpty()) {
      // From here on the number and date passed by the caller are ignored, both in the document
      // and in the row.
      num = row->Field(2).AsString();
      when = UnixToDateTime(row->Field(3).AsLargeInt());
    }
  } else {
    identity = dm->NewUuidHex() + QStringLiteral("_v%1").arg(version);
  }

  // The path follows the format of the template, while the output follows version, so a template
  // of one format can be written out in another.
  const QString templPath = templ.ClassName() == QLatin1String("TN_TTN_V4")   ? QStringLiteral("Document/WayBill_v4")
                            : templ.ClassName() == QLatin1String("TN_TTN_V3") ? QStringLiteral("Document/WayBill_v3")
                                                                             : QStringLiteral("Document/WayBill_v2");
  TNode* waybill = templ.FindNode(templPath);
  TNode* header = waybill ? waybill->FindNode(QStringLiteral("Header")) : nullptr;
  TNode* consignee = header ? GetOrgNode(header->FindNode(QStringLiteral("Consignee"))) : nullptr;
  TNode* shipper = header ? header->FindNode(QStringLiteral("Shipper")) : nullptr;
  // Each lookup above passes a null on, so a template without a waybill or header ends here too
  // and is reported as a missing sender. Past this check waybill and header exist, since the
  // shipper was found through them.
  if (!shipper || !consignee) {
    AddMessage(!shipper ? QStringLiteral("Не указан отправитель!") : QStringLiteral("Не указан получатель!"));
    return false;
  }

  // The template's positions by their Identity, Latin letters in any case.
  QHash<QString, const TNode*> positions;
  // Collects the identities only for the error text below, so the user can see which positions the
  // template does have.
  QString known;
  for (const TNode* p : ChildrenNamed(waybill->FindNode(QStringLiteral("Content")), QStringLiteral("Position"))) {
    const QString identityOf = p->GetValue(QStringLiteral("Identity"));
    // If two positions share an identity, the later one replaces the earlier. The key is lowered
    // here and at the lookup; both have to use UtmLower or rows would miss their position.
    positions.insert(UtmLower(identityOf), p);
    known += identityOf + QLatin1Char(',');
  }

  const QString type = WayBillType(version);
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, type, GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:") + type);
  xml.WriteNode(QStringLiteral("wb:Identity"), identity);
  xml.OpenNode(QStringLiteral("wb:Header"));
  xml.WriteNode(QStringLiteral("wb:NUMBER"), num);
  xml.WriteNode(QStringLiteral("wb:Date"), FormatUtmDate(when));
  xml.WriteNode(QStringLiteral("wb:ShippingDate"), FormatUtmDate(when));
  // Kind 0 is a return and any other value a shipment. The difference is kept only in the
  // document.
  xml.WriteNode(QStringLiteral("wb:Type"),
                kind == 0 ? QStringLiteral("WBReturnFromMe") : QStringLiteral("WBInvoiceFromMe"));
  xml.WriteRaw(shipper->ToXml());
  // The consignee's id and name go into the sender columns of the row: for our own waybills these
  // columns hold the other party. The short name is preferred, and the full name stands in when it
  // is empty.
  const QString senderId = consignee->GetValue(QStringLiteral("ClientRegId"));
  QString sender = consignee->GetValue(QStringLiteral("ShortName"));
  if (sender.isEmpty()) sender = consignee->GetValue(QStringLiteral("FullName"));
  xml.OpenNode(QStringLiteral("wb:Consignee"));
  // A person's INN has 12 digits and an organisation's 10, so the length decides. An empty INN
  // takes the other branch and is written as UL. The fields of a person are copied one by one
  // because the consignee may come from a UL element, whose KPP has no place in FL.
  if (consignee->GetValue(QStringLiteral("INN")).size() == 12) {
    // A person: the fields a person's element takes.
    xml.OpenNode(QStringLiteral("oref:FL"));
    for (const char* name : {"INN", "ClientRegId", "FullName", "ShortName"})
      xml.WriteNode(QStringLiteral("oref:") + QLatin1String(name), consignee->GetValue(QLatin1String(name)));
    if (const TNode* address = consignee->FindNode(QStringLiteral("address"))) xml.WriteRaw(address->ToXml());
    xml.Close(QStringLiteral("oref:FL"));
  } else {
    // Written under the name oref:UL, whatever the element was called in the template.
    xml.WriteRaw(consignee->ToXml(QStringLiteral("oref:UL")));
  }
  xml.Close(QStringLiteral("wb:Consignee"));
  if (const TNode* transport = header->FindNode(QStringLiteral("Transport"))) xml.WriteRaw(transport->ToXml());
  xml.Close(QStringLiteral("wb:Header"));
  xml.OpenNode(QStringLiteral("wb:Content"));
  for (const QStringList& row : grid) {
    // The grid columns used here are 0 for the identity to write, 4 and 5 for quantity and price,
    // 7 and 8 for the two registration ids, and 10 for the identity of the position in the
    // template. A row that is too short gives empty strings through value() and does not fail.
    const QString key = row.value(10);
    const TNode* position = positions.value(UtmLower(key));
    // The exception comes before anything is stored, so a stored waybill keeps its previous
    // document.
    if (!position)
      throw Exception(QStringLiteral("В ТТН не найдена позиция с идентификатором ") + key +
                      QStringLiteral(". Существующие позиции ") + known);
    xml.OpenNode(QStringLiteral("wb:Position"));
    xml.WriteNode(QStringLiteral("wb:Identity"), row.value(0));
    xml.WriteNode(QStringLiteral("wb:Quantity"), FormatUtmNumber(row.value(4), 4));
    xml.WriteNode(QStringLiteral("wb:Price"), FormatUtmNumber(row.value(5), 4));
    // The formats place the same two ids differently. Format 2 wraps them in InformF1/RegId and
    // InformF2/InformF2Item/F2RegId; formats 3 and 4 write FARegId in the position itself and
    // F2RegId directly in InformF2, where the marks follow it.
    if (version == 2) {
      xml.OpenNode(QStringLiteral("wb:InformF1"));
      xml.WriteNode(QStringLiteral("pref:RegId"), row.value(7));
      xml.Close(QStringLiteral("wb:InformF1"));
      xml.OpenNode(QStringLiteral("wb:InformF2"));
      xml.OpenNode(QStringLiteral("pref:InformF2Item"));
      xml.WriteNode(QStringLiteral("pref:F2RegId"), row.value(8));
      // Ends pref:InformF2Item as well.
      xml.Close(QStringLiteral("wb:InformF2"));
    } else {
      xml.WriteNode(QStringLiteral("wb:FARegId"), row.value(7));
      xml.OpenNode(QStringLiteral("wb:InformF2"));
      xml.WriteNode(QStringLiteral("ce:F2RegId"), row.value(8));
      // Marks are looked up by the identity from the template in column 10, not by the one written
      // in column 0, and without the lower-casing used for the positions.
      const TMyStringList* lineMarks = key.isEmpty() ? nullptr : marks.GetMarks(key);
      // MarkInfo is left out altogether when the row has no marks: the schema lets it be absent,
      // but inside it an amclist needs at least one amc or ms.
      if (lineMarks && lineMarks->Count() > 0) {
        // All marks of the row go into one boxpos without a box number, which the schema allows,
        // so the boxes of the source waybill are not kept.
        xml.OpenNode(QStringLiteral("ce:MarkInfo"));
        xml.OpenNode(QStringLiteral("ce:boxpos"));
        xml.OpenNode(QStringLiteral("ce:amclist"));
        for (const QString& mark : lineMarks->Items())
          xml.WriteNode(IsExciseMark(mark) ? QStringLiteral("ce:amc") : QStringLiteral("ce:ms"), mark);
        // Ends amclist and boxpos together with MarkInfo.
        xml.Close(QStringLiteral("ce:MarkInfo"));
      }
      xml.Close(QStringLiteral("wb:InformF2"));
    }
    // The product is copied whole from the template's position; edits to it in the grid would not
    // reach the document.
    if (const TNode* product = position->FindNode(QStringLiteral("Product"))) xml.WriteRaw(product->ToXml());
    xml.Close(QStringLiteral("wb:Position"));
  }
  xml.Close(QStringLiteral("ns:Documents"));
  // The tip is the same for both kinds: the document's own type tells a
  // shipment apart.
  return SaveReturnWayBill(id, sourceTtnId, xml.Bytes(), when, QStringLiteral("WBReturnFromMe"), num, identity,
                           sender, senderId);
}

// Sends the stored bytes unchanged, so edits have to be saved through SaveWayBill first. A missing
// row throws, while a failed sending returns false and leaves the status as it was.
bool TUTM::SendStoredWayBill(const QString& id) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT identity, data FROM utm_ttn WHERE id=%s", {id});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Не найдена ТТН с Id:") + id);
  // The version is taken from the identity: one ending in "_v3" gives the type WayBill_v3 and the
  // address opt/in/WayBill_v3. A version other than 3 or 4 is sent as 2.
  const int version = OutgoingVersion(GetDocVersion(row->Field(0).AsString()));
  const QString type = WayBillType(version);
  QString replyId;
  if (!SendXml(row->Field(1).AsBlob(), GetURL(QStringLiteral("opt/in/") + type), replyId, type + QStringLiteral(".xml")))
    return false;
  (void)MarkTTNSent(id, replyId);
  // True even if MarkTTNSent could not record it: the document has gone out by then, and a false
  // result would invite a second sending.
  return true;
}

// Ties the waybills into the exchange: how documents are recognised, parsed and handled, and which
// lists and parties they bring. The table is built on the first call and shared afterwards. The
// class names have to match those registered in RegisterUtmWayBillDocNodes. Formats 3 and 4 share
// one handler, so a new format needs entries here, a schema, and a way for StoreWayBill to learn
// its version.
const TUtmDocFamily& WayBillDocs() {
  static const TUtmDocFamily family{
      .Name = "waybills",
      .RegisterNodes = RegisterUtmWayBillDocNodes,
      .RegisterLists = RegisterWayBillLists,
      .Incoming = {
          {"waybill", "TN_TTN", UtmMethod<&TUTM::ProcessWayBill>},
          {"waybill_v2", "TN_TTN_V2", UtmMethod<&TUTM::ProcessWayBillV2>},
          {"waybill_v3", "TN_TTN_V3", UtmMethod<&TUTM::ProcessWayBillV3>},
          {"waybill_v4", "TN_TTN_V4", UtmMethod<&TUTM::ProcessWayBillV3>},
      },
      .Captions = {{"waybill_v3", "ТТН"}, {"waybill_v4", "ТТН"}},
      .TicketKinds = {{"waybill_v4", vidTtnTicket},
                      {"waybill_v3", vidTtnTicket},
                      {"waybill_v2", vidTtnTicket},
                      {"waybill", vidTtnTicket}},
      // Our own waybills, returns and shipments alike, ship from us.
      .Parties = {{"WayBill_v4", "TN_TTN_V4", "Document/WayBill_v4/Header/Shipper", "отправителя", "Отправитель:", true},
                  {"WayBill_v4", "TN_TTN_V4", "Document/WayBill_v4/Header/Consignee", "получателя", "Получатель:",
                   false},
                  {"WayBill_v3", "TN_TTN_V3", "Document/WayBill_v3/Header/Shipper", "отправителя", "Отправитель:", true},
                  {"WayBill_v3", "TN_TTN_V3", "Document/WayBill_v3/Header/Consignee", "получателя", "Получатель:",
                   false},
                  {"WayBill_v2", "TN_TTN_V2", "Document/WayBill_v2/Header/Shipper", "отправителя", "Отправитель:", true},
                  {"WayBill_v2", "TN_TTN_V2", "Document/WayBill_v2/Header/Consignee", "получателя", "Получатель:",
                   false}},
  };
  return family;
}
