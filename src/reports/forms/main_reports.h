#pragma once
// The main window's report and exchange pages.
#include "reports/forms/page_1c.h"
#include "reports/forms/page_goods_report.h"
#include "reports/forms/page_journal.h"

void RegisterReportPages();
