/*
 * Lists user names in id order and preselects one by exact name or by the INN before an ampersand.
 */
#include "services/forms/user_combo.h"

#include <QComboBox>

#include "core/datamodule.h"

void TUser::FillUserCombo(QComboBox* combo, const QString& selected) {
  combo->clear();
  int index = -1;
  const int amp = selected.indexOf(QLatin1Char('&'));
  const QString inn = amp >= 0 ? selected.left(amp) : QString();
  auto q = dm->OpenSQL("SELECT name, inn FROM users ORDER BY id");
  for (q->First(); !q->Eof(); q->Next()) {
    const bool match = amp >= 0 ? q->Field(1).AsString() == inn : q->Field(0).AsString() == selected;
    // The first match wins among duplicates; without one, index stays -1 and the combo ends with
    // nothing selected.
    if (match && index < 0) index = combo->count();
    combo->addItem(q->Field(0).AsString());
  }
  combo->setCurrentIndex(index);
}
