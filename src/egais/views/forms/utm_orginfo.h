#pragma once
// TFormOrgInfo: an EGAIS organisation, or the organisations of a
// counterparty reply, shown and on request edited in place.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TNode;
struct TKontr;

class TFormOrgInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormOrgInfo(QWidget* parent = nullptr);

  // Set before showing; the caller owns the node. EditMode is reset at
  // every closing.
  TNode* Node = nullptr;
  bool EditMode = false;
  bool RegionFlag = false;  // OK writes the region code too
  bool Modified = false;

  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
  QPlainTextEdit* Memo1;
  QWidget* PodrPanel;
  QLabel* Label6;
  QTableWidget* PodrGrid;
  QPushButton *ButtonOk, *ButtonClose, *btnFill, *btnSelect, *btnRegister;

  void FormShow();
  bool FormCloseQuery();
  void Edit1Change();
  void PodrGridClick();
  void btnFillClick();
  void btnSelectClick();
  bool Save();

  // The supplier chooser of the reference books (installed at start-up):
  // True with the chosen supplier.
  static inline std::function<bool(TKontr& chosen)> ChoosePostav;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowOrg(const TNode* org);
  bool filling_ = false;
};

TFormOrgInfo* FormOrgInfo();

class TUTM;
// A counterparty reply of the module at url in the card (view mode): one
// organisation, or the list of several.
void OpenClientReply(TUTM& utm, const QString& url);
// The newest counterparty reply waiting in the module, if any.
void OpenLastClientReply(TUTM& utm);
