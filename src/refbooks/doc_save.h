#pragma once
// Saving and deleting a primary document by its kind: the document row, its
// lines and its effect on the stock rests, as one unit of work. The
// document editor and the tests share it.
#include <QPair>
#include <QString>
#include <QVector>

struct TDocRecord {
  QString id;  // empty until the first save
  int tip = 0;  // TDocKind
  QString org = QStringLiteral("1");
  QString podr;     // empty: the organisation without a subdivision
  QString podrPol;  // the receiving subdivision of a transfer
  qint64 date = 0;
  QVector<QPair<int, double>> lines;  // goods id, amount
};

// Writes doc (a new document when stored is null, else the edit of stored,
// its state as saved before) and moves the rests by its kind, then commits.
// False when a correction of rests meets another correction on the same day
// for the same goods: nothing is written then, and a new document keeps no id.
// Raises on a database failure, with nothing written.
[[nodiscard]] bool SaveDocument(TDocRecord& doc, const TDocRecord* stored);
// Takes the document's effect out of the rests and deletes it, then commits.
void DeleteDocument(const TDocRecord& doc);
