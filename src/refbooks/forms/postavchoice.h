/*
 * Plugs the supplier list and the supplier card into the common chooser.
 */
#pragma once
// TFormPostavChoice: the supplier chooser.
#include "refbooks/forms/kontrchoice.h"

class TFormPostavChoice : public TFormKontrChoice {
  Q_OBJECT
 public:
  explicit TFormPostavChoice(QWidget* parent = nullptr);
  // Refers to the query the base class already holds, not to a second one.
  TListQuery& sqPostav;

  void btnAddClick() override;
  void btnEditClick() override;
};
