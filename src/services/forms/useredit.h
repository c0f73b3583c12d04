#pragma once
// TFormUserEdit: adds or edits one user of the program.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QGroupBox;
class QComboBox;
class QPushButton;
class TQueryModel;

// Check group helpers of the user editor (a QGroupBox of QCheckBoxes).
void SetCheckGroupBits(QWidget* group, int mask);
int GetCheckGroupBits(QWidget* group);

// The buttons of a users list, shared by the settings windows: a new user,
// the list's current one edited or deleted ("Не выбран пользователь!" when
// the list is empty). The caller refreshes its list afterwards.
void CreateProgramUser(QWidget* parent);
void EditListedUser(QWidget* parent, TQueryModel* users);
void DeleteListedUser(TQueryModel* users);

class TFormUserEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormUserEdit(QWidget* parent = nullptr);

  QLineEdit* edName;
  QLineEdit* edPassword;
  QLineEdit* edConfirm;
  QLineEdit* edINN;
  QGroupBox* cbRights;
  QComboBox* cbRMK;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  QString UserId;          // set by the caller; the saved user's id afterwards
  QString RmkRightsId;     // the chosen profile
  QStringList RmkRightsIds;
  bool Modified = false;

  void FormShow();
  bool SaveUser();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyRules();
  void FillProfiles();
  void SelectProfileItem();
  void cbRMKSelect(int index);
  bool filling_ = false;
};
