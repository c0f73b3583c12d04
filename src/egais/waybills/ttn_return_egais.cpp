/*
 * Holds the document behind the return form: an XML tree, the marks of its positions and the rows
 * shown in the grid. LoadDocument builds the tree from a stored waybill, from a supplier's waybill
 * turned around, or from an empty one, and returns the header values and rows. AddXmlPosition and
 * LinesOfAllRests then add positions, PartiesError checks both parties, and StoreDocument hands
 * tree, rows and marks over for saving. A position's Identity ties together its XML node, its row
 * and its marks, so the three must keep the same key.
 */
#include "egais/waybills/ttn_return_egais.h"

#include <QDateTime>
#include <QSet>
#include <cmath>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/sql_json.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

// A line's sum, loaded or edited, with its two decimals.
QString ReturnLineSumText(double sum) { return QString::number(std::nearbyint(sum * 100) / 100, 'f', 2); }

namespace {

// The price of the goods GetGoodsByMarkOrAlccode finds for each lot's
// alccode, read for all the lots at once: the first goods row of each.
QHash<QString, QString> GoodsPricesByAlccode(const QList<const TNode*>& lots) {
  QStringList alccodes;
  QHash<QString, QString> prices;
  for (const TNode* lot : lots) {
    const TNode* product = lot->FindNode(QStringLiteral("Product"));
    QString code = product ? product->GetValue(QStringLiteral("AlcCode")) : QString();
    // Codes of 19 characters are gathered for the single query below, while those of 68 or more
    // are looked up one by one. A code of another length gets no price here.
    if (code.size() == 19) {
      alccodes << code;
    } else if (code.size() >= 68) {  // a mark stands for its product's alccode
      TGoods goods;
      // The price is filed under the code exactly as the lot holds it, because LinesOfAllRests
      // searches by that text; the copy keeps it whatever the lookup does to code.
      const QString mark = code;
      if (GetGoodsByMarkOrAlccode(code, goods)) prices.insert(mark, goods.PRICE);
    }
  }
  if (alccodes.isEmpty()) return prices;
  TQueryPtr q = dm->OpenSQLFmt("SELECT alccode, price FROM goods WHERE alccode IN (SELECT value FROM "
                               "json_each(\"%s\")) ORDER BY id",
                               {JsonTextArray(alccodes)});
  // Rows come in order of id and the first one for an alccode is kept, so among several goods with
  // the same alccode the lowest id gives the price.
  for (; !q->Eof(); q->Next())
    if (!prices.contains(q->Field(0).AsString())) prices.insert(q->Field(0).AsString(), q->Field(1).AsString());
  return prices;
}

// The children of a node, none for no node.
const std::vector<std::unique_ptr<TNode>>& ChildrenOf(const TNode* node) {
  // The empty list is static because the function returns a reference, which must stay valid after
  // the call.
  static const std::vector<std::unique_ptr<TNode>> none;
  return node ? node->Children : none;
}

// A missing position or product gives an empty string, so an incomplete document still yields its
// row.
QString Product(const TNode* position, const char* name) {
  const TNode* product = position ? position->FindNode(QStringLiteral("Product")) : nullptr;
  return product ? product->GetValue(QLatin1String(name)) : QString();
}

}  // namespace

// Null until a document is loaded, and also when the waybill has no header; callers have to check.
TNode* TReturnWayBill::Header() const {
  return WayBillNode ? WayBillNode->FindNode(QStringLiteral("Header")) : nullptr;
}

// The organisation node of a party: the element itself for format 1.
TNode* TReturnWayBill::OrgOf(const char* party) const {
  TNode* header = Header();
  TNode* node = header ? header->FindNode(QLatin1String(party)) : nullptr;
  return DocVersion == 1 ? node : GetOrgNode(node);
}

// The key becomes the Identity of a new position and the key of its marks, so it must be unique
// within the document.
QString TReturnWayBill::NewKey() const { return dm->NewUuidHex(); }

// A given Id wins over SourceId: the stored row is read and SourceId is replaced by the one saved
// with it. Missing rows and unsupported source formats raise an exception, by which time the
// former tree and marks are already gone.
TReturnWayBillHead TReturnWayBill::LoadDocument() {
  TReturnWayBillHead head;
  Marks.Clear();
  // Makes AddXmlPosition rebuild its product index at its next use of a rests reply.
  indexedReply_ = nullptr;
  DocTree.reset();
  WayBillNode = nullptr;
  // The node classes are registered before any tree is built, since the trees below are created
  // from classes found by name.
  RegisterUtmWaybillNodes();
  std::unique_ptr<TNode> registration;
  const bool stored = !Id.isEmpty();
  const bool fromSource = !stored && !SourceId.isEmpty();
  head.Caption = QStringLiteral("Накладная на возврат");
  // When the source row is missing this returns false and the general title set above stays;
  // neither caller treats that as an error.
  const auto caption = [&head](const QString& ttnId) {
    TQueryPtr src = dm->OpenSQLFmt("SELECT num, date FROM utm_ttn WHERE id=%s", {ttnId});
    if (src->IsEmpty()) return false;
    head.Caption = Format(QStringLiteral("Накладная на возврат к ТТН № %s от %s"),
                          {src->Field(0).AsString(), UnixToDateTimeText(src->Field(1).AsLargeInt())});
    return true;
  };
  const auto treeOf = [](int version, const QByteArray& data) {
    return TNode::CreateFromBlob(TNodeClass(QStringLiteral("TN_TTN_V%1").arg(version)), data, false, false);
  };

  if (stored) {
    TQueryPtr row = dm->OpenSQLFmt("SELECT num, date, ttn, status, identity, data FROM utm_ttn WHERE id=%s", {Id});
    if (row->IsEmpty()) throw Exception(QStringLiteral("ТТН не найдена в базе данных. Id:") + Id);
    head.Num = row->Field(0).AsString();
    head.Date = UnixToDateTime(row->Field(1).AsLargeInt()).date();
    SourceId = row->Field(2).AsString();
    head.ReadOnly = row->Field(3).AsString() == QLatin1String("6");
    DocVersion = GetDocVersion(row->Field(4).AsString());
    if (DocVersion >= 2 && DocVersion <= 4) {
      DocTree = treeOf(DocVersion, row->Field(5).AsBlob());
      WayBillNode = DocTree->FindNode(QStringLiteral("Document/WayBill_v%1").arg(DocVersion));
    } else {
      // Any version outside 2 to 4 is read as format 1, which can be viewed but not edited,
      // whatever the row's status.
      DocVersion = 1;
      DocTree = TNode::CreateFromBlob(TNodeClass("TN_TTN"), row->Field(5).AsBlob(), false, false);
      WayBillNode = DocTree->FindNode(QStringLiteral("Document/WayBill"));
      head.ReadOnly = true;
    }
    if (!SourceId.isEmpty()) caption(SourceId);
    const TNode* header = Header();
    // Kind is 0 for a return and 1 for any other type, a missing header included.
    head.Kind = header && header->GetValue(QStringLiteral("Type")) == QLatin1String("WBReturnFromMe") ? 0 : 1;
  } else if (fromSource) {
    TQueryPtr src = dm->OpenSQLFmt("SELECT url, data FROM utm_ttn WHERE id=%s", {SourceId});
    if (src->IsEmpty()) throw Exception(QStringLiteral("Исходная ТТН не найдена в базе данных. Id:") + SourceId);
    caption(SourceId);
    DocVersion = GetDocVersion(src->Field(0).AsString());
    // A new return is built on the source's own tree and so inherits its format; one outside 2 to
    // 4 is refused before any tree is made.
    if (DocVersion < 2 || DocVersion > 4) throw Exception(QStringLiteral("Неверный тип накладной поставщика!"));
    const QString regId = Utm ? Utm->GetF2RegDocId(SourceId) : QString();
    // Having no registration is not fatal: the user is told to fill in the F2 numbers by hand. An
    // id whose document row is missing does raise.
    if (!regId.isEmpty()) {
      TQueryPtr reg = dm->OpenSQLFmt("SELECT data FROM utm_doc WHERE id=%s", {regId});
      if (reg->IsEmpty()) throw Exception(QStringLiteral("Справка 2 не найдена в базе данных. Id:") + regId);
      registration = TNode::CreateFromBlob(TNodeClass("TN_FORM2"), reg->Field(0).AsBlob(), false, false);
    } else {
      ShowMsg(QStringLiteral("Не найдена справка 2 к ТТН. Справки 2 нужно будет заполнить самостоятельно!"));
    }
    head.Date = QDate::currentDate();
    DocTree = treeOf(DocVersion, src->Field(1).AsBlob());
    WayBillNode = DocTree->FindNode(QStringLiteral("Document/WayBill_v%1").arg(DocVersion));
    if (TNode* header = Header()) {
      // The supplier becomes the consignee and we the shipper.
      TNode* shipper = header->FindNode(QStringLiteral("Shipper"));
      // Both nodes are found before either is renamed. If the shipper were renamed first, a search
      // for Consignee could return that same node. When one of them is missing, neither name
      // changes.
      TNode* consignee = header->FindNode(QStringLiteral("Consignee"));
      if (shipper && consignee) {
        shipper->Name = QStringLiteral("wb:Consignee");
        consignee->Name = QStringLiteral("wb:Shipper");
      }
      // The supplier's transport does not apply to the way back, so an empty block replaces it.
      // Its class matters: TFormTransportInfo shows the format 4 fields when it sees
      // TN_TRANSPORT_V4.
      header->DeleteNodes(QStringLiteral("Transport"));
      auto transport = std::make_unique<TNode>(TNodeClass(DocVersion == 4 ? "TN_TRANSPORT_V4" : "TN_TRANSPORT"));
      transport->Name = QStringLiteral("wb:Transport");
      transport->AddElement(QStringLiteral("wb:TRAN_TYPE"), QString());
      if (DocVersion == 4) {
        transport->AddElement(QStringLiteral("wb:ChangeOwnership"), QStringLiteral("IsChange"));
        transport->AddElement(QStringLiteral("wb:TRANSPORT_TYPE"), QStringLiteral("other"));
      }
      header->AddNode(std::move(transport));
    }
  } else {
    // With neither a stored row nor a source the user chooses between formats 4 and 3, and the
    // empty document is built through Utm, so without one this raises.
    DocVersion = AskYesNo(QStringLiteral("Использовать для ТТН формат 4?")) ? 4 : 3;
    head.Date = QDate::currentDate();
    if (!Utm || !Utm->BuildWayBill(DocTree, DocVersion)) throw Exception(QStringLiteral("Не удалось создать пустую ТТН"));
    WayBillNode = DocTree->FindNode(QStringLiteral("Document/WayBill_v%1").arg(DocVersion));
  }

  QString name;
  head.Shipper = GetOrgName(Header() ? Header()->FindNode(QStringLiteral("Shipper")) : nullptr, name) ? name : QString();
  name.clear();
  head.Buyer = GetOrgName(Header() ? Header()->FindNode(QStringLiteral("Consignee")) : nullptr, name) ? name : QString();
  if (stored || fromSource)
    head.Transport = utmdoc::ValueAt(Header(), QStringLiteral("Transport/TRAN_COMPANY"));

  const bool packed =
      Header() && Header()->GetValue(QStringLiteral("UnitType")).compare(QLatin1String("packed"), Qt::CaseInsensitive) == 0;
  const TNode* regContent =
      registration ? registration->FindNode(DocVersion == 1 ? QStringLiteral("Document/TTNInformBReg/Content")
                                                            : QStringLiteral("Document/TTNInformF2Reg/Content"))
                   : nullptr;
  TNode* content = WayBillNode ? WayBillNode->FindNode(QStringLiteral("Content")) : nullptr;
  int n = 0;
  for (const auto& child : ChildrenOf(content)) {
    TNode* position = child.get();
    if (!SameNodeName(position->Name, QStringLiteral("Position"))) continue;
    ++n;
    const QString identity = position->GetValue(QStringLiteral("Identity"));
    QString quantity = position->GetValue(QStringLiteral("Quantity"));
    double q = 0;
    // In a packed waybill a whole quantity loses its decimals, so "12.000" becomes "12", while
    // 12.5 keeps its text.
    if (packed && TryTextToFloat(quantity, q) && q == std::floor(q)) quantity = QString::number(qint64(q));
    const QString price = position->GetValue(QStringLiteral("Price"));
    // The question mark stays when the quantity or the price is not a number; such a line adds
    // nothing to the total.
    QString sum = QStringLiteral("?");
    double p = 0;
    // The quantity is parsed again because the parse above is skipped when the waybill is not
    // packed.
    if (TryTextToFloat(position->GetValue(QStringLiteral("Quantity")), q) && TryTextToFloat(price, p)) {
      // The row shows the rounded sum and the total adds the exact product. In the default
      // rounding mode halves go to the even digit: 2.5 at 10.25 is 25.625, shown as 25.62.
      sum = ReturnLineSumText(q * p);
      head.Total += q * p;
    }
    // The F1 number has a different place in each format: under InformF1 in format 2, under
    // InformA in format 1, and directly in the position from format 3 on.
    const QString f1 = utmdoc::ValueAt(position, DocVersion == 2   ? QStringLiteral("InformF1/RegId")
                                                 : DocVersion == 1 ? QStringLiteral("InformA/RegId")
                                                                   : QStringLiteral("FARegId"));
    QString f2;
    // A stored document carries its own F2 numbers. A new return takes them from the registration
    // of the source waybill, matched by Identity, and without a registration the cell stays empty.
    if (stored) {
      f2 = utmdoc::ValueAt(position, DocVersion == 2   ? QStringLiteral("InformF2/InformF2Item/F2RegId")
                             : DocVersion == 1 ? QStringLiteral("InformB/InformBItem/BRegId")
                                               : QStringLiteral("InformF2/F2RegId"));
    } else if (registration) {
      // This text stands in the F2 cell unless the loop finds the position, so the user sees which
      // line needs a number.
      f2 = QStringLiteral("В справке Б не найдена позиция ") + identity;
      for (const auto& r : ChildrenOf(regContent))
        if (r->GetValue(QStringLiteral("Identity")) == identity) {
          f2 = r->GetValue(DocVersion == 1 ? QStringLiteral("InformBRegId") : QStringLiteral("InformF2RegId"));
          break;
        }
    }
    // LinesOfAllRests builds its rows with the same eleven cells in the same order, so a change
    // here has to be made there too. The second cell, left empty here, is the marks column, and
    // the last is the key.
    head.Lines << QStringList{QString::number(n), QString(), Product(position, "FullName"),
                              Product(position, "Capacity"), quantity, price, sum, f1, f2,
                              Product(position, "AlcCode"), identity};
    // Marks are read from format 3 on, box by box, and filed under the position's Identity.
    if (DocVersion >= 3)
      for (const TNode* box :
           utmdoc::ChildrenNamed(position->FindNode(QStringLiteral("InformF2/MarkInfo")), QStringLiteral("boxpos")))
        for (const TNode* amc : GetMarkNodes(box->FindNode(QStringLiteral("amclist"))))
          // Beer codes go back as they came, beside the excise marks.
          if (SameNodeName(amc->Name, QStringLiteral("ms")) || IsExciseMark(amc->Text)) Marks.AddMark(identity, amc->Text);
  }
  return head;
}

// The reply and the index pointer go together: a later reply could be allocated at the freed
// address and be mistaken for the one already indexed. WayBillNode points into DocTree, so it is
// cleared as well. Id and Marks are left alone here; LoadDocument clears the marks.
void TReturnWayBill::ForgetDocument() {
  indexedReply_ = nullptr;
  RestsReply.reset();
  SourceId.clear();
  DocTree.reset();
  WayBillNode = nullptr;
}

// The returned node belongs to the tree, so changes made through it change the document. An
// unknown key gives null.
TNode* TReturnWayBill::PositionProduct(const QString& key) const {
  TNode* content = WayBillNode ? WayBillNode->FindNode(QStringLiteral("Content")) : nullptr;
  for (const auto& p : ChildrenOf(content))
    if (p->GetValue(QStringLiteral("Identity")) == key) return p->FindNode(QStringLiteral("Product"));
  return nullptr;
}

// Both results are overwritten, so without a consignee the id comes back empty rather than keeping
// the caller's old value.
void TReturnWayBill::ReadConsignee(QString& fsrarId, QString& name) const {
  TNode* header = Header();
  TNode* consignee = header ? header->FindNode(QStringLiteral("Consignee")) : nullptr;
  if (DocVersion == 1) {
    fsrarId = consignee ? consignee->GetValue(QStringLiteral("ClientRegId")) : QString();
  } else {
    const TNode* org = GetOrgNode(consignee);
    fsrarId = org ? org->GetValue(QStringLiteral("ClientRegId")) : QString();
  }
  name.clear();
  (void)GetOrgName(consignee, name, true);
}

// The rests are requested once and kept until ForgetDocument, so later calls answer from the
// stored reply. It returns false when there is no Utm or no reply came.
bool TReturnWayBill::EnsureRests() {
  if (RestsReply) return true;
  return Utm && Utm->AskRestsReg1(RestsReply) && RestsReply;
}

// Adds a position holding just the key and the product; quantity, price and registrations travel
// in the rows given to StoreDocument. The product card comes from the rests reply if it has the
// alccode, otherwise from LoadUtmProduct. When neither has it, the tree is left unchanged and the
// result is false.
bool TReturnWayBill::AddXmlPosition(const QString& key, const QString& alccode, std::unique_ptr<TNode>* found) {
  std::unique_ptr<TNode> own;
  // product refers to the caller's pointer when one was given and to a local one otherwise, so the
  // code below fills either in the same way.
  std::unique_ptr<TNode>& product = found ? *found : own;
  const bool wanted = found != nullptr;
  product.reset();
  TNode* content =
      DocTree ? DocTree->FindNode(QStringLiteral("ns:Document/ns:WayBill_v%1/wb:Content").arg(DocVersion)) : nullptr;
  if (!content) return false;
  if (RestsReply && RestsReply.get() != indexedReply_) {
    // Indexed once per reply: filling from all the rests looks up every lot.
    indexedReply_ = RestsReply.get();
    // The index holds plain pointers into the reply's tree and is valid just as long as that reply
    // lives.
    restsProducts_.clear();
    if (const TNode* products = RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products")))
      for (const auto& position : products->Children)
        if (const TNode* p = position->FindNode(QStringLiteral("Product"))) {
          const QString code = p->GetValue(QStringLiteral("AlcCode"));
          if (!restsProducts_.contains(code)) restsProducts_.insert(code, p);  // the first lot's card
        }
  }
  // A copy is taken because the reply keeps its own node, and the same card may serve several
  // positions.
  if (RestsReply)
    if (const TNode* p = restsProducts_.value(alccode)) product = TNode::CreateCopy(*p);
  if (!product && !LoadUtmProduct(alccode, product)) return false;
  auto position = std::make_unique<TNode>();
  position->Name = QStringLiteral("wb:Position");
  position->AddElement(QStringLiteral("wb:Identity"), key);
  // A caller that asked for the product keeps it and the document gets a copy; otherwise the node
  // itself is moved into the tree.
  if (wanted) {
    position->AddCopy(*product, QStringLiteral("wb:Product"));
  } else {
    product->Name = QStringLiteral("wb:Product");
    position->AddNode(std::move(product));
  }
  content->AddNode(std::move(position));
  return true;
}

// RestsReply is used without a check, so EnsureRests must have succeeded first. Besides returning
// the rows, this adds a position to the tree for each lot whose card is found and files the lots'
// marks. An empty fsrarId takes the lots of all suppliers.
QList<QStringList> TReturnWayBill::LinesOfAllRests(const QString& fsrarId) {
  const TNode* products = RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products"));
  QList<const TNode*> lots;
  QStringList f2s;
  for (const auto& position : ChildrenOf(products)) {
    if (!SameNodeName(position->Name, QStringLiteral("StockPosition"))) continue;
    const QString sender = position->GetValue(QStringLiteral("sender_id"));
    // A lot that names no sender passes the filter, since it cannot be told whose it is; a lot
    // naming another supplier is left out.
    if (!fsrarId.isEmpty() && !sender.isEmpty() && sender != fsrarId) continue;
    lots << position.get();
    f2s << position->GetValue(QStringLiteral("InformF2RegId"));
  }
  // The lots with 150-character marks and the goods' prices in one query
  // each, not one per lot.
  const QSet<QString> marked = F2sWithMarks150(f2s);
  const QHash<QString, QString> prices = GoodsPricesByAlccode(lots);
  QList<QStringList> lines;
  lines.reserve(lots.size());
  int line = 0;
  for (const TNode* position : lots) {
    ++line;
    const TNode* product = position->FindNode(QStringLiteral("Product"));
    const auto productValue = [&](const char* field) {
      return product ? product->GetValue(QLatin1String(field)) : QString();
    };
    QString capacity = productValue("Capacity");
    if (capacity.isEmpty()) capacity = QStringLiteral("10");
    double q = 0;
    const QString quantityText = position->GetValue(QStringLiteral("Quantity"));
    // A quantity that is not a number is shown as it came and makes the sum a question mark if a
    // price was found.
    const bool quantityParses = TryTextToFloat(quantityText, q);
    const QString quantity = quantityParses ? FloatToStrG(q) : quantityText;
    const QString alccode = productValue("AlcCode");
    // Without a goods row both price and sum stay empty, unlike the question mark for numbers that
    // do not parse.
    QString price, sum;
    if (const auto found = prices.constFind(alccode); found != prices.cend()) {
      price = *found;
      double p = 0;
      sum = quantityParses && TryTextToFloat(price, p) ? ReturnLineSumText(q * p) : QStringLiteral("?");
    }
    const QString f2 = position->GetValue(QStringLiteral("InformF2RegId"));
    // Each lot gets its own key, so two lots of one alccode stay separate positions with separate
    // marks.
    const QString key = NewKey();
    lines << QStringList{QString::number(line), QString(), productValue("FullName"), capacity, quantity, price,
                         sum, position->GetValue(QStringLiteral("InformF1RegId")), f2, alccode, key};
    (void)AddXmlPosition(key, alccode);
    // The row is already in lines, so this and the later continue statements give up the lot's
    // marks but not the lot. Lots without long marks also skip the queries below.
    if (!marked.contains(f2)) continue;
    QStringList marks;
    TQueryPtr q2 = dm->OpenSQLFmt("SELECT new_marks.marka AS marka FROM marks_f2 INNER JOIN new_marks ON "
                                  "marks_f2.marka=new_marks.id WHERE marks_f2.f2=\"%s\"",
                                  {f2});
    for (; !q2->Eof(); q2->Next()) marks << q2->Field(0).AsString();
    if (marks.isEmpty()) {
      AddMessageFmt(QStringLiteral("В базе данных программы нет информации о марках по справке %s. Возможно, ТТН "
                                   "была получена в другой программе"),
                    f2);
      continue;
    }
    // FilterMarks changes the list in place, so the checks that follow work on what it left and no
    // longer on what the database gave.
    if (!Utm || !Utm->FilterMarks(marks)) {
      AddMessageFmt(QStringLiteral("Не удалось получить ответ об остатках марок по справке %s от УТМ"), f2);
      continue;
    }
    if (marks.isEmpty()) {
      ShowMsgFmt(QStringLiteral("В базе данных УТМ марок по справке %s не обнаружено. Возможно остатки устарели или "
                                "база данных УТМ содержит неверную информацию"),
                 f2);
      continue;
    }
    // A difference is reported but does not stop the work: for a quantity of 6 and 5 marks the
    // message is logged and all 5 are added.
    if (quantityParses && marks.size() != qRound64(q))
      AddMessageFmt(QStringLiteral("В базе данных УТМ количество марок %d по справке %s не совпадает с количеством "
                                   "товара %d. Возможно остатки устарели или база данных УТМ содержит неверную "
                                   "информацию"),
                    int(marks.size()), f2, int(qRound64(q)));
    for (const QString& mark : marks) Marks.AddMark(key, mark);
  }
  return lines;
}

void TReturnWayBill::RegistrationsOfMark(const QString& mark, QString& f1, QString& f2) {
  // marks_f2 refers to marks by id, so the mark's text is turned into its id first. A mark without
  // a row leaves both numbers empty.
  const QString markId = GetMarkId(mark);
  f1 = dm->GetFirstValueFmt("SELECT f1 FROM marks_f2 WHERE marka=%s", {markId}, QString());
  f2 = dm->GetFirstValueFmt("SELECT f2 FROM marks_f2 WHERE marka=%s", {markId}, QString());
}

// Returns the first problem found as text for the user, or an empty string when both parties pass.
// The ids are checked for every format, and the region codes and the other card fields from format
// 2 on.
QString TReturnWayBill::PartiesError() const {
  const TNode* shipper = OrgOf("Shipper");
  if (!shipper || shipper->GetValue(QStringLiteral("ClientRegId")).isEmpty())
    return QStringLiteral("Не указан отправитель!");
  const TNode* consignee = OrgOf("Consignee");
  if (!consignee || consignee->GetValue(QStringLiteral("ClientRegId")).isEmpty())
    return QStringLiteral("Не указан получатель!");
  if (DocVersion < 2) return QString();
  // The register's schema of the later formats: the parties as the document
  // will write them (a consignee with a twelve-digit INN becomes FL), with
  // where to put each right.
  struct Party {
    const TNode* org;
    QString kind;
    const char* who;
    const char* field;
  };
  const QString consigneeKind =
      consignee->GetValue(QStringLiteral("INN")).size() == 12 ? QStringLiteral("FL") : QStringLiteral("UL");
  // The shipper's kind is the part of its element name after the colon, so oref:UL gives UL; a
  // name without a prefix is taken whole.
  const Party parties[] = {{shipper, shipper->Name.section(QLatin1Char(':'), -1), "отправителя", "Отправитель:"},
                           {consignee, consigneeKind, "получателя", "Получатель:"}};
  const auto where = [](const Party& p, const QString& fields) {
    return QStringLiteral("\nНажмите кнопку «…» у поля «%1» и заполните %2.").arg(QString::fromUtf8(p.field), fields);
  };
  // Region codes are checked for both parties before the full check, so a missing region of the
  // consignee is reported ahead of other faults of the shipper.
  for (const Party& p : parties) {
    const TNode* address = p.org->FindNode(QStringLiteral("address"));
    if (!address || address->GetValue(QStringLiteral("RegionCode")).trimmed().isEmpty())
      return QStringLiteral("Не указан код региона %1!").arg(QString::fromUtf8(p.who)) +
             where(p, QStringLiteral("«Регион»"));
  }
  // The message covers all faults of one party at a time: those of the consignee appear once the
  // shipper has none.
  for (const Party& p : parties) {
    const QList<TPartyFault> faults = PartyFaults(*p.org, p.kind);
    if (faults.isEmpty()) continue;
    QStringList lines;
    if (const QString missing = PartyMissingText(faults); !missing.isEmpty())
      lines << QStringLiteral("У %1 не заполнено: %2.").arg(QString::fromUtf8(p.who), missing);
    if (const QString wrong = PartyWrongText(faults); !wrong.isEmpty())
      lines << QStringLiteral("У %1 неверно заполнено: %2.").arg(QString::fromUtf8(p.who), wrong);
    const QString fields = PartyCardFieldsText(faults);
    // If no card field can be named for the faults, the hint asks for the card as a whole.
    return lines.join(QLatin1Char('\n')) + where(p, fields.isEmpty() ? QStringLiteral("карточку") : fields);
  }
  return QString();
}

// Returns false without a Utm or a loaded tree. The rows carry the values edited in the grid, and
// the tree supplies the header and the products.
bool TReturnWayBill::StoreDocument(const QList<QStringList>& rows, int kind, const QDate& date, const QString& num) {
  if (!Utm || !DocTree) return false;
  // Saving works on a copy of the id, so a failed save leaves Id as it was. After a success Id
  // holds the stored row's id, and a new document becomes a stored one.
  QString id = Id;
  // An invalid QTime together with a valid date makes QDateTime use midnight, so the document is
  // dated to the start of the day.
  if (!Utm->SaveWayBill(id, SourceId, DocVersion, Marks, rows, kind, QDateTime(date, QTime()), num, *DocTree))
    return false;
  Id = id;
  return true;
}
