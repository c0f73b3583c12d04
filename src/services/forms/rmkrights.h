#pragma once
// TFormRMKRights: editor of one cash-workplace rights profile (a row of
// rmk_rights): its name, the operations it forbids and the cheque sum limit.
// Opened by the user editor's profile box.
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormRMKRights : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRMKRights(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* edName;
  QCheckBox* cbMaxSum;
  QLineEdit* edMaxSum;
  QGroupBox* cbRights;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // The profile's id: set before showing (empty = a new profile), the saved
  // profile's id after OK.
  QString ID;
  // Set by the user's own changes only.
  bool Modified = false;

  void FormShow();
  void cbMaxSumChange();
  bool CheckInput();
  bool SaveProfile();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
};
