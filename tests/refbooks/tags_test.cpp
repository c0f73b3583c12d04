// Price tags: the layout format, the built-in layouts, the rows and variables,
// and printing into a PDF behind the preview.
#include <QDate>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/settings.h"
#include "refbooks/forms/tags.h"
#include "services/current_org.h"
#include "support/print_capture.h"
#include "support/test_env.h"

namespace {

// Inserts and commits one row and hands back its id as text, which the last argument of ExecSQLFmt
// fills in. Text lets the id go straight into a later statement.
QString Insert(const QString& tmpl, const QList<SqlArg>& args) {
  QString id;
  dm->ExecSQLFmt(tmpl, args, true, &id);
  return id;
}

// n goods with valid barcodes 460000000000x and codes.
QList<qint64> AddGoods(int n) {
  QList<qint64> ids;
  // The inserts in the loop pass false and so stay pending; the unit commits them together.
  // Leaving the function before Commit would drop the whole batch, so the ids are returned after
  // it.
  TUnitOfWork unit;
  for (int i = 0; i < n; ++i) {
    QString id;
    // Row i counts from 0: for i = 1 the name is "Товар 2", the price 101.50, the barcode
    // 4600000100001 and the code 1001. The tests below rely on these figures.
    dm->ExecSQLFmt("INSERT INTO goods (name, price, barcode, code, not_alco) VALUES (\"%s\", \"%s\", \"%s\", \"%s\", 1)",
                   {QStringLiteral("Товар %1").arg(i + 1), QStringLiteral("%1.50").arg(100 + i),
                    QStringLiteral("4600000%1").arg(100000 + i), QString::number(1000 + i)},
                   false, &id);
    ids << id.toLongLong();
  }
  unit.Commit();
  return ids;
}

class TagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's members are built before SetUp runs, so the test database is already open when
    // the built-in layouts go into table maket.
    CreateDefaultTagLayouts();
    // A global, read when a tag prints [Организация]; the variables test expects this very name
    // back.
    CurrentOrgName = QStringLiteral("ООО Ромашка");
  }
  // The hook is static and the handler set by CapturePdf holds a pointer to this fixture, so it
  // must be dropped before the fixture goes.
  void TearDown() override { TTags::PreviewExec = nullptr; }
  // Every preview paints into a PDF and counts itself.
  void CapturePdf() {
    // Takes the place of running the preview dialog, so no window opens. The printer is switched
    // to a PDF file first, because its output cannot be changed once painting has begun.
    TTags::PreviewExec = [this](QPrintPreviewDialog& d) {
      ++previews;
      QPrinter* printer = d.printer();
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(pdf);
      // The dialog emits this signal itself when it is shown. As it is not shown here, the signal
      // is sent by hand so that the connected painting code runs.
      Q_EMIT d.paintRequested(printer);
    };
  }
  // Reads the layout back from the table rather than from memory, so each use checks the stored
  // bytes as well as the parser. A helper that returns a value cannot use ASSERT, so a parse error
  // is recorded and the test goes on.
  TTagLayout Stored(int id) {
    TTagLayout layout;
    QString error;
    TQueryPtr q = dm->OpenSQLFmt("SELECT data FROM maket WHERE id=%d", {id});
    EXPECT_TRUE(ParseTagLayout(q->FieldByName("data").AsBlob(), layout, error)) << error.toStdString();
    return layout;
  }
  TTestProgram p;
  QTemporaryDir dir;
  // Uses dir in its initialiser, so it has to stay declared after dir.
  QString pdf = dir.filePath("tags.pdf");
  int previews = 0;
};

TEST_F(TagsTest, BuiltInLayoutsAreStoredAndWriteBackUnchanged) {
  EXPECT_EQ(TTags::GetLayoutNames(), (QStringList{"ценник 30*70", "ценник 40*60"}));
  // The built-ins have fixed ids, 1 for 30*70 and 999 for 40*60; other tests update or delete them
  // by these numbers.
  const TTagLayout small = Stored(1), large = Stored(999);
  EXPECT_EQ(small.columns, 3);
  EXPECT_EQ(small.bandHeight, 144);
  // Fifteen tags in three columns make five bands to a page; the large layout puts sixteen in four
  // columns, which is four bands.
  EXPECT_EQ(small.TagsPerPage(), 15);
  EXPECT_EQ(large.columns, 4);
  EXPECT_EQ(large.TagsPerPage(), 16);
  // An assertion, since objects 4 and 7 are read by index below.
  ASSERT_EQ(large.objects.size(), 11);
  const TTagObject& org = large.objects[4];
  EXPECT_EQ(org.text, " [Организация]");  // the leading blank stays
  EXPECT_EQ(org.align, Qt::AlignHCenter | Qt::AlignVCenter);
  EXPECT_EQ(large.objects[7].kind, TTagObject::Barcode);
  // Writing a layout out and parsing it again must give an equal one, or each edit and save would
  // slowly change it.
  for (const TTagLayout& l : {small, large}) {
    TTagLayout back;
    QString error;
    ASSERT_TRUE(ParseTagLayout(TagLayoutToXml(l), back, error)) << error.toStdString();
    EXPECT_EQ(back, l);
  }
}

TEST_F(TagsTest, UnreadableOrMissingBuiltInsAreWrittenAnew) {
  const QString mine = Insert("INSERT INTO maket (name, data) VALUES (\"%s\", %s)",
                              {"Мой", SqlArg::Blob(TagLayoutToXml(Stored(1)))});
  // The length is given because the data begins with a zero byte, at which a plain C string would
  // end: two control bytes and nine letters make 11.
  dm->ExecSQL(TSqlText("UPDATE maket SET data=? WHERE id=1", {QByteArray("\x00\x01lazreport", 11)}), true);
  dm->ExecSQL("DELETE FROM maket WHERE id=999", true);
  CreateDefaultTagLayouts();
  EXPECT_EQ(Stored(1).columns, 3);
  EXPECT_EQ(Stored(999).columns, 4);
  // Two built-ins and the user's own layout: the repair replaced the unreadable row, added the
  // deleted one and left the third row alone.
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM maket", ""), "3");
}

TEST_F(TagsTest, BadLayoutFilesAreRefusedWithTheReason) {
  // Each bad file is this valid one with a single thing changed, so the refusal can come from that
  // change alone. The size case is blanks, one byte over the limit.
  const QByteArray good = TagLayoutToXml(Stored(999));
  QByteArray noBand = good;
  noBand.replace(" bandHeight=\"164\"", "");
  QByteArray badAlign = good;
  badAlign.replace("align=\"center\"", "align=\"middle\"");
  const struct {
    QByteArray data;
    QString reason;
  } cases[] = {
      {"garbage \x01\x02", "Ошибка при создании объекта"},
      {QByteArray(MaxTagLayoutSize + 1, ' '), "больше 1 МБ"},
      {QByteArray(good).replace("version=\"1\"", "version=\"2\""), "версия"},
      {QByteArray(good).replace("PriceTagLayout", "Report"), "корневой"},
      {noBand, "bandHeight"},
      {badAlign, "выравнивание"},
      {QByteArray(good).replace("columns=\"4\"", "columns=\"x\""), "columns"},
  };
  for (const auto& c : cases) {
    TTagLayout layout;
    QString error;
    EXPECT_FALSE(ParseTagLayout(c.data, layout, error)) << c.reason.toStdString();
    // The reason is a fragment of the message, enough to tell which check refused the file.
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
  }
}

TEST_F(TagsTest, VariablesOfTheCurrentRow) {
  const QList<qint64> ids = AddGoods(2);
  dm->ExecSQLFmt("UPDATE goods SET code=\"\" WHERE id=%d", {ids[1]}, true);
  Insert("INSERT INTO goods_rekv (goods, name, value) VALUES (%d, \"%s\", \"%s\")", {ids[0], "Страна", "Россия"});
  TTags::ClearGoods();
  // One id is given twice and the later goods first. The repeated id makes one row, and the rows
  // do not follow the order given: "Товар 1" comes first.
  TTags::AddGoodsIds({ids[1], ids[0], ids[0]});
  ASSERT_EQ(TTags::Count(), 2);
  TTags::First();
  // Names of variables match whatever their case, Cyrillic letters included.
  for (const char* name : {"Страна", "страна", "СТРАНА"}) EXPECT_EQ(TTags::GetValue(name), "Россия") << name;
  EXPECT_EQ(TTags::GetValue("Код"), "1000");
  EXPECT_EQ(TTags::GetValue("Наименование"), "Товар 1");
  EXPECT_EQ(TTags::GetValue("Организация"), "ООО Ромашка");
  EXPECT_EQ(TTags::GetValue("Дата"), QDate::currentDate().toString("dd.MM.yyyy"));
  // A name that is neither built in nor a requisite of the goods gives an empty text, not an
  // error.
  EXPECT_EQ(TTags::GetValue("Сорт"), "");
  TTags::Next();
  EXPECT_EQ(TTags::GetValue("Код"), "4600000100001");  // no code: the barcode
  // The first row's requisite must not linger when the list moves on to a row that has none.
  EXPECT_EQ(TTags::GetValue("Страна"), "");
  // Stepping past the last row is allowed: the list reports its end and the variables read as
  // empty.
  TTags::Next();
  EXPECT_TRUE(TTags::CheckEOF());
  EXPECT_EQ(TTags::GetValue("Наименование"), "");
}

TEST_F(TagsTest, TextsExpandTheirVariables) {
  const QList<qint64> ids = AddGoods(2);
  // The requisite is stored in capitals and asked for as [Страна] below, so the match ignores case
  // on the stored side too.
  Insert("INSERT INTO goods_rekv (goods, name, value) VALUES (%d, \"%s\", \"%s\")", {ids[1], "СТРАНА", "Италия"});
  TTags::ClearGoods();
  TTags::AddGoodsIds({ids[0]});
  TTags::First();
  // Asking here makes the requisites of the first goods be read, so the second list would show a
  // stale answer if they were kept.
  EXPECT_EQ(TTags::GetValue("Страна"), "");
  // New rows read the requisites anew.
  TTags::ClearGoods();
  TTags::AddGoodsIds({ids[1]});
  TTags::First();
  // A variable is the innermost pair of brackets: "[[Цена]]" keeps its outer pair and gives
  // "[101,50]". An empty pair or an unclosed bracket stays as typed, while an unknown name such as
  // [Сорт] vanishes.
  const struct {
    QString text, expanded;
  } cases[] = {
      {"", ""},
      {"Код:", "Код:"},
      {"[Цена] руб.", "101,50 руб."},
      {"[цена][Код]", "101,501001"},
      {"[[Цена]]", "[101,50]"},
      {"[] [Цена", "[] [Цена"},
      {"a]b [Страна]", "a]b Италия"},
      {"[Сорт]!", "!"},
  };
  for (const auto& c : cases) EXPECT_EQ(TTags::Expand(c.text), c.expanded) << c.text.toStdString();
}

// A tag's price is a figure as people read it, whatever an older version
// kept, its groups never broken apart; a word kept as a price stays a word.
TEST_F(TagsTest, PricesAreFigures) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"1240.50", "1 240,50"}, {"45", "45,00"},           {"150.5", "150,50"},
               {"1450.00", "1 450,00"}, {"1 240,50", "1 240,50"}, {"свободная", "свободная"}};
  // One goods row per case, made in the order of the cases; the loop below steps through rows and
  // cases together and needs that order kept.
  const QList<qint64> ids = AddGoods(int(std::size(cases)));
  for (int i = 0; i < ids.size(); ++i)
    dm->ExecSQLFmt("UPDATE goods SET price=\"%s\" WHERE id=%d", {cases[i].stored, ids[i]}, true);
  TTags::ClearGoods();
  TTags::AddGoodsIds(ids);
  TTags::First();
  for (const auto& c : cases) {
    EXPECT_EQ(TTags::Expand("[Цена] руб."), Shown(c.shown) + " руб.") << c.stored;
    TTags::Next();
  }
}

TEST_F(TagsTest, Ean13TakesOnlyValidValues) {
  // Twelve digits get their check digit: with weights 1 and 3 in turn, 4 + 6*3 + 1*3 = 25, and 5
  // more make a multiple of ten. Thirteen digits must already end in it, so the same code ending
  // in 1 is refused.
  EXPECT_EQ(Ean13Digits("460000010000"), "4600000100005");
  EXPECT_EQ(Ean13Digits("4600000100005"), "4600000100005");
  EXPECT_EQ(Ean13Digits("4600000100001"), "");
  EXPECT_EQ(Ean13Digits("46000001000a"), "");
  EXPECT_EQ(Ean13Digits("12345678"), "");
}

TEST_F(TagsTest, AllGoodsPrintPageAfterPage) {
  AddGoods(20);
  CapturePdf();
  TTags::PrintAllGoodsTags("ценник 40*60");
  EXPECT_EQ(previews, 1);
  // Twenty tags at sixteen to a page fill one page and start a second.
  EXPECT_EQ(TTags::PageCount(), 2);
  EXPECT_EQ(PdfPages(pdf), 2);
  EXPECT_FALSE(TTags::ProgressShown);
}

TEST_F(TagsTest, AnEmptyListPrintsNothing) {
  AddGoods(3);
  CapturePdf();
  TTags::PrintGoodsTags({}, "ценник 40*60");
  // An id that no goods row has leaves the list as empty as no ids at all, so the same message
  // appears and no preview opens.
  TTags::PrintGoodsTags({999999}, "ценник 40*60");
  EXPECT_EQ(previews, 0);
  EXPECT_EQ(p.ui.Texts(), (QStringList{"Нет товаров для печати ценников!", "Нет товаров для печати ценников!"}));
}

TEST_F(TagsTest, ManyRowsShowTheProgressWindowAndReadInChunks) {
  const QList<qint64> ids = AddGoods(1101);
  CapturePdf();
  // The window is for more than 100 rows: exactly 100 go without it and 101 bring it up.
  TTags::PrintGoodsTags(ids.mid(0, 100), "ценник 30*70");
  EXPECT_FALSE(TTags::ProgressShown);
  TTags::PrintGoodsTags(ids.mid(0, 101), "ценник 30*70");
  EXPECT_TRUE(TTags::ProgressShown);
  TTags::ClearGoods();
  TTags::AddGoodsIds(ids);
  EXPECT_EQ(TTags::Count(), 1101);
  // The last row is checked besides the count, since a wrong or missing final chunk would show
  // there.
  EXPECT_EQ(TTags::Rows().last().NAME, "Товар 1101");
}

TEST_F(TagsTest, TheLayoutChoiceIsStoredUnlessCancelled) {
  AddGoods(1);
  TTags::ClearGoods();
  TSettings::SetValue("SYSTEM", "PRICETAG", "MAKET", "ценник 40*60");
  // An invalid value stands for a cancelled choice: ChooseLayout answers false and the stored name
  // stays the default.
  p.ui.values = {QVariant()};
  EXPECT_FALSE(TTags::ChooseLayout(""));
  ASSERT_EQ(p.ui.asked.size(), 1);
  EXPECT_EQ(p.ui.asked[0].request.Prompt, "Выберите вид ценника");
  // The initial value is an index in the list of names: 40*60 stands second, so 1.
  EXPECT_EQ(p.ui.asked[0].initial.toInt(), 1);  // the stored one is the default
  p.ui.values = {QVariant(0)};
  EXPECT_TRUE(TTags::ChooseLayout(""));
  EXPECT_EQ(TTags::Layout().columns, 3);
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "PRICETAG", "MAKET", ""), "ценник 30*70");

  dm->ExecSQL("DELETE FROM maket WHERE id=999", true);  // one layout: no question, nothing stored
  TSettings::SetValue("SYSTEM", "PRICETAG", "MAKET", "x");
  EXPECT_TRUE(TTags::ChooseLayout(""));
  // Still two questions from before: with one layout left it is taken without asking, and the odd
  // stored name "x" is not overwritten.
  EXPECT_EQ(p.ui.asked.size(), 2);
  EXPECT_EQ(TSettings::GetValue("SYSTEM", "PRICETAG", "MAKET", ""), "x");

  // A layout that cannot be parsed makes the choice fail even when its name is passed in, and the
  // message names it.
  dm->ExecSQL(TSqlText("UPDATE maket SET data=? WHERE id=1", {QByteArray("junk")}), true);
  EXPECT_FALSE(TTags::ChooseLayout("ценник 30*70"));
  EXPECT_TRUE(p.ui.LastText().contains("ценник 30*70")) << p.ui.LastText().toStdString();
}

}  // namespace
