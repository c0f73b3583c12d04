#pragma once
// TFormProizvEdit, the producer card. Checks and saving: refbooks/postavedit.
#include <QDialog>

#include "core/datamodule_records.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormProizvEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormProizvEdit(QWidget* parent = nullptr);

  QLineEdit* edName;
  QLineEdit* edFullName;
  QLineEdit* edINN;
  QLineEdit* edKPP;
  QLabel* lbFSRAR_ID;
  QLineEdit* edFSRAR_ID;
  QCheckBox* cbInostr;
  QCheckBox* cbImporter;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // Set by the caller: ID empty (new), an id, or "импорт" (repair mode, with
  // the names, INN and KPP filled). After OK: the saved row.
  TKontr Kontr;
  bool Modified = false;
  bool RepairMode = false;

  void FormShow();
  bool SaveProizv();
  void edNameExit();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Opens the producer card for the id (empty: a new producer); True when it
// was saved, kontr then holding the row.
bool EditProizvCard(const QString& id, TKontr& kontr);
