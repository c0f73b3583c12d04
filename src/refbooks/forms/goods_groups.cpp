/*
 * Builds the group tree and answers questions about it through the id kept in the nodes' user
 * data. The root has no id, so an empty id means the root, and the marker node takes part like a
 * group. FillGroupTree replaces all nodes, so item pointers held from before are invalid
 * afterwards.
 */
#include "refbooks/forms/goods_groups.h"

#include <QTreeWidget>

#include "core/forms/highlight.h"
#include "refbooks/goods_groups.h"

namespace {

constexpr int kIdRole = Qt::UserRole;

QTreeWidgetItem* FindGroupNodeFrom(QTreeWidgetItem* node, const QString& id) {
  if (GroupNodeId(node) == id) return node;
  for (int i = 0; i < node->childCount(); ++i)
    if (auto* found = FindGroupNodeFrom(node->child(i), id)) return found;
  return nullptr;
}

}  // namespace

QString GroupNodeId(const QTreeWidgetItem* node) {
  return node ? node->data(0, kIdRole).toString() : QString();
}

void ClearGroupTree(QTreeWidget* tree) { tree->clear(); }

void FillGroupTree(QTreeWidget* tree, double& loadStamp, const QString& rootCaption) {
  ClearGroupTree(tree);
  auto* root = new QTreeWidgetItem(tree, QStringList{rootCaption});
  auto* outside = new QTreeWidgetItem(root, QStringList{NoGroupMarker});
  outside->setData(0, kIdRole, NoGroupMarker);
  // The rows come parents first, so each parent's node exists when its children arrive.
  QHash<QString, QTreeWidgetItem*> nodes;
  for (const TGroupTreeRow& row : LoadGroupTreeRows()) {
    // A row whose parent is not found goes under the root, so it still shows.
    QTreeWidgetItem* parent = row.Parent.isEmpty() ? root : nodes.value(row.Parent, root);
    auto* node = new QTreeWidgetItem(parent, QStringList{row.Name});
    node->setData(0, kIdRole, row.Id);
    nodes.insert(row.Id, node);
  }
  root->setExpanded(true);
  loadStamp = GroupChangeStamp();
}

void GetSelectedGroupId(QTreeWidget* tree, QString& id) {
  const QString nodeId = GroupNodeId(HighlightedItem(tree));
  if (!nodeId.isEmpty()) id = nodeId;
}

void GetSelectedGroupTreeIds(QTreeWidget* tree, QString& ids) {
  // The root is passed over although it has groups below it, because its own id is empty.
  auto* node = HighlightedItem(tree);
  if (node && !GroupNodeId(node).isEmpty()) ids = CollectGroupNodeIds(node);
}

QString CollectGroupNodeIds(const QTreeWidgetItem* node) {
  QStringList ids;
  // std::function lets the lambda call itself. Node 5 with children 7 and 8, where 7 has child 9,
  // gives "5,7,9,8".
  std::function<void(const QTreeWidgetItem*)> walk = [&](const QTreeWidgetItem* n) {
    const QString id = GroupNodeId(n);
    if (!id.isEmpty()) ids << id;
    for (int i = 0; i < n->childCount(); ++i) walk(n->child(i));
  };
  if (node) walk(node);
  return ids.join(QLatin1Char(','));
}

QTreeWidgetItem* FindGroupNode(QTreeWidget* tree, const QString& id) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (auto* found = FindGroupNodeFrom(tree->topLevelItem(i), id)) return found;
  return nullptr;
}

void SelectGroupNode(QTreeWidget* tree, const QString& id) {
  // An empty tree gives a null root and an unknown id a null node; both clear the selection.
  QTreeWidgetItem* node = id.isEmpty() ? tree->topLevelItem(0) : FindGroupNode(tree, id);
  if (!node) {
    tree->setCurrentItem(nullptr);
    return;
  }
  tree->setCurrentItem(node);
  tree->scrollToItem(node);
}
