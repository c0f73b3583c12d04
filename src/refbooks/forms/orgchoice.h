#pragma once
// The organisation chooser and the new-organisation dialog. They come with
// the organisation reference book; until then a showing ends as cancelled.
#include <QDialog>

#include "core/datamodule_records.h"

class TFormOrgChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TFormOrgChoice(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("FormOrgChoice"));
  }
  QString OrgId;  // preset with the current organisation; the chosen one after OK
  int exec() override { return QDialog::Rejected; }
};

class TFormOrgCreate : public QDialog {
  Q_OBJECT
 public:
  explicit TFormOrgCreate(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("FormOrgCreate"));
  }
  bool AskTerminate = false;  // Cancel offers to end the program
  TOrg Org;                   // the new organisation after OK (ID empty: none)
  int exec() override { return QDialog::Rejected; }
};
