#pragma once
// The goods-group tree in a tree view: one root node (its caption given by
// the owner, no id), under it the node of the goods without a group (id
// NoGroupMarker), then every group under its parent's node.
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Rebuilds the tree and stores the current change stamp into loadStamp.
void FillGroupTree(QTreeWidget* tree, double& loadStamp, const QString& rootCaption);
void ClearGroupTree(QTreeWidget* tree);
// The id a node carries; empty for the root.
QString GroupNodeId(const QTreeWidgetItem* node);
// The highlighted node's id; id is left as it was for none highlighted or the root.
void GetSelectedGroupId(QTreeWidget* tree, QString& id);
// CollectGroupNodeIds of the highlighted node; left as it was for none or the root.
void GetSelectedGroupTreeIds(QTreeWidget* tree, QString& ids);
// The node's id and, depth first in child order, those of every node below
// it, joined by ","; nodes without an id are skipped.
QString CollectGroupNodeIds(const QTreeWidgetItem* node);
// The first node, depth first from the root, carrying id; nullptr when none.
QTreeWidgetItem* FindGroupNode(QTreeWidget* tree, const QString& id);
// Selects the node of id (nothing when not found); an empty id selects the root.
void SelectGroupNode(QTreeWidget* tree, const QString& id);
