#pragma once
// A document's filling settings: which goods the automatic filling takes and
// how it fills the quantities. Stored per document in doc_settings.
#include <QString>

struct TDocSettings {
  // All goods, alcohol, beer, not alcohol, leave out goods with zero rests.
  bool Flags[5] = {true, true, true, true, true};
  QString Vid;   // kind code, empty = any
  QString Name;  // part of the name, empty = any
  int GroupId = 0;  // 0 = any
  // 0 the actual quantity equals the accounting one, 1 the actual quantity
  // is 0, 2 the accounting quantity is not filled.
  int AmountVar = 0;
};

void InitDocSettings(TDocSettings& s);
// An empty id gives the defaults; a document without a row gets the defaults
// with amount variant 2.
void LoadDocSettings(const QString& docId, TDocSettings& s);
// Drops the remembered last read (a document was deleted).
void ForgetDocSettings();
// Replaces the document's row inside the caller's transaction; commits nothing.
void SaveDocSettings(const TDocSettings& s, const QString& docId);
