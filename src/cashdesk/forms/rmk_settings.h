#pragma once
// TFormRMK_settings: the window "Настройка рабочего места кассира". Its values,
// their checks and the order they are written in are the model's
// (cashdesk/rmk_settings.h); the window moves them to and from its controls,
// and its register tabs work on the register list through TFR.
#include <QDialog>
#include <QStringList>

#include "cashdesk/rmk_settings.h"
#include "core/datamodule_records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTableWidget;
class TQueryModel;
class TFR;
class TFRDeviceTab;
class TRmkDiscountsTab;
class TRmkRestrictions;
class TUTM;

class TFormRMK_settings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRMK_settings(QWidget* parent = nullptr);

  QTabWidget* PageControl;
  QWidget *tsMain, *tsAux, *tsFR, *tsShtrih, *tsViki, *tsAtol, *tsDemo, *tsWP, *tsObmen, *tsEGAIS, *tsHidden,
      *tsPartners;
  QPushButton *btnOk, *Button2, *btnBarCode, *btnOpenSession;
  // Основные
  QComboBox* cbFRType;
  QLineEdit *edNum, *edKPP, *edName, *edAddress;
  QLabel* lbKPP;
  QRadioButton *rbIcons, *rbHotkeys;
  QComboBox *cbResolution, *cbTaxs, *cbTaxs1;
  QCheckBox *cbScale, *cbNDS, *cbMultiTaxs;
  // Режимы
  QCheckBox *cbOpenDrawer, *cbSimpleInt, *cb1C, *cbMixedPayments, *cbDontRegisterEGAIS, *rbStoreMark, *cbPlaySound,
      *cbChooseGoods, *cbMultiCheq, *cbUseMRC, *cbAlcoMarkirovkaFR, *cbGepir, *cbGepirConfirm, *cbGepirMark,
      *cbStornoMail;
  QSpinBox* edCheqNum;
  QLineEdit* edStornoMail;
  // Обмен
  QLineEdit *ed1CDirIn, *ed1CDirOut, *edWSC;
  QSpinBox* edObmenTimeout;
  // ЕГАИС
  QLineEdit *edHost, *edPort;
  QSpinBox* edTimeout;
  QCheckBox *cbCheckRest, *cbCheckBeer, *cbEGAISDoubleControl, *cbNEGAIS, *cbNEGAIS_ret, *cbEGAIS_CheckMU;
  // Скрытые
  QCheckBox *cbQueryMarks, *cbRegStorno, *sbEcvSB, *cbDiscount;
  // Партнеры
  QLineEdit *edRemoteClient, *edRemoteIcon;
  // The sale restrictions on "ЕГАИС" and the tab "Скидки".
  TRmkRestrictions* Restrictions;
  TRmkDiscountsTab* tsDiscount;
  // Register tabs
  TFRDeviceTab *ShtrihTab, *VikiTab, *AtolTab;
  QComboBox* cbPrinter;
  QCheckBox* cbA4;
  QTableWidget* GridFR;
  QPushButton *btnCreateFR, *btnSetFR, *btnDeleteFR;
  // Cashiers, storno list, marking documents, control panel (rmk_settings_service.cpp)
  QWidget *tsUsers, *tsMarkirovka, *pnStorno;
  QTableView *dbgUsers, *DBGrid1, *dbgUpd;
  TQueryModel *UsersModel = nullptr, *StornoModel = nullptr, *UpdModel = nullptr;
  QPushButton *btnCreate, *btnEdit, *btnDelete, *btnStorno, *Button9, *Button10, *Button12, *btnDeleteUpd, *btnOpen,
      *btnXML, *btn_CPjoin, *btn_CPbreak;
  QLineEdit* edCPcode;
  QLabel* lbCPjoined;

  // ---- State
  TOrg Org;
  QWidget* PageToShow = nullptr;
  int ProposedType = -1;
  bool Active = false;
  bool ShtrihPrepared = false, VikiPrepared = false, AtolPrepared = false;
  bool PrinterShown = false;
  bool FRListLoaded = false;
  bool InitialScale = false;
  // The register the register tabs work on; it belongs to RegisterList().
  TFR* CurrentFR = nullptr;
  // Whether the window has been shown in this run.
  static inline bool Shown = false;
  // The workplace's transport client (its FSRAR id goes to the control panel).
  static inline TUTM* Utm = nullptr;

  // Shows the window modally on page; True when closed with "ОК".
  bool Execute(const TOrg& org, QWidget* page);

  void FormShow();
  TRmkSettings Values() const;
  void SetValues(const TRmkSettings& s);
  bool FormCloseQuery();
  void done(int r) override;

  void TabShow(QWidget* page);
  void cbFRTypeChange();
  void cb1CChange();
  void cbDontRegisterEGAISChange();
  void cbGepirChange();
  void cbMultiCheqChange();
  void cbMultiTaxsChange();
  void cbTaxsChange();
  void cbEGAISDoubleControlChange();
  void cbNEGAISChange();
  void cbResolutionChange();
  void cbDiscountChange();
  void btnBarCodeClick();
  void btnOpenSessionClick();
  // Register tabs.
  void DeviceTabShow(TFRDeviceTab* tab);
  void tsWPShow();
  void tsFRShow();
  void RefreshFRGrid();
  void btnCreateFRClick();
  void btnSetFRClick();
  void btnDeleteFRClick();
  // Service tabs.
  void ServiceTabsShow();
  void tsUsersShow();
  void btnCreateClick();
  void btnEditClick();
  void btnDeleteClick();
  void cbStornoChange();
  void StornoControlsEnable();
  void btnStornoClick();
  void Button9Click();
  void Button10Click();
  void tsMarkirovkaShow();
  void Button12Click();
  void btnDeleteUpdClick();
  void btnOpenClick();
  void btnXMLClick();
  void edRemoteClientButtonClick();
  void edRemoteIconButtonClick();
  void btn_CPjoinClick();
  void btn_CPbreakClick();
  void sbEcvSBChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildMainPage();
  QWidget* BuildAuxPage();
  QWidget* BuildObmenPage();
  QWidget* BuildEgaisPage();
  QWidget* BuildHiddenPage();
  QWidget* BuildPartnersPage();
  QWidget* BuildDemoPage();
  QWidget* BuildPrinterPage();
  QWidget* BuildFRPage();
  void BuildServiceTabs();
  // The list models, made again when the database module changed.
  void BindServiceLists();
  const void* listsDb_ = nullptr;
  QString listsDbPath_;
  void ShowPage(QWidget* page, bool visible);
  // The tab of the register type; null for none.
  QWidget* TypePage(int type) const;
  TFRDeviceTab* DeviceTab(int type) const;
  bool& Prepared(const TFRDeviceTab* tab);
  // Check 8: the Shtrih-M register is set up; False keeps the window open.
  bool CheckShtrih();
  // The register tab's own checks after the window's, ATOL's rate (check 13)
  // among them; False keeps the window open.
  bool CheckDeviceTab(int type);
  void SaveRegisters(int type);
  bool loading_ = false;
  QStringList removedFR_;  // names of the registers removed in this show
};

// The window of the run, made on first use.
TFormRMK_settings* FormRMK_settings();

// The entry points: each shows the window modally for the organisation on
// one page and says whether it was closed with "ОК"; a register page's also
// whether the window left a register of its kind in slot 0 of the list.
// proposedType is the register type chosen before (-1 none).
bool ShowRmkSettings(const TOrg& org, int proposedType);
bool ShowRmkSettingsFRList(const TOrg& org);
bool ShowRmkSettingsShtrih(const TOrg& org);
bool ShowRmkSettingsViki(const TOrg& org);
bool ShowRmkSettingsAtol(const TOrg& org);
bool ShowRmkSettingsWP(const TOrg& org);
// Whether the settings window has been shown in this run.
bool RmkSettingsShown();
