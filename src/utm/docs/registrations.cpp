// The registrations of a waybill's form-2 (or form-B) ids, stored as one unit
// of work each on their waybill, with the waybill's marks.
#include <QHash>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "core/sql_json.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "services/errorreport.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/negais.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_marks.h"

namespace {

// The two trees have the same shape. They differ in the element that holds a position's id
// (InformBRegId or InformF2RegId), in the types of the parties and in the optional bottling date.
// Code below finds nodes without the prefix: ns:TTNInformBReg is looked up as
// Document/TTNInformBReg, so renaming an element here means changing those paths too.
void RegisterUtmFormRegDocNodes() {
  using namespace nodeschema;
  // The table below refers to types it does not define, such as TN_OWNER and TN_KONTRAGENT, so it
  // is not complete without other schemas.
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_formreg", {
      // Registrations of a waybill's form B ids and form 2 ids.
      {"TN_FORMB", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_FORMB.Document")}},
      {"TN_FORMB.Document", {Child("ns:TTNInformBReg", "TN_FORMB.InformReg")}},
      {"TN_FORMB.InformReg", {Child("wbr:Header", "TN_FORMB.Header"), Child("wbr:Content", "TN_FORMB.Content")}},
      {"TN_FORMB.Header",
       {ElemOpt("wbr:Identity"), Elem("wbr:WBRegId"), ElemOpt("wbr:EGAISFixNumber"), ElemOpt("wbr:EGAISFixDate"),
        Elem("wbr:WBNUMBER"), Elem("wbr:WBDate"), Child("wbr:Shipper", "TN_KONTRAGENT"),
        Child("wbr:Consignee", "TN_KONTRAGENT")}},
      {"TN_FORMB.Content", {Child("wbr:Position", "TN_FORMB.Position")}},
      {"TN_FORMB.Position", {Elem("wbr:Identity"), Elem("wbr:InformBRegId")}},

      {"TN_FORM2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_FORM2.Document")}},
      {"TN_FORM2.Document", {Child("ns:TTNInformF2Reg", "TN_FORM2.F2Reg")}},
      {"TN_FORM2.F2Reg", {Child("wbr:Header", "TN_FORM2.Header"), Child("wbr:Content", "TN_FORM2.Content")}},
      {"TN_FORM2.Header",
       {ElemOpt("wbr:Identity"), Elem("wbr:WBRegId"), ElemOpt("wbr:EGAISFixNumber"), ElemOpt("wbr:EGAISFixDate"),
        Elem("wbr:WBNUMBER"), Elem("wbr:WBDate"), Child("wbr:Shipper", "TN_KONTRAGENT_RUS_V2"),
        Child("wbr:Consignee", "TN_KONTRAGENT_V2")}},
      {"TN_FORM2.Content", {Child("wbr:Position", "TN_FORM2.Position")}},
      {"TN_FORM2.Position", {Elem("wbr:Identity"), Elem("wbr:InformF2RegId"), ElemOpt("wbr:BottlingDate")}},
  });
}

}  // namespace

using namespace utmdoc;

// Finds the waybill the notice belongs to, or has a placeholder stored for it, then files the
// marks, the notice itself and its ids in one unit of work. The result decides the fate of the
// notice in the module: true lets it be dropped, also when it was stored before, and false keeps
// it for another attempt.
bool TUTM::ProcessFormBReg(TNode& tree, const QByteArray& stream, const QString& url, int version) {
  // Only version 1 selects the form B notice; other values read the form 2 one. The versions
  // passed are set in FormRegDocs.
  const QString notice = version == 1 ? QStringLiteral("Document/TTNInformBReg") : QStringLiteral("Document/TTNInformF2Reg");
  // Declared outside the try block because the list is filled inside the unit of work but sent
  // only after it has been committed.
  TNamedStringList marks({QStringLiteral("alccode"), QStringLiteral("id"), QStringLiteral("marka")});
  try {
    TUnitOfWork work;
    TNode& header = Need(tree.FindNode(notice + QStringLiteral("/Header")), notice + QStringLiteral("/Header"));
    TNode* shipper = GetOrgNode(header.FindNode(QStringLiteral("Shipper")));
    TNode* consignee = GetOrgNode(header.FindNode(QStringLiteral("Consignee")));
    // Accepts a null party and gives an empty text for it, so a notice without a shipper or
    // consignee node can still be searched for.
    const auto value = [](const TNode* n, const char* name) {
      return n ? n->GetValue(QString::fromLatin1(name)) : QString();
    };
    const QString identity = header.GetValue(QStringLiteral("Identity"));
    const QString num = header.GetValue(QStringLiteral("WBNUMBER"));
    const QString dateText = header.GetValue(QStringLiteral("WBDate"));
    const QString regId = header.GetValue(QStringLiteral("WBRegId"));
    const qint64 date = ParseUtmDate(dateText);

    // The identity and the number are not enough alone: the party, the date, the direction and our
    // own organisation must agree as well. An empty text means no such waybill.
    const auto findWayBill = [&](int inout, const QString& partyId) {
      return dm->GetFirstValueFmt("SELECT id FROM utm_ttn WHERE org=%s AND podr=%s AND inout=%d AND sender_id=\"%s\" "
                                  "AND num=\"%s\" AND date=%d AND identity=\"%s\"",
                                  {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), inout, partyId, num, date, identity},
                                  QString());
    };
    const QString shipperId = value(shipper, "ClientRegId");
    // sender_id holds the other party in both directions. A waybill to us (inout 1) is therefore
    // sought by the shipper, and only then one of ours (inout 2) by the consignee.
    QString ttnId = findWayBill(1, shipperId);
    if (ttnId.isEmpty()) ttnId = findWayBill(2, value(consignee, "ClientRegId"));
    if (ttnId.isEmpty()) {
      // A vehicle has no full name: its id stands for it.
      const QString shipperName = value(shipper, "FullName");
      AddMessageFmt(QStringLiteral("Для справки 2 от поставщика %s не найдена ТТН № %s!"),
                    shipperName.isEmpty() ? GetOrgShortName(shipper) : shipperName, num);
      // Addressed to us unless the shipper is our own module: then it is
      // one of our waybills and the consignee is the other party.
      const bool ours = shipperId == GetFsrarId();
      // The placeholder is filed under the other party, in keeping with the search above, so that
      // a repeated notice finds it there.
      const TNode* party = ours ? consignee : shipper;
      const QString name = GetOrgShortName(party);
      // A placeholder that could not be stored keeps the notice in the
      // module; one that exists already, or none wanted, drops it.
      if (!StoreEmptyWayBill(value(party, "ClientRegId"), name, ttnId, ours, identity, date, num)) return false;
      // No row was made and none is wanted, so there is nothing to attach the registration to.
      // With a ttnId the work goes on, and the registration is stored on the placeholder.
      if (ttnId.isEmpty()) {
        work.Commit();
        return true;
      }
    }
    // The register's number and date are part of the test, so only the same registration counts as
    // a repeat. A waybill registered again under another number gets a second row, and GetWBRegId
    // then chooses between them.
    if (!dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND num=\"%s\" AND date=%d "
                              "AND vid=%d",
                              {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), ttnId.toLongLong(), regId, date, 1}, QString())
             .isEmpty()) {
      // The commit also keeps what StoreEmptyWayBill may have written above.
      work.Commit();  // stored before: nothing new
      return true;
    }
    if (version == 2) {
      const QString ttnUrl =
          dm->GetFirstValueFmt("SELECT url FROM utm_ttn WHERE id=%s", {ttnId.toLongLong()}, QString());
      // The format of the waybill is told from the url it was received under, not from the version
      // of this notice; the two are independent.
      const int wbVersion = GetDocVersion(ttnUrl);
      // Collected only for the vendor's mark service, when it is on.
      const bool listMarks = !TSettings::GetBool(kSettingDontRegisterMark, false);
      // Waybills before version 3 are passed over. StoreFormBMarks fills marks only when listMarks
      // is set, but it stores the marks in our own tables either way.
      if (wbVersion >= 3) StoreFormBMarks(tree, ttnId, wbVersion, marks, listMarks);
    }
    // The notice is kept whole, as received, with the register's id of the waybill in num. That
    // column is what GetWBRegId later reads for repeals and confirmations.
    dm->ExecSQLFmt("INSERT INTO utm_doc (data, org, podr, ttn, num, date, vid, url) VALUES (%s, %s, %s, %s, \"%s\", %d, "
                   "%d, \"%s\")",
                   {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), ttnId.toLongLong(), regId,
                    date, 1, url},
                   false);
    (void)StoreFormB(tree, ttnId);
    // The result of StoreFormB is ignored on purpose: it is false also when the waybill's ids are
    // already listed, which must not undo the notice and the marks stored above.
    work.Commit();
    AddMessageFmt(QStringLiteral("Получена справка 2 для ТТН № %s от %s"), num, dateText);
  } catch (const std::exception& e) {
    SendErrorReport(e, QString());
    AddMessage(QStringLiteral("Не удалось сохранить Справку 2 в базе данных: ") + ExceptionMessage(e));
    // The unit of work has ended without a commit by now, so the next attempt with this notice
    // starts afresh.
    return false;
  }
  // Reported once the marks are stored; the service's answer changes nothing here.
  if (marks.Count() > 0) TNEGAIS::RegisterZippedMarks(marks);
  return true;
}

// Joins two documents by the position's Identity: the waybill knows the marks, the form 1 id and
// the product code, the notice knows the new form 2 id. If waybill position "1" holds two marks
// and the notice gives position "1" the id X, both marks get a row in marks_f2 with f2 = X. It
// runs inside the caller's unit of work and has no commit of its own.
void TUTM::StoreFormBMarks(TNode& notice, const QString& ttnId, int wbVersion, TNamedStringList& marks,
                           bool listMarks) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT data FROM utm_ttn WHERE id=%s", {ttnId.toLongLong()});
  const QByteArray data = row->IsEmpty() ? QByteArray() : row->Field(0).AsBlob();
  // The same bytes read the same: the marks taken when the waybill was
  // stored serve, else the stored document is parsed.
  std::shared_ptr<const TWayBillMarks> waybill = std::move(lastWayBillMarks_);
  // The move above empties lastWayBillMarks_, so kept marks serve one call at most. They are used
  // only if the waybill, its version and its bytes all agree; a waybill stored anew in the
  // meantime differs in its bytes and is parsed again.
  if (!waybill || waybill->TtnId != ttnId.toLongLong() || waybill->Version != wbVersion || waybill->Data != data) {
    const std::unique_ptr<TNode> tree =
        TNode::CreateFromBlob(wbVersion == 4 ? "TN_TTN_V4" : "TN_TTN_V3", data, false, false);
    // Only Positions is filled, since this copy is used within the call and does not go back into
    // lastWayBillMarks_.
    auto read = std::make_shared<TWayBillMarks>();
    read->Positions = TWayBillMarks::Read(*tree);
    waybill = std::move(read);
  }
  // The registration's positions by Identity, the first of each.
  QHash<QString, const TNode*> regPositions;
  for (const TNode* p : ChildrenNamed(notice.FindNode(QStringLiteral("Document/TTNInformF2Reg/Content")),
                                      QStringLiteral("Position"))) {
    const QString identity = p->GetValue(QStringLiteral("Identity"));
    // The check is needed because QHash::insert would replace the earlier entry. The hash holds
    // plain pointers into notice, which must outlive it.
    if (!regPositions.contains(identity)) regPositions.insert(identity, p);
  }
  // Prepared once for all the marks of the document.
  TMarkRegistrar registrar;
  // One row per mark: a mark that arrives again with another waybill takes the ids of the latest
  // registration instead of failing on the conflict.
  TPreparedSQL storeF2(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f1, f2, alccode) VALUES (?, ?, ?, ?) "
                                           "ON CONFLICT(marka) DO UPDATE SET f1=excluded.f1, f2=excluded.f2, "
                                           "alccode=excluded.alccode"));
  for (const TWayBillMarks::TPosition& position : waybill->Positions) {
    const TNode* reg = regPositions.value(position.Identity);
    const QString f2 = reg ? reg->GetValue(QStringLiteral("InformF2RegId")) : QString();
    // Covers both a position the notice does not mention and one with an empty id. Its marks are
    // neither registered here nor listed, so an f2 stored earlier is not overwritten with nothing.
    if (f2.isEmpty()) continue;
    for (const QString& mark : position.Marks) {
      if (mark.isEmpty()) continue;
      // marks_f2 refers to the mark by this numeric id, not by its text, so registering must come
      // first.
      const qint64 id = registrar.RegisterCanonical(mark, position.Alccode);
      storeF2.Exec({id, position.F1, f2, position.Alccode});
      // The order of the values must follow the column names given in ProcessFormBReg: alccode,
      // id, marka.
      if (listMarks) marks.Add({position.Alccode, QString::number(id), mark});
    }
  }
}

// Lists the notice's form 2 or form B ids under the waybill. True means that rows were committed.
// False covers three cases the caller does not tell apart: the waybill already has ids, the tree
// holds neither kind of notice, or an error occurred.
bool TUTM::StoreFormB(TNode& tree, const QString& ttnId) {
  try {
    TUnitOfWork work;
    // A single row is enough to skip the whole notice, so a second registration of the same
    // waybill does not change the ids listed first.
    if (!dm->GetFirstValueFmt("SELECT ttn FROM utm_formb WHERE ttn=%s", {ttnId.toLongLong()}, QString()).isEmpty())
      return false;
    // The kind is found from the tree itself, as no version is passed in. The key must change
    // together with the node, because the two notices name a position's id differently.
    TNode* notice = tree.FindNode(QStringLiteral("Document/TTNInformF2Reg"));
    QString key = QStringLiteral("InformF2RegId");
    if (!notice) {
      notice = tree.FindNode(QStringLiteral("Document/TTNInformBReg"));
      key = QStringLiteral("InformBRegId");
    }
    if (!notice) return false;
    // This is the register's id of the whole waybill. It goes into formb and is the same in each
    // row, while id takes the position's own form id.
    const QString regId =
        Need(notice->FindNode(QStringLiteral("Header")), QStringLiteral("Header")).GetValue(QStringLiteral("WBRegId"));
    // A form-2 id listed before under a placeholder moves to this waybill.
    TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO utm_formb (id, formb, ttn) VALUES (?, ?, ?) "
                                            "ON CONFLICT(id) DO UPDATE SET formb=excluded.formb, ttn=excluded.ttn"));
    for (const TNode* p : ChildrenNamed(notice->FindNode(QStringLiteral("Content")), QStringLiteral("Position")))
      insert.Exec({p->GetValue(key), regId, ttnId.toLongLong()});
    work.Commit();
    return true;
  } catch (const std::exception&) {
    // An error is not rethrown, so that the caller can still commit the notice without these ids.
    return false;
  }
}

// The waybill text of a form-2 source: "№ <number> от <date>".
static QString WaybillText(const TQuery& q, int numCol, int dateCol) {
  return QStringLiteral("№ ") + q.Field(numCol).AsString() + QStringLiteral(" от ") +
         UnixToDateText(q.Field(dateCol).AsLargeInt());
}

// Looks first among ids that came with a stored waybill, then in utm_formbr. The three outputs are
// cleared at the start, so they are empty when the result is false.
bool TUTM::GetFormBSource(const QString& f2Id, QString& senderId, QString& description, QString& sender) const {
  senderId.clear();
  description.clear();
  sender.clear();
  TQueryPtr q = dm->OpenSQLFmt("SELECT utm_ttn.sender_id, utm_ttn.sender, utm_ttn.num, utm_ttn.date FROM utm_formb "
                               "INNER JOIN utm_ttn ON utm_formb.ttn=utm_ttn.id WHERE utm_formb.id=\"%s\"",
                               {f2Id});
  if (!q->IsEmpty()) {
    senderId = q->Field(0).AsString();
    sender = q->Field(1).AsString();
    description = WaybillText(*q, 2, 3);
    return true;
  }
  // Also reached when the id is listed but its waybill row is gone, since the inner join then
  // gives nothing. Here the description is a ready text, not one built from number and date.
  q = dm->OpenSQLFmt("SELECT sender_id, sender, ttn_info FROM utm_formbr WHERE id=\"%s\"", {f2Id});
  if (q->IsEmpty()) return false;
  senderId = q->Field(0).AsString();
  sender = q->Field(1).AsString();
  description = q->Field(2).AsString();
  return true;
}

// An id without a source has no entry in the result, so callers must look it up with that in mind
// rather than expect one entry per id.
QHash<QString, TUTM::TFormBSource> TUTM::GetFormBSources(const QStringList& f2Ids) const {
  QHash<QString, TFormBSource> found;
  if (f2Ids.isEmpty()) return found;
  // One query for the ids that came with a stored waybill; the others one
  // by one, as GetFormBSource finds them.
  TQueryPtr q = dm->OpenSQLFmt("SELECT utm_formb.id, utm_ttn.sender_id, utm_ttn.sender, utm_ttn.num, utm_ttn.date "
                               "FROM utm_formb INNER JOIN utm_ttn ON utm_formb.ttn=utm_ttn.id "
                               "WHERE utm_formb.id IN (SELECT value FROM json_each(\"%s\"))",
                               {JsonTextArray(f2Ids)});
  for (; !q->Eof(); q->Next())
    found.insert(q->Field(0).AsString(), {q->Field(1).AsString(), WaybillText(*q, 3, 4), q->Field(2).AsString()});
  // Only the ids missed by the joint query cost a search each. An id repeated in f2Ids is skipped
  // once it has been found.
  for (const QString& id : f2Ids) {
    if (found.contains(id)) continue;
    TFormBSource source;
    if (GetFormBSource(id, source.SenderId, source.Description, source.Sender)) found.insert(id, source);
  }
  return found;
}

// Gives our own row id of the stored registration, not the register's number, which is what
// GetWBRegId returns. Empty when the waybill has none.
QString TUTM::GetF2RegDocId(const QString& ttnId) const {
  return dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND vid=%d",
                              {Org.ID, NullIfEmpty(PodrId), ttnId, int(vidForm2Reg)}, QString());
}

// The register's id of a waybill, which the repeal and confirmation senders put into their
// documents. An empty result means that no registration is stored, and those senders then refuse
// to post.
QString TUTM::GetWBRegId(const QString& ttnId) const {
  const QList<SqlArg> args = {Org.ID, NullIfEmpty(PodrId), ttnId, int(vidForm2Reg)};
  const QString count =
      dm->GetFirstValueFmt("SELECT count(*) FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND vid=%d", args, QString());
  if (count == QLatin1String("0")) return QString();
  TQueryPtr q = dm->OpenSQLFmt("SELECT num FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND vid=%d", args);
  if (count == QLatin1String("1")) return q->IsEmpty() ? QString() : q->Field(0).AsString();
  // Registered more than once: the number with the largest trailing number
  // wins, the last of equals.
  QString best;
  qint64 max = 0;
  for (q->First(); !q->Eof(); q->Next()) {
    const QString num = q->Field(0).AsString();
    const qint64 n = TrailingNumber(num);
    // With trailing numbers 9, 10 and 10 the first 10 replaces 9 and the second replaces the
    // first, as equals pass the test. Comparing numbers matters, because as text "9" would come
    // after "10". Starting from 0 with >= also lets a number ending in 0 be chosen.
    if (n >= max) {
      max = n;
      best = num;
    }
  }
  return best;
}

// Ties each kind of notice to its schema and its handler. Both handlers are ProcessFormBReg, and
// the version they pass must suit the schema beside it: 1 reads TTNInformBReg from TN_FORMB, 2
// reads TTNInformF2Reg from TN_FORM2. With the wrong one the header would not be found. The family
// is built once, on the first call, and then shared by reference.
const TUtmDocFamily& FormRegDocs() {
  static const TUtmDocFamily family{
      .Name = "registrations",
      .RegisterNodes = RegisterUtmFormRegDocNodes,
      .Incoming = {
          {"formbreginfo", "TN_FORMB",
           [](TUTM& utm, TNode& tree, const QByteArray& stream, const QString& url) {
             return utm.ProcessFormBReg(tree, stream, url, 1);
           }},
          {"form2reginfo", "TN_FORM2",
           [](TUTM& utm, TNode& tree, const QByteArray& stream, const QString& url) {
             return utm.ProcessFormBReg(tree, stream, url, 2);
           }},
      },
      .Captions = {{"form2reginfo", "Справка 2"}},
  };
  return family;
}
