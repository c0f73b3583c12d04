/*
 * Loads every waybill file that ListWayBillFiles finds in a chosen folder and then shows the
 * number loaded; a cancelled choice or an empty list ends it before any loading.
 */
#include "shell/forms/ttn_import.h"

#include <QFileDialog>
#include <memory>

#include "shell/forms/main.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "shell/ttn_import.h"
#include "utm/utm_int.h"

void ImportWayBillFolder(QWidget* parent) {
  const QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("Выберите папку с файлами ТТН"));
  if (folder.isEmpty()) return;
  ClearMessages();
  const QStringList files = ListWayBillFiles(folder);
  if (files.isEmpty()) return;
  int loaded = 0;
  {
    // The inner block ends the cursor's life before the result message appears.
    IAutoCursor cursor;
    CreateAutoCursor(crHourGlass, cursor);
    // Without a main window (not expected) a client of its own does the work.
    std::unique_ptr<TUTM> own;
    // own is declared outside this expression so that a client made here lives until the import
    // has returned.
    TUTM* utm = MainForm && MainForm->UTM ? MainForm->UTM.get() : (own = std::make_unique<TUTM>()).get();
    loaded = ImportWayBillFiles(*utm, files);
  }
  ShowMessages(QStringLiteral("Загрузка завершена! Загружено накладных: ") + QString::number(loaded));
}
