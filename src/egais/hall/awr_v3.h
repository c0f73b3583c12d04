#pragma once
// What the write-off of register 1 by marks does without a window: its lines
// with their mark groups, the stored act read back, lines from scans, from
// the marks sold at the cash desk and from a delimited file, the checks and
// the merge of lines of one form-2 lot before saving. Its window is
// forms/awr_v3.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/containers.h"
#include "egais/hall/awr_settings.h"
#include "utm/utm_int.h"

// The columns of a line; the key names the line's group of marks.
enum TAwrV3Col { awNum, awPic, awName, awKind, awCapacity, awQuantity, awSum, awF2, awAlccode, awKey, awCount };

inline const QString kAwrSaleKind = QStringLiteral("Реализация");

struct TAwrV3Doc {
  TUtmGridRows Rows;  // awCount cells each
  TMarksList Marks;   // keyed by the lines' awKey

  // The first line whose key is key; -1 for none.
  int RowOfKey(const QString& key) const;
  // A new line at the end, numbered, with a new group holding mark when
  // one is given; its index.
  int AppendRow(const QStringList& cells, const QString& mark = QString());
  // The line's group size as its quantity, its sum repriced at the price a
  // bottle had before (sum / quantity) when both were numbers.
  void Reprice(int row, const QString& oldQuantity, const QString& oldSum);
  void Clear();
};

struct TAwrV3Header {
  QString Num, Note, Kind, Status;
  QDateTime Date;
};

// The stored act (utm_mu) into header and doc; raises "Акт списания не найден
// в базе данных. Id:" when the row is gone.
void ReadWriteOffV3(const QString& id, TAwrV3Header& header, TAwrV3Doc& doc);
// The number after the highest whole number of that kind, empty when the
// highest is no whole number or there is none.
QString NextMuNumber(const QString& orgId, const QString& podrId, int vid);
// The form-2 id a mark came with (marks_f2), empty when unknown.
QString MarkF2(const QString& mark);
// Name, kind code and capacity of an alccode's card into a line; without a
// card the alccode as name. False without a card.
bool FillProductCells(QStringList& row, const QString& alccode);

// A scanned mark (repaired): joins the line of its alccode and form-2 id or
// starts one. The line's index, or -1 when refused with message; a notice
// for the user may come with a line too.
int AddScannedWriteOffMark(TAwrV3Doc& doc, const QString& text, QString& message);
// The marks sold at the cash desk and not yet written off, one line each;
// faults go to the message log. The number of lines added.
int AddUnregWriteOffMarks(TAwrV3Doc& doc, const QString& orgId, const QString& podrId);
// The goods' price for an import line (fields split, quotes kept): by its
// alccode, barcode or code field, else by the alccode recorded with its
// mark; price is set when the goods' price is a number. False: no goods.
bool AwrImportPrice(const QStringList& fields, const TAwrImportLayout& l, const QString& mark, QString& price);
// Why the import's layout won't do, empty when it will.
QString AwrV3ImportRefusal();
// A delimited file of marks (the write-off settings' import layout), every
// line a bottle; faults go to the message log. False with message when the
// layout is not set up or the file can't be read.
bool ImportWriteOffV3(TAwrV3Doc& doc, const QString& fileName, QString& message);

// The line checks before saving (numbers rewritten): empty when they pass,
// else the refusal and the line (from 0) it names. utm (marks of the
// register's balance) and the checks it runs may be off.
QString CheckWriteOffV3Rows(TAwrV3Doc& doc, const QString& kind, bool doubleControl, bool checkMarkRests,
                            TUTM* utm, int& row);
// Lines of one form-2 id become one, in one pass: the topmost keeps the
// marks of all (repeats dropped) and, as its quantity, their count plus the
// quantities of the lines without marks; sums add up when both are numbers.
void MergeWriteOffRowsByF2(TAwrV3Doc& doc);
