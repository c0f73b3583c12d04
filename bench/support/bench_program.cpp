#include "support/bench_program.h"

#include <QTemporaryDir>

#include "core/datamodule.h"
#include "core/misc.h"
#include "shell/startup.h"

void OpenBenchProgram() {
  if (dm) return;
  // Removed at exit with the database in it (the program keeps the file
  // open to the end, which Linux allows).
  static QTemporaryDir folder;
  InitMisc(folder.path() + "/");
  InstallModelHooks();
  dm = new Tdm();
  (void)dm->DataModuleCreate();
}

TSqlText GoodsChoiceFastFilterBareSql(const QString& text) {
  return TSqlText(
      "SELECT goods.id, goods.code, goods.barcode, goods.vid, goods.name AS name, goods.volume, goods.price, "
      "goods.alccode, goods.not_alco, goods.gradus, goods.nds, goods.taxs, proizv.name AS proizv_name, "
      "proizv.inn AS proizv_inn, proizv.kpp AS proizv_kpp FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id "
      "WHERE (lower(goods.name) LIKE ? OR goods.code = ? OR goods.barcode = ?) ORDER BY +goods.name, goods.id",
      {"%" + text + "%", text, text});
}
