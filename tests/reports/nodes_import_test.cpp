// The exchange files' schemas and element writers.
#include <gtest/gtest.h>

#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "core/nodes_read.h"
#include "reports/nodes_import.h"

namespace {

// Exercises the exchange format in both directions: text parsed into a node tree and judged by its
// registered schema, and elements written through TXMLWrite and compared as text. The reading
// cases start from one small valid document and cut or replace a piece of it, so each failure
// comes from a single missing part. Schemas must be registered before a tree is built; Read does
// both, while the request test, which needs another root class, registers them itself. Dates of
// marks are checked apart, as seconds.
QString Xml(TXMLWrite& w) { return QString::fromUtf8(w.Bytes()); }

// The tree comes back whether or not it is valid: a schema breach shows in TreeValid and
// GetErrors, while malformed XML throws. Registration runs again on each call, so it must bear
// being repeated.
std::unique_ptr<TNode> Read(const QByteArray& xml) {
  RegisterImportNodes();
  return BuildNodeTree(TNodeClass(kImpClass), xml, false);
}

// Valid although Документы and several goods attributes, such as Цена, are absent. An empty Группы
// element is enough to meet the requirement for that node.
const QByteArray kSmall =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<x:Любой xmlns:x=\"urn:x\" ДатаВыгрузки=\"01.02.2024\" Программа=\"1С\">"
    "<x:Организация Наименование=\"А\" ИНН=\"1\" Подразделение=\"\"/>"
    "<x:Производители><x:Производитель Ид=\"P\" Наименование=\"П\" ИНН=\"2\" Иностранный=\"0\"/></x:Производители>"
    "<x:Группы/><x:Товары><x:Товар Ид=\"T\" Наименование=\"Т\" КодВида=\"\" Объем=\"0,5\"/></x:Товары>"
    "</x:Любой>";

}  // namespace

TEST(NodesImport, AnyRootAndPrefixAreRead) {
  auto root = Read(kSmall);
  ASSERT_TRUE(root->TreeValid()) << root->GetErrors().toStdString();
  EXPECT_EQ(root->FindNode("Организация")->GetValue("Наименование"), "А");
  EXPECT_EQ(root->FindNode("Товары")->CountNodes("Товар"), 1);
  // The volume stays the text that was written, comma included; reading the tree converts nothing.
  EXPECT_EQ(root->FindNode("Товары/Товар")->GetValue("Объем"), "0,5");
  // An absent optional node is a null pointer, so a caller has to test it before asking for
  // values.
  EXPECT_EQ(root->FindNode("Документы"), nullptr);
}

TEST(NodesImport, MissingPartsMakeTheTreeInvalid) {
  struct Case {
    const char* what;
    QByteArray from, to;
    const char* error;
  };
  // Each "from" must match kSmall byte for byte. If it no longer does, replace changes nothing,
  // the tree stays valid and the case fails instead of passing idly.
  const Case cases[] = {
      {"no Группы", "<x:Группы/>", "", "Не найден обязательный узел Группы"},
      {"no Товары", "<x:Товары><x:Товар Ид=\"T\" Наименование=\"Т\" КодВида=\"\" Объем=\"0,5\"/></x:Товары>", "",
       "Не найден обязательный узел Товары"},
      {"no Иностранный", " Иностранный=\"0\"", "", "Не найден обязательный атрибут Иностранный"},
  };
  for (const Case& c : cases) {
    QByteArray xml = kSmall;
    xml.replace(c.from, c.to);
    auto root = Read(xml);
    EXPECT_FALSE(root->TreeValid()) << c.what;
    EXPECT_TRUE(root->GetErrors().contains(QString::fromUtf8(c.error))) << c.what << root->GetErrors().toStdString();
  }
  // The last five bytes are "ой>" in UTF-8 (2 + 2 + 1), so the closing tag of the root is left
  // unfinished.
  EXPECT_THROW(Read(kSmall.left(kSmall.size() - 5)), EXMLReadError);
}

TEST(NodesImport, RequestSchema) {
  RegisterImportNodes();
  auto root = BuildNodeTree(
      TNodeClass(kRequestExpClass),
      "<Запрос ДатаНачала=\"01.01.2024\" ДатаОкончания=\"02.01.2024\" ИмяФайла=\"sales.xml\"><Новые/>"
      "<Организация Наименование=\"А\" ИНН=\"1\" Подразделение=\"\"></Организация></Запрос>",
      false);
  ASSERT_TRUE(root->TreeValid()) << root->GetErrors().toStdString();
  // The element carries no data; its presence alone is the flag.
  EXPECT_TRUE(root->HasNode("Новые"));
}

TEST(NodesImport, WritersWriteEveryAttributeInOrder) {
  TXMLWrite w(QStringLiteral("utf-8"));
  OpenExchangeRoot(w, kExchangeUnloadRoot);
  WriteExchangeOrg(w, "ООО <А>", "77", "");
  w.OpenNode("Производители");
  WriteExchangeProizv(w, {"1", "П", "77", "", "", true});
  w.Close();
  w.OpenNode("Поставщики");
  // The supplier is left open so that its licence nests inside; the first Close below ends the
  // supplier, the second ends Поставщики.
  OpenExchangePostav(w, {"2", "С", "78", "001", "F", false});
  WriteExchangeLic(w, {"5", "А1", "ФС", DateToUnix(QDate(2024, 1, 2)), DateToUnix(QDate(2025, 1, 1))});
  w.Close();
  w.Close();
  TExchangeGoods g;
  g[TGoodsAttr::Id] = "9";
  g[TGoodsAttr::Nds] = "20";
  g[TGoodsAttr::Gradus] = "40";
  // The same goods in two attribute orders: НДС precedes Градус in the first and follows it in the
  // second. Attributes never set are still written, as empty strings.
  WriteExchangeGoods(w, g, kUnloadGoodsOrder);
  WriteExchangeGoods(w, g, kGoodsFileOrder);
  OpenExchangeDoc(w, {"Продажа", "01.02.2024", "7", "", "", "", ""});
  WriteExchangeRow(w, {"9", "1.5", "10", "15", ""});
  w.Close();
  WriteExchangeMark(w, DateToUnix(QDate(2024, 2, 1)), "M1", "5");
  // 3661 seconds are 1 h 1 min 1 s, written as 01:01:01; the mark above falls on midnight and gets
  // the date alone.
  WriteExchangeMark(w, DateToUnix(QDate(2024, 2, 1)) + 3661, "M2", "");
  const QString xml = Xml(w);
  const QString today = DateToText(NowLocal().date());
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n")) << xml.toStdString();
  const QStringList expected = {
      "<ВыгрузкаИзЗорногоZudidozav ДатаВыгрузки=\"" + today + "\" Программа=\"" + ExchangeProgramText() + "\">",
      "  <Организация Наименование=\"ООО &lt;А&gt;\" ИНН=\"77\" Подразделение=\"\"/>",
      "    <Производитель Ид=\"1\" Наименование=\"П\" ИНН=\"77\" КПП=\"\" FSRAR_ID=\"\" Иностранный=\"1\"/>",
      "    <Поставщик Ид=\"2\" Наименование=\"С\" ИНН=\"78\" КПП=\"001\" FSRAR_ID=\"F\" Иностранный=\"0\">",
      "      <Лицензия Ид=\"5\" НомерСерия=\"А1\" ДатаВыдачи=\"02.01.2024\" ДатаОкончания=\"01.01.2025\" "
      "КемВыдана=\"ФС\"/>",
      "  <Товар Ид=\"9\" Наименование=\"\" КодВида=\"\" Код=\"\" Штрихкод=\"\" Группа=\"\" Производитель=\"\" "
      "Объем=\"\" Цена=\"\" AlcCode=\"\" НДС=\"20\" Градус=\"40\" Система=\"\" Вид=\"\"/>",
      "  <Товар Ид=\"9\" Наименование=\"\" КодВида=\"\" Код=\"\" Штрихкод=\"\" Группа=\"\" Производитель=\"\" "
      "Объем=\"\" Цена=\"\" AlcCode=\"\" Градус=\"40\" НДС=\"20\" Система=\"\" Вид=\"\"/>",
      "  <Документ Вид=\"Продажа\" Дата=\"01.02.2024\" Номер=\"7\" ТТН=\"\" Поставщик=\"\" Лицензия=\"\" "
      "Получатель=\"\">",
      "    <Товар Ид=\"9\" Количество=\"1.5\" Цена=\"10\" Сумма=\"15\" ГТД=\"\"/>",
      "  <Марка Дата=\"01.02.2024\" Код=\"M1\" Цена=\"5\"/>",
      "  <Марка Дата=\"01.02.2024 01:01:01\" Код=\"M2\" Цена=\"\"/>",
  };
  QStringList lines;
  for (const QString& line : xml.split(QStringLiteral("\r\n"))) lines << line.trimmed();
  // Indentation and the order of lines are not compared, but within a line the attributes and
  // their order must match exactly.
  for (const QString& line : expected) EXPECT_TRUE(lines.contains(line.trimmed())) << line.toStdString();
}

TEST(NodesImport, MarkDatesWithAndWithoutTime) {
  qint64 stamp = 0;
  ASSERT_TRUE(TryExchangeMarkDate("14.01.2024 15:30:00", stamp));
  EXPECT_EQ(stamp, DateToUnix(QDate(2024, 1, 14)) + 15 * 3600 + 30 * 60);
  ASSERT_TRUE(TryExchangeMarkDate("15.01.2024", stamp));
  EXPECT_EQ(stamp, DateToUnix(QDate(2024, 1, 15)));
  // A month of 13, an hour of 25 and stray text after a good date are each refused, not read as
  // the date alone.
  for (const char* bad : {"", "15.13.2024", "15.01.2024 25:00:00", "15.01.2024 x"})
    EXPECT_FALSE(TryExchangeMarkDate(QString::fromUtf8(bad), stamp)) << bad;
}
