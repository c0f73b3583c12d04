#pragma once
// The EGAIS product card window is opened through this hook, which its own
// module installs; the views that show a product only call it. The views of
// one product's replies share their product field and closing row.
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QLineEdit;
class QWidget;
class TNode;

extern std::function<void(TNode* product)> ShowProductCard;

// Opens the card of product when there is one and a card window.
inline void OpenProductCard(TNode* product) {
  if (product && ShowProductCard) ShowProductCard(product);
}

// The read-only product field "edGoods" whose button runs click.
QLineEdit* MakeProductEdit(QWidget* parent, const std::function<void()>& click);
// Loads the stored card of alccode into card and shows its FullName, or the
// alccode itself when there is no card (card then empty).
void ShowProductName(QLineEdit* edit, const QString& alccode, std::unique_ptr<TNode>& card);
// Appends to the dialog's box layout a row with "Закрыть" at its right that rejects it.
void AddCloseRow(QDialog* dialog);
