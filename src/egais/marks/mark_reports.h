#pragma once
// The three reports on the excise marks of the mark accounting tab: the
// marks still held (by product and form-2 registration), the movements of
// one mark, and the receipt of marks. Each builds a plain table that the
// report panel shows; nothing is changed.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TUTM;

// The cell styles of the report grid; the panel maps them to its brushes.
enum class TMarkCellStyle { Plain, SilverBold, SilverBoldRight, CreamBold, CreamBoldRight };

struct TMarkReportCell {
  QString Text;
  TMarkCellStyle Style = TMarkCellStyle::Plain;
  int Rows = 1, Columns = 1;  // a span starting at this cell
};

struct TMarkReport {
  int Columns = 0;
  int FixedRows = 0;
  QList<int> Widths;
  QList<QList<TMarkReportCell>> Rows;  // header rows first
  // Appends a row of Columns empty cells; its index.
  int AddRow();
};

enum TMarkReportKind { mrRests = 0, mrMovements = 1, mrReceipt = 2 };

// Marks cut from the rests by the transport module (TUTM::FilterMarks in
// the program); tests replace it. False: the query failed, marks unchanged.
using TMarkFilter = std::function<bool(QStringList& marks)>;
// Marks sent to the module per filter query: the query carries every mark
// in its body, so a shop holding many thousands is asked in parts.
inline constexpr int kMarkFilterBatch = 1000;

// The rests of marks held by the organisation and subdivision (podr empty:
// the organisation itself) whose form-2 registration came with one of
// their waybills, filtered by alccode and form-2 id (empty: any); with a
// filter, only marks the module still knows are reported. A failed batch
// keeps its marks.
TMarkReport MarkRestsReport(const QString& org, const QString& podr, const QString& alccode,
                            const QString& form2, const TMarkFilter& filter = {});
// The movements of one mark (its text as typed, repaired first); an empty
// report for an empty mark (the caller says "Не задан код марки!").
TMarkReport MarkMovementsReport(const QString& mark);
// Every stored mark with its form-1 and form-2 ids, of every organisation.
TMarkReport MarkReceiptReport(const QString& alccode, const QString& form2);

// The distinct form-2 ids of the marks held by the organisation and
// subdivision, as the rests report selects them.
QStringList HeldMarkForm2Ids(const QString& org, const QString& podr);
// "Актуализировать": a register-1 rests query, then one mark-rest query
// per form-2 id of the held marks; the queue is saved.
void QueueMarkRestQueries(TUTM& utm, const QString& org, const QString& podr);
