// Every reader of a file the user chose (or a peer sent) in the program,
// given a FIFO, a link to /dev/zero and a file over its cap: each refuses it
// with the capped reader's message, without blocking or reading without end.
// A new reader belongs in this table.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "core/datamodule.h"
#include "core/errors.h"
#include "core/imported_file.h"
#include "core/settings.h"
#include "decl/decl_read.h"
#include "decl/import_da.h"
#include "decl/xsd_check.h"
#include "egais/hall/awr_egais.h"
#include "egais/hall/awr_settings.h"
#include "egais/hall/awr_v3.h"
#include "egais/marks/forms/invent_mu.h"
#include "egais/waybills/forms/ttn_egais.h"
#include "egais/waybills/ttn_marks_file.h"
#include "refbooks/docedit_fill.h"
#include "refbooks/forms/tagsform.h"
#include "refbooks/tags.h"
#include "services/show_messages.h"
#include "shell/import_rests.h"
#include "shell/ttn_import.h"
#include "support/hostile_files.h"
#include "support/limited_run.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

namespace {

// Runs a table of readers against files they must refuse, each sized by that reader's own cap. The
// fixture merges the ways a reader can report, namely recorded boxes, the message list and a
// returned text, into one string, so one check fits them all. Schemas, a stored waybill and the
// column settings are prepared first, because some readers need them before they reach the file.
// Each pairing of reader and file then runs under RunLimited, and its return code, 0 for the
// expected refusal, is the verdict.
class HostileReaders : public ::testing::Test {
 protected:
  // The message list is reached through free functions, not through the fixture, so it is emptied
  // here to keep one test's messages out of the next one's Said().
  void TearDown() override { ClearMessages(); }

  // What the reader showed, logged or handed back, in one text.
  QString Said(const QString& returned = QString()) {
    // A reader that returns no text adds only an empty last line, which cannot affect the
    // substring check in the loop.
    return (p.ui.Texts() + MessageList() + QStringList{returned}).join('\n');
  }

  // Members are built in this order and destroyed in reverse, so the test program exists for the
  // whole life of utm.
  TTestProgram p;
  QTemporaryDir dir;
  TUTM utm;
};

TEST_F(HostileReaders, EveryReaderRefusesWhatIsNoFileOrTooLarge) {
  SKIP_WITHOUT_MEMORY_LIMIT();
  // A schema that includes the file under test, for the schema's includes.
  const QString good = dir.filePath("good.xml");
  {
    // QFile buffers its writes; leaving the block closes the file, so the bytes are there before a
    // reader opens it.
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a/>");
  }
  // Each call rewrites the same including.xsd, so a schema is valid only until the next call. The
  // included path goes into the attribute unescaped and must hold no quote, ampersand or angle
  // bracket.
  auto includingSchema = [this](const QString& included) {
    const QString xsd = dir.filePath("including.xsd");
    QFile f(xsd);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"" +
              QFile::encodeName(included) + "\"/><xs:element name=\"a\"/></xs:schema>");
    return xsd;
  };
  const QString schema = dir.filePath("plain.xsd");
  {
    QFile f(schema);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\"/></xs:schema>");
  }
  // The check may answer by returning text or by throwing; both become a string here, so a refusal
  // reaches Said() either way.
  auto xsdCheck = [](const QString& xml, const QString& xsd) {
    try {
      return CheckXmlAgainstXsd(xml, xsd);
    } catch (const Exception& e) {
      return e.Message();
    }
  };
  // A waybill for the marks file of the waybill form.
  RegisterUtmWaybillNodes();
  {
    QFile f(FixturePath("egais/waybill_v4.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The organisation goes in first because the waybill row refers to it with org 1. The
    // waybill's own id 1 is the one the form is given in the marks file row below.
    dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Магазин у дома')", true);
    dm->ExecSQLFmt("INSERT INTO utm_ttn (id, org, inout, url, num, date, status, mstatus, data) VALUES (1, 1, 1, "
                   "'http://h/opt/out/WayBill_v4/1', 'ТН-0042', 0, 0, 2, %s)",
                   {SqlArg::Blob(f.readAll())}, true);
  }
  // The write-off files' layout.
  TSettings::SetBool(kSettingAwrImport, true);
  TSettings::SetValue(kSettingAwrImportDelimiter, ";");
  TSettings::SetInt(kSettingAwrImportMarka, 1);
  TSettings::SetInt(kSettingAwrImportKol, 2);
  // btnImportClick() takes no arguments, so the layout has to be saved beforehand instead of being
  // passed with the path.
  TTtnFileSettings marksLayout;
  marksLayout.delimiter = ";";
  marksLayout.marka = 1;
  SaveTtnFileSettings(marksLayout);

  struct Reader {
    const char* what;
    // Also handed to the file maker, so the oversized file exceeds this reader's limit and not
    // some common one. It must be the constant the reader itself applies.
    qint64 cap;
    std::function<QString(const QString& path)> read;  // all it said
  } readers[] = {
      {"waybill files", kImportXmlMaxBytes,
       [&](const QString& path) {
         ImportWayBillFiles(utm, {path});
         return Said();
       }},
      {"rests file", kImportXmlMaxBytes,
       [&](const QString& path) {
         (void)LoadRestsFile(path);
         // The result is dropped on purpose: a reader passes by what it said, not by what it
         // returned.
         return Said();
       }},
      {"declaration", kImportXmlMaxBytes,
       [&](const QString& path) {
         (void)LoadDeclFile(path);
         return Said();
       }},
      {"declaration supplies", kImportXmlMaxBytes,
       [&](const QString& path) {
         TSuppliesImport import;
         import.Tip = "11";
         (void)ImportSupplies(import, path);
         return Said();
       }},
      {"XSD check: the XML", kImportXmlMaxBytes,
       [&](const QString& path) { return Said(xsdCheck(path, schema)); }},
      {"XSD check: the schema", kImportXmlMaxBytes,
       [&](const QString& path) { return Said(xsdCheck(good, path)); }},
      {"XSD check: an included schema", kImportXmlMaxBytes,
       [&](const QString& path) { return Said(xsdCheck(good, includingSchema(path))); }},
      {"shop write-off", kImportTextMaxBytes,
       [&](const QString& path) {
         TAcsRows rows;
         QString message;
         (void)ImportWriteOffShop(rows, path, message);
         return Said(message);
       }},
      {"write-off of format 3", kImportTextMaxBytes,
       [&](const QString& path) {
         TAwrV3Doc doc;
         QString message;
         (void)ImportWriteOffV3(doc, path, message);
         return Said(message);
       }},
      {"document lines", kImportTextMaxBytes,
       [&](const QString& path) {
         TDocImportSettings s;
         s.kol = 1;
         s.bar = 2;
         TDocRows rows;
         (void)ImportDocLines(path, s, rows);
         return Said();
       }},
      {"waybill marks file", kImportTextMaxBytes,
       [&](const QString& path) {
         TFormTTN_egais form;
         form.Id = "1";
         form.FormShow();
         // Drops whatever FormShow() put on record, so the text checked comes from the import
         // alone. The path is queued afterwards as the answer to the file request.
         p.ui.Clear();
         p.ui.values = {QVariant(path)};
         form.btnImportClick();
         return Said();
       }},
      {"inventory marks file", kImportTextMaxBytes,
       [&](const QString& path) {
         TFormInventMU form(utm);
         form.ImportFile(path);
         return Said();
       }},
      {"price-tag layout", MaxTagLayoutSize,
       [&](const QString& path) {
         TFormTags form;
         p.ui.values = {QVariant(path)};
         form.btnReportFromFileClick();
         return Said();
       }},
  };
  int n = 0;
  for (const Reader& r : readers) {
    // One numbered folder per reader, "1", "2" and so on, keeps files made for one cap from
    // clashing with those made for another.
    const QString folder = dir.filePath(QString::number(++n));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const THostileFile& h : MakeHostileImportFiles(folder, QStringLiteral(".xml"), r.cap)) {
      SCOPED_TRACE(std::string(r.what) + ", " + h.what);
      // Apart, under a time and memory limit: a reader that regresses hangs
      // or grows there, not here.
      const int rc = RunLimited(
          [&] {
            // Both sources of Said() are emptied before the read, so a match cannot come from the
            // setup above.
            p.ui.Clear();
            ClearMessages();
            const QString said = r.read(h.path);
            // The reader may wrap the refusal in its own wording or add a path, so the message
            // only has to occur somewhere in the text.
            if (said.contains(h.message)) return 0;
            // Only the return code reaches the EXPECT below, so the actual text is printed here to
            // explain a failure.
            std::fprintf(stderr, "%s\n", qPrintable(said));
            return 1;
          },
          256, 20);
      EXPECT_EQ(rc, 0);
    }
  }
}

}  // namespace
