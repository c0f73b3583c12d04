/*
 * Gives Qt's translator chain Russian texts looked up by source string. The constructor of
 * TResourceTranslator fills a hash from a fixed table, LoadPo merges PO catalogues over it, and
 * LoadTranslations does both once and installs the result after Qt's own catalogue.
 */
#include "shell/translate_strings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>

#include "core/misc.h"

namespace {

// A PO string: the text between the quotes with its escapes undone.
QString PoString(const QByteArray& line) {
  // The outermost quotes are taken, so escaped quotes inside the text stay part of it. A line with
  // no quote or a single one gives an empty string.
  int a = line.indexOf('"');
  int b = line.lastIndexOf('"');
  if (a < 0 || b <= a) return QString();
  QByteArray raw = line.mid(a + 1, b - a - 1);
  QByteArray out;
  for (int i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (c == '\\' && i + 1 < raw.size()) {
      char e = raw[++i];
      // Any escape other than \n and \t yields the character itself, which covers \" and \\.
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    } else {
      out += c;
    }
  }
  return QString::fromUtf8(out);
}

}  // namespace

TResourceTranslator::TResourceTranslator() {
  static const char* const table[][2] = {
      {"&Yes", "&Да"},
      {"&No", "&Нет"},
      {"Cancel", "Отмена"},
      {"Select Directory", "Выберите папку"},
      {"database is locked", "База данных заблокирована. Возможно, программа уже запущена"},
      {"Press OK to ignore and risk data corruption.", "Нажмите ОК для продолжения работы"},
      {"database or disk is full", "Нет свободного места на диске"},
      {"disk I/O error", "Ошибка записи/чтения с диска"},
  };
  for (const auto& row : table) texts_.insert(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]));
}

QString TResourceTranslator::translate(const char*, const char* sourceText, const char*, int) const {
  // An unknown text gives a null string, which makes Qt go on to the next translator and at last
  // to the source text. The context is ignored, so equal source texts share one translation.
  return texts_.value(QString::fromUtf8(sourceText));
}

// Reads line by line and keeps the current pair in id and str until flush stores it. Quoted lines
// continue whichever part is open: msgid "" followed by "Save" gives the id "Save". Plural entries
// use "msgstr[0]", which matches no branch, so they never reach InStr and are dropped.
int TResourceTranslator::LoadPo(const QByteArray& po) {
  int added = 0;
  QString id, str;
  enum { None, InId, InStr } state = None;
  auto flush = [&] {
    // The catalogue's header has an empty msgid and is left out by this test.
    if (state == InStr && !id.isEmpty() && !str.isEmpty()) {
      texts_.insert(id, str);
      ++added;
    }
    id.clear();
    str.clear();
    state = None;
  };
  for (const QByteArray& raw : po.split('\n')) {
    QByteArray line = raw.trimmed();
    if (line.startsWith("msgid ")) {
      flush();
      id = PoString(line);
      state = InId;
    } else if (line.startsWith("msgstr ")) {
      str = PoString(line);
      state = InStr;
    } else if (line.startsWith('"')) {
      if (state == InId) id += PoString(line);
      if (state == InStr) str += PoString(line);
    } else if (line.isEmpty() || line.startsWith('#')) {
      if (state == InStr) flush();
    }
  }
  // The last entry may end with the data and no blank line, so it is stored here.
  flush();
  return added;
}

void LoadTranslations() {
  static TResourceTranslator* translator = nullptr;
  // Without an application the pointer stays null, so a later call can still do the work.
  if (translator || !QCoreApplication::instance()) return;
  // The widgets' own texts (dialogs, calendars, month names) in Russian;
  // conversions of numbers and dates keep QLocale::c() all the same.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // Qt's own catalogue first: the translator installed last is asked first,
  // so the program's texts win where both have one.
  auto* qt = new QTranslator(QCoreApplication::instance());
  // QLocale() is the default set above, so the default has to be Russian before this load.
  if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  // Qt does not take ownership of an installed translator; the static pointer keeps this one for
  // the life of the process.
  translator = new TResourceTranslator;
  for (const char* name : {"lr_const.ru", "lclstrconsts.ru"}) {
    QByteArray po = LoadResource(QString::fromLatin1(name));
    if (!po.isEmpty()) translator->LoadPo(po);  // a missing catalogue is skipped
  }
  QCoreApplication::installTranslator(translator);
}
