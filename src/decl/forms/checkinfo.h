#pragma once
// TFormCheckInfo: the declaration check window "Проверка декларации". It
// comes with the declarations; until then a showing ends at once.
#include <QDialog>

class TFormCheckInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCheckInfo(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCheckInfo"));
    setWindowTitle(QStringLiteral("Проверка декларации"));
  }
  int exec() override { return QDialog::Rejected; }
};
