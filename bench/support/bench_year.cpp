/*
 * Builds databases filled with a generated year of trade and runs the report work that is timed on
 * them. Setup picks or creates the database for a number of goods and points the global dm at it;
 * Make, StepBareRows and TSnapshotsAside then work on whichever one dm names, so Setup has to come
 * first. Fill leaves the snapshots of all twelve months prepared, and TSnapshotsAside removes them
 * for a while when a make has to write them again.
 */
#include "support/bench_year.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "refbooks/rests.h"
#include "reports/forms/page_goods_report.h"
#include "reports/forms/report_grid.h"
#include "support/bench_program.h"

namespace benchyear {

namespace {

constexpr int kDocs = 100000;
constexpr int kLinesPerDoc = 10;
constexpr int kTopGroups = 50, kSubGroups = 4;  // each top group holds four below it
const QStringList kPlaces = {"", "1", "2"};
constexpr qint64 kDay = 86400;

}  // namespace

TVedomostOptions Month(int month) {
  TVedomostOptions o;
  o.From = QDate(2024, month, 1);
  // Going to the next month and one day back gives the right last day for each length: February
  // runs from 1 to 29.
  o.To = o.From.addMonths(1).addDays(-1);
  o.OrgId = QStringLiteral("1");
  return o;
}

void Prepare(const TVedomostOptions& o) {
  PrepareVedomost(o.OrgId, kPlaces, DateToUnix(o.From), DateToUnix(o.To), QString(), true);
}

namespace {

void Fill(int goods);

}  // namespace

void Setup(int goods) {
  // Each size's program folder and database, made once; dm switched to it.
  struct TBase {
    QString folder;
    Tdm* db;
  };
  // Keyed by the number of goods. The Tdm objects stay alive to the end of the run, so a size seen
  // before is only switched to.
  static std::map<int, TBase> bases;
  if (const auto it = bases.find(goods); it != bases.end()) {
    // Folder and module belong together and are switched as a pair.
    ProgramFolder = it->second.folder;
    dm = it->second.db;
    return;
  }
  // The first size goes through OpenBenchProgram, which also does the setup needed once per
  // process; later sizes need just a folder and a module of their own.
  if (bases.empty()) {
    OpenBenchProgram();
  } else {
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;  // removed at exit
    folders.push_back(std::make_unique<QTemporaryDir>());
    ProgramFolder = folders.back()->path() + "/";
    dm = new Tdm();
    (void)dm->DataModuleCreate();
  }
  // Recorded after both globals point at the new database and before Fill, which writes through
  // dm.
  bases[goods] = {ProgramFolder, dm};
  Fill(goods);
}

namespace {

void Fill(int goods) {
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Организация')", false);
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (1, 1, 'Магазин 1'), (2, 1, 'Магазин 2')", false);
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO goods_group (id, name, parent) SELECT i, 'Группа ' || i, NULL FROM n",
      {kTopGroups}, false);
  // The 200 subgroups get ids 51 to 250, after the top groups. Integer division puts four under
  // each parent: i = 4 gives parent 1, i = 5 gives 2, i = 200 gives 50.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO goods_group (id, name, parent) SELECT %d+i, 'Подгруппа ' || i, 1+(i-1)/%d FROM n",
      {kTopGroups * kSubGroups, kTopGroups, kSubGroups}, false);
  // One goods in ten without a group, the others in a top group or below.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO goods (id, name, code, volume, price, parent) SELECT i, "
      "'Вино столовое сухое красное \"Шато Тамань\" выдержанное, защищенного географического указания, ' || i, "
      "'К' || i, 0.5, "
      "CAST(100+i%%900 AS TEXT), CASE WHEN i%%10=0 THEN NULL ELSE 1+abs(random())%%%d END FROM n",
      {goods, kTopGroups * (1 + kSubGroups)}, false);
  // Purchases and sales mostly, every other kind too; transfers from one
  // shop to the other; corrections are left out (they would pin the rests).
  const qint64 base = DateToUnix(QDate(2024, 1, 1));
  // Of 20 equally likely draws, 11 give tip 2, four give tip 0, and tips 1, 3, 4, 5 and 6 get one
  // each. The day offset runs from 0 to 365, which covers the leap year 2024 up to 31 December.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc (id, tip, num, org, podr, podr_pol, date, itogo) SELECT i, t, 'N' || i, 1, p, "
      "CASE WHEN t=6 THEN 3-p END, %d+86400*(abs(random())%%366), 0 FROM "
      "(SELECT i, CASE abs(random())%%20 WHEN 0 THEN 1 WHEN 1 THEN 3 WHEN 2 THEN 4 WHEN 3 THEN 5 WHEN 4 THEN 6 "
      "WHEN 5 THEN 0 WHEN 6 THEN 0 WHEN 7 THEN 0 WHEN 8 THEN 0 ELSE 2 END AS t, 1+abs(random())%%2 AS p FROM n)",
      {kDocs, base}, false);
  // Line sums of their own, as entered: not quantity × price.
  dm->ExecSQLFmt(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
      "INSERT INTO doc_table (doc, num, goods, amount, sum) SELECT 1+i/%d, 1+i%%%d, 1+abs(random())%%%d, "
      "1+abs(random())%%3, CAST(100+abs(random())%%90000/100.0 AS TEXT) FROM n",
      {kDocs * kLinesPerDoc - 1, kLinesPerDoc, kLinesPerDoc, goods}, false);
  // Comes after the raw inserts, since the rests have to reflect the finished documents and lines.
  RebuildAllRests();
  dm->Commit();
  for (int m = 1; m <= 12; ++m) Prepare(Month(m));
}

}  // namespace

// The grid has no parent widget, so the caller owns it. A kind other than Sales gets the vedomost
// columns and header.
TReportGrid* NewGrid(TVedomostOptions::Report kind) {
  const bool sales = kind == TVedomostOptions::Sales;
  auto* g = new TReportGrid(nullptr, sales ? "KGridSales" : "KGridVedomost", sales ? kSalesColumns : kVedomostColumns,
                            2);
  if (sales)
    BuildSalesHeader(g);
  else
    BuildVedomostHeader(g);
  g->SetWrapData(true);
  g->resize(1280, 600);
  g->show();
  return g;
}

void Make(TReportGrid& grid, const TVedomostOptions& o) {
  // The same rests preparation for both reports.
  Prepare(o);
  grid.Reset();
  MakeVedomost(*dm, o, TVedomostGridWriter(&grid));
  grid.Flush();
  // Shown: laid out and its first screen painted.
  QApplication::processEvents();
  // repaint() draws at once, so the painting falls inside the call; update() would only schedule
  // it.
  grid.repaint();
}

// The statement in moves takes two parameters, first and last day, and has to return at least the
// given number of columns.
int StepBareRows(const QString& moves, int columns, const TVedomostOptions& o) {
  int rows = 0;
  TPreparedSQL m(*dm, moves);
  m.Open({DateToUnix(o.From), DateToUnix(o.To)});
  while (m.Next()) {
    for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(m.Value(c));
    ++rows;
  }
  TPreparedSQL r(*dm, QStringLiteral("SELECT goods, amount FROM rests WHERE org=1 AND date=?"));
  // Opening and closing rests: for March these are the dates 29 February and 31 March.
  for (qint64 date : {DateToUnix(o.From) - kDay, DateToUnix(o.To)}) {
    r.Open({date});
    while (r.Next()) {
      benchmark::DoNotOptimize(r.Value(0));
      benchmark::DoNotOptimize(r.Value(1));
      ++rows;
    }
  }
  return rows;
}

// All snapshots are copied even when two dates are deleted, because the destructor clears and
// reloads the whole set. The temporary table has a fixed name, so one object at a time can exist
// per database, and dm must still be the same when it is destroyed.
TSnapshotsAside::TSnapshotsAside(const TVedomostOptions& o, bool allDates) {
  dm->ExecSQL("CREATE TEMP TABLE bench_snapshots AS SELECT * FROM rests WHERE doc IS NULL AND date>0", false);
  if (allDates)
    dm->ExecSQL("DELETE FROM rests WHERE doc IS NULL AND date>0", true);
  else
    dm->ExecSQLFmt("DELETE FROM rests WHERE doc IS NULL AND date IN (%d, %d)",
                   {DateToUnix(o.From) - kDay, DateToUnix(o.To)}, true);
}

TSnapshotsAside::~TSnapshotsAside() {
  // Snapshots written in the meantime go first; otherwise they would stand beside the restored
  // ones.
  dm->ExecSQL("DELETE FROM rests WHERE doc IS NULL AND date>0", false);
  dm->ExecSQL("INSERT INTO rests SELECT * FROM bench_snapshots", false);
  dm->ExecSQL("DROP TABLE bench_snapshots", true);
}

}  // namespace benchyear
