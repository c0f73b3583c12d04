#pragma once
// egais/waybills/: the waybills, incoming and our own return, with the
// discrepancy act and the register's answer to it, the registrations of a
// waybill's positions and the marks files of a received waybill; their
// windows are in forms/.
//
// The marks file of a received waybill: its positions and listed marks
// written as delimited text for a stock-taking terminal or a spreadsheet,
// and a file of marks collected elsewhere read back into the mark check.
// Which column holds which field, and the delimiter, are settings.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/settings.h"

class TMarksList;

inline constexpr TSettingKey kSettingTtnImpDelimiter{"TTN", "IMPORT", "DELIMITER"};
inline constexpr TSettingKey kSettingTtnImpMarka{"TTN", "IMPORT", "MARKA"};
inline constexpr TSettingKey kSettingTtnImpName{"TTN", "IMPORT", "NAME"};
inline constexpr TSettingKey kSettingTtnImpKol{"TTN", "IMPORT", "KOL"};
inline constexpr TSettingKey kSettingTtnImpAlc{"TTN", "IMPORT", "ALC"};
inline constexpr TSettingKey kSettingTtnImpPrice{"TTN", "IMPORT", "PRICE"};
inline constexpr TSettingKey kSettingTtnImpSum{"TTN", "IMPORT", "SUM"};

// Column numbers count from 1; 0: the field is not in the file.
struct TTtnFileSettings {
  QString delimiter = QStringLiteral(";");
  int marka = 0, name = 0, kol = 0, alc = 0, price = 0, sum = 0;
};
TTtnFileSettings LoadTtnFileSettings();
// Stores all of them together.
void SaveTtnFileSettings(const TTtnFileSettings& s);

// One position of the waybill as the form shows it, with the marks the
// waybill lists for it.
struct TTtnFileRow {
  QString name, alccode, quantity, price, sum;
  QStringList marks;
};

// The file's bytes: UTF-8, CR LF, no quoting; a line per position, or a
// line per listed mark when the mark has a column. Every column up to the
// last one used is written, each followed by the whole delimiter.
QByteArray BuildTtnMarksFile(const TTtnFileSettings& s, const QList<TTtnFileRow>& rows);

// Reads the lines of a marks file into the mark check: each mark the waybill
// lists (docMarks) and the check has not confirmed yet joins scanned under
// its position's key; the lines that bring none go to the message log. Only
// the delimiter's first character splits. The number of marks added.
int ImportTtnMarks(const QStringList& lines, const TTtnFileSettings& s, const TMarksList& docMarks,
                   TMarksList& scanned);
