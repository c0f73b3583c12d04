/*
 * Keeps cheques in table rmk_grid, one record per cell, and reads them back into the grid model. A
 * record with row -1 holds no cell: its presence marks the cheque as a return. Filter binds the
 * cheque number and a flag that, when set, widens a statement to the records of all cheques.
 */
#include "cashdesk/cheque_park.h"

#include "cashdesk/cheque_items.h"
#include "core/datamodule.h"

namespace {

// The filter's two values: ?1 the cheque, ?2 every record.
QList<QVariant> Filter(const TParkedCheque& c) { return {c.number, c.single ? 1 : 0}; }

}  // namespace

// A gridRow above 0 saves that position alone, otherwise all are saved. Only rows the cheque now
// has are replaced; records of later rows stay.
void ParkChequeRows(Tdm& db, const TParkedCheque& c, const TChequeModel& cheque, int gridRow) {
  const int first = gridRow > 0 ? gridRow : 1;
  const int last = gridRow > 0 ? qMin(gridRow, cheque.GridRowCount() - 1) : cheque.GridRowCount() - 1;
  if (first > last) return;
  TUnitOfWork unit(db);
  TPreparedSQL del(db, QStringLiteral("DELETE FROM rmk_grid WHERE row=?3 AND (cheque=?1 OR ?2)"));
  TPreparedSQL ins(db, QStringLiteral("INSERT INTO rmk_grid (row, col, value, cheque) VALUES (?, ?, ?, ?)"));
  for (int row = first; row <= last; ++row) {
    // The row is appended after Filter's two values and so binds to ?3.
    del.Exec(Filter(c) << row);
    for (int col = 0; col < kChequeColumns; ++col) ins.Exec({row, col, cheque.Cell(row, col), c.number});
  }
  unit.Commit();
}

// The result is true for a lone return marker too, with the cheque left empty.
bool LoadParkedRows(Tdm& db, const TParkedCheque& c, TChequeModel& cheque, bool& isReturn) {
  cheque.Clear();
  isReturn = false;
  bool any = false;
  TPreparedSQL q(db, QStringLiteral("SELECT row, col, value FROM rmk_grid WHERE cheque=?1 OR ?2 ORDER BY row, col"));
  q.Open(Filter(c));
  while (q.Next()) {
    any = true;
    const qint64 row = q.Int64(0);
    if (row == -1) {
      isReturn = true;
      continue;
    }
    // A damaged record outside the grid is left out.
    if (row < 1 || row > 100000) continue;
    const qint64 col = q.Int64(1);
    if (col < 0 || col >= kChequeColumns) {
      // A bad column still proves that the row existed, so its position is kept.
      if (row >= cheque.GridRowCount()) cheque.SetGridRowCount(int(row) + 1);
      continue;
    }
    cheque.SetCell(int(row), int(col), q.Text(2));
  }
  return any;
}

void DeleteParkedRows(Tdm& db, const TParkedCheque& c) {
  TUnitOfWork unit(db);
  TPreparedSQL(db, QStringLiteral("DELETE FROM rmk_grid WHERE cheque=?1 OR ?2")).Exec(Filter(c));
  unit.Commit();
}

// Looks first, so that setting the marker twice does not add a second record.
void SetParkedReturnMarker(Tdm& db, const TParkedCheque& c, bool isReturn) {
  TUnitOfWork unit(db);
  const bool has = !TPreparedSQL(db, QStringLiteral("SELECT row FROM rmk_grid WHERE row=-1 AND (cheque=?1 OR ?2)"))
                        .FirstValue(Filter(c))
                        .isEmpty();
  if (!has && isReturn)
    TPreparedSQL(db, QStringLiteral("INSERT INTO rmk_grid (row, cheque) VALUES (-1, ?)")).Exec({c.number});
  else if (has && !isReturn)
    TPreparedSQL(db, QStringLiteral("DELETE FROM rmk_grid WHERE row=-1 AND (cheque=?1 OR ?2)")).Exec(Filter(c));
  unit.Commit();
}

// Goes by the number alone, without Filter's flag; a return marker counts as well.
bool HasParkedRows(Tdm& db, int number) {
  return !TPreparedSQL(db, QStringLiteral("SELECT id FROM rmk_grid WHERE cheque=?")).FirstValue({number}).isEmpty();
}
