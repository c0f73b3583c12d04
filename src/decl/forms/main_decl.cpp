#include "decl/forms/main_decl.h"

#include "core/datamodule.h"
#include "decl/lists.h"
#include "refbooks/forms/main_refbooks.h"
#include "shell/forms/main.h"

TPageDecls::TPageDecls(TMainForm* main) : TMainPage(main, QStringLiteral("tpDecls")) {}

void TPageDecls::Refresh() {
  Button1Click();
  TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  if (!decl.Active()) {
    OpenOrgList(decl, Main()->Org.ID);
    if (!DeclLocateId.isEmpty()) LocateId(decl, DeclLocateId);
  }
  EnableWidgets(Main(),
                {"btnEditDecl", "btnDeleteDecl", "btnImportDecl", "btnExportDecl", "btnMakeDecl1", "btnPrintDecl",
                 "btnAddXml"},
                !decl.IsEmpty());
}
