/*
 * Catches exceptions that event handlers let out and turns them into messages and, if the user
 * agrees, the end of the program. notify gives what it caught to Dispatch, which prefers an
 * installed AppExceptionHandler to the default HandleException. That one tells three cases apart:
 * a window layout that does not settle, a recognised SQLite error, and the rest.
 */
#include "shell/forms/application.h"


#include <cstdlib>

#include "core/errors.h"
#include "core/forms/highlight.h"
#include "core/datamodule.h"
#include "core/misc.h"
#include "services/errorreport.h"

std::function<void(int)> TApplication::TerminateProgram = [](int code) { std::exit(code); };

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  KeepItemViewsHighlighted(this);
  HandleAppException = [](QObject* sender, const std::exception& e, const TMessageLayer& layer) {
    HandleException(sender, e, layer);
  };
}

namespace {

void Dispatch(QObject* receiver, const std::exception& e) {
  if (AppExceptionHandler)
    AppExceptionHandler(receiver, e);
  else
    TApplication::HandleException(receiver, e);
}

}  // namespace

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Dispatch(receiver, e);
  } catch (...) {
    // Something thrown that is no std::exception is wrapped, because the handlers take only that
    // type.
    Dispatch(receiver, Exception(QStringLiteral("Unknown error")));
  }
  return false;
}

namespace {

void Terminate(int code) {
  // With a replaced or empty TerminateProgram this call returns, so code after it must be fit to
  // run.
  if (TApplication::TerminateProgram) TApplication::TerminateProgram(code);
}

}  // namespace

void TApplication::HandleException(QObject* sender, const std::exception& e) {
  HandleException(sender, e, {ShowMsg, AskYesNo});
}

void TApplication::HandleException(QObject*, const std::exception& e, const TMessageLayer& layer) {
  const QString message = ExceptionMessage(e);

  if (auto* loop = dynamic_cast<const ELayoutLoop*>(&e)) {
    // Switched off before the stored size is deleted, so that the bad size is not written back.
    FormSizeSavingOff = true;
    try {
      if (dm)
        dm->ExecSQLFmt("DELETE FROM settings WHERE section=\"%s\" AND subsection=\"SIZE\"",
                       {loop->ControlName()}, true);
    } catch (const std::exception&) {
      // The stored size stays; storing is off for this run anyway.
    }
    SendErrorReport(e, loop->ControlName());
    if (layer.ask(QStringLiteral("Ошибка установки размера формы. Рекомендуется перезапустить программу!")))
      Terminate(1);
    return;
  }

  QString russian;
  // Has to come before the general case: a recognised database error returns here without reaching
  // SendErrorReport.
  if (TranslateSQLiteError(message, russian)) {
    layer.show(russian);
    if (layer.ask(QStringLiteral("Рекомендуется завершить работу программы!"))) Terminate(1);
    return;
  }

  SendErrorReport(e, QString());
  layer.show(QStringLiteral("Необрабатываемая ошибка: ") + ExceptionClassName(e) + QStringLiteral(": ") + message +
          QStringLiteral(" ") + message);
  // The question is turned round here: "no" ends the program, while in the two cases above "yes"
  // does.
  if (!layer.ask(QStringLiteral("Продолжить работу?"))) Terminate(1);
}
