#pragma once
// The main window's declaration pages.
#include <QString>

#include "services/forms/main_page.h"

// tpDecls: the organisation's declarations.
class TPageDecls : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageDecls(TMainForm* main);
  void Refresh() override;
  // Loading a declaration file comes with the declarations.
  void btnLoadDeclClick() {}
  // Closes the declaration print panel (the panel comes with the declarations).
  void Button1Click() {}
  QString DeclLocateId;  // the row to return to
};

// tpCheck: the XML format check (its window opens from the menu).
class TPageCheck : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageCheck(TMainForm* main) : TMainPage(main, QStringLiteral("tpCheck")) {}
};
