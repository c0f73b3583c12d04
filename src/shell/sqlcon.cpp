#include "shell/sqlcon.h"

#include "core/datamodule.h"

namespace {

// The typed text without parameters: TSqlText's one-argument form would
// turn its double-quoted texts into bound values.
TSqlText AsTyped(const QString& text) { return TSqlText(text, {}); }

}  // namespace

TSqlConsoleResult SqlConsoleOpen(Tdm& db, const QString& text) {
  TQueryPtr q = db.NewQuery();
  db.OpenSQLQuiet(*q, AsTyped(text));
  TSqlConsoleResult result;
  if (q->IsEmpty()) return result;
  for (int c = 0; c < q->FieldCount(); ++c) result.Fields << q->FieldNameAt(c);
  result.Rows.reserve(q->RecordCount());
  for (q->First(); !q->Eof(); q->Next()) {
    QStringList row;
    row.reserve(q->FieldCount());
    for (int c = 0; c < q->FieldCount(); ++c) row << q->Field(c).AsString();
    result.Rows << row;
  }
  return result;
}

void SqlConsoleExecute(Tdm& db, const QString& text) { db.ExecSQL(AsTyped(text), false); }
