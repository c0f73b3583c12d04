#pragma once
// TFormGoodsEdit: the goods card, the one dialog through which a goods row is
// created or changed. The checks, the saving and the code routing it runs
// live in refbooks/goodsedit.
#include <QDialog>
#include <memory>

#include "core/datamodule_records.h"
#include "refbooks/goodsedit.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TScanner;

class TFormGoodsEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormGoodsEdit(QWidget* parent = nullptr);
  ~TFormGoodsEdit() override;

  QLineEdit* edName;
  QLineEdit* edCode;
  QLineEdit* edBarCode;
  QLineEdit* edGroup;
  QLineEdit* edPrice;
  QLineEdit* edVolume;
  QComboBox* cbTip;
  QLineEdit* edAlcCode;
  QComboBox* cbVid;
  QLineEdit* edProizv;
  QLineEdit* edGradus;
  QLabel* lbNDS;
  QComboBox* cbNDS;
  QLabel* lbTaxs;
  QComboBox* cbTaxs;
  QTableWidget* RekvGrid;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* btnTag;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // Set by the caller: Goods.ID (empty = new) and, for a new card,
  // Goods.BARCODE, Goods.ALCCODE, GroupId and GroupName. After OK: Goods
  // holds the saved row, GroupId its group, GroupChanged whether the user
  // picked a group.
  TGoods Goods;
  QString GroupId, GroupName;
  bool GroupChanged = false;
  QString ProizvId;
  bool CardModified = false;
  bool RekvModified = false;  // the requisites grid's modified mark
  bool LookupOnline = true;
  std::unique_ptr<TScanner> Scanner;

  void FormShow();
  void FormClose();
  void cbTipChange();
  void cbVidEditingDone();
  void edCodeChange(QObject* sender);
  void edVolumeEditingDone();
  void edBarCodeButtonClick();
  void edGroupButtonClick();
  void edProizvButtonClick();
  void btnTagClick();
  void Button1Click();
  void Button2Click();

  void OnScan(const QString& code);
  void LookupProduct(bool byBarcode);
  bool CheckInput();
  bool SaveGoods();
  // The card's controls as a goods card record.
  TGoodsCard CardFromControls() const;

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FocusFault(const TCardFault& fault);
  bool inVidCheck_ = false;
};

// The card of the run, created on first use.
TFormGoodsEdit* FormGoodsEdit();

// Opens the card for the goods id (empty: a new goods row, put into groupId
// when one is given). True when it was saved; goodsId then holds the row.
bool EditGoodsCard(QString& goodsId, const QString& groupId = QString());
