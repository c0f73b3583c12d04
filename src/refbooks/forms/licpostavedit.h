#pragma once
// TFormLicPostavEdit: the card of one supplier licence.
#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

class TFormLicPostavEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormLicPostavEdit(QWidget* parent = nullptr);

  QLineEdit* edSer;
  QLineEdit* edVidano;
  QDateEdit* deBegin;
  QDateEdit* deEnd;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  QString LicId;    // empty for a new licence
  QString PostavId;  // the supplier of a new licence

  void FormShow();
  void btnOkClick();
  void btnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
