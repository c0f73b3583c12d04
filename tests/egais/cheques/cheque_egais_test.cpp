// The EGAIS cheque form scripted against the fake transport module: codes,
// the checks before registering, sending, the sold marks and stored cheques.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/settings.h"
#include "core/sound.h"
#include "egais/cheques/cheque_egais.h"
#include "egais/cheques/forms/cheque_egais.h"
#include "egais/cheques/forms/egais_slip.h"
#include "refbooks/rests.h"
#include "services/program_settings.h"
#include "services/scanner.h"
#include "services/show_messages.h"
#include "support/fake_utm.h"
#include "support/test_env.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

const QString kVodka = QStringLiteral("4600000000011");
const QString kBeer = QStringLiteral("4600000000028");
// The goods row of the vodka carries this code, as do marks 1 to 3. The other code below belongs
// to mark 4 and to no goods row.
const QString kAlccode = QStringLiteral("0000000000012345678");
const QString kOtherAlccode = QStringLiteral("0000000000087654321");

// The number is padded with zeros to two digits, so Mark(1) ends in 01 and the marks used here
// have equal length.
QString Mark(int n) { return QStringLiteral("22N00000XNX9RGH3L2K1S4T1120300100000000000000000000000000000000000%1").arg(n, 2, 10, QLatin1Char('0')); }

QString Val(const QString& sql) { return dm->GetFirstValue(sql, QString()); }

// Counts the exclamation sounds, so a test can tell that a code was refused without a message box.
// Waves are swallowed.
class TSounds : public TSoundOutput {
 public:
  void Exclamation() override { ++count; }
  void PlayWave(const QByteArray&) override {}
  int count = 0;
};

class ChequeEgaisForm : public ::testing::Test {
 protected:
  // Brings up the fake transport, the organisation, three products and four marks, then redirects
  // the global hooks for slip printing, sound and modal dialogs. The old sound output and dialog
  // hook are kept so that TearDown can put them back.
  void SetUp() override {
    ASSERT_TRUE(fake.Listening());
    RegisterUtmDocNodes();
    utm.SetHostPort(fake.Host(), QString::number(fake.Port()));
    utm.Org.ID = QStringLiteral("1");
    utm.Org.INN = QStringLiteral("5001000002");
    utm.Org.KPP = QStringLiteral("500101001");
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин у дома')", true);
    dm->ExecSQL("INSERT INTO goods (id, name, price, volume, vid, barcode, alccode) VALUES "
                "(10, 'Водка Пшеничная', '450', 0.5, '200', '4600000000011', '0000000000012345678'), "
                "(11, 'Пиво светлое', '95', 0.5, '520', '4600000000028', ''), "
                "(12, 'Коньяк пятилетний', '900', 1, '229', '4600000000035', '')",
                true);
    // Marks 1 to 3 belong to the vodka. Mark 4 gets an alccode that no product has, which serves
    // the tests of an unknown or a different product.
    for (int n = 1; n <= 4; ++n)
      dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, %s, %s)",
                     {MarkIdValue(Mark(n)), Mark(n), n == 4 ? kOtherAlccode : kAlccode}, true);
    TSettings::SetValue(kSettingChequeShopName, QStringLiteral("Магазин у дома"));
    TSettings::SetValue(kSettingChequeShopAddress, QStringLiteral("г. Химки, ул. Лесная, д. 5"));
    TSettings::SetValue(kSettingChequeKkmNum, QStringLiteral("K-0001"));
    TSettings::SetValue(kSettingChequeBarcodeWidth, QStringLiteral("20"));
    // With this setting the slip function reports success without touching a printer, so the tests
    // can register cheques on a machine that has none.
    TSettings::SetValue(kSettingChequeDontPrint, QStringLiteral("1"));
    TSettings::SetValue(kSettingScannerOff, QStringLiteral("1"));
    TUTM::PrintSlip = PrintEgaisSlip;
    previousSound = SetSoundOutput(&sounds);
    previousExec = DialogExec;
    // A modal dialog would block the test waiting for a user. The hook records its object name and
    // answers at once as if it had been cancelled.
    DialogExec = [this](QDialog& d) {
      dialogs << d.objectName();
      return int(QDialog::Rejected);
    };
    ClearMessages();
  }
  // The hooks are global and two of them refer to this fixture, so they must be put back before it
  // is destroyed. The rests function is reset in any case, though only some tests replace it.
  void TearDown() override {
    TUTM::PrintSlip = nullptr;
    SetSoundOutput(previousSound);
    DialogExec = previousExec;
    SetChequeGoodsRest(GetGoodsRest);
  }

  // A new cheque shown, as the cheques tab opens it.
  std::unique_ptr<TFormChequeEgais> Open(bool isReturn = false) {
    auto f = std::make_unique<TFormChequeEgais>();
    // The form gets its transport and numbers before show(), so they are in place when it first
    // appears. Each test starts from cheque 1 of shift 1.
    f->Utm = &utm;
    f->IsReturn = isReturn;
    f->ChequeNo = 1;
    f->ShiftNo = 1;
    f->show();
    return f;
  }

  // An empty mark means that only the barcode is scanned, as for beer, which is sold without a
  // mark.
  void Scan(TFormChequeEgais& f, const QString& barcode, const QString& mark) {
    f.ProcessCode(barcode);
    if (!mark.isEmpty()) f.ProcessCode(mark);
  }

  // Picks the posts of cheques out of everything the fake received, in the order of arrival.
  QList<TFakeUtmRequest> ChequePosts() const {
    QList<TFakeUtmRequest> out;
    for (const TFakeUtmRequest& r : fake.Requests())
      if (r.Path == "/xml") out << r;
    return out;
  }

  // A cell without an item reads as an empty string, so a wrong row fails a comparison instead of
  // dereferencing null.
  QString Cell(TFormChequeEgais& f, int row, int col) {
    auto* item = f.Grid->item(row, col);
    return item ? item->text() : QString();
  }

  // Members are built in this order and destroyed in reverse, so this one exists before the
  // transport and the sounds and outlives them.
  TTestProgram p;
  TFakeUtm fake;
  TUTM utm;
  TSounds sounds;
  TSoundOutput* previousSound = nullptr;
  std::function<int(QDialog&)> previousExec;
  QStringList dialogs;  // the windows opened modally
};

TEST_F(ChequeEgaisForm, BarcodeMarkAndCtrlEnterRegisterAndProposeTheNextCheque) {
  auto f = Open();
  EXPECT_EQ(f->windowTitle(), "Чек ЕГАИС");
  EXPECT_EQ(f->Label6->text(), "Сканируйте штрихкод");
  f->ProcessCode(kVodka);
  EXPECT_EQ(f->Label6->text(), "Сканируйте марку");
  f->ProcessCode(Mark(1));
  EXPECT_EQ(f->Label6->text(), "Сканируйте следующий штрихкод");
  EXPECT_EQ(Cell(*f, 0, TFormChequeEgais::gcName), "Водка Пшеничная");
  EXPECT_EQ(Cell(*f, 0, TFormChequeEgais::gcPrice), "450");
  Scan(*f, kBeer, QString());
  EXPECT_EQ(f->Label6->text(), "Сканируйте следующий штрихкод");  // beer with a known price
  // One modal window was opened during the whole scan, and the hook cancelled it. The scanned
  // lines are kept all the same.
  EXPECT_EQ(dialogs, QStringList{"FormHint"});

  QTest::keyClick(f.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(ChequePosts().size(), 1);
  EXPECT_EQ(ChequePosts()[0].FileName, "@Cheque.xml");
  // The stored cheque keeps the id that the transport gave in its reply, which ties the database
  // row to the post.
  EXPECT_EQ(Val("SELECT url FROM utm_cheque WHERE num='1' AND shift='1'"), ChequePosts()[0].ReplyId);
  // Beer goes into the cheque as a nopdf element with its kind code 520 and without a mark.
  EXPECT_TRUE(Val("SELECT CAST(data AS TEXT) FROM utm_cheque").contains("<nopdf code=\"520\""));
  // After a successful send the form is ready for the next cheque: the number goes from 1 to 2,
  // the lines are gone and nothing counts as changed.
  EXPECT_EQ(f->udCheque->value(), 2);
  EXPECT_EQ(f->Grid->rowCount(), 0);
  EXPECT_FALSE(f->Modified);
  EXPECT_TRUE(p.ui.boxes.isEmpty()) << p.ui.LastText().toStdString();
  f->hide();
}

// The price column shows stored prices as figures, new ones and as older
// versions kept them; the line keeps the stored text that the cheque sends.
TEST_F(ChequeEgaisForm, PricesAreShownAsFigures) {
  // The stored texts cover a point with two decimals, no decimals, one decimal, and a comma with a
  // grouping space. For example, 150.5 must be shown as 150,50.
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"1240.50", "1 240,50"}, {"45", "45,00"}, {"150.5", "150,50"}, {"1 240,50", "1 240,50"}};
  auto f = Open();
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The price of the beer is changed before each scan, so every new row takes its own stored
    // form from the goods table while the earlier rows stay.
    dm->ExecSQLFmt("UPDATE goods SET price=%s WHERE id=11", {c.stored}, true);
    Scan(*f, kBeer, QString());
    ASSERT_EQ(f->Grid->rowCount(), row + 1);
    auto* shown = qobject_cast<QStyledItemDelegate*>(f->Grid->itemDelegateForColumn(TFormChequeEgais::gcPrice));
    ASSERT_TRUE(shown);
    // The cell still holds the stored text, and the figures appear only when the column's delegate
    // formats it. Reading the cell alone would miss the formatting.
    EXPECT_EQ(shown->displayText(f->Grid->item(row, TFormChequeEgais::gcPrice)->data(Qt::DisplayRole), QLocale::c()),
              Shown(c.shown));
    EXPECT_EQ(f->Lines().at(row).Price, c.stored);
    ++row;
  }
  f->hide();
}

TEST_F(ChequeEgaisForm, CodesOutOfTurnOnlyTurnThePromptRed) {
  auto f = Open();
  f->ProcessCode(Mark(1));  // a mark while a barcode is expected
  EXPECT_EQ(f->Label6->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(sounds.count, 1);
  f->ProcessCode(kVodka);
  f->ProcessCode(kBeer);  // a barcode while the mark is expected
  EXPECT_EQ(sounds.count, 2);
  // The refused beer barcode added no row: the one row is the vodka, still waiting for its mark.
  EXPECT_EQ(f->Grid->rowCount(), 1);
  f->ProcessCode(Mark(1));
  f->ProcessCode(kVodka);
  f->ProcessCode(Mark(1));  // the same bottle again
  // A mark may stand in a cheque once. The message names the row that already holds it, and this
  // refusal sounds as well, which brings the count to 3.
  EXPECT_EQ(p.ui.LastText(), "Эта бутылка уже занесена в строку 1");
  EXPECT_EQ(sounds.count, 3);
  f->Modified = false;
  f->hide();
}

TEST_F(ChequeEgaisForm, AskedNumberWaitsForEnterAndRefusesATakenOne) {
  TSettings::SetValue(kSettingChequeAskNum, QStringLiteral("1"));
  QString id;
  // This stored cheque has number 1, shift 1 and today's date, the same numbers that Open() gives
  // the form, so the first Enter meets a taken number.
  utm.StoreCheque("1", "1", id, "<Cheque/>", QDateTime::currentDateTime(), QString());
  auto f = Open();
  EXPECT_EQ(f->Label6->text(), "Укажите номер чека и нажмите Enter");
  QTest::keyClick(f->Edit1, Qt::Key_Return);
  EXPECT_EQ(p.ui.LastText(), "Чек с таким номером за текущую дату уже зарегистрирован. Измените номер чека");
  f->udCheque->setValue(2);
  QTest::keyClick(f->Edit1, Qt::Key_Return);
  // Number 2 is free, so Enter accepts it and the prompt moves on to scanning.
  EXPECT_EQ(f->Label6->text(), "Сканируйте штрихкод");
  f->hide();
}

// The checks before registering, each on its own cheque.
TEST_F(ChequeEgaisForm, ChecksRefuseTheFirstFaultyLine) {
  // A setup stays in force for the cases after it, so their order matters. The minimum price set
  // for the fourth case still applies to the fifth, and the rest check of the sixth still applies
  // to the last.
  struct TCase {
    const char* what;
    QList<TChequeEgaisLine> lines;
    std::function<void()> setup;
    QString text;  // empty: accepted
    bool isReturn = false;
  };
  // Builds a vodka line that passes the checks unless a case spoils it. Different numbers give
  // different bottles of the same product.
  const auto vodka = [](int n, const QString& price = "450") {
    return TChequeEgaisLine{"Водка Пшеничная", kVodka, price, "0.5", Mark(n), "10", "450"};
  };
  const QList<TCase> cases = {
      {"short barcode", {{"x", "4600001", "10", "", "", "", ""}}, {}, "Неверный штрихкод в строке 1!"},
      {"price not a number", {vodka(1, "4x")}, {}, "Неверная цена в строке 1!"},
      {"no mark", {vodka(1), {"Коньяк пятилетний", "4600000000035", "900", "1", "", "12", ""}}, {},
       "Не занесена марка в строке 2!"},
      {"minimum price 100 refuses 199 a litre",
       {{"Коньяк пятилетний", "4600000000035", "199", "1", Mark(2), "12", "199"}},
       [] {
         TSettings::SetValue(kSettingMinPrice, "1");
         // The minimum of 100 is for half a litre and the cognac holds one litre, so its lowest
         // price is 100 / 0.5 * 1 = 200. That is why 199 is refused here and 200 passes in the
         // next case.
         TSettings::SetValue("EGAIS", "MINPRICE", "229", "100");
       },
       "Цена меньше минимальной 100 рублей за 0.5 литра в строке 1!"},
      {"minimum price accepts 200", {{"Коньяк пятилетний", "4600000000035", "200", "1", Mark(2), "12", "200"}}, {},
       ""},
      {"rest 1 and two in the cheque",
       {vodka(1), vodka(2)},
       [] {
         TSettings::SetValue(kSettingCheckRest, "1");
         // The vodka's alccode has a rest of 1 and other keys have 0. Two bottles in one cheque
         // exceed it. The last case has the same two lines but passes, because a return is not
         // held against the rests.
         SetChequeGoodsRest([](const QString&, const QString&, const QString& key) { return key == kAlccode ? 1.0 : 0.0; });
       },
       "Строка 1: нет товара на остатках! Текущий остаток 1, продано за смену 0, возвращено за смену 0, в текущем "
       "чеке 2. Отключить контроль остатков можно в настройках."},
      {"a return skips the rests", {vodka(1), vodka(2)}, {}, "", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.setup) c.setup();
    QList<TChequePriceChange> prices;
    const auto refusal = CheckChequeEgais(utm, c.lines, {c.isReturn, false, false}, QDate::currentDate(), prices);
    // No refusal is compared as an empty text, which is how the table writes an accepted cheque.
    EXPECT_EQ(refusal ? refusal->Text : QString(), c.text);
  }
}

TEST_F(ChequeEgaisForm, RestsCountTodaysSalesAndReturns) {
  TSettings::SetValue(kSettingCheckRest, "1");
  SetChequeGoodsRest([](const QString&, const QString&, const QString&) { return 2.0; });
  QString id;
  // Stores a cheque of today with one marked bottle. A negative price makes it a return.
  const auto store = [&](const QString& price, int mark) {
    utm.StoreCheque("9", "1", id,
                    QStringLiteral("<Cheque><Bottle barcode=\"%1\" ean=\"\" price=\"%2\"/></Cheque>").arg(Mark(mark), price).toUtf8(),
                    QDateTime::currentDateTime(), "u");
  };
  store("450.00", 1);
  store("450.00", 2);
  store("-450.00", 2);
  // Mark 4 has another alccode, so this sale must not be counted. The message would otherwise say
  // 3 sold instead of 2.
  store("450.00", 4);  // another product
  QList<TChequePriceChange> prices;
  // Both lines are the same product and are counted together. The rest of 2, less 2 sold, plus 1
  // returned, leaves 1 for the 2 bottles in the cheque, and the first line is refused.
  const auto refusal = CheckChequeEgais(utm, {{"В", kVodka, "450", "0.5", Mark(3), "10", "450"},
                                              {"В", kVodka, "450", "0.5", Mark(1), "10", "450"}},
                                        {false, false, false}, QDate::currentDate(), prices);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Text, "Строка 1: нет товара на остатках! Текущий остаток 2, продано за смену 2, возвращено за "
                           "смену 1, в текущем чеке 2. Отключить контроль остатков можно в настройках.");
}

TEST_F(ChequeEgaisForm, RepricedLineIsNotWrittenWhenALaterLineRefuses) {
  auto f = Open();
  Scan(*f, kVodka, Mark(1));
  f->edPrice->setText("500");
  // Typing in the price box changes the current row at once, while the goods table still has the
  // old price.
  EXPECT_EQ(Cell(*f, 0, TFormChequeEgais::gcPrice), "500");
  Scan(*f, "4600000000035", QString());  // cognac without a mark
  f->ProcessCode(QString());
  f->btnSendClick();
  EXPECT_EQ(p.ui.LastText(), "Не занесена марка в строке 2!") << p.ui.Texts().join("|").toStdString();
  // New prices may be written only after the whole cheque has passed. The first line is fine, but
  // the second one refuses, so 450 must remain and nothing may be sent.
  EXPECT_EQ(Val("SELECT price FROM goods WHERE id=10"), "450");
  EXPECT_TRUE(ChequePosts().isEmpty());

  f->btnDelClick();  // drops the current line, the second
  f->btnSendClick();
  // With the faulty line gone the same click sends the cheque and stores the new price.
  EXPECT_EQ(Val("SELECT price FROM goods WHERE id=10"), "500");
  EXPECT_EQ(ChequePosts().size(), 1);
  f->hide();
}

TEST_F(ChequeEgaisForm, ProductMissingFromGoodsKeepsItsAlccodeAndRemembersThePrice) {
  const QString mark = Mark(4);
  auto f = Open();
  f->ProcessCode("4699999999999");
  f->ProcessCode(mark);
  // The barcode matches no goods row, so there is no product id to show. The id column takes the
  // alccode found through the mark.
  EXPECT_EQ(Cell(*f, 0, TFormChequeEgais::gcId), kOtherAlccode);
  EXPECT_EQ(f->Label6->text(), "Укажите цену");
  f->edPrice->setText("777");
  f->btnSendClick();
  // Without a goods row the price is kept under the alccode in utm_alccodes.
  EXPECT_EQ(Val("SELECT price FROM utm_alccodes WHERE id='0000000000087654321'"), "777");
  f->ProcessCode("4699999999999");
  // The setup registers marks 1 to 4 only. Mark 6 is added with the same alccode to stand for a
  // second bottle of this product.
  dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, %s, %s)",
                 {MarkIdValue(Mark(6)), Mark(6), kOtherAlccode}, true);
  f->ProcessCode(Mark(6));
  EXPECT_EQ(f->edPrice->text(), "777");  // offered the next time
  f->Modified = false;
  f->hide();
}

TEST_F(ChequeEgaisForm, SoldMarksFollowSalesAndReturns) {
  TSettings::SetValue(kSettingEgaisDoubleControl, "1");
  auto f = Open();
  Scan(*f, kVodka, Mark(1));
  f->btnSendClick();
  const QString chequeId = Val("SELECT id FROM utm_cheque");
  // sold_marks keeps the numeric value of the mark, not its text, next to the id of the cheque
  // that sold it.
  EXPECT_EQ(Val("SELECT cheque_id FROM sold_marks WHERE marka=" + QString::number(MarkIdValue(Mark(1)))), chequeId);
  Scan(*f, kVodka, Mark(1));
  f->btnSendClick();
  // The bottle is already recorded as sold by cheque 1, so with double control on a second sale is
  // refused.
  EXPECT_TRUE(p.ui.LastText().startsWith("Товар в строке 1 был ранее продан по чеку № 1")) << p.ui.LastText().toStdString();
  f->Modified = false;
  f->hide();

  auto r = Open(true);
  // Number 1 is taken by the sale above, so the return gets number 2.
  r->udCheque->setValue(2);
  EXPECT_FALSE(r->stVozvrat->isHidden());
  Scan(*r, kVodka, Mark(1));
  r->btnSendClick();
  // Returning the bottle deletes its row. A row left behind would still count the bottle as sold.
  EXPECT_EQ(Val("SELECT count(*) FROM sold_marks"), "0") << p.ui.Texts().join("|").toStdString();
  r->hide();
}

TEST_F(ChequeEgaisForm, StoredReturnOpensReadOnlyWithPositivePrices) {
  QString id;
  // The datetime attribute is day, month, two-digit year, hour and minute: 0102241030 is 1
  // February 2024, 10:30, the same moment that is passed to StoreCheque below.
  utm.StoreCheque("7", "2", id,
                  QStringLiteral("<Cheque inn=\"5001000002\" datetime=\"0102241030\" kpp=\"500101001\" kassa=\"K-0001\" "
                                 "address=\"А\" name=\"М\" number=\"7\" shift=\"2\"><Bottle barcode=\"%1\" ean=\"%2\" price=\"-450.00\"/>"
                                 "<nopdf code=\"520\" price=\"-95.00\" bname=\"Пиво светлое\" volume=\"0.5\" ean=\"%3\" count=\"1\"/></Cheque>")
                      .arg(Mark(1), kVodka, kBeer)
                      .toUtf8(),
                  QDateTime(QDate(2024, 2, 1), QTime(10, 30)), "u");
  TFormChequeEgais f;
  f.Utm = &utm;
  // Setting the id before show() makes the form open the stored cheque instead of starting a new
  // one.
  f.Id = id;
  f.show();
  // The test does not set this flag. The form works it out from the stored cheque, whose prices
  // are negative.
  EXPECT_TRUE(f.IsReturn);
  EXPECT_FALSE(f.stVozvrat->isHidden());
  EXPECT_TRUE(f.btnSend->isHidden());
  EXPECT_EQ(f.Edit1->text(), "7");
  EXPECT_EQ(f.Edit2->text(), "2");
  ASSERT_EQ(f.Grid->rowCount(), 2);
  // The Bottle element has no name attribute, so this name has to come from the goods table.
  EXPECT_EQ(Cell(f, 0, TFormChequeEgais::gcName), "Водка Пшеничная");
  // The sign only marks the return and is dropped for display: -450.00 is shown as 450.00.
  EXPECT_EQ(Cell(f, 0, TFormChequeEgais::gcPrice), "450.00");
  EXPECT_EQ(Cell(f, 1, TFormChequeEgais::gcName), "Пиво светлое");
  EXPECT_EQ(Cell(f, 1, TFormChequeEgais::gcPrice), "95.00");
  f.ProcessCode(kVodka);  // ignored
  EXPECT_EQ(f.Grid->rowCount(), 2);
  f.hide();
}

TEST_F(ChequeEgaisForm, ReturnDateTakesSixteenCharacters) {
  auto f = Open(true);
  EXPECT_FALSE(f->Edit3->isReadOnly());
  f->Edit3->setText("01.02.2024 10:30");
  // Calls the handler for leaving the field directly, so the test does not depend on window focus.
  f->Edit3Exit();
  EXPECT_EQ(f->ChequeDate, QDateTime(QDate(2024, 2, 1), QTime(10, 30)));
  EXPECT_TRUE(p.ui.boxes.isEmpty());
  // This date has 14 characters where the full form, 01.02.2024 10:30, has 16, so it is refused
  // though a person could read it.
  f->Edit3->setText("1.2.2024 10:30");
  f->Edit3Exit();
  EXPECT_EQ(p.ui.LastText(), "Неверный формат даты!");
  // After the refusal the box holds a full 16-character date again, not the short text that was
  // typed.
  EXPECT_EQ(f->Edit3->text().size(), 16);
  f->hide();
}

TEST_F(ChequeEgaisForm, NumbersProposedAfterTheNewestCheque) {
  int num = 0, shift = 0;
  const QDate today = QDate::currentDate();
  ProposeChequeNumbers("1", "", today, num, shift);
  // Number and shift are packed into one figure to be compared together: 101 means cheque 1 of
  // shift 1, the start when nothing is stored.
  EXPECT_EQ(num * 100 + shift, 101);
  QString id;
  utm.StoreCheque("5", "3", id, "<Cheque/>", QDateTime(today.addDays(-1), QTime(9, 0)), "");
  ProposeChequeNumbers("1", "", today, num, shift);
  // The newest cheque is from yesterday, so the shift goes from 3 to 4 and the numbering starts
  // again at 1, which gives 104.
  EXPECT_EQ(num * 100 + shift, 104);
  utm.StoreCheque("8", "4", id, "<Cheque/>", QDateTime(today, QTime(0, 1)), "");
  ProposeChequeNumbers("1", "", today, num, shift);
  // The newest cheque is now from today, so the shift stays 4 and the number goes from 8 to 9,
  // which gives 904.
  EXPECT_EQ(num * 100 + shift, 904);
}

}  // namespace
