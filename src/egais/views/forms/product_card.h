#pragma once
// The EGAIS product card as the views that show a product open it. The views
// of one product's replies share their product field and closing row.
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QLineEdit;
class QWidget;
class TNode;

// Opens the card of product, in view mode, when there is one.
void OpenProductCard(TNode* product);

// The read-only product field "edGoods" whose button runs click.
QLineEdit* MakeProductEdit(QWidget* parent, const std::function<void()>& click);
// Loads the stored card of alccode into card and shows its FullName, or the
// alccode itself when there is no card (card then empty).
void ShowProductName(QLineEdit* edit, const QString& alccode, std::unique_ptr<TNode>& card);
// Appends to the dialog's box layout a row with "Закрыть" at its right that rejects it.
void AddCloseRow(QDialog* dialog);
