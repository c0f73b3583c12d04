// Loading a folder of saved waybill files: every version, bad files, files
// for unknown FSRAR ids, and a second run of the same folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/datamodule.h"
#include "core/imported_file.h"
#include "services/show_messages.h"
#include "shell/ttn_import.h"
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// A missing fixture marks the test as failed but does not stop it: the read then gives empty bytes
// and the caller carries on with them.
QByteArray Fixture(const QString& name) {
  QFile f(FixturePath(QStringLiteral("egais/") + name));
  if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "no fixture " << name.toStdString();
  return f.readAll();
}

// Format 2 or 3 from the format-4 fixture: the same parties, no transport.
QByteArray Waybill(int version, const QByteArray& number, const QByteArray& consignee) {
  QByteArray x = Fixture(QStringLiteral("waybill_v4.xml"));
  // sizeof counts the terminating zero, hence the minus one. The removal runs through the closing
  // tag, so no stray end tag is left to break the XML.
  const qsizetype from = x.indexOf("<wb:Transport>"), to = x.indexOf("</wb:Transport>");
  x.remove(from, to + qsizetype(sizeof "</wb:Transport>") - 1 - from);
  if (version == 2) {
    // The cut starts at the opening tag and stops before the closing one, so putting the opening
    // tag back leaves a well-formed element with no positions.
    const qsizetype c = x.indexOf("<wb:Content>"), e = x.indexOf("</wb:Content>");
    x.replace(c, e - c, "<wb:Content>");
  }
  x.replace("ТН-0042", number);
  // Matching the whole element changes only a party registered under this id; the same digits
  // inside another element stay as they are.
  x.replace("<oref:ClientRegId>030000194005</oref:ClientRegId>", "<oref:ClientRegId>" + consignee + "</oref:ClientRegId>");
  return x.replace("WayBill_v4", "WayBill_v" + QByteArray::number(version));
}

// Built from scratch instead of from the fixture. The consignee id is also written as the
// document's owner, and both parties share one INN and KPP, so only the FSRAR id and the name tell
// them apart.
QByteArray WaybillV1(const QByteArray& number, const QByteArray& consignee) {
  auto party = [](const QByteArray& id, const QByteArray& name) {
    return "<oref:INN>7701000001</oref:INN><oref:KPP>770101001</oref:KPP><oref:ClientRegId>" + id +
           "</oref:ClientRegId><oref:FullName>" + name +
           "</oref:FullName><oref:address><oref:Country>643</oref:Country>"
           "<oref:description>г. Москва</oref:description></oref:address>";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<ns:Documents Version=\"1.0\" xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" "
         "xmlns:oref=\"http://fsrar.ru/WEGAIS/ClientRef\" xmlns:wb=\"http://fsrar.ru/WEGAIS/TTNSingle\">"
         "<ns:Owner><ns:FSRAR_ID>" + consignee + "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:WayBill>"
         "<wb:Identity>v1-" + number + "</wb:Identity><wb:Header><wb:NUMBER>" + number +
         "</wb:NUMBER><wb:Date>2015-06-01</wb:Date><wb:ShippingDate>2015-06-01</wb:ShippingDate>"
         "<wb:Type>WBInvoiceFromMe</wb:Type><wb:UnitType>Packed</wb:UnitType>"
         "<wb:Shipper>" + party("010000000101", "ООО Склад") + "</wb:Shipper>"
         "<wb:Consignee>" + party(consignee, "ООО Магазин") + "</wb:Consignee>"
         "<wb:Transport/></wb:Header><wb:Content/></ns:WayBill></ns:Document></ns:Documents>";
}

// Gives each test a database with two organisations and one division, plus an empty input folder.
// The three FSRAR ids inserted here are the ones an import can resolve.
class TtnImport : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUtmEnvelopeNodes();
    RegisterUtmWaybillNodes();
    // Messages left by an earlier test could otherwise satisfy Logged.
    ClearMessages();
    dm->ExecSQL("INSERT INTO org(id,name,inn,fsrar_id) VALUES(1,'Магазин','5001000002','030000194005')", false);
    dm->ExecSQL("INSERT INTO org(id,name,inn,fsrar_id) VALUES(2,'Кафе','5001000003','030000000777')", false);
    // The division belongs to organisation 1, so a waybill for 030000000555 is expected with org 1
    // and podr 5.
    dm->ExecSQL("INSERT INTO podr(id,org,name,fsrar_id) VALUES(5,1,'Склад','030000000555')", true);
    folder = p.Folder() + QStringLiteral("in");
    QDir().mkpath(folder);
  }
  void TearDown() override { ClearMessages(); }

  // Returns the full path, which the expected messages begin with. The data is flushed when f is
  // destroyed on return.
  QString Put(const QString& name, const QByteArray& bytes) {
    QFile f(folder + QLatin1Char('/') + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // One line per stored waybill, as org|podr|inout|num|file. A NULL podr becomes an empty field,
  // and the url is cut to its file name because the folder differs between runs.
  QStringList Rows() {
    QStringList out;
    TQueryPtr q = dm->OpenSQL("SELECT org, ifnull(podr,''), inout, num, url FROM utm_ttn ORDER BY num");
    for (; !q->Eof(); q->Next())
      out << QStringList{q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsString(),
                         q->Field(3).AsString(), QFileInfo(q->Field(4).AsString()).fileName()}
                 .join(QLatin1Char('|'));
    return out;
  }
  // Matches a substring, so a caller need not know what else the message line holds.
  bool Logged(const QString& part) const {
    for (const QString& line : MessageList())
      if (line.contains(part)) return true;
    return false;
  }

  // Members are constructed in this order and destroyed in reverse, so this one outlives utm.
  TTestProgram p;
  QString folder;
  TUTM utm;
};

TEST_F(TtnImport, FolderOfEveryVersionWithBadFilesLoadsEachWaybillOnce) {
  Put(QStringLiteral("a3.xml"), Waybill(3, "N3", "030000194005"));
  Put(QStringLiteral("b2.xml"), Waybill(2, "N2", "030000000555"));
  Put(QStringLiteral("c1v2.xml"), WaybillV1("N1", "030000000777"));
  Put(QStringLiteral("d4.xml"), Fixture(QStringLiteral("waybill_v4.xml")));
  Put(QStringLiteral("dup.xml"), Waybill(3, "N3", "030000194005"));
  const QString broken = Put(QStringLiteral("broken.xml"), "<ns:Documents><ns:Document>");
  // This id is in neither org nor podr, so the file parses but has no recipient to be stored
  // under.
  const QString foreign = Put(QStringLiteral("foreign.xml"), Waybill(3, "N9", "030000999999"));
  const QString alien = Put(QStringLiteral("alien.xml"), "<?xml version=\"1.0\"?><Other/>");
  Put(QStringLiteral("readme.txt"), "not a waybill");
  // A directory whose name ends in .xml: a listing that filtered by name alone would return it.
  QDir().mkpath(folder + QStringLiteral("/x.xml"));

  QStringList files = ListWayBillFiles(folder);
  files.sort();  // the file system's order; sorted, the first of the twins is known
  // Five loadable waybills, counting the twin, plus broken, foreign and alien; readme.txt and the
  // directory are left out.
  EXPECT_EQ(files.size(), 8);
  EXPECT_FALSE(files.contains(folder + QStringLiteral("/x.xml")));

  // Values that match no inserted row, so the checks after the import show whether the caller's
  // current organisation and division survive it.
  utm.PodrId = QStringLiteral("42");
  utm.Org.ID = QStringLiteral("9");
  EXPECT_EQ(ImportWayBillFiles(utm, files), 5);  // the duplicate counts: it is in the database
  EXPECT_EQ(utm.PodrId, QStringLiteral("42"));
  EXPECT_EQ(utm.Org.ID, QStringLiteral("9"));

  const QStringList rows = Rows();
  // Five files counted, four rows: dup.xml adds none, and N3 keeps the url of a3.xml, which sorts
  // first. Versions 2 to 4 carry a _vN suffix; c1v2.xml, a version 1 document, is expected as
  // c1.xml, without the v2 of its own name.
  EXPECT_EQ(rows, (QStringList{QStringLiteral("2||1|N1|c1.xml"), QStringLiteral("1|5|1|N2|b2.xml_v2"),
                               QStringLiteral("1||1|N3|a3.xml_v3"), QStringLiteral("1||1|ТН-0042|d4.xml_v4")}))
      << rows.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Logged(broken + QStringLiteral(": некорректный xml. Файл не загружен")));
  EXPECT_TRUE(Logged(alien + QStringLiteral(": формат файла не соответствует схеме ТТН. Файл не загружен")));
  EXPECT_TRUE(Logged(foreign + QStringLiteral(": не найдена организация или подразделение с FSRAR_ID: 030000999999.")));

  // A second run of the same folder: the same count, nothing new.
  ClearMessages();
  // Everything is already stored, so the count shows that known waybills still count as loaded,
  // while the unchanged rows show that none was inserted twice or altered.
  EXPECT_EQ(ImportWayBillFiles(utm, files), 5);
  EXPECT_EQ(Rows(), rows);
}

TEST_F(TtnImport, UnreadableFileIsReportedAndTheRestStillLoads) {
  const QString missing = folder + QStringLiteral("/gone.xml");
  Put(QStringLiteral("a3.xml"), Waybill(3, "N3", "030000194005"));
  // The missing file comes first, so an import that stopped at the first failure would return 0.
  EXPECT_EQ(ImportWayBillFiles(utm, {missing, folder + QStringLiteral("/a3.xml")}), 1);
  EXPECT_TRUE(Logged(missing + QStringLiteral(": не удалось открыть файл. Файл не загружен")));
  EXPECT_EQ(Rows().size(), 1);
}

// A FIFO named like a waybill, a link to /dev/zero and an oversize file in
// the folder: each refused with its message, unread, and the rest loads.
TEST_F(TtnImport, HostileFilesInTheFolderAreRefusedUnread) {
  // The .xml suffix gets these files past the name filter, so the import itself has to refuse
  // them. Reading them would hang or never end: a FIFO without a writer blocks, and /dev/zero has
  // no end.
  const QList<THostileFile> hostile = MakeHostileImportFiles(folder, QStringLiteral(".xml"), kImportXmlMaxBytes);
  Put(QStringLiteral("a3.xml"), Waybill(3, "N3", "030000194005"));
  EXPECT_EQ(ImportWayBillFiles(utm, ListWayBillFiles(folder)), 1);
  for (const THostileFile& h : hostile) EXPECT_TRUE(Logged(h.message)) << h.what;
  EXPECT_EQ(Rows().size(), 1);
}

}  // namespace
