/*
 * Holds the column layouts of forms 7 and 8 as data, with the operations that these forms do
 * differently from forms 11 and 12. Making and adjusting a declaration read the table names,
 * stored columns and column roles from a layout, so that code needs no branch on the form's
 * number. PreviousLayout() picks the layout by which the last quarter's closing rests are read.
 * The licence list is rewritten whole on saving.
 */
#include "decl/decl_7_8.h"

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/ref_codes.h"
#include "refbooks/orgs.h"

namespace {
// The sales and other-receipts columns must also stand in cells, because AdjustToRests looks up
// their positions in Stored() and uses them as list indexes.
TDeclLayout MakeForm7Layout() {
  TDeclLayout l;
  l.tip = "7";
  l.table1 = "DECL_7_1";
  l.table2 = "DECL_7_2";
  l.gridCols = 11;
  l.closingCol = 10;
  l.cells = {{"p6", 0, 2},  {"p7", 0, 4},  {"p8", 0, 5},  {"p10", 0, 7}, {"p11", 0, 8}, {"p12", 0, 9},
             {"p14", 1, 4}, {"p15", 1, 5}, {"p16", 1, 6}, {"p17", 1, 7}, {"p20", 1, 8}};
  // Column 6, the purchases total, is left out: columns 4 and 5 are already here, and adding their
  // total would count purchases twice.
  l.receiptCols = {4, 5, 7, 8, 9};
  l.purchaseCols = {4, 5};
  l.purchasesTotalCol = 6;
  l.issueCols = {4, 5, 6, 7};
  l.lineProizvCol = 4;
  l.lineCodeOk = IsAlcoKindCode;
  l.licences = false;
  // A form-7 file names the shop's licences as form 11's does.
  l.orgLicences = true;
  l.plus = {"p6", "p7", "p8", "p10", "p11", "p12"};
  // p20 is stored but stands in neither plus nor minus, so it does not move the closing rest.
  l.minus = {"p14", "p15", "p16", "p17"};
  l.producers = "p7";
  l.wholesalers = "p8";
  l.import = nullptr;
  l.returns = "p16";
  l.sales = "p14";
  l.otherReceipts = "p11";
  l.retFromBuyers = "p10";
  l.transfersIn = "p12";
  l.otherIssues = "p15";
  l.retToSuppliers = "p16";
  l.transfersOut = "p17";
  return l;
}

TDeclLayout MakeForm8Layout() {
  TDeclLayout l;
  l.tip = "8";
  l.table1 = "DECL_8_1";
  l.table2 = "DECL_8_2";
  l.gridCols = 12;
  l.closingCol = 11;
  l.cells = {{"p6", 0, 2},   {"p7", 0, 4},  {"p8", 0, 5},  {"p9", 0, 6},  {"p11", 0, 8}, {"p12", 0, 9},
             {"p13", 0, 10}, {"p15", 1, 4}, {"p16", 1, 5}, {"p17", 1, 6}, {"p18", 1, 7}};
  // As in form 7, the purchases total (here column 7) is skipped, since columns 4, 5 and 6 already
  // hold its parts.
  l.receiptCols = {4, 5, 6, 8, 9, 10};
  l.purchaseCols = {4, 5, 6};
  l.purchasesTotalCol = 7;
  l.issueCols = {4, 5, 6, 7};
  l.lineProizvCol = 4;
  l.lineCodeOk = IsForm12OnlyKindCode;
  l.licences = false;
  l.plus = {"p6", "p7", "p8", "p9", "p11", "p12", "p13"};
  l.minus = {"p15", "p16", "p17", "p18"};
  l.producers = "p7";
  l.wholesalers = "p8";
  l.import = "p9";
  l.returns = "p17";
  l.sales = "p15";
  l.otherReceipts = "p12";
  l.retFromBuyers = "p11";
  l.transfersIn = "p13";
  l.otherIssues = "p16";
  l.retToSuppliers = "p17";
  l.transfersOut = "p18";
  return l;
}

// Forms 7 and 8 of the first quarter of 2021 open with the closing rests of
// forms 11 and 12.
constexpr int kFirst2021Period = 20211;
}  // namespace

const TDeclLayout& Form7Layout() {
  // Built on the first call and kept until the program ends, so callers may hold a pointer or
  // reference to it.
  static const TDeclLayout layout = MakeForm7Layout();
  return layout;
}

const TDeclLayout& Form8Layout() {
  static const TDeclLayout layout = MakeForm8Layout();
  return layout;
}

bool TDecl_7::SaveLicences() {
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM DECL_LIC WHERE DECL=%s"), {Id}, false);
  if (LicIncluded.IsEmpty()) {
    ShowMsg(QStringLiteral("Не указаны лицензии организации!"));
    return true;
  }
  // The register's answer only chooses a message: 1 to 3 says not found, above 3 says another
  // organisation's, and the licence is stored in either case.
  for (const QString& lic : LicIncluded) {
    const QString ser = dm->GetFirstValueFmt(QStringLiteral("SELECT ser FROM lic WHERE id=%s"), {lic}, QString());
    const int found = FindLicenseInRegister(Org.INN, ser);
    if (found >= 1 && found <= 3)
      ShowMsg(QStringLiteral("Лицензия  с номером ") + ser + QStringLiteral(" не найдена в реестре!"));
    else if (found > 3)
      ShowMsg(QStringLiteral("Лицензия  с номером ") + ser + QStringLiteral(" принадлежит другой организации!"));
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO DECL_LIC (DECL, LIC) VALUES (%s, %s)"), {Id, lic}, false);
  }
  return true;
}

const TDeclLayout& TDecl_7::PreviousLayout() const {
  // Period 20211 reads the closing rests by form 11's columns, 20212 by form 7's own.
  return Period == kFirst2021Period ? Form11Layout() : Form7Layout();
}

const TDeclLayout& TDecl_8::PreviousLayout() const {
  return Period == kFirst2021Period ? Form12Layout() : Form8Layout();
}

int TDecl_8::FillOpeningRests(int mode) {
  const int korr = TDecl_12::FillOpeningRests(mode);
  // The negative result is still returned after the clean-up, which runs in a unit of work of its
  // own and needs a declaration that has an Id.
  if (korr < 0 && !Id.isEmpty()) {
    TUnitOfWork uow;
    DeleteEmptyRows();
    uow.Commit();
  }
  return korr;
}
