#pragma once
// TFormProductInfo: an EGAIS product with its producer and importer, shown
// and on request edited in place, and imported into the goods directory.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TNode;
class TUTM;

class TFormProductInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormProductInfo(QWidget* parent = nullptr);

  // Set before showing; the caller owns the node. EditMode is reset at
  // every closing. Utm: the transport client the imports go through.
  TNode* Node = nullptr;
  bool EditMode = false;
  TUTM* Utm = nullptr;
  bool Modified = false;
  bool Format2 = false;

  QLineEdit *Edit1, *Edit21, *Edit2, *Edit3, *Edit4, *Edit5;
  QComboBox* cbTip;
  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet2;
  QLineEdit *Edit6, *Edit7, *Edit8, *Edit13, *Edit12, *Edit16, *Edit17, *Edit18;
  QPlainTextEdit* Memo1;
  QLineEdit *Edit9, *Edit10, *Edit11, *Edit14, *Edit15, *Edit19, *Edit20;
  QPlainTextEdit* Memo2;
  QPushButton *ButtonOk, *ButtonClose, *ButtonImport, *ButtonImportAll;

  void FormShow();
  bool FormCloseQuery();
  void Edit1Change();
  bool Save();
  void ButtonImportClick();
  void ButtonImportAllClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool filling_ = false;
};

TFormProductInfo* FormProductInfo();
