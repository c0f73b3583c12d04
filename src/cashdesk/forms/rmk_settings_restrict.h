#pragma once
// The sale restrictions on the "ЕГАИС" tab of the workplace settings window:
// minimum prices by kind code and volume, forbidden periods of the day and
// forbidden dates, each with its switch. The values, their checks and their
// storing are the model's (services/program_settings.h).
#include <QWidget>

#include "services/sale_restrictions.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QTableWidget;

// Warns, when the installation is joined to the web control panel, that the
// panel sets these settings; what the user does goes on.
void ControlPanelWarning();

class TRmkRestrictions : public QWidget {
  Q_OBJECT
 public:
  explicit TRmkRestrictions(QWidget* parent = nullptr);

  QCheckBox *cbPrice, *cbTime, *cbDate;
  QTableWidget *GridPrice, *GridTime;
  QListWidget* lbDates;
  QPushButton *btnCreatePrice, *btnDeletePrice, *btnCreateTime, *btnDeleteTime, *btnCreateDate, *btnDeleteDate;

  void SetValues(const TSaleRestrictions& r);
  TSaleRestrictions Values() const;

  void cbPriceChange();
  void cbTimeChange();
  void cbDateChange();
  void btnCreatePriceClick();
  void btnDeletePriceClick();
  void btnCreateTimeClick();
  void btnDeleteTimeClick();
  void btnCreateDateClick();
  void btnDeleteDateClick();
};
