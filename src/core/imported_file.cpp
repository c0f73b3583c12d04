/*
 * Reads a file whole under a size cap, turns bytes into lines, and splits a line into fields. The
 * three steps share no state, and the output of each fits the next. Only the reading can fail; the
 * two text steps give a result for whatever they receive.
 */
#include "core/imported_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include "core/xml_cp1251.h"

namespace {

QString NotAFile(const QString& path) {
  return path + QStringLiteral(": это не обычный файл (канал, устройство или папка). Файл не загружен");
}

QString ALink(const QString& path) {
  return path + QStringLiteral(": это ссылка на другой файл. Файл не загружен");
}

QString TooLarge(const QString& path, qint64 maxBytes) {
  return path + QStringLiteral(": файл больше %1 МБ. Файл не загружен").arg(maxBytes >> 20);
}

}  // namespace

bool ReadImportedFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& refusal, TImportLinks links) {
  bytes.clear();
  refusal.clear();
  const QByteArray native = QFile::encodeName(path);
  const bool noLinks = links == TImportLinks::Refuse;
  struct stat st {};
  // lstat sees the link itself and stat its target, so the link test below can hold only when
  // links are refused.
  if ((noLinks ? ::lstat(native.constData(), &st) : ::stat(native.constData(), &st)) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    refusal = ALink(path);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    refusal = NotAFile(path);
    return false;
  }
  if (st.st_size > maxBytes) {
    refusal = TooLarge(path, maxBytes);
    return false;
  }
  // Non-blocking, and checked again: the name may have been replaced by a
  // FIFO since.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
  if (fd < 0) {
    if (noLinks && errno == ELOOP) refusal = ALink(path);  // made a link since
    return false;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    refusal = NotAFile(path);
    return false;
  }
  // A file still growing is read no further than the cap.
  bytes.reserve(qsizetype(st.st_size));
  char chunk[65536];
  bool failed = false;
  // The <= leaves room for one more read at the cap: a file of exactly maxBytes then meets its end
  // and is accepted, while a single byte more takes the loop past the cap and is refused below.
  while (bytes.size() <= maxBytes) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    bytes.append(chunk, qsizetype(n));
  }
  ::close(fd);
  if (failed) {
    bytes.clear();
    return false;
  }
  if (bytes.size() > maxBytes) {
    bytes.clear();
    refusal = TooLarge(path, maxBytes);
    return false;
  }
  return true;
}

// With ';' as delimiter, a;"b;""c""";d gives a, then b;"c", then d. A quote left open takes the
// rest of the line, delimiters included, and an empty line gives one empty field.
QStringList SplitImportLine(const QString& line, QChar delimiter) {
  QStringList fields;
  QString field;
  bool quoted = false;
  for (int i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (c == QLatin1Char('"')) {
      // "" inside a quoted field is one quote character.
      if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
        field += c;
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == delimiter && !quoted) {
      fields << field;
      field.clear();
    } else {
      field += c;
    }
  }
  fields << field;
  return fields;
}

QStringList ImportedTextLines(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = DecodeCp1251(bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  // Splitting leaves an empty piece after a final line break. Only that one goes: "a\n" is one
  // line, "a\n\n" keeps its blank second line, and an empty file gives no lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the file's last line break
  return lines;
}
