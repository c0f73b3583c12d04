#pragma once
// The turnover sheet: per goods the opening rest, the receipts, the issues,
// the rest computed from them and the ledger's rest at the period end, as
// quantities, litres and money at the current price; under goods groups or
// for one goods, optionally with the documents that moved each goods.
// The sales report is read by the same code: per goods the rests and the
// quantity and line sums of each of the six kinds of document.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TPreparedSQL;
class Tdm;
struct TSqlText;

struct TVedomostOptions {
  enum Scope { AllGoods, Group, Goods };
  enum Report { Turnover, Sales };
  Report Kind = Turnover;
  QDate From, To;  // whole days, both included
  QString OrgId;
  bool AllPodr = true;
  QString PodrId;  // with AllPodr false; empty for the organisation's own row
  Scope GoodsScope = AllGoods;
  QString GroupIds;  // Group: the group and every group below it, "1,2,3"
  QString GoodsId;   // Goods
  bool ByDocs = false;
  int CodeIndex = 0;  // the code column: 0 code, 1 barcode, 2 alccode, 3 kind
};

constexpr int kVedomostColumns = 19;
constexpr int kSalesColumns = 28;

struct TVedomostLine {
  enum Kind { GroupHeader, Goods, Document, Total };
  Kind kind = Goods;
  QString Cells[kSalesColumns];  // the turnover sheet's in its first 19
  QString Marker;  // MarkKGridRow's marker, empty for none
};

// Brings the ledger's snapshots up to date for the day before the start and
// for the end, for each place of the list (the organisation's own row is an
// empty id), one goods or all, and with renumberGroups the groups' tree
// order; one unit of work, committed once when anything was written.
void PrepareVedomost(const QString& orgId, const QStringList& podrIds, qint64 start, qint64 end,
                     const QString& goodsId, bool renumberGroups);

// The lines of the sheet from the open query's rows, given in the sheet's
// order: per goods its rests and movements (with ByDocs its rests, then a
// row per document), in the columns group id, name, parent, level, goods
// id, code, barcode, alccode, kind, name, volume, price, the figures, doc,
// num, date, tip. The figures are b, d, k, e for the turnover sheet and
// b, e, z, zs, vp, vps, p, ps, vpok, vpoks, pp, pps, pr, prs (quantity and
// line sum of each kind of document) for the sales report. The goods rows
// add up a goods' rows. False when there was no row.
bool FillVedomost(TPreparedSQL& query, const TVedomostOptions& options,
                  const std::function<void(const TVedomostLine&)>& out);

// Makes the lines of the sheet after the ledger is prepared. False when the
// query gave no rows (the group sheet still gives its total line). A
// failure raises; the lines given so far stand.
bool MakeVedomost(Tdm& db, const TVedomostOptions& options, const std::function<void(const TVedomostLine&)>& out);

// The statements a make reads, as it runs them: the goods of the scope, the
// rests of the day before the start and of the end, and the movements.
std::vector<TSqlText> VedomostStatements(const TVedomostOptions& options);
