#pragma once
// The main window's declaration pages.
#include <QString>

#include "services/forms/main_page.h"

// tpDecls: the organisation's declarations.
class TPageDecls : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageDecls(TPageContext& context);
  void Refresh() override;
  // The declaration editor of forms 7, 8, 11 and 12: a new declaration, or the
  // selected one.
  Q_INVOKABLE void btnAddDeclClick();
  Q_INVOKABLE void btnEditDeclClick();
  // A declaration file becomes a new declaration of its organisation.
  Q_INVOKABLE void btnLoadDeclClick();
  // A declaration made from the primary documents becomes the current row.
  Q_INVOKABLE void btnMakeDeclClick();
  // A branch's declaration file is added to the selected declaration.
  Q_INVOKABLE void btnAddXmlClick();
  // Closes the declaration print panel (the panel comes with the declarations).
  Q_INVOKABLE void Button1Click() {}
  QString DeclLocateId;  // the row to return to
};

// tpCheck: the XML format check (its window opens from the menu).
class TPageCheck : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageCheck(TPageContext& context) : TMainPage(context, QStringLiteral("tpCheck")) {}
};

// Registers the pages above and their menu rows with the main window.
void RegisterDeclPages();
