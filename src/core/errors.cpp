/*
 * Turns errno values and caught exceptions into text and sorts database errors into passing and
 * lasting ones. A dynamic_cast picks out the program's own exceptions; others fall back to what
 * the standard library and the C++ ABI tell.
 */
#include "core/errors.h"

#include <cxxabi.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

QString ErrnoText(int code) {
  if (code == ENOSPC) return QStringLiteral("нет места на диске");
  if (code == EDQUOT) return QStringLiteral("превышена квота диска");
  return QString::fromLocal8Bit(std::strerror(code));
}

QString ExceptionMessage(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return QString::fromUtf8(e.what());
}

QString ExceptionClassName(const std::exception& e) {
  if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->ClassName();
  const char* mangled = typeid(e).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
  // The demangler allocates with malloc, so free releases it, after the copy into name; null is
  // fine here.
  std::free(plain);
  return name;
}

bool EDatabaseError::Passing() const {
  // SQLITE_IOERR_READ is 266, and 266 & 0xff gives 10, SQLITE_IOERR.
  switch (code_ & 0xff) {  // the primary code of an extended one
    case SQLITE_FULL:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
      return true;
    default:
      return false;
  }
}
