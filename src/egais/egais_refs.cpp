#include "egais/egais_refs.h"

#include "core/nodes.h"

TNode* GetOrgNode(TNode* node) {
  if (!node) return nullptr;
  if (node->HasNode(QStringLiteral("FullName"))) return node;
  for (const char* kind : {"UL", "FL", "FO", "TS"})
    if (TNode* child = node->FindNode(QString::fromLatin1(kind))) return child;
  return nullptr;
}
