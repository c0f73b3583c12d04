#pragma once
// The main window's report and exchange pages.
#include <QString>
#include <memory>

#include "shell/forms/main_page.h"

class QLabel;
class TNamedStringList;

// A report page (tpJournal, tpVedomost, tpSales): a warning stays up until
// the report is built.
class TPageReport : public TMainPage {
  Q_OBJECT
 public:
  TPageReport(TMainForm* main, const QString& name, const QString& warningName);
  void Refresh() override;
  // Empties the report's grid and marks it as not built.
  void Reset();
  bool Made = false;  // the report has been built
  QLabel* Warning;
};

class TPageJournal : public TPageReport {
  Q_OBJECT
 public:
  explicit TPageJournal(TMainForm* main) : TPageReport(main, QStringLiteral("tpJournal"), QStringLiteral("lbWarning1")) {}
};

class TPageVedomost : public TPageReport {
  Q_OBJECT
 public:
  explicit TPageVedomost(TMainForm* main)
      : TPageReport(main, QStringLiteral("tpVedomost"), QStringLiteral("lbWarning2")) {}
};

class TPageSales : public TPageReport {
  Q_OBJECT
 public:
  explicit TPageSales(TMainForm* main) : TPageReport(main, QStringLiteral("tpSales"), QStringLiteral("lbWarning3")) {}
};

// tp1C: the exchange with cash registers and other programs; it refreshes
// through its own before-show handler.
class TPage1C : public TMainPage {
  Q_OBJECT
 public:
  explicit TPage1C(TMainForm* main);
  ~TPage1C() override;
  bool RefreshOnShow() const override { return false; }
  // Goods chosen for the exchange (id, goods_id, group_id, name).
  std::unique_ptr<TNamedStringList> ExchangeGoods;
};
