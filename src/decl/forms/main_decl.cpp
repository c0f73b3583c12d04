#include "decl/forms/main_decl.h"

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/forms/ui_qt.h"
#include "decl/forms/checkinfo.h"
#include "decl/lists.h"

TPageDecls::TPageDecls(TPageContext& context) : TMainPage(context, QStringLiteral("tpDecls")) {}

void TPageDecls::Refresh() {
  Button1Click();
  TListQuery& decl = dm->ListQuery(ListName::sqDecl);
  if (!decl.Active()) {
    OpenOrgList(decl, Context().Org().ID);
    if (!DeclLocateId.isEmpty()) LocateId(decl, DeclLocateId);
  }
  EnableWidgets(window(),
                {"btnEditDecl", "btnDeleteDecl", "btnImportDecl", "btnExportDecl", "btnMakeDecl1", "btnPrintDecl",
                 "btnAddXml"},
                !decl.IsEmpty());
}

void RegisterDeclPages() {
  RegisterMainPage({QStringLiteral("tpDecls"), 1, [](TPageContext& c) { return new TPageDecls(c); }});
  RegisterMainPage({QStringLiteral("tpCheck"), 2, [](TPageContext& c) { return new TPageCheck(c); }});
  RegisterMenuRow({2, "tpCheck", "Label_check", "btn_check_2", "btn_check_1", "Проверка формата XML", "check",
                   GroupDecl, "Panel_check", 0, [](TPageContext&, QWidget* window) {
                     TFormCheckInfo check(window);
                     ExecDialog(check);
                     return false;
                   }});
  RegisterMenuRow({3, "tpDecls", "Label_decl", "btn_decl_2", "btn_decl_1", "Работа с декларациями", "decl", GroupDecl,
                   "Panel75", 1});
}
