#include "egais/forms/product_card.h"

std::function<void(TNode*)> ShowProductCard;
