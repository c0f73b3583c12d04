// The import of EGAIS rests files from the settings form: the question, one
// file per register, the stop at a bad file, and the editor's nodes.
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/imported_file.h"
#include "core/nodes.h"
#include "shell/forms/main_settings.h"
#include "shell/import_rests.h"
#include "support/hostile_files.h"
#include "support/test_env.h"
#include "utm/nodes_utm.h"

namespace {

// Presses the import button of the settings form with scripted answers and file choices, then
// compares the boxes shown, the files asked for and the documents opened with a table of cases.
// The fixture replaces the ShowRestsDocument hook with a recorder, so a successful import ends in
// a counter and two node names instead of an editor. Each case gets a new form and cleared UI
// records.
const char kQuestion[] =
    "Создать документ Корректировка остатков на основании остатков в формате остатков ЕГАИС? (все товары будут "
    "импортированы в справочник)";

class ImportRestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUtmReplyNodes();
    ShowRestsDocument = [this](const TOrg& org, TNode* reg1, TNode* reg2) {
      ++opened;
      orgId = org.ID;
      // "-" records a register that was not supplied, which keeps it apart from the empty string
      // the table uses for an editor that never opened.
      node1 = reg1 ? reg1->Name : QStringLiteral("-");
      node2 = reg2 ? reg2->Name : QStringLiteral("-");
    };
  }
  // The hook captures this fixture, so it must not outlive it.
  void TearDown() override { ShowRestsDocument = nullptr; }
  QString Write(const QString& name, const QByteArray& bytes) {
    QFile f(p.Folder() + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  TTestProgram p;
  int opened = 0;
  QString orgId, node1, node2;
};

TEST_F(ImportRestsTest, FilesAndWhatTheyOpen) {
  const QString reg1 = FixturePath("egais/docedit_rests_reg1.xml");
  const QString reg2 = FixturePath("egais/docedit_rests_reg2.xml");
  const QString notXml = Write("rests.xml", "остатки;1;2");
  const QString waybill = FixturePath("egais/docedit_waybill_v4.xml");
  struct Case {
    const char* what;
    int answer;
    // Replies to the file requests in order; an invalid QVariant() is a cancelled dialog.
    QList<QVariant> files;
    int asked;
    QString message;  // the box after the question, empty when none
    QString node1, node2;  // "" when the editor stays closed
  };
  // Answer 1 accepts the question and 2 declines it. Cancelling the first dialog merely skips
  // register 1: {QVariant(), reg2} is still asked twice and opens with "-" as its first node. A
  // bad first file ends the run, so {notXml, reg2} is asked once and reg2 stays unused.
  std::vector<Case> cases = {
      {"declined", 2, {}, 0, "", "", ""},
      {"both dialogs cancelled", 1, {QVariant(), QVariant()}, 2, "", "", ""},
      {"register 2 only", 1, {QVariant(), reg2}, 2, "", "-", "ns:ReplyRestsShop_v2"},
      {"both registers", 1, {reg1, reg2}, 2, "", "ns:ReplyRests_v2", "ns:ReplyRestsShop_v2"},
      {"not XML: the second file is not asked", 1, {notXml, reg2}, 1, notXml + ": некорректный xml. Файл не загружен",
       "", ""},
      {"a waybill is no rests reply", 1, {QVariant(), waybill}, 2,
       "Формат файла не соответствует схеме. Файл не загружен: ", "", ""},
      {"a missing file", 1, {p.Folder() + "none.xml"}, 1, "Не удалось открыть файл!", "", ""},
  };
  // Each of these is offered as register 1, so one request and the refusal box are expected.
  for (const THostileFile& h : MakeHostileImportFiles(p.Folder(), QStringLiteral(".xml"), kImportXmlMaxBytes))
    cases.push_back({h.what, 1, {h.path}, 1, h.message, "", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.ui.Clear();
    p.ui.answers = {c.answer};
    p.ui.values = c.files;
    opened = 0;
    TSettingsForm form;
    form.CurrentOrg.ID = "1";
    form.btnImportRests->click();
    // An assertion, because the next line indexes the first box.
    ASSERT_GE(p.ui.boxes.size(), 1);
    EXPECT_EQ(p.ui.boxes[0].text, QString::fromUtf8(kQuestion));
    EXPECT_EQ(p.ui.asked.size(), c.asked);
    const QStringList titles = {"Выберите файл с остатками 1 регистра", "Выберите файл с остатками 2 регистра"};
    // The size check above does not stop the test, so the bound of 2 keeps an unexpected third
    // request from reading past the titles.
    for (int i = 0; i < p.ui.asked.size() && i < 2; ++i) {
      EXPECT_EQ(p.ui.asked[i].request.Kind, "OpenFile");
      EXPECT_EQ(p.ui.asked[i].request.Caption, titles[i]);
    }
    if (c.message.isEmpty()) {
      EXPECT_EQ(p.ui.boxes.size(), 1);
    } else {
      ASSERT_EQ(p.ui.boxes.size(), 2);
      // Only the beginning is compared, since some messages go on with details, as the schema
      // mismatch does after its colon.
      EXPECT_TRUE(p.ui.boxes[1].text.startsWith(c.message)) << p.ui.boxes[1].text.toStdString();
    }
    EXPECT_EQ(opened, c.node1.isEmpty() ? 0 : 1);
    // orgId and the node names are not reset between cases; when nothing opened they may still
    // hold an earlier case's values.
    if (opened) {
      EXPECT_EQ(orgId, "1");
      EXPECT_EQ(node1, c.node1);
      EXPECT_EQ(node2, c.node2);
    }
  }
  // Nothing reached the reference books on the way.
  EXPECT_EQ(dm->GetFirstValue(TSqlText("SELECT COUNT(*) FROM goods"), QString()), "0");
}

}  // namespace
