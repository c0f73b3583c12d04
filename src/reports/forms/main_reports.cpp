/*
 * Registers the four report and exchange pages with the main window, then one menu row for each.
 * The pages are handed over as factories, so a page object is created only when its factory is
 * called.
 */
#include "reports/forms/main_reports.h"

#include "services/forms/main_page.h"

void RegisterReportPages() {
  RegisterMainPage({QStringLiteral("tpJournal"), 7, [](TPageContext& c) { return new TPageJournal(c); }});
  RegisterMainPage({QStringLiteral("tpVedomost"), 8, [](TPageContext& c) { return new TPageVedomost(c); }});
  RegisterMainPage({QStringLiteral("tpSales"), 9, [](TPageContext& c) { return new TPageSales(c); }});
  RegisterMainPage({QStringLiteral("tp1C"), 10, [](TPageContext& c) { return new TPage1C(c); }});
  // The second field repeats the name the page was registered under above, so renaming a page
  // means changing it in both calls.
  RegisterMenuRow({11, "tpJournal", "Label_journal", "btn_journal_2", "btn_journal_1", "Журнал учета алкоголя",
                   "journal", GroupReports, "Panel62", 0});
  RegisterMenuRow({12, "tpVedomost", "Label_vedomost", "btn_vedomost_2", "btn_vedomost_1", "Оборотная ведомость",
                   "vedomost", GroupReports, "Panel63", 1});
  RegisterMenuRow({13, "tpSales", "Label_rep_sales", "btn_rep_sales_2", "btn_rep_sales_1", "Продажи", "sales",
                   GroupReports, "Panel64", 2});
  RegisterMenuRow({14, "tp1C", "Label_1c", "btn_1c_2", "btn_1c_1", "Обмен с кассами, 1С\nи другими программами", "1c",
                   GroupReports, "Panel65", 3});
}
