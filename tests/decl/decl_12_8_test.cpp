// Forms 12 and 8: their grids, codes, recalculation with returns and the
// opening rests across the change of forms in 2021.
#include "core/datamodule.h"
#include "decl/decl_7_8.h"
#include "decl_fixture.h"

using namespace decltest;

namespace {

class Decl12And8 : public TDeclFixture {
 protected:
  // An invoice of supplier W with one line per (code, volume) of producer A;
  // the result of saving it.
  TFixed5 Invoice(TDeclForm& d, const QList<std::pair<QString, QString>>& lines, bool ret = false) {
    d.SetPodrIndex(0);
    d.LoadPostav();
    TKontr k;
    k.ID = kW;
    EXPECT_GE(d.AddInvoice(k, TInvoice{"T-1", At(2020, 11, 1), 0, ret}), 0);
    d.LoadTable2();
    for (const auto& [code, volume] : lines) {
      const int row = grid2.RowCount();
      grid2.SetRowCount(row + 1);
      grid2.SetCell(0, row, code);
      grid2.SetCell(2, row, volume);
      grid2.SetCell(d.Layout().lineProizvCol, row, kProizvA);
    }
    return d.SaveCurrentInvoice();
  }
  void Add1(const QString& table, const QString& decl, const QString& cols, const QString& vals) {
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (decl, podr, code, proizv, %2) VALUES (%s, NULL, '500', 1, %3)")
                       .arg(table, cols, vals),
                   {decl}, true);
  }

};

}  // namespace

TEST_F(Decl12And8, FormsTablesAndNoLicences) {
  auto d12 = Saved<TDecl_12>(20204);
  auto d8 = Saved<TDecl_8>(20211);
  EXPECT_EQ(Rows("SELECT tip FROM decl ORDER BY id"), (QStringList{"12", "8"}));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_lic"), QStringList{"0"});
  EXPECT_EQ(d12->GetTable1Name() + d12->GetTable2Name() + d8->GetTable1Name() + d8->GetTable2Name(),
            "DECL_12_1DECL_12_2DECL_8_1DECL_8_2");
  EXPECT_TRUE(p.ui.Texts().isEmpty());
}

TEST_F(Decl12And8, InvoiceLinesByFormCodeTest) {
  // 260 belongs to form 12 only; 500 to both; 200 to neither.
  const struct {
    bool form8;
    QString code;
    bool accepted;
  } cases[] = {
      {false, "260", true}, {true, "260", false}, {false, "500", true}, {true, "500", true}, {false, "200", false}};
  for (const auto& c : cases) {
    p.ui.Clear();
    dm->ExecSQL("DELETE FROM decl_12_2; DELETE FROM decl_8_2", true);
    std::unique_ptr<TDeclForm> d;
    if (c.form8)
      d = Saved<TDecl_8>(20211);
    else
      d = Saved<TDecl_12>(20204);
    const TFixed5 got = Invoice(*d, {{c.code, "1"}});
    EXPECT_EQ(got, c.accepted ? 100000 : -1) << c.code.toStdString() << c.form8;
    if (!c.accepted) {
      EXPECT_EQ(p.ui.LastText(), "Неверно заполнена строка 1");
    }
  }
  // The stored line is read back into the form's columns.
  auto d12 = Saved<TDecl_12>(20204);
  ASSERT_EQ(Invoice(*d12, {{"500", "21474.83648"}, {"500", "21474.83648"}}), 4294967296);
  d12->LoadTable2();
  EXPECT_EQ(grid2.Cell(5, 1), kProizvA);
  EXPECT_EQ(grid2.Cell(4, 1), "");
  EXPECT_EQ(grid2.Cell(6, 1), "");
  d12->Recalc();
  EXPECT_EQ(Rows(QStringLiteral("SELECT p8 FROM decl_12_1 WHERE decl=%1").arg(d12->Id)), QStringList{"4294967296"});
}

TEST_F(Decl12And8, RecalcTakesReturnsIntoIssuesOnlyWhenDue) {
  auto d = Saved<TDecl_8>(20211);
  ASSERT_EQ(Invoice(*d, {{"500", "2"}}, true), 200000);
  EXPECT_EQ(Rows("SELECT vozvrat FROM decl_8_2"), QStringList{"1"});
  d->ReadOnly = true;
  d->Recalc();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_8_1"), QStringList{"0"});
  d->ReadOnly = false;
  dm->ExecSQLFmt("UPDATE decl SET recalc=0 WHERE id=%s", {d->Id}, true);
  d->Recalc();
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_8_1"), QStringList{"0"});
  dm->ExecSQLFmt("UPDATE decl SET recalc=1 WHERE id=%s", {d->Id}, true);
  d->Recalc();
  EXPECT_EQ(Rows("SELECT p7, p8, p9, p17 FROM decl_8_1"), QStringList{"0|0|0|200000"});
}

TEST_F(Decl12And8, SectionOneBlocks) {
  struct Case {
    bool form8;
    int closingCol;
    QString stored;  // the saved row's stored columns
  };
  for (const Case& c : {Case{false, 10, "0|0|0|0|0|0|0|0|0"}, Case{true, 11, "0|0|0|0|0|0|0|0|0|0|0"}}) {
    p.ui.Clear();
    std::unique_ptr<TDeclForm> d;
    if (c.form8)
      d = Saved<TDecl_8>(20211);
    else
      d = Saved<TDecl_12>(20204);
    TDeclGrid grid1{2, 12};  // an editor's grid of its own per form
    d->Table1Grid = &grid1;
    d->LoadTable1ForCode("500");
    EXPECT_EQ(grid1.CellSpan(c.closingCol, 2), QSize(1, 2));
    EXPECT_EQ(grid1.CellSpan(7, 3), c.form8 ? QSize(1, 1) : QSize(3, 1));
    // Block 1: only a closing rest typed by hand; blocks 2 and 3 without producer.
    grid1.SetCell(0, 2, kProizvA);
    grid1.SetCell(c.closingCol, 2, "5");
    for (int b = 0; b < 2; ++b) {
      d->AddGridRows();
      grid1.SetCell(2, grid1.RowCount() - 2, "1");
    }
    ASSERT_TRUE(d->SaveTable1ForCode("500"));
    EXPECT_EQ(p.ui.Texts(), QStringList{"Не указан производитель! Данные строки не сохранены!"});
    const QStringList cols = d->Layout().Stored();
    EXPECT_EQ(Rows(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(", "), d->GetTable1Name())),
              QStringList{c.stored});

    // Values through the layout: opening 1, purchases 2+3+4, other receipts
    // 0.5; form 8 also transfers in 1; issues 0.1, 0.2, 0.3 (form 8: and 0.4).
    dm->ExecSQLFmt(QStringLiteral("UPDATE %1 SET p6=100000, p7=200000, p8=300000, p9=400000, p12=50000, %2")
                       .arg(d->GetTable1Name(), c.form8 ? "p13=100000, p15=10000, p16=20000, p17=30000, p18=40000"
                                                        : "p14=10000, p15=20000, p16=30000"),
                   {}, true);
    d->LoadTable1ForCode("500");
    EXPECT_EQ(grid1.Cell(7, 2), "9");                       // purchases
    EXPECT_EQ(grid1.Cell(3, 2), c.form8 ? "10.5" : "9.5");  // receipts
    EXPECT_EQ(grid1.Cell(3, 3), c.form8 ? "1" : "0.6");     // issues
    EXPECT_EQ(grid1.Cell(c.closingCol, 2), c.form8 ? "10.5" : "9.9");
    EXPECT_EQ(grid1.Cell(c.form8 ? 7 : 6, 3), c.form8 ? "0.4" : "0.3");
  }
}

TEST_F(Decl12And8, OpeningRests) {
  // Form 12 of the fourth quarter closes beer at 4: 10 − (1 + 2 + 3).
  auto d12 = Saved<TDecl_12>(20204);
  Add1("decl_12_1", d12->Id, "p6, p14, p15, p16", "1000000, 100000, 200000, 300000");
  // Form 8 of the first quarter of 2021 opens with it.
  auto d8 = Saved<TDecl_8>(20211);
  EXPECT_EQ(d8->FillOpeningRests(1), 0);
  EXPECT_EQ(Rows(QStringLiteral("SELECT p6 FROM decl_8_1 WHERE decl=%1").arg(d8->Id)), QStringList{"400000"});
  // The second quarter: previous rest 0 (form 8's own formula), p6 10 and sales 3.
  dm->ExecSQLFmt("UPDATE decl_8_1 SET p6=0 WHERE decl=%s", {d8->Id}, true);
  auto q2 = Saved<TDecl_8>(20212);
  Add1("decl_8_1", q2->Id, "p6, p12, p15", "1000000, 0, 300000");
  EXPECT_EQ(q2->FillOpeningRests(2), 0);
  EXPECT_EQ(Rows(QStringLiteral("SELECT p6, p12, p15 FROM decl_8_1 WHERE decl=%1").arg(q2->Id)),
            QStringList{"0|700000|0"});

  // No previous declaration: form 12 changes nothing, form 8 still drops empty rows.
  auto lone12 = Saved<TDecl_12>(20193);
  auto lone8 = Saved<TDecl_8>(20214);
  Add1("decl_12_1", lone12->Id, "p6", "0");
  Add1("decl_8_1", lone8->Id, "p6", "0");
  EXPECT_EQ(lone12->FillOpeningRests(1), -1);
  EXPECT_EQ(lone8->FillOpeningRests(1), -1);
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM decl_12_1 WHERE decl=%1").arg(lone12->Id)), QStringList{"1"});
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM decl_8_1 WHERE decl=%1").arg(lone8->Id)), QStringList{"0"});
}
