#pragma once
// TFormWriteOffCheque: "Статистика чеков", EGAIS's count of the sale and
// return cheques of one product for a month. Read-only.
#include <QDialog>
#include <memory>

class QLineEdit;
class TNode;

class TFormWriteOffCheque : public QDialog {
  Q_OBJECT
 public:
  explicit TFormWriteOffCheque(QWidget* parent = nullptr);
  ~TFormWriteOffCheque() override;
  const TNode* Reply = nullptr;  // ns:Document/ns:ReplyWriteOffCheque; the opener's
  std::unique_ptr<TNode> Product;
  void FormShow();
  void edGoodsButtonClick();
  QLineEdit *edGoods, *edPeriod, *edSales, *edReturns;
};

void ShowWriteOffCheque(QWidget* parent, const TNode* reply);
