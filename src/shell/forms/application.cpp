#include "shell/forms/application.h"


#include <cstdlib>

#include "core/errors.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "services/errorreport.h"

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

void Terminate(int code) {
  if (TApplication::TerminateProgram) TApplication::TerminateProgram(code);
}

}  // namespace

void TApplication::HandleException(QObject*, const std::exception& e) {
  const QString message = ExceptionMessage(e);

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
  ShowMsg(QStringLiteral("Необрабатываемая ошибка: ") + ExceptionClassName(e) + QStringLiteral(": ") + message +
          QStringLiteral(" ") + message);
  if (!AskYesNo(QStringLiteral("Продолжить работу?"))) Terminate(1);
}
