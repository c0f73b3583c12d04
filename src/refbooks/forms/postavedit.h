#pragma once
// TFormPostavEdit, the supplier card with its licences and the filling from
// the licence register. Checks, saving and the register: refbooks/postavedit.
#include <QDialog>

#include "refbooks/postavedit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TQueryModel;

class TFormPostavEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPostavEdit(QWidget* parent = nullptr);
  ~TFormPostavEdit() override;

  QLineEdit* edName;
  QLineEdit* edFullName;
  QLineEdit* edINN;
  QLineEdit* edKPP;
  QLineEdit* edFSRAR_ID;
  QCheckBox* cbInostr;
  QComboBox* cbVid;
  QPushButton* Button1;
  QGroupBox* gbLic;
  QTableView* DBGrid3;
  TQueryModel* LicModel;
  QPushButton* btnAddLic;
  QPushButton* btnEditLic;
  QPushButton* btnDeleteLic;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // Card.Kontr.ID is set by the caller (empty: a new supplier); after closing
  // it holds the saved row's id (empty when nothing was saved).
  TPostavCard Card;
  bool Modified = false;

  void FormShow();
  bool SavePostav();
  void RefreshLicences();
  void Button1Click();
  void btnAddLicClick();
  void btnEditLicClick();
  void btnDeleteLicClick();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TPostavCard CardFromControls() const;
  void ControlsFromCard(const TPostavCard& card);
};

// Opens the supplier card for the id (empty: a new supplier); the saved
// supplier's id, empty when none was saved.
QString EditPostavCard(const QString& id);
