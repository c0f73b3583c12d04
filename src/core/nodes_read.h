#pragma once
// Large documents read straight into a node tree.
#include <QByteArray>
#include <memory>

#include "core/nodes.h"

// Builds the tree as the parser reads the bytes, without a parsed document
// in between (exchange files of a hundred megabytes). Parse errors raise
// EXMLReadError; an invalid tree is returned as it is, for its GetErrors.
std::unique_ptr<TNode> BuildNodeTree(const TNodeClass& cls, const QByteArray& bytes, bool exactNames);
