#pragma once
// The users of the program in a combo box, for the dialogs that choose a
// cashier or an operator.
#include <QString>

class QComboBox;

class TUser {
 public:
  // Fills combo with the names of all users and selects the one named by
  // selected ("INN&name" selects by INN).
  static void FillUserCombo(QComboBox* combo, const QString& selected);
};
