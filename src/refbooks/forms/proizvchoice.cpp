/*
 * Adds and edits producers from within the chooser. New ones come through the replaceable function
 * NewProizvCard, existing ones through the producer card directly. An accepted card is put into
 * Kontr before FormShow shows the list again.
 */
#include "refbooks/forms/proizvchoice.h"

#include <QKeyEvent>

#include "core/forms/ui_qt.h"
#include "core/forms/query_model.h"
#include "core/misc.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/proizvedit.h"
#include "refbooks/lists.h"

namespace {

// Writes to kontr only after OK, so a cancelled card leaves the caller's value alone.
bool OpenNewProizvCard(TKontr& kontr) {
  TFormProizvEdit card;
  card.Kontr = TKontr();
  if (ExecDialog(card) != QDialog::Accepted) return false;
  kontr = card.Kontr;
  return true;
}

}  // namespace

// Can be replaced at run time. A replacement must fill kontr before returning true; an empty
// function makes the add button do nothing.
std::function<bool(TKontr& kontr)> NewProizvCard = OpenNewProizvCard;

TFormProizvChoice::TFormProizvChoice(QWidget* parent)
    : TFormKontrChoice(QStringLiteral("proizv"), dm->ListQuery(ListName::sqProizv), parent), sqProizv(*Query) {
  setObjectName(QStringLiteral("FormProizvChoice"));
}

void TFormProizvChoice::btnAddClick() {
  TKontr added;
  if (!NewProizvCard || !NewProizvCard(added)) return;
  Kontr = added;
  FormShow();
}

void TFormProizvChoice::btnEditClick() {
  // Without a current row there is no id to open the card with.
  if (!sqProizv.Active() || sqProizv.IsEmpty() || Model->CurrentRow() < 0) return;
  TFormProizvEdit card;
  card.Kontr.ID = Model->CurrentId();
  if (ExecDialog(card) != QDialog::Accepted) return;
  Kontr = card.Kontr;
  FormShow();
}

void TFormProizvChoice::keyPressEvent(QKeyEvent* event) {
  // Escape anywhere in the form cancels.
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  TFormKontrChoice::keyPressEvent(event);
}
