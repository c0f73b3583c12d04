#pragma once
// The tab "Скидки" of the workplace settings window: the automatic discount
// rules by cheque sum, time of sale, weekday or date and per goods item or
// group. The values, their checks and their storing are the model's
// (cashdesk/rmk_discounts.h).
#include <QWidget>

#include "cashdesk/rmk_discounts.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

// The controls of the sum, time and date rules (component names end in DS,
// DT or DD).
struct TDiscountRuleControls {
  QWidget* Page = nullptr;  // tsDS, tsDT, tsDD
  QCheckBox* Use = nullptr;
  QLineEdit* Name = nullptr;
  QTableWidget* Grid = nullptr;
  QPushButton *Add = nullptr, *Delete = nullptr, *Clear = nullptr;
  QRadioButton *AllGoods = nullptr, *Included = nullptr, *Excluded = nullptr;
  QTableWidget* Goods = nullptr;  // "Товар", hidden id, hidden group flag
  QPushButton *AddGoods = nullptr, *AddGroup = nullptr, *RemoveGoods = nullptr, *ClearGoods = nullptr;
};

class TRmkDiscountsTab : public QWidget {
  Q_OBJECT
 public:
  explicit TRmkDiscountsTab(QWidget* parent = nullptr);

  QTabWidget* pgDiscount;
  QWidget* tsRules;
  TDiscountRuleControls DS, DT, DD;
  QRadioButton *rbUniteDiscount, *rbSingleDiscount;
  QCheckBox* cbMaxDiscount;
  QSpinBox* edMaxDiscount;
  // The goods rule.
  QWidget* tsDG;
  QCheckBox* cbUseDG;
  QLineEdit* edNameDG;
  QTableWidget* GoodsDG;  // "Товар", "Скидка", hidden id, hidden group flag
  QPushButton *btnAddDG, *btnAddGroupDG, *btnDeleteDG, *btnClearDG;

  // LoadDiscounts' half that fills the controls; "Правила" comes forward.
  void SetValues(const TDiscountRules& d);
  TDiscountRules Values() const;

  void tsDiscountShow();
  void cbMaxDiscountChange();
  // The use box of a rule: its sub-tab shown and its name enabled.
  void cbUseChange(QCheckBox* use, QWidget* page, QLineEdit* name);
  // The radio buttons of a rule: its goods list and buttons enabled unless
  // "Для всех товаров".
  void rbAllGoodsChange(const TDiscountRuleControls& rule);
  // Appends the goods item or group chosen by the user to a goods list.
  void AddGoodsOrGroup(QTableWidget* goods, bool group);

 private:
  void BuildRulesPage();
  TDiscountRuleControls BuildRulePage(const char* suffix, const QString& caption, const QStringList& titles);
  void BuildGoodsRulePage();
};
