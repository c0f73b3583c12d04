#pragma once
// TFormGoodsChoice: the one dialog through which a goods item is picked.
// The list's conditions and the delete live in refbooks/goodschoice.
#include <QDialog>
#include <memory>

#include "core/datamodule_records.h"
#include "refbooks/goodschoice.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QTreeWidget;
class QWidget;
class TQueryModel;
class TScanner;

class TFormGoodsChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TFormGoodsChoice(QWidget* parent = nullptr);
  ~TFormGoodsChoice() override;
  // Stores the size, the columns' order and widths and "Только остатки".
  void SaveLayout();

  QWidget* TreePanel;
  QTreeWidget* tvGoodsGroups;
  QPushButton* btnAddGoodsGroup;
  QPushButton* btnEditGoodsGroup;
  QPushButton* btnDeleteGoodsGroup;
  QTableView* DBGridGoods;
  TQueryModel* Model;
  QWidget* FastPanel;
  QLineEdit* edFastChoice;
  QToolButton* SpeedButton1;
  QCheckBox* cbOnlyRest;
  QWidget* GoodsButtons;
  QPushButton* btnAddGoods;
  QPushButton* btnEditGoods;
  QPushButton* btnDeleteGoods;
  QPushButton* btnFindGoods;
  QLineEdit* edProizv;
  QLineEdit* edINN;
  QLineEdit* edKPP;
  QLineEdit* edBarcode;
  QLineEdit* edCode;
  QLineEdit* edVid;
  QLineEdit* edVolume;
  QLineEdit* edAlccode;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  TGoods ChosenGoods;  // in: the goods to position on (its ID); out: the chosen one
  QString BarcodeFilter;
  bool RestsMode = false;
  QString RestsOrgId, RestsPodrId;
  bool OnlyRests = false;
  QString CurrentGroupId;
  double GroupTreeStamp = 0;
  bool ColumnsMoved = false, WidthsChanged = false, WasShown = false;
  std::unique_ptr<TScanner> Scanner;

  void SetBarcodeFilter(const QString& barcode);
  void SetRestsMode(bool on);
  void SetOnlyRests(bool only);
  void ApplyGoodsFilter();
  void FormShow();
  void RefreshGoodsChoice();
  void GoodsChoiceScan(const QString& code);
  void DBGridGoodsTitleClick(int column);
  void edFastChoiceEnter();
  void SpeedButton1Click();
  void btnFindGoodsClick();
  void btnAddGoodsClick();
  void btnEditGoodsClick();
  void btnDeleteGoodsClick();
  void btnAddGoodsGroupClick();
  void btnEditGoodsGroupClick();
  void btnDeleteGoodsGroupClick();
  void tvGoodsGroupsChange();
  void ShowDetails();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateButtons();
  void SelectCurrentRow();
  bool loadingTree_ = false;
};

// The chooser of the run, created on first use.
TFormGoodsChoice* FormGoodsChoice();

// The usual call: no barcode limitation, no rests, positioned on goods.ID
// (may be empty). True on OK with goods holding the chosen goods.
bool ChooseGoods(TGoods& goods);
// With a barcode limitation and/or rests mode for an organisation (and
// subdivision; empty = the organisation itself).
bool ChooseGoodsEx(TGoods& goods, const QString& barcodeFilter, bool restsMode, const QString& orgId,
                   const QString& podrId);
