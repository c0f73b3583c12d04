/*
 * Adds the EGAIS page and its menu row to the main window and rereads the UTM on refresh.
 */
#include "egais/forms/main_egais.h"

#include "utm/utm_int.h"

TPageEgais::TPageEgais(TPageContext& context) : TMainPage(context, QStringLiteral("tpEgais")) {}

void TPageEgais::Refresh() {
  // The old organisation's state is replaced before ReadUtm runs.
  Context().Utm().FsrarId.clear();
  Context().Utm().Org = Context().Org();
  SetEgaisPodr(QString());
  ReadUtm(false);
}

void RegisterEgaisPages() {
  RegisterMainPage({QStringLiteral("tpEgais"), 11, [](TPageContext& c) { return new TPageEgais(c); }});
  RegisterMenuRow({15, "tpEgais", "Label_egais", "btn_egais2", "btn_egais1", "ЕГАИС", "egais", GroupEgais, nullptr, 0});
}
