#pragma once
// TFormDocEdit: the one editor of primary documents. Callers fill the
// opening fields and show it modally; result 1 (OK) means the document was
// saved and DocId holds its id. The rules it applies live in refbooks/docedit.
#include <QDate>
#include <QDialog>
#include <memory>

#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "refbooks/doc_save.h"
#include "refbooks/doc_settings.h"
#include "refbooks/docedit.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolButton;
class QWidget;
class TNamedStringList;
class TNode;
class TScanner;

class TFormDocEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDocEdit(QWidget* parent = nullptr);
  ~TFormDocEdit() override;
  // Stores the size and the panel's width.
  void SaveLayout();

  // --- opening fields ---
  QString DocId;         // a stored document; empty for a new one; after a save the saved one
  int Tip = DocPurchase;  // the kind of a new document
  bool CopyDoc = false;   // one-shot: save the shown stored document as a new one
  TOrg Org;               // the organisation (ID and NAME are used)
  QString PodrId;         // one-shot: the subdivision of a document made from EGAIS data
  // One-shot sources of documents made from EGAIS data (their pages fill them).
  QString TtnId;               // an EGAIS waybill
  QDate SaleDate;              // with SoldGoods: a sale or a return
  TNamedStringList* SoldGoods = nullptr;  // columns goods and price, one entry per unit
  QString ChargeOnActId, ShopWriteOffActId, WriteOffActId;
  TNode* RestsNode1 = nullptr;  // rests of register 1 (owned by the caller)
  TNode* RestsNode2 = nullptr;  // rests of register 2
  bool AutoConfirm = false;

  // --- controls ---
  QLabel* lbHeader;
  QLineEdit* edNum;
  QDateEdit* edDate;
  QComboBox* cbPodr;
  QLabel* lbTTN;
  QLineEdit* edTTN;
  QWidget* PanelRight;
  QSplitter* Splitter1;
  QLabel* lbPostav;
  QLineEdit* edPostav;
  QToolButton* edPostavButton;
  QLabel* lbLic;
  QComboBox* cbLic;
  QLabel* lbPodrPol;
  QComboBox* cbPodrPol;
  QPushButton* Button1;  // "Добавить"
  QPushButton* Button2;  // "Удалить"
  QPushButton* btnBarCode;
  QPushButton* btnBC_set;
  QPushButton* Button3;  // "Найти"
  QPushButton* btnTags;  // "Ценники"
  QToolButton* SpeedButton1;  // find next
  QPushButton* btnAuto;  // "Заполнить"
  QPushButton* btnAutoInfo;
  QPushButton* btnAutoOption;
  QPushButton* btnImport;   // "Импорт"
  QPushButton* btnImport1;  // the import's settings
  QTableWidget* grid;
  QLineEdit* Edit[9];  // the info panel: producer, INN, KPP, barcode, code, kind, volume, alccode, price
  QLabel* stItogo;
  QPushButton* btnOk;
  QPushButton* btnClose;

  // --- handlers ---
  void FormShow();
  void FormClose();
  void edNumChange();
  void edPostavButtonClick();
  void Button1Click() { AddRow(QString()); }
  void Button2Click();
  void btnBarCodeClick();
  void btnBC_setClick();
  void Button3Click();
  void btnTagsClick();
  void SpeedButton1Click();
  void btnAutoOptionClick();
  // Automatic filling and line import (docedit_fill.cpp).
  void btnAutoClick();
  void btnAutoInfoClick();
  void btnImportClick();
  void btnImport1Click();
  void gridButtonClick();
  void gridSelection();

  void AddByScan(const QString& code);
  void AddRow(const QString& barcodeFilter);
  bool ChooseGoodsForRow(const QString& barcodeFilter);
  void FillLicences(const QString& licId);
  void RenumberRows();
  void ShowTotal();
  bool ValidateDoc();
  bool SaveDoc();
  // A new document made from the EGAIS source of the opening fields
  // (forms/docedit_egais.cpp); false when none is set.
  bool FillFromEgaisSources();

  // The lines as texts, and back.
  TDocRows Rows() const;
  void SetRow(int row, const TDocRow& cells);
  void SetRows(const TDocRows& rows);
  int CurrentLine() const;  // -1 none
  void SelectLine(int row, int col = dcName);

  QString PostavId;  // the chosen supplier
  double Itogo = 0;
  bool HeaderModified = false;
  bool GridModified = false;
  bool SettingsChanged = false;
  bool NewDoc = true;
  TDocSettings DocSettings;
  QString FindText;
  QString InfoGoodsId;
  std::unique_ptr<TScanner> Scanner;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void done(int r) override;

 private:
  void ApplyKind();
  void CellChanged(int row, int col);
  int LastEditableColumn() const { return Tip == DocPurchase ? dcGtd : dcSum; }
  QString CurrentPodrId() const;
  void SetGoodsOnRow(int row, const TGoods& g);
  void EnterHeader(QObject* from);

  TPodrList podrList_;
  QStringList licIds_;
  TDocRecord stored_;  // the version in the database (its lines are the old lines)
  bool filling_ = false;  // the grid is being written by the program
  bool shown_ = false;
  int panelWidth_ = 0;
};

// The editor of the run, created on first use.
TFormDocEdit* FormDocEdit();

// The goods chooser, limited to a barcode when one is given, in rests mode
// for the organisation (or subdivision) when one is given, positioned on
// goodsId. True with chosen set after OK.
struct TGoodsChoiceArgs {
  QString BarcodeFilter;
  QString GoodsId;
  QString RestsOrgId, RestsPodrId;
};
bool ChooseGoods(const TGoodsChoiceArgs& args, TGoods& chosen);
// The supplier chooser, positioned on kontr. True with kontr set after OK.
bool ChoosePostav(TKontr& kontr);

