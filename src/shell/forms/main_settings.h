#pragma once
// TSettingsForm: the window of the program-wide settings, with the users
// list and the tool buttons. The values, their checks and the order they are
// written in are the model's (shell/main_settings.h); the window moves them
// to and from its controls.
#include <QDialog>
#include <functional>

#include "core/datamodule_records.h"
#include "shell/main_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolButton;
class QWidget;
class TQueryModel;

class TSettingsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSettingsForm(QWidget* parent = nullptr);

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QPushButton* btnOk;
  QPushButton* Button2;
  // Основные
  QPushButton *btnRecalc, *btnBarCode, *btnSQL, *btnProxy, *btnUnblockFolder, *btnXsdCheck;
  QWidget* SpreadSheetVariant;
  QRadioButton *rbExcel, *rbCalc;
  QWidget* GoodsGridVariant;
  QRadioButton* rbGoodsGrid[3];
  QCheckBox *cbGepir, *cbGepir1, *cbRMKMode;
  QLabel *lbVer, *lbVer_site;
  QTableView* dbgUsers;
  TQueryModel* UsersModel;
  QPushButton *btnCreate, *btnEdit, *btnDelete;
  // ЕГАИС
  QRadioButton *rbUTM1, *rbUTM2, *rbUTM3;
  QLineEdit *edHost, *edPort;
  QTableWidget* GridHost;
  QPushButton *btnCreateHost, *btnDeleteHost;
  QLineEdit* EditTimeOut;
  QToolButton *UpDown1Up, *UpDown1Down;
  QCheckBox *cbDontCreateEmptyTTN, *cbDontCleanUTM, *cbEGAISDoubleControl, *cbNEGAIS, *cbNEGAIS_ret, *cbCheckRest,
      *cbReg2, *cbReg2Beer, *cbDontRegisterMark, *cbEGAIS_CheckMU;
  QCheckBox* cbPrice;
  QTableWidget* GridPrice;
  QPushButton *btnCreatePrice, *btnDeletePrice;
  QCheckBox* cbTime;
  QTableWidget* GridTime;
  QPushButton *btnCreateTime, *btnDeleteTime;
  QPushButton *btnImportTTN, *btnImportRests, *btnChequeSettings;

  TOrg CurrentOrg;  // set by the caller before each showing

  // What comes with later modules; a button whose hook is empty stays disabled.
  static inline std::function<void(QWidget*)> OpenSqlConsole;
  static inline std::function<void(QWidget*)> ImportTTN;

  void FormShow();
  // The values as the controls hold them, and back.
  TProgramSettings Values() const;
  void SetValues(const TProgramSettings& s);
  // The checks; on success the settings are written and true is returned.
  bool FormCloseQuery();
  void done(int r) override;

  void cbEGAISDoubleControlChange();
  void cbNEGAISChange();
  void rbUTM1Change();
  void rbUTM2Change();
  void cbPriceChange();
  void cbTimeChange();
  void TabSheetShow(int index);
  void UpdateUserButtons();

  void btnCreateClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnRecalcClick();
  void btnSQLClick();
  void btnUnblockFolderClick();
  void btnBarCodeClick();
  void btnProxyClick();
  void btnXsdCheckClick();
  void btnChequeSettingsClick();
  void btnImportRestsClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildMainPage();
  QWidget* BuildEgaisPage();
  QTableWidget* MakeGrid(const char* name, const QStringList& titles);
  void GridAddRow(QTableWidget* grid);
  void GridDeleteRow(QTableWidget* grid);
  void StepTimeOut(int delta);
  // MANY_UTM as read: written back unchanged while rbUTM3 is selected.
  bool storedManyUtm_ = false;
};
