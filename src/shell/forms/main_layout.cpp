#include "shell/forms/main_layout.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableView>

#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "refbooks/forms/main_refbooks.h"
#include "reports/forms/main_reports.h"
#include "reports/forms/report_grid.h"
#include "shell/forms/main.h"
#include "shell/main_layout.h"

namespace {

void LoadReportWidths(QTableView* grid, const char* subsection, int first, int last) {
  for (int c = first; c <= last && c < grid->model()->columnCount(); ++c)
    grid->setColumnWidth(c, StoredReportWidth(subsection, c, grid->columnWidth(c)));
}

void SaveReportWidths(QTableView* grid, const char* subsection, int first, int last) {
  // A hidden column reads as 0 wide; its stored width stays for its return.
  for (int c = first; c <= last && c < grid->model()->columnCount(); ++c)
    if (!grid->isColumnHidden(c))
      SaveColumnValue(subsection, c, QString::number(grid->horizontalHeader()->sectionSize(c)));
}

void SaveDate(const TSettingKey& key, const QDateEdit* edit) { TSettings::SetValue(key, DateToText(edit->date())); }

// A list grid's columns are named by their model's fields.
struct TListGrid {
  QHeaderView* header = nullptr;
  QStringList fields;  // by logical index
};

TListGrid FindListGrid(TMainForm* form, const char* name) {
  TListGrid g;
  auto* view = form->findChild<QTableView*>(QString::fromLatin1(name));
  auto* model = view ? qobject_cast<TQueryModel*>(view->model()) : nullptr;
  if (!model) return g;
  g.header = view->horizontalHeader();
  g.fields = model->Columns();
  return g;
}

// Moves the columns to their stored positions and gives them their stored
// widths; later moves and resizes raise the page's flags.
void LoadListColumns(TMainForm* form, const char* gridName, const char* names, const char* widths, bool& moved,
                     bool& sized) {
  TListGrid g = FindListGrid(form, gridName);
  if (!g.header) return;
  QStringList visual;
  for (int v = 0; v < g.header->count(); ++v) visual << g.fields.value(g.header->logicalIndex(v));
  const QStringList order = ApplyStoredColumnOrder(visual, StoredColumnNames(names, g.header->count()));
  for (int n = 0; n < order.size(); ++n) {
    const int logical = int(g.fields.indexOf(order[n]));
    if (logical >= 0) g.header->moveSection(g.header->visualIndex(logical), n);
  }
  for (int n = 0; n < g.header->count(); ++n) {
    const int w = StoredColumnValue(widths, n, 0);
    if (w > 0) g.header->resizeSection(g.header->logicalIndex(n), w);
  }
  moved = sized = false;
  QObject::connect(g.header, &QHeaderView::sectionMoved, form, [&moved] { moved = true; });
  QObject::connect(g.header, &QHeaderView::sectionResized, form, [&sized] { sized = true; });
}

void SaveListColumns(TMainForm* form, const char* gridName, const char* names, const char* widths, bool moved,
                     bool sized) {
  TListGrid g = FindListGrid(form, gridName);
  if (!g.header) return;
  if (sized)
    for (int n = 0; n < g.header->count(); ++n)
      SaveColumnValue(widths, n, QString::number(g.header->sectionSize(g.header->logicalIndex(n))));
  if (moved)
    for (int n = 0; n < g.header->count(); ++n) SaveColumnValue(names, n, g.fields.value(g.header->logicalIndex(n)));
}

}  // namespace

void LoadStoredLayout(TMainForm* form) {
  const TReportPeriods periods = LoadReportPeriods(NowLocal().date());

  if (auto* page = form->Page<TPageJournal>()) {
    LoadReportWidths(page->KGridJournal, kJournalWidths, 0, 6);
    page->DateEdit1->setDate(periods.Journal.From);
    page->DateEdit2->setDate(periods.Journal.To);
    const bool sales = TSettings::GetValue(kSettingJournalMode, QStringLiteral("1")) == QLatin1String("1");
    (sales ? page->rbJournalMode1 : page->rbJournalMode2)->setChecked(true);
    page->Reset();
  }
  if (auto* page = form->Page<TPageVedomost>()) {
    page->DateEdit3->setDate(periods.Vedomost.From);
    page->DateEdit4->setDate(periods.Vedomost.To);
    LoadReportWidths(page->KGridVedomost, kVedomostWidths, 1, 18);
    page->cbShowVolume2->setChecked(TSettings::GetBool(kSettingVedomostShowVolume, false));
    page->cbShowPrice2->setChecked(TSettings::GetBool(kSettingVedomostShowPrice, false));
    page->Reset();
  }
  if (auto* page = form->Page<TPageSales>()) {
    page->DateEdit5->setDate(periods.Sales.From);
    page->DateEdit6->setDate(periods.Sales.To);
    LoadReportWidths(page->KGridSales, kSalesWidths, 1, 27);
    page->cbShowVolume3->setChecked(TSettings::GetBool(kSettingSalesShowVolume, false));
    page->Reset();
  }

  if (auto* page = form->Page<TPage1C>()) {
    page->SetImportDocMode(StoredImportDocMode());
    const QList<bool> on = StoredImportGoodsSwitches();
    for (int i = 0; i < page->ImportSwitches.size() && i < on.size(); ++i) page->ImportSwitches[i]->setChecked(on[i]);
  }

  if (auto* docs = form->Page<TPageDocs>())
    LoadListColumns(form, "DBGridDoc", kDocColNames, kDocColWidths, docs->DocColsMoved, docs->DocColsSized);
  if (auto* goods = form->Page<TPageGoods>())
    LoadListColumns(form, "DBGridGoods", kGoodsColNames, kGoodsColWidths, goods->GoodsColsMoved,
                    goods->GoodsColsSized);
}

void SaveStoredLayout(TMainForm* form) {
  TSettingsBatch batch;
  TSettings::SetValue(kSettingMainMenu, form->TextPanel->isVisibleTo(form) ? QStringLiteral("VERBOSE")
                                                                           : QStringLiteral("SHORT"));
  if (!form->Org.ID.isEmpty()) TSettings::SetValue(kSettingMainOrg, form->Org.ID);
  TSettingsForms::SaveFormSize(form);
  if (auto* tree = form->findChild<QWidget*>(QStringLiteral("Panel28")))
    TSettings::SetInt(kSettingGroupTreeWidth, tree->width());

  if (auto* page = form->Page<TPageJournal>()) {
    SaveReportWidths(page->KGridJournal, kJournalWidths, 0, 6);
    SaveDate(kSettingJournalFrom, page->DateEdit1);
    SaveDate(kSettingJournalTo, page->DateEdit2);
    TSettings::SetValue(kSettingJournalMode, BoolToStr01(page->rbJournalMode1->isChecked()));
  }
  if (auto* page = form->Page<TPageVedomost>()) {
    SaveReportWidths(page->KGridVedomost, kVedomostWidths, 1, 18);
    TSettings::SetBool(kSettingVedomostShowVolume, page->cbShowVolume2->isChecked());
    TSettings::SetBool(kSettingVedomostShowPrice, page->cbShowPrice2->isChecked());
    SaveDate(kSettingVedomostFrom, page->DateEdit3);
    SaveDate(kSettingVedomostTo, page->DateEdit4);
  }
  if (auto* page = form->Page<TPageSales>()) {
    SaveReportWidths(page->KGridSales, kSalesWidths, 1, 27);
    TSettings::SetBool(kSettingSalesShowVolume, page->cbShowVolume3->isChecked());
    SaveDate(kSettingSalesFrom, page->DateEdit5);
    SaveDate(kSettingSalesTo, page->DateEdit6);
  }

  if (auto* docs = form->Page<TPageDocs>())
    SaveListColumns(form, "DBGridDoc", kDocColNames, kDocColWidths, docs->DocColsMoved, docs->DocColsSized);
  if (auto* goods = form->Page<TPageGoods>())
    SaveListColumns(form, "DBGridGoods", kGoodsColNames, kGoodsColWidths, goods->GoodsColsMoved,
                    goods->GoodsColsSized);
  if (auto* utmRest = form->findChild<QCheckBox*>(QStringLiteral("cbReportMU_utmrest")))
    TSettings::SetBool(kSettingReportMuUtmRest, utmRest->isChecked());
  batch.Commit();
}
