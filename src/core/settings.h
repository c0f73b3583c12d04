#pragma once
// TSettings: class-level access to the settings table (section, subsection,
// name, value). Keys are written SECTION/SUBSECTION/NAME; an empty
// subsection is the empty text. Booleans are stored as "1" and "0".
//
// The operations that take a widget are TSettingsForms (core/forms/settings_forms.h).
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

struct THttpProxy;

// The place of one setting. Each key is declared once, as a constant, by the
// module that owns it (the scanner's in services/scanner.h, the start-up's in
// services/program_run.h, ...), and read and written through it.
struct TSettingKey {
  const char* Section;
  const char* Subsection;
  const char* Name;
};

// The proxy, the spreadsheet program and the sale limits of this module.
inline constexpr TSettingKey kSettingProxy{"SYSTEM", "", "PROXY"};  // "1": use a proxy
inline constexpr TSettingKey kSettingProxyAddress{"SYSTEM", "PROXY", "ADDRESS"};
inline constexpr TSettingKey kSettingProxyPort{"SYSTEM", "PROXY", "PORT"};
inline constexpr TSettingKey kSettingProxyUser{"SYSTEM", "PROXY", "USERNAME"};
inline constexpr TSettingKey kSettingProxyPassword{"SYSTEM", "PROXY", "PASSWORD"};  // encrypted
inline constexpr TSettingKey kSettingSpreadsheet{"SYSTEM", "", "SPREADSHEET"};
inline constexpr TSettingKey kSettingCheckSaleDate{"SYSTEM", "EGAIS", "CHECK_DATE"};
inline constexpr TSettingKey kSettingCheckSaleTime{"SYSTEM", "EGAIS", "TIME"};

class TUnitOfWork;

class TSettings {
 public:
  TSettings() = delete;

  // Core access.
  static QString GetValue(const QString& section, const QString& subsection, const QString& name,
                          const QString& def);
  // The program prints through Qt, which takes Unicode text: no code-page
  // conversion is needed, so this is GetValue with an empty default.
  static QString GetValueAnsi(const QString& section, const QString& subsection, const QString& name);
  static int GetInt(const QString& section, const QString& subsection, const QString& name, int def);
  static bool GetBool(const QString& section, const QString& subsection, const QString& name, bool def);
  // A ShortDateFormat text; empty or no date gives def, or today when def is null.
  static QDate GetDate(const QString& section, const QString& subsection, const QString& name,
                       const QDate& def = QDate());
  static void SetValue(const QString& section, const QString& subsection, const QString& name,
                       const QString& value);
  static void SetBool(const QString& section, const QString& subsection, const QString& name, bool value);
  static void SetInt(const QString& section, const QString& subsection, const QString& name, int value);
  static void DeleteSection(const QString& section, const QString& subsection);
  // The same through a declared key (settings_keys.cpp).
  static QString GetValue(const TSettingKey& key, const QString& def = QString());
  static int GetInt(const TSettingKey& key, int def);
  static bool GetBool(const TSettingKey& key, bool def);
  static void SetValue(const TSettingKey& key, const QString& value);
  static void SetBool(const TSettingKey& key, bool value);
  static void SetInt(const TSettingKey& key, int value);

  // List loaders.
  static QStringList GetValueList(const QString& section, const QString& subsection);
  static void LoadNames(const QString& section, const QString& subsection, QStringList& list);

  // Feature operations.
  [[nodiscard]] static bool GetUtmAddress(const QString& fsrarId, QString& host, QString& port);
  // Fills proxy from SYSTEM//PROXY and SYSTEM/PROXY/...; any failure switches
  // the proxy off for good (SYSTEM//PROXY := "0") and says why in the message log.
  static void ApplyProxy(THttpProxy& proxy);
  // SYSTEM/PROXY/PASSWORD, stored encrypted; read back decrypted (a value
  // stored in plain text by an earlier version is returned as it is).
  static void SetProxyPassword(const QString& password);
  static QString GetProxyPassword();
  static QString GetSpreadsheetCaption();
  // A forbidden date of EGAIS/DATE as the sale check reads it: DD/MM/YYYY,
  // day, month and year at their places (the separators are not looked at).
  [[nodiscard]] static bool TryParseSaleDate(const QString& text, QDate& date);
  static bool IsSaleDateAllowed();
  static bool IsSaleDateAllowed(const QDate& today);
  static bool IsSaleTimeAllowed();
  static bool IsSaleTimeAllowed(const QTime& now);
};

// Writes several settings as one unit of work: while a batch is alive,
// SetValue and DeleteSection leave their changes to it instead of committing
// each, and the batch commits them together (or none of them, when it is
// destroyed without Commit).
class TSettingsBatch {
 public:
  TSettingsBatch();
  ~TSettingsBatch();
  TSettingsBatch(const TSettingsBatch&) = delete;
  TSettingsBatch& operator=(const TSettingsBatch&) = delete;
  void Commit();
  static bool Active();

 private:
  TUnitOfWork* work_;
};

// Secrets bound to the user account: encrypted with a key kept in a file only
// the user can read (created on first use in the user's configuration folder;
// the environment variable ZORNY_SECRET_KEY_FILE or SetSecretKeyFile moves it).
void SetSecretKeyFile(const QString& path);  // empty = the default place
QString SecretKeyFile();
// The stored form: kSecretPrefix followed by base64 of nonce and ciphertext.
extern const QString kSecretPrefix;
QString ProtectSecret(const QString& plain);
bool IsProtectedSecret(const QString& stored);
// Decrypts a protected value; a value without the prefix is plain text and
// comes back unchanged. Raises Exception when a protected value cannot be opened.
QString UnprotectSecret(const QString& stored);
