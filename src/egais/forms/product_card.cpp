/*
 * Supplies the pieces that product dialogs share: a read-only goods box with a button inside it, a
 * bottom row with the close button, and the filling of a product's detail boxes. The filling
 * functions look a product up by alccode and hand the loaded card back through the caller's card
 * pointer, so the caller can go on using it. The hook that opens the card window is defined here
 * and stays empty until something is assigned to it.
 */
#include "egais/forms/product_card.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "core/forms/misc_forms.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"

std::function<void(TNode*)> ShowProductCard;

QLineEdit* MakeProductEdit(QWidget* parent, const std::function<void()>& click) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("edGoods"));
  e->setReadOnly(true);
  // The action starts without an icon: AddCloseRow assigns the picture by the object name edGoods,
  // so the name must match there.
  QObject::connect(e->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, parent, click);
  return e;
}

void ShowProductName(QLineEdit* edit, const QString& alccode, std::unique_ptr<TNode>& card) {
  if (LoadUtmProduct(alccode, card))
    edit->setText(card->GetValue(QStringLiteral("FullName")));
  else
    edit->setText(alccode);
}

void AddCloseRow(QDialog* dialog) {
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  QPushButton* close = MakeNamedButton(dialog, "btnClose", QStringLiteral("Закрыть"));
  bottom->addWidget(close);
  // The dialog must already have a box layout; with a grid or form layout this cast would be
  // invalid.
  static_cast<QBoxLayout*>(dialog->layout())->addLayout(bottom);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  SetButtonGlyphs(dialog, {{"edGoods", "edit_btn"}});
}

bool ShowProductPanel(const QString& alccode, const QList<QLineEdit*>& edits, std::unique_ptr<TNode>& card) {
  if (alccode.isEmpty() || !LoadUtmProduct(alccode, card)) {
    for (QLineEdit* e : edits) e->clear();
    return false;
  }
  const TNode* producer = GetOrgNode(card->FindNode(QStringLiteral("Producer")));
  // A producer without its optional short name shows its full name.
  const QString values[] = {GetOrgShortName(producer),
                            producer ? producer->GetValue(QStringLiteral("INN")) : QString(),
                            producer ? producer->GetValue(QStringLiteral("KPP")) : QString(),
                            card->GetValue(QStringLiteral("ProductVCode")),
                            card->GetValue(QStringLiteral("AlcVolume")),
                            card->GetValue(QStringLiteral("AlcCode")),
                            card->GetValue(QStringLiteral("Capacity"))};
  // The caller's boxes have to follow the order of values; a shorter list just shows fewer of
  // them, and boxes past the seventh are left alone.
  for (qsizetype i = 0; i < edits.size() && i < 7; ++i) {
    edits[i]->setText(values[i]);
    edits[i]->setCursorPosition(0);
  }
  return true;
}
