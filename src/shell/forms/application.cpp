#include "shell/forms/application.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "core/datamodule.h"
#include "core/misc.h"
#include "shell/errorreport.h"

std::function<void(int)> TApplication::TerminateProgram = [](int code) { std::exit(code); };

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    HandleException(receiver, e);
  } catch (...) {
    HandleException(receiver, Exception(QStringLiteral("Unknown error")));
  }
  return false;
}

namespace {

QString ClassNameOf(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->ClassName();
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  QString out = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
  std::free(name);
  return out;
}

QString MessageOf(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e)) return ex->Message();
  return QString::fromUtf8(e.what());
}

void Terminate(int code) {
  if (TApplication::TerminateProgram) TApplication::TerminateProgram(code);
}

}  // namespace

void TApplication::HandleException(QObject*, const std::exception& e) {
  const QString message = MessageOf(e);

  if (auto* loop = dynamic_cast<const ELayoutLoop*>(&e)) {
    FormSizeSavingOff = true;
    try {
      if (dm)
        dm->ExecSQLFmt("DELETE FROM settings WHERE section=\"%s\" AND subsection=\"SIZE\"",
                       {loop->ControlName()}, true);
    } catch (const std::exception&) {
      // The stored size stays; storing is off for this run anyway.
    }
    SendErrorReport(e, loop->ControlName());
    if (AskYesNo(QStringLiteral("Ошибка установки размера формы. Рекомендуется перезапустить программу!")))
      Terminate(1);
    return;
  }

  QString russian;
  if (TranslateSQLiteError(message, russian)) {
    ShowMsg(russian);
    if (AskYesNo(QStringLiteral("Рекомендуется завершить работу программы!"))) Terminate(1);
    return;
  }

  SendErrorReport(e, QString());
  ShowMsg(QStringLiteral("Необрабатываемая ошибка: ") + ClassNameOf(e) + QStringLiteral(": ") + message +
          QStringLiteral(" ") + message);
  if (!AskYesNo(QStringLiteral("Продолжить работу?"))) Terminate(1);
}
