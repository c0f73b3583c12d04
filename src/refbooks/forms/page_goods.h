#pragma once
// The main window's goods page.
#include <QString>

#include <functional>

#include "services/forms/main_page.h"

class QPushButton;
class QSplitter;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class TQueryModel;

// tpGoods: the goods list beside the goods-group tree; scans reach it while
// it is shown. The list shows the goods of the selected group (as
// SYSTEM//GOODS_GRID_VARIANT says), or the goods of a barcode that several
// share after a scan, until "Все".
class TPageGoods : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageGoods(TPageContext& context);
  void Refresh() override;
  bool UsesScanner() const override { return true; }
  void Scanned(const QString& code) override { OnGoodsScan(code); }
  void LoadLayout() override;
  void SaveLayout() override;
  QString GoodsLocateId, ScannedBarcode, CurrentGroupId;
  double GroupsLoadTime = 0;
  bool GoodsColsSized = false, GoodsColsMoved = false;
  QSplitter* Splitter = nullptr;
  QWidget* Panel28 = nullptr;
  QTreeWidget* tvGoodsGroups = nullptr;
  QPushButton* btnShowGoods = nullptr;
  QTableView* DBGridGoods = nullptr;
  TQueryModel* Model = nullptr;

  void btnAddGoodsClick();
  void btnEditGoodsClick();
  void btnDeleteGoodsClick();
  void btnFindGoodsClick();
  void btnMergeGoodsClick();
  void btnExcelGoodsClick();
  void btnShowGoodsClick();
  void DBGridGoodsTitleClick(int column);
  void tvGoodsGroupsChange();
  // Whether a goods row may be dropped on the node (a group or "Вне групп").
  bool tvGoodsGroupsDragOver(const QTreeWidgetItem* node) const;
  // Moves the current goods row into the node's group.
  void tvGoodsGroupsDragDrop(QTreeWidgetItem* node);
  void btnAddGoodsGroupClick();
  void btnEditGoodsGroupClick();
  void btnDeleteGoodsGroupClick();
  void btnMakeGroupsClick();
  void btnMakeGroups1Click();
  // The scanner's callback.
  void OnGoodsScan(const QString& code);
  // Whether the row is painted as one of the scanned barcode's.
  bool IsScannedRow(int row) const;

  // The price-tag window, installed by its module; "Ценники" is off without it.
  static inline std::function<void()> ShowTags;
  // The mime type of a dragged goods row (its id as text).
  static constexpr const char* GoodsMimeType = "application/x-zorny-goods-id";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool HasRow() const;
  // The group selection with the tree's own signal held back.
  void SelectGroup(const QString& id);
  void ScannerOff();
  QPoint pressPos_;
  bool pressed_ = false;
};
