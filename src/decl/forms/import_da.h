#pragma once
// TFormImportDA: supplies of one supplier to one subdivision, read from the
// supplier's file into section 2 of an open declaration.
#include <QDialog>
#include <QStringList>

#include "core/datamodule_records.h"
#include "core/dbase.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormImportDA : public QDialog {
  Q_OBJECT
 public:
  explicit TFormImportDA(QWidget* parent = nullptr);

  QLabel* stHeader;
  QComboBox* cbPodr;
  QLineEdit* edPostav;
  QLabel* lbLic;
  QComboBox* cbLic;
  QPushButton* btnOk;
  QPushButton* btnClear;
  QPushButton* Button4;
  QFrame* InfoPanel;
  QPlainTextEdit* Memo1;

  // Set by the caller.
  QString DeclId;
  TOrg Org;
  // Read from the declaration at showing.
  int Period = 0;
  QString Tip;
  TPodrList PodrList;
  // Chosen by the user.
  QString PostavId, PodrId, LicId;
  QStringList LicIds;

  // False when the declaration is read-only (said, and the window closes).
  bool FormShow();
  void edPostavButtonClick();
  void btnOkClick();
  void btnClearClick();
  void HideInfo();
  void AddInfo(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool CheckChoice(bool needLicence);
  void FillLicences();
};
