/*
 * Carries the program and proxy settings between the settings store and plain structs, checks
 * them, and sets the access rights of the database folder. Load, check and save are separate
 * steps: the save functions write what they are given, so the caller runs the matching check
 * first. A check stops at the first problem and names the control concerned, with row and column
 * for a cell of the host table. Each save gathers its writes in a TSettingsBatch that ends with
 * Commit.
 */
#include "shell/main_settings.h"

#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "services/program_run.h"
#include "services/sale_restrictions.h"
#include "shell/startup.h"
#include "services/users.h"
#include "utm/utm_int.h"

namespace {

// QStringList::value gives an empty string for an index out of range, so a row with too few cells
// reads as having blank ones.
QString Cell(const QStringList& row, int column) { return row.value(column); }

// Tells only whether the text converts to an int; the number itself is dropped, as the settings
// keep ports as text.
bool IsInteger(const QString& text) {
  int v = 0;
  return TryStrToInt(text, v);
}

// Row and column stay -1 when the problem belongs to a whole control and not to a grid cell.
TSettingsProblem Problem(const QString& message, const QString& control, int row = -1, int column = -1) {
  return TSettingsProblem{message, control, row, column};
}

// Goes through the rows from the top, so the first faulty row is the one reported. Messages count
// rows from 1, while the returned row and column count from 0.
TSettingsProblem CheckHosts(const QList<QStringList>& hosts) {
  if (hosts.isEmpty()) return Problem(QStringLiteral("Не заполнены адреса УТМ!"), QStringLiteral("GridHost"));
  for (int i = 0; i < hosts.size(); ++i) {
    const QStringList& r = hosts[i];
    const int n = i + 1;  // the rows are counted below the header row
    if (Cell(r, 0).isEmpty())
      return Problem(QStringLiteral("Не указан FSRAR_ID в строке %1!").arg(n), QStringLiteral("GridHost"), i, 0);
    if (Cell(r, 1).isEmpty())
      return Problem(QStringLiteral("Не указан адрес УТМ в строке %1!").arg(n), QStringLiteral("GridHost"), i, 1);
    if (!IsInteger(Cell(r, 2)))
      return Problem(QStringLiteral("Неверный номер порта УТМ в строке %1!").arg(n), QStringLiteral("GridHost"), i,
                     2);
    // Compares with earlier rows only, so each pair is tested once and the later row is reported:
    // if rows 1 and 3 match, the message names row 3 first and then row 1. FSRAR_ID is not
    // compared.
    for (int j = 0; j < i; ++j)
      if (Cell(hosts[j], 1) == Cell(r, 1) && Cell(hosts[j], 2) == Cell(r, 2))
        return Problem(QStringLiteral("Адрес и порт УТМ в строке %1 совпадает с адресом и портом в строке %2!")
                           .arg(n)
                           .arg(j + 1),
                       QStringLiteral("GridHost"), i, 1);
  }
  return {};
}

}  // namespace

// The fallback values given here repeat the initial values in TProgramSettings, for example port
// 8080 and Gepir1 on; change both together.
TProgramSettings LoadProgramSettings() {
  TProgramSettings s;
  const QString variant = TSettings::GetValue(kSettingGoodsGridVariant);
  // Any text other than "1" or "2", a missing value included, gives variant 0.
  s.GoodsGridVariant = variant == QLatin1String("2") ? 2 : variant == QLatin1String("1") ? 1 : 0;
  s.SpreadsheetCalc = TSettings::GetValue(kSettingSpreadsheet) == QLatin1String("CALC");
  s.Gepir = TSettings::GetBool(kSettingGepir, false);
  s.Gepir1 = TSettings::GetBool(kSettingGepir1, true);
  s.RmkMode = TProgramRun::IsModeRmk();
  s.Host = TSettings::GetValue(kSettingUtmHost, QStringLiteral("localhost"));
  s.Port = TSettings::GetValue(kSettingUtmPort, QStringLiteral("8080"));
  s.Timeout = TSettings::GetValue(kSettingUtmTimeout, QStringLiteral("20"));
  s.DontCleanUtm = TSettings::GetBool(kSettingDontCleanUtm, false);
  s.CheckRest = TSettings::GetBool(kSettingCheckRest, false);
  s.DontCreateEmptyTtn = TSettings::GetBool(kSettingDontCreateEmptyTtn, false);
  s.EgaisDoubleControl = TSettings::GetBool(kSettingEgaisDoubleControl, false);
  s.Negais = TSettings::GetBool(kSettingNegais, false);
  s.NegaisRet = TSettings::GetBool(kSettingNegaisRet, false);
  s.EgaisCheckMu = TSettings::GetBool(kSettingEgaisCheckMu, false);
  s.NoUtm = TSettings::GetBool(kSettingNoUtm, false);
  s.ManyUtm = TSettings::GetBool(kSettingManyUtm, false);

  // Subsection, name and value become the three cells FSRAR_ID, host and port, the order in which
  // SaveProgramSettings writes them. The query asks for no sorting, so the row order is up to the
  // database.
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT subsection, name, value FROM settings WHERE section=\"%s\""), {kUtmSection});
  for (q->First(); !q->Eof(); q->Next())
    s.Hosts.append({q->Field(0).AsString(), q->Field(1).AsString(), q->Field(2).AsString()});

  s.PriceOn = TSettings::GetBool(kSettingMinPrice, false);
  s.Prices = LoadMinPrices();
  s.TimeOn = TSettings::GetBool(kSettingCheckSaleTime, false);
  s.Periods = LoadSalePeriods();

  s.Reg2TotalWriteOff = TSettings::GetBool(kSettingReg2TotalWriteOff, false);
  s.Reg2OnlyBeer = TSettings::GetBool(kSettingReg2OnlyBeer, false);
  s.DontRegisterMark = TSettings::GetBool(kSettingDontRegisterMark, false);
  return s;
}

// Only the values in force are checked. NoUtm skips both the single port and the host table,
// ManyUtm checks the table instead of the port, and price or period lists that are switched off
// are passed over.
TSettingsProblem CheckProgramSettings(const TProgramSettings& s) {
  if (!s.NoUtm) {
    if (!s.ManyUtm) {
      if (!IsInteger(s.Port)) return Problem(QStringLiteral("Неверный номер порта УТМ ЕГАИС!"), QStringLiteral("edPort"));
    } else if (TSettingsProblem p = CheckHosts(s.Hosts); !p.Ok()) {
      return p;
    }
  }
  if (s.PriceOn)
    if (TSettingsProblem p = CheckMinPrices(s.Prices); !p.Ok()) return p;
  if (s.TimeOn)
    if (TSettingsProblem p = CheckSalePeriods(s.Periods); !p.Ok()) return p;
  return {};
}

void SaveProgramSettings(const TProgramSettings& s) {
  // Opened before the first write, so that all the writes below belong to one unit; a new setting
  // has to be written between this line and Commit.
  TSettingsBatch batch;
  TSettings::SetValue(kSettingGoodsGridVariant, QString::number(s.GoodsGridVariant));
  TSettings::SetValue(kSettingSpreadsheet, s.SpreadsheetCalc ? QStringLiteral("CALC") : QStringLiteral("EXCEL"));
  TSettings::SetBool(kSettingGepir, s.Gepir);
  TSettings::SetBool(kSettingGepir1, s.Gepir1);
  if (s.RmkMode)
    TProgramRun::SetModeRmk();
  else
    TProgramRun::SetModeEgais();
  TSettings::SetBool(kSettingDontCleanUtm, s.DontCleanUtm);
  TSettings::SetBool(kSettingCheckRest, s.CheckRest);
  TSettings::SetBool(kSettingDontCreateEmptyTtn, s.DontCreateEmptyTtn);
  TSettings::SetBool(kSettingEgaisDoubleControl, s.EgaisDoubleControl);
  TSettings::SetBool(kSettingNegais, s.Negais);
  TSettings::SetBool(kSettingNegaisRet, s.NegaisRet);
  TSettings::SetBool(kSettingEgaisCheckMu, s.EgaisCheckMu);
  TSettings::SetValue(kSettingUtmTimeout, s.Timeout);
  TSettings::SetValue(kSettingUtmHost, s.Host);
  TSettings::SetValue(kSettingUtmPort, s.Port);
  TSettings::SetBool(kSettingManyUtm, s.ManyUtm);
  TSettings::SetBool(kSettingNoUtm, s.NoUtm);

  // The old rows go first: otherwise a host removed from the table would stay stored, since the
  // loop writes only the rows that are still there. A row (ID, localhost, 8080) is stored as
  // subsection ID, name localhost, value 8080.
  TSettings::DeleteSection(kUtmSection, QString());
  for (const QStringList& r : s.Hosts) TSettings::SetValue(kUtmSection, Cell(r, 0), Cell(r, 1), Cell(r, 2));

  // The on/off switch travels with its list, so neither switch has a SetBool line here, though
  // LoadProgramSettings reads them separately from the lists.
  SaveMinPrices(s.PriceOn, s.Prices);
  SaveSalePeriods(s.TimeOn, s.Periods);

  TSettings::SetBool(kSettingReg2TotalWriteOff, s.Reg2TotalWriteOff);
  TSettings::SetBool(kSettingReg2OnlyBeer, s.Reg2OnlyBeer);
  TSettings::SetBool(kSettingDontRegisterMark, s.DontRegisterMark);
  batch.Commit();
}

// ---------------------------------------------------------------------------
// Proxy

TProxySettings LoadProxySettings(bool* passwordLost) {
  TProxySettings s;
  s.On = TSettings::GetBool(kSettingProxy, false);
  s.Address = TSettings::GetValue(kSettingProxyAddress);
  s.Port = TSettings::GetValue(kSettingProxyPort);
  s.User = TSettings::GetValue(kSettingProxyUser);
  // Cleared first, so the caller gets a definite answer on success too, whatever the variable held
  // before.
  if (passwordLost) *passwordLost = false;
  try {
    // A failure here costs the password alone: the address, port and user read above are still
    // returned.
    s.Password = TSettings::GetProxyPassword();
  } catch (const std::exception&) {
    // The key that opened it is gone: the user types the password anew.
    if (passwordLost) *passwordLost = true;
  }
  return s;
}

// A proxy that is switched off passes with blank fields. When it is on, address and port are
// required, while user and password may stay empty.
TSettingsProblem CheckProxySettings(const TProxySettings& s) {
  if (!s.On) return {};
  if (s.Address.isEmpty()) return Problem(QStringLiteral("Не указан адрес!"), QStringLiteral("edAddress"));
  if (!IsInteger(s.Port)) return Problem(QStringLiteral("Неверно указан порт!"), QStringLiteral("edPort"));
  return {};
}

// An empty password is stored as empty text and does not go through ProtectSecret.
void SaveProxySettings(const TProxySettings& s) {
  // Encrypt first: a failure there leaves the stored settings as they were.
  const QString stored = s.Password.isEmpty() ? QString() : ProtectSecret(s.Password);
  TSettingsBatch batch;
  TSettings::SetBool(kSettingProxy, s.On);
  TSettings::SetValue(kSettingProxyAddress, s.Address);
  TSettings::SetValue(kSettingProxyPort, s.Port);
  TSettings::SetValue(kSettingProxyUser, s.User);
  TSettings::SetValue(kSettingProxyPassword, stored);
  batch.Commit();
}

// ---------------------------------------------------------------------------
// Users


// ---------------------------------------------------------------------------
// Database folder

QString DatabaseFolder() { return QDir(ProgramFolder + QStringLiteral("DB")).absolutePath(); }

namespace {

// chmod replaces the permission bits as a whole instead of adding to them: a file with 0644
// becomes 0660 and a folder with 0755 becomes 2770. A skipped link counts as success; error is set
// only on failure.
bool ChangeMode(const QFileInfo& info, QString& error) {
  // Links are not followed: what they point at is not the program's to change.
  if (info.isSymLink()) return true;
  // Other accounts of the computer reach the database through the folder's
  // group; new files in a folder take its group (set-group-id).
  const mode_t mode = info.isDir() ? (S_ISGID | S_IRWXU | S_IRWXG) : (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
  if (::chmod(QFile::encodeName(info.absoluteFilePath()).constData(), mode) == 0) return true;
  error = QStringLiteral("Не удалось изменить права доступа: ") + QDir::toNativeSeparators(info.absoluteFilePath());
  return false;
}

}  // namespace

bool ShareWithGroup(const QString& folder, QString& group, QString& error) {
  const QFileInfo root(folder);
  // isDir follows links, so a link to a folder has to be refused separately; ChangeMode would skip
  // it and still report success.
  if (!root.isDir() || root.isSymLink()) {
    error = QStringLiteral("Не найден каталог базы данных: ") + QDir::toNativeSeparators(folder);
    return false;
  }
  group = root.group();
  // A group ID without a name on this computer is shown as its number.
  if (group.isEmpty()) group = QString::number(root.groupId());
  // The folder first, so that its contents can be reached after a change.
  if (!ChangeMode(root, error)) return false;
  // Hidden and System bring in dot files and special entries, which the listing would otherwise
  // leave out. Without the FollowSymlinks flag the iterator does not descend into linked folders.
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  bool ok = true;
  while (it.hasNext()) {
    it.next();
    QString e;
    // A failure does not stop the walk, so the remaining entries are still changed, and error
    // keeps the first reason. If the second and fifth entries fail, the message names the second
    // and the result is false.
    if (!ChangeMode(it.fileInfo(), e) && ok) {
      error = e;
      ok = false;
    }
  }
  return ok;
}
