/*
 * Gives the product views their name field, the lookup that fills it and the closing row. The
 * field is made first, then filled by alccode, and AddCloseRow comes last because it also puts the
 * glyph on the field's button.
 */
#include "egais/views/forms/product_card.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "core/forms/misc_forms.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "egais/views/forms/utm_replycards.h"

void OpenProductCard(TNode* product) { ShowProductCardOf(nullptr, product); }

QLineEdit* MakeProductEdit(QWidget* parent, const std::function<void()>& click) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("edGoods"));
  e->setReadOnly(true);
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
  // The cast is unchecked: the dialog must already have a box layout, not a grid or form layout.
  static_cast<QBoxLayout*>(dialog->layout())->addLayout(bottom);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  // MakeProductEdit gave its action an empty icon; the glyph is assigned here through the object
  // name "edGoods".
  SetButtonGlyphs(dialog, {{"edGoods", "edit_btn"}});
}
