#pragma once
// The half that the listed-register dialogs of every kind share: the
// register's name, organisation, subdivision, cashier, categories and VAT
// flag, with the checks before "ОК".
#include <QWidget>
#include <functional>

#include "core/dbase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TFR;
struct TOrg;

class TFRCommonHalf : public QWidget {
  Q_OBJECT
 public:
  explicit TFRCommonHalf(QWidget* parent = nullptr);

  QLineEdit* edName;
  QLineEdit* edOrg;  // with a button that opens the organisation chooser
  QComboBox* cbPodr;
  QComboBox* cbUsers;
  QCheckBox* cbAlco;
  QCheckBox* cbTabacco;
  QCheckBox* cbPivo;
  QCheckBox* cbDefault;
  QCheckBox* cbNDS;

  // Whether "Использовать для алкоголя и пива" counts as a use of the register.
  bool PivoCounts = true;

  // The organisation chooser, preset to org; true with the chosen one in org.
  // Installed at start-up (the chooser lives above the drivers).
  static inline std::function<bool(QWidget* parent, TOrg& org)> ChooseOrg;

  // Fills the controls from the register; the cashier is selected.
  void LoadFrom(TFR& fr);
  // Name, organisation, at least one category: says what is missing and gives false.
  bool CheckInput();
  // The categories (each ticked one taken over from the other listed
  // registers), subdivision, name, cashier and VAT flag into the register
  // and its settings.
  void StoreTo(TFR& fr);

  void edOrgButtonClick();

 private:
  void ShowOrg();
  TFR* fr_ = nullptr;
  TPodrList podr_;
};
