#pragma once
// TFormRMKRights: editor of one cash-workplace rights profile (a row of
// rmk_rights). The editor itself comes with the cash workplace; until then
// it answers every showing as cancelled.
#include <QDialog>

class TFormRMKRights : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRMKRights(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("FormRMKRights"));
  }
  // The profile's id: set before showing (empty = a new profile), the saved
  // profile's id after OK.
  QString ID;
  int exec() override { return QDialog::Rejected; }
};
