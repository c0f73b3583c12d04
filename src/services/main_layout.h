#pragma once
// What the main window remembers between runs besides its menu and
// organisation (shell/forms/main.h): report periods and options, column
// widths and orders, and the import presets of the exchange page. All under
// the window's own section, read at creation and written at close.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/settings.h"

inline constexpr TSettingKey kSettingJournalFrom{"MainForm", "JOURNAL", "BD"};
inline constexpr TSettingKey kSettingJournalTo{"MainForm", "JOURNAL", "ED"};
inline constexpr TSettingKey kSettingJournalMode{"MainForm", "JOURNAL", "MODE"};  // "1": from sale documents
inline constexpr TSettingKey kSettingVedomostFrom{"MainForm", "VEDOMOST", "BD"};
inline constexpr TSettingKey kSettingVedomostTo{"MainForm", "VEDOMOST", "ED"};
inline constexpr TSettingKey kSettingVedomostShowVolume{"MainForm", "VEDOMOST", "SHOW_VOLUME"};
inline constexpr TSettingKey kSettingVedomostShowPrice{"MainForm", "VEDOMOST", "SHOW_PRICE"};
inline constexpr TSettingKey kSettingSalesFrom{"MainForm", "SALES", "BD"};
inline constexpr TSettingKey kSettingSalesTo{"MainForm", "SALES", "ED"};
inline constexpr TSettingKey kSettingSalesShowVolume{"MainForm", "SALES", "SHOW_VOLUME"};
inline constexpr TSettingKey kSettingReportMuUtmRest{"MainForm", "REPORT_MU", "UTMREST"};
// The exchange page's import presets (written by that page).
inline constexpr TSettingKey kSettingImportDocMode{"IMPORT", "DOC", ""};

// Subsections of MainForm holding one value per column (the name is the
// column's index or position).
inline constexpr const char* kJournalWidths = "NEW_JOURNAL_GRID_COL_WIDTH";
inline constexpr const char* kVedomostWidths = "VEDOMOST_GRID_COL_WIDTH";
inline constexpr const char* kSalesWidths = "SALES_GRID_COL_WIDTH_CODE";
inline constexpr const char* kDocColNames = "GRID_DOC_COL_NAME";
inline constexpr const char* kDocColWidths = "GRID_DOC_COL_WIDTH";
inline constexpr const char* kGoodsColNames = "GRID_GOODS_COL_NAME";
inline constexpr const char* kGoodsColWidths = "GRID_GOODS_COL_WIDTH";

struct TReportPeriod {
  QDate From, To;
};
struct TReportPeriods {
  TReportPeriod Journal, Vedomost, Sales;
};
// The stored periods; the journal's defaults to the month of today, the
// other two to the journal's.
TReportPeriods LoadReportPeriods(const QDate& today);

// The stored value of a column of one of the subsections above; def when
// there is none or it is not a number.
int StoredColumnValue(const char* subsection, int column, int def);
// A report grid's stored width: only widths above 25 count (a narrower one
// is a column the user lost), else def.
int StoredReportWidth(const char* subsection, int column, int def);
void SaveColumnValue(const char* subsection, int column, const QString& value);

// The stored field names by position, up to count of them; the first empty
// one ends the list.
QStringList StoredColumnNames(const char* subsection, int count);
// The order of fields after the stored names were applied: the field named
// at position n moves to n; a name that matches no field changes nothing.
QStringList ApplyStoredColumnOrder(QStringList fields, const QStringList& stored);

// The document import mode: 0 all documents, 1 changed ones (also when
// empty), 2 unchanged ones, 3 all with erasing; -1 for anything else.
int StoredImportDocMode();
// The eleven goods import switches in order; each is on unless stored "0".
QList<bool> StoredImportGoodsSwitches();
// Writes the mode (0..3) and the switches back.
void SaveImportPresets(int docMode, const QList<bool>& switches);
