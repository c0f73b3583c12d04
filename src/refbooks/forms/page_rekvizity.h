#pragma once
// The main window's organisation page.
#include <QString>

#include "services/forms/main_page.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TQueryModel;
struct TOrgDetails;

// tpRekvizity: the current organisation's details, subdivisions and licences.
// Subdivisions and licences are edited in their grids (double click, F2 or
// Изменить); Добавить adds a row and opens its first cell.
class TPageRekvizity : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageRekvizity(TPageContext& context);
  void Refresh() override;
  bool HasUnsavedEdits() const override { return RekvChanged; }
  void SaveEdits() override { btnSaveOrgClick(); }

  // Shows the details of the organisation just selected; RekvChanged goes off.
  void ShowOrg(const TOrgDetails& details);
  TOrgDetails Details() const;

  void btnSaveOrgClick();
  void edAddressButtonClick();
  void RekvChange();
  void btnAddPodrClick();
  void btnEditPodrClick();
  void btnDeletePodrClick();
  void DBGridPodrDblClick();
  void btnMovePodrClick();
  void btnAddLicClick();
  void btnEditLicClick();
  void btnDeleteLicClick();
  void DBGridLicDblClick();
  void tpRekvizityResize();
  // After a subdivision or licence changed: its list reopens on the same
  // row, the subdivision boxes of the other pages refill (podr) and the
  // buttons follow.
  void RowsChangedLater(bool podr);

  bool RekvChanged = false;  // the details were edited and not written

  QGroupBox* gbOrg;
  QLineEdit *edOrg, *edINN, *edKPP, *edPhone, *edEmail, *edAddress, *edRuk, *edBuh, *edFSRAR_ID;
  QToolButton* btnInfo;
  QPushButton* btnSaveOrg;
  QGroupBox *GroupBox3, *gbLic;
  QTableView *DBGridPodr, *DBGridLic;
  TQueryModel *modelPodr, *modelLic;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QLineEdit*> Edits() const;
  // Opens the current cell of the grid for editing (the first column when
  // the current one is not edited in place).
  bool filling_ = false;
};
