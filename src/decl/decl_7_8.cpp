#include "decl/decl_7_8.h"

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "refbooks/orgs.h"

namespace {
TForm11Layout MakeForm7Layout() {
  TForm11Layout l;
  l.tip = "7";
  l.table1 = "DECL_7_1";
  l.table2 = "DECL_7_2";
  l.gridCols = 11;
  l.closingCol = 10;
  l.cells = {{"p6", 0, 2},  {"p7", 0, 4},  {"p8", 0, 5},  {"p10", 0, 7}, {"p11", 0, 8}, {"p12", 0, 9},
             {"p14", 1, 4}, {"p15", 1, 5}, {"p16", 1, 6}, {"p17", 1, 7}, {"p20", 1, 8}};
  l.plus = {"p6", "p7", "p8", "p10", "p11", "p12"};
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

// Form 7 of the first quarter of 2021 opens with form 11's closing rests.
constexpr int kFirstForm7Period = 20211;
}  // namespace

const TForm11Layout& Form7Layout() {
  static const TForm11Layout layout = MakeForm7Layout();
  return layout;
}

bool TDecl_7::SaveLicences() {
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM DECL_LIC WHERE DECL=%s"), {Id}, false);
  if (LicIncluded.IsEmpty()) {
    ShowMsg(QStringLiteral("Не указаны лицензии организации!"));
    return true;
  }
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

bool TDecl_7::FindPrevious(QString& id, int& korr, const TForm11Layout*& layout) const {
  const bool fromForm11 = Period == kFirstForm7Period;
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT id, korr FROM decl WHERE org=%s AND tip=%s AND period=%d "
                                              "ORDER BY korr DESC LIMIT 1"),
                               {Org.ID, fromForm11 ? QStringLiteral("11") : QStringLiteral("7"), PrevPeriod(Period)});
  if (q->IsEmpty()) return false;
  id = q->Field(0).AsString();
  korr = q->Field(1).AsInteger();
  layout = fromForm11 ? &Form11Layout() : &Form7Layout();
  return true;
}
