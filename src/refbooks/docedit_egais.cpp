/*
 * Builds the starting header and lines of a primary document from XML kept in the database, from
 * parsed register replies, or from a list of sold units. The stored-XML readers follow one path:
 * fetch the row, bind its XML to a node class, then walk the Position nodes and append a row per
 * position. Goods are resolved through the import helpers, which also give the factor for unpacked
 * units. The waybill and sold-goods readers take fill.Tip from the caller, so it must be set
 * first; the write-off and rests readers set it themselves. Rows are numbered from the current row
 * count, so a row must be appended before the next is made.
 */
#include "refbooks/docedit_egais.h"

#include <functional>
#include <libxml/tree.h>

#include "core/containers.h"
#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "egais/marks.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

namespace {

// The value at a path of names ("Product/FullName").
QString ValueAt(const TNode* node, const QString& path) {
  // A null node, a missing branch and an empty value all give an empty text, so callers can't tell
  // them apart. For "Product/UnitType" the node Product is found first, then its value UnitType is
  // read.
  if (!node) return QString();
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return node->GetValue(path);
  const TNode* n = node->FindNode(path.left(slash));
  return n ? n->GetValue(path.mid(slash + 1)) : QString();
}

// Looks at direct children only. The pointers belong to the parent's tree and are valid only while
// that tree lives. A null parent gives an empty list, so a document without the content node
// yields no lines rather than a failure.
QList<TNode*> ChildrenNamed(const TNode* node, const QString& name) {
  QList<TNode*> out;
  if (!node) return out;
  for (const auto& c : node->Children)
    if (SameNodeName(c->Name, name)) out << c.get();
  return out;
}

// A packed quantity that is a whole number is written without decimals.
QString PackedQuantity(const QString& quantity) {
  // A quantity equal to itself rounded to 0 places loses its decimals: "10.000" becomes "10",
  // while "1.5" stays as written. Text that is no number is returned unchanged, so it remains
  // visible in the line.
  const auto v = DocCellNumber(quantity);
  if (v && *v == v->Rounded(0)) return v->Rounded(0).ToString();
  return quantity;
}

// An unpacked quantity counts goods units: the register's units times the factor.
QString UnpackedQuantity(const QString& quantity, int factor) {
  // With "2.5" and a factor of 20 the result is 50. The product keeps the quantity's own scale,
  // which loses nothing because the factor is a whole number.
  const auto v = DocCellNumber(quantity);
  if (factor == 1 || !v) return quantity;
  return v->Mul(TDecimal::FromInt(factor), v->Scale()).ToString();
}

// Parses a stored document and binds it to a node class. A failure says
// readMsg or schemaMsg with the binding's errors, and gives null.
std::unique_ptr<TNode> BindStored(const QByteArray& data, const std::function<QString(const QString&)>& chooseClass,
                                  const QString& readMsg, const QString& schemaMsg) {
  TXmlDoc doc;
  try {
    doc = ReadXmlDocument(data);
  } catch (const EXMLReadError&) {
    ShowMsg(readMsg);
    return nullptr;
  }
  // The class is chosen only after the XML has parsed. The callback may also store what it learned
  // for the caller, as the waybill reader does with its version.
  const QString cls = chooseClass(QString::fromUtf8(data));
  auto node = TNode::CreateFromElement(TNodeClass(cls), xmlDocGetRootElement(doc.get()), false);
  if (!node->TreeValid()) {
    ShowMsg(schemaMsg + QLatin1Char('\n') + node->GetErrors());
    return nullptr;
  }
  return node;
}

// The stored row of an act; its number and date go to the header.
bool ReadActRow(const char* table, const QString& id, const QString& missingMsg, TEgaisDocFill& fill,
                QByteArray& data) {
  // The table name becomes part of the SQL text itself, so callers must pass a fixed name, never
  // one built from input.
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM %s WHERE id=%s",
                               {SqlArg::Trusted(QString::fromLatin1(table)), id.toLongLong()});
  if (q->IsEmpty()) {
    ShowMsg(missingMsg + id);
    return false;
  }
  q->First();
  // Number and date are written before the XML is bound, so they stay in fill even when the caller
  // then fails on the data.
  fill.Num = q->FieldByName(QStringLiteral("num")).AsString();
  fill.Date = UnixToDate(q->FieldByName(QStringLiteral("date")).AsLargeInt());
  data = q->FieldByName(QStringLiteral("data")).AsBlob();
  return true;
}

TDocRow NewLine(const TDocRows& rows) {
  TDocRow row = EmptyDocRow();
  row[dcNum] = QString::number(rows.size() + 1);
  return row;
}

// A line of a position's EGAIS product: the goods found or created, its
// name and kind code.
TDocRow ProductLine(const TDocRows& rows, TNode* product, bool format2, bool unpacked, int& factor) {
  // The goods id comes from the import, but the name and kind code are the document's own. The
  // factor is reset to 1 first, so it has a usable value whatever the import does with it; a null
  // product leaves name and kind code empty.
  TDocRow row = NewLine(rows);
  QString goodsId;
  factor = 1;
  ImportEgaisProduct(product, factor, format2, goodsId, false, false, unpacked);
  row[dcId] = goodsId;
  row[dcName] = product ? product->GetValue(QStringLiteral("FullName")) : QString();
  row[dcVid] = product ? product->GetValue(QStringLiteral("ProductVCode")) : QString();
  return row;
}

const QString kReadAct = QStringLiteral("Не удалось прочитать xml данные акта оприходования!");
const QString kSchemaAct = QStringLiteral("Файл акта списания не прошел проверку на соответствие схеме!");
const QString kSale = QStringLiteral("Реализация");

// The sum of a sale is the act's SumSale, its price the sum per unit.
void SaleSum(TDocRow& row, const QString& sumSale, const QString& quantity) {
  // The act's sum is kept as written and the price is derived from it: 100 for 3 units gives
  // 33.33, and multiplying back would give only 99.99. If either text is no number, or the
  // division has no result, the price stays as it was.
  row[dcSum] = sumSale;
  const auto sum = DocCellNumber(sumSale);
  const auto amount = DocCellNumber(quantity);
  if (!sum || !amount) return;
  if (const auto price = sum->Div(*amount, TDecimal::kMoneyScale)) row[dcPrice] = DocMoneyText(*price);
}

}  // namespace

bool FillFromEgaisTtn(const QString& ttnId, TEgaisDocFill& fill) {
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM utm_ttn WHERE id=%s", {ttnId.toLongLong()});
  if (q->IsEmpty()) {
    ShowMsg(QStringLiteral("Не найдена ТТН с id ") + ttnId);
    return false;
  }
  q->First();
  fill.Num = fill.Ttn = q->FieldByName(QStringLiteral("num")).AsString();
  fill.Date = UnixToDate(q->FieldByName(QStringLiteral("date")).AsLargeInt());
  const QString url = q->FieldByName(QStringLiteral("url")).AsString();
  // Set inside the callback below while BindStored runs, and used afterwards for the node paths
  // and the unit rules, so the binding must come first.
  int version = 1;
  auto tree = BindStored(
      q->FieldByName(QStringLiteral("data")).AsBlob(),
      [&](const QString& xml) {
        // The url decides the version when there is one; otherwise it is worked out from the XML
        // text.
        version = GetDocVersion(url.isEmpty() ? xml : url);
        switch (version) {
          case 4: return QStringLiteral("TN_TTN_V4");
          case 3: return QStringLiteral("TN_TTN_V3");
          case 2: return QStringLiteral("TN_TTN_V2");
          default: return QStringLiteral("TN_TTN");
        }
      },
      QStringLiteral("Не удалось прочитать xml данные ТТН!"),
      QStringLiteral("Файл ТТН не прошел проверку на соответствие схеме!"));
  if (!tree) return false;

  const QString waybill = version > 1 ? QStringLiteral("Document/WayBill_v%1").arg(version)
                                      : QStringLiteral("Document/WayBill");
  TNode* header = tree->FindNode(waybill + QStringLiteral("/Header"));
  // Version 1 states the unit type once, in the header, for the whole waybill; later versions
  // state it in each position's product.
  const bool allUnpacked =
      version == 1 && header && header->GetValue(QStringLiteral("UnitType")).toLower() == u"unpacked";

  // The supplier: the shipper of a purchase, the consignee of a return.
  const QString party = fill.Tip == DocReturnToSupplier ? QStringLiteral("Consignee") : QStringLiteral("Shipper");
  TNode* kontr = nullptr;
  if (header) {
    if (version == 1) {
      kontr = header->FindNode(party);
    } else {
      // After version 1 the party's details lie one level deeper, under FL or UL; UL is tried only
      // when FL is absent.
      kontr = header->FindNode(party + QStringLiteral("/FL"));
      if (!kontr) kontr = header->FindNode(party + QStringLiteral("/UL"));
    }
  }
  // Without a party node the supplier fields keep what the caller put there, and the lines are
  // still filled.
  if (kontr) {
    const QString fullName = kontr->GetValue(QStringLiteral("FullName"));
    const QString name = GetOrgShortName(kontr);
    fill.PostavName = name;
    fill.PostavId = GetPostavId(kontr->GetValue(QStringLiteral("INN")), kontr->GetValue(QStringLiteral("KPP")), name,
                                fullName);
  }

  for (TNode* pos : ChildrenNamed(tree->FindNode(waybill + QStringLiteral("/Content")), QStringLiteral("Position"))) {
    TNode* product = pos->FindNode(QStringLiteral("Product"));
    // After version 1 any type other than exactly "Packed", a missing one included, counts as
    // unpacked.
    const bool unpacked =
        version > 1 ? ValueAt(pos, QStringLiteral("Product/UnitType")) != u"Packed" : allUnpacked;
    int factor = 1;
    TDocRow row = ProductLine(fill.Rows, product, version > 1, unpacked, factor);
    const QString quantity = pos->GetValue(QStringLiteral("Quantity"));
    const QString price = pos->GetValue(QStringLiteral("Price"));
    row[dcAmount] = unpacked ? UnpackedQuantity(quantity, factor) : PackedQuantity(quantity);
    row[dcPrice] = price;
    // The waybill's own quantity and price are kept as numbers because the cells may be converted
    // to goods units. For 2 at 100 with a factor of 3 the line shows 6 at 33.33, but its sum comes
    // from 2 × 100 = 200, not from 6 × 33.33 = 199.98. If either is unreadable, the sum becomes
    // "?", which the document total leaves out.
    const auto q1 = DocCellNumber(quantity);
    const auto p1 = DocCellNumber(price);
    const bool numbers = q1 && p1;
    // The sum is the waybill's; the price follows the goods units so that
    // quantity × price still gives it.
    if (numbers && unpacked && factor > 1)
      row[dcPrice] = DocMoneyText(*p1->Div(TDecimal::FromInt(factor), TDecimal::kMoneyScale));
    row[dcSum] = numbers ? DocMoneyText(q1->Mul(*p1, TDecimal::kMoneyScale)) : QStringLiteral("?");
    fill.Rows << row;
  }
  return true;
}

void FillFromSoldGoods(const TNamedStringList& sold, const QDate& saleDate, TEgaisDocFill& fill) {
  fill.Num = QStringLiteral("б/н");
  fill.Ttn.clear();
  fill.Date = saleDate;
  fill.PostavId.clear();
  fill.PostavName.clear();
  const bool isReturn = fill.Tip == DocReturnFromBuyer;
  int i = 0;
  const int n = sold.Count();
  // Each pass takes one run of equal goods ids, so a goods gets a single line only if its units
  // stand next to each other in the list. The first unit always matches itself, so count is at
  // least 1: the outer loop advances and the division below never has a zero divisor.
  while (i < n) {
    const QString goods = sold.Get(QStringLiteral("goods"), i);
    int count = 0;
    TDecimal sum;
    for (; i < n && sold.Get(QStringLiteral("goods"), i) == goods; ++i) {
      ++count;
      // A unit whose price can't be read still counts towards the quantity and adds 0 to the sum.
      const TDecimal price = DocCellNumber(sold.Get(QStringLiteral("price"), i)).value_or(TDecimal());
      sum += isReturn ? -price : price;
    }
    TDocRow row = NewLine(fill.Rows);
    row[dcName] = dm->GetFirstValueFmt("SELECT name FROM goods WHERE id=%s", {goods.toLongLong()}, QString());
    row[dcAmount] = QString::number(count);
    // The price is the average over the run, since units may have sold at different prices: 10, 10
    // and 11 give a sum of 31 and a price of 10.33. The sum cell takes the exact total, not
    // quantity × price.
    row[dcPrice] = DocMoneyText(*sum.Div(TDecimal::FromInt(count), TDecimal::kMoneyScale));
    row[dcSum] = DocMoneyText(sum);
    row[dcId] = goods;
    fill.Rows << row;
  }
}

bool FillFromChargeOnAct(const QString& actId, TEgaisDocFill& fill) {
  QByteArray data;
  if (!ReadActRow("utm_tts", actId, QStringLiteral("Не найден акт на списание с id "), fill, data)) return false;
  auto tree = BindStored(data, [](const QString&) { return QStringLiteral("TN_ACS"); }, kReadAct, kSchemaAct);
  if (!tree) return false;
  // The act's positions are taken as packed, so the factor is not applied to the quantity. Price
  // and sum are not filled.
  for (TNode* pos : ChildrenNamed(tree->FindNode(QStringLiteral("Document/ActChargeOnShop_v2/Content")),
                                  QStringLiteral("Position"))) {
    int factor = 1;
    TDocRow row = ProductLine(fill.Rows, pos->FindNode(QStringLiteral("Product")), true, false, factor);
    // Without a product name the alcohol code stands in, so the line can still be recognised.
    if (row[dcName].isEmpty()) row[dcName] = pos->GetValue(QStringLiteral("Alccode"));
    row[dcAmount] = PackedQuantity(pos->GetValue(QStringLiteral("Quantity")));
    fill.Rows << row;
  }
  return true;
}

bool FillFromShopWriteOffAct(const QString& actId, TEgaisDocFill& fill) {
  QByteArray data;
  if (!ReadActRow("utm_tts", actId, QStringLiteral("Не найден акт списания с id "), fill, data)) return false;
  auto tree = BindStored(data, [](const QString&) { return QStringLiteral("TN_AWR"); }, kReadAct, kSchemaAct);
  if (!tree) return false;
  // The kind must be settled before the loop, because only a sale takes sums from the positions. A
  // missing type counts as another issue.
  fill.Tip = ValueAt(tree.get(), QStringLiteral("Document/ActWriteOffShop_v2/Header/TypeWriteOff")) == kSale
                 ? DocSale
                 : DocOtherOutcome;
  for (TNode* pos : ChildrenNamed(tree->FindNode(QStringLiteral("Document/ActWriteOffShop_v2/Content")),
                                  QStringLiteral("Position"))) {
    int factor = 1;
    TDocRow row = ProductLine(fill.Rows, pos->FindNode(QStringLiteral("Product")), true, false, factor);
    if (row[dcName].isEmpty()) row[dcName] = pos->GetValue(QStringLiteral("Alccode"));
    const QString quantity = pos->GetValue(QStringLiteral("Quantity"));
    row[dcAmount] = PackedQuantity(quantity);
    if (fill.Tip == DocSale) SaleSum(row, pos->GetValue(QStringLiteral("SumSale")), quantity);
    fill.Rows << row;
  }
  return true;
}

bool FillFromWriteOffAct(const QString& actId, TEgaisDocFill& fill) {
  QByteArray data;
  if (!ReadActRow("utm_mu", actId, QStringLiteral("Не найден акт списания с id "), fill, data)) return false;
  auto tree = BindStored(data, [](const QString&) { return QStringLiteral("TN_AWRv3"); }, kReadAct, kSchemaAct);
  if (!tree) return false;
  fill.Tip = ValueAt(tree.get(), QStringLiteral("Document/ActWriteOff_v3/Header/TypeWriteOff")) == kSale
                 ? DocSale
                 : DocOtherOutcome;
  for (TNode* pos : ChildrenNamed(tree->FindNode(QStringLiteral("Document/ActWriteOff_v3/Content")),
                                  QStringLiteral("Position"))) {
    TDocRow row = NewLine(fill.Rows);
    // The row is not appended yet, so this equals its dcNum and the messages point at the line the
    // user will see.
    const int line = int(fill.Rows.size()) + 1;
    TNode* marks = pos->FindNode(QStringLiteral("MarkCodeInfo"));
    if (!marks) {
      ShowMsgFmt("Нет информации о марках. Не удалось определить товар в строке %d. Установите значение самостоятельно",
                 line);
    } else {
      QString alccode;
      // The first mark that yields an alcohol code decides the goods for the whole position; the
      // remaining marks are not looked at.
      for (TNode* amc : ChildrenNamed(marks, QStringLiteral("amc"))) {
        alccode = GetMarkAlccode(amc->Text);
        if (!alccode.isEmpty()) break;
      }
      TGoods g;
      // The goods lookup gets its own copy, so alccode stays as read from the mark for the card
      // request and the message below.
      QString code = alccode;
      std::unique_ptr<TNode> card;
      if (alccode.isEmpty()) {
        ShowMsgFmt("Не удалось определить алкокод в строке %d. Установите значение самостоятельно", line);
      } else if (GetGoodsByMarkOrAlccode(code, g)) {
        row[dcId] = g.ID;
        row[dcName] = g.NAME;
        row[dcVid] = g.VID;
      } else if (LoadUtmProduct(alccode, card)) {
        // The goods is not in the reference book but its card was obtained, so it is imported from
        // there. The row is replaced whole; its number stays the same because nothing has been
        // appended since.
        int factor = 1;
        row = ProductLine(fill.Rows, card.get(), card->ClassName() == u"TN_PRODUCT_V2", false, factor);
      } else {
        ShowMsgFmt("Не удалось найти товар с алкокодом %s. Запросите информацию об этом товаре из ЕГАИС и установите "
                   "значение в строке %d самостоятельно",
                   alccode, line);
      }
    }
    // Quantity and sum are filled even when no goods was determined, so the user only has to
    // choose the goods in that line.
    const QString quantity = pos->GetValue(QStringLiteral("Quantity"));
    row[dcAmount] = quantity;
    if (fill.Tip == DocSale) SaleSum(row, pos->GetValue(QStringLiteral("SumSale")), quantity);
    fill.Rows << row;
  }
  return true;
}

void FillFromEgaisRests(TNodeIterator& positions, QStringList& placed, TDocRows& rows) {
  while (positions.Next()) {
    TNode* pos = positions.Current();
    const QString quantity = pos->GetValue(QStringLiteral("Quantity"));
    const auto q = DocCellNumber(quantity);
    // Skipped before the import, so the position neither creates a goods nor marks one as placed.
    // An alcohol goods with no other position therefore gets a zero line at the end of the rests
    // filling. An unreadable quantity is not skipped here.
    if (q && q->Sign() < 0) continue;
    TNode* product = pos->FindNode(QStringLiteral("Product"));
    const bool unpacked = ValueAt(pos, QStringLiteral("Product/UnitType")) != u"Packed";
    QString goodsId;
    int factor = 1;
    ImportEgaisProduct(product, factor, true, goodsId, false, false, unpacked);
    int existing = -1;
    // An empty id is never searched for: unresolved products would otherwise all merge into the
    // first line without an id.
    for (int r = 0; !goodsId.isEmpty() && r < rows.size(); ++r)
      if (rows[r][dcId] == goodsId) {
        existing = r;
        break;
      }
    if (existing >= 0) {
      // With 12 in the line, a packed 3.4 adds 3 and gives 15; an unpacked 2 with a factor of 20
      // adds 40 and gives 52. If either quantity is unreadable, the line keeps its old value and
      // the goods is named in the message log.
      TDocRow& row = rows[existing];
      const auto have = DocCellNumber(row[dcAmount]);
      if (!have || !q) {
        AddMessageFmt(QStringLiteral("Для товара %s в строке %d не удалось конвертировать значение остатка %s"),
                      row[dcName], existing + 1, quantity);
        continue;
      }
      // Packed: whole bottles, the quantity rounded (halves to even).
      row[dcAmount] = (*have + (unpacked ? q->Mul(TDecimal::FromInt(factor), q->Scale()) : q->Rounded(0))).ToString();
      continue;
    }
    TDocRow row = NewLine(rows);
    row[dcId] = goodsId;
    if (!goodsId.isEmpty()) placed << goodsId;
    row[dcName] = ValueAt(pos, QStringLiteral("Product/FullName"));
    row[dcAmount] = unpacked ? UnpackedQuantity(quantity, factor) : PackedQuantity(quantity);
    row[dcVid] = ValueAt(pos, QStringLiteral("Product/ProductVCode"));
    rows << row;
  }
}

// Expects fill.Rows to be empty: a goods already there would grow its line without entering
// placed, and would then get a second, zero line.
void FillFromEgaisRestsNodes(TNode* reg1, TNode* reg2, TEgaisDocFill& fill) {
  fill.Tip = DocCorrection;
  fill.Date = NowLocal().date();
  QStringList placed;
  // Both registers go into the same rows and the same placed list, so a goods held in both ends up
  // as one line with the quantities added.
  if (reg1)
    if (TNode* products = reg1->FindNode(QStringLiteral("Products"))) {
      TNodeIterator it = products->GetIterator(QStringLiteral("StockPosition"));
      FillFromEgaisRests(it, placed, fill.Rows);
    }
  if (reg2)
    if (TNode* products = reg2->FindNode(QStringLiteral("Products"))) {
      TNodeIterator it = products->GetIterator(QStringLiteral("ShopPosition"));
      FillFromEgaisRests(it, placed, fill.Rows);
    }
  // Saving the correction sets the rests of the alcohol goods that neither
  // register holds to 0.
  TQueryPtr q = dm->OpenSQL(TSqlText("SELECT id, name, price, vid FROM goods WHERE vid<>\"\" ORDER BY id"));
  for (q->First(); !q->Eof(); q->Next()) {
    const QString id = q->Field(0).AsString();
    // The query runs after the imports, so it also returns goods created by them; placed keeps
    // those from getting a zero line as well.
    if (placed.contains(id)) continue;
    TDocRow row = NewLine(fill.Rows);
    row[dcName] = q->Field(1).AsString();
    row[dcAmount] = QStringLiteral("0");
    row[dcPrice] = q->Field(2).AsString();
    row[dcSum] = QStringLiteral("0");
    row[dcId] = id;
    row[dcVid] = q->Field(3).AsString();
    fill.Rows << row;
  }
}
