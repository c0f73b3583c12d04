// The streamed build: nodes handed over as their elements end, dropped or
// kept, and the same guards as the whole build.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "core/nodes_read.h"
#include "support/limited_run.h"

namespace {

using namespace nodeschema;

void RegisterStreamNodes() {
  RegisterNodeSchema("test_node_stream", {
      {"TS_Root", {Child("Head", "TS_Head"), ChildOpt("List", "TS_List")}},
      {"TS_Head", {Attr("Name")}},
      {"TS_List", {ChildOpt("Item", "TS_Item")}},
      {"TS_Item", {Attr("Id"), ChildOpt("Row", "TS_Row")}},
      {"TS_Row", {Attr("N")}},
  });
}

const QByteArray kFile =
    "<?xml version=\"1.0\"?>\n<Root><List><Item Id=\"1\"><Row N=\"1\"/><Row N=\"2\"/></Item><Item Id=\"2\"/>"
    "<Item Id=\"3\"><Row N=\"3\"/></Item></List><Head Name=\"h\"/></Root>";

// The message of the read error a build raises, empty when none.
template <typename F>
QString ReadError(F build) {
  try {
    build();
  } catch (const EXMLReadError& e) {
    return e.Message();
  }
  return QString();
}

}  // namespace

TEST(NodeStream, NodesAreHandedOverInOrderAndDroppedOrKept) {
  RegisterStreamNodes();
  QStringList seen;
  auto root = StreamNodeTree(TNodeClass("TS_Root"), kFile, false, 2, [&](TNode& n) {
    seen << n.GetValue("Id") + ":" + QString::number(n.Children.size());
    return n.GetValue("Id") == "2" ? TNodeFate::Keep : TNodeFate::Drop;
  });
  EXPECT_EQ(seen, (QStringList{"1:2", "2:0", "3:1"}));
  ASSERT_TRUE(root->TreeValid()) << root->GetErrors().toStdString();
  TNode* list = root->FindNode("List");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Children.size(), 1u);
  EXPECT_EQ(list->Children[0]->GetValue("Id"), "2");
  EXPECT_EQ(root->FindNode("Head")->GetValue("Name"), "h");  // after the list: the parse went on
  // An invalid node kept shows in the root's errors.
  QByteArray bad = kFile;
  bad.replace("<Row N=\"3\"/>", "<Row/>");
  root = StreamNodeTree(TNodeClass("TS_Root"), bad, false, 2,
                        [](TNode& n) { return n.TreeValid() ? TNodeFate::Drop : TNodeFate::Keep; });
  EXPECT_FALSE(root->TreeValid());
  EXPECT_EQ(root->GetErrors(), "Не найден обязательный атрибут N\r\n");
}

TEST(NodeStream, AnExceptionOfFateStopsTheParseAndIsRaised) {
  RegisterStreamNodes();
  int calls = 0;
  EXPECT_THROW(StreamNodeTree(TNodeClass("TS_Root"), kFile, false, 2,
                              [&](TNode&) -> TNodeFate {
                                if (++calls == 2) throw std::runtime_error("stop");
                                return TNodeFate::Drop;
                              }),
               std::runtime_error);
  EXPECT_EQ(calls, 2);
  // A parse error is the parse's, whatever fate did before it (worded by the
  // reader in pieces: "Premature end of data").
  QByteArray cut = kFile;
  cut.chop(20);
  EXPECT_FALSE(ReadError([&] {
                 StreamNodeTree(TNodeClass("TS_Root"), cut, false, 2, [](TNode&) { return TNodeFate::Drop; });
               }).isEmpty());
}

// The streamed build reads in pieces; its guards refuse what the whole
// build refuses, with the same message, in bounded memory.
TEST(NodeStream, HostileDocumentsAreRefusedAsByTheWholeBuild) {
  SKIP_WITHOUT_MEMORY_LIMIT();
  RegisterStreamNodes();
  auto attributes = [](int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i) b += " a" + QByteArray::number(i) + "=\"1\"";
    return b;
  };
  auto utf16 = [](const QByteArray& latin1) {
    const QString s = QString::fromLatin1(latin1);
    return QByteArray("\xff\xfe", 2) + QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
  };
  QByteArray refs, deep;
  for (int i = 0; i < 20000; ++i) refs += "&e;";
  for (int i = 0; i < 100000; ++i) deep += "<Root>";
  const QByteArray dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e \"" + QByteArray(10000, 'x') + "\">\n]>\n";
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"entity references", dtd + "<Root><Head Name=\"" + refs + "\"/></Root>"},
      {"deep nesting", deep},
      {"attribute flood", "<?xml version=\"1.0\"?>\n<Root" + attributes(100000) + "/>"},
      {"flood after a quote in the internal subset", "<!DOCTYPE r [<!-- ' -->]>\n<Root" + attributes(100000) + "/>"},
      {"UTF-16 flood after a quote in the internal subset",
       utf16("<!DOCTYPE r [<!-- \" -->]>\n<Root" + attributes(300) + "/>")},
  };
  for (const auto& c : cases) {
    const QString whole = ReadError([&] { BuildNodeTree(TNodeClass("TS_Root"), c.bytes, false); });
    ASSERT_FALSE(whole.isEmpty()) << c.what;
    const int rc = RunLimited(
        [&] {
          const QString streamed = ReadError([&] {
            StreamNodeTree(TNodeClass("TS_Root"), c.bytes, false, 2, [](TNode&) { return TNodeFate::Drop; });
          });
          return streamed == whole ? 0 : 1;
        },
        64, 10);
    EXPECT_EQ(rc, 0) << c.what << ": " << whole.toStdString();
  }
  // What the whole build reads, the streamed one reads: 256 attributes after
  // an internal subset, and the same file in UTF-16.
  for (const QByteArray& bytes : {"<!DOCTYPE r [<!-- ' -->]>\n<Root><Head Name=\"h\"" + attributes(255) + "/></Root>",
                                  utf16(kFile.mid(kFile.indexOf('\n') + 1))}) {
    auto root = StreamNodeTree(TNodeClass("TS_Root"), bytes, false, 2, [](TNode&) { return TNodeFate::Drop; });
    EXPECT_EQ(root->FindNode("Head")->GetValue("Name"), "h");
  }
}
