/*
 * Merges the rests of both registers and the program's own rests into one table, a row per
 * alccode, or per kind and producer in summary mode. TRestBuilder does the work in a fixed order:
 * both AddPositions calls, SortByKey, then AddProgramRests, which relies on the index SortByKey
 * rebuilds. Take comes last because it moves the rows out. RestRowColor then compares the two
 * totals of a finished row.
 */
#include "egais/views/utm_rest.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <numeric>

#include "core/datamodule.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "utm/docs/waybills.h"

namespace {

// The producer of a product card: its importer when it has one.
QString ProducerName(const TNode* product) {
  QString name;
  if (!product) return name;
  const TNode* org = product->FindNode(QStringLiteral("Importer"));
  if (!org) org = product->FindNode(QStringLiteral("Producer"));
  if (org) GetOrgName(org, name);
  return name;
}

// The product columns of a row from a product card.
void ProductColumns(const TNode* product, TRestRow& row) {
  row[rcName] = product->GetValue(QStringLiteral("FullName"));
  row[rcAlccode] = product->GetValue(QStringLiteral("AlcCode"));
  row[rcVid] = product->GetValue(QStringLiteral("ProductVCode"));
  row[rcCapacity] = product->GetValue(QStringLiteral("Capacity"));
  // Filled in before the filter and the summary use the row: a search for "10" finds these
  // products, and the summary can multiply by the cell.
  if (row[rcCapacity].isEmpty()) row[rcCapacity] = QStringLiteral("10");
  row[rcProducer] = ProducerName(product);
}

bool PassesFilter(const TRestRow& row, const QString& filter) {
  if (filter.isEmpty()) return true;
  for (int c : {rcName, rcAlccode, rcVid, rcCapacity, rcProducer})
    if (row[c].toLower().contains(filter)) return true;
  return false;
}

// A cell is empty until its register adds something, for example the register 2 cell of a row
// begun by register 1, and then counts as 0.
double CellNumber(const QString& text) { return text.isEmpty() ? 0 : TextToFloatDef(text, -1); }

class TRestBuilder {
 public:
  // Only a reference is kept, so the source has to outlive the builder.
  explicit TRestBuilder(const TRestSource& s) : s_(s) {}

  // Adds one register's positions to its own column and to the total. Run for register 2 after
  // register 1, it extends the rows already there and appends the rest.
  void AddPositions(const TNode* reply, const char* positionName, int column) {
    if (!reply) return;
    for (const TNode* position :
         utmdoc::ChildrenNamed(reply->FindNode(QStringLiteral("Products")), QString::fromLatin1(positionName))) {
      const TNode* product = position->FindNode(QStringLiteral("Product"));
      if (!product) continue;
      TRestRow row;
      ProductColumns(product, row);
      if (!PassesFilter(row, s_.Filter)) continue;
      double amount = TextToFloatDef(position->GetValue(QStringLiteral("Quantity")), -1);
      QString key = row[rcAlccode];
      if (s_.Summary) {
        // Capacity is "10" for a product without one: decalitres of beer on tap.
        amount *= TextToFloatDef(row[rcCapacity], -1);
        key = row[rcVid] + row[rcProducer];
      }
      auto it = index_.constFind(key);
      if (it != index_.constEnd()) {
        TRestRow& r = rows_[*it];
        // With 12 in register 1 and 5 in register 2 the row holds "12", "5" and the total "17".
        r[column] = FloatToStrG(CellNumber(r[column]) + amount);
        r[rcTotal] = FloatToStrG(CellNumber(r[rcTotal]) + amount);
        continue;
      }
      row[column] = row[rcTotal] = FloatToStrG(amount);
      // The index is taken before the row is appended, so it is the place the row is about to get;
      // keys_ grows in step.
      index_.insert(key, rows_.size());
      keys_ << key;
      rows_ << row;
    }
  }

  // Orders the rows by key, as the sorted key list of the filling keeps them.
  void SortByKey() {
    // Sorts a list of positions instead of the rows, because the keys lie in a separate list.
    // keys_ itself keeps its old order, so this may run only once and no positions may be added
    // afterwards.
    QList<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](int a, int b) { return keys_[a] < keys_[b]; });
    QList<TRestRow> sorted;
    sorted.reserve(rows_.size());
    for (int i : order) sorted << rows_[i];
    rows_ = std::move(sorted);
    index_.clear();
    // The rows have moved, so the old indexes are void. The new ones go by alccode, which is what
    // AddProgramRests looks up.
    for (int i = 0; i < rows_.size(); ++i) index_.insert(rows_[i][rcAlccode], i);
  }

  void AddProgramRests() {
    struct TProgramRest {
      QString alccode, amount, barcode;
      bool taken = false;
    };
    QList<TProgramRest> program;
    TQueryPtr q = dm->OpenSQLFmt(
        "SELECT alccode, amount, barcode FROM rests INNER JOIN goods ON rests.goods=goods.id WHERE date=0 AND "
        "org=%s AND podr=%s AND NOT alccode='' AND amount<>0 ORDER BY alccode",
        {s_.Org, NullIfEmpty(s_.Podr)});
    for (q->First(); !q->Eof(); q->Next())
      program << TProgramRest{q->Field(0).AsString(), FloatToStrG(q->Field(1).AsFloat()), q->Field(2).AsString()};
    // Goods that match a register row only fill its program cells; taken keeps them from getting a
    // second row below.
    for (TProgramRest& p : program) {
      auto it = index_.constFind(p.alccode);
      if (it == index_.constEnd()) continue;
      rows_[*it][rcProgram] = p.amount;
      rows_[*it][rcBarcode] = p.barcode;
      p.taken = true;
    }
    if (!s_.AllRest) return;
    for (const TProgramRest& p : program) {
      if (p.taken) continue;
      TRestRow row;
      std::unique_ptr<TNode> card;
      // Without a loadable card the row still appears, showing the alccode alone among the product
      // columns.
      if (LoadUtmProduct(p.alccode, card)) ProductColumns(card.get(), row);
      row[rcAlccode] = p.alccode;
      // A filtered view stays filtered: goods the filter left out of the
      // registers are not program-only goods.
      if (!PassesFilter(row, s_.Filter)) continue;
      row[rcProgram] = p.amount;
      row[rcBarcode] = p.barcode;
      // Program-only rows follow the sorted register rows in the query's alccode order, and their
      // total stays empty.
      rows_ << row;
    }
  }

  QList<TRestRow> Take() { return std::move(rows_); }

 private:
  const TRestSource& s_;
  QList<TRestRow> rows_;
  QStringList keys_;
  QHash<QString, int> index_;
};

}  // namespace

QList<TRestRow> BuildRestRows(const TRestSource& source) {
  TRestBuilder b(source);
  b.AddPositions(source.Reg1, "StockPosition", rcReg1);
  b.AddPositions(source.Reg2, "ShopPosition", rcReg2);
  b.SortByKey();
  // A summary row covers many products and cannot be matched to goods by alccode, so the program's
  // rests are left out.
  if (!source.Summary) b.AddProgramRests();
  return b.Take();
}

// The negative test comes first, so a total below zero is marked whatever the program holds. A
// total of 12 against 10 gets the pale colour and 0 against 5 the green one; equal amounts return
// an invalid QColor, meaning no colour of its own.
QColor RestRowColor(const TRestRow& row) {
  const double total = TextToFloatDef(row[rcTotal], 0), program = TextToFloatDef(row[rcProgram], 0);
  if (total < 0) return QColor(255, 128, 128);
  if (total > program) return QColor(255, 248, 227);
  if (total < program) return QColor(128, 255, 0);
  return QColor();
}
