/*
 * Splits the quantities of a return between form-2 ids by replaying the stored transfers from the
 * newest back. FillF2ByFifo feeds the grid rows into one Treg2fifo through AddDemand, calls Build
 * once, then rewrites the rows from the lots. The lists in lots_ mix demand with goods already
 * sent back, told apart by Returned, while demand_ is the uncovered total over the products and
 * ends the walk. AddDemand must come before Build, because Build looks products up in lots_ and
 * adds none.
 */
#include "egais/hall/fifo.h"

#include <memory>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "utm/nodes_utm.h"

namespace {

// The transfer form's columns that the filling reads and writes.
enum { fcQuantity = 4, fcF2 = 5, fcAlccode = 6 };

}  // namespace

Treg2fifo::Treg2fifo(const QString& orgId, const QString& podrId) : org_(orgId), podr_(podrId) {}

// An empty F2 marks the open record, so repeated lines of a product add up in it: 3 and then 2
// leave one record of 5. It lands at index 0, and later records go behind it.
void Treg2fifo::AddDemand(const QString& alccode, double quantity) {
  demand_ += quantity;
  QList<TLot>& lots = lots_[alccode];
  for (TLot& lot : lots)
    if (lot.F2.isEmpty()) {
      lot.Quantity += quantity;
      return;
    }
  lots.append({QString(), quantity, false});
}

// Nets q against newer returns of the same lot first, then covers open demand with the rest.
// Example for one f2: demand 10, a return of 3 and an older transfer of 8. The return record drops
// to 0, 5 remain, the open record falls to 5 and a lot of 5 is appended.
void Treg2fifo::TakeTransfer(QList<TLot>& lots, const QString& f2, double q) {
  // What went back from this lot since is not in the hall any more.
  for (TLot& lot : lots) {
    if (q <= 0) break;
    if (!lot.Returned || lot.F2 != f2) continue;
    if (lot.Quantity > q) {
      lot.Quantity -= q;
      q = 0;
    } else {
      q -= lot.Quantity;
      lot.Quantity = 0;
    }
  }
  if (q <= 0) return;
  for (qsizetype i = 0; i < lots.size(); ++i) {
    TLot& open = lots[i];
    if (open.Returned || !open.F2.isEmpty() || open.Quantity < 0) continue;
    // When the transfer suffices, the open record itself takes the id and no empty remainder is
    // left: with 5 open and 8 offered it becomes a lot of 5.
    if (open.Quantity > q) {
      open.Quantity -= q;
      demand_ -= q;
      lots.append({f2, q, false});
    } else {
      open.F2 = f2;
      demand_ -= open.Quantity;
    }
    return;
  }
}

// The walk runs back in time, so a return is met before the transfer it belongs to; its quantity
// waits here for TakeTransfer.
void Treg2fifo::TakeReturn(QList<TLot>& lots, const QString& f2, double q) {
  for (TLot& lot : lots)
    if (lot.Returned && lot.F2 == f2) {
      lot.Quantity += q;
      return;
    }
  if (q > 0) lots.append({f2, q, true});
}

void Treg2fifo::Build() {
  RegisterUtmRegisterNodes();
  // Only accepted transfers count; the others never change the result.
  TQueryPtr q = dm->OpenSQLFmt(
      "SELECT vid, data FROM utm_tts WHERE (vid=%d or vid=%d) and status=%d and org=%s and podr IS %s "
      "ORDER BY date DESC, vid DESC",
      {int(ttsToShop), int(ttsFromShop), int(ttsStAccepted), org_, NullIfEmpty(podr_)});
  for (q->First(); !q->Eof() && demand_ > 0; q->Next()) {
    const bool toShop = q->Field(0).AsInteger() == ttsToShop;
    const std::unique_ptr<TNode> tree =
        TNode::CreateFromBlob(TNodeClass(toShop ? "TN_TTS" : "TN_TFS"), q->Field(1).AsBlob(), false, false);
    const TNode* content = tree->FindNode(toShop ? QStringLiteral("Document/TransferToShop/Content")
                                                 : QStringLiteral("Document/TransferFromShop/Content"));
    if (!content) continue;
    for (const auto& position : content->Children) {
      if (!SameNodeName(position->Name, QStringLiteral("Position"))) continue;
      const auto it = lots_.find(position->GetValue(QStringLiteral("ProductCode")));
      if (it == lots_.end()) continue;
      const TNode* inform = position->FindNode(QStringLiteral("InformF2"));
      const QString f2 = inform ? inform->GetValue(QStringLiteral("F2RegId")) : QString();
      const double quantity = TextToFloatDef(position->GetValue(QStringLiteral("Quantity")), -1);
      if (toShop)
        TakeTransfer(*it, f2, quantity);
      else
        TakeReturn(*it, f2, quantity);
    }
  }
  // The return records were working data. Removing them keeps the order, so record 0 stays the
  // former open demand.
  for (QList<TLot>& lots : lots_) lots.removeIf([](const TLot& lot) { return lot.Returned; });
}

const Treg2fifo::TLot* Treg2fifo::Lot(const QString& alccode, int n) const {
  const auto it = lots_.constFind(alccode);
  if (it == lots_.cend() || n < 0 || n >= it->size()) return nullptr;
  return &it->at(n);
}

int Treg2fifo::LotCount(const QString& alccode) const {
  const auto it = lots_.constFind(alccode);
  return it == lots_.cend() ? 0 : int(it->size());
}

QString Treg2fifo::LotF2(const QString& alccode, int n) const {
  const TLot* lot = Lot(alccode, n);
  return lot ? lot->F2 : QString();
}

QString Treg2fifo::LotQuantity(const QString& alccode, int n) const {
  const TLot* lot = Lot(alccode, n);
  return lot ? FloatToStrG(lot->Quantity) : QString();
}

bool FillF2ByFifo(const QString& orgId, const QString& podrId, QList<QStringList>& rows) {
  Treg2fifo fifo(orgId, podrId);
  // The quantities are parsed in a pass of their own, so a bad one can end the call before a row
  // has been changed.
  for (qsizetype i = 0; i < rows.size(); ++i) {
    double quantity = 0;
    if (!TryTextToFloat(rows[i].value(fcQuantity), quantity)) {
      ShowMsgFmt(QStringLiteral("Некорректное значение количества в строке %d"), int(i + 1));
      return false;
    }
    fifo.AddDemand(rows[i].value(fcAlccode), quantity);
  }
  fifo.Build();

  for (QStringList& row : rows)
    while (row.size() <= fcAlccode) row.append(QString());
  for (qsizetype i = 0; i < rows.size(); ++i) {
    rows[i][fcF2].clear();
    // Lines of 3, 2 and 1 of one product become 6, 0 and 0, and the zero lines are removed
    // afterwards.
    for (qsizetype k = i + 1; k < rows.size(); ++k) {
      if (rows[k][fcAlccode] != rows[i][fcAlccode]) continue;
      double a = 0, b = 0;
      (void)TryTextToFloat(rows[i][fcQuantity], a);
      (void)TryTextToFloat(rows[k][fcQuantity], b);
      rows[i][fcQuantity] = FloatToStrG(a + b);
      rows[k][fcQuantity] = QStringLiteral("0");
    }
  }
  rows.removeIf([](const QStringList& row) { return row[fcQuantity] == QLatin1String("0"); });

  // One line per lot; lines below keep their numbers until the form renumbers.
  QList<QStringList> split;
  split.reserve(rows.size());
  for (const QStringList& row : std::as_const(rows)) {
    const QString& alccode = row[fcAlccode];
    const int lots = fifo.LotCount(alccode);
    const qsizetype at = split.size();
    split.append(row);
    split[at][fcF2] = fifo.LotF2(alccode, 0);
    if (lots < 2) continue;
    split[at][fcQuantity] = fifo.LotQuantity(alccode, 0);
    for (int k = 1; k < lots; ++k) {
      QStringList lot = row;
      // The k-th extra line stands at index at + k and is numbered one higher: at 2 and k 1 give
      // number 4.
      lot[0] = QString::number(at + 1 + k);
      lot[fcQuantity] = fifo.LotQuantity(alccode, k);
      lot[fcF2] = fifo.LotF2(alccode, k);
      split.append(lot);
    }
  }
  rows = std::move(split);
  return true;
}
