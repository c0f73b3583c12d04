#pragma once
// TFormMarkirovka_info_main: the product-marking notice shown after the main
// window's first showing. It comes with the cash workplace; until then a
// showing ends at once.
#include <QDialog>

class TFormMarkirovka_info_main : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMarkirovka_info_main(QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("FormMarkirovka_info_main"));
  }
  int exec() override { return QDialog::Rejected; }
};
