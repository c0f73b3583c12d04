// Marking documents (utm_mu): fixation of marks on a form 2 record, their
// release, and the system's own inventory comparison of marks. Register-1
// write-offs share the table and its status machine.
#include "utm/docs/marking.h"

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "utm/docs/waybills.h"
#include "utm/mark_kinds.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// Keeps marking documents in utm_mu and moves them through their statuses. SaveMU writes the XML,
// MarkMUSent records the sending, and SetMUStatus applies later answers through the transition
// table. Acceptance also fills the mark tables: a fixation gives its marks a form 2 id inside the
// status change, a register-1 write-off records sold marks after it. StoreMUAct files a repeal
// request and then moves the document on. The schemas, list and ticket kinds are published through
// MarkingDocs.
void RegisterUtmMarkingDocNodes() {
  using namespace nodeschema;
  // TN_OWNER is used by both envelopes below without being defined in this group, so the shared
  // schemas come first.
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_marking", {
      // Fixation of marks on a form 2 record and their release.
      {"TN_FBC", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_FBC.Document")}},
      {"TN_FBC.Document", {Child("ns:ActFixBarCode", "TN_FBC.FBC")}},
      {"TN_FBC.FBC",
       {Elem("awr:Identity"), Child("awr:Header", "TN_FBC.Header"), Child("awr:Content", "TN_FBC.Content")}},
      {"TN_FBC.Header", {Elem("awr:Number"), Elem("awr:ActDate"), Elem("awr:Note")}},
      {"TN_FBC.Content", {Child("awr:Position", "TN_FBC.Position")}},
      {"TN_FBC.Position", {Elem("awr:Identity"), Elem("awr:Inform2RegId"), Child("awr:MarkInfo", "TN_FBC.MI")}},
      {"TN_FBC.MI", {ChildOpt("ce:amc", "TN_FBC.AMC"), ChildOpt("ce:ms", "TN_FBC.AMC"), OneOf("ce:amc|ce:ms")}},
      {"TN_FBC.AMC", {}},

      {"TN_UFBC", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_UFBC.Document")}},
      {"TN_UFBC.Document", {Child("ns:ActUnFixBarCode", "TN_UFBC.UFBC")}},
      {"TN_UFBC.UFBC",
       {Elem("awr:Identity"), Child("awr:Header", "TN_UFBC.Header"), Child("awr:Content", "TN_UFBC.Content")}},
      {"TN_UFBC.Header", {Elem("awr:Number"), Elem("awr:ActDate"), Elem("awr:Note")}},
      {"TN_UFBC.Content", {Child("awr:Position", "TN_UFBC.Position")}},
      {"TN_UFBC.Position",
       {Elem("awr:Identity"), Elem("awr:Inform2RegId"), Child("awr:MarkInfo", "TN_UFBC.MI")}},
      {"TN_UFBC.MI", {ChildOpt("ce:amc", "TN_UFBC.AMC"), ChildOpt("ce:ms", "TN_UFBC.AMC"), OneOf("ce:amc|ce:ms")}},
      {"TN_UFBC.AMC", {}},

      // The inventory comparison of marks: our own document without the
      // envelope; all four sections must be there, even when empty.
      {"TN_Invent", {Child("Document", "TN_Invent.Document")}},
      {"TN_Invent.Document",
       {Child("Header", "TN_Invent.Header"), Child("Реально", "TN_Invent.Content"),
        Child("ЕГАИС", "TN_Invent.Content"), Child("Недостача", "TN_Invent.Content"),
        Child("Излишки", "TN_Invent.Content")}},
      // A position holds marks only when its group has any; a count left
      // out reads as empty.
      {"TN_Invent.Header", {Elem("Note"), Elem("consistent"), ElemOpt("codes")}},
      {"TN_Invent.Content", {ChildOpt("Position", "TN_Invent.Position")}},
      {"TN_Invent.Position",
       {Elem("Identity"), Elem("Alccode"), ElemOpt("Quantity"), ChildOpt("MarkCodeInfo", "TN_Invent.MI")}},
      {"TN_Invent.MI", {Child("amc", "TN_Invent.AMC")}},
      {"TN_Invent.AMC", {}},
  });
}

// As for the trading hall, a document accepted or rejected never falls back
// to "registered"; the repeal answers are taken in any order.
constexpr TStatusTransition kMuTransitions[] = {
    {kAnyStatus, muStSent, muStSent},
    {muStAccepted, muStRegistered, kRefusedStatus},
    {muStRejected, muStRegistered, kRefusedStatus},
    {kAnyStatus, muStRegistered, muStRegistered},
    {kAnyStatus, muStAccepted, muStAccepted},
    {kAnyStatus, muStRejected, muStRejected},
    {kAnyStatus, muStRepealRequested, muStRepealRequested},
    {kAnyStatus, muStRepealed, muStRepealed},
    {kAnyStatus, muStRepealRejected, muStRepealRejected},
};

}  // namespace

// Gives other code the same table that NextMuStatus uses, so the rules are kept in one place.
TStatusTable MuTransitions() { return kMuTransitions; }

// Returns the status to store, or nothing when the table refuses the event. From muStSent the
// event muStRegistered gives muStRegistered; from muStAccepted the same event meets the
// kRefusedStatus row and gives no status, so a late registration answer does not undo the
// acceptance.
std::optional<TMuStatus> NextMuStatus(TMuStatus status, TMuStatus event) {
  return NextStatusOf(kMuTransitions, status, event);
}

namespace {

// The form-2 id of every mark of an accepted fixation. A stored row takes
// the new f2 whatever it held, an empty one included.
void StoreFixedMarksF2(const QString& muId) {
  // The vid filter lets SetMUStatus call this for any accepted document: one that is not a
  // fixation finds no row and returns at once.
  TQueryPtr row = dm->OpenSQLFmt("SELECT data FROM utm_mu WHERE vid=%d AND id=%s", {int(muFixBarCode), muId});
  if (row->IsEmpty()) return;
  // The schemas must be registered before the blob is parsed, because the parse asks for TN_FBC by
  // name.
  RegisterUtmDocNodes();
  const std::unique_ptr<TNode> tree = TNode::CreateFromBlob("TN_FBC", row->Field(0).AsBlob(), false, false);
  TMarkRegistrar registrar;
  // The last fixation wins: a mark stored with form 2 id "F1" and fixed again under "F2" ends up
  // with "F2". The conflict clause relies on marka being unique in marks_f2.
  TPreparedSQL f2Of(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f2) VALUES (?, ?) "
                                        "ON CONFLICT(marka) DO UPDATE SET f2=excluded.f2"));
  const TNode* content = tree->FindNode(QStringLiteral("Document/ActFixBarCode/Content"));
  for (const TNode* position : utmdoc::ChildrenNamed(content, QStringLiteral("Position"))) {
    const QString f2 = position->GetValue(QStringLiteral("Inform2RegId"));
    // The form 2 id belongs to the position, so every amc mark found under that position gets the
    // same f2.
    for (const TNode* info : utmdoc::ChildrenNamed(position, QStringLiteral("MarkInfo")))
      for (const TNode* amc : utmdoc::ChildrenNamed(info, QStringLiteral("amc")))
        f2Of.Exec({registrar.RegisterCanonical(FixMarkLayout(amc->Text), QString()), f2});
  }
}

// The sold marks of an accepted register-1 write-off; a mark sold before
// keeps its first owner.
void StoreWriteOffSoldMarks(const QString& muId) {
  // Filters on the stored status, not on the event received, so the status change must already be
  // written when this runs. Documents of other kinds find no row and return.
  TQueryPtr row = dm->OpenSQLFmt("SELECT data FROM utm_mu WHERE vid=%d AND status=%d AND id=%s",
                                 {int(muWriteOff), int(muStAccepted), muId});
  if (row->IsEmpty()) return;
  RegisterUtmDocNodes();
  const std::unique_ptr<TNode> tree = TNode::CreateFromBlob("TN_AWRv3", row->Field(0).AsBlob(), false, false);
  // The marks are inserted as one unit: if an insert throws halfway, Commit is not reached and no
  // part of the list is kept.
  TUnitOfWork work;
  TMarkRegistrar registrar;
  // The first write-off stays the owner: if document 5 already holds a mark, document 9 naming it
  // changes nothing. This also lets the function run again for the same document without making
  // duplicates.
  TPreparedSQL sold(*dm, QStringLiteral("INSERT INTO sold_marks (marka, mu_id) VALUES (?, ?) "
                                        "ON CONFLICT(marka) DO NOTHING"));
  const TNode* content = tree->FindNode(QStringLiteral("Document/ActWriteOff_v3/Content"));
  for (const TNode* position : utmdoc::ChildrenNamed(content, QStringLiteral("Position")))
    for (const TNode* info : utmdoc::ChildrenNamed(position, QStringLiteral("MarkCodeInfo"))) {
      // GetMarkNodes fills beer alongside the returned nodes; beer[i] belongs to marks[i] and
      // decides how StoredMarkText treats that mark.
      QList<bool> beer;
      const QList<TNode*> marks = GetMarkNodes(info, &beer);
      for (qsizetype i = 0; i < marks.size(); ++i)
        sold.Exec({registrar.RegisterCanonical(StoredMarkText(marks[i]->Text, beer[i]), QString()), muId.toLongLong()});
    }
  work.Commit();
}

}  // namespace

// Applies an incoming status to a document. True means that nothing failed, not that the status
// changed: an empty status, a repeated one and a move refused by the table all return true and
// leave the row alone. False comes only from a failure caught by RecordUtmDoc.
bool TUTM::SetMUStatus(const QString& muId, const QString& status) {
  if (status.isEmpty()) return true;
  // The fixation's form-2 ids and the status together, or neither.
  if (!RecordUtmDoc(QStringLiteral("Не удалось изменить статус документа в базе данных: "), [&] {
        // A document that is not found reads as an empty string and so counts as status 0; the
        // update then matches no row.
        const QString current = dm->GetFirstValueFmt("SELECT status FROM utm_mu WHERE id=%s", {muId}, QString());
        const std::optional<TMuStatus> next = NextMuStatus(TMuStatus(current.toInt()), TMuStatus(status.toInt()));
        // Leaving the lambda here ends the work without an error. The check comes before the mark
        // table is touched, so a repeated acceptance does not rewrite the form 2 ids.
        if (current == status || !next || QString::number(*next) == current) return;
        if (*next == muStAccepted) StoreFixedMarksF2(muId);
        dm->ExecSQLFmt("UPDATE utm_mu SET status=%d WHERE id=%s", {int(*next), muId}, false);
      }))
    return false;
  // A failure here reaches the caller.
  if (status.toInt() == muStAccepted) StoreWriteOffSoldMarks(muId);
  // Reached for a repeated acceptance as well. Sold marks that failed to be stored earlier can
  // therefore be filed by sending the same status again, since the document's own status is
  // already in place.
  return true;
}

// An empty id inserts a new document, a filled one updates it. Both paths go through RecordUtmDoc,
// which gets an error text chosen by vid; kinds other than fixation, release and inventory use the
// write-off text.
bool TUTM::SaveMU(QString& id, int vid, const QByteArray& stream, const QDateTime& date, const QString& num,
                  const QString& identity) {
  const QString failure = vid == muFixBarCode || vid == muUnFixBarCode
                              ? QStringLiteral("Не удалось сохранить Акт фиксации штрихкодов в базе данных: ")
                          : vid == muInventory ? QStringLiteral("Не удалось сохранить инвентаризацию в базе данных: ")
                                               : QStringLiteral("Не удалось сохранить Списание в базе данных: ");
  QString newId;
  const bool saved = RecordUtmDoc(failure, [&] {
    const qint64 unix = DateTimeToUnix(date);
    if (!id.isEmpty()) {
      // An update replaces only the content, number and date. The kind, identity, organisation and
      // status stay as they were first stored, so the vid and identity passed in have no effect on
      // this path.
      dm->ExecSQLFmt("UPDATE utm_mu SET data=%s, num=\"%s\", date=%d WHERE id=%s",
                     {SqlArg::Blob(stream), num, unix, id}, false);
      return;
    }
    // A new document starts at status 0, the value that SetMUStatus later reads as its starting
    // point.
    dm->ExecSQLFmt("INSERT INTO utm_mu (data, org, podr, vid, identity, num, date, status) "
                   "VALUES (%s, %s, %s, %d, \"%s\", \"%s\", %d, 0)",
                   {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), vid, identity, num, unix},
                   false, &newId);
  });
  // id is filled only after a successful save. After a failure it stays empty, so the next attempt
  // inserts again instead of updating a row that does not exist.
  if (saved && id.isEmpty()) id = newId;
  return saved;
}

// Writes the status directly without asking NextMuStatus. That agrees with the table, which allows
// muStSent from any status; if that row is ever narrowed, this method has to change too.
bool TUTM::MarkMUSent(const QString& muId, const QString& replyId) {
  return RecordUtmDoc(QStringLiteral("Не удалось зарегистрировать отправку документа марочного учета в базе данных: "),
                      [&] {
                        dm->ExecSQLFmt("UPDATE utm_mu SET status=%d, uuid=\"%s\" WHERE id=%s",
                                       {int(muStSent), replyId, muId}, false);
                      });
}

// Stores the repeal request in utm_doc, tied to its document through the mu column, and only then
// moves the document to muStRepealRequested. These are two separate records: if the first fails,
// the status is not touched.
bool TUTM::StoreMUAct(const QString& muId, const QByteArray& stream, const QString& replyId, const QDateTime& date) {
  if (!RecordUtmDoc(QStringLiteral("Не удалось сохранить акт в базе данных: "), [&] {
        dm->ExecSQLFmt("INSERT INTO utm_doc (data, org, podr, mu, date, uuid, vid) VALUES (%s, %s, %s, %s, %d, "
                       "\"%s\", %d)",
                       {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), muId,
                        DateTimeToUnix(date), replyId, int(vidRepealRequest)},
                       false);
      }))
    return false;
  (void)SetMUStatus(muId, QString::number(muStRepealRequested));
  return true;
}

namespace {

// Supplies the text for the computed columns named in RegisterMuLists. The names must match in
// both places, because an unknown field gives an empty string and no error.
QString sqUtm_muCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetMuStatusName(int(ListIntAt(q, row, "status")));
  if (field == QLatin1String("st_vid")) return GetMuKindName(int(ListIntAt(q, row, "vid")));
  if (field == QLatin1String("st_date")) return ListDateText(q, row, "date");
  return QString();
}

// Every marking document, register-1 write-offs included.
void RegisterMuLists() {
  // The select ends in "org IS" and needs its value appended. There is no filter on vid, which is
  // why st_vid is shown to tell the kinds apart.
  Tdm::AddSqlVariants(ListName::sqUtm_mu,
                      UtmListVariants(QStringLiteral("SELECT utm_mu.id, utm_mu.org, utm_mu.podr, utm_mu.date, utm_mu.vid, utm_mu.uuid, utm_mu.identity, utm_mu.num, utm_mu.status, utm_mu.new_docs, utm_mu.doc_id FROM utm_mu WHERE utm_mu.org IS"),
                                      QStringLiteral("utm_mu")));
  Tdm::AddListQueries([](Tdm& db) {
    AddUtmListQuery(db, ListName::sqUtm_mu, "dsUtm_mu",
                    {QStringLiteral("st_egais"), QStringLiteral("st_vid"), QStringLiteral("st_date")},
                    sqUtm_muCalcFields);
  });
}

}  // namespace

const TUtmDocFamily& MarkingDocs() {
  // Created on the first call and shared afterwards. Ticket keys are in lower case, as in
  // "actfixbarcode" for the element ActFixBarCode. The repeal ticket has its own kind, separate
  // from those of the two acts.
  static const TUtmDocFamily family{
      .Name = "marking acts",
      .RegisterNodes = RegisterUtmMarkingDocNodes,
      .RegisterLists = RegisterMuLists,
      .TicketKinds = {{"actfixbarcode", vidFixBarCodeTicket},
                      {"actunfixbarcode", vidUnFixBarCodeTicket},
                      {"requestrepealawo", vidRepealAwoTicket}},
  };
  return family;
}
