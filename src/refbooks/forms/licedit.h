#pragma once
// TFormLicEdit, the retail licence card. Checks and saving: refbooks/orgs.
#include <QDialog>

#include "core/datamodule_records.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

class TFormLicEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormLicEdit(QWidget* parent = nullptr);

  QLineEdit* edSer;
  QLineEdit* edVidano;
  QDateEdit* deBegin;
  QDateEdit* deEnd;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // Set by the caller; after OK LicId holds the saved licence.
  TOrg Org;
  QString LicId;
  bool Modified = false;

  void FormShow();
  bool SaveLic();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int r) override;
};

// Opens the card for org's licence id (empty: a new one); the saved id after
// OK, empty when cancelled.
QString EditLicCard(const TOrg& org, const QString& id);
