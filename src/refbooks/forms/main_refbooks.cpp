/*
 * Connects the reference-book pages to the main window by registering a factory for each page and
 * the menu rows that lead to them. Pages and rows are tied together by the page name, such as
 * "tpDocs", so a name changed in one call must be changed in the other. Most rows only name their
 * page; the one for choosing an organisation carries its own handler.
 */
#include "refbooks/forms/main_refbooks.h"

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "refbooks/forms/orgchoice.h"
#include "refbooks/forms/page_docs.h"
#include "refbooks/forms/page_goods.h"
#include "refbooks/forms/page_reflist.h"
#include "refbooks/forms/page_rekvizity.h"
#include "refbooks/forms/tagsform.h"
#include "services/forms/main_page.h"

void RegisterRefbookPages() {
  RegisterMainPage({QStringLiteral("tpRekvizity"), 0, [](TPageContext& c) { return new TPageRekvizity(c); }});
  RegisterMainPage({QStringLiteral("tpPostav"), 3, [](TPageContext& c) { return new TPagePostav(c); }});
  RegisterMainPage({QStringLiteral("tpProizv"), 4, [](TPageContext& c) { return new TPageProizv(c); }});
  RegisterMainPage({QStringLiteral("tpDocs"), 5, [](TPageContext& c) { return new TPageDocs(c); }});
  RegisterMainPage({QStringLiteral("tpGoods"), 6, [](TPageContext& c) { return new TPageGoods(c); }});
  // A hook lets the goods page open the tags form while the dependency on that form stays here.
  TPageGoods::ShowTags = [] { ShowFormTags(nullptr); };

  RegisterMenuRow({0, "tpRekvizity", "Label_edit_org", "btn_edit_org_2", "btn_edit_org_1", "Изменить реквизиты", "rekv",
                   GroupOrg, nullptr, 1});
  // Choosing another organisation; the chooser may delete the current one,
  // and the window then moves to the one the chooser stands on.
  RegisterMenuRow({1, "tpRekvizity", "Label_choice_org", "btn_choice_org_2", "btn_choice_org_1", "Выбрать другую",
                   "open", GroupOrg, nullptr, 0, [](TPageContext& context, QWidget* window) {
                     TFormOrgChoice choice(window);
                     choice.SelectedOrgId = context.Org().ID;
                     const bool chosen = ExecDialog(choice) == QDialog::Accepted;
                     // Read after the dialog has closed, since the check below is about what
                     // happened while it was open. The query's default is an empty string, so an
                     // empty result means the organisation's row no longer exists.
                     const QString current = context.Org().ID;
                     const bool gone = !current.isEmpty() &&
                                       dm->GetFirstValueFmt("SELECT id FROM org WHERE id=%s", {current.toLongLong()},
                                                            QString())
                                           .isEmpty();
                     // A cancel normally changes nothing. If organisation 5 was open and got
                     // deleted in the chooser, gone is true and the window still moves, as it
                     // can't stay on a missing record.
                     if (chosen || gone) context.SelectOrg(choice.SelectedOrgId);
                     return true;
                   }});
  RegisterMenuRow({4, "tpPostav", "Label_postav", "btn_postav_2", "btn_postav_1", "Поставщики", "postav", GroupRefs,
                   "Panel72", 0});
  RegisterMenuRow({5, "tpProizv", "Label_proizv", "btn_proizv_2", "btn_proizv_1", "Производители", "proizv",
                   GroupRefs, "Panel73", 1});
  RegisterMenuRow({6, "tpGoods", "Label_goods", "btn_goods_2", "btn_goods_1", "Товары", "barcode1", GroupRefs,
                   "Panel74", 2});
  // The four document rows open the same page and differ in their last argument. The {} fills the
  // handler's place with an empty one so that this argument can follow.
  RegisterMenuRow({7, "tpDocs", "Label_doc_all", "btn_doc_all_2", "btn_doc_all_1", "Все", "all_doc", GroupDocs,
                   "Panel68", 0, {}, 0});
  RegisterMenuRow({8, "tpDocs", "Label_doc_zakup", "btn_doc_zakup_2", "btn_doc_zakup_1", "Закупки", "purchase_doc",
                   GroupDocs, "Panel69", 1, {}, 1});
  // The last two numbers aren't interchangeable: this row has 2 and 3, the sales row below has 3
  // and 2.
  RegisterMenuRow({9, "tpDocs", "Label_doc_other", "btn_doc_other_2", "btn_doc_other_1", "Прочие", "other_doc",
                   GroupDocs, "Panel70", 2, {}, 3});
  RegisterMenuRow({10, "tpDocs", "Label_doc_sales", "btn_doc_sales_2", "btn_doc_sales_1", "Продажи", "sales_doc",
                   GroupDocs, "Panel71", 3, {}, 2});
}
