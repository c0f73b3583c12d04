#pragma once
// The rests ledger's triggers that mark places stale when documents or their
// lines are written: a baseline drops them to write without them.
struct sqlite3;

// Drops them on the connection, inside its open transaction (a rollback
// brings them back). The number dropped.
int DropStaleMarkTriggers(sqlite3* db);

// Puts back, as they stood, the triggers the last drop took. Not the
// program's own check on opening: that would find them missing and throw
// away the ledger's snapshots, so the next case would start from another
// state than its pair.
void PutBackStaleMarkTriggers(sqlite3* db);
