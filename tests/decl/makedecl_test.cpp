// The window that makes a declaration from the primary documents: the
// quarter it offers, the checks of the documents and the making by period.
#include "decl/forms/makedecl.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <functional>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/forms/ui_qt.h"
#include "decl/decl.h"
#include "decl/forms/main_decl.h"
#include "decl_world.h"
#include "support/egais_page_context.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// The world with suppliers whose INNs pass the check digits.
void MakeCheckedWorld() {
  // The world comes first: an UPDATE that matches no row is no error in SQL, so in the other order
  // the INNs would silently stay as they were.
  MakeWorld();
  dm->ExecSQL("UPDATE postav SET inn='4000000008' WHERE id=1", false);
  dm->ExecSQL("UPDATE postav SET inn='6000000001' WHERE id=2", true);
}

// Today is fixed at 15 May 2021, so a window opened without further choice offers the first
// quarter of 2021 and makes forms 7 and 8. Tests that do not call Choose date their documents 5
// February 2021 to fall into it.
class MakeDecl : public ::testing::Test {
 protected:
  void SetUp() override {
    TDecl::Today = [] { return QDate(2021, 5, 15); };
    MakeCheckedWorld();
  }
  void TearDown() override {
    // Both hooks are static and can hold lambdas that refer to a test's local variables, so they
    // must not outlive the test.
    TDecl::Today = nullptr;
    DialogExec = nullptr;
  }
  std::unique_ptr<TFormMakeDecl> Open() {
    auto f = std::make_unique<TFormMakeDecl>();
    // The organisation is set before show(), because the header is filled from it at the showing.
    f->Org.ID = kOrg;
    f->Org.NAME = QStringLiteral("Магазин");
    f->Org.INN = QStringLiteral("7700000001");
    f->show();
    return f;
  }
  static void Choose(TFormMakeDecl& f, int quarter, int year) {
    // Quarters count from 1 and the list from 0. Call this after Open(), since the first showing
    // sets its own quarter and year.
    f.cbKvartal->setCurrentIndex(quarter - 1);
    f.upYear->setValue(year);
  }
  static QStringList Lines(const TFormMakeDecl& f) {
    const QString text = f.Memo1->toPlainText();
    // Splitting an empty string would give a list of one empty line, so an empty memo is handled
    // apart.
    return text.isEmpty() ? QStringList() : text.split('\n');
  }
  TTestProgram p;
};

}  // namespace

TEST_F(MakeDecl, FirstShowingOffersTheLastFinishedQuarter) {
  struct Case {
    QDate today;
    int index, year;
    QString first, second;
  };
  // In May 2021 the last finished quarter is the first of that year, index 0. In February 2021 it
  // is the fourth of 2020, index 3, and the year steps back too. The captions follow the chosen
  // year: 7 and 8 from 2021, 11 and 12 before it.
  for (const Case& c : {Case{QDate(2021, 5, 15), 0, 2021, "7 декларация", "8 декларация"},
                        Case{QDate(2021, 2, 10), 3, 2020, "11 декларация", "12 декларация"}}) {
    TDecl::Today = [today = c.today] { return today; };  // the case ends with its turn of the loop
    auto f = Open();
    EXPECT_EQ(f->cbKvartal->currentIndex(), c.index) << c.today.toString().toStdString();
    EXPECT_EQ(f->upYear->value(), c.year);
    EXPECT_EQ(f->Button1->text(), c.first);
    EXPECT_EQ(f->Button2->text(), c.second);
    EXPECT_EQ(f->stHeader->text(), "Магазин ИНН 7700000001");
    EXPECT_TRUE(f->InfoPanel->isHidden());
    // A later showing keeps what the user chose.
    Choose(*f, 3, 2019);
    // Hiding and showing the same window must not run the choice of the quarter again.
    f->hide();
    f->show();
    EXPECT_EQ(f->cbKvartal->currentText(), "3  квартал");
    EXPECT_EQ(f->upYear->value(), 2019);
    EXPECT_EQ(f->Button2->text(), "12 декларация");
  }
  // The year moves by the arrows only and within 2000..2030.
  auto f = Open();
  EXPECT_TRUE(f->edYear->isReadOnly());
  f->upYear->setValue(2030);
  f->upYear->stepUp();
  EXPECT_EQ(f->upYear->value(), 2030);
  // A value below the range is raised to 2000, and the read-only field follows the spin box.
  f->upYear->setValue(1999);
  EXPECT_EQ(f->upYear->value(), 2000);
  EXPECT_EQ(f->edYear->text(), "2000");
  EXPECT_TRUE(f->rbSales->isChecked());
}

TEST_F(MakeDecl, ChecksListEveryProblemBeforeAnythingIsMade) {
  struct Case {
    const char* name;
    // The documents are a function because they can be written only after the loop has built a new
    // world for the case.
    std::function<void()> docs;
    int button, quarter, year;
    QStringList lines;  // empty: the checks pass and a declaration is made
  };
  const qint64 nov5 = At(2020, 11, 5);
  // Each case breaks as little as it can, so the expected lines are the whole list in its order.
  // Cases without lines must go on to make a declaration, so they also need goods that the form
  // takes.
  const QList<Case> cases = {
      {"purchase without supplier and invoice", [&] { SaveDoc(0, "", nov5, {{kBeer, 2}}, {}, {}, {}, "З-1"); }, 2, 4,
       2020, {"Не указан поставщик в закупке № З-1 от 05.11.2020", "Не указан номер ТТН в закупке № З-1 от 05.11.2020"}},
      {"goods without producer and volume, only sold",
       [&] {
         // Product 9 appears in a sale and in no purchase, and its missing data is still reported.
         // The beer bought under W-1 is sound and adds no line.
         dm->ExecSQL("INSERT INTO goods (id, name, vid) VALUES (9, 'Пиво без данных', '500')", true);
         SaveDoc(0, "", nov5, {{kBeer, 10}}, kW, {}, "W-1");
         SaveDoc(2, "", nov5, {{9, 1}});
       },
       2, 4, 2020, {"Не указан производитель товара Пиво без данных", "Не указан объем товара Пиво без данных"}},
      {"every check runs after the first failed",
       [&] {
         // Product 3 is the beer bought below, so one purchase fails both the supplier check and
         // the producer check, and both lines must appear.
         dm->ExecSQL("UPDATE goods SET proizv=NULL WHERE id=3", true);
         SaveDoc(0, "", nov5, {{kBeer, 2}}, {}, {}, "Б-1", "З-2");
       },
       2, 4, 2020, {"Не указан поставщик в закупке № З-2 от 05.11.2020", "Не указан производитель товара Пиво"}},
      {"foreign supplier with any INN",
       [&] {
         // DE123 could not pass as a Russian INN; inostr=1 exempts the supplier from that check.
         dm->ExecSQL("INSERT INTO postav (id, name, inn, inostr) VALUES (5, 'Brauerei', 'DE123', 1)", true);
         SaveDoc(0, "", nov5, {{kBeer, 10}}, "5", {}, "DE-1");
       },
       2, 4, 2020, {}},
      {"a person with a KPP",
       [&] {
         // An INN of twelve digits belongs to a person, who has no KPP, so a filled KPP is the
         // error here.
         dm->ExecSQL("INSERT INTO postav (id, name, inn, kpp, vid) VALUES (5, 'ИП Иванов', '770000000082', "
                     "'770001001', 0)",
                     true);
         SaveDoc(0, "", nov5, {{kBeer, 10}}, "5", {}, "И-1");
       },
       2, 4, 2020, {"Неверный КПП поставщика ИП Иванов"}},
      {"a bad INN hides the missing kind",
       [&] {
         // The INN has ten digits but a wrong last one: the check gives 4, not 0. The kind is left
         // unset as well, yet only the INN is reported.
         dm->ExecSQL("INSERT INTO postav (id, name, inn, kpp) VALUES (5, 'Ошибкин', '1234567890', '770001001')", true);
         SaveDoc(0, "", nov5, {{kBeer, 10}}, "5", {}, "О-1");
       },
       2, 4, 2020, {"Неверный ИНН поставщика Ошибкин"}},
      {"licences for form 11 of 2020",
       [&] { SaveDoc(0, "", nov5, {{kVodkaA, 10}}, kW, {}, "W-2", "З-3"); }, 1, 4, 2020,
       {"Не указана лицензия поставщика в закупке № З-3 от 05.11.2020"}},
      {"no licence check for form 12",
       [&] {
         SaveDoc(0, "", nov5, {{kVodkaA, 10}}, kW, {}, "W-2", "З-3");
         // Form 12 does not take the vodka, so without this beer there would be nothing to make
         // and the case would fail for another reason.
         SaveDoc(0, "", nov5, {{kBeer, 10}}, kW, {}, "W-3");
       },
       2, 4, 2020, {}},
      {"no licence check for form 7",
       [&] { SaveDoc(0, "", At(2021, 2, 5), {{kVodkaA, 10}}, kW, {}, "W-2", "З-3"); }, 1, 1, 2021, {}},
      {"the quarter ends before the next one's first day",
       [&] {
         // Both purchases lack a supplier, so only the date decides which is reported: midnight of
         // 1 January is already outside the quarter, 23:00 on 31 December is still inside.
         SaveDoc(0, "", At(2021, 1, 1), {{kBeer, 2}}, {}, {}, "X", "После");
         SaveDoc(0, "", At(2020, 12, 31, 23), {{kBeer, 2}}, {}, {}, "Y", "Перед");
       },
       2, 4, 2020, {"Не указан поставщик в закупке № Перед от 31.12.2020"}},
  };
  // Dates in the lines do not follow the machine's language.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  for (const Case& c : cases) {
    // A new program and world for each case keep rows from meeting: three cases insert supplier 5,
    // and earlier documents would add lines of their own.
    TTestProgram inner;
    MakeCheckedWorld();
    c.docs();
    auto f = Open();
    Choose(*f, c.quarter, c.year);
    (c.button == 1 ? f->Button1 : f->Button2)->click();
    EXPECT_EQ(Lines(*f), c.lines) << c.name;
    EXPECT_EQ(f->InfoPanel->isHidden(), c.lines.isEmpty()) << c.name;
    if (c.lines.isEmpty()) {
      EXPECT_EQ(inner.ui.LastText(), "Декларация успешно сформирована") << c.name;
      // The period is the year times ten plus the quarter, so the fourth quarter of 2020 is 20204.
      // Button 1 makes form 11 before 2021 and form 7 from then on; button 2 makes 12 and 8.
      EXPECT_EQ(dm->GetFirstValueFmt("SELECT tip || '/' || period FROM decl WHERE id=%s", {f->DeclId}, ""),
                QStringLiteral("%1/%2").arg(c.button == 1 ? (c.year < 2021 ? 11 : 7) : (c.year < 2021 ? 12 : 8))
                    .arg(c.year * 10 + c.quarter))
          << c.name;
    } else {
      EXPECT_EQ(inner.ui.Texts(), QStringList{"Для формирования исправьте ошибки!"}) << c.name;
      // A single problem in the documents is enough to keep the declaration from being written.
      EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM decl", ""), "0") << c.name;
    }
  }
  QLocale::setDefault(saved);
}

TEST_F(MakeDecl, MessagePanelGrowsHidesAndPrints) {
  // The purchase has neither supplier nor invoice number, which gives exactly two lines.
  SaveDoc(0, "", At(2021, 2, 5), {{kBeer, 2}}, {}, {}, {}, "З-1");
  auto f = Open();
  const int closedHeight = f->height();
  f->Button2->click();
  EXPECT_FALSE(f->InfoPanel->isHidden());
  EXPECT_GE(f->height(), closedHeight + 150);
  EXPECT_EQ(Lines(*f).size(), 2);
  // A second press starts the list afresh.
  f->Button2->click();
  EXPECT_EQ(Lines(*f).size(), 2);

  QStringList dialogs;
  // The print dialog is answered here with a refusal, so the test neither waits for a user nor
  // prints.
  DialogExec = [&](QDialog& d) {
    dialogs << (qobject_cast<QPrintDialog*>(&d) ? "print" : "other");
    return int(QDialog::Rejected);
  };
  f->SpeedButton2->click();
  EXPECT_EQ(dialogs, QStringList{"print"});
  f->SpeedButton1->click();
  EXPECT_TRUE(f->InfoPanel->isHidden());
  EXPECT_TRUE(f->Memo1->toPlainText().isEmpty());
  // Closing the panel gives back the height it took; the margin of 50 allows for small layout
  // differences.
  EXPECT_LT(f->height(), closedHeight + 50);
}

TEST_F(MakeDecl, MakingThatFailsLeavesNoRowAndNoId) {
  auto f = Open();
  // A leftover id shows whether a failed making clears it; otherwise a caller could take an old
  // declaration for a new one.
  f->DeclId = "earlier";
  // Nothing to make.
  f->Button2->click();
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Нет подходящих данных в первичных документах!",
                                       "При формировании декларации возникли проблемы. Декларация не сформирована"}));
  EXPECT_TRUE(f->DeclId.isEmpty());
  EXPECT_FALSE(dm->InTransaction());
  // A failure halfway through: the supplies are written, section 1 cannot be.
  SaveDoc(0, "", At(2021, 2, 5), {{kBeer, 20}}, kW, {}, "W-1");
  dm->ExecSQL("CREATE TRIGGER fail_8_1 BEFORE INSERT ON decl_8_1 BEGIN SELECT RAISE(ABORT, 'диск полон'); END", true);
  f->DeclId = "earlier";
  // The handler is called directly because Qt does not support exceptions passing through signal
  // delivery, as they would after click().
  EXPECT_THROW(f->Button2Click(), Exception);
  EXPECT_FALSE(dm->InTransaction());
  // Committing on purpose: if the failed making had left writes pending, they would become
  // permanent and the counts below would show them.
  dm->Commit();
  EXPECT_TRUE(f->DeclId.isEmpty());
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM decl", ""), "0");
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM decl_8_2", ""), "0");
  // Mode 2 by the second radio button.
  dm->ExecSQL("DROP TRIGGER fail_8_1", true);
  p.ui.Clear();
  f->rbRests->setChecked(true);
  // The same window and documents now succeed, so the failure left nothing that blocks another
  // try.
  f->Button2->click();
  EXPECT_EQ(p.ui.LastText(), "Декларация успешно сформирована");
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT p12 FROM decl_8_1 WHERE decl=%s", {f->DeclId}, ""), "0");
}

TEST_F(MakeDecl, DeclarationsPageOpensTheWindowAndShowsWhatItMade) {
  SaveDoc(0, "", At(2021, 2, 5), {{kBeer, 20}}, kW, {}, "W-1");
  TTestEgaisContext ctx;
  dm->GetOrg(kOrg, ctx.org);
  TPageDecls page(ctx);
  QStringList headers;
  // This stands in for the modal loop: it shows the window, which fills the header, presses the
  // button and closes with Rejected.
  DialogExec = [&](QDialog& d) {
    // The cast to a reference throws if the page opens some other dialog.
    auto& f = dynamic_cast<TFormMakeDecl&>(d);
    f.show();
    headers << f.stHeader->text();
    f.Button2->click();
    f.hide();
    return int(QDialog::Rejected);
  };
  page.findChild<QPushButton*>("btnMakeDecl")->click();
  EXPECT_EQ(headers, QStringList{"Магазин ИНН 7700000001"});
  EXPECT_EQ(p.ui.LastText(), "Декларация успешно сформирована");
  // The page finds the new declaration although the dialog was rejected, so it cannot depend on
  // the dialog's result. The fallback "none" keeps a missing row from matching an empty id.
  EXPECT_EQ(page.DeclLocateId, dm->GetFirstValue("SELECT id FROM decl WHERE tip='8' AND period=20211", "none"));
}
