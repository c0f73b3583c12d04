#pragma once
// The settings of the two write-off forms (the trading hall's and the
// marking write-off of register 1): the kinds forbidden for a sale, the
// kinds a fill takes, how a sale is filled, and the import file's layout.
#include <QString>
#include <QList>
#include <QStringList>

#include "core/settings.h"

inline constexpr TSettingKey kSettingAwrCodesFilterVariant{"SYSTEM", "EGAIS", "AWR_CODES_FILTER_VARIANT"};
inline constexpr TSettingKey kSettingAwrSaleMark{"SYSTEM", "EGAIS", "AWR_SALE_MARK"};
inline constexpr TSettingKey kSettingAwrPeriodVariant{"SYSTEM", "EGAIS", "AWR_PERIOD_VARIANT"};
// AWR_SALE_PRICE (kSettingAwrSalePrice) stands with the hall's rests view
// that reads it (egais/views/rests_view.h).
inline constexpr TSettingKey kSettingAwrImport{"SYSTEM", "EGAIS", "AWR_IMPORT"};
inline constexpr TSettingKey kSettingAwrCorrectClean{"SYSTEM", "EGAIS", "AWR_CORRECT_CLEAN"};
// Code lists, one row per code named by its row number.
inline constexpr char kAwrSection[] = "EGAIS";
inline constexpr char kAwrForbiddenCodes[] = "AWR_FORBIDDEN_CODES";
inline constexpr char kAwrCodes[] = "AWR_CODES";
// The import file: column numbers from 1, 0 for none.
inline constexpr TSettingKey kSettingAwrImportDelimiter{"EGAIS", "AWR_IMPORT", "DELIMITER"};
inline constexpr TSettingKey kSettingAwrImportKol{"EGAIS", "AWR_IMPORT", "KOL"};
inline constexpr TSettingKey kSettingAwrImportAlc{"EGAIS", "AWR_IMPORT", "ALC"};
inline constexpr TSettingKey kSettingAwrImportBar{"EGAIS", "AWR_IMPORT", "BAR"};
inline constexpr TSettingKey kSettingAwrImportKod{"EGAIS", "AWR_IMPORT", "KOD"};
inline constexpr TSettingKey kSettingAwrImportMarka{"EGAIS", "AWR_IMPORT", "MARKA"};
inline constexpr TSettingKey kSettingAwrImportSum{"EGAIS", "AWR_IMPORT", "SUM"};
inline constexpr TSettingKey kSettingAwrImportUseSprPrice{"EGAIS", "AWR_IMPORT", "USE_SPR_PRICE"};

// The kinds of a write-off, by index, as the documents carry them.
QStringList AwrWriteOffKinds();
inline constexpr int kAwrSaleKindIndex = 8;

struct TAwrImportLayout {
  QString Delimiter = QStringLiteral(";");
  int Kol = 0, Alc = 0, Bar = 0, Kod = 0, Marka = 0, Sum = 0;
  bool UseSprPrice = false;
  // The highest column named.
  int MaxColumn() const;
};

struct TAwrSettings {
  QStringList ForbiddenCodes;  // in row order, empty codes kept
  int FilterVariant = 0;       // 0 all kinds, 1 only Codes, 2 all but Codes
  QStringList Codes;
  bool SaleMark = true;   // sales fill by the marks sold at the cash desk
  int PeriodVariant = 0;  // 0 today, 1 yesterday, 2 ask
  bool SalePrice = false;
  bool Import = false;
  TAwrImportLayout Layout;
  bool CorrectClean = false;

  static TAwrSettings Load();
  // Everything in one unit of work: a failure (raised) leaves the stored
  // settings as they were. The import layout is written only with Import on.
  void Save() const;
};

// The import layout as stored, whatever AWR_IMPORT says.
TAwrImportLayout LoadAwrImportLayout();
// A code list as stored, by row number.
QStringList LoadAwrCodeList(const QString& subsection);

// What keeps the settings from being saved, with the control to focus
// ("Grid2", "edDiv", "udKol") and for a bad code its row (from 1); empty
// when they may be saved.
QString CheckAwrSettings(const TAwrSettings& s, QString& focus, int& row);

// A mark sold at the cash desk that no accepted write-off has reported yet
// (unreg_marks), of the organisation and subdivision (none: IS NULL).
struct TUnregMark {
  qint64 Date = 0;
  QString Mark, Alccode, Price;
};
// In the table's order, or newest first.
QList<TUnregMark> LoadUnregMarks(const QString& orgId, const QString& podrId, bool newestFirst);
void DeleteUnregMark(const QString& orgId, const QString& podrId, const QString& mark);
