// The declarations page: export, rest correction, the print panel, editing
// an older form in the viewer, import refused for a closed declaration and
// deletion, each through the page's buttons.
#include "decl/forms/main_decl.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/xml_cp1251.h"
#include "decl/decl.h"
#include "decl/decl_write.h"
#include "decl/forms/decl_11_12_form.h"
#include "decl/forms/makedecl.h"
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
    bool refuse = false;  // the declaration's rows refuse every change
  };
  const QList<TCase> cases = {
      {"read-only", "11", "", 1, {},
       "Декларация закрыта от изменений! Для корректировки уберите флажок Только для чтения в форме декларации"},
      {"declined", "11", "", 0, {2}, "Корректировать декларацию так, чтобы конечные остатки совпадали с остатками программы?"},
      {"nothing to change", "11", "", 0, {1}, "Декларация откорректирована!"},
      {"form 3 has nothing to adjust", "3", "", 0, {1},
       "Корректировать декларацию так, чтобы конечные остатки совпадали с остатками программы?"},
      {"a row without producer is refused", "11",
       "INSERT INTO decl_11_1 (decl, podr, code, proizv, p6) VALUES (%1, NULL, '200', NULL, 100000)", 0, {1},
       "Обнаружены незаполненные значения производителей. Корректировка невозможна!"},
      {"a failing write changes nothing", "11",
       "INSERT INTO decl_11_1 (decl, podr, code, proizv, p6) VALUES (%1, NULL, '200', 1, 100000)", 0, {1}, "", true},
  };
  for (const TCase& c : cases) {
    const QString id = Decl(c.tip, 20211, c.extra);
    dm->ExecSQLFmt("UPDATE decl SET readonly=%d WHERE id=%s", {c.readonly, id}, true);
    if (c.refuse)
      for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        dm->ExecSQL(QStringLiteral("CREATE TEMP TRIGGER refuse_%1 BEFORE %1 ON decl_11_1 BEGIN "
                                   "SELECT RAISE(ABORT, 'отказ'); END")
                        .arg(op),
                    true);
    const QString rows = dm->GetFirstValueFmt("SELECT group_concat(p6) FROM decl_11_1 WHERE decl=%s", {id}, QString());
    p.ui.Clear();
    p.ui.answers = c.answers;
    if (c.refuse) {
      // The error goes to the program's handler; nothing is reported done and the rows stay.
      EXPECT_ANY_THROW(Click("btnMakeDecl1")) << c.name;
      EXPECT_FALSE(p.ui.Texts().contains("Декларация откорректирована!")) << p.ui.Texts().join("|").toStdString();
      EXPECT_EQ(dm->GetFirstValueFmt("SELECT group_concat(p6) FROM decl_11_1 WHERE decl=%s", {id}, QString()), rows) << c.name;
      for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        dm->ExecSQL(QStringLiteral("DROP TRIGGER refuse_%1").arg(op), true);
    } else {
      Click("btnMakeDecl1");
      EXPECT_EQ(p.ui.LastText(), c.last) << c.name;
    }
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

// The page acts on the declaration its grid highlights: after one was
// returned to (viewed, read again), "Удалить" deletes that one with its rows.
TEST_F(PageDecls, ButtonsActOnTheHighlightedDeclaration) {
  const QString newer = Decl("3", 20212, "INSERT INTO decl_3 (decl, code, p15) VALUES (%1, '200', 5)");
  const QString older = Decl("3", 20211, "INSERT INTO decl_3 (decl, code, p15) VALUES (%1, '200', 7)");
  auto* grid = page->findChild<QTableView*>("DBGridDecl");
  ASSERT_TRUE(grid);
  auto highlighted = [&] { return grid->currentIndex().isValid() ? page->Model->IdAt(grid->currentIndex().row()) : ""; };
  EXPECT_EQ(page->Model->RowOfId(older), 1);
  EXPECT_EQ(highlighted(), older);  // returned to
  Click("btnEditDecl");             // viewed
  EXPECT_EQ(highlighted(), older);
  EXPECT_EQ(page->Model->CurrentId(), older);
  p.ui.answers = {1};
  Click("btnDeleteDecl");
  EXPECT_EQ(Rows("SELECT id FROM decl"), QStringList{newer});
  EXPECT_EQ(Rows("SELECT decl FROM decl_3"), QStringList{newer});
}

}  // namespace

// The first value of a statement as another connection to the database
// sees it: what has been committed.
QString CommittedValue(const QString& sql) {
  sqlite3* db = nullptr;
  QString value;
  if (sqlite3_open_v2(dm->DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return value;
}

// The page's main road: a form-7 declaration made from the quarter's
// documents, its licence ticked in the editor, written to a folder, read back
// as a second declaration, printed and deleted, the read one left whole.
TEST_F(PageDecls, MainRoadFromMakingToDeleting) {
  // INNs that pass the check digits of the making window and the reader.
  dm->ExecSQL("UPDATE postav SET inn='4000000008' WHERE id=1", false);
  dm->ExecSQL("UPDATE postav SET inn='6000000001' WHERE id=2", false);
  dm->ExecSQL("UPDATE org SET inn='7700000009' WHERE id=1", true);
  dm->GetOrg(kOrg, ctx.org);
  SaveDoc(0, "", At(2021, 2, 5), {{kVodkaA, 20}}, kW, kWLic, "W-1");
  SaveDoc(2, "", At(2021, 3, 1), {{kVodkaA, 5}});
  // Every step commits what it wrote: another connection sees the same rows.
  const QString counts = QStringLiteral(
      "SELECT (SELECT count(*) FROM decl)||','||(SELECT count(*) FROM decl_lic)||','||(SELECT count(*) FROM "
      "decl_podr)||','||(SELECT count(*) FROM decl_7_1)||','||(SELECT count(*) FROM decl_7_2)");
  const auto committed = [&] { return CommittedValue(counts) == dm->GetFirstValue(counts, QString()); };
  page->show();

  // "Сформировать": the first quarter of 2021, form 7.
  DialogExec = [&](QDialog& d) {
    auto& f = dynamic_cast<TFormMakeDecl&>(d);
    f.show();
    f.cbKvartal->setCurrentIndex(0);
    f.upYear->setValue(2021);
    EXPECT_EQ(f.Button1->text(), "7 декларация");
    f.Button1->click();
    EXPECT_TRUE(committed()) << "after making";
    f.hide();
    return int(QDialog::Rejected);
  };
  p.ui.Clear();
  Click("btnMakeDecl");
  EXPECT_EQ(p.ui.LastText(), "Декларация успешно сформирована");
  const QString made = dm->GetFirstValue("SELECT id FROM decl WHERE tip='7' AND period=20211", "none");
  EXPECT_EQ(page->DeclLocateId, made);
  EXPECT_EQ(page->DBGridDecl->model()->index(page->DBGridDecl->currentIndex().row(), 0).data().toString(), made);
  EXPECT_TRUE(committed());

  // The shop's licence of the quarter is cited, as form 11 cites it.
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM decl_lic WHERE decl=%s", {made}, ""), "1");
  // Without a licence it is not written.
  dm->ExecSQLFmt("DELETE FROM decl_lic WHERE decl=%s", {made}, false);
  dm->Commit();
  p.ui.Clear();
  Click("btnExportDecl");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Не выбрана ни одна лицензия! Добавьте в декларацию данные о лицензии "
                                      "организации и повторите выгрузку"});
  // "Изменить": the licence ticked, "ОК".
  QStringList opened;
  DialogExec = [&](QDialog& d) {
    opened << QString::fromLatin1(d.metaObject()->className());
    auto* f = dynamic_cast<TFormDecl*>(&d);
    if (!f) return int(QDialog::Rejected);
    f->show();
    f->clLic->item(0)->setCheckState(Qt::Checked);
    f->btnSave->click();
    f->hide();
    return f->result();
  };
  Click("btnEditDecl");
  EXPECT_TRUE(opened.contains("TFormDecl44")) << opened.join(",").toStdString();
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM decl_lic WHERE decl=%s", {made}, ""), "1");
  DialogExec = [](QDialog&) { return int(QDialog::Rejected); };

  // "Выгрузить" into an empty folder: the one file of the declaration.
  const QString folder = out.filePath("out");
  QDir().mkpath(folder);
  p.ui.Clear();
  p.ui.values = {folder};
  Click("btnExportDecl");
  EXPECT_EQ(p.ui.Texts(), QStringList{"Декларация успешно записана"});
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].startsWith("07_7700000009_0")) << files[0].toStdString();
  EXPECT_TRUE(files[0].endsWith("_20042021_0f8fad5b-d9cb-469f-a165-70867728950e.xml")) << files[0].toStdString();
  EXPECT_TRUE(committed());

  // "Загрузить" it back: a second, read-only declaration.
  p.ui.Clear();
  p.ui.values = {QDir(folder).filePath(files[0])};
  Click("btnLoadDecl");
  ASSERT_GE(p.ui.Texts().size(), 2);
  EXPECT_EQ(p.ui.Texts()[p.ui.Texts().size() - 2], "Декларация успешно загружена!");
  const QString loaded =
      dm->GetFirstValueFmt("SELECT id FROM decl WHERE tip='7' AND id<>%s", {made}, QStringLiteral("none"));
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT readonly FROM decl WHERE id=%s", {loaded}, ""), "1");
  EXPECT_EQ(DeclSummary(loaded).mid(1), DeclSummary(made).mid(1));
  EXPECT_TRUE(committed());

  // "Печать" of the made one: variant 0 built and previewed landscape.
  Select(made);
  Click("btnPrintDecl");
  EXPECT_EQ(page->StaticText9->text(), "Печать 7 декларации за 1 квартал 2021 года. Первичная");
  Click("btnMake");
  EXPECT_EQ(page->KGrid->Text(page->KGrid->FixedRows(), 0), "Магазин КПП 770001001 Адрес:Москва");
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  CapturePreviewToPdf(out.filePath("made.pdf"), &orientation);
  Click("btnPreview");
  TKGridPrintExec::PreviewExec = nullptr;
  EXPECT_EQ(orientation, QPageLayout::Landscape);
  EXPECT_GE(PdfPages(out.filePath("made.pdf")), 1);
  Click("Button1");
  EXPECT_FALSE(page->Panel5->isHidden());

  // "Удалить", "Да": nothing of the made one left, the loaded one whole.
  const QStringList loadedRows = DeclSummary(loaded);
  p.ui.Clear();
  p.ui.answers = {1};
  Click("btnDeleteDecl");
  for (const char* t : {"decl_podr", "decl_lic", "decl_7_1", "decl_7_2"})
    EXPECT_EQ(dm->GetFirstValueFmt(QStringLiteral("SELECT count(*) FROM %s WHERE decl=%s"),
                                   {SqlArg::Trusted(t), made}, ""),
              "0")
        << t;
  EXPECT_EQ(dm->GetFirstValueFmt("SELECT count(*) FROM decl WHERE id=%s", {made}, ""), "0");
  EXPECT_EQ(DeclSummary(loaded), loadedRows);
  EXPECT_TRUE(committed());
}
