#pragma once
// The program-wide settings that the settings window edits, as plain values:
// read from the settings store, checked and written back in one unit of work.
// The window (forms/main_settings.cpp) only moves them to and from its controls.
#include <QList>
#include <QString>
#include <QStringList>

#include "core/settings.h"

// The settings this window owns; the transport module's are in utm/utm_int.h,
// the start mode's in shell/startup.h, the spreadsheet's and the sale time's
// in core/settings.h.
inline constexpr TSettingKey kSettingGoodsGridVariant{"SYSTEM", "", "GOODS_GRID_VARIANT"};  // "0".."2"
inline constexpr TSettingKey kSettingGepir{"SYSTEM", "", "GEPIR"};    // product lookup in the cash workplace
inline constexpr TSettingKey kSettingGepir1{"SYSTEM", "", "GEPIR1"};  // product lookup in the goods card
inline constexpr TSettingKey kSettingCheckRest{"SYSTEM", "", "CHECK_REST"};
inline constexpr TSettingKey kSettingEgaisDoubleControl{"SYSTEM", "", "EGAIS_DOUBLE_CONTROL"};
inline constexpr TSettingKey kSettingNegais{"SYSTEM", "", "NEGAIS"};
inline constexpr TSettingKey kSettingNegaisRet{"SYSTEM", "", "NEGAIS_RET"};
inline constexpr TSettingKey kSettingEgaisCheckMu{"SYSTEM", "", "EGAIS_CHECK_MU"};
inline constexpr TSettingKey kSettingNoUtm{"SYSTEM", "", "NO_UTM"};
inline constexpr TSettingKey kSettingMinPrice{"SYSTEM", "EGAIS", "PRICE"};
inline constexpr TSettingKey kSettingReg2TotalWriteOff{"SYSTEM", "EGAIS", "REG2_TOTAL_WRITE_OFF"};
inline constexpr TSettingKey kSettingReg2OnlyBeer{"SYSTEM", "EGAIS", "REG2_ONLY_BEER"};
inline constexpr TSettingKey kSettingDontRegisterMark{"SYSTEM", "EGAIS", "DONT_REGISTER_MARK"};

// The grids' sections: UTM/(FSRAR id)/(host) = port; EGAIS/MINPRICE.../(kind
// code) = price; EGAIS/PERIOD/(from) = to.
extern const QString kUtmSection;
extern const QString kEgaisSection;
extern const QString kPeriodSubsection;
// The price subsections in the order of the price grid's columns 1 to 7.
const QStringList& MinPriceSubsections();

struct TProgramSettings {
  int GoodsGridVariant = 0;       // 0..2
  bool SpreadsheetCalc = false;   // LibreOffice Calc, else Microsoft Excel
  bool Gepir = false;
  bool Gepir1 = true;
  bool RmkMode = false;           // start in the cash workplace
  QString Host = QStringLiteral("localhost");
  QString Port = QStringLiteral("8080");
  QString Timeout = QStringLiteral("20");
  bool DontCleanUtm = false;
  bool CheckRest = false;
  bool DontCreateEmptyTtn = false;
  bool EgaisDoubleControl = false;
  bool Negais = false;
  bool NegaisRet = false;
  bool EgaisCheckMu = false;
  // The transport-module mode: NoUtm wins; otherwise ManyUtm chooses.
  // With NoUtm set, ManyUtm keeps the value it had.
  bool NoUtm = false;
  bool ManyUtm = false;
  QList<QStringList> Hosts;    // FSRAR_ID, Host, Порт
  bool PriceOn = false;
  QList<QStringList> Prices;   // kind code and the seven prices
  bool TimeOn = false;
  QList<QStringList> Periods;  // from, to
  bool Reg2TotalWriteOff = false;
  bool Reg2OnlyBeer = false;
  bool DontRegisterMark = false;
  bool operator==(const TProgramSettings&) const = default;
};

TProgramSettings LoadProgramSettings();

// The rules the window holds single values to; settings that arrive from
// elsewhere (the web control panel) pass the same ones.
bool IsValidMinPriceCode(const QString& code);  // a kind code of the declaration lists
bool IsValidMinPriceText(const QString& text);  // empty, or a number ("," or ".")
bool IsValidSaleTimeText(const QString& text);  // "h" or "h:m", hour 0..24, minute 0..59

// The first failed check: its message, the control to focus and, for a
// grid, the data row (0 = the first) and column of the bad cell.
struct TSettingsProblem {
  QString Message;
  QString Control;  // empty: every check passed
  int Row = -1;
  int Column = -1;
  bool Ok() const { return Control.isEmpty(); }
};
TSettingsProblem CheckProgramSettings(const TProgramSettings& s);
// Writes every setting in the window's order, all or nothing. Runs no checks.
void SaveProgramSettings(const TProgramSettings& s);

// The proxy dialog's values.
struct TProxySettings {
  bool On = false;
  QString Address, Port, User, Password;  // Password in clear, held only while edited
};
// The stored password is decrypted; when it cannot be, Password stays empty
// and *passwordLost is set.
TProxySettings LoadProxySettings(bool* passwordLost = nullptr);
TSettingsProblem CheckProxySettings(const TProxySettings& s);
// The password is stored encrypted.
void SaveProxySettings(const TProxySettings& s);

// --- users of the window's users group ---
// Deletes a user at once; the refusal message when the user is the only one
// with full rights among several. Deleting the logged-in user leaves nobody
// logged in.
[[nodiscard]] QString DeleteProgramUser(const QString& id);

// --- the database folder ---
// The folder of the database file.
QString DatabaseFolder();
// Opens the folder and everything in it to the folder's group for reading
// and writing, and to nobody else (folders rwxrws---, files rw-rw----), so
// that the other accounts of a shared computer in that group can use the
// database; symbolic links are left alone. group gets the group's name.
// False with the reason when an entry could not be changed.
[[nodiscard]] bool ShareWithGroup(const QString& folder, QString& group, QString& error);
