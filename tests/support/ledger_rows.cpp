/*
 * Turns ledger rows into lines of six fields joined by '|', sorted by all of them, so that two
 * ledgers compare equal whatever order their rows were stored in.
 */
#include "support/ledger_rows.h"

#include <QStringList>

#include "core/datamodule.h"

QString LedgerAsOf(const std::vector<qint64>& dates) {
  QStringList in;
  for (qint64 d : dates) in << QString::number(d);
  QStringList out;
  // SQLite accepts an empty IN (), so no dates simply means no snapshots.
  TQueryPtr q = dm->OpenSQL(
      "SELECT org, IFNULL(podr,-1), goods, date, IFNULL(doc,-1), printf('%.5f', amount) FROM rests "
      "WHERE (date=0 AND ROUND(amount,5)<>0) OR doc IS NOT NULL OR (doc IS NULL AND date IN (" + in.join(',') +
      ")) ORDER BY 1, 2, 3, 4, 5, 6");
  for (q->First(); !q->Eof(); q->Next()) {
    QStringList r;
    for (int c = 0; c < 6; ++c) r << q->Field(c).AsString();
    out << r.join(QLatin1Char('|'));
  }
  return out.join(QLatin1Char('\n'));
}
