// Received waybills and the registrations of their form-2 ids: each document
// is stored as one unit of work, so a document that fails halfway leaves
// nothing behind and stays in the module for the next exchange. A document
// that is stored already stores nothing new and counts as handled.
#include <QHash>

#include "core/errors.h"
#include "core/containers.h"
#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/errorreport.h"
#include "services/show_messages.h"
#include "utm/negais.h"
#include "utm/utm_int.h"

namespace {

// A part of the document that its schema requires; a tree handed in from
// outside the exchange may still lack it.
TNode& Need(TNode* node, const QString& path) {
  // The path serves only for the message. ReadHead, ProcessFormBReg and StoreFormB all run under a
  // try, so a missing element ends as a false result of the storing method and not as a crash on a
  // null node.
  if (!node) throw ENodeException(QStringLiteral("В документе нет элемента ") + path);
  return *node;
}

// A null parent gives an empty list, so the result of a FindNode that found nothing can be passed
// straight in, as is done with Content below. The pointers are borrowed from the tree and must not
// outlive it.
QList<TNode*> ChildrenNamed(const TNode* node, const QString& name) {
  QList<TNode*> out;
  if (!node) return out;
  for (const auto& c : node->Children)
    if (SameNodeName(c->Name, name)) out.append(c.get());
  return out;
}

// What identifies a received waybill and names its sender.
struct TWayBillHead {
  QString Identity, SenderId, Sender, Num, DateText, Type;
};

// Throws when the waybill element, its header or the shipper is missing; StoreWayBill turns that
// into a failed document. Version 1 has no suffix in its element name, while for example version 3
// is looked up as Document/WayBill_v3.
TWayBillHead ReadHead(TNode& tree, int version) {
  TWayBillHead h;
  const QString doc = version == 1 ? QStringLiteral("Document/WayBill")
                                   : QStringLiteral("Document/WayBill_v%1").arg(version);
  TNode& waybill = Need(tree.FindNode(doc), doc);
  TNode& header = Need(waybill.FindNode(QStringLiteral("Header")), doc + QStringLiteral("/Header"));
  // In version 1 the party's fields lie directly under Shipper. Later formats wrap them in a
  // child, FL or UL, and FL is tried first.
  TNode* shipper = version == 1 ? header.FindNode(QStringLiteral("Shipper")) : header.FindNode(QStringLiteral("Shipper/FL"));
  if (!shipper) shipper = header.FindNode(QStringLiteral("Shipper/UL"));
  const TNode& s = Need(shipper, QStringLiteral("Shipper"));
  h.Identity = waybill.GetValue(QStringLiteral("Identity"));
  h.SenderId = s.GetValue(QStringLiteral("ClientRegId"));
  h.Sender = GetOrgShortName(&s);
  h.Num = header.GetValue(QStringLiteral("NUMBER"));
  // Kept as the document's text for the message to the user; StoreWayBill parses it separately
  // into the number that is stored and compared.
  h.DateText = header.GetValue(QStringLiteral("Date"));
  h.Type = header.GetValue(QStringLiteral("Type"));
  return h;
}

// The positions of a waybill of format 3 or 4, whichever the tree holds.
TNode* WayBillContent(const TNode& tree) {
  TNode* content = tree.FindNode(QStringLiteral("Document/WayBill_v4/Content"));
  return content ? content : tree.FindNode(QStringLiteral("Document/WayBill_v3/Content"));
}

}  // namespace

// The positions of a waybill that carry marks, with what registering their
// marks needs; the marks as the document has them.
struct TUTM::TWayBillMarks {
  // Plain copies of the document's strings, so a position stays usable after the tree it was read
  // from is gone.
  struct TPosition {
    QString Identity, Alccode, F1;
    QStringList Marks;
  };
  // TtnId, Version and Data together tell whether a kept set belongs to the waybill being
  // registered; StoreFormBMarks compares all three before it uses Positions.
  qint64 TtnId = 0;
  int Version = 0;
  QByteArray Data;  // the stored document these were read from
  std::vector<TPosition> Positions;

  // Collects the amc texts under boxpos/amclist of each position in document order. Positions
  // without MarkInfo are left out, and the texts are not normalised here: StoreFormBMarks does
  // that before it computes ids.
  static std::vector<TPosition> Read(const TNode& waybill) {
    std::vector<TPosition> out;
    for (const TNode* position : ChildrenNamed(WayBillContent(waybill), QStringLiteral("Position"))) {
      const TNode* markInfo = position->FindNode(QStringLiteral("InformF2/MarkInfo"));
      if (!markInfo) continue;
      const TNode* product = position->FindNode(QStringLiteral("Product"));
      TPosition p{position->GetValue(QStringLiteral("Identity")),
                  product ? product->GetValue(QStringLiteral("AlcCode")) : QString(),
                  position->GetValue(QStringLiteral("FARegId")), {}};
      for (const TNode* box : ChildrenNamed(markInfo, QStringLiteral("boxpos")))
        for (const TNode* list : ChildrenNamed(box, QStringLiteral("amclist")))
          for (const TNode* amc : ChildrenNamed(list, QStringLiteral("amc"))) p.Marks.append(amc->Text);
      out.push_back(std::move(p));
    }
    return out;
  }
};

bool TUTM::ProcessWayBill(TNode& tree, const QByteArray& stream, const QString& url) {
  return StoreWayBill(tree, stream, url, 1);
}

bool TUTM::ProcessWayBillV2(TNode& tree, const QByteArray& stream, const QString& url) {
  return StoreWayBill(tree, stream, url, 2);
}

bool TUTM::ProcessWayBillV3(TNode& tree, const QByteArray& stream, const QString& url) {
  // Anything without a WayBill_v3 element is taken as version 4; if it is not that either,
  // ReadHead throws and the document is reported as not stored.
  return StoreWayBill(tree, stream, url, tree.FindNode(QStringLiteral("Document/WayBill_v3")) ? 3 : 4);
}

// Reads the head, looks for the same waybill, adds the product cards and the utm_ttn row, and
// after the commit leaves the marks for StoreFormBMarks. True means the document is handled,
// whether stored now or found already; false means it failed and the user has been told.
bool TUTM::StoreWayBill(TNode& tree, const QByteArray& stream, const QString& url, int version) {
  TWayBillHead h;
  try {
    TUnitOfWork work;
    h = ReadHead(tree, version);
    const qint64 date = ParseUtmDate(h.DateText);
    if (!dm->GetFirstValueFmt("SELECT id FROM utm_ttn WHERE org=%s AND podr=%s AND inout=1 AND sender_id=\"%s\" "
                              "AND num=\"%s\" AND date=%d AND tip=\"%s\" AND identity=\"%s\"",
                              {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), h.SenderId, h.Num, date, h.Type, h.Identity},
                              QString())
             .isEmpty())
      return true;
    // Goes into mstatus: 1 as soon as one position has MarkInfo, 0 for a version 3 or 4 waybill
    // with none. Versions 1 and 2 get NULL instead, as the positions are not examined for them.
    QString markStatus = QStringLiteral("0");
    if (version >= 3)
      for (TNode* position : ChildrenNamed(WayBillContent(tree), QStringLiteral("Position"))) {
        // The result is ignored on purpose: a product card that cannot be stored must not cost the
        // waybill itself.
        if (TNode* product = position->FindNode(QStringLiteral("Product"))) (void)StoreProductName(*product);
        if (position->FindNode(QStringLiteral("InformF2/MarkInfo"))) markStatus = QStringLiteral("1");
      }
    // Filled by the insert with the id of the new row, which the kept marks below need as their
    // TtnId.
    QString ttnId;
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
      withMarks = std::make_shared<TWayBillMarks>();
      withMarks->TtnId = ttnId.toLongLong();
      withMarks->Version = version;
      withMarks->Data = stream;
      withMarks->Positions = TWayBillMarks::Read(tree);
    }
    work.Commit();
    // Handed over after the commit, so the kept marks do not refer to a row that was not saved.
    // For a waybill without usable marks withMarks is null, and this also drops the set kept from
    // an earlier waybill.
    lastWayBillMarks_ = std::move(withMarks);
  } catch (const std::exception& e) {
    AddMessage(QStringLiteral("Не удалось сохранить новую ТТН поставщика в базе данных: ") + ExceptionMessage(e));
    SendErrorReport(e, QString());
    return false;
  }
  AddMessageFmt(QStringLiteral("Получена новая ТТН %s от %s. Поставщик %s:"), h.Num, h.DateText, h.Sender);
  return true;
}

// Opens no unit of work of its own and lets no exception out; an empty AlcCode gives false,
// because the code is the card's key. True is returned also when the card existed and was left as
// it was.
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
    return false;
  }
}

// Stores a waybill row known only from its registration notice. The caller must look at both
// results: false is a failure, true with ttnId filled is a new placeholder, and true with an empty
// ttnId means that placeholders are switched off or this one exists already.
bool TUTM::StoreEmptyWayBill(const QString& senderId, const QString& sender, QString& ttnId, bool ours,
                             const QString& identity, qint64 date, const QString& num) {
  ttnId.clear();
  if (DontCreateEmptyTtn) return true;
  // Placeholders have their own inout values, 3 for our waybills and 0 for others, apart from the
  // 1 and 2 that ProcessFormBReg searches. A repeated notice therefore does not find its
  // placeholder there, comes here again and is stopped by the lookup below.
  const int inout = ours ? 3 : 0;
  try {
    if (!dm->GetFirstValueFmt("SELECT id FROM utm_ttn WHERE org=%s AND podr=%s AND inout=%d AND sender_id=\"%s\" "
                              "AND num=\"%s\" AND date=%d AND identity=\"%s\"",
                              {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), inout, senderId, num, date, identity},
                              QString())
             .isEmpty())
      return true;
    // A separate variable, copied to ttnId after the insert has succeeded, so a failure leaves the
    // caller's id empty.
    QString id;
    dm->ExecSQLFmt("INSERT INTO utm_ttn (org, podr, inout, sender_id, sender, num, date, identity, status, new) "
                   "VALUES (%s, %s, %d, \"%s\", \"%s\", \"%s\", %d, \"%s\", 11, 0)",
                   {NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), inout, senderId, sender, num, date, identity},
                   false, &id);
    ttnId = id;
    return true;
  } catch (const std::exception& e) {
    AddMessage(QStringLiteral("Не удалось сохранить пустую ТТН в базе данных: ") + ExceptionMessage(e));
    SendErrorReport(e, QString());
    return false;
  }
}

// Ties a registration notice to its waybill, or to a placeholder, then stores the marks, the
// notice as a utm_doc row of vid 1 and the list of form-2 ids. The waybill has to be found first,
// since all these rows refer to its id or its version.
bool TUTM::ProcessFormBReg(TNode& tree, const QByteArray& stream, const QString& url, int version) {
  const QString notice = version == 1 ? QStringLiteral("Document/TTNInformBReg") : QStringLiteral("Document/TTNInformF2Reg");
  // The column order is a contract with StoreFormBMarks, which adds its rows by position: alccode,
  // id, marka.
  TNamedStringList marks({QStringLiteral("alccode"), QStringLiteral("id"), QStringLiteral("marka")});
  try {
    TUnitOfWork work;
    TNode& header = Need(tree.FindNode(notice + QStringLiteral("/Header")), notice + QStringLiteral("/Header"));
    TNode* shipper = GetOrgNode(header.FindNode(QStringLiteral("Shipper")));
    TNode* consignee = GetOrgNode(header.FindNode(QStringLiteral("Consignee")));
    // Either party may be missing from the header; its fields then read as empty strings instead
    // of failing the notice.
    const auto value = [](const TNode* n, const char* name) {
      return n ? n->GetValue(QString::fromLatin1(name)) : QString();
    };
    const QString identity = header.GetValue(QStringLiteral("Identity"));
    const QString num = header.GetValue(QStringLiteral("WBNUMBER"));
    const QString dateText = header.GetValue(QStringLiteral("WBDate"));
    const QString regId = header.GetValue(QStringLiteral("WBRegId"));
    const qint64 date = ParseUtmDate(dateText);

    // The sender_id column holds the other party, whichever way the goods go: the shipper for a
    // received waybill (inout 1), the consignee for inout 2. That is why the two searches below
    // pass different ids.
    const auto findWayBill = [&](int inout, const QString& partyId) {
      return dm->GetFirstValueFmt("SELECT id FROM utm_ttn WHERE org=%s AND podr=%s AND inout=%d AND sender_id=\"%s\" "
                                  "AND num=\"%s\" AND date=%d AND identity=\"%s\"",
                                  {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), inout, partyId, num, date, identity},
                                  QString());
    };
    const QString shipperId = value(shipper, "ClientRegId");
    QString ttnId = findWayBill(1, shipperId);
    if (ttnId.isEmpty()) ttnId = findWayBill(2, value(consignee, "ClientRegId"));
    if (ttnId.isEmpty()) {
      AddMessageFmt(QStringLiteral("Для справки 2 от поставщика %s не найдена ТТН № %s!"), value(shipper, "FullName"),
                    num);
      // Addressed to us unless the shipper is our own module: then it is
      // one of our waybills and the consignee is the other party.
      const bool ours = shipperId == GetFsrarId();
      const TNode* party = ours ? consignee : shipper;
      const QString name = GetOrgShortName(party);
      // A placeholder that could not be stored keeps the notice in the
      // module; one that exists already, or none wanted, drops it.
      if (!StoreEmptyWayBill(value(party, "ClientRegId"), name, ttnId, ours, identity, date, num)) return false;
      // True with no id: there is no waybill row to attach the notice to, so it ends here as
      // handled and nothing below may run with an empty ttnId.
      if (ttnId.isEmpty()) {
        work.Commit();
        return true;
      }
    }
    // A notice is recognised by its waybill, registration number and waybill date together. The
    // check comes before the marks, so a repeated notice does not register them again.
    if (!dm->GetFirstValueFmt("SELECT id FROM utm_doc WHERE org=%s AND podr=%s AND ttn=%s AND num=\"%s\" AND date=%d "
                              "AND vid=%d",
                              {NullIfEmpty(Org.ID), NullIfEmpty(PodrId), ttnId.toLongLong(), regId, date, 1}, QString())
             .isEmpty()) {
      work.Commit();  // stored before: nothing new
      return true;
    }
    if (version == 2) {
      const QString ttnUrl =
          dm->GetFirstValueFmt("SELECT url FROM utm_ttn WHERE id=%s", {ttnId.toLongLong()}, QString());
      const int wbVersion = GetDocVersion(ttnUrl);
      // Collected only for the vendor's mark service, when it is on.
      const bool listMarks = !TSettings::GetBool(kSettingDontRegisterMark, false);
      // Marks are stored whatever listMarks says; the flag decides just whether they are also
      // collected in marks for the call after the commit. Waybills below version 3 are skipped, as
      // their positions are not read for marks.
      if (wbVersion >= 3) StoreFormBMarks(tree, ttnId, wbVersion, marks, listMarks);
    }
    dm->ExecSQLFmt("INSERT INTO utm_doc (data, org, podr, ttn, num, date, vid, url) VALUES (%s, %s, %s, %s, \"%s\", %d, "
                   "%d, \"%s\")",
                   {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), ttnId.toLongLong(), regId,
                    date, 1, url},
                   false);
    (void)StoreFormB(tree, ttnId);
    work.Commit();
    AddMessageFmt(QStringLiteral("Получена справка 2 для ТТН № %s от %s"), num, dateText);
  } catch (const std::exception& e) {
    SendErrorReport(e, QString());
    AddMessage(QStringLiteral("Не удалось сохранить Справку 2 в базе данных: ") + ExceptionMessage(e));
    return false;
  }
  // Reported once the marks are stored; the service's answer changes nothing here.
  if (marks.Count() > 0) TNEGAIS::RegisterZippedMarks(marks);
  return true;
}

// Joins two documents by position Identity: the waybill gives the marks, the product code and F1,
// the notice gives the form-2 id. Runs inside the caller's unit of work and lets exceptions
// through, so a failure here fails the whole notice.
void TUTM::StoreFormBMarks(TNode& notice, const QString& ttnId, int wbVersion, TNamedStringList& marks,
                           bool listMarks) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT data FROM utm_ttn WHERE id=%s", {ttnId.toLongLong()});
  const QByteArray data = row->IsEmpty() ? QByteArray() : row->Field(0).AsBlob();
  // The same bytes read the same: the marks taken when the waybill was
  // stored serve, else the stored document is parsed.
  std::shared_ptr<const TWayBillMarks> waybill = std::move(lastWayBillMarks_);
  // The move above has emptied lastWayBillMarks_, match or no match, so a kept set serves one
  // notice at most. If waybills 10 and 11 are stored and the notice for 10 comes first, the set of
  // 11 fails on TtnId, is dropped, and both documents are parsed from the database.
  if (!waybill || waybill->TtnId != ttnId.toLongLong() || waybill->Version != wbVersion || waybill->Data != data) {
    const std::unique_ptr<TNode> tree =
        TNode::CreateFromBlob(wbVersion == 4 ? "TN_TTN_V4" : "TN_TTN_V3", data, false, false);
    // TtnId, Version and Data stay unset because this set is used just below and not kept. The
    // tree may go at the end of the block, as the positions hold copies.
    auto read = std::make_shared<TWayBillMarks>();
    read->Positions = TWayBillMarks::Read(*tree);
    waybill = std::move(read);
  }
  // The registration's positions by Identity, the first of each.
  QHash<QString, const TNode*> regPositions;
  for (const TNode* p : ChildrenNamed(notice.FindNode(QStringLiteral("Document/TTNInformF2Reg/Content")),
                                      QStringLiteral("Position"))) {
    const QString identity = p->GetValue(QStringLiteral("Identity"));
    if (!regPositions.contains(identity)) regPositions.insert(identity, p);
  }
  // Prepared once for all the marks of the document.
  TMarkRegistrar registrar;
  TPreparedSQL storeF2(*dm, QStringLiteral("INSERT INTO marks_f2 (marka, f1, f2, alccode) VALUES (?, ?, ?, ?) "
                                           "ON CONFLICT(marka) DO UPDATE SET f1=excluded.f1, f2=excluded.f2, "
                                           "alccode=excluded.alccode"));
  for (const TWayBillMarks::TPosition& position : waybill->Positions) {
    // An Identity that the notice does not have gives a null pointer, which then counts as an
    // empty form-2 id.
    const TNode* reg = regPositions.value(position.Identity);
    const QString f2 = reg ? reg->GetValue(QStringLiteral("InformF2RegId")) : QString();
    // Without a form-2 id the position's marks are neither registered nor listed.
    if (f2.isEmpty()) continue;
    for (const QString& text : position.Marks) {
      // RegisterCanonical hashes and stores the text as given, so it must be normalised first:
      // "ab1" and "AB1" would otherwise get two ids. A text with nothing left is skipped, because
      // the id of an empty mark is 0 and all such texts would share it.
      const QString mark = FixMarkLayout(text);
      if (mark.isEmpty()) continue;
      const qint64 id = registrar.RegisterCanonical(mark, position.Alccode);
      // The table is keyed by the mark's id, so a mark that comes again under another waybill
      // takes the newer F1, form-2 id and product code.
      storeF2.Exec({id, position.F1, f2, position.Alccode});
      if (listMarks) marks.Add({position.Alccode, QString::number(id), mark});
    }
  }
}

// Lists the notice's form-2 ids under the waybill. False covers ids listed already, a tree without
// a notice and any error alike, and ProcessFormBReg ignores it: the notice is stored either way.
bool TUTM::StoreFormB(TNode& tree, const QString& ttnId) {
  try {
    TUnitOfWork work;
    // One row for this waybill is enough to treat the whole list as stored; the ids are not
    // compared one by one.
    if (!dm->GetFirstValueFmt("SELECT ttn FROM utm_formb WHERE ttn=%s", {ttnId.toLongLong()}, QString()).isEmpty())
      return false;
    TNode* notice = tree.FindNode(QStringLiteral("Document/TTNInformF2Reg"));
    // The id's element name changes with the notice format, so key and notice must be switched
    // together.
    QString key = QStringLiteral("InformF2RegId");
    if (!notice) {
      notice = tree.FindNode(QStringLiteral("Document/TTNInformBReg"));
      key = QStringLiteral("InformBRegId");
    }
    if (!notice) return false;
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
    return false;
  }
}

// Finds who supplied a form-2 id, first through the waybill it was listed under by StoreFormB,
// then in utm_formbr. The outputs are cleared at the start, so after false they are empty and hold
// nothing from an earlier call.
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
    // Put together from the waybill's number and date, for example "№ 15 от " followed by the
    // date; the fallback below takes ttn_info as it is stored.
    description = QStringLiteral("№ ") + q->Field(2).AsString() + QStringLiteral(" от ") +
                  UnixToDateText(q->Field(3).AsLargeInt());
    return true;
  }
  q = dm->OpenSQLFmt("SELECT sender_id, sender, ttn_info FROM utm_formbr WHERE id=\"%s\"", {f2Id});
  if (q->IsEmpty()) return false;
  senderId = q->Field(0).AsString();
  sender = q->Field(1).AsString();
  description = q->Field(2).AsString();
  return true;
}
