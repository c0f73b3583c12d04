#pragma once
// The organisation chooser and the new-organisation dialog. They come with
// the organisation reference book; until then a showing ends as cancelled.
#include <QDialog>
#include <functional>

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
  bool ExitOnCancel = false;  // Cancel offers to end the program
  TOrg Org;                   // the new organisation after OK (ID empty: none)
  int exec() override { return Play ? Play(*this) : QDialog::Rejected; }
  // Tests play the user here until the dialog has its inputs.
  static inline std::function<int(TFormOrgCreate&)> Play;
};
