#pragma once
// The main window's reference-book pages: organisation, suppliers,
// producers, primary documents and goods.
#include <QString>
#include <QStringList>

#include <functional>

#include "core/datamodule_queries.h"
#include "refbooks/doc_journal.h"
#include "services/forms/main_page.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQueryModel;
struct TOrgDetails;

// tpRekvizity: the current organisation's details, subdivisions and licences.
// Subdivisions and licences are edited in their grids (double click, F2 or
// Изменить); Добавить adds a row and opens its first cell.
class TPageRekvizity : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageRekvizity(TPageContext& context);
  void Refresh() override;
  bool HasUnsavedEdits() const override { return RekvChanged; }
  void SaveEdits() override { btnSaveOrgClick(); }

  // Shows the details of the organisation just selected; RekvChanged goes off.
  void ShowOrg(const TOrgDetails& details);
  TOrgDetails Details() const;

  void btnSaveOrgClick();
  void edAddressButtonClick();
  void RekvChange();
  void btnAddPodrClick();
  void btnEditPodrClick();
  void btnDeletePodrClick();
  void DBGridPodrDblClick();
  void btnMovePodrClick();
  void btnAddLicClick();
  void btnEditLicClick();
  void btnDeleteLicClick();
  void DBGridLicDblClick();
  void tpRekvizityResize();
  // After a subdivision or licence changed: its list reopens on the same
  // row, the subdivision boxes of the other pages refill (podr) and the
  // buttons follow.
  void RowsChangedLater(bool podr);

  bool RekvChanged = false;  // the details were edited and not written

  QGroupBox* gbOrg;
  QLineEdit *edOrg, *edINN, *edKPP, *edPhone, *edEmail, *edAddress, *edRuk, *edBuh, *edFSRAR_ID;
  QToolButton* btnInfo;
  QPushButton* btnSaveOrg;
  QGroupBox *GroupBox3, *gbLic;
  QTableView *DBGridPodr, *DBGridLic;
  TQueryModel *modelPodr, *modelLic;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QLineEdit*> Edits() const;
  // Opens the current cell of the grid for editing (the first column when
  // the current one is not edited in place).
  bool filling_ = false;
};

// A reference list page (tpPostav, tpProizv): the counterparty list with
// its buttons; opens its list once and returns to the remembered row then.
class TPageRefList : public TMainPage {
  Q_OBJECT
 public:
  // kind: "Postav" or "Proizv"; it names the list, the grid and the buttons.
  TPageRefList(TPageContext& context, const QString& kind);
  void Refresh() override;
  QString LocateId;  // the row to return to
  QTableView* Grid;
  TQueryModel* Model;
  TListQuery& List;

  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnFindClick();
  void btnMergeClick();
  void btnExcelClick();
  void GridTitleClick(int column);

  // The merge of duplicates, installed by its module: (kind "Postav",
  // "Proizv" or "Goods", the id to remove) -> True when it merged.
  static inline std::function<bool(const QString& kind, const QString& id)> Merge;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool postav_;
  QString kind_;
  QStringList buttons_;
};

// tpPostav.
class TPagePostav : public TPageRefList {
  Q_OBJECT
 public:
  explicit TPagePostav(TPageContext& context) : TPageRefList(context, QStringLiteral("Postav")) {}
};

// tpProizv.
class TPageProizv : public TPageRefList {
  Q_OBJECT
 public:
  explicit TPageProizv(TPageContext& context) : TPageRefList(context, QStringLiteral("Proizv")) {}
};

// tpDocs: the primary documents of one kind group, over the journal sqDoc.
class TPageDocs : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageDocs(TPageContext& context);
  void Refresh() override { OpenDocList(); }
  // The menu's rows show one kind group each.
  int MenuVariant() const override { return DocKind; }
  void SetMenuVariant(int kind) override { DocKind = kind; }
  void LoadLayout() override;
  void SaveLayout() override;
  // 0 all, 1 purchases, 2 sales, 3 other.
  int DocKind = 0;
  QString DocLocateId;
  bool DocColsSized = false, DocColsMoved = false;
  TDocJournalFilter Filter;  // as the filter dialog leaves it
  class TFormFilterParams* FilterParams = nullptr;

  QLabel* lbJournal;
  QTableView* DBGridDoc;
  TQueryModel* Model;

  void OpenDocList();
  void ShowDocJournalState();
  void btnAddDocClick();
  void btnEditDocClick();
  void btnCopyDocClick();
  void btnDeleteDocClick();
  void btnFilterClick();
  void btnSearchClick();
  void btnExcelDocClick();

  // The journal search, installed by its module; a filter dialog installed
  // here replaces the page's own (tests).
  static inline std::function<void(TPageDocs& page)> FilterDialog;
  static inline std::function<void(TListQuery& journal)> SearchDocs;
};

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

// Registers the pages above and their menu rows with the main window.
void RegisterRefbookPages();
