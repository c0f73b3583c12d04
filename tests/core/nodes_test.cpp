#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <libxml/parser.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "core/nodes.h"
#include "support/limited_run.h"
#include "support/test_env.h"

namespace {

using namespace nodeschema;

void RegisterTestNodes() {
  RegisterNodeSchema("test_waybill", {
      {"TT_Documents", {Attr("Version"), AttrOpt("xmlns:ns"), Child("ns:Owner", "TT_Owner"),
                        Child("ns:Document", "TT_Document")}},
      {"TT_Owner", {Elem("ns:FSRAR_ID")}},
      {"TT_Document", {Child("ns:WayBill_v4", "TT_WayBill")}},
      {"TT_WayBill", {Elem("wb:Identity"), Child("wb:Header", "TT_Header"),
                      Child("wb:Content", "TT_Content")}},
      {"TT_Header", {Elem("wb:NUMBER"), Elem("wb:Date"), ElemOpt("wb:Note")}},
      {"TT_Content", {ChildOpt("wb:Position", "TT_Position")}},
      {"TT_Position", {Attr("id"), Elem("wb:Identity"), Elem("wb:Quantity"), Elem("wb:Price")}},
      // Matching rules
      {"TT_Match", {Attr("ns:Code", false), Child("ns:Owner", "TT_Plain", false),
                    Elem("Имя", false)}},
      {"TT_Plain", {}},
      // Checks
      {"TT_Req2", {Elem("First"), Elem("Second"), Attr("Kind")}},
      {"TT_Deep1", {Child("L2", "TT_Deep2")}},
      {"TT_Deep2", {Child("L3", "TT_Deep3")}},
      {"TT_Deep3", {Elem("Must")}},
  });
}

QByteArray ReadFixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("xml/") + name));
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

// The first difference between two trees, empty when they are the same.
QString Diff(const TNode& a, const TNode& b, const QString& at = QString()) {
  const QString here = at + QLatin1Char('/') + a.Name;
  if (a.Name != b.Name) return here + QStringLiteral(": name ") + b.Name;
  if (a.Text != b.Text) return here + QStringLiteral(": text");
  if (a.AttrNames.Items() != b.AttrNames.Items() || a.AttrValues.Items() != b.AttrValues.Items())
    return here + QStringLiteral(": attributes");
  if (a.ElemNames.Items() != b.ElemNames.Items() || a.ElemValues.Items() != b.ElemValues.Items())
    return here + QStringLiteral(": elements ") + b.ElemValues.Items().join(QLatin1Char('|'));
  if (a.Children.size() != b.Children.size()) return here + QStringLiteral(": child count");
  for (size_t i = 0; i < a.Children.size(); ++i) {
    const QString d = Diff(*a.Children[i], *b.Children[i], here);
    if (!d.isEmpty()) return d;
  }
  return QString();
}

// The message of the ENodeException a builder raises, empty when none.
template <typename F> QString NodeError(F build) {
  try {
    build();
  } catch (const ENodeException& e) {
    return e.Message();
  }
  return QString();
}

class NodesTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestNodes(); }
};

TEST_F(NodesTest, EveryInputKindGivesTheSameTree) {
  const QByteArray utf8 = ReadFixture(QStringLiteral("waybill_utf8.xml"));
  ASSERT_FALSE(utf8.isEmpty());
  auto fromText = TNode::CreateFromString("TT_Documents", QString(), QString::fromUtf8(utf8), false);
  ASSERT_TRUE(fromText->TreeValid()) << fromText->GetErrors().toStdString();

  QFile cp1251(FixturePath(QStringLiteral("xml/waybill_cp1251.xml")));
  ASSERT_TRUE(cp1251.open(QIODevice::ReadOnly));
  cp1251.seek(100);  // the builder rewinds
  auto fromFile = TNode::CreateFromStream("TT_Documents", cp1251, false);
  auto fromBlob = TNode::CreateFromBlob("TT_Documents", utf8, false, false);
  auto fromZip = TNode::CreateFromBlob("TT_Documents", ReadFixture(QStringLiteral("waybill_utf8.zip")), true, false);

  for (const TNode* t : {fromFile.get(), fromBlob.get(), fromZip.get()})
    EXPECT_EQ(Diff(*fromText, *t), QString());

  EXPECT_EQ(fromText->ClassName(), QStringLiteral("TT_Documents"));
  EXPECT_EQ(fromText->Name, QStringLiteral("ns:Documents"));
  EXPECT_EQ(fromText->GetValue("Version"), QStringLiteral("1.0"));
  const TNode* header = fromFile->FindNode("Document/WayBill_v4/Header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->ClassName(), QStringLiteral("TT_Header"));
  EXPECT_EQ(header->GetValue("NUMBER"), QStringLiteral("ТТН-17"));
  EXPECT_EQ(header->GetValue("Note"), QStringLiteral("Водка «Пшеничная» №1 & <партия>"));
  const TNode* content = fromFile->FindNode("Document/WayBill_v4/Content");
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->Children.size(), 2u);
  EXPECT_EQ(content->Children[0]->GetValue("Quantity"), QStringLiteral("12"));  // trimmed
  EXPECT_EQ(content->Children[1]->GetValue("id"), QStringLiteral("2"));
  EXPECT_EQ(content->Children[1]->Parent(), content);
}

// Trees are built as the parser reads; the same document read into
// libxml2's tree and built from there must give the same nodes, texts,
// values and checks, whatever splits the texts.
TEST_F(NodesTest, TheStreamingBuildGivesTheTreeOfTheDocument) {
  RegisterNodeSchema("test_stream", {{"TT_Twice", {Elem("x", false), ElemOpt("ns:x"), ChildOpt("x", "TT_Plain")}}});
  const struct {
    const char* cls;
    QString xml;
  } cases[] = {
      {"TT_Documents", QString::fromUtf8(ReadFixture(QStringLiteral("waybill_utf8.xml")))},
      {"TT_Plain", "<a>one<!--c-->two <?pi x?><![CDATA[three]]> four&amp;&#1076;<b>five</b>\n</a>"},
      {"TT_Header", "<wb:Header xmlns:wb=\"u\"><wb:NUMBER> N<i>1</i><![CDATA[<&>]]><!--no-->&lt;2 </wb:NUMBER>"
                    "<wb:Date>d</wb:Date><wb:Note/>tail</wb:Header>"},
      {"TT_Documents", "<ns:Documents xmlns:ns=\"u&amp;v\" Version=\" 1&amp;2&#38;&lt;&quot;&#x26;\">"
                       "<ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID></ns:Owner></ns:Documents>"},
      {"TT_Match", "<r ns:Code=\"7\" xmlns:ns=\"u\"><q:Owner/><Имя>и</Имя></r>"},
      {"TT_Req2", "<r><First/><first>x</first></r>"},
      {"TT_Deep1", "<r><L2><L3><Other/></L3></L2></r>"},
      {"TT_Twice", "<r xmlns:ns=\"u\"><x> 1 </x><ns:x>2<y>3</y></ns:x></r>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml.left(60).toStdString());
    ASSERT_FALSE(c.xml.isEmpty());
    for (bool exact : {false, true}) {
      TXmlDoc doc = ReadXmlDocument(c.xml.toUtf8(), true);
      auto fromDocument = TNode::CreateFromElement(c.cls, xmlDocGetRootElement(doc.get()), exact);
      auto streamed = TNode::CreateFromString(c.cls, QString(), c.xml, exact);
      EXPECT_EQ(Diff(*fromDocument, *streamed), QString());
      EXPECT_EQ(streamed->GetErrors(), fromDocument->GetErrors());
      EXPECT_EQ(streamed->ToXml(), fromDocument->ToXml());
    }
  }
}

TEST_F(NodesTest, Windows1251BytesDecodeByTheTable) {
  // Capital letters in the encoding name; 0xB9 is "№", 0x98 is unassigned.
  const QByteArray doc = QByteArray("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\r\n"
                                    "<\xD4\xE0\xE9\xEB \xC2\xE5\xF0\xF1\xD4\xEE\xF0\xEC=\"4.31\">"
                                    "<\xD4\xEE\xF0\xEC\xE0\xCE\xF2\xF7 \xCD\xEE\xEC\xD4\xEE\xF0\xEC=\"11\">"
                                    "\xB9\x98</\xD4\xEE\xF0\xEC\xE0\xCE\xF2\xF7></\xD4\xE0\xE9\xEB>");
  auto node = TNode::CreateFromBlob("TT_Plain", doc, false, false);
  EXPECT_EQ(node->Name, QStringLiteral("Файл"));

  TXmlDoc parsed = ReadXmlDocument(doc);
  xmlNode* root = xmlDocGetRootElement(parsed.get());
  xmlChar* text = xmlNodeGetContent(root);
  EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(text)), QString::fromUtf16(u"\u2116\uFFFD"));
  xmlFree(text);
  // The alias reads the same, byte 0x98 included.
  QByteArray alias = doc;
  alias.replace("WINDOWS-1251", "cp1251");
  TXmlDoc aliased = ReadXmlDocument(alias);
  text = xmlNodeGetContent(xmlDocGetRootElement(aliased.get()));
  EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(text)), QString::fromUtf16(u"\u2116\uFFFD"));
  xmlFree(text);
  EXPECT_EQ(GetDeclFormVersion(parsed.get()), QStringLiteral("4.31"));
  EXPECT_EQ(GetDeclFormNumber(parsed.get()), QStringLiteral("11"));
  EXPECT_EQ(GetDeclFormNumber(nullptr), QString());

  TXmlDoc other = ReadXmlDocument("<a><b НомФорм=\"1\"/></a>");
  EXPECT_EQ(GetDeclFormNumber(other.get()), QString());
  EXPECT_EQ(GetDeclFormVersion(other.get()), QString());
}

TEST_F(NodesTest, NameMatchingRules) {
  struct Case {
    const char* xml;
    bool exact;
    int owners;
  } cases[] = {
      {"<r><ns:Owner/></r>", false, 1}, {"<r><Owner/></r>", false, 1},
      {"<r><x:OWNER/></r>", false, 1},  {"<r><a:b:Owner/></r>", false, 0},
      {"<r><ns:Owner/></r>", true, 1},  {"<r><NS:OWNER/></r>", true, 1},
      {"<r><Owner/></r>", true, 0},     {"<r><x:Owner/></r>", true, 0},
      {"<r><Owner/><y:owner/><!--Owner--></r>", false, 2},
  };
  for (const Case& c : cases) {
    auto n = TNode::CreateFromString("TT_Match", QString(), QString::fromUtf8(c.xml), c.exact);
    EXPECT_EQ(static_cast<int>(n->Children.size()), c.owners) << c.xml << " exact=" << c.exact;
    EXPECT_TRUE(n->TreeValid());
  }
  // Cyrillic letter case counts, in both modes.
  for (bool exact : {false, true}) {
    auto n = TNode::CreateFromString("TT_Match", QString(), QStringLiteral("<r><ИМЯ>x</ИМЯ><имя>y</имя></r>"), exact);
    EXPECT_EQ(n->ElemNames.Count(), 0);
    auto m = TNode::CreateFromString("TT_Match", QString(), QStringLiteral("<r><q:Имя>x</q:Имя></r>"), exact);
    EXPECT_EQ(m->ElemNames.Count(), exact ? 0 : 1);
  }
  // Attributes match exactly: case and prefix count.
  const char* attrs[] = {"<r ns:code=\"1\"/>", "<r Code=\"1\"/>", "<r x:Code=\"1\"/>"};
  for (const char* x : attrs)
    EXPECT_EQ(TNode::CreateFromString("TT_Match", QString(), QString::fromUtf8(x), false)->AttrNames.Count(), 0) << x;
  auto hit = TNode::CreateFromString("TT_Match", QString(), QStringLiteral("<r ns:Code=\" 7 \"/>"), false);
  EXPECT_EQ(hit->AttrNames.Items(), QStringList{QStringLiteral("ns:Code")});
  EXPECT_EQ(hit->GetValue("Code"), QStringLiteral("7"));

  EXPECT_TRUE(SameNodeName("ns:Documents", "DOCUMENTS"));
  EXPECT_TRUE(SameNodeName("a:b:c", "x:B:C"));
  EXPECT_FALSE(SameNodeName("a:b:c", "c"));
  EXPECT_FALSE(SameNodeName("Дом", "дом"));
}

TEST_F(NodesTest, UnregisteredClassAndTexts) {
  auto n = TNode::CreateFromString("TT_Unknown", QString(),
                                   QStringLiteral("<a x=\"1\">  first <b/> second  <c>inner</c>\n</a>"), false);
  EXPECT_TRUE(n->Valid());
  EXPECT_TRUE(n->TreeValid());
  EXPECT_EQ(n->Name, QStringLiteral("a"));
  EXPECT_EQ(n->Text, QStringLiteral("second"));
  EXPECT_EQ(n->AttrNames.Count(), 0);
  EXPECT_TRUE(n->Children.empty());
  EXPECT_EQ(TNode::CreateFromString("TT_Plain", QString(), QStringLiteral("<a> \t só \r\n</a>"), false)->Text,
            QStringLiteral("só"));
  auto refs = TNode::CreateFromBlob("TT_Plain", "<a><b/> x&#1076;&amp;y </a>", false, false);
  EXPECT_EQ(refs->Text, QStringLiteral("xд&y"));
}

TEST_F(NodesTest, RequiredChecksAndTheirMessages) {
  auto two = TNode::CreateFromString("TT_Req2", QString(), QStringLiteral("<r/>"), false);
  EXPECT_FALSE(two->Valid());
  // Every missing part is named, one line each.
  const QString all = QStringLiteral(
      "Не найден обязательный атрибут Kind\r\nНе найден обязательный узел First\r\nНе найден обязательный узел Second");
  EXPECT_EQ(two->Error(), all);
  EXPECT_EQ(two->GetErrors(), all + QStringLiteral("\r\n"));

  auto attrOnly = TNode::CreateFromString("TT_Req2", QString(), QStringLiteral("<r><First/><Second> </Second></r>"), false);
  EXPECT_EQ(attrOnly->Error(), QStringLiteral("Не найден обязательный атрибут Kind"));
  EXPECT_EQ(attrOnly->ElemValues.Items(), (QStringList{QString(), QString()}));  // empty counts as present

  const QString deep = QStringLiteral("<L1><L2><L3><Other/></L3></L2></L1>");
  auto tree = TNode::CreateFromString("TT_Deep1", QString(), deep, false);
  EXPECT_FALSE(tree->TreeValid());
  EXPECT_TRUE(tree->Valid());
  EXPECT_FALSE(tree->Children[0]->TreeValid());
  EXPECT_TRUE(tree->Children[0]->Valid());
  EXPECT_FALSE(tree->Children[0]->Children[0]->Valid());
  EXPECT_EQ(NodeError([&] { TNode::CreateFromBlob("TT_Deep1", deep.toUtf8(), false, false); }),
            QStringLiteral("Ошибка при создании объекта TT_Deep1: Не найден обязательный узел Must\r\n"));

  // A document of another kind: its root lacks what the class requires.
  EXPECT_EQ(NodeError([] { TNode::CreateFromBlob("TT_Documents", "<ns:Ticket Version=\"1\"><x/></ns:Ticket>", false, false); }),
            QStringLiteral("Ошибка при создании объекта TT_Documents: Не найден обязательный узел ns:Owner\r\n"
                           "Не найден обязательный узел ns:Document\r\n"));
}

TEST_F(NodesTest, ValidityFlagsPropagateUpOnly) {
  auto tree = TNode::CreateFromString("TT_Deep1", QString(), QStringLiteral("<L1><L2><L3><Must/></L3></L2></L1>"), false);
  ASSERT_TRUE(tree->TreeValid());
  TNode* leaf = tree->Children[0]->Children[0].get();
  leaf->SetValid(false);
  EXPECT_FALSE(tree->TreeValid());
  leaf->SetValid(true);
  EXPECT_TRUE(leaf->Valid());
  EXPECT_FALSE(leaf->TreeValid());  // restoring restores nothing
  EXPECT_FALSE(tree->TreeValid());
}

TEST_F(NodesTest, BadInputGivesCleanErrors) {
  const QString prefix = QStringLiteral("Ошибка при создании объекта TT_Documents: ");
  struct Case {
    QByteArray bytes;
    bool zipped;
    QString message;  // exact, or only the prefix when empty
  } cases[] = {
      {QByteArray(), false, prefix + QStringLiteral("Document is empty")},
      {"<?xml version=\"1.0\"?><a><b></a>", false, QString()},
      {"<a>", false, QString()},
      {"not xml", false, QString()},
      {"<a/>", true, QStringLiteral("Ошибка при разархивировании xml!")},
      {QByteArray("PK\x03\x04garbage", 12), true, QStringLiteral("Ошибка при разархивировании xml!")},
  };
  for (const Case& c : cases) {
    const QString msg = NodeError([&] { TNode::CreateFromBlob("TT_Documents", c.bytes, c.zipped, false); });
    if (c.message.isEmpty())
      EXPECT_TRUE(msg.startsWith(prefix) && msg.size() > prefix.size()) << msg.toStdString();
    else
      EXPECT_EQ(msg, c.message);
  }
  EXPECT_THROW(TNode::CreateFromString("TT_Documents", QString(), QStringLiteral("<a><b></a>"), false), EXMLReadError);
}

// Each hostile document is refused in bounded time and memory: the check
// runs in a child under a memory limit far below what expansion would take.
TEST_F(NodesTest, HostileDocumentsAreRefused) {
  SKIP_WITHOUT_MEMORY_LIMIT();
  const QByteArray big(10000, 'x');
  QByteArray manyRefs, attrRefs;
  for (int i = 0; i < 20000; ++i) manyRefs += "&e;";
  for (int i = 0; i < 2000; ++i) attrRefs += "&e;";
  const QByteArray dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e \"" + big + "\">\n]>\n";
  QByteArray deep;
  for (int i = 0; i < 100000; ++i) deep += "<ns:Owner>";
  const QString entities = QStringLiteral("Недопустимый XML: документ объявляет сущности (ENTITY) (строка 3)");
  struct Case {
    const char* what;
    QByteArray bytes;
    QString message;  // the message contains it
  } cases[] = {
      {"text refs", dtd + "<ns:Owner><ns:FSRAR_ID>" + manyRefs + "</ns:FSRAR_ID></ns:Owner>", entities},
      {"attribute refs", dtd + "<ns:Owner a=\"" + attrRefs + "\"><ns:FSRAR_ID>1</ns:FSRAR_ID></ns:Owner>", entities},
      {"unused entity", "<!DOCTYPE r [<!ELEMENT r ANY>\n<!ENTITY e \"x\">]><ns:Owner/>",
       QStringLiteral("Недопустимый XML: документ объявляет сущности (ENTITY) (строка 2)")},
      {"parameter entity", "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT r ANY>\"> %p;]><ns:Owner/>",
       QStringLiteral("Недопустимый XML")},
      {"windows-1251 text refs",
       "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<!DOCTYPE r [\n<!ENTITY e \"" + big + "\">]><r>" +
           manyRefs + "</r>",
       entities},
      {"deep nesting", deep, QStringLiteral("Ошибка при создании объекта TT_Owner: ")},
  };
  for (const Case& c : cases) {
    const int rc = RunLimited(
        [&] {
          const QString msg = NodeError([&] { TNode::CreateFromBlob("TT_Owner", c.bytes, false, false); });
          return msg.isEmpty() ? 1 : msg.contains(c.message) ? 0 : 2;
        },
        64, 5);
    EXPECT_EQ(rc, 0) << c.what;
  }
  // A DTD without entity declarations is still read.
  EXPECT_EQ(TNode::CreateFromBlob("TT_Owner", "<!DOCTYPE r [<!ELEMENT r ANY>]><ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID></ns:Owner>",
                                  false, false)
                ->GetValue("FSRAR_ID"),
            QStringLiteral("1"));
  EXPECT_THROW(TNode::CreateFromString("TT_Plain", QString(), QStringLiteral("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"), false),
               EXMLReadError);
}

// libxml2 is quadratic in the attributes of one element: a flood of them,
// or of namespace declarations, is refused before it parses. Elements near
// the cap, and '=' in comments, CDATA, instructions and the DOCTYPE, still read.
TEST_F(NodesTest, AttributeFloodIsRefusedBeforeParsing) {
  auto attributes = [](const char* name, int n) {
    QByteArray b;
    b.reserve(qsizetype(n) * qsizetype(std::strlen(name) + 12));  // no copy at each append
    for (int i = 0; i < n; ++i) b += ' ' + QByteArray(name) + QByteArray::number(i) + "=\"1\"";
    return b;
  };
  const QByteArray body = "><ns:FSRAR_ID>1</ns:FSRAR_ID></ns:Owner>";
  const QString refused = QStringLiteral("Недопустимый XML: у элемента больше 256 атрибутов (строка 2)");
  struct Case {
    const char* what;
    QByteArray bytes;
    QString message;  // empty: the document reads
  } cases[] = {
      {"100,000 attributes", "<?xml version=\"1.0\"?>\n<ns:Owner" + attributes("a", 100000) + body, refused},
      {"100,000 namespaces", "<?xml version=\"1.0\"?>\n<ns:Owner" + attributes("xmlns:p", 100000) + body, refused},
      {"flood in a child", "<ns:Owner>\n<ns:FSRAR_ID" + attributes("a", 257) + ">1</ns:FSRAR_ID></ns:Owner>",
       refused},
      {"UTF-16", QByteArray("\xff\xfe", 2) + [&] {
         const QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<ns:Owner") +
                           QString::fromLatin1(attributes("a", 300)) + QString::fromLatin1(body);
         return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
       }(),
       refused},
      // U+3E3C is the bytes '<' and '>' in UTF-16LE: counted over the raw
      // bytes, every value would end the tag and no element would be over.
      {"UTF-16LE with '<' and '>' bytes in every value", QByteArray("\xff\xfe", 2) + [&] {
         QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<ns:Owner");
         for (int i = 0; i < 300; ++i) s += QStringLiteral(" a%1=\"\u3E3C\"").arg(i);
         s += QString::fromLatin1(body);
         return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
       }(),
       refused},
      // The count before the parse passes over the DOCTYPE: a quote in a
      // comment or an instruction of its internal subset hid what follows.
      {"quote in a comment of the internal subset",
       "<!DOCTYPE r [<!-- ' -->]>\n<ns:Owner" + attributes("a", 100000) + body, refused},
      {"quote in an instruction of the internal subset",
       "<!DOCTYPE r [<?pi \" ?><!ELEMENT r ANY>]>\n<ns:Owner" + attributes("a", 100000) + body, refused},
      {"UTF-16 with a quote in the internal subset", QByteArray("\xff\xfe", 2) + [&] {
         const QString s = QStringLiteral("<!DOCTYPE r [<!-- \" -->]>\n<ns:Owner") +
                           QString::fromLatin1(attributes("a", 300)) + QString::fromLatin1(body);
         return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
       }(),
       refused},
      // The same in UTF-16, whose text the count reads once decoded, and
      // comments the parser leaves with an error and goes on after: the
      // count sees each flood before libxml2 reads it.
      {"UTF-16, a quote in a DOCTYPE comment, 100,000 attributes", QByteArray("\xff\xfe", 2) + [&] {
         const QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE r [<!-- \" -->]>\n<ns:Owner") +
                           QString::fromLatin1(attributes("a", 100000)) + QString::fromLatin1(body);
         return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
       }(),
       refused},
      {"UTF-16BE without a byte order mark", [&] {
         const QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE r [<!-- ' -->]>\n<ns:Owner") +
                           QString::fromLatin1(attributes("a", 100000)) + QString::fromLatin1(body);
         QByteArray be;
         for (const QChar c : s) be += char(c.unicode() >> 8), be += char(c.unicode() & 0xff);
         return be;
       }(),
       refused},
      {"'>', '[' and '--' in a DOCTYPE comment, 200,000 attributes",
       "<!DOCTYPE r [<!-- [ > -- -->]>\n<ns:Owner" + attributes("a", 200000) + body, refused},
      {"'>', '--' and a quote in a DOCTYPE comment, 200,000 attributes",
       "<!DOCTYPE r [<!-- > -- ' -->]>\n<ns:Owner" + attributes("a", 200000) + body, refused},
      {"a declaration left without its '>'",
       "<!DOCTYPE r [<!ELEMENT r ANY\n<ns:Owner" + attributes("a", 100000) + body, refused},
      {"a comment left at a control character", "<ns:Owner>\n<!-- \x01 <ns:FSRAR_ID" + attributes("a", 100000) +
       ">1</ns:FSRAR_ID> --></ns:Owner>", refused},
      {"another encoding declared", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n<ns:Owner" + attributes("a", 300) + body,
       refused},
      {"256 attributes", "<ns:Owner" + attributes("a", 256) + body, QString()},
      {"UTF-16 that reads", QByteArray("\xfe\xff", 2) + [&] {
         const QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE r [<!-- \" -->]>\n<ns:Owner") +
                           QString::fromLatin1(attributes("a", 256)) + QString::fromLatin1(body);
         QByteArray be;
         for (const QChar c : s) be += char(c.unicode() >> 8), be += char(c.unicode() & 0xff);
         return be;
       }(),
       QString()},
      {"256 attributes after an internal subset",
       "<!DOCTYPE r [<!-- ' -->]>\n<ns:Owner" + attributes("a", 256) + body, QString()},
      {"'=' outside tags",
       "<?pi " + QByteArray(1000, '=') + "?><!DOCTYPE r [<!ELEMENT r ANY> <!-- ] > " + QByteArray(1000, '=') +
           " -->]><!-- " + QByteArray(1000, '=') + " --><ns:Owner a=\"" + QByteArray(1000, '=') +
           "\"><ns:FSRAR_ID><![CDATA[<a " + attributes("b", 1000) + "]]]>1</ns:FSRAR_ID></ns:Owner>",
       QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QElapsedTimer clock;
    clock.start();
    const QString msg = NodeError([&] { TNode::CreateFromBlob("TT_Owner", c.bytes, false, false); });
    EXPECT_LT(clock.elapsed(), 500);
    if (c.message.isEmpty())
      EXPECT_EQ(msg, QString());
    else
      EXPECT_EQ(msg, QStringLiteral("Ошибка при создании объекта TT_Owner: ") + c.message);
  }
  EXPECT_THROW(ReadXmlDocument("<r" + attributes("a", 100000) + "/>"), EXMLReadError);
}

TEST_F(NodesTest, EntityExpansionIsBounded) {
  QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
  for (int i = 2; i <= 9; ++i) {
    laughs += QStringLiteral("<!ENTITY lol%1 \"").arg(i).toUtf8();
    for (int j = 0; j < 10; ++j) laughs += QStringLiteral("&lol%1;").arg(i - 1).toUtf8();
    laughs += "\">\n";
  }
  laughs += "]>\n<ns:Owner a=\"&lol9;\"><ns:FSRAR_ID>&lol9;</ns:FSRAR_ID></ns:Owner>";
  const QString msg = NodeError([&] { TNode::CreateFromBlob("TT_Owner", laughs, false, false); });
  EXPECT_TRUE(msg.startsWith(QStringLiteral("Ошибка при создании объекта TT_Owner: "))) << msg.toStdString();
}

TEST_F(NodesTest, ExternalEntitiesAreNotRead) {
  QTemporaryDir dir;
  const QString secret = dir.filePath(QStringLiteral("secret.txt"));
  QFile f(secret);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("TOPSECRET");
  f.close();
  const QByteArray xxe = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://" + secret.toUtf8() +
                         "\">]><ns:Owner><ns:FSRAR_ID>x&xxe;y</ns:FSRAR_ID></ns:Owner>";
  try {
    auto n = TNode::CreateFromBlob("TT_Owner", xxe, false, false);
    EXPECT_FALSE(n->GetValue("FSRAR_ID").contains(QStringLiteral("TOPSECRET")));
  } catch (const ENodeException& e) {
    EXPECT_FALSE(e.Message().contains(QStringLiteral("TOPSECRET")));
  }
  const QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file://" + secret.toUtf8() +
                         "\"><ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID></ns:Owner>";
  EXPECT_EQ(TNode::CreateFromBlob("TT_Owner", dtd, false, false)->GetValue("FSRAR_ID"), QStringLiteral("1"));
}

TEST_F(NodesTest, WrapTagReadsAFragment) {
  auto n = TNode::CreateFromString("TT_Plain", QStringLiteral("wb:Transport"),
                                   QStringLiteral("<a>1</a><b>2</b>"), false);
  EXPECT_EQ(n->Name, QStringLiteral("wb:Transport"));
  RegisterNodeChildByName(QStringLiteral("TT_Wrap"), QStringLiteral("a"), TNodeClass(), true);
  RegisterNodeChild("TT_Wrap", QStringLiteral("B"), TNodeClass(), true);
  auto w = TNode::CreateFromString("TT_Wrap", QStringLiteral("wb:Transport"), QStringLiteral("<a>1</a><b>2</b>"), false);
  EXPECT_EQ(w->ElemNames.Items(), (QStringList{QStringLiteral("a"), QStringLiteral("B")}));
  EXPECT_EQ(w->ElemValues.Items(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(NodesTest, DuplicateRegistrationFilesTwoEntries) {
  RegisterNodeAttributesByName(QStringLiteral("TT_Dup"), {QStringLiteral("a"), QStringLiteral("a")});
  auto n = TNode::CreateFromString("TT_Dup", QString(), QStringLiteral("<r a=\"1\"/>"), false);
  EXPECT_EQ(n->AttrNames.Count(), 2);
  EXPECT_FALSE(RegisterNodeSchema("test_waybill", {{"TT_Dup", {Attr("z")}}}));
  EXPECT_EQ(NodeAttrInfos(QStringLiteral("TT_Dup")).size(), 2u);
}

TEST_F(NodesTest, WriteBackRoundTrips) {
  auto first = TNode::CreateFromBlob("TT_Documents", ReadFixture(QStringLiteral("waybill_utf8.xml")), false, false);
  const QString xml = first->ToXml();
  auto second = TNode::CreateFromString("TT_Documents", QString(), xml, false);
  EXPECT_TRUE(second->TreeValid()) << second->GetErrors().toStdString();
  EXPECT_EQ(Diff(*first, *second), QString());
  EXPECT_EQ(second->ToXml(), xml);
}

// A plain node with the given child names.
std::unique_ptr<TNode> WithChildren(const QStringList& names) {
  auto n = std::make_unique<TNode>();
  n->Name = QStringLiteral("root");
  for (const QString& name : names) {
    auto c = std::make_unique<TNode>();
    c->Name = name;
    n->AddNode(std::move(c));
  }
  return n;
}

TEST(NodeNavigation, FindNodeTakesTheLastMatch) {
  auto n = WithChildren({QStringLiteral("ns:A"), QStringLiteral("a")});
  auto grandchild = std::make_unique<TNode>();
  grandchild->Name = QStringLiteral("B");
  TNode* g = n->Children[0]->AddNode(std::move(grandchild));
  EXPECT_EQ(n->FindNode("A/B"), nullptr);  // the second A decides
  EXPECT_EQ(n->FindNode("A"), n->Children[1].get());
  n->Children.pop_back();
  EXPECT_EQ(n->FindNode("x:a/b"), g);
  EXPECT_EQ(n->FindNode("A/B/"), g);
  EXPECT_EQ(n->FindNode("A/C"), nullptr);
}

TEST(NodeNavigation, ValuesAndCounts) {
  auto n = WithChildren({QStringLiteral("Only"), QStringLiteral("Both")});
  n->AddAttribute(QStringLiteral("ns:Both"), QStringLiteral("attr"));
  n->AddElement(QStringLiteral("Both"), QStringLiteral("elem"));
  n->AddElement(QStringLiteral("Both"), QStringLiteral("second"));
  EXPECT_EQ(n->GetValue("BOTH"), QStringLiteral("attr"));
  EXPECT_EQ(n->GetValue("Only"), QString());
  EXPECT_EQ(n->CountNodes("Both"), 3);  // child + two elements, attribute not counted
  EXPECT_TRUE(n->HasNode("only"));
  EXPECT_FALSE(n->HasNode("missing"));

  n->SetValue(QStringLiteral("Both"), QStringLiteral("changed"));
  EXPECT_EQ(n->AttrValues.Items(), QStringList{QStringLiteral("changed")});
  n->SetValueOrDelete(QStringLiteral("Both"), QString(), true);
  EXPECT_EQ(n->AttrValues.Items(), QStringList{QString()});  // attributes stay
  n->AddElement(QStringLiteral("El"), QStringLiteral("1"));
  n->SetValueOrDelete(QStringLiteral("x:el"), QString(), true);
  EXPECT_EQ(n->ElemNames.IndexOf(QStringLiteral("El")), -1);
  n->SetValueOrDelete(QStringLiteral("Unknown"), QString(), true);
  EXPECT_EQ(n->ElemNames.IndexOf(QStringLiteral("Unknown")), -1);
  n->SetValue(QStringLiteral("New"), QString());
  EXPECT_EQ(n->ElemNames.At(n->ElemNames.Count() - 1), QStringLiteral("New"));
}

// GetValue reads one name: a path reads nothing, and the tests' hook makes
// the test that hands one in fail, so no such call stays unseen.
TEST(NodeNavigation, GetValueGivenAPathFailsTheTest) {
  auto n = WithChildren({QStringLiteral("Inner")});
  n->Children[0]->AddElement(QStringLiteral("Value"), QStringLiteral("1"));
  QString read = QStringLiteral("?");
  EXPECT_NONFATAL_FAILURE(read = n->GetValue(QStringLiteral("Inner/Value")), "GetValue was given a path: Inner/Value");
  EXPECT_EQ(read, QString());
}

TEST(NodeNavigation, IteratorWalksConsecutiveSiblings) {
  struct Case {
    QStringList children;
    bool backwards;
    QList<int> visited;
  } cases[] = {
      {{"A", "B", "A"}, false, {0}},
      {{"A", "A", "B"}, false, {0, 1}},
      {{"B", "A", "A"}, false, {1, 2}},
      {{"A", "B", "A", "A"}, true, {3, 2}},
      {{"B"}, false, {}},
      {{}, true, {}},
  };
  for (const Case& c : cases) {
    auto n = WithChildren(c.children);
    TNodeIterator it = n->GetIterator(QStringLiteral("a"));
    QList<int> visited;
    while (c.backwards ? it.Prev() : it.Next()) visited << it.Index();
    EXPECT_EQ(visited, c.visited) << c.children.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(it.Current(), nullptr);
    EXPECT_FALSE(it.Next());  // stays ended
    EXPECT_EQ(it.GetValue(QStringLiteral("x")), QString());
  }
}

TEST(NodeNavigation, FindByValue) {
  auto n = WithChildren({QStringLiteral("Pos"), QStringLiteral("Pos"), QStringLiteral("Other")});
  n->Children[0]->AddElement(QStringLiteral("Code"), QStringLiteral("X:001"));
  auto product = std::make_unique<TNode>();
  product->Name = QStringLiteral("Product");
  product->AddElement(QStringLiteral("AlcCode"), QStringLiteral("abc"));
  n->Children[1]->AddNode(std::move(product));
  n->Children[2]->AddElement(QStringLiteral("Code"), QStringLiteral("001"));
  TNodeIterator it = n->GetIterator(QStringLiteral("Pos"));
  EXPECT_EQ(it.FindByValue(QStringLiteral("Code"), QStringLiteral("001")), n->Children[0].get());
  EXPECT_EQ(it.FindByValue(QStringLiteral("Product/AlcCode"), QStringLiteral("ABC")), n->Children[1].get());
  EXPECT_EQ(it.FindByValue(QStringLiteral("Product/AlcCode"), QStringLiteral("abd")), nullptr);
  EXPECT_EQ(it.Index(), -1);  // not moved
  ASSERT_TRUE(it.Next());
  it.SetValue(QStringLiteral("Code"), QStringLiteral("002"));
  EXPECT_EQ(n->Children[0]->GetValue(QStringLiteral("Code")), QStringLiteral("002"));
  ASSERT_TRUE(it.Next());
  EXPECT_NE(it.FindNode(QStringLiteral("Product")), nullptr);
  TNodeIterator inner = it.GetIterator(QStringLiteral("Product"));
  EXPECT_TRUE(inner.Next());
}

TEST(NodeEditing, DeleteNodesAndCopies) {
  auto n = WithChildren({QStringLiteral("K"), QStringLiteral("D"), QStringLiteral("x:d"),
                         QStringLiteral("D"), QStringLiteral("L")});
  n->AddElement(QStringLiteral("D"), QStringLiteral("kept"));
  n->DeleteNodes(QStringLiteral("d"));
  ASSERT_EQ(n->Children.size(), 2u);
  EXPECT_EQ(n->Children[0]->Name, QStringLiteral("K"));
  EXPECT_EQ(n->Children[1]->Name, QStringLiteral("L"));
  EXPECT_EQ(n->GetValue(QStringLiteral("D")), QStringLiteral("kept"));

  RegisterTestNodes();
  auto tree = TNode::CreateFromString("TT_Deep1", QString(), QStringLiteral("<L1 a=\"1\"><L2><L3><Must>v</Must></L3></L2></L1>"), false);
  auto copy = TNode::CreateCopy(*tree);
  EXPECT_EQ(Diff(*tree, *copy), QString());
  EXPECT_EQ(copy->ClassName(), QStringLiteral("TNode"));
  EXPECT_EQ(copy->Children[0]->Parent(), nullptr);
  copy->Children[0]->Children[0]->SetValid(false);
  EXPECT_TRUE(copy->TreeValid());
  EXPECT_FALSE(copy->Children[0]->Children[0]->TreeValid());
  TNode* renamed = copy->AddCopy(*tree->Children[0], QStringLiteral("New"));
  EXPECT_EQ(renamed->Name, QStringLiteral("New"));
  EXPECT_EQ(renamed->Children[0]->Name, QStringLiteral("L3"));
}

TEST(NodeWriting, ToXmlLayoutDigitsAndEscaping) {
  TNode n;
  n.Name = QStringLiteral("wb:Position2");
  n.Text = QStringLiteral("never written");
  n.AddAttribute(QStringLiteral("id1"), QStringLiteral("a\"b"));
  n.AddElement(QStringLiteral("pref:Name1"), QStringLiteral("Tom & Jerry <&amp;> 'x'"));
  n.AddElement(QStringLiteral("Empty"), QString());
  auto child = std::make_unique<TNode>();
  child->Name = QStringLiteral("In3ner");
  child->AddElement(QStringLiteral("v"), QStringLiteral("1"));
  n.AddNode(std::move(child));
  EXPECT_EQ(n.ToXml(QString(), true),
            QStringLiteral("<wb:Position id1=\"a&quot;b\">\r\n"
                           "  <pref:Name1>Tom &amp; Jerry &lt;&amp;amp;&gt; &apos;x&apos;</pref:Name1>\r\n"
                           "  <Empty></Empty>\r\n"
                           "  <Inner>\r\n"
                           "    <v>1</v>\r\n"
                           "</Inner>\r\n"
                           "</wb:Position>"));
  EXPECT_TRUE(n.ToXml(QStringLiteral("Given9")).startsWith(QStringLiteral("<Given9 ")));
  EXPECT_TRUE(n.ToXml().contains(QStringLiteral("<In3ner>")));
}

}  // namespace
