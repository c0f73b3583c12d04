#pragma once
// The rests ledger as text, to hold against a ledger rebuilt from the
// documents.
#include <QString>
#include <vector>

// The ledger as of the dates, without row ids: the current rests that are
// not naught, the checkpoints and the snapshots of the dates.
QString LedgerAsOf(const std::vector<qint64>& dates);
