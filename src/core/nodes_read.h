#pragma once
// Large documents read straight into a node tree.
#include <QByteArray>
#include <functional>
#include <memory>

#include "core/nodes.h"

// Builds the tree as the parser reads the bytes, without a parsed document
// in between (exchange files of a hundred megabytes). Parse errors raise
// EXMLReadError; an invalid tree is returned as it is, for its GetErrors.
std::unique_ptr<TNode> BuildNodeTree(const TNodeClass& cls, const QByteArray& bytes, bool exactNames);

// What StreamNodeTree does with a node whose element has ended.
enum class TNodeFate { Keep, Drop };

// Builds the tree as BuildNodeTree does, handing each node at depth (the
// root's children stand at 1) to fate as its element ends: a dropped node is
// freed there and then, so a large file never stands whole as a tree. An
// exception of fate stops the parse and is raised again once the parser has
// returned; nothing of it passes through libxml2.
std::unique_ptr<TNode> StreamNodeTree(const TNodeClass& cls, const QByteArray& bytes, bool exactNames, int depth,
                                      const std::function<TNodeFate(TNode&)>& fate);
