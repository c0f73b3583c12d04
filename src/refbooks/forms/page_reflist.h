#pragma once
// The main window's supplier and producer pages: one list page class over
// either list.
#include <QString>
#include <QStringList>

#include <functional>

#include "core/datamodule_queries.h"
#include "services/forms/main_page.h"

class QTableView;
class TQueryModel;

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
