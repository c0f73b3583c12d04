#pragma once
// TFormPeresort_egais: a re-grading of the trading hall, one product charged
// on in place of another written off, kept as a pair of acts with one "PS"
// number and date. It sends nothing: the page sends both acts.
#include <QString>
#include <memory>

#include "egais/hall/acs_egais.h"
#include "egais/hall/forms/trade_hall_forms.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TNode;
class TScanner;
class TUTM;

class TFormPeresort_egais : public TTradeHallForm {
  Q_OBJECT
 public:
  explicit TFormPeresort_egais(QWidget* parent = nullptr);
  ~TFormPeresort_egais() override;

  // ---- Set by the opener.
  TUTM* Utm = nullptr;
  QString Id;               // either act of a stored pair; empty for a new one
  TNode* Reg2Reply = nullptr;  // a new one's rests reply, the opener's; forgotten on closing

  QLineEdit *edNum, *edNote;
  QDateEdit* edDate;
  QLabel* Label13;
  QTableWidget* grid;
  QPushButton *btnFill1, *btnDelete, *btnDel1, *btnFind, *btnOk, *Button4;
  QToolButton *btnBC_input, *btnBC_set, *sbFindNext;

  TAcsRows Rows() const;
  void SetRows(const TAcsRows& rows);

  void FormShow() override;
  void btnFill1Click();
  void btnBC_inputClick();
  void AddCode(const QString& code);
  void btnDeleteClick();
  void btnDel1Click();
  void btnFindClick();
  void sbFindNextClick();
  // The button of column 2: the product to write off, from register 2.
  void PickWriteOffProduct(int row);
  bool Save() override;

 protected:
  void FormClose() override;
  bool HasChanges() const override { return gridChanged_; }
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // The opener's reply, else the newest one the module holds (no question).
  TNode* Reply();

  std::unique_ptr<TNode> ownReply_;
  std::unique_ptr<TScanner> scanner_;
  QString chargeOnId_, writeOffId_;
};

TFormPeresort_egais* FormPeresort_egais();
