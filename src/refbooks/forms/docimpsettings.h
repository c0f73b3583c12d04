#pragma once
// TFormDocImpSettings: "Настройки импорта", the layout of the files that the
// document editor imports lines from. OK stores it, unless a part is missing.
#include <QDialog>
#include <QString>

#include "refbooks/docedit_fill.h"

class QLineEdit;
class QSpinBox;

class TFormDocImpSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDocImpSettings(QWidget* parent = nullptr);

  QLineEdit* edDiv;
  QSpinBox *udKol, *udAlc, *udBar, *udKod, *udSum, *udPrice;

  void FormShow();  // the stored settings into the inputs
  TDocImportSettings Settings() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void accept() override;
};
