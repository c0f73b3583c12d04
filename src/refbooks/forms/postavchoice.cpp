/*
 * Adds and edits suppliers from within the chooser. Both handlers run the supplier card, take the
 * id it holds afterwards into Kontr and call FormShow to show the list again.
 */
#include "refbooks/forms/postavchoice.h"

#include "core/forms/ui_qt.h"
#include "core/forms/query_model.h"
#include "refbooks/forms/goodsgroupedit.h"
#include "refbooks/forms/postavedit.h"
#include "refbooks/lists.h"

TFormPostavChoice::TFormPostavChoice(QWidget* parent)
    : TFormKontrChoice(QStringLiteral("postav"), dm->ListQuery(ListName::sqPostav), parent), sqPostav(*Query) {
  setObjectName(QStringLiteral("FormPostavChoice"));
}

void TFormPostavChoice::btnAddClick() {
  TFormPostavEdit card;
  ExecDialog(card);
  // The id decides, not the dialog result: adding a licence can save the supplier before the card
  // is cancelled.
  if (card.Card.Kontr.ID.isEmpty()) return;
  Kontr = card.Card.Kontr;
  FormShow();
}

void TFormPostavChoice::btnEditClick() {
  TFormPostavEdit card;
  // An empty list opens the card for a new supplier.
  card.Card.Kontr.ID = sqPostav.Active() && !sqPostav.IsEmpty() ? Model->CurrentId() : QString();
  ExecDialog(card);
  if (!card.Card.Kontr.ID.isEmpty()) Kontr.ID = card.Card.Kontr.ID;
  FormShow();
}
