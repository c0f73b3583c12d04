// Transfers between register 1 and the trading hall (register 2). The
// documents of the trading hall (transfers, charge-ons, shop write-offs)
// share the table utm_tts and its status machine.
#include "utm/docs/transfers.h"

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_envelope.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// Declares the two transfer documents only. The acts of the trading hall, TN_AWR and TN_ACS, are
// not among them, which is why the code that reads those calls RegisterUtmDocNodes.
void RegisterUtmTransferDocNodes() {
  using namespace nodeschema;
  // TN_OWNER, used by both trees, is not declared in the schema below.
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_transfers", {
      // Transfers to the trading hall and back. The return's positions are
      // declared as tts:Position; prefixes play no part in matching.
      {"TN_TTS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TTS.Document")}},
      {"TN_TTS.Document", {Child("ns:TransferToShop", "TN_TTS.TTS")}},
      {"TN_TTS.TTS",
       {Elem("tts:Identity"), Child("tts:Header", "TN_TTS.Header"), Child("tts:Content", "TN_TTS.Content")}},
      {"TN_TTS.Header", {Elem("tts:TransferNumber"), Elem("tts:TransferDate"), Elem("tts:Note")}},
      {"TN_TTS.Content", {Child("tts:Position", "TN_TTS.Position")}},
      {"TN_TTS.Position",
       {Elem("tts:Identity"), Elem("tts:ProductCode"), Elem("tts:Quantity"), Child("tts:InformF2", "TN_TTS.F2")}},
      {"TN_TTS.F2", {Elem("pref:F2RegId")}},

      {"TN_TFS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TFS.Document")}},
      {"TN_TFS.Document", {Child("ns:TransferFromShop", "TN_TFS.TFS")}},
      {"TN_TFS.TFS",
       {Elem("tfs:Identity"), Child("tfs:Header", "TN_TFS.Header"), Child("tfs:Content", "TN_TFS.Content")}},
      {"TN_TFS.Header", {Elem("tfs:TransferNumber"), Elem("tfs:TransferDate"), Elem("tfs:Note")}},
      {"TN_TFS.Content", {Child("tts:Position", "TN_TFS.Position")}},
      {"TN_TFS.Position",
       {Elem("tfs:Identity"), Elem("tfs:ProductCode"), Elem("tfs:Quantity"), Child("tfs:InformF2", "TN_TFS.F2")}},
      {"TN_TFS.F2", {Elem("pref:F2RegId")}},
  });
}

// The ticket statuses never fall back to "registered" once the register has
// accepted or rejected the document; any other change is taken in any order.
constexpr TStatusTransition kTtsTransitions[] = {
    {kAnyStatus, ttsStSent, ttsStSent},
    {ttsStAccepted, ttsStRegistered, kRefusedStatus},
    {ttsStRejected, ttsStRegistered, kRefusedStatus},
    {kAnyStatus, ttsStRegistered, ttsStRegistered},
    {kAnyStatus, ttsStAccepted, ttsStAccepted},
    {kAnyStatus, ttsStRejected, ttsStRejected},
};

}  // namespace

TStatusTable TtsTransitions() { return kTtsTransitions; }

// The event is the status being asked for. ttsStRegistered moves a sent document on, but meets a
// refusing row when the document is accepted or rejected. ttsStRejected is taken even after
// ttsStAccepted. The refusing rows stand before the kAnyStatus row for the same event and must
// stay there to be met first.
std::optional<TTtsStatus> NextTtsStatus(TTtsStatus status, TTtsStatus event) {
  return NextStatusOf(kTtsTransitions, status, event);
}

namespace {

// The sold marks of an accepted shop write-off: one mark a position, the
// first one its MarkCodeInfo holds. A mark sold before keeps its first owner.
void StoreShopWriteOffSoldMarks(const QString& ttsId) {
  // The query does the checking: any document but a shop write-off, or one whose stored status is
  // not accepted, gives no row. SetTTSStatus can therefore call this for every kind of document,
  // after a change as well as without one.
  TQueryPtr row = dm->OpenSQLFmt("SELECT data FROM utm_tts WHERE vid=%d AND status=%d AND id=%s",
                                 {int(ttsWriteOff), int(ttsStAccepted), ttsId});
  if (row->IsEmpty()) return;
  // TN_AWR has to be known before the stored act can be read.
  RegisterUtmDocNodes();
  const std::unique_ptr<TNode> tree = TNode::CreateFromBlob("TN_AWR", row->Field(0).AsBlob(), false, false);
  // All marks of one act are committed together; an exception on the way leaves none of them
  // recorded, and a later accepted ticket can run the whole act again.
  TUnitOfWork work;
  TMarkRegistrar registrar;
  // The conflict clause makes a repeated run harmless: marks this act recorded before are passed
  // over, and one held by another act keeps that act's awr_id.
  TPreparedSQL sold(*dm, QStringLiteral("INSERT INTO sold_marks (marka, awr_id) VALUES (?, ?) "
                                        "ON CONFLICT(marka) DO NOTHING"));
  const TNode* content = tree->FindNode(QStringLiteral("Document/ActWriteOffShop_v2/Content"));
  for (const TNode* position : utmdoc::ChildrenNamed(content, QStringLiteral("Position"))) {
    const TNode* info = position->FindNode(QStringLiteral("MarkCodeInfo"));
    // A position without marks is normal and does not stop the others.
    if (!info) continue;
    const QString mark = info->GetValue(QStringLiteral("MarkCode"));
    if (mark.isEmpty()) continue;
    // The mark is brought to its fixed layout and registered first, and it is the registrar's
    // result that goes into sold_marks, not the text from the act.
    sold.Exec({registrar.RegisterCanonical(FixMarkLayout(mark), QString()), ttsId.toLongLong()});
  }
  work.Commit();
}

}  // namespace

// The status asked for is a request: the transition table decides whether it is written. A refused
// change still counts as success, so callers cannot tell from the result that the status moved.
bool TUTM::SetTTSStatus(const QString& ttsId, const QString& status) {
  // No status given means nothing to change, and that is a success.
  if (status.isEmpty()) return true;
  if (!RecordUtmDoc(QStringLiteral("Не удалось изменить статус Перемещения в базе данных: "), [&] {
        // Read inside the recorded step, right before the decision, so the transition starts from
        // the stored status and not from one the caller remembers.
        const QString current = dm->GetFirstValueFmt("SELECT status FROM utm_tts WHERE id=%s", {ttsId}, QString());
        const std::optional<TTtsStatus> next = NextTtsStatus(TTtsStatus(current.toInt()), TTtsStatus(status.toInt()));
        // Writes only when the result differs from what is stored. A repeated status, a refused
        // one and a transition that ends where it began all leave the row untouched.
        if (current != status && next && QString::number(*next) != current)
          dm->ExecSQLFmt("UPDATE utm_tts SET status=%d WHERE id=%s", {int(*next), ttsId}, false);
      }))
    return false;
  // Also when the status was accepted already: a mark missed before is
  // taken now. A failure here reaches the caller.
  if (status.toInt() == ttsStAccepted) StoreShopWriteOffSoldMarks(ttsId);
  return true;
}

// Inserts when id is empty and updates otherwise. The four kinds of trading hall document can
// share it because vid tells them apart in the row.
bool TUTM::SaveTTS(QString& id, int vid, const QString& sourceTtnId, const QByteArray& stream, const QDateTime& date,
                   const QString& num, const QString& identity) {
  const QString failure = vid == ttsToShop ? QStringLiteral("Не удалось сохранить Перемещение в торговый зал в базе данных: ")
                                           : QStringLiteral("Не удалось сохранить Возврат из торгового зала в базе данных: ");
  QString newId;
  const bool saved = RecordUtmDoc(failure, [&] {
    const qint64 unix = DateTimeToUnix(date);
    // An update replaces the content, number and date only. Status, identity, source waybill and
    // owner stay, so the identity, ttnId and vid passed in have no effect here. A row that is gone
    // would go unnoticed, so the callers here check for it first.
    if (!id.isEmpty()) {
      dm->ExecSQLFmt("UPDATE utm_tts SET data=%s, num=\"%s\", date=%d WHERE id=%s",
                     {SqlArg::Blob(stream), num, unix, id}, false);
      return;
    }
    // A new document starts with status 0 and without a uuid; MarkTTSSent fills the uuid in when
    // it is sent.
    dm->ExecSQLFmt("INSERT INTO utm_tts (data, org, podr, vid, identity, num, date, status, ttn) "
                   "VALUES (%s, %s, %s, %d, \"%s\", \"%s\", %d, 0, %s)",
                   {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), vid, identity, num, unix,
                    NullIfEmptyLower(sourceTtnId)},
                   false, &newId);
  });
  // The caller gets the new id only after a successful save. After a failure id is still empty, so
  // another try inserts again instead of updating a row that does not exist.
  if (saved && id.isEmpty()) id = newId;
  return saved;
}

// Gives the identity to write into a document: a fresh one for a new document, the stored one for
// an existing one. A rewritten document thus keeps its identity both in the XML and in its row.
bool TtsIdentity(const QString& id, QString& identity) {
  if (id.isEmpty()) {
    identity = dm->NewUuidHex();
    return true;
  }
  TQueryPtr row = dm->OpenSQLFmt("SELECT identity FROM utm_tts WHERE id=%s", {id});
  if (row->IsEmpty()) {
    // Rewriting a row that is gone would store nothing and report success.
    AddMessage(QStringLiteral("Не найден документ с Id:") + id);
    return false;
  }
  identity = row->Field(0).AsString();
  return true;
}

// Writes the full product card under cardName if there is one, otherwise the bare code. False
// tells the caller that the document is not complete yet.
bool WriteTtsProduct(TXMLWrite& xml, const QString& cardName, const QString& alccode) {
  std::unique_ptr<TNode> card;
  if (LoadUtmProduct(alccode, card)) {
    xml.WriteRaw(card->ToXml(cardName));
    return true;
  }
  // This node marks the gap: RebuildTtsAct looks for AlcCode in a stored position and tries to put
  // the card in its place.
  xml.WriteNode(QStringLiteral("AlcCode"), alccode);
  return false;
}

// The layouts hold what differs between the two acts, so OpenTtsAct and RebuildTtsAct serve both.
// The number, for example, is awr:ActNumber here and ainp:Number in a charge-on. The last value
// switches on the sale sum and the marks of a position.
const TTtsActLayout kTtsWriteOffAct{"TN_AWR", "ActWriteOffShop_v2", "awr:", "ActNumber", "TypeWriteOff",
                                    ttsWriteOff, true};
// A charge-on is rebuilt without sale sums and marks, as its last value is false.
const TTtsActLayout kTtsChargeOnAct{"TN_ACS", "ActChargeOnShop_v2", "ainp:", "Number", "TypeChargeOn", ttsChargeOn,
                                    false};

// Writes everything up to the first position and leaves the Content node open. The caller adds the
// positions and then closes ns:Documents.
void OpenTtsAct(TUTM& utm, TXMLWrite& xml, const TTtsActLayout& act, const QString& identity, const QString& number,
                const QDateTime& date, const QString& kind, const QString& linkName, const QString& link,
                const QString& note) {
  const QString p = QLatin1String(act.Prefix);
  OpenUtmEnvelope(xml, QLatin1String(act.DocType), utm.GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:") + QLatin1String(act.DocType));
  xml.WriteNode(p + QStringLiteral("Identity"), identity);
  xml.OpenNode(p + QStringLiteral("Header"));
  xml.WriteNode(p + QLatin1String(act.NumberName), number);
  xml.WriteNode(p + QStringLiteral("ActDate"), FormatUtmDate(date));
  xml.WriteNode(p + QLatin1String(act.KindName), kind);
  // The link is written only when both its name and its value are given, so an act without a base
  // has no empty node for it.
  if (!linkName.isEmpty() && !link.isEmpty()) xml.WriteNode(p + linkName, link);
  xml.WriteNode(p + QStringLiteral("Note"), note);
  xml.Close(p + QStringLiteral("Header"));
  xml.OpenNode(p + QStringLiteral("Content"));
}

// Writes a stored act anew from its own content, with the link passed in and with product cards
// where only codes were stored. The row is replaced only if every position came out complete;
// until then the old content stays.
bool RebuildTtsAct(TUTM& utm, const QString& id, const TTtsActLayout& act, const QString& linkName,
                   const QString& link) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT identity, num, date, data FROM utm_tts WHERE id=%s", {id});
  if (row->IsEmpty()) {
    AddMessage(QStringLiteral("Не найден документ с Id:") + id);
    return false;
  }
  RegisterUtmDocNodes();
  std::unique_ptr<TNode> tree;
  try {
    // Content that cannot be read ends the rebuild with a message, before anything is written.
    tree = TNode::CreateFromBlob(TNodeClass(act.NodeClass), row->Field(3).AsBlob(), false, false);
  } catch (const Exception& e) {
    AddMessage(e.Message());
    return false;
  }
  const QString p = QLatin1String(act.Prefix);
  // Identity, number and date come from the row's columns, while kind and note exist only in the
  // stored XML and are read from its header.
  const QString identity = row->Field(0).AsString(), num = row->Field(1).AsString();
  const QDateTime date = UnixToDateTime(row->Field(2).AsLargeInt());
  const TNode* doc = tree->FindNode(QStringLiteral("Document/") + QLatin1String(act.DocType));
  // A missing document or header node is tolerated: kind and note are then empty.
  const TNode* header = doc ? doc->FindNode(QStringLiteral("Header")) : nullptr;
  const QString kind = header ? header->GetValue(QLatin1String(act.KindName)) : QString();
  const QString note = header ? header->GetValue(QStringLiteral("Note")) : QString();

  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenTtsAct(utm, xml, act, identity, num, date, kind, linkName, link, note);
  // One missing card makes this false, but the loop still goes through the remaining positions.
  bool complete = true;
  for (const TNode* position : utmdoc::ChildrenNamed(doc ? doc->FindNode(QStringLiteral("Content")) : nullptr,
                                                     QStringLiteral("Position"))) {
    xml.OpenNode(p + QStringLiteral("Position"));
    xml.WriteNode(p + QStringLiteral("Identity"), position->GetValue(QStringLiteral("Identity")));
    // A bare code means that the card was missing when the act was written, so it is looked up
    // again now. A card already in the act is copied as it stands and not refreshed.
    if (position->CountNodes(QStringLiteral("AlcCode")) > 0) {
      if (!WriteTtsProduct(xml, p + QStringLiteral("Product"), position->GetValue(QStringLiteral("AlcCode"))))
        complete = false;
    } else if (const TNode* product = position->FindNode(QStringLiteral("Product"))) {
      xml.WriteRaw(product->ToXml(p + QStringLiteral("Product")));
    }
    xml.WriteNode(p + QStringLiteral("Quantity"), position->GetValue(QStringLiteral("Quantity")));
    if (act.Marks) {
      // A rebuild keeps the sale sum the act was written with.
      if (position->CountNodes(QStringLiteral("SumSale")) > 0)
        xml.WriteNode(p + QStringLiteral("SumSale"), position->GetValue(QStringLiteral("SumSale")));
      if (const TNode* info = position->FindNode(QStringLiteral("MarkCodeInfo")))
        WriteMarkList(xml, p + QStringLiteral("MarkCodeInfo"), QStringLiteral("MarkCode"),
                      {info->GetValue(QStringLiteral("MarkCode"))});
    }
    xml.Close(p + QStringLiteral("Position"));
  }
  // An act with a bare code left in it is not saved, so a rebuild never replaces the stored
  // content with an unfinished one.
  if (!complete) return false;
  xml.Close(QStringLiteral("ns:Documents"));
  // SaveTTS takes the id by reference and may set it, so it needs a variable of its own. As it is
  // not empty, SaveTTS updates the row, and the empty source waybill passed with it is ignored.
  QString rowId = id;
  return utm.SaveTTS(rowId, act.Vid, QString(), xml.Bytes(), date, num, identity);
}

// Builds the XML of a transfer from the grid and saves it; sending is a separate step done by
// SendStoredTTS. The two directions differ only in the document name and the prefix of its nodes.
bool TUTM::SaveTransfer(QString& id, int kind, const QString& number, const QDateTime& date, const QString& note,
                        const TUtmGridRows& grid, const QString& ttnId) {
  QString identity;
  // Comes first because the identity goes into the XML; for an id whose row is gone nothing is
  // built.
  if (!TtsIdentity(id, identity)) return false;
  // Any kind other than ttsToShop is written as a return from the hall.
  const bool toShop = kind == ttsToShop;
  const QString type = toShop ? QStringLiteral("TransferToShop") : QStringLiteral("TransferFromShop");
  const QString p = toShop ? QStringLiteral("tts:") : QStringLiteral("tfs:");
  TXMLWrite xml(QStringLiteral("utf-8"));
  OpenUtmEnvelope(xml, type, GetFsrarId());
  xml.OpenNode(QStringLiteral("ns:") + type);
  xml.WriteNode(p + QStringLiteral("Identity"), identity);
  xml.OpenNode(p + QStringLiteral("Header"));
  xml.WriteNode(p + QStringLiteral("TransferNumber"), number);
  xml.WriteNode(p + QStringLiteral("TransferDate"), FormatUtmDate(date));
  xml.WriteNode(p + QStringLiteral("Note"), note);
  xml.Close(p + QStringLiteral("Header"));
  xml.OpenNode(p + QStringLiteral("Content"));
  for (const QStringList& row : grid) {
    xml.OpenNode(p + QStringLiteral("Position"));
    // The grid's columns are used by position: 0 is the identity, 4 the quantity, 5 the F2
    // registration id and 6 the product code. Reordering the grid breaks this without an error,
    // since value() gives an empty text for a column that is not there.
    xml.WriteNode(p + QStringLiteral("Identity"), row.value(0));
    xml.WriteNode(p + QStringLiteral("ProductCode"), row.value(6));
    xml.WriteNode(p + QStringLiteral("Quantity"), FormatUtmNumber(row.value(4), 4));
    // InformF2 has no Close of its own; closing Position has to end it as well.
    xml.OpenNode(p + QStringLiteral("InformF2"));
    xml.WriteNode(QStringLiteral("pref:F2RegId"), row.value(5));
    xml.Close(p + QStringLiteral("Position"));
  }
  xml.Close(QStringLiteral("ns:Documents"));
  // The same identity goes into the row as into the XML, so TtsIdentity can return it when the
  // document is edited.
  return SaveTTS(id, kind, ttnId, xml.Bytes(), date, number, identity);
}

// Sends the stored bytes as they are, without rebuilding them, to the address that belongs to the
// document's kind. A missing row raises an exception, while a failed send returns false.
bool TUTM::SendStoredTTS(const QString& id) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT vid, data FROM utm_tts WHERE id=%s", {id});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Не найден документ с Id:") + id);
  // The kind is compared as text with vid from the row. A new kind of trading hall document needs
  // a row here, or it is never sent.
  static const struct {
    const char* vid;
    const char* type;
    const char* file;
  } kPosts[] = {
      {"0", "TransferToShop", "TransferToShop.xml"},
      {"1", "TransferFromShop", "TransferFromShop.xml"},
      {"2", "ActChargeOnShop_v2", "ActChargeOnShop.xml"},
      {"3", "ActWriteOffShop_v2", "ActWriteOffShop.xml"},
  };
  const QString vid = row->Field(0).AsString();
  for (const auto& post : kPosts) {
    if (vid != QLatin1String(post.vid)) continue;
    QString replyId;
    // On failure the row is left as it was, without a new uuid or status, so the document can be
    // sent again.
    if (!SendXml(row->Field(1).AsBlob(), GetURL(QStringLiteral("opt/in/") + QLatin1String(post.type)), replyId,
                 QString::fromLatin1(post.file)))
      return false;
    // The reply id is the only link to the tickets that follow: ProcessTicketTTS finds the
    // document by it.
    MarkTTSSent(id, replyId);
    return true;
  }
  // Reached only when vid matches none of the rows above.
  return false;
}

// Status and reply id are written in one statement, so a document does not become sent without the
// id its tickets will name. Sending again replaces the uuid, and tickets are then matched with the
// newer id.
bool TUTM::MarkTTSSent(const QString& ttsId, const QString& replyId) {
  return RecordUtmDoc(QStringLiteral("Не удалось зарегистрировать отправку Перемещения в базе данных: "), [&] {
    dm->ExecSQLFmt("UPDATE utm_tts SET status=%d, uuid=\"%s\" WHERE id=%s", {int(ttsStSent), replyId, ttsId}, false);
  });
}

namespace {

// Supplies the three text columns that the query itself does not return. A field name not handled
// here gives an empty text.
QString sqUtm_ttsCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetTtsStatusName(int(ListIntAt(q, row, "status")));
  if (field == QLatin1String("st_vid")) return GetTtsKindName(int(ListIntAt(q, row, "vid")));
  if (field == QLatin1String("st_date")) return ListDateText(q, row, "date");
  return QString();
}

// Every document of the trading hall: transfers, charge-ons, write-offs.
void RegisterTtsLists() {
  // The text breaks off at "org IS" on purpose: UtmListVariants takes it as a beginning, so
  // nothing may be added after that condition.
  Tdm::AddSqlVariants(ListName::sqUtm_tts,
                      UtmListVariants(QStringLiteral("SELECT utm_tts.id, utm_tts.org, utm_tts.podr, utm_tts.date, utm_tts.vid, utm_tts.uuid, utm_tts.identity, utm_tts.num, utm_tts.status, utm_tts.new_docs, utm_tts.ttn, utm_tts.doc_id FROM utm_tts WHERE utm_tts.org IS"),
                                      QStringLiteral("utm_tts")));
  Tdm::AddListQueries([](Tdm& db) {
    // These names must match the ones sqUtm_ttsCalcFields compares, otherwise the column stays
    // empty.
    AddUtmListQuery(db, ListName::sqUtm_tts, "ds_UTM_tts",
                    {QStringLiteral("st_egais"), QStringLiteral("st_vid"), QStringLiteral("st_date")},
                    sqUtm_ttsCalcFields);
  });
}

}  // namespace

// Takes a ticket or receipt kind, not the vid of a row in utm_tts; the similarly spelled
// GetTtsKindName serves the latter. A receipt and a ticket share one text, so it makes no
// difference whether the kind was already turned into a receipt kind.
QString TUTM::GetTTSKindName(int kind) {
  switch (kind) {
    case vidToShopReceipt:
    case vidToShopTicket: return QStringLiteral("Перемещение в торговый зал");
    case vidFromShopReceipt:
    case vidFromShopTicket: return QStringLiteral("Возврат из торгового зала");
    case vidChargeOnReceipt:
    case vidChargeOnTicket: return QStringLiteral("Оприходование в торгового зала");
    case vidShopWriteOffReceipt:
    case vidShopWriteOffTicket: return QStringLiteral("Списание из торгового зала");
    default: return QString();
  }
}

// The pattern needs %1 for the number and %2 for the date. Both are filled in by one arg() call,
// so a number that itself contains "%2" is not replaced a second time. A missing row gives an
// empty text.
QString TUTM::GetTTSInfo(const QString& pattern, const QString& ttsId) const {
  TQueryPtr q = dm->OpenSQLFmt("SELECT num, date FROM utm_tts WHERE id=%s", {ttsId});
  if (q->IsEmpty()) return QString();
  return pattern.arg(q->Field(0).AsString(), UnixToDateTimeText(q->Field(1).AsLargeInt()));
}

// Connects this group with the rest: GetTicketVid finds the two ticket kinds through this table,
// whose names must be lower case to match. The list covers all trading hall documents, but only
// the transfers have their ticket kinds here.
const TUtmDocFamily& TransferDocs() {
  static const TUtmDocFamily family{
      .Name = "transfers",
      .RegisterNodes = RegisterUtmTransferDocNodes,
      .RegisterLists = RegisterTtsLists,
      .TicketKinds = {{"transfertoshop", vidToShopTicket}, {"transferfromshop", vidFromShopTicket}},
  };
  return family;
}
