#pragma once
// TFormTransportInfo: the transport block of a waybill, shown, or edited in
// place for a waybill being composed. The caller owns the node.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TNode;

class TFormTransportInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTransportInfo(QWidget* parent = nullptr);
  TNode* Node = nullptr;
  bool EditMode = false;
  bool Modified = false;
  bool Version4 = false;

  QLineEdit *Edit0, *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
  QComboBox* ComboBox1;
  QCheckBox* CheckBox1;
  QPlainTextEdit *Memo1, *Memo2;
  QLabel* CarLabel;
  QPushButton *ButtonOk, *ButtonClose;

  void FormShow();
  bool FormCloseQuery();
  bool Save();
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool filling_ = false;
};

// The card made once: view (edit false) or edit of a transport node; True
// after OK (the node then holds the edits).
bool ShowTransportInfo(QWidget* parent, TNode* transport, bool edit);
