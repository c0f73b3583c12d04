#include "utm/utm_int.h"

#include "core/datamodule.h"
#include "egais/marks.h"

void TUTM::LoadSettings(const QString&) {}

bool TUTM::HasPendingQueries() const { return false; }

int GetDocVersion(const QString& text) {
  if (text.contains(QLatin1String("_v4"))) return 4;
  if (text.contains(QLatin1String("_v3"))) return 3;
  if (text.contains(QLatin1String("_v2"))) return 2;
  return 1;
}

void RehashMarkIds() {
  TQueryPtr q = dm->OpenSQL("SELECT id, marka FROM new_marks");
  struct Change {
    qint64 from, to;
  };
  QList<Change> changes;
  for (q->First(); !q->Eof(); q->Next()) {
    const qint64 id = q->Field(0).AsLargeInt();
    const qint64 fresh = GetMarkId(q->Field(1).AsString()).toLongLong();
    if (fresh != id) changes.append({id, fresh});
  }
  if (changes.isEmpty()) return;
  TUnitOfWork work;
  // Old and new ids can overlap; a temporary map table lets every table be
  // rewritten by one statement each, so no id is moved twice.
  dm->ExecDirect("CREATE TEMP TABLE IF NOT EXISTS mark_rehash(old_id INTEGER PRIMARY KEY, new_id INTEGER)");
  dm->ExecDirect("DELETE FROM mark_rehash");
  // The whole map travels as one bound JSON array: one statement for any
  // number of marks.
  QString pairs;
  pairs.reserve(changes.size() * 44 + 2);
  pairs += QLatin1Char('[');
  for (const Change& c : changes) {
    if (pairs.size() > 1) pairs += QLatin1Char(',');
    pairs += QLatin1Char('[') + QString::number(c.from) + QLatin1Char(',') + QString::number(c.to) +
             QLatin1Char(']');
  }
  pairs += QLatin1Char(']');
  dm->ExecSQLFmt(
      "INSERT INTO mark_rehash (old_id, new_id) "
      "SELECT json_extract(value,'$[0]'), json_extract(value,'$[1]') FROM json_each(%s)",
      {pairs}, false);
  static const char* const tables[] = {"sold_marks", "unreadable_marks", "unreg_marks", "marks_f2",
                                       "ttn_marks",  "returned_marks"};
  for (const char* t : tables)
    dm->ExecSQLFmt(
        "UPDATE %s SET marka=(SELECT new_id FROM mark_rehash WHERE old_id=marka) "
        "WHERE marka IN (SELECT old_id FROM mark_rehash)",
        {SqlArg::Trusted(QString::fromLatin1(t))}, false);
  dm->ExecSQL(
      "UPDATE new_marks SET id=(SELECT new_id FROM mark_rehash WHERE old_id=id) "
      "WHERE id IN (SELECT old_id FROM mark_rehash)",
      false);
  dm->ExecDirect("DELETE FROM mark_rehash");
  work.Release();
}
