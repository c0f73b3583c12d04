/*
 * Keeps the program's settings as rows of one SQL table keyed by section, subsection and name,
 * with typed readers and writers layered over one text read and one text write. A write commits by
 * itself unless a batch is open; then the outermost batch commits the lot. Other methods combine
 * several rows into an answer: the proxy, the UTM address, whether a sale is allowed today or now.
 * The proxy password lies in the same table encrypted with libsodium, under a key from a separate
 * file that is made on first need, so reading it depends on both the database and that file.
 */
#include "core/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/datamodule.h"
#include "core/http.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/safe_file.h"
#include "core/ui.h"

namespace {


// Runs a SELECT of one column over the rows of a section and subsection.
QStringList SelectColumn(const char* column, const QString& section, const QString& subsection) {
  // The column is an identifier and not a value, so it is passed apart from the other arguments;
  // the callers give only literals. Without an ORDER BY, the order of the rows is up to the
  // database.
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT %s FROM settings WHERE section=\"%s\" AND subsection=\"%s\""),
                               {SqlArg::Trusted(QString::fromLatin1(column)), section, subsection});
  QStringList result;
  for (q->First(); !q->Eof(); q->Next()) result << q->Field(0).AsString();
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Core access

QString TSettings::GetValue(const QString& section, const QString& subsection, const QString& name,
                            const QString& def) {
  return dm->GetFirstValueFmt(
      "SELECT value FROM settings WHERE section=\"%s\" AND subsection=\"%s\" AND name=\"%s\"",
      {section, subsection, name}, def);
}

QString TSettings::GetValueAnsi(const QString& section, const QString& subsection, const QString& name) {
  return GetValue(section, subsection, name, QString());
}

// Text that does not parse as an integer gives def, so a damaged value is not told apart from a
// missing one.
int TSettings::GetInt(const QString& section, const QString& subsection, const QString& name, int def) {
  int v = 0;
  return TryStrToInt(GetValue(section, subsection, name, QString()), v) ? v : def;
}

// A row stored with an empty value counts as no choice made and gives def.
bool TSettings::GetBool(const QString& section, const QString& subsection, const QString& name, bool def) {
  QString v = GetValue(section, subsection, name, QString());
  if (v.isEmpty()) return def;
  return Str01ToBool(v);
}

// When the text is no date and def is invalid too, the result is today's local date, so callers
// need not test for an invalid one.
QDate TSettings::GetDate(const QString& section, const QString& subsection, const QString& name,
                         const QDate& def) {
  QDate d;
  if (TryTextToDate(GetValue(section, subsection, name, QString()), d)) return d;
  return def.isValid() ? def : NowLocal().date();
}

void TSettings::SetValue(const QString& section, const QString& subsection, const QString& name,
                         const QString& value) {
  // An unchanged value costs no write. Qt compares null and empty strings as equal, so storing an
  // empty text where none is found adds no row.
  if (GetValue(section, subsection, name, QString()) == value) return;
  TUnitOfWork work;
  // Delete and insert replace the row whether or not it existed, and leave one row where there
  // were duplicates. Both pass false for the commit and share one unit of work, so a failed insert
  // does not lose the old value.
  dm->ExecSQLFmt("DELETE FROM settings WHERE section=\"%s\" AND subsection=\"%s\" AND name=\"%s\"",
                 {section, subsection, name}, false);
  dm->ExecSQLFmt("INSERT INTO settings (section, subsection, name, value) VALUES (\"%s\", \"%s\", \"%s\", \"%s\")",
                 {section, subsection, name, value}, false);
  // Inside a batch this unit must not commit, or the batch could no longer roll the value back.
  if (TSettingsBatch::Active())
    work.Release();
  else
    work.Commit();
}

void TSettings::SetBool(const QString& section, const QString& subsection, const QString& name, bool value) {
  SetValue(section, subsection, name, BoolToStr01(value));
}

void TSettings::SetInt(const QString& section, const QString& subsection, const QString& name, int value) {
  SetValue(section, subsection, name, QString::number(value));
}

// An empty subsection deletes the whole section, rows of all its subsections included.
void TSettings::DeleteSection(const QString& section, const QString& subsection) {
  const bool commit = !TSettingsBatch::Active();
  if (subsection.isEmpty())
    dm->ExecSQLFmt("DELETE FROM settings WHERE section=\"%s\"", {section}, commit);
  else
    dm->ExecSQLFmt("DELETE FROM settings WHERE section=\"%s\" AND subsection=\"%s\"", {section, subsection},
                   commit);
}

namespace {
int BatchDepth = 0;
}  // namespace

// The unit of work is made before the depth is raised: if making it throws, no destructor runs,
// and the depth would otherwise stay raised.
TSettingsBatch::TSettingsBatch() : work_(new TUnitOfWork) { ++BatchDepth; }

TSettingsBatch::~TSettingsBatch() {
  // The depth falls here and not in Commit, so a value written between Commit and the end of the
  // batch still sees an active batch and does not commit by itself. Commit belongs after the last
  // write.
  --BatchDepth;
  delete work_;  // rolls back what was not committed
}

// With batch B inside batch A, B commits at depth 2 and only releases; once B is destroyed, A
// commits at depth 1 and the values of both are stored.
void TSettingsBatch::Commit() {
  // An inner batch leaves the commit to the outer one.
  if (BatchDepth > 1)
    work_->Release();
  else
    work_->Commit();
}

bool TSettingsBatch::Active() { return BatchDepth > 0; }

// ---------------------------------------------------------------------------
// List loaders

QStringList TSettings::GetValueList(const QString& section, const QString& subsection) {
  return SelectColumn("value", section, subsection);
}

void TSettings::LoadNames(const QString& section, const QString& subsection, QStringList& list) {
  list = SelectColumn("name", section, subsection);
}

// ---------------------------------------------------------------------------
// Feature operations

bool TSettings::GetUtmAddress(const QString& fsrarId, QString& host, QString& port) {
  // In these rows the name column holds the host and the value column the port. Only the first row
  // is used; without one, host and port keep what the caller had in them.
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT name, value FROM settings WHERE section=\"UTM\" AND subsection=\"%s\""), {fsrarId});
  if (q->IsEmpty()) return false;
  q->First();
  host = q->Field(0).AsString();
  port = q->Field(1).AsString();
  return true;
}

namespace {

void SwitchProxyOff(const QString& reason) {
  // A proxy that cannot be set up is switched off for good, which the user
  // hears about once: later calls find it off and stay quiet.
  try {
    // A failure to store is swallowed because this runs inside ApplyProxy's handlers and the user
    // must still get the message. The setting then stays on, and a later call may report again.
    TSettings::SetValue(kSettingProxy, QStringLiteral("0"));
  } catch (...) {
  }
  QString line = QStringLiteral("Не удалось применить настройки прокси-сервера");
  if (!reason.isEmpty()) line += QStringLiteral(": ") + reason;
  UI().ShowMessageLog(QStringLiteral("Прокси-сервер отключён"),
                      {line, QStringLiteral("Проверьте настройки прокси-сервера и введите пароль заново.")});
}

}  // namespace

// With the proxy switched off, the argument is left as it came. An error while the fields are
// filled, such as a password that does not decrypt, ends in a default proxy and a message instead
// of reaching the caller.
void TSettings::ApplyProxy(THttpProxy& proxy) {
  try {
    if (!GetBool(kSettingProxy, false)) return;
    proxy.Host = GetValue(kSettingProxyAddress);
    proxy.Port = GetInt(kSettingProxyPort, 0);
    QString user = GetValue(kSettingProxyUser);
    // The password is read only along with a user name, so a proxy without a login needs no key
    // file.
    if (!user.isEmpty()) {
      proxy.UserName = user;
      proxy.Password = GetProxyPassword();
    }
  } catch (const std::exception& e) {
    // Host and port are already filled when the password fails; the reset keeps a half-configured
    // proxy from being used.
    proxy = THttpProxy();
    SwitchProxyOff(QString::fromUtf8(e.what()));
  } catch (...) {
    proxy = THttpProxy();
    SwitchProxyOff(QString());
  }
}

void TSettings::SetProxyPassword(const QString& password) {
  // An empty password is stored empty, so that "absent" stays absent.
  SetValue(kSettingProxyPassword,
           password.isEmpty() ? QString() : ProtectSecret(password));
}

QString TSettings::GetProxyPassword() {
  return UnprotectSecret(GetValue(kSettingProxyPassword));
}

QString TSettings::GetSpreadsheetCaption() {
  return GetValue(kSettingSpreadsheet) == QLatin1String("CALC")
             ? QStringLiteral("В Calc")
             : QStringLiteral("В Excel");
}

bool TSettings::IsSaleDateAllowed() { return IsSaleDateAllowed(NowLocal().date()); }

// The forbidden dates are kept in the name column. Entries that do not parse are skipped and
// forbid nothing.
bool TSettings::IsSaleDateAllowed(const QDate& today) {
  if (!GetBool(kSettingCheckSaleDate, false)) return true;
  QStringList dates;
  LoadNames(QStringLiteral("EGAIS"), QStringLiteral("DATE"), dates);
  for (const QString& name : dates) {
    QDate date;
    if (TryParseSaleDate(name, date) && date == today) return false;
  }
  return true;
}

bool TSettings::TryParseSaleDate(const QString& text, QDate& date) {
  int day, month, year;
  // For "31.12.2024" these are "31", "12" and "2024". The separators at positions 2 and 5 are not
  // looked at, and text after the tenth character is ignored. On failure date stays untouched.
  const QString d = text.mid(0, 2), m = text.mid(3, 2), y = text.mid(6, 4);
  // Digits at their places: "+1/+1/2024" is no date.
  if (!IsAllDigits(d) || !IsAllDigits(m) || !IsAllDigits(y) || !TryStrToInt(d, day) || !TryStrToInt(m, month) ||
      !TryStrToInt(y, year))
    return false;
  if (!QDate::isValid(year, month, day)) return false;
  date = QDate(year, month, day);
  return true;
}

bool TSettings::IsSaleTimeAllowed() { return IsSaleTimeAllowed(NowLocal().time()); }

bool TSettings::IsSaleTimeAllowed(const QTime& now) {
  if (!GetBool(kSettingCheckSaleTime, false)) return true;
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT name, value FROM settings WHERE section=\"EGAIS\" AND subsection=\"PERIOD\""), {});
  const int hour = now.hour(), minute = now.minute();
  for (q->First(); !q->Eof(); q->Next()) {
    int sh, sm, eh, em;
    // Name holds the start and value the end of a forbidden period; a row with either end
    // unreadable is passed over.
    if (!TryParseHourMinute(q->Field(0).AsString(), sh, sm) || !TryParseHourMinute(q->Field(1).AsString(), eh, em))
      continue;
    int h = hour;
    // For 22:00 to 08:00, sh becomes -2. At 23:30 h is -1, between -2 and 8, so the sale is
    // refused; at 07:00 h stays 7 and is refused too; at 12:00 it is past 8 and allowed.
    if (sh > eh) {
      // The period runs past midnight: count its evening part as negative hours.
      if (h >= sh) h -= 24;
      sh -= 24;
    }
    // Both ends belong to the period and seconds are ignored: with an end of 08:00, 08:00:59 is
    // still refused and 08:01 is allowed.
    bool afterStart = h > sh || (h == sh && minute >= sm);
    bool beforeEnd = h < eh || (h == eh && minute <= em);
    if (afterStart && beforeEnd) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Secrets bound to the user account

const QString kSecretPrefix = QStringLiteral("{secretbox}");

namespace {

// The static is built on the first call, so the path can be set without regard to the order in
// which files initialise their globals.
QString& SecretKeyOverride() {
  static QString path;
  return path;
}

void EnsureSodium() {
  // sodium_init gives 1 when it has already run, so repeated calls are fine and only a negative
  // result is a failure.
  if (sodium_init() < 0) throw Exception(QStringLiteral("Не удалось запустить шифрование"));
}

// Reads the key, creating it (mode 0600) on first use.
QByteArray LoadOrCreateKey() {
  EnsureSodium();
  const QString path = SecretKeyFile();
  const QByteArray native = QFile::encodeName(path);
  QByteArray key(crypto_secretbox_KEYBYTES, 0);
  // The type is checked before the open: opening a FIFO blocks until a
  // writer comes. The open itself does not block either, for a FIFO put in
  // place between the two.
  struct stat st {};
  if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
    throw Exception(QStringLiteral("Файл ключа шифрования повреждён: ") + path);
  int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Only a missing file leads to a new key. After another error, such as a denied read, a new key
  // would leave the stored secrets undecipherable.
  if (fd < 0 && errno == ENOENT) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Whole on disk before it takes the name, and never over a key another
    // process made meanwhile (that one is read below).
    TSafeFile out(path);
    // The mode is given at creation, so the key is at no moment readable by others.
    if (!out.Open(S_IRUSR | S_IWUSR)) throw Exception(QStringLiteral("Не удалось сохранить ключ шифрования"));
    randombytes_buf(key.data(), size_t(key.size()));
    bool created = false;
    try {
      out.Write(key);
      created = out.CommitNew();
    } catch (const Exception&) {
      throw Exception(QStringLiteral("Не удалось сохранить ключ шифрования"));
    }
    // When another process was first, the random bytes in key are dropped: the read below
    // overwrites them with the key that won, and both processes encrypt alike.
    if (created) return key;
    fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) throw Exception(QStringLiteral("Не удалось прочитать ключ шифрования"));
  // These checks go to the open descriptor and not the path, so they hold for the very file that
  // is read. The size must match exactly: a longer file is refused as well as a cut one.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != key.size()) {
    ::close(fd);
    throw Exception(QStringLiteral("Файл ключа шифрования повреждён: ") + path);
  }
  // Even root is refused a key that belongs to another account.
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    throw Exception(QStringLiteral("Файл ключа шифрования принадлежит другому пользователю: ") + path);
  }
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    // Others could read the key: only the owner may from now on.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
      ::close(fd);
      throw Exception(QStringLiteral("Файл ключа шифрования доступен другим пользователям: ") + path);
    }
    // Shown after the mode has been narrowed, so the next load finds it in order and stays quiet.
    UI().ShowMessageLog(QStringLiteral("Ключ шифрования"),
                        {QStringLiteral("Файл ключа шифрования %1 был доступен другим пользователям; "
                                        "теперь его может читать только владелец.")
                             .arg(path),
                         QStringLiteral("Пароли, сохранённые программой, могли быть прочитаны: смените их.")});
  }
  ssize_t got = ::read(fd, key.data(), size_t(key.size()));
  ::close(fd);
  if (got != key.size()) throw Exception(QStringLiteral("Не удалось прочитать ключ шифрования"));
  return key;
}

}  // namespace

void SetSecretKeyFile(const QString& path) { SecretKeyOverride() = path; }

// The path set by SetSecretKeyFile goes first, then the environment variable, then the
// configuration folder. An empty text at either of the first two steps counts as not set.
QString SecretKeyFile() {
  if (!SecretKeyOverride().isEmpty()) return SecretKeyOverride();
  QString env = qEnvironmentVariable("ZORNY_SECRET_KEY_FILE");
  if (!env.isEmpty()) return env;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config/zorny");
  return QDir(dir).filePath(QStringLiteral("secret.key"));
}

bool IsProtectedSecret(const QString& stored) { return stored.startsWith(kSecretPrefix); }

QString ProtectSecret(const QString& plain) {
  QByteArray key = LoadOrCreateKey();
  QByteArray message = plain.toUtf8();
  // The box is nonce, MAC and ciphertext in a row, 24 + 16 bytes more than the text: a password of
  // 5 bytes gives 45 bytes, or 60 characters of base64 after the prefix.
  QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), 0);
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A nonce must not repeat under one key, so each call draws a new one; it is no secret and is
  // stored in front. The same password therefore gives a different text each time, and SetValue
  // writes it anew.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(message.constData()),
                        (unsigned long long)message.size(), nonce,
                        reinterpret_cast<const unsigned char*>(key.constData()));
  // data() would detach a shared array and wipe only the copy; key and message have no other
  // holder here.
  sodium_memzero(key.data(), size_t(key.size()));
  sodium_memzero(message.data(), size_t(message.size()));
  return kSecretPrefix + QString::fromLatin1(box.toBase64());
}

QString UnprotectSecret(const QString& stored) {
  if (!IsProtectedSecret(stored)) return stored;  // plain text from an earlier version
  QByteArray box = QByteArray::fromBase64(stored.mid(kSecretPrefix.size()).toLatin1());
  const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // A shorter box would make the message size below negative. Exactly 40 bytes is valid: an
  // encrypted empty text.
  if (box.size() < overhead) throw Exception(QStringLiteral("Не удалось расшифровать пароль"));
  QByteArray key = LoadOrCreateKey();
  QByteArray message(box.size() - overhead, 0);
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  // The length passed covers MAC and ciphertext but not the nonce. The call fails when the MAC
  // does not match, through altered data or a different key.
  int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                      nonce + crypto_secretbox_NONCEBYTES,
                                      (unsigned long long)(box.size() - crypto_secretbox_NONCEBYTES), nonce,
                                      reinterpret_cast<const unsigned char*>(key.constData()));
  // Wiped before the result is looked at, so the key does not stay in memory when the next line
  // throws.
  sodium_memzero(key.data(), size_t(key.size()));
  if (rc != 0) throw Exception(QStringLiteral("Не удалось расшифровать пароль"));
  QString plain = QString::fromUtf8(message);
  sodium_memzero(message.data(), size_t(message.size()));
  return plain;
}
