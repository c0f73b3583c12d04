#pragma once
// A declaration held in memory while it is edited: its header, the
// subdivisions it covers, the suppliers and invoices of the shown
// subdivision's section 2, and the moves of sections 1 and 2 between the
// database and the editor's two grids. The form classes (decl_11_12.h,
// decl_7_8.h) give the form's tables and grid layouts.
//
// Volumes of both sections are fixed-five amounts: 64-bit counts of
// 0.00001 dal, stored as such and never narrowed on the way.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/containers.h"
#include "core/datamodule_records.h"

class SqlArg;
class TDeclGrid;

using TFixed5 = qint64;

// A grid text as fixed five (exact; halves to even); 0 for an empty text,
// one that is no number or one out of range.
TFixed5 Fixed5FromText(const QString& text);
// The shortest exact decimal text of a fixed-five amount ("0.6", "12", "0").
QString Fixed5Text(TFixed5 value);

// One invoice of a supplier in section 2.
struct TInvoice {
  QString Ttn;
  qint64 DateZak = 0;  // naive Unix seconds
  TFixed5 Volume = 0;
  bool Vozvrat = false;  // a return to the supplier (forms with returns)
};

// A supplier of the shown subdivision's section 2 with its invoices.
class TPostav {
 public:
  explicit TPostav(const TKontr& kontr);
  QString Id, Name, Inn, Kpp;

  TKontr GetKontr() const;
  QString GetPresentation() const;
  int InvoiceCount() const { return int(Invoices.size()); }
  TInvoice GetInvoice(int i) const;
  void SetInvoice(int i, const TInvoice& invoice);
  bool AddInvoice(const QString& ttn, bool vozvrat, qint64 date, TFixed5 volume);
  bool AddInvoiceRec(const TInvoice& invoice);
  // The first invoice of the same number and date (the return flag is not compared).
  int IndexOfInvoice(const TInvoice& invoice) const;
  // By date, then number.
  void SortInvoices();

  std::vector<TInvoice> Invoices;

 private:
  void CheckIndex(int i) const;
};

class TDecl {
 public:
  // id empty: a new declaration of organisation orgId for the last finished quarter.
  // Raises "Не найдена декларация с id ..." / "Не найдена организация с id ...".
  TDecl(const QString& id, const QString& orgId);
  virtual ~TDecl();
  TDecl(const TDecl&) = delete;
  TDecl& operator=(const TDecl&) = delete;

  // Today's date for a new declaration's period and a file's date; tests set their own.
  static inline std::function<QDate()> Today;
  static QDate TodayDate();
  // The last quarter that has ended before the day.
  static int LastFinishedPeriod(const QDate& day);

  // --- form operations
  virtual QString GetTable1Name() const = 0;
  virtual QString GetTable2Name() const = 0;
  virtual bool SaveLicences() = 0;
  virtual bool SaveTable1(const QString& podrId, const QString& code) = 0;
  virtual TFixed5 SaveTable2(const QString& podrId) = 0;
  virtual void LoadTable1(const QString& podrId, const QString& code) = 0;
  virtual void DeleteEmptyRows() = 0;
  virtual void LoadTable2() = 0;
  virtual void Recalc() = 0;
  virtual int FillOpeningRests(int mode) = 0;
  virtual void AddGridRows() = 0;
  // The form as decl.tip stores it ("11", "7" ...).
  virtual QString FormTip() const = 0;
  // Section 2 marks returns to suppliers (forms 7 and 8).
  bool WithReturns() const;

  // --- header
  // The decl row, its subdivisions and licences as one unit. False (nothing
  // written, a new declaration stays unsaved) when the form refuses.
  bool Save();
  void SetReadOnly(bool flag);
  int GetYear() const { return Period / 10; }
  int GetQuarter() const { return Period % 10; }
  void SetYear(int year) { Period = year * 10 + GetQuarter(); }
  void SetQuarter(int quarter) { Period = GetYear() * 10 + quarter; }
  int GetPeriodCode() const;

  // --- subdivisions, codes, section 1
  void SetPodrIndex(int i);
  QString GetPodrPresentation() const;
  QString CurrentPodrId() const;
  void LoadCodes();
  // Rewrites the shown subdivision's rows of the code from Table1Grid as
  // one unit; False (with the reason in LastError) leaves them as they were.
  bool SaveTable1ForCode(const QString& code);
  void LoadTable1ForCode(const QString& code);

  // --- suppliers and invoices of the shown subdivision
  void LoadPostav();
  void ClearPostav();
  void SortPostav();
  void SetPostavIndex(int i);
  void SetInvoiceIndex(int i);
  TPostav& GetCurrentPostav();
  TInvoice GetCurrentInvoice() const;
  void SetCurrentInvoice(const TInvoice& invoice);
  // -1 no licence of the supplier in the quarter (form 11), 0 invoice
  // already there, 1 new invoice of a known supplier, 2 new supplier.
  int AddInvoice(const TKontr& kontr, const TInvoice& invoice);
  bool UpdateCurrentInvoice(const TKontr& kontr, const TInvoice& invoice);
  bool DeleteCurrentInvoice();
  // The invoice's lines from Table2Grid; -1 after a refused line, and then
  // the invoice keeps its old lines.
  TFixed5 SaveCurrentInvoice();

  int PodrIndex = 0;
  int PostavIndex = -1;
  int InvoiceIndex = -1;
  bool ReadOnly = false;
  TOrg Org;
  QString Id;
  int Korr = 0;
  int Period = 0;
  std::unique_ptr<TNamedStringList> PodrList;
  TIntegerList PodrIncluded;
  TMyStringList Codes;
  std::vector<std::unique_ptr<TPostav>> PostavList;
  TDeclGrid* Table1Grid = nullptr;
  TDeclGrid* Table2Grid = nullptr;
  // Why the last SaveTable1ForCode failed.
  QString LastError;

 protected:
  struct TBare {};
  // An object that loads nothing (making from documents fills it).
  explicit TDecl(TBare) {}
  void LoadOrgAndPodr();
  // The condition and values that pick the current invoice's lines of table 2.
  QString InvoiceWhere(const QString& postavId, const TInvoice& invoice, QList<SqlArg>& args,
                       const QString& prefix = QString()) const;
  qint64 PeriodStartUnix() const;
  qint64 PeriodEndUnix() const;
};

// --- grid operations shared by the declaration classes and the editors
// The first item that begins with text (case-sensitive), -1 when none;
// unique is False when more than one begins with it.
int FindItemByPrefix(const QStringList& items, const QString& text, bool& unique);
inline bool IsEvenRow(int row) { return row % 2 == 0; }  // a block's receipts row
inline bool IsOddRow(int row) { return row % 2 != 0; }   // its issues row
inline int PairFirstRow(int row) { return IsEvenRow(row) ? row : row - 1; }
// An invoice-lines grid keeps its title row; a section-1 grid its two
// header rows and one emptied block.
void ClearGrid(TDeclGrid& grid);
bool IsGridEmpty(const TDeclGrid& grid);
// The sum of the added texts less the subtracted ones (a text that is no
// number counts 0), to five places.
void SumTexts(const QStringList& add, const QStringList& subtract, QString& result);

// Deletes a declaration with all its rows in every form's tables, as one unit.
void DeleteDecl(const QString& id);
