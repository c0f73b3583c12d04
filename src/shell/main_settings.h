#pragma once
// The program-wide settings that the settings window edits, as plain values:
// read from the settings store, checked and written back in one unit of work.
// The window (forms/main_settings.cpp) only moves them to and from its controls.
#include <QList>
#include <QString>
#include <QStringList>

#include "services/program_settings.h"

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

// --- the database folder ---
// The folder of the database file.
QString DatabaseFolder();
// Opens the folder and everything in it to the folder's group for reading
// and writing, and to nobody else (folders rwxrws---, files rw-rw----), so
// that the other accounts of a shared computer in that group can use the
// database; symbolic links are left alone. group gets the group's name.
// False with the reason when an entry could not be changed.
[[nodiscard]] bool ShareWithGroup(const QString& folder, QString& group, QString& error);
