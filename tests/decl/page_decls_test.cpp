// The declarations page: export, rest correction, the print panel, editing
// an older form in the viewer, import refused for a closed declaration and
// deletion, each through the page's buttons.
#include "decl/forms/main_decl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/xml_cp1251.h"
#include "decl/decl.h"
#include "decl/decl_write.h"
#include "decl/forms/print_decl.h"
#include "decl/lists.h"
#include "reports/forms/report_grid.h"
#include "services/forms/report_grid_print.h"
#include "decl_world.h"
#include "services/forms/xmlviewer.h"
#include "support/egais_page_context.h"
#include "support/print_capture.h"
#include "support/test_env.h"

using namespace decltest;

namespace {

// A context whose refresh is the page's own, as the main window's is.
class TDeclsContext : public TTestEgaisContext {
 public:
  void Refresh(const QString&) override {
    if (page) page->Refresh();
  }
  TMainPage* page = nullptr;
};

class PageDecls : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeWorld();
    dm->Commit();
    TDecl::Today = [] { return QDate(2021, 4, 20); };
    DeclNewGuid = [] { return QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"); };
    dm->GetOrg(kOrg, ctx.org);
    ctx.podrs.Load(kOrg);
    page = std::make_unique<TPageDecls>(ctx);
    ctx.page = page.get();
    ASSERT_TRUE(out.isValid());
    // Windows shown along the way (the hint page) are closed at once.
    DialogExec = [](QDialog&) { return int(QDialog::Rejected); };
  }
  void TearDown() override {
    DialogExec = nullptr;
    TDecl::Today = nullptr;
    DeclNewGuid = nullptr;
  }
  // A declaration, selected on the page.
  QString Decl(const QString& tip, int period, const QString& extra = QString()) {
    QString id;
    dm->ExecSQLFmt("INSERT INTO decl (org, tip, period, korr, readonly) VALUES (1, %s, %d, 0, 0)", {tip, period},
                   true, &id);
    if (!extra.isEmpty()) dm->ExecSQL(extra.arg(id), true);
    Select(id);
    return id;
  }
  void Select(const QString& id) {
    page->DeclLocateId = id;
    dm->ListQuery(ListName::sqDecl).Close();
    page->Refresh();
  }
  void Click(const char* name) { page->findChild<QPushButton*>(name)->click(); }

  TTestProgram p;
  TDeclsContext ctx;
  std::unique_ptr<TPageDecls> page;
  QTemporaryDir out;
};

TEST_F(PageDecls, ExportAsksAFolderAndSaysWhatHappened) {
  struct TCase {
    const char* name;
    QString tip;
    int period;
    QVariant folder;  // the folder dialog's answer; invalid: cancelled
    QStringList texts;
    QString fileStart;  // the one file left, empty: none
    QString contains;
  };
  const QString folder = out.path();
  const QList<TCase> cases = {
      {"form 7 without licence", "7", 20211, folder,
       {"Не выбрана ни одна лицензия! Добавьте в декларацию данные о лицензии организации и повторите выгрузку"}},
      {"cancelled", "3", 20211, QVariant(), {}},
      {"form 3", "3", 20211, folder, {"Декларация успешно записана"}, "03_7700000001_031_20042021_"},
      {"form 11 of 2015 Q2", "11", 20152, folder, {"Декларация успешно записана"}, "R1_", "ВерсФорм=\"4.30\""},
      {"form 11 of 2015 Q3", "11", 20153, folder, {"Декларация успешно записана"}, "R1_", "ВерсФорм=\"4.31\""},
      {"unknown form", "5", 20211, folder, {"Не удалось записать декларацию!"}},
  };
  for (const TCase& c : cases) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Decl(c.tip, c.period);
    p.ui.Clear();
    p.ui.values = {c.folder};
    Click("btnExportDecl");
    EXPECT_EQ(p.ui.Texts(), c.texts) << c.name;
    const QStringList files = QDir(folder).entryList(QDir::Files);
    if (c.fileStart.isEmpty()) {
      EXPECT_TRUE(files.isEmpty()) << c.name;
      continue;
    }
    ASSERT_EQ(files.size(), 1) << c.name;
    EXPECT_TRUE(files[0].startsWith(c.fileStart)) << c.name << " " << files[0].toStdString();
    QFile f(QDir(folder).filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(c.contains.isEmpty() || DecodeCp1251(f.readAll()).contains(c.contains)) << c.name;
  }
  // Nothing selected.
  dm->ExecSQL("DELETE FROM decl", true);
  Select(QString());
  p.ui.Clear();
  page->btnExportDeclClick();
  page->btnEditDeclClick();
  page->btnImportDeclClick();
  EXPECT_EQ(p.ui.Texts(), QStringList(3, "Не выбрана декларация"));
}

TEST_F(PageDecls, RestCorrectionSaysDoneOnlyWhenItWasDone) {
  struct TCase {
    const char* name;
    QString tip;
    QString extra;  // SQL for the new declaration %1
    int readonly;
    QList<int> answers;
    QString last;  // the last message
  };
  const QList<TCase> cases = {
      {"read-only", "11", "", 1, {},
       "Декларация закрыта от изменений! Для корректировки уберите флажок Только для чтения в форме декларации"},
      {"declined", "11", "", 0, {2}, "Корректировать декларацию так, чтобы конечные остатки совпадали с остатками программы?"},
      {"nothing to change", "11", "", 0, {1}, "Декларация откорректирована!"},
      {"form 3 has nothing to adjust", "3", "", 0, {1},
       "Корректировать декларацию так, чтобы конечные остатки совпадали с остатками программы?"},
  };
  for (const TCase& c : cases) {
    const QString id = Decl(c.tip, 20211, c.extra);
    dm->ExecSQLFmt("UPDATE decl SET readonly=%d WHERE id=%s", {c.readonly, id}, true);
    p.ui.Clear();
    p.ui.answers = c.answers;
    Click("btnMakeDecl1");
    EXPECT_EQ(p.ui.LastText(), c.last) << c.name;
    EXPECT_EQ(page->DeclLocateId, id) << c.name;
  }
}

TEST_F(PageDecls, PrintPanelOpensResetAndWarnsAfterABuild) {
  Decl("3", 20211);
  Click("btnPrintDecl");
  EXPECT_EQ(p.ui.LastText(), "Печать этого вида декларации не предусмотрена!");
  EXPECT_TRUE(page->PanelPrint->isHidden());

  // A form-7 declaration with one supply (section 2).
  const QString id = Decl("7", 20241,
                          "INSERT INTO decl_7_2 (decl, podr, postav, vozvrat, date_zak, ttn, code, proizv, volume) "
                          "VALUES (%1, NULL, 1, 0, 1706745600, 'Н-7', '200', 1, 250000)");
  page->show();
  Click("btnPrintDecl");
  EXPECT_EQ(page->StaticText9->text(), "Печать 7 декларации за 1 квартал 2024 года. Первичная");
  EXPECT_FALSE(page->PanelPrint->isHidden());
  EXPECT_TRUE(page->Panel4->isHidden());
  EXPECT_EQ(page->PrintDecl->Form, 7);
  EXPECT_EQ(page->PrintDecl->DeclId, id);
  EXPECT_EQ(page->PrintDecl->Layout, -1);
  EXPECT_EQ(page->cbVid->count(), 57);
  EXPECT_EQ(page->cbVid->currentIndex(), -1);
  EXPECT_TRUE(page->lbWarning->isHidden());
  // Variant 0: the subdivision filter, not the supplier's; no warning before a build.
  EXPECT_FALSE(page->Panel43->isHidden());
  EXPECT_TRUE(page->Panel44->isHidden());
  page->cbVariant->setCurrentIndex(5);
  EXPECT_TRUE(page->lbWarning->isHidden());
  EXPECT_TRUE(page->Panel43->isHidden());
  EXPECT_FALSE(page->Panel44->isHidden());
  Click("btnMake");
  // The supplies by kinds in the page's grid, under their header.
  EXPECT_EQ(page->PrintDecl->Layout, 5);
  EXPECT_EQ(page->KGrid->FixedRows(), 3);
  EXPECT_EQ(page->KGrid->Text(0, 7), "Поставка");
  QStringList firsts;
  for (int r = page->KGrid->FixedRows(); r < page->KGrid->rowCount(); ++r) firsts << page->KGrid->Text(r, 0);
  EXPECT_EQ(firsts.first(), "В целом по организации");
  EXPECT_EQ(firsts.last(), "Итого");
  EXPECT_EQ(page->KGrid->Text(page->KGrid->rowCount() - 1, 7), "2.5");
  EXPECT_TRUE(page->lbWarning->isHidden());
  // "Просмотр" of the detailed sheet 1 goes landscape.
  page->cbVariant->setCurrentIndex(1);
  Click("btnMake");
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  CapturePreviewToPdf(out.filePath("decl.pdf"), &orientation);
  Click("btnPreview");
  TKGridPrintExec::PreviewExec = nullptr;
  EXPECT_EQ(orientation, QPageLayout::Landscape);
  EXPECT_EQ(PdfPages(out.filePath("decl.pdf")), 1);
  page->cbVariant->setCurrentIndex(5);
  EXPECT_FALSE(page->lbWarning->isHidden());
  Click("btnMake");
  // Ticking a kind selects the first one and the report is out of date.
  page->rbVidf->setChecked(true);
  EXPECT_EQ(page->cbVid->currentIndex(), 0);
  EXPECT_TRUE(page->cbVid->isEnabled());
  EXPECT_FALSE(page->lbWarning->isHidden());
  // Ticking the producer filter opens the chooser; cancelled, it unticks.
  int choosers = 0;
  DialogExec = [&](QDialog&) {
    ++choosers;
    return int(QDialog::Rejected);
  };
  page->rbProizvf->setChecked(true);
  EXPECT_EQ(choosers, 1);
  EXPECT_FALSE(page->rbProizvf->isChecked());
  EXPECT_TRUE(page->edProizv->text().isEmpty());
  Click("Button1");
  EXPECT_TRUE(page->PanelPrint->isHidden());
  EXPECT_FALSE(page->Panel5->isHidden());
  // Opening again resets the filters and the warning; the form 12 kinds.
  Decl("12", 20241);
  Click("btnPrintDecl");
  EXPECT_EQ(page->PrintDecl->Form, 12);
  EXPECT_EQ(page->PrintDecl->Layout, -1);
  EXPECT_FALSE(page->rbVidf->isChecked());
  EXPECT_TRUE(page->lbWarning->isHidden());
  EXPECT_EQ(page->cbVid->count(), 7);
}

TEST_F(PageDecls, EditShowsAnOlderFormInTheViewerAndImportRefusesAClosedOne) {
  QString shown;
  DialogExec = [&](QDialog& d) {
    if (auto* v = dynamic_cast<TFormXMLViewer*>(&d)) shown = v->windowTitle() + "\n" + v->SynMemo1->toPlainText();
    return int(QDialog::Rejected);
  };
  Decl("3", 20211);
  Click("btnEditDecl");
  EXPECT_TRUE(shown.startsWith("Декларация № 3\n")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("НомФорм=\"33\""));
  const QString id = Decl("11", 20211);
  dm->ExecSQLFmt("UPDATE decl SET readonly=1 WHERE id=%s", {id}, true);
  p.ui.Clear();
  Click("btnImportDecl");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Декларация закрыта для изменений. \r\n"
                                      "Для импорта данных откройте декларацию и снимите признак Только для чтения!"});
}

TEST_F(PageDecls, DeleteAsksAndRemovesEveryRowOfTheDeclaration) {
  const QString keep = Decl("3", 20211, "INSERT INTO decl_3 (decl, code, p15) VALUES (%1, '200', 5)");
  const QString gone = Decl("3", 20212, "INSERT INTO decl_3 (decl, code, p15) VALUES (%1, '200', 5)");
  p.ui.answers = {2};
  Click("btnDeleteDecl");
  EXPECT_EQ(p.ui.LastText(), "Удалить декларацию без возможности восстановления?");
  EXPECT_EQ(dm->GetFirstValue("SELECT COUNT(*) FROM decl", ""), "2");
  Select(gone);
  p.ui.answers = {1};
  Click("btnDeleteDecl");
  EXPECT_EQ(Rows("SELECT decl FROM decl_3"), QStringList{keep});
  EXPECT_EQ(Rows("SELECT id FROM decl"), QStringList{keep});
}

}  // namespace
