/*
 * Sets up the program-wide values and offers message boxes, key tests, embedded resources and a
 * small printf-like formatter. InitMisc has to run first: until then the folder and the addresses
 * are empty. The boxes hand their text and buttons to UI().MessageBox and turn the number of the
 * pressed button, counted from 1, into a bool or a choice. Format uses none of this state.
 */
#include "core/misc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QUrl>

#include "core/keys.h"
#include "core/ui.h"

QString ProgramFolder;
QString VendorSiteUrl;
QString MarkingInfoUrl;
QString VendorSiteHost;
const QString ShortName = QStringLiteral("zorny");
const QString ProductCaption = QStringLiteral("Зорный Zudidozav");
bool FormSizeSavingOff = false;

QString GetProgramVersion() { return QStringLiteral("1.51.29"); }
int GetBuildNumber() { return 343; }

static void InitResources() { Q_INIT_RESOURCE(resources); }

void InitMisc(const QString& programFolder) {
  InitResources();
  QString folder = programFolder;
  if (folder.isEmpty()) {
    // applicationDirPath needs a living application object; without one the current directory
    // stands in.
    folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  }
  folder = QDir::fromNativeSeparators(folder);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  ProgramFolder = folder;
  // The vendor service is a setting of the installation.
  QString url = qEnvironmentVariable("ZORNY_VENDOR_URL");
  if (url.isEmpty()) url = QStringLiteral("https://zorny.ru");
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  VendorSiteUrl = url;
  VendorSiteHost = QUrl(url).host();
  MarkingInfoUrl = qEnvironmentVariable("ZORNY_MARKING_INFO_URL");
  if (MarkingInfoUrl.isEmpty()) MarkingInfoUrl = QStringLiteral("https://xn--80ajghhoc2aj1c8b.xn--p1ai/business/projects/tobacco/");
  FormSizeSavingOff = false;
}

// Empty both for a missing resource and for one with no content; HasResource tells the two apart.
QByteArray LoadResource(const QString& name) {
  QFile f(QStringLiteral(":/res/") + name);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

bool HasResource(const QString& name) { return QFile::exists(QStringLiteral(":/res/") + name); }

void ShowMsg(const QString& text) {
  UI().MessageBox(TMsgKind::Plain, ProductCaption, text, {QStringLiteral("OK")});
}

void ShowErrorMsg(const QString& text) {
  UI().MessageBox(TMsgKind::Error, ProductCaption, text, {QStringLiteral("OK")});
}

bool AskYesNo(const QString& text) {
  return UI().MessageBox(TMsgKind::Confirmation, ProductCaption, text,
                         {QStringLiteral("Да"), QStringLiteral("Нет")}) == 1;
}

bool AskYesCancel(const QString& text) {
  return UI().MessageBox(TMsgKind::Confirmation, ProductCaption, text,
                         {QStringLiteral("Да"), QStringLiteral("Отмена")}) == 1;
}

int AskYesNoCancel(const QString& text) {
  int r = UI().MessageBox(TMsgKind::Confirmation, ProductCaption, text,
                          {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")});
  // Any result but 1 or 2, a closed box included, counts as Отмена.
  return (r == 1 || r == 2) ? r : 3;
}

// save runs only on Да, and its False is passed on, so a failed save also keeps the caller from
// closing.
bool ConfirmSaveChanges(const std::function<bool()>& save, const QString& question) {
  switch (AskYesNoCancel(question)) {
    case 1: return save();
    case 2: return true;
    default: return false;
  }
}

bool IsDigitKey(int key) { return key >= VK_0 && key <= VK_9; }

// The virtual key codes of the digit row equal the character codes: 0x35 is both the key and "5".
QChar DigitKeyToChar(int key) { return IsDigitKey(key) ? QChar(key) : QChar(0); }

bool IsTextKey(int key) {
  return (key >= VK_A && key <= VK_Z) || (key >= VK_0 && key <= VK_9) || (key >= VK_OEM_1 && key <= VK_OEM_7) ||
         key == VK_SPACE;
}

QString Format(const QString& tmpl, const QList<QVariant>& args) {
  QString out;
  out.reserve(tmpl.size() + 32);
  int next = 0;
  const int n = tmpl.size();
  for (int i = 0; i < n; ++i) {
    QChar c = tmpl[i];
    if (c != QLatin1Char('%') || i + 1 >= n) {
      out += c;
      continue;
    }
    int j = i + 1;
    if (tmpl[j] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      i = j;
      continue;
    }
    int decimals = -1;
    if (tmpl[j] == QLatin1Char('.')) {
      int k = j + 1, d = 0;
      while (k < n && tmpl[k].isDigit()) d = d * 10 + tmpl[k++].digitValue();
      // An incomplete form such as "%.f" or "%.2d" stays as text: only the "%" is copied here, the
      // loop goes on with the character after it, and no argument is used up.
      if (k == j + 1 || k >= n || tmpl[k] != QLatin1Char('f')) {
        out += c;
        continue;
      }
      decimals = d;
      j = k;
    }
    QChar conv = tmpl[j];
    if (conv != QLatin1Char('s') && conv != QLatin1Char('d') && conv != QLatin1Char('f')) {
      out += c;
      continue;
    }
    // A missing argument becomes an invalid QVariant, which prints as nothing for %s, 0 for %d and
    // 0.00 for %f. Surplus arguments are ignored.
    QVariant v = next < args.size() ? args[next] : QVariant();
    ++next;
    if (conv == QLatin1Char('s')) {
      // Fifteen significant digits hide the binary error: 0.1 + 0.2 prints as 0.3.
      if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        out += QLocale::c().toString(v.toDouble(), 'g', 15);
      else
        out += v.toString();
    } else if (conv == QLatin1Char('d')) {
      out += QString::number(v.toLongLong());
    } else {
      out += QLocale::c().toString(v.toDouble(), 'f', decimals < 0 ? 2 : decimals);
    }
    i = j;
  }
  return out;
}
