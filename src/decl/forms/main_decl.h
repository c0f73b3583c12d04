#pragma once
// The main window's declaration pages.
#include <QString>
#include <memory>

#include "services/forms/main_page.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;
class TQueryModel;
class TPrintDecl;
class TReportGrid;

// tpDecls: the organisation's declarations.
class TPageDecls : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageDecls(TPageContext& context);
  ~TPageDecls() override;
  void Refresh() override;

  Q_INVOKABLE void btnAddDEcl11Click();
  Q_INVOKABLE void btnDeleteDeclClick();
  Q_INVOKABLE void btnEditDeclClick();
  Q_INVOKABLE void btnImportDeclClick();
  Q_INVOKABLE void btnExportDeclClick();
  // A declaration file becomes a new declaration of its organisation.
  Q_INVOKABLE void btnLoadDeclClick();
  // A declaration made from the primary documents becomes the current row.
  Q_INVOKABLE void btnMakeDeclClick();
  // Closing rests of the selected declaration set to the program's stock.
  Q_INVOKABLE void btnMakeDecl1Click();
  // A branch's declaration file is added to the selected declaration.
  Q_INVOKABLE void btnAddXmlClick();
  Q_INVOKABLE void btnPrintDeclClick();
  // Back from the print panel to the list.
  Q_INVOKABLE void Button1Click();

  // The print panel.
  void cbVariantChange();
  void rbVidfChange(QCheckBox* sender);
  void edProizvButtonClick();
  void edPostavButtonClick();
  void btnMakeClick();
  void btnPreviewClick();
  void btnPrintClick();
  void btnExcel4Click();
  void btnSearch4Click();

  QString DeclLocateId;  // the row to return to

  QWidget* Panel4;
  QWidget* Panel5;
  QTableView* DBGridDecl;
  TQueryModel* Model;
  QWidget* PanelPrint;
  QLabel* StaticText9;
  QComboBox* cbVariant;
  QCheckBox* rbVidf;
  QComboBox* cbVid;
  QCheckBox* rbProizvf;
  QLineEdit* edProizv;
  QWidget* Panel43;
  QCheckBox* rbPodrf;
  QComboBox* cbPodr;
  QWidget* Panel44;
  QCheckBox* rbPostavf;
  QLineEdit* edPostav;
  QLabel* lbWarning;
  TReportGrid* KGrid;
  bool NotBuilt = true;
  // Fills KGrid from the selected declaration by the panel's filters.
  std::unique_ptr<TPrintDecl> PrintDecl;

 private:
  // The selected declaration's field, empty when none is selected.
  bool Selected() const;
  QString Field(const char* name) const;
  void RefreshList();
  bool settingUp_ = false;
};

// tpCheck: the XML format check (its window opens from the menu).
class TPageCheck : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageCheck(TPageContext& context) : TMainPage(context, QStringLiteral("tpCheck")) {}
};

// Registers the pages above and their menu rows with the main window.
void RegisterDeclPages();
