#include "refbooks/doc_settings.h"

#include "core/datamodule.h"

namespace {
// The last document read: the editor reads the same one again on every showing.
// Keyed by the database too, and forgotten when a document is deleted: SQLite
// gives a deleted document's id to the next new one.
const void* cachedDb = nullptr;
QString cachedId;
TDocSettings cached;
bool haveCache = false;
}  // namespace

void ForgetDocSettings() { haveCache = false; }

void InitDocSettings(TDocSettings& s) { s = TDocSettings(); }

void LoadDocSettings(const QString& docId, TDocSettings& s) {
  if (docId.isEmpty()) {
    InitDocSettings(s);
    return;
  }
  if (haveCache && cachedDb == dm->Handle() && cachedId == docId) {
    s = cached;
    return;
  }
  TQueryPtr q = dm->OpenSQLFmt("SELECT flags, amount_var, vid, group_id, name FROM doc_settings WHERE doc=%s",
                               {docId});
  if (!q->IsEmpty()) {
    q->First();
    const int flags = q->Field(0).AsInteger();
    for (int i = 0; i < 5; ++i) s.Flags[i] = (flags >> i) & 1;
    s.AmountVar = q->Field(1).AsInteger();
    s.Vid = q->Field(2).AsString();
    s.GroupId = q->Field(3).AsInteger();
    s.Name = q->Field(4).AsString();
  } else {
    InitDocSettings(s);
    s.AmountVar = 2;
  }
  cachedDb = dm->Handle();
  cachedId = docId;
  cached = s;
  haveCache = true;
}

void SaveDocSettings(const TDocSettings& s, const QString& docId) {
  int flags = 0;
  for (int i = 0; i < 5; ++i)
    if (s.Flags[i]) flags |= 1 << i;
  dm->ExecSQLFmt("DELETE FROM doc_settings WHERE doc=%s", {docId}, false);
  dm->ExecSQLFmt(
      "INSERT INTO doc_settings (doc, flags, vid, group_id, name, amount_var) VALUES (%s, %d, \"%s\", %d, "
      "\"%s\", %d)",
      {docId, flags, s.Vid, s.GroupId, s.Name, s.AmountVar}, false);
  // The save may still be rolled back: the next read goes to the table.
  ForgetDocSettings();
}
