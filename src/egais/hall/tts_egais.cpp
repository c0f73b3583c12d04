/*
 * Turns documents into lines for the transfer window and checks those lines before saving. Stored
 * transfers, waybills and the register-1 rests reply each have a reader, and all of them return
 * seven cells in the same order: number, name, kind, capacity, quantity, form-2 id, alccode. The
 * two waybill readers share one template and differ in how they find a position's form-2 id.
 * Documents are loaded from the database and parsed into trees that live only for the call, so the
 * lines carry text and no pointers. A document that can't be found raises an exception.
 */
#include "egais/hall/tts_egais.h"

#include <algorithm>
#include <memory>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/hall/acs_egais.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// An empty path reads the value from the node itself. A null node or a path that leads nowhere
// gives an empty string, so callers needn't test for optional elements.
QString ValueAt(const TNode* node, const QString& path, const QString& name) {
  const TNode* n = node && !path.isEmpty() ? node->FindNode(path) : node;
  return n ? n->GetValue(name) : QString();
}

// The node class and document element of a waybill of each format.
const char* WaybillClass(int version) {
  switch (version) {
    case 4: return "TN_TTN_V4";
    case 3: return "TN_TTN_V3";
    case 2: return "TN_TTN_V2";
    default: return "TN_TTN";
  }
}
// The version becomes part of the element name: 3 gives Document/WayBill_v3/Content, while
// anything below 2 uses the plain WayBill.
QString WaybillPath(int version) {
  return version >= 2 ? QStringLiteral("Document/WayBill_v%1/Content").arg(version)
                      : QStringLiteral("Document/WayBill/Content");
}

// 150-character marks of a position (format 3 on).
int CountMarks150(const TNode& position) {
  QStringList marks;
  ReadInformF2Marks(position, marks);
  return int(std::count_if(marks.cbegin(), marks.cend(), [](const QString& m) { return IsMark150(m); }));
}

// The lines of a waybill's positions; f2 gives column 5 of a position.
template <typename F2>
TTtsRows WaybillLines(TUTM& utm, const QByteArray& data, int version, F2 f2) {
  // The node classes are registered before TNodeClass is asked for one by name in the next
  // statement.
  RegisterUtmWaybillNodes();
  const std::unique_ptr<TNode> tree = TNode::CreateFromBlob(TNodeClass(WaybillClass(version)), data, false, false);
  TTtsRows rows;
  const TNode* content = tree->FindNode(WaybillPath(version));
  for (const TNode* position : utmdoc::ChildrenNamed(content, QStringLiteral("Position"))) {
    const QString quantityText = position->GetValue(QStringLiteral("Quantity"));
    QString quantity = quantityText;
    double q = 0;
    // Bottles with 150-character marks are taken off the quantity: 20 with 6 such marks becomes
    // 14, and 6 with 6 drops the line. Older formats, and a quantity that doesn't parse, keep the
    // text as it was written.
    if (version >= 3 && TryTextToFloat(quantityText, q)) {
      const int marks150 = CountMarks150(*position);
      if (marks150 > 0) {
        q -= marks150;
        // Goods of such marks go to the hall by their marks, not by transfer.
        if (q <= 0) continue;
        quantity = FloatToStrG(q);
      }
    }
    TNode* product = position->FindNode(QStringLiteral("Product"));
    // The position's own Identity goes into the number cell, so numbers may have gaps after
    // skipped positions. CheckTtsDocument replaces them with running ones on saving.
    const QString identity = position->GetValue(QStringLiteral("Identity"));
    rows.append({identity, ValueAt(product, QString(), QStringLiteral("FullName")),
                 product ? product->GetValue(QStringLiteral("ProductVCode")) : QString(),
                 product ? product->GetValue(QStringLiteral("Capacity")) : QString(), quantity, f2(*position),
                 product ? product->GetValue(QStringLiteral("AlcCode")) : QString()});
    // Reading the lines also stores product names, for format 2 and later. Positions skipped above
    // don't get this far.
    if (version >= 2 && product) utm.StoreProductName(*product);
  }
  return rows;
}

}  // namespace

// Number, date, status and kind come from the table's columns, the note and lines from the stored
// document. Kind selects both the node class and the element path, so the two must agree: 0 is the
// transfer to the shop, any other value the return.
TTtsStored ReadStoredTransfer(const QString& id) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT vid, num, date, status, data FROM utm_tts WHERE id=%s", {id});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Перемещение не найдено в базе данных. Id:") + id);
  TTtsStored doc;
  doc.Kind = int(row->Field(0).AsInteger());
  doc.Num = row->Field(1).AsString();
  doc.Date = row->Field(2).AsLargeInt();
  doc.Status = row->Field(3).AsString();
  RegisterUtmRegisterNodes();
  const bool toShop = doc.Kind == 0;
  const std::unique_ptr<TNode> tree =
      TNode::CreateFromBlob(TNodeClass(toShop ? "TN_TTS" : "TN_TFS"), row->Field(4).AsBlob(), false, false);
  doc.Note = ValueAt(tree.get(),
                     toShop ? QStringLiteral("Document/TransferToShop/Header")
                            : QStringLiteral("Document/TransferFromShop/Header"),
                     QStringLiteral("Note"));
  doc.Rows = TransferLines(*tree, doc.Kind);
  return doc;
}

TTtsRows TransferLines(const TNode& tree, int kind) {
  const TNode* content = tree.FindNode(kind == 0 ? QStringLiteral("Document/TransferToShop/Content")
                                                 : QStringLiteral("Document/TransferFromShop/Content"));
  TTtsRows rows;
  for (const TNode* position : utmdoc::ChildrenNamed(content, QStringLiteral("Position"))) {
    const QString alccode = position->GetValue(QStringLiteral("ProductCode"));
    // The position holds only a product code, so the name is looked up, and the code itself stands
    // in when none is found. Without a card, kind and capacity stay empty but the line is kept.
    QString name = GetAlccodeName(alccode);
    if (name.isEmpty()) name = alccode;
    std::unique_ptr<TNode> card;
    const bool known = LoadUtmProduct(alccode, card);
    rows.append({QString::number(rows.size() + 1), name,
                 known ? card->GetValue(QStringLiteral("ProductVCode")) : QString(),
                 known ? card->GetValue(QStringLiteral("Capacity")) : QString(),
                 position->GetValue(QStringLiteral("Quantity")),
                 ValueAt(position, QStringLiteral("InformF2"), QStringLiteral("F2RegId")), alccode});
  }
  return rows;
}

// The form-2 ids aren't in the waybill but in a separate notice about it. With no notice id, the
// user is told and the cells stay empty; a notice id without its document is an exception.
TTtsRows IncomingWaybillLines(TUTM& utm, const QString& ttnId) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT url, data FROM utm_ttn WHERE id=%s", {ttnId});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Исходная ТТН не найдена в базе данных. Id:") + ttnId);
  const int version = GetDocVersion(row->Field(0).AsString());

  std::unique_ptr<TNode> notice;
  const QString noticeId = utm.GetF2RegDocId(ttnId);
  if (!noticeId.isEmpty()) {
    TQueryPtr n = dm->OpenSQLFmt("SELECT data FROM utm_doc WHERE id=%s", {noticeId});
    if (n->IsEmpty()) throw Exception(QStringLiteral("Справка 2 не найдена в базе данных. Id:") + noticeId);
    RegisterUtmWaybillNodes();
    notice = TNode::CreateFromBlob(TNodeClass(version >= 2 ? "TN_FORM2" : "TN_FORMB"), n->Field(0).AsBlob(), false,
                                   false);
  } else {
    ShowMsg(QStringLiteral("Не найдена справка 2 к ТТН. Справки Б нужно будет заполнить самостоятельно!"));
  }
  // Collected once, since each waybill position searches this list. The pointers refer into the
  // notice tree, which must stay alive until WaybillLines returns.
  const QList<TNode*> noticePositions =
      notice ? utmdoc::ChildrenNamed(notice->FindNode(version >= 2 ? QStringLiteral("Document/TTNInformF2Reg/Content")
                                                   : QStringLiteral("Document/TTNInformBReg/Content")),
                     QStringLiteral("Position"))
             : QList<TNode*>();
  const QString idName = version >= 2 ? QStringLiteral("InformF2RegId") : QStringLiteral("InformBRegId");
  // Positions are matched by Identity, not by order. The cell gets the id, nothing if there is no
  // notice, or a text naming the Identity that the notice lacks. Capturing by reference is fine
  // here because the function is called only while WaybillLines runs.
  return WaybillLines(utm, row->Field(1).AsBlob(), version, [&](const TNode& position) {
    if (!notice) return QString();
    const QString identity = position.GetValue(QStringLiteral("Identity"));
    for (const TNode* p : noticePositions)
      if (p->GetValue(QStringLiteral("Identity")) == identity) return p->GetValue(idName);
    return QStringLiteral("В справке Б не найдена позиция ") + identity;
  });
}

TTtsRows OutgoingWaybillLines(TUTM& utm, const QString& ttnId) {
  TQueryPtr row = dm->OpenSQLFmt("SELECT identity, data FROM utm_ttn WHERE id=%s", {ttnId});
  if (row->IsEmpty()) throw Exception(QStringLiteral("Исходная ТТН не найдена в базе данных. Id:") + ttnId);
  // The format is taken from the identity column here, whereas an incoming waybill gives it
  // through its url.
  const int version = GetDocVersion(row->Field(0).AsString());
  // An outgoing waybill carries the id itself: directly under InformF2 from format 3, one level
  // deeper in InformF2Item in format 2. Earlier formats leave the cell empty for the user or the
  // check to deal with.
  return WaybillLines(utm, row->Field(1).AsBlob(), version, [version](const TNode& position) {
    if (version >= 3) return ValueAt(&position, QStringLiteral("InformF2"), QStringLiteral("F2RegId"));
    if (version == 2) return ValueAt(&position, QStringLiteral("InformF2/InformF2Item"), QStringLiteral("F2RegId"));
    return QString();
  });
}

// Skipped positions leave no gap, because a line is numbered from those already taken: if the
// second of three is skipped, the others become 1 and 2. With onlyBeer, kinds that IsAlcoKindCode
// accepts are left out; a position whose form-2 id has 150-character marks is left out either way.
TTtsRows Reg1RestsLines(TNode& reply, bool onlyBeer) {
  TTtsRows rows;
  const TNode* products = reply.FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products"));
  for (const TNode* stock : utmdoc::ChildrenNamed(products, QStringLiteral("rst:StockPosition"))) {
    const TNode* product = stock->FindNode(QStringLiteral("Product"));
    const QString kind = product ? product->GetValue(QStringLiteral("ProductVCode")) : QString();
    if (onlyBeer && IsAlcoKindCode(kind)) continue;
    const QString f2 = stock->GetValue(QStringLiteral("rst:InformF2RegId"));
    if (F2HasMarks150(f2)) continue;
    rows.append({QString::number(rows.size() + 1), ValueAt(product, QString(), QStringLiteral("FullName")), kind,
                 product ? product->GetValue(QStringLiteral("Capacity")) : QString(),
                 stock->GetValue(QStringLiteral("Quantity")), f2,
                 product ? product->GetValue(QStringLiteral("AlcCode")) : QString()});
  }
  return rows;
}

QString NextTtsNumber(const QString& orgId, const QString& podrId, int kind) {
  // The cast sorts numbers by value, since as text 9 would come out above 10. IS is used for podr
  // because = never matches NULL, which an empty podrId is turned into.
  const QString last = dm->GetFirstValueFmt(
      "SELECT num FROM utm_tts WHERE org=%s AND podr IS %s AND vid=%d ORDER BY CAST(num AS INTEGER) desc LIMIT 1",
      {orgId, NullIfEmpty(podrId), kind}, QString());
  qint64 n = 0;
  // A last number of 41 gives 42. With no earlier document, or a number that isn't an integer, the
  // result is empty and the choice is left to the user.
  if (last.isEmpty() || !TryStrToInt64(last, n)) return QString();
  return QString::number(n + 1);
}

// Returns the first fault found, or an empty string when the document may be saved. Only the
// number and date check is given focus, so a fault in the lines doesn't choose a field.
QString CheckTtsDocument(const QString& number, const QDate& date, TTtsRows& rows, QString& focus) {
  const QString fault = CheckNumberAndDate(number, date, focus);
  if (!fault.isEmpty()) return fault;
  if (rows.isEmpty()) return QStringLiteral("Не заполнена табличная часть!");
  for (qsizetype i = 0; i < rows.size(); ++i) {
    QStringList& row = rows[i];
    while (row.size() < tcCount) row.append(QString());
    // Each line is padded and numbered before its own checks, so the number in the message is the
    // one the line now has. Lines after the faulty one are not reached and keep their old numbers.
    row[tcNum] = QString::number(i + 1);
    double q = 0;
    if (!TryTextToFloat(row[tcQuantity], q)) return Format(QStringLiteral("Неверное количество в строке %d!"), {int(i + 1)});
    if (row[tcF2].isEmpty())
      return Format(QStringLiteral("Не указано значение справки Б в строке %d!"), {int(i + 1)});
  }
  return QString();
}
