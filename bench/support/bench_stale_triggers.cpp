#include "support/bench_stale_triggers.h"

#include <sqlite3.h>

#include <string>
#include <vector>

int DropStaleMarkTriggers(sqlite3* db) {
  std::vector<std::string> names;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT name FROM main.sqlite_master WHERE type='trigger' AND tbl_name IN ('doc','doc_table') "
                     "AND name LIKE 'rests\\_stale\\_%' ESCAPE '\\'",
                     -1, &q, nullptr);
  while (sqlite3_step(q) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  for (const std::string& n : names) sqlite3_exec(db, ("DROP TRIGGER main." + n).c_str(), nullptr, nullptr, nullptr);
  return int(names.size());
}
