#pragma once
// Excise marks as the EGAIS documents carry them: the mark id, the
// keyboard-layout repair and the table of known marks.
#include <QString>
#include <QVariant>
#include <functional>

#include "core/datamodule.h"

class TNode;
class TNodeIterator;

// The FNV-1a 64-bit hash of the mark text's UTF-8 bytes as a signed decimal;
// "0" for an empty text.
QString GetMarkId(const QString& mark);
// The same hash as a number (0 for an empty text), for callers that store
// or compare ids: no decimal text made and read back.
qint64 MarkIdValue(const QString& mark);
// The same hash of a text given as its UTF-8 bytes, as SQLite hands it over:
// no QString made for each of a table's million marks.
qint64 MarkIdValueUtf8(QByteArrayView utf8);
// A scanned code in canonical form: upper-cased, each Russian letter typed
// in the Russian keyboard layout turned into the Latin character of the same
// key with shift, any other non-ASCII character dropped.
QString FixMarkLayout(const QString& text);
// Records marks in new_marks under their ids, one prepared statement for
// all of them (a waybill brings thousands). A mark already known keeps its
// row; a given non-empty alccode replaces a different stored one. Runs in
// the caller's transaction, without commit.
class TMarkRegistrar {
 public:
  explicit TMarkRegistrar(Tdm& db = *dm);
  // The id of the mark in canonical form (FixMarkLayout), which is what
  // new_marks holds.
  QString Register(const QString& mark, const QString& alccode);
  // The same for a mark that is in canonical form already; the id as a number.
  qint64 RegisterCanonical(const QString& mark, const QString& alccode);

 private:
  TPreparedSQL upsert_;
};

// One mark through a TMarkRegistrar; its id.
QString RegisterNewMark(const QString& mark, const QString& alccode);

// Calls f with the document id, the position and its MarkCodeInfo for each
// position with marks of the write-offs that sql gives (id, data) with
// params, each document read as a tree of cls; contentPath leads to the
// positions.
void ForEachMarkedPosition(const QString& sql, const QList<QVariant>& params, const char* cls,
                           const QString& contentPath,
                           const std::function<void(qint64, const TNodeIterator&, TNode*)>& f);
