#pragma once
// The main window's reference-book pages: organisation, suppliers,
// producers, primary documents and goods.
#include <QString>
#include <QStringList>

#include "core/datamodule_queries.h"
#include "shell/forms/main_page.h"

// tpRekvizity: the current organisation's details, subdivisions and licences.
class TPageRekvizity : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageRekvizity(TMainForm* main);
  void Refresh() override;
  // Writes the edited organisation details; nothing to write yet.
  void btnSaveOrgClick();
  bool RekvChanged = false;  // the details were edited and not written
};

// A reference list page (tpPostav, tpProizv): opens its list once and
// returns to the remembered row then.
class TPageRefList : public TMainPage {
  Q_OBJECT
 public:
  TPageRefList(TMainForm* main, const QString& name, const QString& listName, QStringList buttons);
  void Refresh() override;
  QString LocateId;  // the row to return to

 private:
  QString listName_;
  QStringList buttons_;
};

// tpPostav.
class TPagePostav : public TPageRefList {
  Q_OBJECT
 public:
  explicit TPagePostav(TMainForm* main);
};

// tpProizv.
class TPageProizv : public TPageRefList {
  Q_OBJECT
 public:
  explicit TPageProizv(TMainForm* main);
};

// tpDocs: the primary documents of one kind group.
class TPageDocs : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageDocs(TMainForm* main);
  // 0 all, 1 purchases, 2 sales, 3 other.
  int DocKind = 0;
  QString DocLocateId;
  bool DocColsSized = false, DocColsMoved = false;
};

// tpGoods: the goods list; scans reach it while it is shown.
class TPageGoods : public TMainPage {
  Q_OBJECT
 public:
  explicit TPageGoods(TMainForm* main);
  void Refresh() override;
  bool UsesScanner() const override { return true; }
  QString GoodsLocateId, ScannedBarcode, CurrentGroupId;
  double GroupsLoadTime = 0;
  bool GoodsColsSized = false, GoodsColsMoved = false;
};

// Opens the list when it is closed, returning to the remembered row then (or
// on every call with always); true when the list has rows.
bool OpenList(TListQuery& q, const QString& locateId, bool always);
// Moves to the first row whose id equals id; a missing row leaves the cursor
// on the first row.
void LocateId(TListQuery& q, const QString& id);
// The organisation's lists take the current organisation when they open.
void OpenOrgList(TListQuery& q, const QString& orgId);
