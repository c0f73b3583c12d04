#pragma once
// The year the report benchmarks read (made once for the run): 100,000
// documents of 10 lines with their own line sums, 5,000 goods with long
// names that wrap in nested groups, two subdivisions, every kind of
// document; the ledger holding the snapshots of the twelve monthly sheets.
// The same year over 50,000 goods is a database of its own (made on first
// use); dm is the one of the last Setup.
// With it the report made up to a filled grid that is shown, and the bare
// SQL of the same rows stepped through.
#include <QString>

#include "reports/vedomost.h"

class TReportGrid;

namespace benchyear {

constexpr int kGoods = 5000, kScaleGoods = 50000;
void Setup(int goods = kGoods);

// A month of 2024 over all goods and both subdivisions of the organisation.
TVedomostOptions Month(int month);
// The ledger's rests prepared as the report page does before its make.
void Prepare(const TVedomostOptions& o);

// A shown grid of the report's kind with its header.
TReportGrid* NewGrid(TVedomostOptions::Report kind);
// The report made into the grid (after Prepare), laid out and its first
// screen painted.
void Make(TReportGrid& grid, const TVedomostOptions& o);

// The bare baseline: steps every row of the movements' statement (its
// columns read; bound to the period's first and last day) and of the two
// dates' rests; the rows read.
int StepBareRows(const QString& moves, int columns, const TVedomostOptions& o);

// Takes the snapshots of the two dates (or all, for allDates) out of the
// ledger until it goes, so that a make writes them as on its first time;
// puts back exactly what was there.
class TSnapshotsAside {
 public:
  TSnapshotsAside(const TVedomostOptions& o, bool allDates);
  ~TSnapshotsAside();
  TSnapshotsAside(const TSnapshotsAside&) = delete;
  TSnapshotsAside& operator=(const TSnapshotsAside&) = delete;
};

}  // namespace benchyear
