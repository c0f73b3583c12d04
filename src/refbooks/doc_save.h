#pragma once
// Saving and deleting a primary document by its kind: the document row, its
// lines and its effect on the stock rests, as one unit of work. The
// document editor and the tests share it.
#include <QString>
#include <QVector>
#include <optional>

#include "core/decimal.h"

struct TDocSettings;

// A price or a sum of a line: its text (an import may hold any text, "?"
// included), stored as given unless it is a number, which is stored as the
// program stores numbers (StoredNumberText), and its value when the text
// reads as a number.
struct TDocAmount {
  TDocAmount() = default;
  TDocAmount(const QString& text) : text(text), value(TDecimal::Parse(text)) {}
  explicit TDocAmount(const TDecimal& v) : text(v.ToString()), value(v) {}
  QString text;
  std::optional<TDecimal> value;
};

// One line of a document.
struct TDocLine {
  TDocLine() = default;
  TDocLine(int goods, TDecimal amount) : goods(goods), amount(amount) {}
  // A quantity held as a double (the ledger's own unit) becomes the decimal
  // the program shows for it.
  TDocLine(int goods, double amount) : goods(goods), amount(TDecimal::FromDouble(amount).value_or(TDecimal())) {}
  int goods = 0;
  TDecimal amount;
  std::optional<TDecimal> amountBuh;  // the accounting quantity of a correction
  QString num;                        // the line number; empty: its position
  TDocAmount price, sum;
  QString gtd;
  QString name, vid;  // of the goods, when loaded for the editor
};

struct TDocRecord {
  QString id;  // empty until the first save
  int tip = 0;  // TDocKind
  QString org = QStringLiteral("1");
  QString podr;     // empty: the organisation without a subdivision
  QString podrPol;  // the receiving subdivision of a transfer
  qint64 date = 0;
  QString num;
  QString postav, lic;  // supplier and its licence (purchases); empty: none
  QString ttn;          // the waybill number
  double itogo = 0;
  QString ttnId;  // the EGAIS waybill it was made from; empty: none (stored as NULL)
  QVector<TDocLine> lines;
};

// Writes doc (a new document when stored is null, else the edit of stored,
// its state as saved before) with its filling settings when given, and moves
// the rests by its kind, then commits.
// False when a correction of rests meets another correction on the same day
// for the same goods (conflictName then holds that goods' name): nothing is
// written then, and a new document keeps no id.
// Raises on a database failure, with nothing written.
[[nodiscard]] bool SaveDocument(TDocRecord& doc, const TDocRecord* stored, const TDocSettings* settings = nullptr,
                                QString* conflictName = nullptr);
// Reads a stored document with its lines (goods names and kinds filled in).
// False when there is no such document.
[[nodiscard]] bool LoadDocument(const QString& id, TDocRecord& doc);
// Takes the document's effect out of the rests and deletes it, then commits.
// A document made from an EGAIS waybill frees that waybill to be made again.
void DeleteDocument(const QString& id);
void DeleteDocument(const TDocRecord& doc);
// The rows of a deletion, in the caller's transaction: the document's lines,
// its filling settings and the document, and the EGAIS waybill it was made
// from is freed. Its rests are the caller's.
void EraseDocumentRows(const QString& id);
