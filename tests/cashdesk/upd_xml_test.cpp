// Suppliers' UPD files read from a folder into table upd: the schema's
// checks, the buyer found among the organisations and subdivisions, the
// duplicates, refused files and a failing insert.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <libxml/tree.h>
#include <sys/stat.h>

#include "cashdesk/nodes_upd.h"
#include "cashdesk/unzip_field.h"
#include "cashdesk/upd_xml.h"
#include "core/datamodule.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "core/xml_cp1251.h"
#include "services/show_messages.h"
#include "support/test_env.h"
#include "support/zip_entries.h"
#include "upd_files.h"

namespace {

// Declaration order matters: p is built first because folder takes its path from it. The rows give
// the import something to match: organisation 1 with its own КПП 770101001 and a subdivision 5
// with 770102001, and organisation 2 with a 12-digit ИНН and no КПП.
struct UpdDb {
  TTestProgram p;
  QString folder = p.Folder() + "upd";
  UpdDb() {
    p.db->ExecSQL(TSqlText("INSERT INTO org (id, name, inn, kpp) VALUES "
                           "(1, 'ООО Ромашка', '7701000001', '770101001'), (2, 'ИП Сидоров', '500100732259', '')"),
                  false);
    p.db->ExecSQL(TSqlText("INSERT INTO podr (id, org, name, kpp) VALUES (5, 1, 'Склад', '770102001')"), true);
    QDir().mkpath(folder);
    // Drops messages left from setup or earlier tests, so that the log checks see only what the
    // import writes.
    ClearMessages();
  }
  // A failed ASSERT here leaves only this helper: the test is marked failed but goes on with its
  // next statement.
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Gives each row as one text joined by "|", in order of insertion. A missing subdivision is
  // shown as NULL, which keeps it apart from an empty text.
  QStringList Rows() const {
    QStringList rows;
    TQueryPtr q = dm->OpenSQL(TSqlText("SELECT org, ifnull(podr, 'NULL'), idfile, sender_id, sender, num, date, saved, "
                                       "new FROM upd ORDER BY id"));
    for (; !q->Eof(); q->Next()) {
      QStringList cells;
      for (int i = 0; i < q->FieldCount(); ++i) cells << q->Field(i).AsString();
      rows << cells.join('|');
    }
    return rows;
  }
};

}  // namespace

TEST(UpdSchema, ChecksAsThePartSays) {
  RegisterUpdNodes();
  struct Case {
    const char* what;
    TUpdSpec spec;
    bool valid;
    const char* error;  // a line of GetErrors, or empty
  };
  TUpdSpec noInfPol;
  noInfPol.infPol = false;
  TUpdSpec noAkciz;
  // The last two values are akciz and tax, so this line loses only Акциз and the next one only
  // СумНал. Each refused case then has one possible cause.
  noAkciz.lines = {{"1", "Сигареты", "10", "100", "", false, true}};
  TUpdSpec noTax;
  noTax.lines = {{"1", "Сигареты", "10", "100", "", true, false}};
  TUpdSpec noAmount;
  noAmount.lines = {{"1", "Сигареты", "", "", "", true, true}};
  TUpdSpec anonymous;
  anonymous.buyer = TParty{};
  TUpdSpec extra;
  // The extra text takes the place of the default НомУпак, so the number found in the tree below
  // can only come from here.
  extra.lines = {{"1", "Сигареты", "10", "100", "<НомСредИдентТов><КИЗ>0104600266011725212345</КИЗ><НомУпак>00046</НомУпак></НомСредИдентТов>", true, true}};
  const Case cases[] = {
      {"full", TUpdSpec{}, true, ""},
      {"no ИнфПолФХЖ1", noInfPol, false, "Не найден обязательный узел ИнфПолФХЖ1"},
      {"line without Акциз", noAkciz, false, "Не найден обязательный узел Акциз"},
      {"line without СумНал", noTax, false, "Не найден обязательный узел СумНал"},
      {"line without КолТов and ЦенаТов", noAmount, true, ""},
      {"buyer without identity", anonymous, true, ""},
      {"marking codes beside НомУпак", extra, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXmlDoc doc = ReadXmlDocument(UpdXml(c.spec));
    auto tree = TNode::CreateFromElement(TNodeClass("TN_UPD"), xmlDocGetRootElement(doc.get()), false);
    EXPECT_EQ(tree->TreeValid(), c.valid);
    // Error text is compared only where a case names one; for the others TreeValid alone decides.
    if (*c.error) EXPECT_TRUE(tree->GetErrors().contains(QString::fromUtf8(c.error))) << tree->GetErrors().toStdString();
    // The case's label also selects this check, so renaming the label would silently switch it
    // off.
    if (c.valid && QString::fromUtf8(c.what).startsWith("marking")) {
      const TNode* pack = tree->FindNode("Документ/ТаблСчФакт/СведТов/ДопСведТов/НомСредИдентТов/НомУпак");
      ASSERT_NE(pack, nullptr);
      // The leading zeros must survive: the pack number is text, not a number.
      EXPECT_EQ(pack->Text, "00046");
    }
  }
}

// A legal entity gives name, ИНН and КПП; a person gives first name, middle name and surname,
// though the XML lists the surname first; the foreign and unregistered kinds give the name alone.
// Neither an empty identity nor a null node is an error: both give an empty text.
TEST(UpdImport, ParticipantTextAndDates) {
  RegisterUpdNodes();
  struct Case {
    TParty party;
    const char* text;
  };
  const Case cases[] = {
      {Ul("ООО Поставщик", "7702000002", "770201001"), "ООО Поставщик ИНН 7702000002 КПП 770201001"},
      {Ip("Иван", "Сергеевич", "Петров", "500200000001"), "Иван Сергеевич Петров ИНН 500200000001"},
      {Foreign("СвИнНеУч", "Foreign Trade Ltd"), "Foreign Trade Ltd"},
      {Foreign("СвЮлНеУч", "АО Неучтенное"), "АО Неучтенное"},
      {TParty{}, ""},
  };
  for (const Case& c : cases) {
    TUpdSpec spec;
    // The seller is the party that varies, since the path looked up below ends in СвПрод/ИдСв.
    spec.seller = c.party;
    TXmlDoc doc = ReadXmlDocument(UpdXml(spec));
    auto tree = TNode::CreateFromElement(TNodeClass("TN_UPD"), xmlDocGetRootElement(doc.get()), false);
    EXPECT_EQ(TUPD::ParticipantText(tree->FindNode("Документ/СвСчФакт/СвПрод/ИдСв")), QString::fromUtf8(c.text));
  }
  EXPECT_EQ(TUPD::ParticipantText(nullptr), "");
  EXPECT_EQ(ParseUpdDate("05.03.2021"), DateToUnix(QDate(2021, 3, 5)));
  // Zero is the failure value. Day and month need both digits, the separators must be dots, and
  // the date must exist, so 31.02.2021 is refused although its form is right.
  for (const char* bad : {"", "5.3.2021", "31.02.2021", "05-03-2021", "aa.bb.cccc"}) EXPECT_EQ(ParseUpdDate(bad), 0) << bad;
}

// One folder holds the documents to be stored, a duplicate and the various refusals, so it also
// shows that a bad file doesn't stop those after it. The number in each name fixes the order in
// which rows are expected.
TEST(UpdImport, FolderMainRoadAndRefusals) {
  RegisterUpdNodes();
  UpdDb db;
  TUpdSpec own;  // the organisation's own KPP
  TUpdSpec podr;
  podr.number = "У-2";
  // The same ИНН as organisation 1 but with the subdivision's КПП, so the row is expected with org
  // 1 and podr 5.
  podr.buyer = Ul("ООО Ромашка", "7701000001", "770102001");
  podr.seller = Ip("Иван", "Сергеевич", "Петров", "500200000001");
  TUpdSpec ip;
  ip.number = "У-3";
  // A sole trader's identity has no КПП, so organisation 2 has to be found by ИНН alone.
  ip.buyer = Ip("Петр", "Петрович", "Сидоров", "500100732259");
  TUpdSpec unknownInn;
  unknownInn.buyer = Ul("ООО Чужое", "7799000009", "779901001");
  TUpdSpec unknownKpp;
  // The ИНН is known, but the КПП is neither the organisation's own nor its subdivision's. The
  // message differs from the one for an unknown ИНН.
  unknownKpp.buyer = Ul("ООО Ромашка", "7701000001", "770199001");
  TUpdSpec anonymous;
  anonymous.buyer = TParty{};
  TUpdSpec noInfPol;
  noInfPol.infPol = false;
  const QByteArray first = UpdXml(own);
  db.Write("01_own.xml", first);
  // The upper-case extension must be accepted too.
  db.Write("02_podr.XML", UpdXml(podr));
  db.Write("03_ip.xml", UpdXml(ip));
  // The same bytes under another name: counted as a success but adding no row.
  db.Write("04_copy.xml", first);
  db.Write("05_garbage.xml", "\x01\x02 not xml at all");
  db.Write("06_truncated.xml", first.left(first.size() / 2));
  db.Write("07_noinfpol.xml", UpdXml(noInfPol));
  db.Write("08_inn.xml", UpdXml(unknownInn));
  db.Write("09_kpp.xml", UpdXml(unknownKpp));
  db.Write("10_anonymous.xml", UpdXml(anonymous));
  db.Write("11_empty.xml", QByteArray());
  // Well-formed XML with a foreign root element, so it gets past the parser and has to be refused
  // later.
  db.Write("12_other.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Документ><Другое/></Документ>");
  db.Write("13_encoding.xml", "<?xml version=\"1.0\" encoding=\"x-unknown-1\"?><Файл/>");
  // Valid content under another extension: if the import took it, the count below would be 5.
  db.Write("readme.txt", first);
  // A folder with a matching name must be passed over without a message.
  QDir().mkpath(db.folder + "/14_folder.xml");
  // A blocking open of a FIFO for reading waits for a writer, and none comes here, so an import
  // that opened it like a plain file would hang the test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(db.folder + "/15_fifo.xml").constData(), 0600), 0);

  // Four and not three: 01, 02 and 03 are stored, and 04 counts because its document is already
  // there.
  EXPECT_EQ(TUPD::ImportFolder(db.folder), 4);
  const QString d = QString::number(DateToUnix(QDate(2021, 3, 5)));
  // The sender column for У-2 has first name and surname without the middle name, unlike
  // ParticipantText, which gives all three.
  const QStringList expected{
      "1|NULL|ON_NSCHFDOPPR_1|7702000002|ООО Поставщик|У-1|" + d + "|0|1",
      "1|5|ON_NSCHFDOPPR_1|500200000001|Иван Петров|У-2|" + d + "|0|1",
      "2|NULL|ON_NSCHFDOPPR_1|7702000002|ООО Поставщик|У-3|" + d + "|0|1",
  };
  EXPECT_EQ(db.Rows(), expected);
  // Every stored blob is the file's bytes zipped as data.xml (the archive
  // holds the time it was made: compared by its entries).
  TQueryPtr q = dm->OpenSQL(TSqlText("SELECT data FROM upd ORDER BY id"));
  // The same order as the ids; the copy 04 has no blob of its own.
  const QList<QByteArray> files{first, UpdXml(podr), UpdXml(ip)};
  for (int i = 0; !q->Eof(); q->Next(), ++i) {
    QByteArray out;
    ASSERT_TRUE(UnzipFieldToStream(q->Field(0), out));
    EXPECT_EQ(out, files.at(i));
    const QList<std::pair<QString, QByteArray>> entries{{"data.xml", files.at(i)}};
    // Comparing the whole list also proves that the archive holds a single entry, under the name
    // data.xml.
    EXPECT_EQ(ZipEntries(q->Field(0).AsBlob()), entries);
  }
  // One or two lines per refused file, each naming it first.
  const QStringList log = MessageList();
  const QString f = db.folder + "/";
  // contains on the list needs a whole message to be equal, path included, while filter below
  // finds a part of a message.
  auto has = [&](const QString& text) { return log.contains(text); };
  EXPECT_TRUE(has(f + "05_garbage.xml: некорректный xml. Файл не загружен"));
  EXPECT_TRUE(has(f + "06_truncated.xml: некорректный xml. Файл не загружен"));
  EXPECT_TRUE(has(f + "07_noinfpol.xml: формат файла не соответствует схеме. Файл не загружен!"));
  EXPECT_TRUE(log.filter("Не найден обязательный узел ИнфПолФХЖ1").size() == 1);
  EXPECT_TRUE(has(f + "08_inn.xml: не найдена организация с ИНН: 7799000009. Перед загрузкой УПД занесите эту "
                      "организацию в программу"));
  EXPECT_TRUE(has(f + "09_kpp.xml: не найдено подразделение организации 7701000001 с КПП: 770199001. Перед "
                      "загрузкой УПД занесите эту организацию в программу"));
  EXPECT_TRUE(has(f + "10_anonymous.xml: в файле нет данных об организации. Файл не загружен"));
  EXPECT_TRUE(has(f + "11_empty.xml: некорректный xml. Файл не загружен"));
  EXPECT_TRUE(has(f + "13_encoding.xml: некорректный xml. Файл не загружен"));
  // For this file and the FIFO only the number of messages is checked, not their wording.
  EXPECT_EQ(log.filter("12_other.xml").size(), 1);
  EXPECT_EQ(log.filter("15_fifo.xml").size(), 1);
  EXPECT_TRUE(log.filter("14_folder").isEmpty());
  EXPECT_TRUE(log.filter("readme").isEmpty());
  EXPECT_TRUE(log.filter("01_own").isEmpty());

  // Again: every document found stored, nothing added.
  ClearMessages();
  // The result is 4 again because documents already stored count, so it doesn't tell how many rows
  // were added; the unchanged rows do.
  EXPECT_EQ(TUPD::ImportFolder(db.folder), 4);
  EXPECT_EQ(db.Rows(), expected);
}

// The middle of three files fails, so the test shows both that its row is absent and that the
// third file is still imported.
TEST(UpdImport, FailedInsertStoresNothingOfThatFile) {
  RegisterUpdNodes();
  UpdDb db;
  TUpdSpec second;
  second.number = "У-2";
  TUpdSpec third;
  third.number = "У-3";
  db.Write("1.xml", UpdXml(TUpdSpec{}));
  db.Write("2.xml", UpdXml(second));
  db.Write("3.xml", UpdXml(third));
  // The trigger rejects only the row with number У-2. Its text comes back in the database error,
  // which lets the last check confirm that the message passes on the real cause.
  dm->ExecSQL(TSqlText("CREATE TRIGGER upd_refuse BEFORE INSERT ON upd WHEN NEW.num = 'У-2' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"),
              true);
  EXPECT_EQ(TUPD::ImportFolder(db.folder), 2);
  const QStringList rows = db.Rows();
  // An ASSERT, because the indexes below would run past the end of a shorter list.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_TRUE(rows[0].contains("|У-1|"));
  EXPECT_TRUE(rows[1].contains("|У-3|"));
  ASSERT_EQ(MessageList().size(), 1);
  EXPECT_TRUE(MessageList()[0].startsWith("Не удалось сохранить УПД в базе данных: "));
  EXPECT_TRUE(MessageList()[0].contains("refused by test"));
}

TEST(UpdImport, TwoEntriesUnzipOneAfterTheOther) {
  TTestProgram p;
  const QByteArray zip = ZipEntries({{"a.xml", "<a/>"}, {"b.xml", "<b/>"}});
  p.db->ExecSQLFmt("INSERT INTO upd (id, data) VALUES (1, %s)", {SqlArg::Blob(zip)}, true);
  TQueryPtr q = p.db->OpenSQL(TSqlText("SELECT data FROM upd"));
  QByteArray out;
  ASSERT_TRUE(UnzipFieldToStream(q->Field(0), out));
  // Entries are joined with nothing between them, so a line end in unzipped text comes from the
  // packed content and not from unpacking.
  EXPECT_EQ(out, "<a/><b/>");
}
