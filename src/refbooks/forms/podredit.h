#pragma once
// TFormPodrEdit, the subdivision card. Checks and saving: refbooks/orgs.
#include <QDialog>

#include "core/datamodule_records.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TFormPodrEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPodrEdit(QWidget* parent = nullptr);

  QLineEdit* edName;
  QLineEdit* edKpp;
  QLineEdit* edFSRAR_ID;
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

  // Set by the caller; after OK PodrId holds the saved subdivision.
  TOrg Org;
  QString PodrId;
  bool Modified = false;

  void FormShow();
  void cbRegionEditingDone();
  void cbRegionDropDown();
  bool SavePodr();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int r) override;
};

// Opens the card for org's subdivision id (empty: a new one); the saved id
// after OK, empty when cancelled.
QString EditPodrCard(const TOrg& org, const QString& id);
