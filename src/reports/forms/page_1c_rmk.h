#pragma once
// The tab "Обмен с кассами" of the exchange page: the cash registers of the
// current organisation with their folders, the sales import from them and
// the goods export to them.
#include <QAbstractTableModel>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

#include "reports/rmk_exchange.h"

class QCheckBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class TNamedStringList;
class TPageContext;

// The editing copy of the register list: name, subdivision (its name),
// folder, subdivision id (hidden).
class TRmkGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  QList<TRmkNetRow> Rows;
  void SetRows(const QList<TRmkNetRow>& rows);
  void AppendRow();
  void DeleteRow(int row);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
};

// The pick list of the subdivision column and the folder button.
class TRmkGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QStringList PickList;  // "name КПП kpp", the organisation first
  QStringList PickIds;   // the subdivision of each line; empty: the organisation
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TRmkExchangeTab : public QWidget {
  Q_OBJECT
 public:
  TRmkExchangeTab(TPageContext& context, TNamedStringList& exchangeGoods, QWidget* parent = nullptr);

  QTableView* GridRMK;
  TRmkGridModel* GridModel;
  TRmkGridDelegate* GridDelegate;
  QPushButton *btnAddRMK, *btnDeleteRMK, *btnAddRMK1, *btnHelp4;
  QListWidget *clbEIrmk, *clbEOrmk;
  QCheckBox *cbEIall, *cbEIclear, *cbEOall, *cbEOallgoods;
  QRadioButton *rbEINew, *rbEIperiod, *rbEOgoods, *rbEOperiod;
  QDateEdit *DateEdit13, *DateEdit14, *DateEdit11, *DateEdit12;
  QListWidget* lbEOGoods;
  QPushButton *btnEOadd, *btnEOgroup, *btnEOdelete, *btnEI, *btnEO;

  void TabSheet3Show();
  void LoadRmkPage();
  void btnAddRMKClick();
  void btnDeleteRMKClick();
  void GridRMKButtonClick(const QModelIndex& index);
  void GridRMKPickListSelect(int row, int line);
  void btnAddRMK1Click();
  void cbEIallChange();
  void cbEOallChange();
  void btnEOaddClick();
  void btnEOgroupClick();
  void btnEOdeleteClick();
  void btnHelp4Click();
  void btnEIClick();
  void ExchangeOut();

 private:
  QWidget* BuildImportGroup();
  QWidget* BuildExportGroup();
  void FillCheckLists(const QList<TRmkNetRow>& rows);
  void AddExchangeEntry(const QString& goodsId, const QString& groupId, const QString& name);
  // Stores the check marks of a list (when not all registers take part).
  void StoreCheckMarks(QListWidget* list, const char* column, bool commit);
  TPageContext& context_;
  TNamedStringList& goods_;
};
