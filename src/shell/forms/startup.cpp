// The start-up's window part: the mode choice, the main window and the
// message loop.
#include "shell/forms/startup.h"

#include <QApplication>
#include <memory>

#include "cashdesk/forms/rmk.h"
#include "core/datamodule.h"
#include "core/db_upgrade.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/settings.h"
#include "shell/forms/input_value.h"
#include "shell/forms/main.h"
#include "shell/forms/mode_choice.h"
#include "shell/startup.h"
#include "shell/users.h"

void InstallFormHooks() { TQtUserInterface::ValueDialog = AskValueQt; }

int RunProgram(const QStringList& args) {
  InstallModelHooks();
  InstallFormHooks();

  // 2. One copy per program folder.
  if (TSettings::IsAlreadyRunning()) {
    ShowMsg(QStringLiteral("Программа уже запущена!"));
    return 0;
  }

  // 3. The database module comes first.
  std::unique_ptr<Tdm> module;
  struct ResetDm {
    ~ResetDm() { dm = nullptr; }
  } resetDm;
  if (!CreateDataModule(module)) return 0;

  // 4.
  TSettings::InitStartup();

  // 5. The very first launch asks for the working mode and starts again.
  if (TSettings::NeedModeChoice()) {
    {
      TFormModeChoice choice;
      choice.show();
      QObject::connect(&choice, &TFormModeChoice::Closed, qApp, &QCoreApplication::quit);
      QApplication::exec();
    }
    // This run ends either way; the new start is the restart's own business.
    if (!TSettings::NeedModeChoice()) (void)TSettings::RestartProgram(5);
    return 0;
  }

  // 6. The main window.
  std::unique_ptr<QWidget> mainWindow;
  if (TSettings::IsModeRmk())
    mainWindow = std::make_unique<TFormRMK>();
  else {
    auto* form = new TMainForm();
    MainForm = form;
    mainWindow.reset(form);
  }

  // 8. The first start after an update says so.
  if (!args.isEmpty() && args.first() == QLatin1String("update"))
    ShowMsg(QStringLiteral("Обновление успешно установлено!"));

  // 9. An older database is brought to the current schema.
  if (!UpgradeDatabase()) {
    ShowMsg(QStringLiteral("Не удалось обновить базу данных. Работа программы будет прекращена!"));
    return 0;
  }

  // Login step
  if (!Login()) return 0;

  // 12. The message loop; the program ends when the main window closes.
  mainWindow->show();
  int rc = QApplication::exec();
  MainForm = nullptr;
  mainWindow.reset();
  return rc;
}
