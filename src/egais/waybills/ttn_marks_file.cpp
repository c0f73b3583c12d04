/*
 * Keeps the layout of the marks file in the settings, writes a waybill's positions and marks in
 * that layout, and reads a file of marks back. Both directions share the 1-based column numbers of
 * TTtnFileSettings. Import matches each mark first against the waybill's list and then against
 * those already scanned, and logs a message for each line it rejects.
 */
#include "egais/waybills/ttn_marks_file.h"

#include <algorithm>

#include "core/containers.h"
#include "core/imported_file.h"
#include "egais/marks.h"
#include "services/show_messages.h"

TTtnFileSettings LoadTtnFileSettings() {
  TTtnFileSettings s;
  s.delimiter = TSettings::GetValue(kSettingTtnImpDelimiter, QStringLiteral(";"));
  s.marka = TSettings::GetInt(kSettingTtnImpMarka, 0);
  s.name = TSettings::GetInt(kSettingTtnImpName, 0);
  s.kol = TSettings::GetInt(kSettingTtnImpKol, 0);
  s.alc = TSettings::GetInt(kSettingTtnImpAlc, 0);
  s.price = TSettings::GetInt(kSettingTtnImpPrice, 0);
  s.sum = TSettings::GetInt(kSettingTtnImpSum, 0);
  return s;
}

void SaveTtnFileSettings(const TTtnFileSettings& s) {
  TSettingsBatch batch;
  TSettings::SetValue(kSettingTtnImpDelimiter, s.delimiter);
  TSettings::SetInt(kSettingTtnImpMarka, s.marka);
  TSettings::SetInt(kSettingTtnImpName, s.name);
  TSettings::SetInt(kSettingTtnImpKol, s.kol);
  TSettings::SetInt(kSettingTtnImpAlc, s.alc);
  TSettings::SetInt(kSettingTtnImpPrice, s.price);
  TSettings::SetInt(kSettingTtnImpSum, s.sum);
  batch.Commit();
}

QByteArray BuildTtnMarksFile(const TTtnFileSettings& s, const QList<TTtnFileRow>& rows) {
  // With marka 1, kol 3, the rest 0 and the delimiter ";", width is 3 and a marked line reads
  // "mark;;1;": column 2 has no field but keeps its delimiter.
  const int width = std::max({s.marka, s.name, s.kol, s.alc, s.sum, s.price});
  // Where two fields share a column the first of this order is written.
  const int order[] = {s.marka, s.name, s.kol, s.alc, s.sum, s.price};
  QString text;
  auto writeLine = [&](const QString& mark, const TTtnFileRow& row, const QString& quantity, const QString& sum) {
    const QString alccode = s.alc > 0 ? row.alccode : QString();
    // The values stand in the same sequence as order, because one index f picks from both.
    const QString values[] = {mark, row.name, quantity, alccode, sum, row.price};
    for (int c = 1; c <= width; ++c) {
      for (int f = 0; f < 6; ++f)
        if (order[f] == c) {
          text += values[f];
          break;
        }
      text += s.delimiter;
    }
    text += QLatin1String("\r\n");
  };
  for (const TTtnFileRow& row : rows) {
    // A position without marks still gets its line, with the mark column empty and its full
    // quantity and sum.
    if (s.marka == 0 || row.marks.isEmpty()) {
      writeLine(QString(), row, row.quantity, row.sum);
      continue;
    }
    // One mark is one item, so the quantity is 1 and the sum equals the price.
    for (const QString& mark : row.marks) writeLine(mark, row, QStringLiteral("1"), row.price);
  }
  return text.toUtf8();
}

int ImportTtnMarks(const QStringList& lines, const TTtnFileSettings& s, const TMarksList& docMarks,
                   TMarksList& scanned) {
  if (s.marka <= 0) return 0;
  const QChar delimiter = s.delimiter.isEmpty() ? QLatin1Char(';') : s.delimiter[0];
  int added = 0;
  for (int n = 1; n <= lines.size(); ++n) {
    const QStringList fields = SplitImportLine(lines[n - 1], delimiter);
    if (fields.size() < s.marka) {
      AddMessageFmt(QStringLiteral("В строке %d нет данных"), n);
      continue;
    }
    const QString field = fields[s.marka - 1];
    if (!IsExciseMark(field)) {
      AddMessageFmt(QStringLiteral("Неверное значение марки %s в строке %d"), field, n);
      continue;
    }
    // The layout is corrected before both lookups, so the waybill's list, the repeat check and the
    // stored mark use the same text.
    const QString mark = FixMarkLayout(field);
    const QString key = docMarks.FindKeyOfMark(mark);
    if (key.isEmpty()) {
      AddMessageFmt(QStringLiteral("В ТТН нет марки %s из строки %d"), mark, n);
      continue;
    }
    // This catches marks confirmed before the import as well as a mark repeated within the file,
    // since each accepted one joins scanned at once.
    if (!scanned.FindKeyOfMark(mark).isEmpty()) {
      AddMessageFmt(QStringLiteral("Повтор марки %s в строке %d"), mark, n);
      continue;
    }
    scanned.AddMark(key, mark);
    ++added;
  }
  return added;
}
