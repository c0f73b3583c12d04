#pragma once
// The alcohol retail journal: one line per sold item and day, with totals
// per product kind code, per product name and per day, from the sales
// documents or from the write-offs accepted by EGAIS.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class Tdm;
class TNode;
class TPreparedSQL;

struct TJournalOptions {
  QDate From, To;  // whole days, both included
  bool Alco = true, Pivo = true;
  QString OrgId;
  bool AllPodr = true;
  QString PodrId;   // with AllPodr false; empty for the organisation's own row
  int FirstNum = 1;
  bool Egais = false;  // from EGAIS write-offs instead of sales documents
};

struct TJournalLine {
  enum Kind { Detail, KindTotal, NameTotal, DayTotal };
  Kind kind = Detail;
  // Detail: number, date, name, kind code, volume, quantity. Totals:
  // Caption and Amount only. The texts stand only while the line is given.
  QStringView Num, Date, Name, Vid, Volume, Amount;
  QStringView Caption;
};

// The kind codes of the ticked boxes as an SQL list; empty with neither.
QString JournalKindCodes(bool alco, bool pivo);

// Builds the journal line after line. A failure (a quantity that is no
// number, a failed query) raises; the lines given so far stand.
void MakeJournal(Tdm& db, const TJournalOptions& options, const std::function<void(const TJournalLine&)>& out);

// The number cells of the report makers: empty for exactly 0, else the
// shortest text of the value.
QString FloatToStrOrEmpty(double value);
// The same written into a cell kept from row to row, over its own room.
void FloatToStrOrEmpty(double value, QString& into);
// A value read from the database as the reports show it: a real number by
// its shortest text, NULL as the empty text.
QString ReportValueText(const QVariant& v);

// A sale of an accepted EGAIS write-off of kind "Реализация": a position
// of a shop-register act (utm_tts kind 3) without an Alccode of its own,
// or a mark of an act by marks (utm_mu kind 1) with its product card.
struct TEgaisSale {
  bool ByMark = false;
  const TNode* Product = nullptr;  // the position's Product or the mark's card; may be null for a position
  QString AlcCode;                 // the product's code (by mark: the mark's)
  QString Quantity, SumSale;       // the position's
  bool HasMarkInfo = false;        // a position: it lists its marks
  QStringList Marks;               // the position's marks, or the one mark
};

// Reads the sales of write-off rows (columns vid, num, date, data, id) and
// of marks; looks a product card up once per alcohol code.
class TEgaisSalesReader {
 public:
  TEgaisSalesReader();
  ~TEgaisSalesReader();
  // The row's sales; an act that cannot be read is told in a box ("...не
  // были включены в " + lostIn + "!") and gives none. Acts by marks only
  // with marks.
  void Read(const TPreparedSQL& row, qint64 date, bool marks, const QString& lostIn,
            const std::function<void(const TEgaisSale&)>& out);
  // The card of a mark's product, with its code; nullptr after the log
  // line naming the document ("Списание № 1 от 10.06.2024").
  const TNode* MarkCard(const QString& mark, const QString& document, QString& alccode);

 private:
  QHash<QString, std::shared_ptr<TNode>> cards_;  // null: none stored
};

// The value at a path of nodes ("Product/FullName"); empty when missing.
QString NodeValueAt(const TNode* node, const QString& path);
