#pragma once
// The EGAIS product card window is opened through this hook, which its own
// module installs; the views that show a product only call it.
#include <functional>

class TNode;

extern std::function<void(TNode* product)> ShowProductCard;

// Opens the card of product when there is one and a card window.
inline void OpenProductCard(TNode* product) {
  if (product && ShowProductCard) ShowProductCard(product);
}
