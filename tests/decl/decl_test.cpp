// The declaration model and forms 11 and 7: header, subdivisions, section 1
// through its grid, invoices through theirs, recalculation and opening rests.
#include "decl/decl.h"

#include "core/datamodule.h"
#include "decl/decl_7_8.h"
#include "decl_fixture.h"

using namespace decltest;

namespace {

// Enters an invoice through the model's own path: choose the subdivision, register the invoice,
// fill grid2, then save. The tests' section 2 rows therefore pass through the model's checks
// instead of being inserted by SQL.
class DeclModel : public TDeclFixture {
 protected:
  // Section 2 lines of a supplier's invoice, one per volume text, all of producer A.
  void Invoice(TDecl_11& d, const QString& postav, const QString& ttn, const QStringList& volumes, bool ret = false,
               const QString& podr = QString()) {
    // The text of podr is never looked up. An empty one selects position 0 and a non-empty one
    // position 1 of the included subdivisions.
    d.SetPodrIndex(podr.isEmpty() ? 0 : 1);
    d.LoadPostav();
    TKontr k;
    k.ID = postav;
    // A failed ASSERT leaves this helper only, so the calling test goes on with whatever state the
    // declaration has by then.
    ASSERT_GE(d.AddInvoice(k, TInvoice{ttn, At(2020, 11, 1), 0, ret}), 0);
    d.LoadTable2();
    const bool lic = d.FormTip() == "11";
    for (const QString& v : volumes) {
      // Rows are numbered from 0, so the old row count is the index of the row about to be
      // appended. Lines go below whatever LoadTable2 left in the grid.
      const int row = grid2.RowCount();
      grid2.SetRowCount(row + 1);
      if (v.isEmpty()) continue;  // a blank line
      grid2.SetCell(0, row, "200");
      grid2.SetCell(2, row, v);
      // The producer column is 5 in form 11 and 4 in form 7, so the layout has to be chosen before
      // the cell is written.
      grid2.SetCell(lic ? 5 : 4, row, kProizvA);
    }
    ASSERT_GE(d.SaveCurrentInvoice(), 0);
  }
};

}  // namespace

TEST(DeclPeriods, NewDeclarationTakesTheLastFinishedQuarter) {
  // A period is the year times 10 plus the quarter. 15 February 2021 lies in quarter 1, so the
  // last finished one is 20204. 30 September is still inside quarter 3 and gives 20212, while 1
  // October gives 20213.
  const struct {
    QDate day;
    int period;
  } cases[] = {{{2021, 2, 15}, 20204}, {{2021, 10, 1}, 20213}, {{2021, 4, 1}, 20211}, {{2021, 9, 30}, 20212}};
  for (const auto& c : cases) EXPECT_EQ(TDecl::LastFinishedPeriod(c.day), c.period) << c.day.toString().toStdString();
}

TEST(DeclGridHelpers, PrefixesRowsEmptinessAndSums) {
  bool unique = false;
  // Both 210 and 211 start with "21": the first match is returned and unique turns false. The
  // comparison starts at the beginning of the item, so a letter from the name after the code finds
  // nothing and gives -1.
  EXPECT_EQ(FindItemByPrefix({"200, Водка", "210, Коньяк", "211, Бренди"}, "21", unique), 1);
  EXPECT_FALSE(unique);
  EXPECT_EQ(FindItemByPrefix({"200, Водка", "210, Коньяк"}, "20", unique), 0);
  EXPECT_TRUE(unique);
  EXPECT_EQ(FindItemByPrefix({"200, Водка"}, "в", unique), -1);
  EXPECT_TRUE(IsEvenRow(4) && IsOddRow(5));
  // Two-row blocks start on even rows, so row 5 belongs to the pair 4 and 5, and an even row is
  // its own first row.
  EXPECT_EQ(PairFirstRow(5), 4);
  EXPECT_EQ(PairFirstRow(4), 4);

  TDeclGrid lines(1, 3);
  lines.SetRowCount(3);
  EXPECT_TRUE(IsGridEmpty(lines));
  lines.SetCell(2, 2, "x");
  EXPECT_FALSE(IsGridEmpty(lines));
  ClearGrid(lines);
  EXPECT_EQ(lines.RowCount(), 1);
  // Clearing a grid of two-row blocks keeps 4 rows, the two on top and one blank block at rows 2
  // and 3. The single-line grid above shrinks to 1 row.
  TDeclGrid blocks(2, 12);
  blocks.SetRowCount(8);
  blocks.SetCell(3, 3, "1");
  ClearGrid(blocks);
  EXPECT_EQ(blocks.RowCount(), 4);
  EXPECT_EQ(blocks.Cell(3, 3), "");

  // Comma and point both work as the decimal mark, and unreadable or blank texts count as 0.
  // Amounts have five decimals, so 0.000004 vanishes and 1 stays 1. The third case is 42949.67296
  // - 0.00001, which a 32-bit sum could not reach on the way.
  const struct {
    QStringList add, sub;
    QString sum;
  } cases[] = {{{"0.1", "0,2"}, {}, "0.3"},
               {{"1", "abc", ""}, {"0.000004"}, "1"},
               {{"21474.83648", "21474.83648"}, {"0.00001"}, "42949.67295"},
               {{}, {"2.5"}, "-2.5"}};
  for (const auto& c : cases) {
    QString sum;
    SumTexts(c.add, c.sub, sum);
    EXPECT_EQ(sum, c.sum);
  }
}

TEST_F(DeclModel, HeaderPeriodCodeAndForms) {
  auto d = std::make_unique<TDecl_7>(QString(), kOrg);
  EXPECT_EQ(d->Period, 20204);
  const int codes[] = {3, 6, 9, 0};
  for (int q = 1; q <= 4; ++q) {
    d->SetQuarter(q);
    EXPECT_EQ(d->GetPeriodCode(), codes[q - 1]);
  }
  // The loop ended on quarter 4, and changing the year keeps the quarter, hence 20224.
  d->SetYear(2022);
  EXPECT_EQ(d->Period, 20224);
  ASSERT_TRUE(d->Save());
  EXPECT_EQ(Rows("SELECT org, tip, period, korr, IFNULL(recalc,'NULL'), IFNULL(readonly,'NULL') FROM decl"),
            QStringList{"1|7|20224|0|NULL|NULL"});
  // The organization itself is stored as a row with podr NULL; the subdivision follows with its
  // id.
  EXPECT_EQ(Rows("SELECT IFNULL(podr,'NULL') FROM decl_podr ORDER BY podr"), (QStringList{"NULL", "1"}));
  EXPECT_EQ(Rows("SELECT lic FROM decl_lic"), QStringList{"1"});
  TDecl_7 again(d->Id, QString());
  EXPECT_EQ(again.Period, 20224);
  // The flag reaches the database at once, without a call to Save.
  again.SetReadOnly(true);
  EXPECT_EQ(Rows("SELECT readonly FROM decl"), QStringList{"1"});

  // A filled id means loading, an empty one means creating for the given organization.
  // Organization 7 does not exist in either case, but with id 99 the missing declaration is
  // reported first.
  for (const auto& [id, text] : {std::pair{QString("99"), QString("Не найдена декларация с id 99")},
                                 std::pair{QString(), QString("Не найдена организация с id 7")}}) {
    try {
      TDecl_11 none(id, "7");
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
}

TEST_F(DeclModel, FormElevenRefusesASaveWithoutLicencesFormSevenGoesOn) {
  const QString before = DumpTables();
  TDecl_11 d11(QString(), kOrg);
  d11.LicIncluded.Clear();
  EXPECT_FALSE(d11.Save());
  EXPECT_TRUE(d11.Id.isEmpty());
  // Committing before the comparison brings out writes that the refused save might have left
  // pending in the transaction.
  dm->Commit();
  EXPECT_EQ(DumpTables(), before);
  EXPECT_EQ(p.ui.LastText(), "Не указаны лицензии организации!");

  // Old messages are dropped so that the exact list below holds just what form 7 reports. It gives
  // the same warning but saves anyway.
  p.ui.Clear();
  TDecl_7 d7(QString(), kOrg);
  d7.LicIncluded.Clear();
  EXPECT_TRUE(d7.Save());
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не указаны лицензии организации!"});
  EXPECT_EQ(Rows("SELECT tip FROM decl"), QStringList{"7"});
}

TEST_F(DeclModel, SubdivisionsAndTheirTabCaptions) {
  struct Case {
    QStringList names, kpps, shortNames;
  };
  // Row 0 is the organization itself. Captions are the names while these differ; with equal names
  // the KPPs take over, and if those repeat too, name and KPP are joined. Two subdivisions equal
  // in both still end up with the same caption.
  const QList<Case> cases = {
      {{"Б", "В"}, {"1", "2"}, {"Магазин", "Б", "В"}},
      {{"Б", "Б"}, {"1", "2"}, {"770001001", "1", "2"}},
      {{"Б", "Б"}, {"1", "1"}, {"Магазин 770001001", "Б 1", "Б 1"}},
  };
  for (const Case& c : cases) {
    dm->ExecSQL("DELETE FROM podr", false);
    for (int i = 0; i < c.names.size(); ++i)
      dm->ExecSQLFmt("INSERT INTO podr (org, name, kpp) VALUES (1, %s, %s)", {c.names[i], c.kpps[i]}, true);
    TDecl_11 d(QString(), kOrg);
    QStringList got;
    for (int row = 0; row < d.PodrList->Count(); ++row) got << d.PodrList->Get("SHORT_NAME", row);
    EXPECT_EQ(got, c.shortNames);
  }
  // A declaration that covers only a subdivision.
  auto d = Saved<TDecl_11>(20204);
  // The database still holds the two subdivisions of the last case. Without the NULL row the
  // organization is not covered, so index 0 is missing from PodrIncluded after loading.
  dm->ExecSQLFmt("DELETE FROM decl_podr WHERE decl=%s AND podr IS NULL", {d->Id}, true);
  TDecl_11 loaded(d->Id, QString());
  EXPECT_EQ(loaded.PodrIncluded.Items(), (QList<int>{1, 2}));
  // The argument is a position in PodrIncluded, while PodrIndex is a row of PodrList: position 1
  // of {1, 2} gives row 2.
  loaded.SetPodrIndex(1);
  EXPECT_EQ(loaded.PodrIndex, 2);
  EXPECT_EQ(loaded.GetPodrPresentation(), "Б. КПП 1. Адрес:");
}

TEST_F(DeclModel, IndexGuardsNameTheBadIndex) {
  auto d = Saved<TDecl_11>(20204);
  TPostav postav{TKontr{}};
  // The declaration has no suppliers, so even index 0 is out of range. GetCurrentInvoice checks
  // the supplier before the invoice and therefore names the supplier index -1.
  const QList<std::pair<std::function<void()>, QString>> cases = {
      {[&] { d->SetPodrIndex(5); }, "Неверный индекс подразделения 5"},
      {[&] { d->SetPostavIndex(0); }, "Неверный индекс поставщика 0"},
      {[&] { d->SetInvoiceIndex(0); }, "Неверный индекс накладной 0"},
      {[&] { postav.GetInvoice(-1); }, "Неверный индекс накладной -1"},
      {[&] { postav.SetInvoice(1, TInvoice{}); }, "Неверный индекс накладной 1"},
      {[&] { d->GetCurrentInvoice(); }, "Неверный индекс поставщика -1"},
  };
  for (const auto& [call, text] : cases) {
    try {
      call();
      ADD_FAILURE() << text.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
}

TEST_F(DeclModel, AddInvoiceFindsMovesAndAdds) {
  dm->ExecSQL("INSERT INTO postav (id, name, vid) VALUES (3, 'Без лицензии', 0)", true);
  auto d = Saved<TDecl_11>(20204);
  auto kontr = [](const QString& id) {
    TKontr k;
    k.ID = id;
    k.NAME = id == kW ? "Оптовик В" : id == kP ? "Поставщик П" : "Без лицензии";
    return k;
  };
  const TInvoice a{"A", At(2020, 11, 2), 0, false}, b{"B", At(2020, 11, 1), 0, false};
  // AddInvoice returns 2 when the supplier is new, 1 when a known supplier gets a new invoice, 0
  // when the invoice is already there and -1 on refusal. Unless it refuses, it makes the invoice
  // current, and sorting can shift the positions of entries added earlier.
  EXPECT_EQ(d->AddInvoice(kontr(kW), a), 2);
  // The same number and date under another supplier is a separate invoice.
  EXPECT_EQ(d->AddInvoice(kontr(kP), a), 2);
  EXPECT_EQ(d->PostavIndex, 1);  // sorted by name: В before П
  EXPECT_EQ(d->AddInvoice(kontr(kW), b), 1);
  EXPECT_EQ(d->PostavIndex, 0);
  EXPECT_EQ(d->InvoiceIndex, 0);  // B is older
  EXPECT_EQ(d->AddInvoice(kontr(kW), a), 0);
  EXPECT_EQ(d->InvoiceIndex, 1);
  // Supplier 3 was inserted without a licence row. Form 11 refuses it and leaves the list at two
  // suppliers; form 7 accepts it below.
  EXPECT_EQ(d->AddInvoice(kontr("3"), a), -1);
  EXPECT_EQ(d->PostavList.size(), 2u);
  auto d7 = Saved<TDecl_7>(20211);
  EXPECT_EQ(d7->AddInvoice(kontr("3"), a), 2);
}

TEST_F(DeclModel, InvoiceLinesSaveWholeOrNotAtAll) {
  auto d = Saved<TDecl_11>(20204);
  // Section 2 lines need the id of a stored declaration. Without one, saving throws, unlike a
  // badly filled line, which returns -1.
  TDecl_11 unsaved(QString(), kOrg);
  TKontr w;
  w.ID = kW;
  unsaved.AddInvoice(w, TInvoice{"1", At(2020, 11, 1), 0, false});
  try {
    unsaved.SaveCurrentInvoice();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Ошибка записи таблицы 2. Не создана декларация");
  }

  // 21474.83648 dal does not fit 32 bits; a blank line is skipped.
  Invoice(*d, kW, "W-1", {"21474.83648", "", "0,5"});
  EXPECT_EQ(Rows("SELECT volume, lic FROM decl_11_2 ORDER BY id"), (QStringList{"2147483648|1", "50000|1"}));
  EXPECT_EQ(d->GetCurrentInvoice().Volume, 2147533648);
  d->LoadTable2();
  EXPECT_EQ(grid2.Cell(2, 1), "21474.83648");
  EXPECT_EQ(grid2.Cell(4, 1), "W-1");
  EXPECT_EQ(grid2.PickList(4), QStringList{"W-1"});
  d->Recalc();
  EXPECT_EQ(Rows("SELECT p8 FROM decl_11_1"), QStringList{"2147533648"});

  // A third line with only a producer: refused, the old lines stay, also after a commit.
  const QString before = DumpTables();
  // Row 0 is the heading, so grid row 3 is also the line number in the message. One bad line
  // rejects the whole invoice, including the two good lines above it.
  grid2.SetCell(5, 3, kProizvA);
  EXPECT_EQ(d->SaveCurrentInvoice(), -1);
  EXPECT_EQ(p.ui.LastText(), "Неверно заполнена строка 3");
  dm->Commit();
  EXPECT_EQ(DumpTables(), before);

  // The invoice renamed, then deleted.
  TKontr k;
  k.ID = kW;
  // DISTINCT yields a single value only if the new number reached both stored lines. The change
  // also sets recalc to 1, since section 1 was computed before it.
  ASSERT_TRUE(d->UpdateCurrentInvoice(k, TInvoice{"W-2", At(2020, 11, 3), 0, false}));
  EXPECT_EQ(Rows("SELECT DISTINCT ttn FROM decl_11_2"), QStringList{"W-2"});
  EXPECT_EQ(d->GetCurrentInvoice().Ttn, "W-2");
  EXPECT_EQ(Rows("SELECT recalc FROM decl"), QStringList{"1"});
  ASSERT_TRUE(d->DeleteCurrentInvoice());
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl_11_2"), QStringList{"0"});
  // The supplier had just this invoice, so it leaves the list as well and no supplier is current.
  EXPECT_EQ(d->PostavIndex, -1);
}

TEST_F(DeclModel, SectionOneGoesThroughItsGrid) {
  auto d = Saved<TDecl_11>(20204);
  d->LoadTable1ForCode("200");
  EXPECT_EQ(grid1.RowCount(), 4);  // one empty block
  // QSize is columns by rows: the closing rest is one cell across both rows of the block. Column 9
  // in the second row, checked further down, spans two columns instead.
  EXPECT_EQ(grid1.CellSpan(11, 2), QSize(1, 2));
  // Block 1: producer A, opening 1, other receipts 0.5, sales 0.3.
  grid1.SetCell(0, 2, kProizvA);
  grid1.SetCell(1, 2, "Завод А");
  grid1.SetCell(2, 2, "1");
  grid1.SetCell(9, 2, "0.5");
  grid1.SetCell(4, 3, "0,3");
  // Block 2: producer B with nothing; block 3: values without a producer.
  d->AddGridRows();
  grid1.SetCell(0, 4, kProizvB);
  grid1.SetCell(1, 4, "Завод Б");
  d->AddGridRows();
  grid1.SetCell(2, 6, "2");
  EXPECT_EQ(grid1.CellSpan(9, 7), QSize(2, 1));
  EXPECT_EQ(grid1.Focus(), QPoint(1, 6));
  // Saving succeeds although two blocks are left out; they are reported as messages, and block 1
  // alone is written.
  ASSERT_TRUE(d->SaveTable1ForCode("200"));
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Нет значений для записи. Производитель: Завод Б",
                                       "Не указан производитель! Данные строки не сохранены!"}));
  EXPECT_EQ(Rows("SELECT IFNULL(podr,'-'), code, proizv, p6, p12, p15, p7 FROM decl_11_1"),
            QStringList{"-|200|1|100000|50000|30000|0"});
  EXPECT_FALSE(d->SaveTable1ForCode("999"));
  EXPECT_EQ(d->LastError, "Ошибка записи таблицы 1. Неверный код 999");

  // Reloading drops the skipped blocks, replaces the typed producer name with the one from the
  // database and works out the totals: 1 + 0.5 - 0.3 = 1.2.
  d->LoadTable1ForCode("200");
  EXPECT_EQ(grid1.RowCount(), 4);
  EXPECT_EQ(grid1.Cell(1, 2), "Завод А ИНН 5000000001 КПП 500001001");
  EXPECT_EQ(grid1.Cell(3, 2), "0.5");   // receipts
  EXPECT_EQ(grid1.Cell(3, 3), "0.3");   // issues
  EXPECT_EQ(grid1.Cell(11, 2), "1.2");  // closing rest
  d->LoadCodes();
  EXPECT_EQ(d->Codes.Items(), QStringList{"200"});
}

TEST_F(DeclModel, RecalcSortsPurchasesBySupplierKind) {
  dm->ExecSQL("INSERT INTO postav (id, name, inn, vid) VALUES (3, 'Импорт', '3', 2), (4, 'Без вида', '4', NULL), "
              "(5, 'Другой завод', '5', 1)",
              false);
  // Form 11 refuses suppliers without a licence, so the new ones get a wide validity range to let
  // AddInvoice accept them.
  for (int id = 3; id <= 5; ++id)
    dm->ExecSQLFmt("INSERT INTO postav_lic (postav, ser, begin, end) VALUES (%d, 'L', 0, 4000000000)", {id}, false);
  dm->ExecSQL("UPDATE proizv SET inn='2' WHERE id=1", true);  // A's INN
  dm->ExecSQL("UPDATE postav SET inn='2' WHERE id=2", true);  // P is A's producer now
  struct Case {
    QString postav;
    bool ret;
    QString form11, form7;  // the purchase columns after Recalc
  };
  // A supplier with the producer's INN goes to p7, and vid 1 with another INN to p8. Vid 2 goes to
  // p9 in form 11 but p8 in form 7, and without a vid nothing is counted. A return goes to p16 in
  // form 7, 2 dal as 200000. An empty text means that section 1 has no row.
  const QList<Case> cases = {
      {kP, false, "1000000|0|0", "1000000|0|0"},
      {"5", false, "0|1000000|0", "0|1000000|0"},
      {"3", false, "0|0|1000000", "0|1000000|0"},
      {"4", false, "", ""},
      {kW, true, "", "0|0|200000"},
  };
  for (const Case& c : cases) {
    for (bool form7 : {false, true}) {
      if (c.ret && !form7) continue;
      dm->ExecSQL("DELETE FROM decl_11_2; DELETE FROM decl_11_1; DELETE FROM decl_7_2; DELETE FROM decl_7_1", true);
      // The explicit conversion gives both branches one type, so form 7 runs through the base
      // class pointer.
      std::unique_ptr<TDecl_11> d = form7 ? std::unique_ptr<TDecl_11>(Saved<TDecl_7>(20211)) : Saved<TDecl_11>(20204);
      Invoice(*d, c.postav, "1", {c.ret ? "2" : "10"}, c.ret);
      d->Recalc();
      const QString cols = form7 ? "p7, p8, p16" : "p7, p8, p9";
      EXPECT_EQ(Rows(QStringLiteral("SELECT %1 FROM %2").arg(cols, d->GetTable1Name())).join(';'),
                form7 ? c.form7 : c.form11)
          << c.postav.toStdString() << " " << form7;
      EXPECT_EQ(Rows(QStringLiteral("SELECT recalc FROM decl WHERE id=%1").arg(d->Id)), QStringList{"0"});
    }
  }
  // The lines deleted: the purchases go, and the row with them.
  auto d = Saved<TDecl_11>(20204);
  Invoice(*d, kW, "2", {"1"});
  d->Recalc();
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM decl_11_1 WHERE decl=%1").arg(d->Id)), QStringList{"1"});
  ASSERT_TRUE(d->DeleteCurrentInvoice());
  d->Recalc();
  EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM decl_11_1 WHERE decl=%1").arg(d->Id)), QStringList{"0"});
}

TEST_F(DeclModel, OpeningRestsFromThePreviousQuarter) {
  auto prev = Saved<TDecl_11>(20203);
  auto add = [](const QString& table, const QString& decl, const QString& proizv, const QString& cols,
                const QString& vals) {
    // The first arg call puts in the table, columns and values as SQL text, so one call can set
    // several columns; %s is left for ExecSQLFmt to fill.
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (decl, podr, code, proizv, %2) VALUES (%s, NULL, '200', %s, %3)")
                       .arg(table, cols, vals),
                   {decl, proizv}, true);
  };
  // The previous quarter closes A at 8 dal, B at 3 dal.
  add("decl_11_1", prev->Id, kProizvA, "p6", "800000");
  add("decl_11_1", prev->Id, kProizvB, "p6, p15", "500000, 200000");
  auto d = Saved<TDecl_11>(20204);
  // There is no declaration for the quarter before 20201, which is reported as -1 rather than
  // thrown.
  EXPECT_EQ(Saved<TDecl_11>(20201)->FillOpeningRests(1), -1);
  // This quarter had A opening at 5 with sales of 1.
  add("decl_11_1", d->Id, kProizvA, "p6, p15", "500000, 100000");
  // Mode 2 keeps the closing rest and lets sales absorb the difference. A closed at 500000 -
  // 100000 = 400000, so opening at 800000 needs sales of 400000. B had no row, so it gets one that
  // opens at 300000 and sells it down to 0.
  EXPECT_EQ(d->FillOpeningRests(2), 0);
  EXPECT_EQ(Rows(QStringLiteral("SELECT proizv, p6, p12, p15 FROM decl_11_1 WHERE decl=%1 ORDER BY proizv").arg(d->Id)),
            (QStringList{"1|800000|0|400000", "2|300000|0|300000"}));  // closing rests stay: 4 and 0
  // Opening lower than before: sales would go below 0, other receipts take it.
  dm->ExecSQLFmt("UPDATE decl_11_1 SET p6=200000 WHERE decl=%s", {prev->Id}, true);
  dm->ExecSQLFmt("DELETE FROM decl_11_1 WHERE decl=%s AND proizv=2", {prev->Id}, true);
  dm->ExecSQLFmt("UPDATE decl_11_1 SET p6=500000, p15=100000, p12=0 WHERE decl=%s AND proizv=1", {d->Id}, true);
  // A must still close at 400000 but now opens at 200000. Sales would be -200000, so they become 0
  // and other receipts get 200000.
  d->FillOpeningRests(2);
  EXPECT_EQ(Rows(QStringLiteral("SELECT proizv, p6, p12, p15 FROM decl_11_1 WHERE decl=%1 ORDER BY proizv").arg(d->Id)),
            QStringList{"1|200000|200000|0"});  // B closed at 0 and still does: an empty row goes
  // A rest of -3 only the previous quarter has: opening -3, other receipts 3.
  dm->ExecSQLFmt("DELETE FROM decl_11_1 WHERE decl=%s", {d->Id}, true);
  dm->ExecSQLFmt("UPDATE decl_11_1 SET p6=-300000 WHERE decl=%s", {prev->Id}, true);
  d->FillOpeningRests(2);
  EXPECT_EQ(Rows(QStringLiteral("SELECT proizv, p6, p12, p15 FROM decl_11_1 WHERE decl=%1").arg(d->Id)),
            QStringList{"1|-300000|300000|0"});
  // Mode 1 moves the opening rests only.
  dm->ExecSQLFmt("UPDATE decl_11_1 SET p6=700000 WHERE decl=%s", {prev->Id}, true);
  // Receipts stay at 300000, so the closing rest moves to 700000 + 300000 = 1000000. Form 7 opens
  // with this figure below.
  d->FillOpeningRests(1);
  EXPECT_EQ(Rows(QStringLiteral("SELECT proizv, p6, p12, p15 FROM decl_11_1 WHERE decl=%1").arg(d->Id)),
            QStringList{"1|700000|300000|0"});

  // Form 7 of the first quarter of 2021 opens with form 11 of the fourth quarter of 2020.
  auto d7 = Saved<TDecl_7>(20211);
  EXPECT_EQ(d7->FillOpeningRests(1), 0);
  EXPECT_EQ(Rows(QStringLiteral("SELECT proizv, p6 FROM decl_7_1 WHERE decl=%1").arg(d7->Id)),
            QStringList{"1|1000000"});
}

TEST_F(DeclModel, DeleteDeclRemovesEveryRow) {
  auto d = Saved<TDecl_11>(20204);
  Invoice(*d, kW, "1", {"1"});
  // Recalc adds a section 1 row, so the deletion has rows to remove in both sections as well as in
  // the subdivision and licence tables.
  d->Recalc();
  auto other = Saved<TDecl_7>(20211);
  const QString before = DumpTables();
  DeleteDecl(other->Id);
  DeleteDecl(d->Id);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM decl"), QStringList{"0"});
  // Counts cannot be negative, so a sum of 0 proves that the four tables are empty.
  EXPECT_EQ(Rows("SELECT (SELECT COUNT(*) FROM decl_podr)+(SELECT COUNT(*) FROM decl_lic)+"
                 "(SELECT COUNT(*) FROM decl_11_1)+(SELECT COUNT(*) FROM decl_11_2)"),
            QStringList{"0"});
  EXPECT_NE(DumpTables(), before);
}
