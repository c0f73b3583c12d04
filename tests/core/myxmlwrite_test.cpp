#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "support/test_env.h"

namespace {

QString Utf8(const QByteArray& b) { return QString::fromUtf8(b); }

TEST(XMLWrite, IndentationFollowsOpenElements) {
  TXMLWrite w(QStringLiteral("utf-8"));
  w.OpenNodeWithAttrs(QStringLiteral("Файл"), {QStringLiteral("a"), QStringLiteral("b")},
                      {QStringLiteral("1"), QStringLiteral("x\"<&>'")});
  w.WriteNode(QStringLiteral("v"), QStringLiteral("1"));
  w.OpenNode(QStringLiteral("Inner"));
  w.WriteNode(QStringLiteral("e"), QString());
  w.WriteNode(QStringLiteral("s"), QStringLiteral("  "));
  w.WriteEmptyNode(QStringLiteral("x&y"), {QStringLiteral("k")}, {QStringLiteral("v")});
  w.Close(QStringLiteral("Inner"));
  w.WriteRaw(QStringLiteral("<raw>\r\n</raw>"));
  w.Close();
  EXPECT_EQ(Utf8(w.Bytes()),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                           "<Файл a=\"1\" b=\"x&quot;&lt;&amp;&gt;&apos;\">\r\n"
                           "<v>1</v>\r\n"
                           "  <Inner>\r\n"
                           "  <e/>\r\n"
                           "  <s>  </s>\r\n"
                           "  <x&amp;y k=\"v\"/>\r\n"
                           "  </Inner>\r\n"
                           "<raw>\r\n</raw>\r\n"
                           "</Файл>\r\n"));
}

TEST(XMLWrite, EncodingByName) {
  struct Case {
    const char* encoding;
    QByteArray expected;
  } cases[] = {
      // A character windows-1251 lacks goes as a character reference.
      {"windows-1251", "<v>\xCF\xE8\xE2\xEE \xB9 &#9786;</v>"},
      {"utf-8", QStringLiteral("<v>Пиво № ☺</v>").toUtf8()},
      {"UTF-8", "<v>\xCF\xE8\xE2\xEE \xB9 &#9786;</v>"},  // the "utf" test is case-sensitive
  };
  for (const Case& c : cases) {
    TXMLWrite w(QString::fromLatin1(c.encoding));
    w.WriteNode(QStringLiteral("v"), QStringLiteral("Пиво № ☺"));
    ASSERT_EQ(w.Lines().size(), 2);
    EXPECT_EQ(w.Lines()[1], c.expected) << c.encoding;
    EXPECT_EQ(w.Lines()[0], QByteArray("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>");
  }
}

TEST(XMLWrite, EscapingReadsBackToTheSameValue) {
  const QString value = QStringLiteral("a&amp; \"q\" 'x' <b> \x01\x1f end");
  EXPECT_EQ(EscapeXml(value), QStringLiteral("a&amp;amp; &quot;q&quot; &apos;x&apos; &lt;b&gt;  end"));
  TXMLWrite w(QStringLiteral("utf-8"));
  w.OpenNodeWithAttrs(QStringLiteral("r"), {QStringLiteral("at")}, {QStringLiteral("l1\nl2\t")});
  w.WriteNode(QStringLiteral("v"), value);
  w.Close();
  RegisterNodeAttributeByName(QStringLiteral("TW_R"), QStringLiteral("at"), true);
  RegisterNodeChildByName(QStringLiteral("TW_R"), QStringLiteral("v"), TNodeClass(), true);
  auto n = TNode::CreateFromBlob("TW_R", w.Bytes(), false, false);
  EXPECT_EQ(n->ElemValues.Items(), QStringList{QStringLiteral("a&amp; \"q\" 'x' <b>  end")});
  EXPECT_EQ(n->AttrValues.Items(), QStringList{QStringLiteral("l1\nl2")});  // trailing tab trimmed by the reader
}

TEST(XMLWrite, CloseRules) {
  TXMLWrite w(QStringLiteral("utf-8"));
  try {
    w.Close();
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TXMLWrite.Close: Нет открытого узла"));
  }
  EXPECT_EQ(w.Lines().size(), 1);

  w.OpenNode(QStringLiteral("a"));
  w.OpenNode(QStringLiteral("b"));
  w.OpenNode(QStringLiteral("c"));
  w.Close(QStringLiteral("a"));
  EXPECT_EQ(Utf8(w.Bytes()).section(QStringLiteral("\r\n"), 4),
            QStringLiteral("    </c>\r\n  </b>\r\n</a>\r\n"));

  w.OpenNode(QStringLiteral("x"));
  w.OpenNode(QStringLiteral("y"));
  EXPECT_THROW(w.Close(QStringLiteral("zzz")), EStringListError);
  EXPECT_EQ(w.Stack().Count(), 0);
  EXPECT_TRUE(Utf8(w.Bytes()).endsWith(QStringLiteral("  </y>\r\n</x>\r\n")));
}

TEST(XMLWrite, SaveClosesWhatIsOpen) {
  TTestProgram p(false);
  TXMLWrite w(QStringLiteral("windows-1251"));
  w.OpenNode(QStringLiteral("a"));
  w.OpenNode(QStringLiteral("b"));
  w.OpenNode(QStringLiteral("c"));
  const QString file = p.Folder() + QStringLiteral("out.xml");
  ASSERT_TRUE(w.SaveToFile(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray saved = f.readAll();
  EXPECT_TRUE(saved.endsWith("    </c>\r\n  </b>\r\n</a>\r\n"));
  EXPECT_FALSE(saved.startsWith("\xEF\xBB\xBF"));
  QBuffer again;
  again.open(QIODevice::WriteOnly);
  w.SaveToStream(again);
  EXPECT_EQ(again.data(), saved);

  EXPECT_FALSE(w.SaveToFile(p.Folder() + QStringLiteral("no/such/dir/out.xml")));
  EXPECT_EQ(p.ui.LastText(), QStringLiteral("Невозможно создать файл с именем ") + p.Folder() +
                                 QStringLiteral("no/such/dir/out.xml"));
}

TEST(XMLWrite, FioAndAddress) {
  struct Case {
    QString fio;
    QString expected;
  } cases[] = {
      {QStringLiteral("Иванов"), QStringLiteral("<Фамилия>Иванов</Фамилия>|<Имя/>|<Отчество/>")},
      {QStringLiteral("Иванов Иван"), QStringLiteral("<Фамилия>Иванов</Фамилия>|<Имя>Иван</Имя>|<Отчество/>")},
      {QStringLiteral("Иванов  Иван Иванович"),
       QStringLiteral("<Фамилия>Иванов</Фамилия>|<Имя/>|<Отчество>Иван Иванович</Отчество>")},
  };
  for (const Case& c : cases) {
    TXMLWrite w(QStringLiteral("utf-8"));
    w.WriteFio(c.fio);
    QStringList lines;
    for (int i = 1; i < w.Lines().size(); ++i) lines << Utf8(w.Lines()[i]);
    EXPECT_EQ(lines.join(QLatin1Char('|')), c.expected);
  }

  TXMLWrite w(QStringLiteral("utf-8"));
  w.OpenNode(QStringLiteral("Root"));
  w.WriteAddress(QStringLiteral("101000,77,,Москва"), QStringLiteral("АдрОрг"));
  w.Close();
  EXPECT_EQ(Utf8(w.Bytes()),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Root>\r\n  <АдрОрг>\r\n"
                           "  <КодСтраны>643</КодСтраны>\r\n  <Индекс>101000</Индекс>\r\n"
                           "  <КодРегион>77</КодРегион>\r\n  <Район/>\r\n  <Город>Москва</Город>\r\n"
                           "  <НаселПункт/>\r\n  <Улица/>\r\n  <Дом/>\r\n  <Корпус/>\r\n  <Литера/>\r\n"
                           "  <Кварт/>\r\n  </АдрОрг>\r\n</Root>\r\n"));
}

}  // namespace
