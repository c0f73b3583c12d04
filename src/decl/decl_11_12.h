#pragma once
// Forms 11 and 12 (to the fourth quarter of 2020): section 1 is the
// quarter's movement per subdivision, kind code and producer; section 2 the
// supplies by supplier invoice (form 11 with the supplier's licence). Forms 7
// and 8 (decl_7_8.h) take their places from 2021 and differ by their layouts
// and a few operations.
#include <memory>

#include "core/settings.h"
#include "decl/decl.h"

// "1": goods of kind 260 are declared in form 12, not in form 11.
inline constexpr TSettingKey kSettingGoods260In12{"SYSTEM", "", "GOODS_260_12"};

// Where a form keeps its section-1 values: the stored columns, their grid
// cells, and the columns that name purchases, sales and rests.
struct TDeclLayout {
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
  // The computed cells of a block: the receipts total (grid column 3 of its
  // first row), the purchases total and the issues total (column 3 of its
  // second row) over these grid columns.
  QList<int> receiptCols, purchaseCols, issueCols;
  int purchasesTotalCol;
  int mergedCol = 0, mergedCount = 0;  // cells merged in a block's second row
  // The invoice-lines grid: the producer id's column, the kind codes it
  // accepts, and whether a line carries the supplier's licence.
  int lineProizvCol;
  bool (*lineCodeOk)(const QString& code);
  bool licences;
  // Whether the declaration cites the organisation's licences valid in its
  // quarter (forms 11 and 7, the alcohol forms).
  bool orgLicences = false;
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
  // The last grid column of a block's second row that holds a value.
  int LastSecondRowCol() const;
  // The closing rest of a row as SQL over its columns (NULL counts 0).
  QString ClosingSql(const QString& alias = QString()) const;
  QStringList Recalculated() const;
  // A section-1 row of a group with an opening rest, sales and other
  // receipts, every other value 0; its values: decl, podr, code, proizv,
  // opening rest, sales, other receipts.
  QString InsertRestRowSql() const;
};

const TDeclLayout& Form11Layout();

// What every form does through its layout: the grids of both sections,
// recalculation from section 2 and the opening rests.
class TDeclForm : public TDecl {
 public:
  QString GetTable1Name() const override;
  QString GetTable2Name() const override;
  bool SaveTable1(const QString& podrId, const QString& code) override;
  TFixed5 SaveTable2(const QString& podrId) override;
  void LoadTable1(const QString& podrId, const QString& code) override;
  void DeleteEmptyRows() override;
  void LoadTable2() override;
  void Recalc() override;
  int FillOpeningRests(int mode) override;
  void AddGridRows() override;
  QString FormTip() const override { return QString::fromLatin1(Layout().tip); }

  // Writes the computed cells of the block that starts at row r.
  void CalcBlock(int r);
  virtual const TDeclLayout& Layout() const = 0;

 protected:
  TDeclForm(const QString& id, const QString& orgId) : TDecl(id, orgId) {}
  explicit TDeclForm(TBare bare) : TDecl(bare) {}
  void SetBlockSpans(int r);
  // The layout of the previous quarter's declaration: forms 7 and 8 of the
  // first quarter of 2021 open with forms 11 and 12.
  virtual const TDeclLayout& PreviousLayout() const { return Layout(); }
  // The previous quarter's latest declaration whose closing rests open this
  // one: its id and korr and its form's layout; false when there is none.
  bool FindPrevious(QString& id, int& korr, const TDeclLayout*& layout) const;
  // The current supplier's licences valid in the quarter, for the lines' pick list.
  virtual void LoadPostavLicences() {}
  // Making from documents: builds every row of the new declaration.
  void MakeFromDocuments(int period, const QString& orgId, int mode);
  // The kind codes the form declares when made from documents.
  virtual QString KindCodes() const = 0;
  // Whether a purchase without a known supplier stops the making (else it is
  // left out of the declaration).
  virtual bool MakingNeedsSupplier() const { return false; }
  // The licence of an invoice line; false after telling the user there is none.
  virtual bool LineLicence(int /*row*/, QString& /*licId*/) { return true; }
};

class TDecl_11 : public TDeclForm {
 public:
  TDecl_11(const QString& id, const QString& orgId);
  ~TDecl_11() override;

  // A declaration made from the quarter's documents (mode 1: issues from
  // the documents; 2: closing rests from the stock). Its Id is empty when
  // nothing was made ("Нет подходящих данных в первичных документах!"); it
  // raises with nothing written when a purchase lacks its supplier or licence.
  static std::unique_ptr<TDecl_11> CreateFromDocuments(int period, const QString& orgId, int mode);

  bool SaveLicences() override;
  const TDeclLayout& Layout() const override { return Form11Layout(); }

  std::unique_ptr<TNamedStringList> LicList;  // ID, PRESENTATION
  TMyStringList LicIncluded;
  TMyStringList PostavLicIds;

 protected:
  explicit TDecl_11(TBare bare) : TDeclForm(bare) {}
  void LoadLicences();
  void LoadPostavLicences() override;
  bool LineLicence(int row, QString& licId) override;
  QString KindCodes() const override;
  bool MakingNeedsSupplier() const override { return true; }
};

const TDeclLayout& Form12Layout();

// Form 12: beer, cider and the like, without licences.
class TDecl_12 : public TDeclForm {
 public:
  TDecl_12(const QString& id, const QString& orgId) : TDeclForm(id, orgId) {}

  // As TDecl_11::CreateFromDocuments; purchases from a supplier that is not
  // in the reference book are left out.
  static std::unique_ptr<TDecl_12> CreateFromDocuments(int period, const QString& orgId, int mode);

  bool SaveLicences() override { return true; }
  const TDeclLayout& Layout() const override { return Form12Layout(); }

 protected:
  explicit TDecl_12(TBare bare) : TDeclForm(bare) {}
  QString KindCodes() const override;
};

enum class TAdjustResult { Changed, NothingToChange, Refused };

// Changes sales and other receipts of section 1 so that every closing rest
// equals the stock at the quarter's end (merging a group's rows into one).
// Refused (with a message, nothing written) for an empty code or producer.
TAdjustResult AdjustDecl11ToRests(const QString& declId);
TAdjustResult AdjustDecl12ToRests(const QString& declId);
