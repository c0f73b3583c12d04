/*
 * Ties the lower layers to the functions they call upward, then opens the database.
 * InstallModelHooks fills the data module's hooks, the list and node registries and the makers of
 * the fiscal devices. It has to run first, since CreateDataModule may create a new database and
 * the table hooks must be in place by then. CreateDataModule publishes the module through the
 * global dm and turns an exception during opening into one message and a false result.
 */
#include "shell/startup.h"

#include <QDir>
#include <memory>

#include "core/datamodule.h"
#include "core/db_upgrade.h"
#include "core/dbase.h"
#include "core/misc.h"
#include "core/settings.h"
#include "cashdesk/lists.h"
#include "cashdesk/nodes_upd.h"
#include "cashdesk/upd_xml.h"
#include "decl/lists.h"
#include "decl/nodes_decl.h"
#include "egais/cheques/cheque_egais.h"
#include "egais/egais_refs.h"
#include "egais/page/lists.h"
#include "egais/marks.h"
#include "fiscal/atol.h"
#include "fiscal/shtrih.h"
#include "fiscal/viki.h"
#include "fiscal/wp.h"
#include "refbooks/gepir.h"
#include "refbooks/lists.h"
#include "refbooks/rests.h"
#include "reports/nodes_import.h"
#include "services/errorreport.h"
#include "services/lists.h"
#include "shell/lists.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"

bool CreateDataModule(std::unique_ptr<Tdm>& module) {
  // The caller's pointer owns the module and dm only borrows it, so dm must not be used once
  // module is reset. Both are set before the opening and stay set when it fails; the error text
  // below still needs the module for its path.
  module = std::make_unique<Tdm>();
  dm = module.get();
  try {
    // A new database gets its version row from the module, in the same
    // commit as its tables.
    return module->DataModuleCreate();
  } catch (const Exception& e) {
    // A damaged or foreign file is left as it is for the user to look at.
    QString text;
    // The general text stands in when the engine's message has no translation. The original
    // message is appended either way.
    if (!TranslateSQLiteError(e.Message(), text))
      text = QStringLiteral("Невозможно открыть файл базы данных!");
    ShowErrorMsg(text + QStringLiteral("\n") + QDir::toNativeSeparators(module->DatabasePath()) +
                 QStringLiteral("\n") + e.Message());
    return false;
  }
}

void InstallModelHooks() {
  // The flag makes a repeated call do nothing, so the table hooks are not added a second time.
  static bool installed = false;
  if (installed) return;
  installed = true;
  Tdm::ErrorReportHook = SendErrorReport;
  Tdm::AddTablesHook(CreateRestsIndexes);
  Tdm::AddTablesHook(CreateUpdIndexes);
  SetMarkAlccodeLookup(GetMarkAlccode);
  SetChequeGoodsRest(GetGoodsRest);
  // Adapts the import to the hook's shape: the id that ImportEgaisProduct hands out through a
  // reference becomes the result, and it stays empty if the import sets none.
  SetEgaisProductImport([](TNode* product, bool format2, bool quiet, bool overwrite) {
    int factor = 1;
    QString goodsId;
    ImportEgaisProduct(product, factor, format2, goodsId, quiet, overwrite, false);
    return goodsId;
  });
  RegisterRefbookLists();
  RegisterDeclLists();
  RegisterEgaisLists();
  RegisterShellLists();
  RegisterServicesLists();
  RegisterCashdeskLists();
  RegisterUtmEnvelopeNodes();
  RegisterUtmNodes();
  RegisterUtmCommonNodes();
  RegisterUtmWaybillNodes();
  RegisterUtmRegisterNodes();
  RegisterUtmReplyNodes();
  RegisterGepirNodes();
  RegisterDeclNodes();
  RegisterImportNodes();
  RegisterUpdNodes();
  SetUpgradeServices({RebuildAllRests, MarkIdValueUtf8});
  SetFRMaker(kShtrihFrName, MakeShtrih);
  SetFRMaker(kAtolFrName, MakeAtol);
  SetFRMaker(kVikiFrName, MakeViki);
  SetFRMaker(kWinPrinterFrKind, [](const QString&) { return std::make_unique<TWP>(); });
}
