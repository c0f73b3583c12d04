// The node classes of the EGAIS documents: fixtures of each document family
// read back by path, the rules of required nodes, the box tree and its depth
// cap, and the registry as a whole.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <functional>

#include "core/nodes.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"

namespace {

// Classes are looked up by name when a document is parsed, so this has to run before the first
// Parse. SetUp calls it for each test, which means the registration is repeated within one
// process.
void RegisterAllUtmNodes() {
  RegisterUtmEnvelopeNodes();
  RegisterUtmNodes();
  RegisterUtmCommonNodes();
  RegisterUtmWaybillNodes();
  RegisterUtmRegisterNodes();
  RegisterUtmReplyNodes();
}

class UtmNodes : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAllUtmNodes(); }
};

// A file that cannot be opened is recorded as a failure but does not stop the test; the caller
// then goes on with empty bytes.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// cls names the class of the root element, and the classes below it follow from its registration.
// A document that breaks the rules throws ENodeException, which ParseError turns into text.
std::unique_ptr<TNode> Parse(const char* cls, const QByteArray& xml) {
  return TNode::CreateFromBlob(cls, xml, false, false);
}

// The error text of a document that fails, empty for a valid one.
QString ParseError(const char* cls, const QByteArray& xml) {
  // Only ENodeException is turned into text. An exception of another type passes through and fails
  // the test, so it cannot be mistaken for a document error.
  try {
    Parse(cls, xml);
    return QString();
  } catch (const ENodeException& e) {
    return e.Message();
  }
}

// The value of name in the node at path (the last match at each step); an
// empty name gives the node's own text.
QString ValueAt(const TNode& root, const QString& path, const QString& name) {
  const TNode* n = path.isEmpty() ? &root : root.FindNode(path);
  // A wrong path yields a text that no fixture value equals, so the comparison fails and shows the
  // path instead of following a null pointer.
  if (!n) return QStringLiteral("<no node %1>").arg(path);
  return name.isEmpty() ? n->Text : n->GetValue(name);
}

// Class names and values of a tree, without the element names as written.
QString Shape(const TNode& n) {
  // Values are joined by position and children follow inside the brackets: a node A with text t,
  // attribute 1, element value 2 and an empty child B gives "A[t@1|2B[]]". Element names are left
  // out on purpose, since the spellings compared differ in prefix or case.
  QString s = n.ClassName() + QLatin1Char('[') + n.Text;
  for (int i = 0; i < n.AttrValues.Count(); ++i) s += QLatin1Char('@') + n.AttrValues.At(i);
  for (int i = 0; i < n.ElemValues.Count(); ++i) s += QLatin1Char('|') + n.ElemValues.At(i);
  for (const auto& c : n.Children) s += Shape(*c);
  return s + QLatin1Char(']');
}

// One expected value: name is looked up in the node at path, where an empty path means the root.
// The strings are UTF-8 and are converted when compared.
struct TCheck {
  const char* path;
  const char* name;
  const char* value;
};

const char* const kWb = "ns:Document/ns:WayBill_v4";
// Shared by the three spellings of the waybill. Paths and names are written with the registered
// prefixes even where the file uses others or upper case, so the same table passes only if the
// reader maps each spelling to the registered names.
const std::vector<TCheck> kWaybillChecks = {
    {"ns:Owner", "ns:FSRAR_ID", "030000194005"},
    {kWb, "wb:Identity", "7c1d2e"},
    {"ns:Document/ns:WayBill_v4/wb:Header", "wb:NUMBER", "ТН-0042"},
    {"ns:Document/ns:WayBill_v4/wb:Header", "wb:Note", "Хрупкое & стекло"},
    {"ns:Document/ns:WayBill_v4/wb:Header/wb:Transport", "wb:TRANSPORT_REGNUMBER", "А123ВС77"},
    {"ns:Document/ns:WayBill_v4/wb:Header/wb:Shipper/oref:UL", "oref:FullName", "ООО \"Винный склад\""},
    {"ns:Document/ns:WayBill_v4/wb:Header/wb:Consignee/oref:UL/oref:address", "oref:RegionCode", "50"},
    // The last position wins a path.
    {"ns:Document/ns:WayBill_v4/wb:Content/wb:Position", "wb:Quantity", "12.5000"},
    {"ns:Document/ns:WayBill_v4/wb:Content/wb:Position/wb:Product/pref:Producer/oref:FO/oref:address",
     "oref:Country", "276"},
    {"ns:Document/ns:WayBill_v4/wb:Content/wb:Position/wb:InformF2/ce:MarkInfo/ce:boxpos", "ce:boxnumber",
     "10000000000000000000000007"},
};

}  // namespace

TEST_F(UtmNodes, FixturesReadBackByPath) {
  // Each entry names a fixture, the root class to parse it with and the values to find. An
  // expected "" stands for a value that is there to be asked for but empty in the document, as
  // with wbr:BottlingDate and the bottle's ean.
  const struct {
    const char* file;
    const char* cls;
    std::vector<TCheck> checks;
  } cases[] = {
      {"waybill_v4.xml", "TN_TTN_V4", kWaybillChecks},
      {"waybill_v4_prefixes.xml", "TN_TTN_V4", kWaybillChecks},
      {"waybill_v4_upper.xml", "TN_TTN_V4", kWaybillChecks},
      {"ticket.xml",
       "TN_TICKET",
       {{"ns:Document/ns:Ticket", "tc:DocType", "WayBillAct_v4"},
        {"ns:Document/ns:Ticket", "tc:TransportId", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"},
        {"ns:Document/ns:Ticket/tc:OperationResult", "tc:OperationResult", "Accepted"},
        {"ns:Document/ns:Ticket/tc:OperationResult", "tc:OperationComment",
         "Акт подтверждения для накладной TTN-0123456789 проведён"}}},
      {"form2reginfo.xml",
       "TN_FORM2",
       {{"ns:Document/ns:TTNInformF2Reg/wbr:Header", "wbr:WBRegId", "TTN-0123456789"},
        {"ns:Document/ns:TTNInformF2Reg/wbr:Header", "wbr:EGAISFixDate", "2024-03-02"},
        {"ns:Document/ns:TTNInformF2Reg/wbr:Header/wbr:Consignee/oref:FL", "oref:INN", "500100000004"},
        {"ns:Document/ns:TTNInformF2Reg/wbr:Content/wbr:Position", "wbr:InformF2RegId", "FB-000000098765433"},
        {"ns:Document/ns:TTNInformF2Reg/wbr:Content/wbr:Position", "wbr:BottlingDate", ""}}},
      {"reply_rests_v2.xml",
       "TN_RESTS",
       {{"ns:Document/ns:ReplyRests_v2", "rst:RestsDate", "2024-03-05T09:00:00.123"},
        {"ns:Document/ns:ReplyRests_v2/rst:Products/rst:StockPosition", "rst:InformF2RegId", "FB-000000098765433"},
        {"ns:Document/ns:ReplyRests_v2/rst:Products/rst:StockPosition/rst:Product/pref:Producer/oref:TS",
         "oref:TSNUM", "190000001"}}},
      {"reply_rests_shop_v2.xml",
       "TN_RESTS",
       {{"ns:Document/ns:ReplyRestsShop_v2", "rst:RestsDate", "2024-03-05T09:30:00"},
        {"ns:Document/ns:ReplyRestsShop_v2/rst:Products/rst:ShopPosition", "rst:Quantity", "7"},
        {"ns:Document/ns:ReplyRestsShop_v2/rst:Products/rst:ShopPosition/rst:Product", "pref:AlcCode",
         "0000000000054321"}}},
      {"cheque.xml",
       "TN_CHEQUE",
       {{"", "name", "ООО \"Магазин у дома\""},
        {"", "datetime", "0503241015"},
        {"Bottle", "price", "1290.00"},
        {"Bottle", "ean", ""},
        {"nopdf", "bname", "Пиво светлое"},
        {"nopdf", "alc", "4.5"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::unique_ptr<TNode> tree;
    // The tree is declared outside the macro because it is assigned inside it. A failed parse ends
    // the test here, since the checks below dereference the tree.
    ASSERT_NO_THROW(tree = Parse(c.cls, Fixture(c.file)));
    for (const TCheck& k : c.checks)
      EXPECT_EQ(ValueAt(*tree, k.path, k.name), QString::fromUtf8(k.value)) << k.path << " " << k.name;
  }
  // Only one of the three rests replies is present; readers test which.
  auto shop = Parse("TN_RESTS", Fixture("reply_rests_shop_v2.xml"));
  // The parse accepts a document that holds just one of the replies, so a reader cannot count on a
  // given one and has to ask with HasNode first.
  EXPECT_FALSE(shop->FindNode("ns:Document")->HasNode("ns:ReplyRests_v2"));
  EXPECT_FALSE(shop->FindNode("ns:Document")->HasNode("ns:ReplyRests"));
}

// Each family's fixture with one line cut out fails, naming what is missing.
TEST_F(UtmNodes, FixturesMissingARequiredPartNameIt) {
  // A null cut uses the fixture as it stands, because ticket_no_doctype.xml already lacks its
  // element. A null message means that the document must still parse after the cut.
  const struct {
    const char* file;
    const char* cls;
    const char* cut;  // the line holding this is removed
    const char* message;
  } cases[] = {
      {"ticket_no_doctype.xml", "TN_TICKET", nullptr, "Не найден обязательный узел tc:DocType"},
      {"waybill_v4.xml", "TN_TTN_V4", "<wb:FARegId>FA-000000012345679", "Не найден обязательный узел wb:FARegId"},
      {"waybill_v4_upper.xml", "TN_TTN_V4", "<WB:PRICE>350.50", "Не найден обязательный узел wb:Price"},
      {"waybill_v4.xml", "TN_TTN_V4", "<oref:RegionCode>33", "Не найден обязательный узел oref:RegionCode"},
      {"form2reginfo.xml", "TN_FORM2", "<wbr:WBRegId>", "Не найден обязательный узел wbr:WBRegId"},
      {"reply_rests_v2.xml", "TN_RESTS", "<rst:InformF1RegId>FA-000000012345678",
       "Не найден обязательный узел rst:InformF1RegId"},
      {"reply_rests_shop_v2.xml", "TN_RESTS", "<rst:RestsDate>", "Не найден обязательный узел rst:RestsDate"},
      {"cheque.xml", "TN_CHEQUE", "<nopdf ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    QByteArray xml = Fixture(c.file);
    if (c.cut) {
      QList<QByteArray> lines = xml.split('\n');
      const auto n = lines.size();
      lines.removeIf([&](const QByteArray& l) { return l.contains(c.cut); });
      // Exactly one line must go. A cut text that matched nothing would test a complete document,
      // and one that matched two would remove more than the part named. That is why some cuts
      // include a value, such as FA-000000012345679, to pick a single position.
      ASSERT_EQ(lines.size(), n - 1);
      xml = lines.join('\n');
    }
    const QString error = ParseError(c.cls, xml);
    if (!c.message) {
      EXPECT_EQ(error, "");  // the cheque's nopdf items are optional
      continue;
    }
    // The message opens with the class asked for at the root, also when the missing part lies deep
    // inside. The name reported is the registered one: cutting <WB:PRICE> from the upper-case file
    // is reported as wb:Price.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ошибка при создании объекта ") + c.cls + ": ")) << error.toStdString();
    // The line break after the name is part of the check, so that a longer name starting with the
    // same letters does not pass.
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.message) + "\r\n")) << error.toStdString();
  }
  // A cheque attribute is matched exactly, case included.
  QByteArray cheque = Fixture("cheque.xml");
  // Unlike the elements of the upper-case waybill, attributes are not matched regardless of case,
  // so KASSA leaves kassa missing.
  cheque.replace(" kassa=", " KASSA=");
  EXPECT_TRUE(ParseError("TN_CHEQUE", cheque).contains("Не найден обязательный атрибут kassa"));
}

// Other prefixes or upper case must lead to the same classes, values and order as the plain
// spelling. The rest of the test walks that plain tree down to the marks and the nested boxes.
TEST_F(UtmNodes, WaybillSpellingsBuildOneTreeWithMarksInBoxes) {
  const auto plain = Parse("TN_TTN_V4", Fixture("waybill_v4.xml"));
  for (const char* other : {"waybill_v4_prefixes.xml", "waybill_v4_upper.xml"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(Shape(*Parse("TN_TTN_V4", Fixture(other))), Shape(*plain));
  }

  // Marks per box of the first position, in document order, trimmed: a
  // peer may wrap one in blanks.
  const QByteArray mark2 = "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002";
  // The angle brackets are part of the text replaced, so only an element whose whole content is
  // this mark gets wrapped in blanks, and not one that merely contains it.
  const auto wrapped =
      Parse("TN_TTN_V4", Fixture("waybill_v4.xml").replace(">" + mark2 + "<", ">\n      " + mark2 + "\n    <"));
  TNode* content = wrapped->FindNode("ns:Document/ns:WayBill_v4/wb:Content");
  ASSERT_NE(content, nullptr);
  TNodeIterator pos = content->GetIterator("wb:Position");
  // An iterator stands before its first node until Next is called. After this call pos is the
  // first position, whereas a path through FindNode would lead to the last.
  ASSERT_TRUE(pos.Next());
  EXPECT_EQ(pos.FindNode("wb:Product")->ClassName(), "TN_PRODUCT_V2");
  QStringList boxes;
  QList<int> lengths;
  TNodeIterator box = pos.FindNode("wb:InformF2/ce:MarkInfo")->GetIterator("ce:boxpos");
  while (box.Next()) {
    QString line = box.GetValue("ce:boxnumber") + ":";
    TNodeIterator amc = box.FindNode("ce:amclist")->GetIterator("ce:amc");
    while (amc.Next()) {
      EXPECT_EQ(amc.Current()->ClassName(), "TN_TTN_V3.Amc");
      // The last three characters are enough to tell the marks of this fixture apart: 001, 002 and
      // KCQ.
      line += amc.Current()->Text.right(3) + ",";
      lengths << amc.Current()->Text.size();
    }
    boxes << line;
  }
  EXPECT_EQ(boxes, QStringList({"10000000000000000000000001:001,002,", "10000000000000000000000002:KCQ,"}));
  // The second length proves the trimming: the mark was wrapped in line breaks and blanks above
  // and must still measure 68 characters.
  EXPECT_EQ(lengths, QList<int>({68, 68, 150}));

  // The box tree: a pallet holding a box that holds a pack, and a second box.
  const TNode* tree = pos.FindNode("wb:boxInfo/wb:boxtree");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(ValueAt(*tree, "ce:boxnum", ""), "20000000000000000000000001");
  // Child 0 is the box number and child 1 the first nested box. The index is needed because
  // FindNode("ce:bl") would return the second box, the last of the two.
  const TNode* level2 = tree->Children[1].get();
  const TNode* level3 = level2->FindNode("ce:bl");
  ASSERT_NE(level3, nullptr);
  // All levels share one class that refers to itself, which is what lets boxes nest without a
  // fixed number of levels.
  for (const TNode* n : {tree, level2, level3}) EXPECT_EQ(n->ClassName(), "TN_TTN_V3.Boxtree");
  EXPECT_EQ(ValueAt(*level2, "ce:boxnum", ""), "10000000000000000000000001");
  EXPECT_EQ(ValueAt(*level3, "ce:boxnum", ""), "30000000000000000000000001");
  EXPECT_EQ(level3->CountNodes("ce:bl"), 0);
  // Only direct children count: the pallet has two boxes, and the pack inside the first of them is
  // not added.
  EXPECT_EQ(tree->CountNodes("ce:bl"), 2);
}

namespace {

// A small document of any family: the envelope with every prefix declared.
QByteArray Doc(const QString& inner) {
  // Each prefix p is declared as xmlns:p="urn:p"; a prefix used but not declared would make the
  // XML invalid before any rule of required nodes is reached. The owner is included because the
  // envelope requires it, so that a failing case fails for its own reason.
  QString x = QStringLiteral("<ns:Documents");
  for (const char* p : {"ns", "wb", "ce", "wa", "wt", "qp", "tc", "awr", "ainp", "pref", "oref", "rst", "rap", "rc"})
    x += QStringLiteral(" xmlns:%1=\"urn:%1\"").arg(QLatin1String(p));
  x += QStringLiteral("><ns:Owner><ns:FSRAR_ID>1</ns:FSRAR_ID></ns:Owner><ns:Document>") + inner +
       QStringLiteral("</ns:Document></ns:Documents>");
  return x.toUtf8();
}

// A waybill with a single position that parses when both arguments are empty. informF2 goes inside
// wb:InformF2 after the registration id, and boxInfo goes after that element, so a case adds just
// the part it is about.
QString WaybillV3(const QString& informF2, const QString& boxInfo = QString()) {
  return QStringLiteral(
             "<ns:WayBill_v3><wb:Header><wb:Type>WBInvoiceFromMe</wb:Type><wb:NUMBER>1</wb:NUMBER>"
             "<wb:Date>2024-03-01</wb:Date><wb:ShippingDate>2024-03-01</wb:ShippingDate>"
             "<wb:Shipper/><wb:Consignee/></wb:Header><wb:Content><wb:Position><wb:Identity>1</wb:Identity>"
             "<wb:Product><pref:UnitType>Packed</pref:UnitType><pref:FullName>В</pref:FullName>"
             "<pref:AlcCode>1</pref:AlcCode><pref:ProductVCode>200</pref:ProductVCode><pref:Producer/></wb:Product>"
             "<wb:Quantity>1</wb:Quantity><wb:Price>1</wb:Price><wb:FARegId>FA-1</wb:FARegId>"
             "<wb:InformF2><ce:F2RegId>FB-1</ce:F2RegId>") +
         informF2 + QStringLiteral("</wb:InformF2>") + boxInfo +
         QStringLiteral("</wb:Position></wb:Content></ns:WayBill_v3>");
}

// The header is complete, so only content decides whether the act is valid. Both arguments go in
// with one arg call, so a percent sign and digit inside content would not be taken for a
// placeholder.
QString Act(const char* element, const QString& content) {
  return QStringLiteral("<ns:%1><wa:Header><wa:IsAccept>Accepted</wa:IsAccept><wa:ACTNUMBER>1</wa:ACTNUMBER>"
                        "<wa:ActDate>2024-03-01</wa:ActDate><wa:WBRegId>TTN-1</wa:WBRegId></wa:Header>%2</ns:%1>")
      .arg(QLatin1String(element), content);
}

// Serves several kinds of acts: number names the element that holds the act's number, which
// differs between them. Both type elements are written each time, and valid cases show that the
// one an act does not use is ignored.
QString Header(const char* prefix, const char* number) {
  return QStringLiteral("<%1:Header><%1:%2>1</%1:%2><%1:ActDate>2024-03-01</%1:ActDate>"
                        "<%1:TypeWriteOff>Порча</%1:TypeWriteOff><%1:TypeChargeOn>Пересортица</%1:TypeChargeOn>"
                        "<%1:Note/></%1:Header>")
      .arg(QLatin1String(prefix), QLatin1String(number));
}

// An empty product leaves a position with just its identity and quantity, which the table below
// expects to be valid.
QString ChargeOnPosition(const QString& product) {
  return QStringLiteral("<ns:ActChargeOnShop_v2><ainp:Identity>1</ainp:Identity>") + Header("ainp", "Number") +
         QStringLiteral("<ainp:Content><ainp:Position><ainp:Identity>1</ainp:Identity>") + product +
         QStringLiteral("<ainp:Quantity>2</ainp:Quantity></ainp:Position></ainp:Content></ns:ActChargeOnShop_v2>");
}

// The fourth letter of the element tells the kinds apart: the W of ActWriteOff_v3 selects
// ActNumber, while the F of ActFixBarCode and the U of ActUnFixBarCode select Number. A new act
// whose name has a W in that place would get ActNumber too.
QString MarkAct(const char* element, const QString& position) {
  return QStringLiteral("<ns:%1><awr:Identity>1</awr:Identity>").arg(QLatin1String(element)) +
         Header("awr", element[3] == 'W' ? "ActNumber" : "Number") +
         QStringLiteral("<awr:Content><awr:Position><awr:Identity>1</awr:Identity>%2</awr:Position></awr:Content></ns:%1>")
             .arg(QLatin1String(element), position);
}

// The sections of an inventory may be empty but not absent: three of them are written in any case,
// and withSurplus decides about the fourth. Element names here carry no prefix and are partly
// Cyrillic, so the text has to be encoded as UTF-8.
QByteArray Invent(bool withSurplus) {
  QString x = QStringLiteral("<Inv><Document><Header><consistent>1</consistent><Note/></Header>"
                             "<Реально><Position><Identity>1</Identity><Alccode>1</Alccode><Quantity>1</Quantity>"
                             "<MarkCodeInfo><amc>M</amc></MarkCodeInfo></Position></Реально><ЕГАИС/><Недостача/>");
  if (withSurplus) x += QStringLiteral("<Излишки/>");
  return (x + QStringLiteral("</Document></Inv>")).toUtf8();
}

}  // namespace

// What is required and what is not, family by family.
TEST_F(UtmNodes, RequiredAndOptionalParts) {
  const QString rests = QStringLiteral("<rst:RestsDate>2024-03-01</rst:RestsDate><rst:Products/>");
  // Neighbouring cases mark where the families differ. Acts of versions 2 to 4 may lack their
  // content but the first version may not. An empty mark list is accepted in a write-off but
  // refused in a fixation, and a mark list may hold beer codes in ce:ms in place of ce:amc. The
  // receipt without url and sign shows that missing parts are gathered into one message rather
  // than reported one at a time.
  const struct {
    const char* name;
    const char* cls;
    QByteArray xml;
    const char* error;  // empty: valid
  } cases[] = {
      {"waybill without marks", "TN_TTN_V3", Doc(WaybillV3("")), ""},
      {"box without mark list", "TN_TTN_V3",
       Doc(WaybillV3("<ce:MarkInfo><ce:boxpos><ce:boxnumber>1</ce:boxnumber></ce:boxpos></ce:MarkInfo>")), ""},
      {"empty mark list", "TN_TTN_V3",
       Doc(WaybillV3("<ce:MarkInfo><ce:boxpos><ce:amclist/></ce:boxpos></ce:MarkInfo>")),
       "Не найден обязательный узел ce:amc или ce:ms"},
      {"beer codes in a mark list", "TN_TTN_V3",
       Doc(WaybillV3("<ce:MarkInfo><ce:boxpos><ce:amclist><ce:ms>0104607012345678215aB</ce:ms>"
                     "<ce:ms>0104607012345678215cD</ce:ms></ce:amclist></ce:boxpos></ce:MarkInfo>")),
       ""},
      {"box tree without number", "TN_TTN_V3",
       Doc(WaybillV3("", "<wb:boxInfo><wb:boxtree><ce:bl/></wb:boxtree></wb:boxInfo>")),
       "Не найден обязательный узел ce:boxnum"},
      {"act v3 without content", "TN_ACT_V3", Doc(Act("WayBillAct_v3", "")), ""},
      {"act v4 without content", "TN_ACT_V4", Doc(Act("WayBillAct_v4", "")), ""},
      {"act v2 without content", "TN_ACT_V2", Doc(Act("WayBillAct_v2", "")), ""},
      {"act v1 without content", "TN_ACT", Doc(Act("WayBillAct", "")), "Не найден обязательный узел wa:Content"},
      {"act v4 with marks", "TN_ACT_V4",
       Doc(Act("WayBillAct_v4", "<wa:Content><wa:Position><wa:Identity>1</wa:Identity><wa:InformF2RegId>FB-1"
                                "</wa:InformF2RegId><wa:RealQuantity>1</wa:RealQuantity><wa:MarkInfo/></wa:Position>"
                                "</wa:Content>")),
       "Не найден обязательный узел ce:amc или ce:ms"},
      {"act v4 with beer codes", "TN_ACT_V4",
       Doc(Act("WayBillAct_v4", "<wa:Content><wa:Position><wa:Identity>1</wa:Identity><wa:InformF2RegId>FB-1"
                                "</wa:InformF2RegId><wa:RealQuantity>1</wa:RealQuantity><wa:MarkInfo><ce:ms>B1"
                                "</ce:ms></wa:MarkInfo></wa:Position></wa:Content>")),
       ""},
      {"confirmation of an act without note", "TN_CONFIRM_TICKET",
       Doc("<ns:ConfirmTicket><wt:Header><wt:IsConfirm>Accepted</wt:IsConfirm><wt:TicketNumber>1</wt:TicketNumber>"
           "<wt:TicketDate>2024-03-01</wt:TicketDate><wt:WBRegId>TTN-1</wt:WBRegId></wt:Header></ns:ConfirmTicket>"),
       ""},
      {"answer to a repeal without note", "TN_confirm_repeal",
       Doc("<ns:ConfirmRepealWB><wt:Header><wt:IsConfirm>Accepted</wt:IsConfirm><wt:ConfirmNumber>1"
           "</wt:ConfirmNumber><wt:ConfirmDate>2024-03-01</wt:ConfirmDate><wt:WBRegId>TTN-1</wt:WBRegId>"
           "</wt:Header></ns:ConfirmRepealWB>"),
       ""},
      {"receipt with an extra element", "TN_Receipt", "<A><url>u</url><sign>s</sign><ver>2</ver><x>1</x></A>", ""},
      {"receipt without sign", "TN_Receipt", "<A><url>u</url><ver>2</ver></A>", "Не найден обязательный узел sign"},
      {"receipt without url and sign: both named", "TN_Receipt", "<A><ver>2</ver></A>",
       "Не найден обязательный узел url\r\nНе найден обязательный узел sign"},
      {"charge-on by alccode", "TN_ACS", Doc(ChargeOnPosition("<Alccode>0123</Alccode>")), ""},
      {"charge-on without product", "TN_ACS", Doc(ChargeOnPosition("")), ""},
      {"write-off v3, marks empty", "TN_AWRv3",
       Doc(MarkAct("ActWriteOff_v3", "<awr:Quantity>1</awr:Quantity><awr:InformF1F2><awr:InformF2><pref:F2RegId>FB-1"
                                     "</pref:F2RegId></awr:InformF2></awr:InformF1F2><awr:MarkCodeInfo/>")),
       ""},
      {"fixation, marks empty", "TN_FBC",
       Doc(MarkAct("ActFixBarCode", "<awr:Inform2RegId>FB-1</awr:Inform2RegId><awr:MarkInfo/>")),
       "Не найден обязательный узел ce:amc"},
      {"fixation of beer codes", "TN_FBC",
       Doc(MarkAct("ActFixBarCode", "<awr:Inform2RegId>FB-1</awr:Inform2RegId><awr:MarkInfo><ce:ms>B1</ce:ms>"
                                    "</awr:MarkInfo>")),
       ""},
      {"release of marks", "TN_UFBC",
       Doc(MarkAct("ActUnFixBarCode", "<awr:Inform2RegId>FB-1</awr:Inform2RegId><awr:MarkInfo><ce:amc>M</ce:amc>"
                                      "</awr:MarkInfo>")),
       ""},
      {"inventory", "TN_Invent", Invent(true), ""},
      {"inventory without surplus", "TN_Invent", Invent(false), "Не найден обязательный узел Излишки"},
      {"cheque without items", "TN_CHEQUE",
       "<Cheque inn=\"1\" kpp=\"2\" address=\"a\" name=\"n\" kassa=\"k\" shift=\"1\" number=\"1\" datetime=\"d\"/>", ""},
      {"bottle without barcode", "TN_CHEQUE",
       "<Cheque inn=\"1\" kpp=\"2\" address=\"a\" name=\"n\" kassa=\"k\" shift=\"1\" number=\"1\" datetime=\"d\">"
       "<Bottle price=\"1\"/></Cheque>",
       "Не найден обязательный атрибут barcode"},
      {"cheque INN", "TN_CHEQUE",
       "<Cheque INN=\"1\" kpp=\"2\" address=\"a\" name=\"n\" kassa=\"k\" shift=\"1\" number=\"1\" datetime=\"d\"/>",
       "Не найден обязательный атрибут inn"},
      {"rests reply of none of the three", "TN_RESTS", Doc(""), ""},
      {"rests without positions", "TN_RESTS", Doc("<ns:ReplyRests_v2>" + rests + "</ns:ReplyRests_v2>"), ""},
      {"rests without products", "TN_RESTS",
       Doc("<ns:ReplyRestsShop_v2><rst:RestsDate>1</rst:RestsDate></ns:ReplyRestsShop_v2>"),
       "Не найден обязательный узел rst:Products"},
      {"marks left: beer codes", "TN_RestBCode",
       Doc("<ns:ReplyRestBCode><rst:RestsDate>2024-03-01</rst:RestsDate><rst:MarkInfo><ce:ms>B1</ce:ms>"
           "<ce:ms>B2</ce:ms></rst:MarkInfo></ns:ReplyRestBCode>"),
       ""},
      {"clients: nothing found", "TN_client_v2", Doc("<ns:ReplyClient_v2><rc:Clients/></ns:ReplyClient_v2>"), ""},
      {"marks left: none", "TN_RestBCode",
       Doc("<ns:ReplyRestBCode><rst:RestsDate>2024-03-01</rst:RestsDate></ns:ReplyRestBCode>"), ""},
      {"products: neither reply", "TN_AP", Doc(""), ""},
      {"products v2 without list", "TN_AP", Doc("<ns:ReplyAP_v2/>"), "Не найден обязательный узел rap:Products"},
      {"ticket without owner", "TN_TICKET", "<ns:Documents xmlns:ns=\"urn:ns\"><ns:Document/></ns:Documents>",
       "Не найден обязательный узел ns:Owner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString error = ParseError(c.cls, c.xml);
    // The first character decides: an empty expected text means that the document must parse
    // without an error. Otherwise the text only has to occur in the message, so the class name in
    // front of it is not checked here.
    if (!*c.error)
      EXPECT_EQ(error, "");
    else
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
  }
}

// A value element is read with the text of elements nested in it: "2024-", "03" and "-01" are put
// together, and the blanks and line breaks around the result are removed. Elements inside the text
// must not cut the value short.
TEST_F(UtmNodes, SimpleElementKeepsTheWholeTextOfNestedElements) {
  auto tree = Parse("TN_RestBCode", Doc("<ns:ReplyRestBCode><rst:RestsDate>\n 2024-<b>03</b>-01 \n</rst:RestsDate>"
                                        "<rst:MarkInfo><ce:amc> M1 </ce:amc><ce:amc>M2</ce:amc></rst:MarkInfo>"
                                        "</ns:ReplyRestBCode>"));
  EXPECT_EQ(ValueAt(*tree, "ns:Document/ns:ReplyRestBCode", "rst:RestsDate"), "2024-03-01");
  EXPECT_EQ(tree->FindNode("ns:Document/ns:ReplyRestBCode/rst:MarkInfo")->CountNodes("ce:amc"), 2);
  // Two marks lie under this path and the last match wins, so M2 is returned rather than the first
  // mark.
  EXPECT_EQ(ValueAt(*tree, "ns:Document/ns:ReplyRestBCode/rst:MarkInfo/ce:amc", ""), "M2");
}

namespace {

// The waybill fixture with its box tree replaced by boxes nested levels deep.
QByteArray WaybillWithNestedBoxes(int levels) {
  QByteArray xml = Fixture("waybill_v4.xml");
  // Both searches take the first match, so the tree of the first position is the one replaced. The
  // end is moved past the closing tag, because otherwise that tag would remain next to the one in
  // the new tree.
  const qsizetype from = xml.indexOf("<wb:boxtree>");
  const qsizetype to = xml.indexOf("</wb:boxtree>") + qsizetype(strlen("</wb:boxtree>"));
  // The outermost box is the boxtree element and counts as level 1, so levels of 3 writes boxes 0,
  // 1 and 2 with two ce:bl elements. The new tree contains no line breaks, which keeps the line
  // number in the error the same for any depth.
  QByteArray tree = "<wb:boxtree><ce:boxnum>0</ce:boxnum>";
  for (int i = 1; i < levels; ++i) tree += "<ce:bl><ce:boxnum>" + QByteArray::number(i) + "</ce:boxnum>";
  for (int i = 1; i < levels; ++i) tree += "</ce:bl>";
  tree += "</wb:boxtree>";
  return xml.replace(from, to - from, tree);
}

}  // namespace

// The box tree is recursive; the reader's depth cap bounds it.
TEST_F(UtmNodes, BoxTreeDepthIsCappedByTheReader) {
  // Documents, Document, WayBill_v4, Content, Position, boxInfo: boxtree is
  // on level 7 and its numbers one level below each box.
  auto deep = Parse("TN_TTN_V4", WaybillWithNestedBoxes(249));
  const TNode* content = deep->FindNode("ns:Document/ns:WayBill_v4/wb:Content");
  ASSERT_NE(content, nullptr);
  // The first child is the position whose tree was replaced; FindNode would lead to the last
  // position and its own boxes.
  const TNode* box = content->Children[0]->FindNode("wb:boxInfo/wb:boxtree");
  int levels = 0;
  // Each box holds at most one further box, so following ce:bl visits every level once and ends
  // with null at the innermost.
  for (; box; box = box->FindNode("ce:bl")) {
    ++levels;
    ASSERT_EQ(box->ClassName(), "TN_TTN_V3.Boxtree");
  }
  // The 249th box lies on level 7 + 248 = 255 and its number on level 256, which is the deepest
  // level allowed. One more box puts its number on level 257.
  EXPECT_EQ(levels, 249);

  const QString error = ParseError("TN_TTN_V4", WaybillWithNestedBoxes(250));
  // The expected text stops before the line number, which depends on the layout of the fixture.
  EXPECT_TRUE(error.startsWith("Ошибка при создании объекта TN_TTN_V4: Недопустимый XML: вложенность элементов "
                               "больше 256 уровней (строка "))
      << error.toStdString();
  // The same message, line included, for a far deeper document: reading ends at the first element
  // beyond the cap, so the rest of the nesting costs no recursion.
  EXPECT_EQ(ParseError("TN_TTN_V4", WaybillWithNestedBoxes(100000)), error);

  // The cap in levels of elements, whatever the document.
  const auto nested = [](int depth) { return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth); };
  // Checks the cap on both sides without any node class: 256 nested elements are read and 257
  // throw. The exception here is the reader's own EXMLReadError, while through Parse the same
  // fault arrives as an ENodeException.
  EXPECT_NO_THROW(ReadXmlDocument(nested(256)));
  EXPECT_THROW(ReadXmlDocument(nested(257)), EXMLReadError);
}

// Every class that a registered class refers to is registered too, and the
// unit registers exactly the classes of the documents.
TEST_F(UtmNodes, EveryReferencedClassIsDeclared) {
  // The classes a document can start with. A new document class has to be added here, because the
  // walk below reaches only what these names and the extra roots refer to.
  const QStringList documents = {
      "TN_TTN", "TN_TTN_V2", "TN_TTN_V3", "TN_TTN_V4", "TN_FORMB", "TN_FORM2", "TN_ACT", "TN_ACT_V2", "TN_ACT_V3",
      "TN_ACT_V4", "TN_CONFIRM_TICKET", "TN_repeal", "TN_confirm_repeal", "TN_TICKET", "TN_TTS", "TN_TFS", "TN_ACS",
      "TN_AWR", "TN_AWRv2", "TN_AWRv3", "TN_FBC", "TN_UFBC", "TN_Invent", "TN_CHEQUE", "TN_PARTNER", "TN_client_v2",
      "TN_AP", "TN_RESTS", "TN_REPLY_FORMA", "TN_REPLY_FORMB", "TN_REPLY_FORM1", "TN_REPLY_FORM2",
      "TN_FORM2_HISTORY", "TN_NATTN", "TN_BARCODE", "TN_History_shop", "TN_RestBCode", "TN_QueryFilter",
      "TN_ReplyFilter", "TN_WriteOffCheque"};
  // Roots that no document refers to: the module's own answers.
  QStringList roots = documents;
  roots << "TN_Receipt" << "TN_utm_error" << "TN_Reply" << "TN_ADDRESS" << "TN_TRANSPORT";
  // Classes that hold nothing but their own text, mostly marks. They are listed by name so that
  // any other class without children and attributes is reported instead of being taken for one of
  // these.
  const QSet<QString> textOnly = {"TN_TTN_V3.Amc",    "TN_TTN_V3.BoxNum",  "TN_ACT_V3.Amc",  "TN_AWRv3.AMC",
                                  "TN_FBC.AMC",       "TN_UFBC.AMC",       "TN_Invent.AMC",  "TN_RestBCode.Amc",
                                  "TN_QueryFilter.bc", "TN_ReplyFilter.bc"};
  QSet<QString> seen;
  // A std::function, because the lambda has to call itself by name. It goes down from a class to
  // the classes of its children.
  std::function<void(const QString&)> walk = [&](const QString& cls) {
    // Also what ends the walk: the box tree refers to its own class and would otherwise be
    // followed forever. Classes shared by several documents are checked and counted once.
    if (seen.contains(cls)) return;
    seen.insert(cls);
    const auto children = NodeChildInfos(cls);
    if (children.empty() && NodeAttrInfos(cls).empty()) {
      EXPECT_TRUE(textOnly.contains(cls)) << "no fields: " << cls.toStdString();
    }
    // Children without a class are plain values and lead no further.
    for (const TNodeInfo& c : children)
      if (!c.NodeClass.IsNone()) walk(c.NodeClass.Name());
  };
  for (const QString& r : roots) walk(r);
  // The number of different classes reached from all roots together. Adding or dropping a class,
  // or a reference that was the only way to one, changes it, so the figure has to be updated along
  // with such a change.
  EXPECT_EQ(seen.size(), 253);
}
