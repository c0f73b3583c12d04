#pragma once
// Many lines of a document at once: the automatic filling from the stock
// rests by the document's filling settings, and the import of lines from a
// delimited text file. Both only change the editor's lines (TDocRows);
// the document is stored by the editor's save alone.
#include <QChar>
#include <QString>
#include <QStringList>

#include "core/imported_file.h"  // SplitImportLine
#include "core/settings.h"
#include "refbooks/doc_settings.h"
#include "refbooks/docedit.h"

// ---------------------------------------------------------------------------
// Automatic filling.

// The goods filter of the filling settings: the kind code, the group and the
// part of the name (upper case) narrow; then all goods, alcohol (form 11
// codes), beer (form-12-only codes) or goods without a kind code pass.
bool GoodsMatchesSettings(const TDocSettings& s, const QString& vid, int groupId, const QString& name);

struct TDocFillArgs {
  int tip = 0;       // TDocKind
  QString org;       // organisation id
  QString podr;      // subdivision id; empty: the organisation itself
  QString docId;     // the stored document edited; empty for a new one
  qint64 date = 0;   // the document's day (Unix seconds at 00:00)
  TDocSettings settings;
};

// Fills rows for the document's kind (sales, other receipts and issues,
// transfers, corrections of rests) from the rests as of its date, asking
// before it replaces lines and telling the outcome through the message boxes.
// Stores nothing but the ledger's snapshots of the rests it reads. True when
// the rows were changed.
bool AutoFillDoc(const TDocFillArgs& args, TDocRows& rows);

// ---------------------------------------------------------------------------
// Import of lines.

inline constexpr TSettingKey kSettingDocImpDelimiter{"DOC", "IMPORT", "DELIMITER"};
inline constexpr TSettingKey kSettingDocImpKol{"DOC", "IMPORT", "KOL"};
inline constexpr TSettingKey kSettingDocImpAlc{"DOC", "IMPORT", "ALC"};
inline constexpr TSettingKey kSettingDocImpBar{"DOC", "IMPORT", "BAR"};
inline constexpr TSettingKey kSettingDocImpKod{"DOC", "IMPORT", "KOD"};
inline constexpr TSettingKey kSettingDocImpSum{"DOC", "IMPORT", "SUM"};
inline constexpr TSettingKey kSettingDocImpPrice{"DOC", "IMPORT", "PRICE"};

// The layout of an import file: the delimiter (its first character counts)
// and the column numbers from 1, 0 for a column that is not present.
struct TDocImportSettings {
  QString delimiter = QStringLiteral(";");
  int kol = 0;    // quantity
  int alc = 0;    // alcohol code
  int bar = 0;    // barcode
  int kod = 0;    // goods code
  int price = 0;
  int sum = 0;
};
TDocImportSettings LoadDocImportSettings();
// Stores all of them together.
void SaveDocImportSettings(const TDocImportSettings& s);
// Why the settings dialog may not store s; empty when it may.
QString DocImpSettingsRefusal(const TDocImportSettings& s);
// Why an import cannot start with s; empty when it can.
QString DocImportRefusal(const TDocImportSettings& s);

// Appends a line to rows for every good line of the file (UTF-8, or
// windows-1251 when it is not valid UTF-8); every bad line is added to the
// message log with its line number and skipped. False, with the reason
// shown, when the file cannot be read or is refused; rows are then unchanged.
bool ImportDocLines(const QString& path, const TDocImportSettings& s, TDocRows& rows);
