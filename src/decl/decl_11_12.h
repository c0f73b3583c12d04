#pragma once
// Form 11 (to the fourth quarter of 2020): section 1 is the quarter's
// movement per subdivision, kind code and producer; section 2 the supplies
// by supplier invoice with the supplier's licence. Form 7 (decl_7_8.h)
// derives from it and differs by the layout below and a few operations.
#include <memory>

#include "core/settings.h"
#include "decl/decl.h"

// "1": goods of kind 260 are declared in form 12, not in form 11.
inline constexpr TSettingKey kSettingGoods260In12{"SYSTEM", "", "GOODS_260_12"};

// Where a form keeps its section-1 values: the stored columns, their grid
// cells, and the columns that name purchases, sales and rests.
struct TForm11Layout {
  struct TCell {
    const char* column;  // stored p-column
    int row;             // 0: a block's first row, 1: its second
    int col;             // grid column
  };
  const char* tip;
  const char* table1;
  const char* table2;
  int gridCols;
  int closingCol;                    // the closing rest's grid column
  QList<TCell> cells;                // every stored column, in table order
  QStringList plus, minus;           // the closing rest: sum of plus − sum of minus
  const char* producers;             // purchases from producers
  const char* wholesalers;           // from wholesalers (form 7: and import)
  const char* import;                // by import; nullptr: into wholesalers
  const char* returns;               // returns to suppliers from section 2; nullptr: none
  const char* sales;
  const char* otherReceipts;
  // Making from documents: the column of each document movement.
  const char* retFromBuyers;
  const char* transfersIn;
  const char* otherIssues;
  const char* retToSuppliers;
  const char* transfersOut;

  QStringList Stored() const;
  // The closing rest of a row as SQL over its columns (NULL counts 0).
  QString ClosingSql(const QString& alias = QString()) const;
  QStringList Recalculated() const;
  // A section-1 row of a group with an opening rest, sales and other
  // receipts, every other value 0; its values: decl, podr, code, proizv,
  // opening rest, sales, other receipts.
  QString InsertRestRowSql() const;
};

const TForm11Layout& Form11Layout();

class TDecl_11 : public TDecl {
 public:
  TDecl_11(const QString& id, const QString& orgId);
  ~TDecl_11() override;

  // A declaration made from the quarter's documents (mode 1: issues from
  // the documents; 2: closing rests from the stock). Its Id is empty when
  // nothing was made ("Нет подходящих данных в первичных документах!"); it
  // raises with nothing written when a purchase lacks its supplier or licence.
  static std::unique_ptr<TDecl_11> CreateFromDocuments(int period, const QString& orgId, int mode);

  QString GetTable1Name() const override;
  QString GetTable2Name() const override;
  bool SaveLicences() override;
  bool SaveTable1(const QString& podrId, const QString& code) override;
  TFixed5 SaveTable2(const QString& podrId) override;
  void LoadTable1(const QString& podrId, const QString& code) override;
  void DeleteEmptyRows() override;
  void LoadTable2() override;
  void Recalc() override;
  int FillOpeningRests(int mode) override;
  void AddGridRows() override;
  QString FormTip() const override { return QStringLiteral("11"); }

  // Writes the computed cells of the block that starts at row r.
  void CalcBlock(int r);
  virtual const TForm11Layout& Layout() const { return Form11Layout(); }

  std::unique_ptr<TNamedStringList> LicList;  // ID, PRESENTATION
  TMyStringList LicIncluded;
  TMyStringList PostavLicIds;

 protected:
  explicit TDecl_11(TBare bare) : TDecl(bare) {}
  void LoadLicences();
  void SetBlockSpans(int r);
  // The previous quarter's latest declaration whose closing rests open this
  // one: its id and korr and its form's layout; false when there is none.
  virtual bool FindPrevious(QString& id, int& korr, const TForm11Layout*& layout) const;
  // Making from documents: builds every row of the new declaration.
  void MakeFromDocuments(int period, const QString& orgId, int mode);
  virtual QString KindCodes() const;
};

enum class TAdjustResult { Changed, NothingToChange, Refused };

// Changes sales and other receipts of section 1 so that every closing rest
// equals the stock at the quarter's end (merging a group's rows into one).
// Refused (with a message, nothing written) for an empty code or producer.
TAdjustResult AdjustDecl11ToRests(const QString& declId);
