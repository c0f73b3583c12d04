#pragma once
// TFormAddrEdit: a postal address edited by its parts. Set AddressText,
// show the window modally, read AddressText back.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TFormAddrEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAddrEdit(QWidget* parent = nullptr);

  QComboBox* cbRegion;
  QComboBox* cbRaion;
  QComboBox* cbTown;
  QComboBox* cbNP;
  QComboBox* cbStreet;
  QLineEdit* edDom;
  QLineEdit* edCorpus;
  QLineEdit* edKvart;
  QLineEdit* edLiter;
  QLineEdit* edIndex;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  QString AddressText;
  bool Modified = false;

  void FormShow();
  void cbRegionEditingDone();
  void SaveAddressParts();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QWidget*> Inputs() const;
};

TFormAddrEdit* FormAddrEdit();
