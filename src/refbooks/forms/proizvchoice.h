#pragma once
// TFormProizvChoice, the producer chooser, and TFormPostavChoice, the
// supplier chooser (refbooks/forms/postavchoice).
#include <functional>

#include "refbooks/forms/kontrchoice.h"

// Opens the producer card for a new producer; True when it was saved, with
// the saved row in kontr. Tests may replace it.
extern std::function<bool(TKontr& kontr)> NewProizvCard;

class TFormProizvChoice : public TFormKontrChoice {
  Q_OBJECT
 public:
  explicit TFormProizvChoice(QWidget* parent = nullptr);
  TListQuery& sqProizv;

  void btnAddClick() override;
  void btnEditClick() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
