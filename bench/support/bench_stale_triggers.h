#pragma once
// The rests ledger's triggers that mark places stale when documents or their
// lines are written: a baseline drops them to write without them.
struct sqlite3;

// Drops them on the connection, inside its open transaction (a rollback
// brings them back). The number dropped.
int DropStaleMarkTriggers(sqlite3* db);
