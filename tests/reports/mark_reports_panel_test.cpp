// The mark reports panel: the filters each report kind shows, the check box
// settings, a made rests report in the grid, and the movements report
// without a mark.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

#include "core/datamodule.h"
#include "core/settings.h"
#include "egais/page/egais_page.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/mark_reports_panel.h"
#include "reports/forms/report_grid.h"
#include "support/egais_page_context.h"
#include "support/test_env.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// Drives the reports panel as a user would, by changing widgets and clicking buttons, then reads
// the results back from the grid, the settings and the message stub. SetUp seeds one organisation,
// one document with a form and two marks, then builds a page model over the test context and a
// panel over that page. Both tests switch the report kind first, since the filters and the report
// made depend on it.
class MarkReportsPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    dm->ExecSQL("INSERT INTO org (id, name, uuid) VALUES (1, 'ООО Ромашка', randomblob(16))", true);
    dm->GetOrg("1", ctx.org);
    dm->ExecSQL("INSERT INTO utm_ttn (id, org, inout, sender, num, date) VALUES (10, 1, 1, 'ООО Винторг', 'Т-1', 1709251200)",
                true);
    dm->ExecSQL("INSERT INTO utm_formb (id, ttn) VALUES ('FB-1', 10)", true);
    for (const char* m : {"M1", "M2"}) {
      // The numeric id ties the two tables together: new_marks.id and marks_f2.marka hold the same
      // value, while the mark's text is only in new_marks.
      const QString id = QString::number(MarkIdValue(m));
      dm->ExecSQLFmt("INSERT INTO new_marks (id, marka, alccode) VALUES (%s, \"%s\", 'A1')", {id, m}, true);
      dm->ExecSQLFmt("INSERT INTO marks_f2 (marka, f1, f2, alccode) VALUES (%s, 'F1', 'FB-1', 'A1')", {id}, true);
    }
    // The callbacks return references into ctx, so ctx has to outlive the page; the member order
    // below ensures it, as destruction runs in reverse.
    page = std::make_unique<TEgaisPageModel>([this]() -> TUTM& { return ctx.utm; },
                                             [this]() -> const TOrg& { return ctx.org; });
    panel = std::make_unique<TPanelMUPrint>(nullptr, *page);
  }
  // The hook is static and its lambda captures locals of a test by reference, so it must not
  // survive that test.
  void TearDown() override { TKGridPrintExec::PreviewExec = nullptr; }

  TTestProgram p;
  TTestEgaisContext ctx;
  std::unique_ptr<TEgaisPageModel> page;
  std::unique_ptr<TPanelMUPrint> panel;
};

TEST_F(MarkReportsPanel, EachKindShowsItsFilters) {
  // kind: alccode, form 2, mark, check box, label
  const QStringList expected = {"1101 Alccode", "0010 Марка", "1100 Alccode"};
  for (int k = 0; k < 3; ++k) {
    panel->cbVidReportMU->setCurrentIndex(k);
    // isHidden is used because the panel is never shown here: isVisible would be false for every
    // widget.
    const QString got = QString("%1%2%3%4 ")
                            .arg(int(!panel->edAlcCodeMU->isHidden()))
                            .arg(int(!panel->edSpr2MU->isHidden()))
                            .arg(int(!panel->edMarkaMU->isHidden()))
                            .arg(int(!panel->cbReportMU_utmrest->isHidden())) +
                        panel->LabelMUFilter->text();
    EXPECT_EQ(got, expected[k]) << k;
  }
  // The box writes the shared setting; a kind change reads it back.
  panel->cbVidReportMU->setCurrentIndex(0);
  panel->cbReportMU_utmrest->setChecked(true);
  EXPECT_EQ(TSettings::GetValue("EGAIS", "MU", "USE_UTM", ""), "1");
  // The setting changes behind the ticked box, so the box can only come out clear if the switch to
  // kind 2 rereads it.
  TSettings::SetValue("EGAIS", "MU", "USE_UTM", "0");
  panel->cbVidReportMU->setCurrentIndex(2);
  EXPECT_FALSE(panel->cbReportMU_utmrest->isChecked());
}

TEST_F(MarkReportsPanel, RestsFillTheGridAndMovementsNeedAMark) {
  panel->cbVidReportMU->setCurrentIndex(0);
  panel->btnMake4->click();
  EXPECT_TRUE(panel->lbWarning4->isHidden());
  TReportGrid* g = panel->KGridReportMU;
  // Three header rows, then one for the alccode, one for its form and two for the marks. The
  // assert stops the test before missing rows are read.
  ASSERT_EQ(g->rowCount(), 3 + 4);
  EXPECT_EQ(g->FixedRows(), 3);
  EXPECT_EQ(g->Text(3, 1), "A1");
  EXPECT_EQ(g->Text(3, 2), "2");
  EXPECT_TRUE(g->Cell(3, 0).Bold);
  EXPECT_EQ(g->Text(4, 1), "FB-1");
  EXPECT_EQ(g->Text(5, 0), "M1");
  EXPECT_EQ(g->MergeAt(5, 0), QSize(3, 1));
  EXPECT_EQ(g->MergeAt(0, 2), QSize(1, 2));
  panel->edAlcCodeMU->setText("A2");
  EXPECT_FALSE(panel->lbWarning4->isHidden());

  // "Просмотр": portrait, the report on its page.
  const QString pdf = p.Folder() + "marks.pdf";
  // Starts as the opposite value, so the later check fails if the hook never runs.
  QPageLayout::Orientation orientation = QPageLayout::Landscape;
  TKGridPrintExec::PreviewExec = [&](QPrintPreviewDialog& d) {
    QPrinter* printer = d.printer();
    orientation = printer->pageLayout().orientation();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    // The dialog is not executed, so the paint signal is sent by hand to get the report drawn into
    // the PDF.
    Q_EMIT d.paintRequested(printer);
  };
  panel->btnPreview4->click();
  EXPECT_EQ(orientation, QPageLayout::Portrait);
  EXPECT_TRUE(QFile::exists(pdf));

  panel->cbVidReportMU->setCurrentIndex(1);
  panel->btnMake4->click();
  EXPECT_EQ(p.ui.LastText(), "Не задан код марки!");
  // Lower case on purpose: the report is expected to show M2.
  panel->edMarkaMU->setText("m2");
  panel->btnMake4->click();
  EXPECT_EQ(panel->KGridReportMU->Text(0, 1), "M2");
  EXPECT_EQ(panel->KGridReportMU->Text(1, 0), "alccode:");
  panel->sbClearMarka->click();
  EXPECT_TRUE(panel->edMarkaMU->text().isEmpty());
  EXPECT_TRUE(panel->ReportTitle().startsWith("ООО Ромашка. Движения марки на "));
}

}  // namespace
