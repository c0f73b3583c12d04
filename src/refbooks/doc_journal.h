#pragma once
// The journal of primary documents (the list query sqDoc): which variant and
// macro values it opens with for a kind group and an optional filter.
#include <QDate>
#include <QString>

#include "core/datamodule_queries.h"

// The journal filter as its dialog leaves it.
struct TDocJournalFilter {
  bool FilterOn = false;
  bool cbFilterTip = false;
  int FilterTip = 0;
  QString FilterOrg;
  bool cbFilterPeriod = false;
  QDate DateEdit1, DateEdit2;
  bool cbFilterPodr = false;
  QString FilterPodrId;
  bool cbFilterPostav = false;
  QString FilterPostavId;
  bool cbFilterGoods = false;
  QString FilterGoodsId;
  bool cbFilterGroup = false;
  QString FilterGroupId;  // "Вне групп": goods outside every group
};

// The kind condition of a kind group: 0 all, 1 purchases, 2 sales, 3 other.
TSqlText DocKindCondition(int docKind);
// Sets the journal's variant and macros for the kind group, the organisation
// and the filter (when it is on), and opens it.
void OpenDocJournal(TListQuery& q, int docKind, const QString& orgId, const TDocJournalFilter& filter);
// "Все документы. Отбора нет" and the like.
QString DocJournalState(int docKind, bool filterOn);
