/*
 * Supplies the EGAIS document tabs with their data and decisions: the rows of the linked-document
 * grids, the buttons allowed for a status, the status pictures, and the checks before a stored act
 * is opened or sent. The grid functions share one row layout, and the button rules take those rows
 * plus a status without touching the database. Sending an act goes in a fixed order: parse,
 * compare products with their cards, look for missing cards, rebuild, attach a write-off
 * registration, send. Two start-up repairs run until a setting marks them done, and a helper
 * deletes a document together with its tickets.
 */
#include "egais/page/egais_tabs.h"

#include <libxml/tree.h>

#include <QDateTime>
#include <algorithm>
#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "core/misc.h"
#include "egais/hall/acs_egais.h"
#include "egais/egais_refs.h"
#include "services/errorreport.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/utm_codes.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

// Fills rows by column position, so a query passed here must select date, number, kind, status, id
// and unread flag in that order. Swapped columns would still convert and show wrong values without
// an error.
QList<TEgaisDocRow> DocRows(TPreparedSQL& sql, const QList<QVariant>& params) {
  QList<TEgaisDocRow> rows;
  sql.Open(params);
  while (sql.Next())
    rows.append({sql.Value(0).toLongLong(), sql.Value(1).toString(), sql.Value(2).toInt(), sql.Value(3).toInt(),
                 sql.Value(4).toString(), sql.Value(5).toString()});
  return rows;
}

// An empty subdivision becomes SQL NULL, which is why the queries compare with "podr IS ?": with
// "=" a NULL would match no row and the organisation's own documents would vanish from the lists.
QVariant PodrValue(const QString& podr) { return podr.isEmpty() ? QVariant() : QVariant(podr.toLongLong()); }

// Written by RehashMarkIdsOnce after its work is committed; once true, later starts skip the
// rehash.
const TSettingKey kSettingFixMarkRegister{"EGAIS", "", "FIXMARKAREGISTER"};
// The unread flags of the marking documents were repaired.
const TSettingKey kSettingFixMu{"SYSTEM", "EGAIS", "FIXMU"};

// Any kind other than ttsChargeOn is taken for a write-off, here and in ActContent, so callers
// that may hold other kinds test IsTtsAct first.
TNodeClass ActClass(int vid) { return vid == ttsChargeOn ? TNodeClass("TN_ACS") : TNodeClass("TN_AWR"); }
QString ActContent(int vid) {
  return vid == ttsChargeOn ? QStringLiteral("Document/ActChargeOnShop_v2/Content")
                            : QStringLiteral("Document/ActWriteOffShop_v2/Content");
}

// The stored act's tree; nullptr when it does not parse as a valid act.
std::unique_ptr<TNode> ParseAct(const QByteArray& data, int vid) {
  RegisterUtmDocNodes();
  // An exception and a tree that fails TreeValid end the same way, so callers have one test, for
  // nullptr, before they go to repair.
  try {
    auto tree = TNode::CreateFromBlob(ActClass(vid), data, false, false);
    if (tree && tree->TreeValid()) return tree;
  } catch (const Exception&) {
  }
  return nullptr;
}

// Codes come in position order and repeats are kept: an act with the same product in two positions
// yields its code twice, and later counts of unknown products include both.
QStringList PositionAlccodes(const TNode& tree, int vid) {
  QStringList codes;
  for (const TNode* pos : utmdoc::ChildrenNamed(tree.FindNode(ActContent(vid)), QStringLiteral("Position"))) {
    const QString code = pos->GetValue(QStringLiteral("Alccode"));
    if (!code.isEmpty()) codes << code;
  }
  return codes;
}

// Every position's full product agrees with its stored card (the producer
// included); the first position without a full product ends the test well.
bool TtsProductsMatchCards(const TNode* content) {
  for (const TNode* pos : utmdoc::ChildrenNamed(content, QStringLiteral("Position"))) {
    TNode* product = pos->FindNode(QStringLiteral("Product"));
    if (!product) return true;
    std::unique_ptr<TNode> card;
    // A product with no loadable card counts as a disagreement, which sends the act to repair.
    if (!LoadUtmProduct(product->GetValue(QStringLiteral("AlcCode")), card)) return false;
    // Yields an empty id when the product, the producer or its organisation node is absent. Two
    // absent producers therefore compare equal, while one absent and one known do not.
    auto producerId = [](const TNode* p) {
      TNode* producer = p ? p->FindNode(QStringLiteral("Producer")) : nullptr;
      TNode* org = producer ? GetOrgNode(producer) : nullptr;
      return org ? org->GetValue(QStringLiteral("ClientRegId")) : QString();
    };
    if (producerId(product) != producerId(card.get())) return false;
  }
  return true;
}

// One utm_tts row as the repair needs it to save the act again under the same number and identity.
// Date is in seconds since the epoch.
struct TActRow {
  QByteArray Data;
  QString Num, Identity;
  qint64 Date = 0;
  int Vid = 0;
};

// Returns false when the id has no row and then leaves the caller's struct untouched.
bool ReadActRow(const QString& ttsId, TActRow& row) {
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT data, num, identity, date, vid FROM utm_tts WHERE id=%s"),
                               {ttsId.toLongLong()});
  if (q->IsEmpty()) return false;
  row = {q->Field(0).AsBlob(), q->Field(1).AsString(), q->Field(2).AsString(), q->Field(3).AsLargeInt(),
         q->Field(4).AsInteger()};
  return true;
}

// The repair's walk: every element named prefix:Product becomes a bare
// Alccode element; False at the first one without an AlcCode.
bool ReplaceProducts(xmlNode* node, const QByteArray& tag, QString& missing) {
  // The following sibling is taken before the child is handled, because a matching child is freed
  // below and its next pointer could no longer be read.
  for (xmlNode* child = node->children; child;) {
    xmlNode* next = child->next;
    if (child->type == XML_ELEMENT_NODE) {
      // libxml2 keeps the local name and the namespace prefix apart, so the qualified name is
      // joined here: prefix "acs" and name "Product" give "acs:Product". An element without a
      // prefix keeps its bare name and does not match the tag.
      QByteArray name = reinterpret_cast<const char*>(child->name);
      if (child->ns && child->ns->prefix)
        name = QByteArray(reinterpret_cast<const char*>(child->ns->prefix)) + ':' + name;
      if (name == tag) {
        QString code;
        for (xmlNode* n = child->children; n; n = n->next)
          if (n->type == XML_ELEMENT_NODE && SameNodeName(QString::fromUtf8(reinterpret_cast<const char*>(n->name)),
                                                           QStringLiteral("AlcCode"))) {
            xmlChar* text = xmlNodeGetContent(n);
            code = QString::fromUtf8(reinterpret_cast<const char*>(text)).trimmed();
            xmlFree(text);
          }
        // Stopping here leaves the tree partly changed, as earlier products have already been
        // replaced. The caller must drop the whole document on false.
        if (code.isEmpty()) {
          missing = QString::fromUtf8(tag);
          return false;
        }
        // The node is created empty and the code added as raw text, so characters such as & are
        // escaped on output instead of being read as entity references. With no namespace given,
        // the element has no prefix.
        xmlNode* bare = xmlNewDocNode(child->doc, nullptr, BAD_CAST "Alccode", nullptr);
        xmlNodeAddContent(bare, BAD_CAST code.toUtf8().constData());
        // xmlReplaceNode only unlinks the old element, so it has to be freed separately or it
        // would leak.
        xmlReplaceNode(child, bare);
        xmlFreeNode(child);
      } else if (!ReplaceProducts(child, tag, missing)) {
        return false;
      }
    }
    child = next;
  }
  return true;
}

}  // namespace

// Collects what is linked to a waybill from three tables. Rows of utm_ttn and utm_tts get the
// fixed kinds 99 and 101 in place of a stored kind, and the hall rows carry 0 as the unread flag
// because that column is not read for them.
QList<TEgaisDocRow> TtnDocRows(const QString& org, const QString& podr, const QString& ttnId) {
  // Each table read on its index by waybill (the unary + keeps the planner
  // off the lists' organisation index, which would walk every row of the
  // organisation), then ordered as one list by date and id.
  static const char* const sql[] = {
      "SELECT date, num, vid, status, id, new FROM utm_doc WHERE ttn=? AND +org=? AND +podr IS ?",
      "SELECT date, num, 99, status, id, new FROM utm_ttn WHERE ttn=? AND +org=? AND +podr IS ?",
      "SELECT date, CAST(num AS VARCHAR(50)), 101, status, id, 0 FROM utm_tts WHERE ttn=? AND +org=? AND +podr IS ?"};
  QList<TEgaisDocRow> rows;
  for (const char* text : sql)
    rows += DocRows(dm->Prepared(QString::fromLatin1(text)), {ttnId.toLongLong(), org.toLongLong(), PodrValue(podr)});
  // Ids are compared as numbers, so 9 comes before 10. Rows of different tables can share both
  // date and id; the stable sort then keeps the table order of the queries.
  std::stable_sort(rows.begin(), rows.end(), [](const TEgaisDocRow& a, const TEgaisDocRow& b) {
    return a.Date != b.Date ? a.Date < b.Date : a.Id.toLongLong() < b.Id.toLongLong();
  });
  return rows;
}

QList<TEgaisDocRow> TtsDocRows(const QString& org, const QString& podr, const QString& ttsId) {
  return DocRows(dm->Prepared(QStringLiteral("SELECT date, num, vid, status, id, new FROM utm_doc "
                                             "WHERE tts=? AND +org=? AND +podr IS ? ORDER BY date, id")),
                 {ttsId.toLongLong(), org.toLongLong(), PodrValue(podr)});
}

// Maps a waybill's status to button states, then lets the linked documents override some of them.
// Status 16, for instance, sets Repeal and Repeal1 and hides Accept, while 19 shows and enables
// Accept and also enables Reject and act creation. A placeholder can be deleted in any status but
// cannot be opened, used as a base or given an act.
TTtnActions TtnActions(int s, bool placeholder, bool saved, const QList<TEgaisDocRow>& docs) {
  auto in = [s](std::initializer_list<int> set) { return std::find(set.begin(), set.end(), s) != set.end(); };
  TTtnActions a;
  a.Repeal = in({6, 8, 9, 16, 17});
  a.Repeal1 = in({7, 16, 17});
  a.AcceptVisible = !a.Repeal;
  a.AcceptEnabled = s <= 0 || in({1, 3, 11, 19});
  a.RejectEnabled = s <= 0 || in({2, 3, 11, 19});
  a.CreateActVisible = true;
  a.CreateActEnabled = (s <= 0 || s == 19) && !placeholder;
  a.Open = !placeholder;
  a.SaveCaption = saved ? QStringLiteral("Закупка") : QStringLiteral("Сохранить");
  a.Based = in({6, 8}) && !placeholder;
  a.Delete = in({6, 7, 8}) || placeholder;
  int registrations = 0;
  for (const TEgaisDocRow& d : docs) {
    // A linked document of kind 4 or 41 to 43 replaces the "create act" button with "send act",
    // except in statuses -1 and 9, where the status rules stand.
    if (s != -1 && s != 9 && (d.Vid == 4 || (d.Vid >= 41 && d.Vid <= 43))) {
      a.CreateActVisible = false;
      a.SendActVisible = a.SendActEnabled = true;
    }
    if (d.Vid == vidForm2Reg) ++registrations;
  }
  // With two or more registrations both answers are enabled again whatever the status rules said,
  // except in status 6. Status 7 with two registrations thus enables Accept, although 7 is not in
  // its list. Visibility is not changed here.
  if (registrations > 1 && s != 6) a.AcceptEnabled = a.RejectEnabled = true;
  return a;
}

// Statuses without a case, such as 6 or 16, get an empty picture name.
QString TtnStatusPicture(int status) {
  switch (status) {
    case 0: return QStringLiteral("st_mail1");
    case 1: return QStringLiteral("st_new");
    case 2: return QStringLiteral("st_back");
    case 3: return QStringLiteral("st_edit");
    case 4: return QStringLiteral("st_mail");
    case 7: return QStringLiteral("st_redx");
    case 8: return QStringLiteral("st_ok3");
    case 9: return QStringLiteral("st_!");
    case 19: return QStringLiteral("st_redc");
    case -1: return QStringLiteral("st_stop");
    default: return QString();
  }
}

QString TtnMarksPicture(int mstatus) {
  switch (mstatus) {
    case 1: return QStringLiteral("qr-code");
    case 2: return QStringLiteral("qr-code_err");
    case 3: return QStringLiteral("st_ok");
    default: return QString();
  }
}

// Joins three groups one after another: the waybill's EGAIS documents, its hall documents, then
// the supplier's waybill it is based on. Unlike TtnDocRows there is no sort across the groups, and
// TtnRAnswerKind depends on this order when it takes the first match.
QList<TEgaisDocRow> TtnRDocRows(const QString& org, const QString& ttnId, const QString& baseTtnId) {
  const QList<QVariant> params{ttnId.toLongLong(), org.toLongLong()};
  TPreparedSQL docs(*dm, QStringLiteral("SELECT date, num, vid, status, id, new FROM utm_doc WHERE ttn=? AND +org=? "
                                        "ORDER BY id"));
  QList<TEgaisDocRow> rows = DocRows(docs, params);
  TPreparedSQL hall(*dm, QStringLiteral("SELECT date, CAST(num AS VARCHAR(50)), %1, status, id, '' FROM utm_tts "
                                        "WHERE ttn=? AND +org=? ORDER BY id")
                             .arg(int(vidListFromShop)));
  rows += DocRows(hall, params);
  if (!baseTtnId.isEmpty()) {
    TPreparedSQL base(*dm, QStringLiteral("SELECT date, num, %1, status, id, new FROM utm_ttn WHERE id=?")
                               .arg(int(vidListReceivedTtn)));
    rows += DocRows(base, {baseTtnId.toLongLong()});
  }
  return rows;
}

namespace {
// An inclusive range test: it holds as long as the act kinds between these two constants stay
// consecutive and nothing else is numbered among them.
bool IsDiffAct(int vid) { return vid >= vidDiffActV2 && vid <= vidDiffActV4; }
}  // namespace

// Button states of an outgoing waybill. The answer is offered in status 14 or 18, or in any status
// when a linked document is a difference act. In status 6 both sending and the hall return are
// off, and a placeholder can be neither opened nor sent.
TTtnRActions TtnRActions(int s, bool placeholder, bool saved, const QList<TEgaisDocRow>& docs) {
  auto in = [s](std::initializer_list<int> set) { return std::find(set.begin(), set.end(), s) != set.end(); };
  TTtnRActions a;
  a.Repeal = in({2, 6});
  a.Open = !placeholder;
  a.Answer = in({14, 18}) || std::any_of(docs.begin(), docs.end(), [](const TEgaisDocRow& d) {
               // Only the waybill's own EGAIS documents: the hall's and the
               // supplier's rows carry kinds of other tables.
               return IsDiffAct(d.Vid);
             });
  a.SaveCaption = saved ? QStringLiteral("Открыть Возврат") : QStringLiteral("Сохранить Возврат");
  a.Send = !in({6, 8, 9, 14}) && !placeholder;
  a.FromHall = s != 6 && !placeholder;
  return a;
}

// The status decides first; the documents are searched only when it is neither 14 nor 18. There
// the first matching row wins, so a repeal request listed before a difference act gives Repeal.
TTtnRAnswer TtnRAnswerKind(int status, const QList<TEgaisDocRow>& docs) {
  if (status == 14) return TTtnRAnswer::Act;
  if (status == 18) return TTtnRAnswer::Repeal;
  for (const TEgaisDocRow& d : docs) {
    if (IsDiffAct(d.Vid)) return TTtnRAnswer::Act;
    if (d.Vid == vidRepealRequest) return TTtnRAnswer::Repeal;
  }
  return TTtnRAnswer::None;
}

// An empty result means the waybill can go out without asking. That holds when it has no base
// waybill or when a hall document of kind 1 with status 3 exists. No kind 1 document gives the
// first question, and one in another status gives the second.
QString TtnRHallQuestion(const QString& ttnId, const QString& baseTtnId) {
  if (baseTtnId.isEmpty()) return QString();
  const QString returned = dm->GetFirstValueFmt(QStringLiteral("SELECT id FROM utm_tts WHERE ttn=%s AND vid=1"),
                                                {ttnId}, QString());
  if (returned.isEmpty())
    return QStringLiteral("Если товары из этой ТТН уже были перемещены в торговый зал, перед отправкой ТТН необходимо "
                          "оформить Возврат из зала и отправить его в ЕГАИС, иначе ТТН будет отклонена. Продолжить "
                          "отправку?");
  const QString accepted = dm->GetFirstValueFmt(
      QStringLiteral("SELECT id FROM utm_tts WHERE ttn=%s AND vid=1 AND status=3"), {ttnId}, QString());
  if (accepted.isEmpty())
    return QStringLiteral("Возврат из торгового зала еще не принят ЕГАИС, ТТН может быть отклонена. Продолжить отправку?");
  return QString();
}

// The numbers have their own meaning for outgoing waybills: status 0 gives st_edit here but
// st_mail1 in TtnStatusPicture, so the two tables cannot be merged.
QString TtnRStatusPicture(int status) {
  switch (status) {
    case 0: return QStringLiteral("st_edit");
    case 8: return QStringLiteral("st_ok3");
    case 9: return QStringLiteral("st_!");
    case 10: return QStringLiteral("st_new");
    case 12: return QStringLiteral("st_redx");
    case 13: return QStringLiteral("st_stop");
    case 14: return QStringLiteral("st_mail");
    default: return QString();
  }
}

QString TtsStatusPicture(int status) {
  switch (status) {
    case 0: return QStringLiteral("st_edit");
    case 1: return QStringLiteral("st_new");
    case 2: return QStringLiteral("st_mail");
    case 4: return QStringLiteral("st_stop");
    default: return QString();
  }
}

void RehashMarkIdsOnce() {
  if (TSettings::GetBool(kSettingFixMarkRegister, false)) return;
  // A failure never stops the start: the next start tries again.
  try {
    TUnitOfWork work;
    RehashMarkIds();
    work.Commit();
    // Written after the commit on purpose of order: set earlier, a failed rehash would be marked
    // done and not be tried again. A stop between the two steps merely repeats the rehash.
    TSettings::SetValue(kSettingFixMarkRegister, QStringLiteral("1"));
  } catch (const std::exception& e) {
    SendErrorReport(e, QStringLiteral("Не удалось пересчитать идентификаторы марок"));
  }
}

// Works on a copy in memory: read the act, replace its full products by codes, serialise, parse
// the result, and only then save. A failure before SaveTTS leaves the stored row as it was. Apart
// from a missing row, those failures add a message that Repair then has shown.
bool RepairTtsProducts(TUTM& utm, const QString& ttsId) {
  TActRow row;
  if (!ReadActRow(ttsId, row)) return false;
  // The match is on the literal prefix, so it depends on the kind stored in the row, not on a kind
  // given by a caller.
  const QByteArray tag = row.Vid == ttsChargeOn ? QByteArray("acs:Product") : QByteArray("awr:Product");
  QByteArray fixed;
  try {
    TXmlDoc doc = ReadXmlDocument(row.Data);
    QString missing;
    if (!ReplaceProducts(xmlDocGetRootElement(doc.get()), tag, missing)) {
      AddMessage(Format(QStringLiteral("Документ № %s: в элементе %s нет AlcCode, документ не исправлен"),
                        {row.Num, missing}));
      return false;
    }
    xmlChar* text = nullptr;
    int size = 0;
    // The last argument 0 turns indentation off, so no whitespace is added to the act. The byte
    // array copies the buffer, which libxml2 allocated and which must go back through xmlFree.
    xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 0);
    fixed = QByteArray(reinterpret_cast<const char*>(text), size);
    xmlFree(text);
  } catch (const Exception& e) {
    AddMessage(Format(QStringLiteral("Документ № %s не прочитан: %s"), {row.Num, e.Message()}));
    return false;
  }
  // The new text must pass the same test as any stored act before it may overwrite the old one.
  if (!ParseAct(fixed, row.Vid)) {
    AddMessage(Format(QStringLiteral("Документ № %s после исправления не читается, документ не исправлен"), {row.Num}));
    return false;
  }
  QString id = ttsId;
  return utm.SaveTTS(id, row.Vid, QString(), fixed, QDateTime::fromSecsSinceEpoch(row.Date), row.Num, row.Identity);
}

// Returns a reference to one shared table built on first use. Assigning a slot changes the sender
// for all later calls in the program, and a slot may be empty: the callers test it and treat that
// as failure.
TTtsSenders& TtsSenders() {
  static TTtsSenders senders{
      [](TUTM& utm, const QString& id, const QString& regId) { return utm.RebuildActChargeOnShop(id, regId); },
      [](TUTM& utm, const QString& id) { return utm.RebuildActWriteOffShop(id); },
      [](TUTM& utm, const QString& id) { return utm.SendStoredTTS(id); }};
  return senders;
}

bool IsTtsAct(int vid) { return vid == ttsChargeOn || vid == ttsWriteOff; }

// Finds the other half of a re-grading, an act with the same number and date and the opposite
// kind. The expression 5-vid swaps the two kinds: 2 gives 3 and 3 gives 2. The number must begin
// with PS, and the lowest id wins if several acts fit.
QString RegradingPair(const QString& org, const QString& podr, const QString& ttsId) {
  TPreparedSQL q(*dm, QStringLiteral("SELECT b.id FROM utm_tts a JOIN utm_tts b ON b.num=a.num AND b.date=a.date "
                                     "AND b.vid=5-a.vid AND b.org=? AND b.podr IS ? "
                                     "WHERE a.id=? AND a.num LIKE 'PS%' AND a.vid IN (2, 3) ORDER BY b.id LIMIT 1"));
  return q.FirstValue({org.toLongLong(), PodrValue(podr), ttsId.toLongLong()});
}

namespace {

// Repairs a stored act that does not read or whose products disagree with
// their cards; the user then repeats the operation.
void Repair(TUTM& utm, const QString& ttsId) {
  if (RepairTtsProducts(utm, ttsId))
    ShowMsg(QStringLiteral("Найдены и исправлены некорректные или отсутствующие записи. Повторите операцию еще раз!"));
  else
    ShowMessages(QString());
}

// Asks the replies for the cards of the act's products that have none;
// those still without one are returned.
QStringList AskMissingCards(TUTM& utm, const QStringList& codes, bool& haveCard) {
  // Example: of codes A, B and C only A has a card, so B and C are looked up in the replies; if B
  // arrives, C alone is returned. When the import fails, B and C both come back. haveCard is set
  // to true but not cleared, so the caller must start it at false.
  QStringList missing;
  for (const QString& code : codes) {
    if (UtmGoodsExists(code)) haveCard = true;
    else missing << code;
  }
  if (missing.isEmpty()) return missing;
  QStringList still;
  if (utm.ImportReplyAP(&missing, false)) {
    for (const QString& code : missing) {
      if (UtmGoodsExists(code)) haveCard = true;
      else still << code;
    }
  } else {
    still = missing;
  }
  return still;
}

// False also covers an unset sender. The write-off registration is passed on for a charge-on
// alone; a write-off ignores it.
bool Rebuild(TUTM& utm, const QString& ttsId, int vid, const QString& writeOffRegId = QString()) {
  const TTtsSenders& s = TtsSenders();
  if (vid == ttsChargeOn) return s.RebuildChargeOn && s.RebuildChargeOn(utm, ttsId, writeOffRegId);
  return s.RebuildWriteOff && s.RebuildWriteOff(utm, ttsId);
}

}  // namespace

// True lets the opening go on, also when the id has no row. False means the act did not parse and
// a repair was attempted, so the user has to open it again whether or not the repair worked.
bool PrepareTtsActForOpening(TUTM& utm, const QString& ttsId, int vid) {
  TActRow row;
  if (!ReadActRow(ttsId, row)) return true;
  auto tree = ParseAct(row.Data, vid);
  if (!tree) {
    Repair(utm, ttsId);
    return false;
  }
  bool haveCard = false;
  (void)AskMissingCards(utm, PositionAlccodes(*tree, vid), haveCard);
  // One existing card is enough to rebuild the act before it is shown. The result is ignored, so a
  // failed rebuild does not block the opening.
  if (haveCard) (void)Rebuild(utm, ttsId, vid);
  return true;
}

// Returns true only when the act was handed to Repair, even if that repair failed. Sent, refused
// and cancelled documents all return false, so the result does not tell whether anything was sent.
// Kinds other than the two acts skip the checks and go straight to sending.
bool SendTtsDocument(TUTM& utm, const QString& org, const QString& podr, const QString& ttsId, int vid) {
  ClearMessages();
  bool send = true;
  if (IsTtsAct(vid)) {
    TActRow row;
    if (!ReadActRow(ttsId, row)) throw Exception(QStringLiteral("Не найден документ с id:") + ttsId);
    auto tree = ParseAct(row.Data, vid);
    // The null test must come first, since the comparison reads the tree.
    if (!tree || !TtsProductsMatchCards(tree->FindNode(ActContent(vid)))) {
      Repair(utm, ttsId);
      return true;
    }
    bool rebuild = false;
    const QStringList unknown = AskMissingCards(utm, PositionAlccodes(*tree, vid), rebuild);
    if (!unknown.isEmpty()) {
      // Unknown products stop the sending whatever the user answers; the answer decides only
      // whether the product queries go out.
      send = false;
      if (AskYesNo(Format(QStringLiteral("Нет информации о %d товарах, запросить информацию в ЕГАИС для "
                                              "последующей отправки?"),
                               {int(unknown.size())}))) {
        (void)SendProductQueries(unknown, [&utm](const QString& code, QString& replyId) {
          return utm.SendQueryAP(code, replyId);
        });
      }
      ShowMsg(QStringLiteral("Повторите отправку после получения информации от ЕГАИС!"));
    } else if (rebuild) {
      // Reached only when each code has a card. A failed rebuild cancels the sending, and the
      // result message below is then not shown.
      send = Rebuild(utm, ttsId, vid);
    }
    // A re-grading charge-on carries its write-off's registration; while
    // products are unknown the act is not sent at all.
    if (send && vid == ttsChargeOn && row.Num.startsWith(QLatin1String("PS"))) {
      TPreparedSQL pair(*dm, QStringLiteral("SELECT id FROM utm_tts WHERE num=? AND date=? AND vid=3 AND org=? "
                                            "AND podr IS ? ORDER BY id LIMIT 1"));
      const QString writeOff = pair.FirstValue({row.Num, row.Date, org.toLongLong(), PodrValue(podr)});
      if (writeOff.isEmpty()) {
        // The question is whether to stop: Yes cancels, No sends the charge-on without a write-off
        // registration. The next question works the same way.
        if (AskYesNo(QStringLiteral("Не найден акт списания. Оприходование будет некорректным. Прервать отправку?")))
          send = false;
      } else {
        const QString regId = utm.GetTTSTicketRegId(writeOff);
        if (regId.isEmpty()) {
          if (AskYesNo(QStringLiteral("Не удалось определить регистрационный номер списания. Необходимо сначала "
                                           "отправить в ЕГАИС акт на списание. Прервать отправку?")))
            send = false;
        } else {
          // Rebuilds again even if the act was rebuilt above, because the first pass had no
          // registration number to put in.
          send = Rebuild(utm, ttsId, vid, regId);
        }
      }
    }
  }
  if (send) {
    const TTtsSenders& s = TtsSenders();
    const bool sent = s.SendStored && s.SendStored(utm, ttsId);
    ShowMessages(sent ? QStringLiteral("Документ отправлен в ЕГАИС!")
                      : QStringLiteral("Не удалось отправить документ в ЕГАИС!"));
  }
  return false;
}

QList<TEgaisDocRow> MuDocRows(const QString& org, const QString& podr, const QString& muId) {
  return DocRows(dm->Prepared(QStringLiteral("SELECT date, num, vid, status, id, new FROM utm_doc "
                                             "WHERE mu=? AND +org=? AND +podr IS ? ORDER BY date, id")),
                 {muId.toLongLong(), org.toLongLong(), PodrValue(podr)});
}

// An accepted write-off can no longer be sent but can be saved and repealed. An inventory allows
// none of the three.
TMuActions MuActions(int vid, int status, bool saved) {
  TMuActions a;
  a.Send = vid != muInventory && status != muStAccepted;
  a.Save = vid == muWriteOff && status == muStAccepted;
  a.Repeal = vid == muWriteOff && (status == muStAccepted || status == muStRepealRejected);
  a.SaveCaption = saved ? QStringLiteral("Открыть") : QStringLiteral("Сохранить");
  return a;
}

QString MuStatusPicture(int vid, int status) { return vid == muInventory ? QString() : TtsStatusPicture(status); }

// Returns true only on the run that did the update, so a caller can tell whether the list may have
// changed.
bool ClearMuNewDocsOnce() {
  if (TSettings::GetBool(kSettingFixMu, false)) return false;
  // The new=1 test sits in the join condition so that documents without unread tickets survive as
  // NULL rows. A document flagged new_docs=1 with only read tickets joins to nothing and is
  // cleared; one with an unread ticket keeps its flag. In the WHERE clause the test would drop the
  // very rows sought.
  dm->ExecSQL(QStringLiteral(
                  "UPDATE utm_mu SET new_docs=0 WHERE id IN (SELECT utm_mu.id AS id FROM utm_mu LEFT JOIN utm_doc "
                  "ON (utm_mu.id=utm_doc.mu) AND (utm_doc.new=1) WHERE IFNULL(utm_doc.id, 0)=0 AND utm_mu.new_docs=1)"),
              true);
  TSettings::SetValue(kSettingFixMu, QStringLiteral("1"));
  return true;
}

// Returns an empty string on success, otherwise the text to show. The tickets go first because
// they refer to the document, and a failure there skips the second delete. Commit is reached only
// when both succeed, so both deletes stand or fall together.
QString DeleteDocumentWithTickets(const char* table, const char* ticketColumn, const QString& id) {
  QString error = QStringLiteral("Этот документ где-то используется. Удаление невозможно!");
  TUnitOfWork work;
  // Names come from the callers' fixed texts, the id as a number.
  if (dm->ExecDelete(dm->FormatSQL(QStringLiteral("DELETE FROM utm_doc WHERE %1=%s").arg(QLatin1String(ticketColumn)), {id}),
                     error, false) &&
      dm->ExecDelete(dm->FormatSQL(QStringLiteral("DELETE FROM %1 WHERE id=%s").arg(QLatin1String(table)), {id}), error,
                     false)) {
    work.Commit();
    return QString();
  }
  return error;
}
