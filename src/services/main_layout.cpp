/*
 * Turns stored settings into report periods, column layouts and import presets, and writes column
 * values and presets back. Nothing is cached here: each load function asks TSettings again. Column
 * order takes two steps: StoredColumnNames reads the saved names, then ApplyStoredColumnOrder
 * rearranges a field list by them without touching the settings.
 */
#include "services/main_layout.h"

#include "core/misc_numbers.h"

namespace {

const QString kMain = QStringLiteral("MainForm");

QDate StoredDate(const TSettingKey& key, const QDate& def) {
  return TSettings::GetDate(QString::fromUtf8(key.Section), QString::fromUtf8(key.Subsection),
                            QString::fromUtf8(key.Name), def);
}

}  // namespace

TReportPeriods LoadReportPeriods(const QDate& today) {
  TReportPeriods p;
  const QDate first(today.year(), today.month(), 1);
  // The month's last day is the first of the next month less one day: for 10 February 2024, 1
  // March less a day gives 29 February.
  p.Journal = {StoredDate(kSettingJournalFrom, first), StoredDate(kSettingJournalTo, first.addMonths(1).addDays(-1))};
  // Journal must be filled first, since its dates are the defaults here.
  p.Vedomost = {StoredDate(kSettingVedomostFrom, p.Journal.From), StoredDate(kSettingVedomostTo, p.Journal.To)};
  p.Sales = {StoredDate(kSettingSalesFrom, p.Journal.From), StoredDate(kSettingSalesTo, p.Journal.To)};
  return p;
}

int StoredColumnValue(const char* subsection, int column, int def) {
  return TSettings::GetInt(kMain, QString::fromLatin1(subsection), QString::number(column), def);
}

int StoredReportWidth(const char* subsection, int column, int def) {
  const int w = StoredColumnValue(subsection, column, def);
  return w > 25 ? w : def;
}

void SaveColumnValue(const char* subsection, int column, const QString& value) {
  TSettings::SetValue(kMain, QString::fromLatin1(subsection), QString::number(column), value);
}

QStringList StoredColumnNames(const char* subsection, int count) {
  QStringList names;
  for (int n = 0; n < count; ++n) {
    const QString name = TSettings::GetValue(kMain, QString::fromLatin1(subsection), QString::number(n), QString());
    // A gap hides what follows it: with positions 0, 1 and 3 stored, two names come back.
    if (name.isEmpty()) break;
    names << name;
  }
  return names;
}

QStringList ApplyStoredColumnOrder(QStringList fields, const QStringList& stored) {
  for (int n = 0; n < stored.size() && n < fields.size(); ++n) {
    const int from = int(fields.indexOf(stored[n]));
    // Moving, not swapping, keeps the other fields in their relative order: A, B, C with stored C,
    // A becomes C, A, B.
    if (from >= 0) fields.move(from, n);
  }
  return fields;
}

int StoredImportDocMode() {
  const QString v = TSettings::GetValue(kSettingImportDocMode);
  if (v.isEmpty() || v == QLatin1String("1")) return 1;
  if (v == QLatin1String("0")) return 0;
  if (v == QLatin1String("2")) return 2;
  if (v == QLatin1String("3")) return 3;
  return -1;
}

namespace {
const QString kImportSection = QStringLiteral("IMPORT");
const QString kImportSwitches = QStringLiteral("SPR");
}  // namespace

QList<bool> StoredImportGoodsSwitches() {
  QList<bool> on;
  for (int i = 1; i <= 11; ++i)
    on << (TSettings::GetValue(kImportSection, kImportSwitches, QString::number(i), QString()) != QLatin1String("0"));
  return on;
}

void SaveImportPresets(int docMode, const QList<bool>& switches) {
  // The -1 that StoredImportDocMode gives for unknown text is not written, so that text stays as
  // stored.
  if (docMode >= 0 && docMode <= 3) TSettings::SetValue(kSettingImportDocMode, QString::number(docMode));
  for (int i = 0; i < switches.size(); ++i)
    TSettings::SetValue(kImportSection, kImportSwitches, QString::number(i + 1),
                        switches[i] ? QStringLiteral("1") : QStringLiteral("0"));
}
