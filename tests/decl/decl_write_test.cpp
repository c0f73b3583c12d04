// The declaration files: each form's file against one written by hand, the
// differences of format 4.30, the name, the number and date texts, and the
// failures that must leave no file.
#include "decl/decl_write.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "core/datamodule.h"
#include "core/ref_codes.h"
#include "core/xml_cp1251.h"
#include "decl/decl_7_8.h"
#include "decl/decl_read.h"
#include "decl_world.h"
#include "support/full_disk.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

const QString kGuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

struct TFormCase {
  QString tip;
  int period, korr;
  bool orgKpp;
  QString golden, fileName;
  std::function<bool(const QString& id, const QString& folder)> write;
};

const QList<TFormCase>& FormCases() {
  static const QList<TFormCase> cases = {
      {"11", 20204, 0, true, "decl_11_431.xml", "R1_7700000001_000_20012021_" + kGuid + ".xml",
       [](const QString& id, const QString& f) { return Write_decl_11(id, f, "4.31"); }},
      {"12", 20203, 2, false, "decl_12_431.xml", "R2_7700000001_090_20012021_" + kGuid + ".xml",
       [](const QString& id, const QString& f) { return Write_decl_12(id, f, "4.31"); }},
      {"7", 20211, 0, true, "decl_7.xml", "07_7700000001_031_20012021_" + kGuid + ".xml", Write_decl_7},
      {"8", 20212, 2, false, "decl_8.xml", "08_7700000001_061_20012021_" + kGuid + ".xml", Write_decl_8},
  };
  return cases;
}

const TDeclLayout& LayoutOf(const QString& tip) {
  return tip == "11" ? Form11Layout() : tip == "12" ? Form12Layout() : tip == "7" ? Form7Layout() : Form8Layout();
}

// The hand-written file as the writer's bytes: windows-1251, CR LF.
QByteArray Golden(const QString& name, const QList<std::pair<QString, QString>>& changes = {}) {
  QFile f(FixturePath("decl/" + name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  QString text = QString::fromUtf8(f.readAll());
  for (const auto& [from, to] : changes) {
    EXPECT_TRUE(text.contains(from)) << from.toStdString();
    text.replace(from, to);
  }
  text.replace("\n", "\r\n");
  return EncodeCp1251(text);
}

// The first line that differs, readable, then the bytes.
void ExpectSameFile(const QByteArray& written, const QByteArray& golden) {
  const QStringList got = DecodeCp1251(written).split("\r\n"), want = DecodeCp1251(golden).split("\r\n");
  for (int i = 0; i < std::max(got.size(), want.size()); ++i)
    if (got.value(i) != want.value(i)) {
      ADD_FAILURE() << "line " << i + 1 << "\n got: " << got.value(i).toStdString()
                    << "\nwant: " << want.value(i).toStdString();
      break;
    }
  EXPECT_TRUE(written == golden);
}

class DeclWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    TDecl::Today = [] { return QDate(2021, 1, 20); };
    DeclNewGuid = [] { return kGuid.toUpper(); };
    Fresh();
  }
  // A new program and an empty output folder.
  void Fresh() {
    p.reset();
    p = std::make_unique<TTestProgram>();
    out = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(out->isValid());
  }
  void TearDown() override {
    TDecl::Today = nullptr;
    DeclNewGuid = nullptr;
  }

  // The small world of the hand-written files and a declaration of the form
  // in it, citing the organisation's licence or none.
  QString MakeDecl(const TFormCase& c, bool licence = true) {
    const qint64 d = At(2020, 11, 5);
    dm->ExecSQLFmt(
        "INSERT INTO org (id, name, inn, kpp, address, phone, email, ruk, buh) VALUES (1, "
        "'ООО \"Ромашка\" & Сын', '7700000001', %s, '101000,77,,Москва,,Тверская ул,1,,,', "
        "'+7 495 000-00-00', 'shop@example.ru', 'Иванов Иван', 'Петрова Анна Сергеевна')",
        {c.orgKpp ? QString("770001001") : QString("")}, false);
    dm->ExecSQL(
        "INSERT INTO podr (id, org, name, kpp, address) VALUES (1, 1, 'Склад', '770002002', "
        "'170000,69,,Тверь,,,2,,,')",
        false);
    dm->ExecSQLFmt(
        "INSERT INTO lic (id, org, ser, vidano, begin, end) VALUES (1, 1, '77РПА0000001', 'Департамент', "
        "%d, %d)",
        {At(2019, 1, 1), At(2024, 12, 31)}, false);
    dm->ExecSQL(
        "INSERT INTO proizv (id, name, full_name, inn, kpp, inostr) VALUES "
        "(1, 'Завод А', 'АО \"Завод А\"', '5000000001', '500001001', 0), "
        "(2, 'Moët', NULL, '', 'FR1', 1), (3, 'Пивзавод', '', '6000000003', '', 0)",
        false);
    dm->ExecSQL(
        "INSERT INTO postav (id, name, full_name, inn, kpp, vid) VALUES "
        "(1, 'Оптовик В', NULL, '4000000004', '400001001', 0), "
        "(2, 'Поставщик П', 'ООО Поставщик П', '4000000005', '', 0)",
        false);
    dm->ExecSQLFmt(
        "INSERT INTO postav_lic (id, postav, ser, vidano, begin, end) VALUES "
        "(1, 1, 'W-1', 'ФСРАР', %d, %d), (2, 1, 'W-2', 'ФСРАР', %d, %d), (3, 2, 'P-1', 'Минторг', %d, %d)",
        {At(2020, 1, 1), At(2025, 12, 31), At(2020, 6, 1), At(2026, 5, 31), At(2020, 1, 1), At(2025, 12, 31)}, false);
    QString id;
    dm->ExecSQLFmt("INSERT INTO decl (org, tip, period, korr, recalc) VALUES (1, %s, %d, %d, 1)",
                   {c.tip, c.period, c.korr}, false, &id);
    dm->ExecSQLFmt("INSERT INTO decl_podr (decl, podr) VALUES (%s, NULL), (%s, 1)", {id, id}, false);
    if (licence) dm->ExecSQLFmt("INSERT INTO decl_lic (decl, lic) VALUES (%s, 1)", {id}, false);
    // Section 1: purchases are left to the recalculation the writer runs first.
    const TDeclLayout& l = LayoutOf(c.tip);
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (decl, podr, code, proizv, p6, %2) VALUES "
                                  "(%s, NULL, '200', 1, 100000, 2147483648), (%s, NULL, '200', 2, 0, 0), "
                                  "(%s, NULL, '500', 3, -50000, 0)")
                       .arg(l.table1, l.sales),
                   {id, id, id}, false);
    // Section 2: two lines merge; a return beside an equal supply in forms 7 and 8.
    const bool lic = c.tip == "11", ret = c.tip == "7" || c.tip == "8";
    const QString extra = lic ? ", lic" : ret ? ", vozvrat" : "";
    struct Line {
      int postav, licOrRet;
      QString ttn, proizv, gtd;
      qint64 volume;
    };
    QList<Line> lines = {{1, 1, "Н-1", "1", "", 100000},
                         {1, 1, "Н-1", "1", "", 200000},
                         {1, 2, "Н-2", "1", "", 2147483648},
                         {2, 3, "П-1", "1", "", 50000},
                         {1, 1, "Н-1", "2", "10000000/051120/0000001", 50000}};
    if (ret) {
      for (Line& line : lines) line.licOrRet = 0;
      lines.append({1, 1, "Н-1", "2", "10000000/051120/0000001", 50000});
    }
    for (const Line& line : lines) {
      QList<SqlArg> args{id, line.postav, d, line.ttn, line.proizv, line.gtd, line.volume};
      if (!extra.isEmpty()) args << line.licOrRet;
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (decl, podr, postav, date_zak, ttn, code, proizv, gtd, volume%2) "
                                    "VALUES (%s, NULL, %d, %d, %s, '200', %s, %s, %d%3)")
                         .arg(l.table2, extra, extra.isEmpty() ? "" : ", %d"),
                     args, false);
    }
    dm->Commit();
    return id;
  }

  QString Out() const { return out->path(); }
  QStringList Files() const { return QDir(Out()).entryList(QDir::Files); }
  QByteArray Written() const {
    QFile f(QDir(Out()).filePath(Files().value(0)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }

  std::unique_ptr<TTestProgram> p;
  std::unique_ptr<QTemporaryDir> out;
};

}  // namespace

TEST_F(DeclWrite, EachFormAsWrittenByHand) {
  for (const TFormCase& c : FormCases()) {
    SCOPED_TRACE(c.tip.toStdString());
    Fresh();
    const QString id = MakeDecl(c);
    ASSERT_TRUE(c.write(id, Out()));
    EXPECT_EQ(Files(), QStringList{c.fileName});
    ExpectSameFile(Written(), Golden(c.golden));
    EXPECT_EQ(Rows(QStringLiteral("SELECT recalc FROM decl WHERE id=%1").arg(id)), QStringList{"0"});
    EXPECT_TRUE(p->ui.Texts().isEmpty()) << p->ui.Texts().join('\n').toStdString();
  }
}

// Rows of one code and producer come in any order and with any mix of
// equal and differing keys; the file lists them as SQL's grouping would:
// ordered by supplier, licence, date, waybill and customs declaration
// (NULL first, texts by code point), equal keys summed.
TEST_F(DeclWrite, SupplyLinesAreGroupedAndOrderedAsSqlDoes) {
  const QString id = MakeDecl(FormCases()[0]);
  const qint64 d = At(2020, 11, 5);
  struct Row {
    QVariant postav, lic, date;
    QString ttn;
    QVariant gtd, volume;
  };
  const QList<Row> rows = {
      {2, 3, d, "б", "", 10},        {1, QVariant(), d, "Б", QVariant(), 20}, {1, 1, d + 86400, "a", "", 30},
      {1, 1, d, "A", "", 40},        {2, 3, d, "б", "", 50},                  {1, 1, d, "A", QVariant(), 60},
      {1, 2, d, "Z", "", 70},        {1, 1, d, "A", "", 80},                  {1, QVariant(), d, "Б", QVariant(), 90},
      {1, 1, d, "", "", 100},        {1, 1, d, "A", "x", 110},                {2, 3, d, "б", "", QVariant()},
  };
  TPreparedSQL insert(*dm,
                      "INSERT INTO decl_11_2 (decl, podr, postav, lic, date_zak, ttn, code, proizv, gtd, volume) "
                      "VALUES (?, NULL, ?, ?, ?, ?, '200', 2, ?, ?)");
  for (const Row& r : rows) insert.Exec({id.toLongLong(), r.postav, r.lic, r.date, r.ttn, r.gtd, r.volume});
  dm->Commit();
  QStringList want;
  TPreparedSQL q(*dm,
                 "SELECT postav, lic, date_zak, ttn, gtd, SUM(volume) FROM decl_11_2 WHERE decl=? AND podr IS NULL "
                 "AND code='200' AND proizv=2 GROUP BY postav, lic, date_zak, ttn, gtd "
                 "ORDER BY postav, lic, date_zak, ttn, gtd");
  q.Open({id.toLongLong()});
  while (q.Next())
    want << QStringList{q.Text(0), q.Text(1), DeclDateText(q.Int64(2)), q.Text(3), q.Text(4),
                        DeclNumberText(q.Int64(5))}
                .join('|');
  ASSERT_TRUE(Write_decl_11(id, Out(), "4.31"));
  // The lines under producer 2 of code 200, each with its supplier and licence.
  QStringList got;
  QString supplier;
  bool inProducer = false;
  const QRegularExpression attr("(\\S+)=\"([^\"]*)\"");
  for (const QString& line : DecodeCp1251(Written()).split("\r\n")) {
    QMap<QString, QString> a;
    for (auto m = attr.globalMatch(line); m.hasNext();) {
      const auto match = m.next();
      a[match.captured(1)] = match.captured(2);
    }
    if (line.contains("<СведПроизвИмпорт ")) inProducer = a["ИдПроизвИмп"] == "2";
    if (!inProducer) continue;
    if (line.contains("<Поставщик ")) supplier = a["ИдПоставщика"] + '|' + a["ИдЛицензии"];
    if (line.contains("<Продукция "))
      got << supplier + '|' + QStringList{a["П200000000013"], a["П200000000014"], a["П200000000015"],
                                          a["П200000000016"]}.join('|');
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(got.size(), 9);  // with the line the small world gives producer 2
}

TEST_F(DeclWrite, FormatFourThirtyDiffersInAFewLines) {
  const QString name = "Наим=\"ООО &quot;Ромашка&quot; &amp; Сын\"";
  const QString attrs = " ТелОрг=\"+7 495 000-00-00\" EmailОтпр=\"shop@example.ru\">";
  const QList<std::pair<QString, QString>> common = {{"ВерсФорм=\"4.31\"", "ВерсФорм=\"4.30\""},
                                                     {"<ОбъемОборота Наим=", "<ОбъемОборота НаимЮЛ="}};
  const struct {
    int form;
    QList<std::pair<QString, QString>> changes;
  } cases[] = {
      {11,
       {{"<Реквизиты " + name + attrs,
         "<Реквизиты НаимЮЛ=\"ООО &quot;Ромашка&quot; &amp; Сын\" ИННЮЛ=\"7700000001\" КППЮЛ=\"770001001\"" + attrs},
        {"      <ЮЛ ИННЮЛ=\"7700000001\" КППЮЛ=\"770001001\"/>\n", ""}}},
      {12, {{"<Реквизиты Наим=", "<Реквизиты НаимОрг="}}},
  };
  for (const auto& c : cases) {
    Fresh();
    const TFormCase& fc = FormCases()[c.form == 11 ? 0 : 1];
    const QString id = MakeDecl(fc);
    ASSERT_TRUE(c.form == 11 ? Write_decl_11(id, Out(), "4.30") : Write_decl_12(id, Out(), "4.30"));
    ExpectSameFile(Written(), Golden(fc.golden, c.changes + common));
  }
}

TEST_F(DeclWrite, ADeclarationWithoutUnitsWritesTheOrganisationAlone) {
  const QStringList expected = {
      "    <ОбъемОборота Наим=\"ООО &quot;Ромашка&quot; &amp; Сын\" КППЮЛ=\"770001001\" НаличиеОборота=\"false\">",
      "    <ОбъемОборота Наим=\"ООО &quot;Ромашка&quot; &amp; Сын\" НаличиеОборота=\"false\">",
      "    <ОбъемОборота Наим=\"ООО &quot;Ромашка&quot; &amp; Сын\" КППЮЛ=\"770001001\">",
      "    <ОбъемОборота Наим=\"ООО &quot;Ромашка&quot; &amp; Сын\">",
  };
  for (int i = 0; i < FormCases().size(); ++i) {
    const TFormCase& c = FormCases()[i];
    SCOPED_TRACE(c.tip.toStdString());
    Fresh();
    const QString id = MakeDecl(c);
    dm->ExecSQL("DELETE FROM decl_podr", true);
    ASSERT_TRUE(c.write(id, Out()));
    const QStringList lines = DecodeCp1251(Written()).split("\r\n");
    const qsizetype at = lines.indexOf(expected[i]);
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines.value(at + 1), "      <АдрОрг>");
    EXPECT_EQ(lines.value(at + 14), "    </ОбъемОборота>");
    EXPECT_EQ(lines.filter(QRegularExpression("<ОбъемОборота ")).size(), 1);
  }
}

TEST_F(DeclWrite, FailuresLeaveNoFile) {
  const QString id = MakeDecl(FormCases()[0]);
  // An empty folder: nothing is even read (the declaration need not exist).
  EXPECT_FALSE(Write_decl_11("999", "", "4.31"));
  EXPECT_FALSE(Write_decl_8("999", ""));
  // A folder that cannot take the file.
  const QString missing = QDir(Out()).filePath("нет/такой");
  EXPECT_FALSE(Write_decl_11(id, missing, "4.31"));
  EXPECT_EQ(p->ui.LastText(), "Невозможно создать файл с именем " + QDir(missing).filePath(FormCases()[0].fileName));
  EXPECT_TRUE(QDir(Out()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  // No declaration row: the model's error, and no file.
  try {
    Write_decl_7("999", Out());
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Не найдена декларация с id 999");
  }
  EXPECT_TRUE(Files().isEmpty());
  // A full disk: every form's writer raises, the file written before stays.
  for (const TFormCase& c : FormCases()) {
    Fresh();
    const QString declId = MakeDecl(c);
    ExpectFullDiskRefused(c.golden.toUtf8().constData(), QDir(Out()).filePath(c.fileName), p->ui, {"Декларация успешно записана"},
                          [&] { return c.write(declId, Out()); });
  }
}

TEST(DeclTexts, NumbersDatesAndNames) {
  const struct {
    qint64 value;
    const char* text;
  } numbers[] = {{0, "0.00000"},
                 {-50000, "-0.50000"},
                 {2147483648, "21474.83648"},
                 {100000, "1.00000"},
                 {-150001, "-1.50001"},
                 {1, "0.00001"},
                 {-1, "-0.00001"},
                 {123456789012345, "1234567890.12345"}};
  for (const auto& n : numbers) EXPECT_EQ(DeclNumberText(n.value), n.text) << n.value;

  // Dates are naive: the same under any time zone.
  const QByteArray oldTz = qgetenv("TZ");
  for (const char* tz : {"UTC", "Europe/Moscow", "America/New_York"}) {
    qputenv("TZ", tz);
    tzset();
    EXPECT_EQ(DeclDateText(At(2021, 4, 5)), "05.04.2021") << tz;
    EXPECT_EQ(DeclDateText(At(2020, 12, 31, 23)), "31.12.2020") << tz;
  }
  if (oldTz.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldTz);
  tzset();
}

TEST_F(DeclWrite, FileNamesFollowTheFormQuarterAndDay) {
  MakeDecl(FormCases()[0]);
  DeclNewGuid = nullptr;  // a real one
  const QRegularExpression pattern(
      "^R1_7700000001_000_20012021_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
      "[0-9a-f]{12}\\.xml$");
  TDecl_11 d(QString(), "1");
  d.Period = 20204;
  const QString first = DeclFileName(d);
  EXPECT_TRUE(pattern.match(first).hasMatch()) << first.toStdString();
  EXPECT_NE(DeclFileName(d), first);
  d.Period = 20211;
  EXPECT_TRUE(DeclFileName(d).startsWith("R1_7700000001_031_20012021_"));
  TDecl_8 d8(QString(), "1");
  d8.Period = 20193;
  EXPECT_TRUE(DeclFileName(d8).startsWith("08_7700000001_099_20012021_"));
}

// Each form, made, written and read into a fresh program, gives back the
// declaration it was written from, under any time zone; kind codes outside
// the form's list are left out with a message naming them.
TEST_F(DeclWrite, WrittenFilesReadBackAsTheirDeclarations) {
  const QByteArray oldTz = qgetenv("TZ");
  const struct {
    int form;  // index in FormCases()
    const char* version;
    std::function<bool(const QString& id, const QString& folder)> write;
  } trips[] = {
      {0, "4.31", nullptr},
      {0, "4.30", [](const QString& id, const QString& f) { return Write_decl_11(id, f, "4.30"); }},
      {1, "4.31", nullptr},
      {1, "4.30", [](const QString& id, const QString& f) { return Write_decl_12(id, f, "4.30"); }},
      {2, "", nullptr},
      {3, "", nullptr},
  };
  for (const char* tz : {"UTC", "Europe/Moscow"}) {
    qputenv("TZ", tz);
    tzset();
    // With the organisation's licence and without one.
    for (const auto& trip : trips) {
      for (const bool licence : {true, false}) {
        const TFormCase& c = FormCases()[trip.form];
        SCOPED_TRACE(c.tip.toStdString() + " " + trip.version + " " + tz + (licence ? "" : " no licence"));
        Fresh();
        const QString id = MakeDecl(c, licence);
        ASSERT_TRUE((trip.write ? trip.write : c.write)(id, Out()));
        const QByteArray written = Written();
        QStringList want = DeclSummary(id);
        // What the files leave out: the KPP of a producer without INN, a unit's
        // KPP where the organisation has none (forms 12 and 8), licences of
        // forms 12 and 8, and rows of codes outside the form's list.
        want.replaceInStrings("Moët//FR1", "Moët//");
        if (!c.orgKpp) want.replaceInStrings("podr|Склад/770002002", "podr|Склад/");
        const bool alco = c.tip == "11" || c.tip == "7";
        QStringList skipped;
        want.removeIf([&](const QString& line) {
          if (line.startsWith("lic|")) return !alco;
          if (!line.startsWith("1|") && !line.startsWith("2|")) return false;
          const QString code = line.section('|', 2, 2);
          const bool out = c.tip == "11"   ? !IsForm11KindCode(code)
                           : c.tip == "12" ? !IsForm12KindCode(code, false)
                           : c.tip == "7"  ? !IsAlcoKindCode(code)
                                           : !IsForm12OnlyKindCode(code);
          if (out && !skipped.contains(code)) skipped << code;
          return out;
        });
        ASSERT_FALSE(skipped.isEmpty());
        // The organisation's INN of the world fails the INN check: as written
        // the file is refused, so the read takes a valid one.
        Fresh();
        const QString path = Out() + "/in.xml";
        auto put = [&](const QByteArray& bytes) {
          QFile f(path);
          ASSERT_TRUE(f.open(QIODevice::WriteOnly));
          f.write(bytes);
        };
        put(written);
        EXPECT_EQ(LoadDeclFile(path), "");
        EXPECT_EQ(p->ui.Texts(), QStringList{"Неверный ИНН организации"});
        p->ui.Clear();
        put(QByteArray(written).replace("\"7700000001\"", "\"7700000009\""));
        EXPECT_EQ(LoadDeclFile(path), "1") << p->ui.Texts().join('\n').toStdString();
        want.replaceInStrings("7700000001", "7700000009");
        const QStringList ids = Rows("SELECT id FROM decl");
        ASSERT_EQ(ids.size(), 1);
        EXPECT_EQ(DeclSummary(ids[0]).join('\n').toStdString(), want.join('\n').toStdString());
        EXPECT_EQ(Rows("SELECT readonly, recalc FROM decl"), QStringList{"1|0"});
        EXPECT_EQ(p->ui.Texts().value(0), "Декларация успешно загружена!");
        EXPECT_EQ(p->ui.Texts().value(1),
                  "Строки с кодами вида продукции, которых нет в перечне формы, не загружены: " + skipped.join(", "));
      }
    }
  }
  if (oldTz.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", oldTz);
  tzset();
}

// The program's own file of an organisation without an address reads back
// without the question about its details; an address that really differs
// asks, and an agreed update keeps the organisation's address when the file
// has none.
TEST_F(DeclWrite, OwnFileWithoutAnAddressReadsBackWithoutTheQuestion) {
  const QString question = "Реквизиты организации в декларации отличаются от реквизитов организации в программе. "
                           "Изменить реквизиты в программе?";
  const QString id = MakeDecl(FormCases()[2]);
  dm->ExecSQL("UPDATE org SET address='', inn='7707083893'", true);
  ASSERT_TRUE(Write_decl_7(id, Out()));
  const QString path = QDir(Out()).filePath(Files().value(0));
  const QByteArray written = Written();
  auto load = [&](const QByteArray& bytes, int answer) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    p->ui.Clear();
    p->ui.answers = {answer};
    EXPECT_EQ(LoadDeclFile(path), "1");
    return p->ui.Texts().value(0);
  };
  EXPECT_EQ(load(written, 2), "Декларация успешно загружена!");
  // Another town in the organisation's address: asked; declined, nothing changes.
  const QByteArray moved = EncodeCp1251(DecodeCp1251(written).replace("<Город/>", "<Город>Тверь</Город>"));
  ASSERT_NE(moved, written);
  EXPECT_EQ(load(moved, 2), question);
  EXPECT_EQ(Rows("SELECT address FROM org"), QStringList{""});
  // The program's address differs only in its blanks: the same address.
  dm->ExecSQL("UPDATE org SET address=' , , , Тверь,,,,,,'", true);
  EXPECT_EQ(load(moved, 2), "Декларация успешно загружена!");
  // Another phone asks; agreed, the file without an address keeps the program's.
  dm->ExecSQL("UPDATE org SET address='170000,69,,Тверь,,,2,,,', phone='000'", true);
  EXPECT_EQ(load(written, 1), question);
  EXPECT_EQ(Rows("SELECT address, phone FROM org"), QStringList{"170000,69,,Тверь,,,2,,,|+7 495 000-00-00"});
}
