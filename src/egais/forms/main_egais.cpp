#include "egais/forms/main_egais.h"

#include "shell/forms/main.h"
#include "utm/utm_int.h"

TPageEgais::TPageEgais(TMainForm* main) : TMainPage(main, QStringLiteral("tpEgais")) {}

void TPageEgais::Refresh() {
  Main()->UTM->FsrarId.clear();
  Main()->UTM->Org = Main()->Org;
  SetEgaisPodr(QString());
  ReadUtm(false);
}

void TPageEgais::ReadUtm(bool) { Main()->JustShown = false; }
