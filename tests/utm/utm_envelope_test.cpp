// The envelope of outgoing EGAIS documents, against golden files.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <QBuffer>
#include <QFile>

#include "core/myxmlwrite.h"
#include "core/nodes.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_envelope.h"

namespace {

// This id is also inside the golden files, since each envelope is written with it and compared in
// full. Changing it means changing those files too.
const QString kFsrarId = QStringLiteral("030000194005");

QByteArray Golden(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  // The failure isn't fatal: reading the unopened file gives an empty array, and the comparison in
  // the caller fails as well.
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no golden file " << name.toStdString();
  return f.readAll();
}

// The tests save documents whose last nodes are still open and expect complete XML, so they rely
// on SaveToStream to write the closing tags that are due.
QByteArray Saved(TXMLWrite& xml) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  xml.SaveToStream(buffer);
  return buffer.data();
}

// Lines of the first difference, for a readable failure.
std::string FirstDifference(const QByteArray& a, const QByteArray& b) {
  // Splitting at the line feed leaves the carriage return on each line, so a difference in line
  // ends alone is found too.
  const QList<QByteArray> x = a.split('\n'), y = b.split('\n');
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    const QByteArray l = i < x.size() ? x[i] : "<none>", r = i < y.size() ? y[i] : "<none>";
    if (l != r) return "line " + std::to_string(i + 1) + ":\n" + l.toStdString() + "\n" + r.toStdString();
  }
  return "";
}

}  // namespace

TEST(UtmEnvelope, OutgoingDocumentsMatchTheirGoldenFiles) {
  // Must come before the documents are read back, as CreateFromBlob finds the node classes by
  // name.
  RegisterUtmWaybillNodes();
  RegisterUtmRegisterNodes();

  TXMLWrite query(QStringLiteral("utf-8"));
  // The envelope is left open inside ns:Document, so the node written next becomes the document
  // itself.
  OpenUtmEnvelope(query, QStringLiteral("QueryRests_v2"), kFsrarId);
  query.WriteNode(QStringLiteral("ns:QueryRests_v2"), QString());

  TXMLWrite act(QStringLiteral("utf-8"));
  OpenUtmEnvelope(act, QStringLiteral("WayBillAct_v4"), kFsrarId);
  act.OpenNode("ns:WayBillAct_v4");
  act.OpenNode("wa:Header");
  act.WriteNode("wa:IsAccept", "Differences");
  act.WriteNode("wa:ACTNUMBER", "ТН-0042");
  act.WriteNode("wa:ActDate", "2024-03-05");
  act.WriteNode("wa:WBRegId", "TTN-0123456789");
  // The ampersand and the angle brackets must be escaped in the file and come back unchanged when
  // it is read at the end of this test.
  act.WriteNode("wa:Note", "Недостача & бой <2 шт.>");
  act.Close("wa:Header");
  act.OpenNode("wa:Content");
  act.OpenNode("wa:Position");
  act.WriteNode("wa:Identity", "1");
  act.WriteNode("wa:InformF2RegId", "FB-000000098765432");
  act.WriteNode("wa:RealQuantity", "2.0000");
  act.OpenNode("wa:MarkInfo");
  act.WriteNode("ce:amc", "22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002");
  // Ends wa:MarkInfo along with the position; the second position carries no mark list.
  act.Close("wa:Position");
  act.OpenNode("wa:Position");
  act.WriteNode("wa:Identity", "2");
  act.WriteNode("wa:InformF2RegId", "FB-000000098765433");
  act.WriteNode("wa:RealQuantity", "12.5000");
  act.Close("wa:Content");
  act.OpenNode("wa:Transport");
  // Transport, the act and the envelope stay open here and are closed when the document is saved.
  act.WriteNode("wa:ChangeOwnership", "NotChange");

  TXMLWrite tts(QStringLiteral("utf-8"));
  OpenUtmEnvelope(tts, QStringLiteral("TransferToShop"), kFsrarId);
  tts.OpenNode("ns:TransferToShop");
  tts.WriteNode("tts:Identity", "tts-17");
  tts.OpenNode("tts:Header");
  tts.WriteNode("tts:TransferNumber", "17");
  tts.WriteNode("tts:TransferDate", "2024-03-05");
  // An empty value still writes its element, and the golden file has to contain it.
  tts.WriteNode("tts:Note", "");
  tts.Close("tts:Header");
  tts.OpenNode("tts:Content");
  tts.OpenNode("tts:Position");
  tts.WriteNode("tts:Identity", "1");
  tts.WriteNode("tts:ProductCode", "0000000000054321");
  tts.WriteNode("tts:Quantity", "7.0000");
  tts.OpenNode("tts:InformF2");
  tts.WriteNode("pref:F2RegId", "FB-000000098765434");

  const struct {
    const char* golden;
    TXMLWrite* xml;
    const char* cls;  // the class the sent document reads back as, if any
  } cases[] = {
      {"golden_query_rests_v2.xml", &query, nullptr},
      {"golden_waybillact_v4.xml", &act, "TN_ACT_V4"},
      {"golden_transfer_to_shop.xml", &tts, "TN_TTS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const QByteArray written = Saved(*c.xml);
    const QByteArray golden = Golden(c.golden);
    // Not fatal, so the reading check and the other documents still run after a mismatch.
    // FirstDifference is worked out only when the comparison fails.
    EXPECT_EQ(written, golden) << FirstDifference(written, golden);
    if (c.cls) {
      // A document can match its golden file and still not suit the class that reads it;
      // CreateFromBlob reports that by throwing.
      EXPECT_NO_THROW(TNode::CreateFromBlob(c.cls, written, false, false));
    }
  }
  auto tree = TNode::CreateFromBlob("TN_ACT_V4", Golden("golden_waybillact_v4.xml"), false, false);
  // The path starts below the root, so ns:Documents isn't named in it.
  EXPECT_EQ(tree->FindNode("ns:Document/ns:WayBillAct_v4/wa:Header")->GetValue("wa:Note"),
            "Недостача & бой <2 шт.>");
}

// Every document type we send gets a well-formed envelope in the
// regulator's namespaces; a type we never send is refused.
TEST(UtmEnvelope, EveryOutgoingTypeHasItsDeclarations) {
  const QString base = QString::fromLatin1(kEgaisNamespaceBase);
  // Spelled out in full here, because the loop below builds its expected values from the same
  // constant as the code and wouldn't notice a wrong base.
  EXPECT_EQ(EgaisNamespace("WB_DOC_SINGLE_01"), "http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01");
  const struct {
    const char* type;
    const char* version;
    const char* lastDeclaration;  // name=value of the type's own last one
  } types[] = {
      {"QueryAP", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryAP_v2", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryRests_v2", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryRestsShop_v2", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryForm2History", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryWriteOffCheque", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryHistoryRestShop", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryRestBCode", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryNATTN", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryResendDoc", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryClients_v2", "1.0", "xmlns:qp=QueryParameters"},
      {"QueryFormF1", "1.0", "xmlns:qf=QueryFormF1F2"},
      {"QueryFormF2", "1.0", "xmlns:qf=QueryFormF1F2"},
      {"QueryBarcode", "1.0", "xmlns:ce=CommonEnum"},
      {"QueryFilter", "1.0", "xmlns=QueryFilter"},
      {"WayBillAct", "1.0", "xmlns:wa=ActTTNSingle"},
      {"WayBillAct_v2", "1.0", "xmlns:wa=ActTTNSingle_v2"},
      {"WayBillAct_v3", "1.0", "xmlns:ce=CommonV3"},
      {"WayBillAct_v4", "1.0", "xmlns:ce=CommonV3"},
      {"WayBill_v2", "1.0", "xmlns:wb=TTNSingle_v2"},
      {"WayBill_v3", "1.0", "xmlns:ce=CommonV3"},
      {"WayBill_v4", "1.0", "xmlns:ce=CommonV3"},
      {"TransferToShop", "1.0", "xmlns:tts=TransferToShop"},
      {"TransferFromShop", "1.0", "xmlns:tfs=TransferFromShop"},
      {"ActWriteOffShop_v2", "2.0", "xmlns:ce=CommonEnum"},
      {"ActChargeOnShop_v2", "2.0", "xmlns:ce=CommonEnum"},
      {"ActWriteOff_v3", "1.0", "xmlns:ce=CommonV3"},
      {"ActFixBarCode", "1.0", "xmlns:ce=CommonV3"},
      {"ActUnFixBarCode", "1.0", "xmlns:ce=CommonV3"},
      {"RequestRepealWB", "1.0", "xmlns:qp=RequestRepealWB"},
      {"RequestRepealAWO", "1.0", "xmlns:qp=RequestRepealAWO"},
      {"InfoVersionTTN", "1.0", "xmlns:qp=InfoVersionTTN"},
      {"ConfirmTicket", "1.0", "xmlns:wt=ConfirmTicket"},
      {"ConfirmRepealWB", "1.0", "xmlns:wt=ConfirmRepealWB"},
  };
  for (const auto& t : types) {
    SCOPED_TRACE(t.type);
    QStringList names, values;
    ASSERT_TRUE(UtmEnvelopeAttributes(t.type, names, values));
    ASSERT_EQ(names.size(), values.size());
    EXPECT_EQ(names.value(0), "Version");
    EXPECT_EQ(values.value(0), t.version);
    const QString type = QString::fromLatin1(t.type);
    // Three kinds of declarations: the two Transfer types have xs in place of xsi, QueryFilter has
    // neither, and the rest have xsi.
    const bool plain = type != "QueryFilter" && !type.startsWith("Transfer");
    EXPECT_EQ(names.contains("xmlns:xsi"), plain);
    EXPECT_EQ(names.contains("xmlns:xs"), type.startsWith("Transfer"));
    const QString last = QString::fromLatin1(t.lastDeclaration);
    EXPECT_EQ(names.last() + "=" + values.last(), last.section('=', 0, 0) + "=" + base + "/" + last.section('=', 1));

    TXMLWrite xml(QStringLiteral("utf-8"));
    OpenUtmEnvelope(xml, type, kFsrarId);
    xml.WriteNode("ns:" + type, QString());
    const QByteArray bytes = Saved(xml);
    TXmlDoc doc;
    ASSERT_NO_THROW(doc = ReadXmlDocument(bytes));
    // The root belongs to doc and is valid only as long as doc lives.
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    // Fatal, because the next line reads through this pointer; it is null when the root's prefix
    // has no declaration.
    ASSERT_TRUE(root->ns);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), "http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01");
    // The writer's layout: a one-line element at its container's indentation.
    EXPECT_TRUE(bytes.endsWith("\r\n  <ns:Owner>\r\n  <ns:FSRAR_ID>030000194005</ns:FSRAR_ID>\r\n  </ns:Owner>\r\n"
                               "  <ns:Document>\r\n  <ns:" + type.toLatin1() + "/>\r\n  </ns:Document>\r\n"
                               "</ns:Documents>\r\n"));
  }
  QStringList names, values;
  EXPECT_FALSE(UtmEnvelopeAttributes("Cheque", names, values));
  TXMLWrite xml(QStringLiteral("utf-8"));
  // Caught by hand and not with EXPECT_THROW, so that the text can be checked too. WayBill is
  // refused although its versions v2 to v4 are in the table: the name has to match in full.
  try {
    OpenUtmEnvelope(xml, "WayBill", kFsrarId);
    ADD_FAILURE() << "a type we never send was written";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Неизвестный тип документа ЕГАИС: WayBill");
  }
  // The type is refused before any node is opened, so the writer isn't left with half an envelope.
  EXPECT_EQ(xml.Stack().Count(), 0);
}

// The regulator refuses an empty list of marks and an empty mark: a key
// without marks writes no list at all.
TEST(UtmEnvelope, MarkListsAreNeverEmpty) {
  // A mark made only of blanks counts as empty. Empty marks are dropped one by one, and the list
  // element is written only if at least one mark remains.
  const struct {
    const char* what;
    QStringList marks;
    QStringList lines;  // what is written inside the position, unindented
  } cases[] = {
      {"no marks", {}, {}},
      {"only empty marks", {"", "  "}, {}},
      {"marks with an empty one", {"M1", "", "M2"},
       {"<wa:MarkInfo>", "<ce:amc>M1</ce:amc>", "<ce:amc>M2</ce:amc>", "</wa:MarkInfo>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TXMLWrite xml(QStringLiteral("utf-8"));
    xml.OpenNode("wa:Position");
    WriteMarkList(xml, "wa:MarkInfo", "ce:amc", c.marks);
    xml.Close("wa:Position");
    QStringList lines;  // without the declaration and the position's own lines
    for (const QByteArray& line : xml.Lines()) lines << QString::fromUtf8(line).trimmed();
    // Skips the declaration and the opening line in front and the closing line at the end. For the
    // row with M1 and M2 there are 7 lines, so 7 - 3 = 4 are taken, starting from the third.
    EXPECT_EQ(lines.mid(2, lines.size() - 3), c.lines);
  }
}
