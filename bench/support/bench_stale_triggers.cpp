/*
 * Removes the triggers on doc and doc_table that match a name pattern, and recreates them later
 * from their own CREATE texts. The texts wait in one file-wide list, so just the latest drop can
 * be undone.
 */
#include "support/bench_stale_triggers.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> dropped;  // the creation texts of the triggers dropped last

}  // namespace

int DropStaleMarkTriggers(sqlite3* db) {
  std::vector<std::string> names;
  dropped.clear();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT name, sql FROM main.sqlite_master WHERE type='trigger' AND tbl_name IN ('doc','doc_table') "
                     "AND name LIKE 'rests\\_stale\\_%' ESCAPE '\\'",
                     -1, &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW) {
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    dropped.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
  }
  // The names are gathered first, so sqlite_master is no longer being read when DROP TRIGGER
  // changes it.
  sqlite3_finalize(q);
  for (const std::string& n : names) sqlite3_exec(db, ("DROP TRIGGER main." + n).c_str(), nullptr, nullptr, nullptr);
  return int(names.size());
}

void PutBackStaleMarkTriggers(sqlite3* db) {
  for (const std::string& sql : dropped) sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  dropped.clear();
}
