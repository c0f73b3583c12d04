#pragma once
// TPrintDecl: the printable report of one declaration (forms 11, 12, 7, 8)
// in the print grid of the declarations page: section 1 (rests and
// movements per producer) or section 2 (supplies per supplier) in one of
// seven variants, limited on request to a kind, a producer, a unit or a
// supplier. It reads the declaration tables itself and only fills the grid;
// the page previews, prints and exports it.
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QColor;
class SqlArg;
class TPodrList;
class TQuery;
class TReportGrid;
using TQueryPtr = std::unique_ptr<TQuery>;
struct TDeclLayout;

class TPrintDecl {
 public:
  // The page's filter controls and grid (none is owned) and the way to its
  // unit list, read when a sheet is made: the list comes to be after the page.
  using TPodrListRef = std::function<TPodrList&()>;
  TPrintDecl(QCheckBox* vidCheck, QCheckBox* proizvCheck, QCheckBox* podrCheck, QCheckBox* postavCheck,
             QComboBox* vidCombo, QComboBox* podrCombo, TPodrListRef podrList, TReportGrid* grid);

  int Layout = -1;  // the variant whose header the grid holds; -1 none
  int Form = 0;
  QString DeclId;
  QCheckBox* VidCheck;
  QCheckBox* ProizvCheck;
  QCheckBox* PodrCheck;
  QCheckBox* PostavCheck;
  QComboBox* VidCombo;
  QComboBox* PodrCombo;
  TReportGrid* Grid;
  TPodrListRef PodrList;
  QString SupplierId;
  QString ProducerId;

  void SetForm(int form);
  void SetDecl(const QString& declId);

  // Variants 0 (by units) and 1 (the whole organisation).
  void MakeSheet1Detailed(bool byPodr);
  // Variants 2 and 3.
  void MakeSheet1Brief(bool byPodr);
  // Variants 4 and 5.
  void MakeSheet2ByKinds(bool byPodr);
  // Variant 6.
  void MakeSheet2ByDocuments();
  // Runs the operation of the variant (0 to 6).
  void Make(int variant);

  // The grid's header rows, its column numbers included: the rows printed
  // on top of each page.
  int HeaderRows() const;
  // The page set-up of a variant: the detailed sheet 1 goes landscape.
  static bool Landscape(int variant) { return variant == 0 || variant == 1; }
  // "Просмотр" and "Печать" of the filled grid, the title on top of the
  // first page; Print is false when the user cancelled.
  void Preview(const QString& title);
  bool Print(const QString& title);

 private:
  const TDeclLayout& FormLayout() const;
  bool WithReturns() const;
  void EmptyGrid();
  // Builds the variant's header unless the grid holds that operation's.
  void Header(int variant);
  void HeaderCell(int row, int col, const QString& text, int rows = 1, int cols = 1);
  // The filter over the declaration's rows shared by every variant.
  void CommonFilter(QString& filter, QList<SqlArg>& args, bool supplier) const;
  // The unit's part of the filter; an empty id is the organisation's own rows.
  void PodrFilter(int index, QString& filter, QList<SqlArg>& args) const;
  // The sections of sheets 1 and 2 (by kinds); -1 is the whole organisation.
  QList<int> Sections(bool byPodr) const;
  QString SectionTitle(int index) const;
  void MakeSheet1(bool byPodr, bool detailed);
  // The sums of the sheet-1 columns as SQL over alias t.
  QStringList Sheet1Sums(bool detailed) const;
  int NextRow();
  void Put(int row, int col, const QString& text);
  // A bold text over cols columns on the background.
  void PutSpan(int row, int col, int cols, const QString& text, const QColor& back);
  void PutValue(int row, int col, qint64 value);
  void PutBoldValue(int row, int col, qint64 value, const QColor& back);
  void FinishSheet2(int written);
  // Supplies and returns summed apart (forms 11 and 12 have supplies only).
  struct TSupplyTotals {
    qint64 supply = 0, ret = 0;
    void Add(qint64 volume, bool isReturn) { (isReturn ? ret : supply) += volume; }
    void Add(const TSupplyTotals& o) {
      supply += o.supply;
      ret += o.ret;
    }
  };
  // The distinct suppliers of the section-2 lines of the filter, by name and INN.
  TQueryPtr Suppliers(const QString& filter, const QList<SqlArg>& args) const;
  static QString SupplierTitle(const TQuery& q);
  // A total row: the label over labelCols columns, the supplies right after
  // it and the returns after them; white for a code's total, else cream.
  void PutTotals(int row, int labelCols, const QString& label, const TSupplyTotals& totals, bool white);
  // A line's return flag as SQL over alias t.
  QString ReturnSql() const;

  int rowsWritten_ = 0;
};
