#pragma once
// The windows of the EGAIS page's waybill and register queries:
// TFormRegHistory, the movements of one product between the registers for a
// month; TFormNATTN_egais, the received waybills not yet answered, asked for
// again one or all at a time; TFormAskTTN with AskTTNQuery, the choice of
// the waybill query to send.
#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TNode;
class TUTM;

class TFormRegHistory : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRegHistory(QWidget* parent = nullptr);
  ~TFormRegHistory() override;
  const TNode* Reply = nullptr;  // ns:ReplyHistoryShop; the opener's
  std::unique_ptr<TNode> ProductCard;
  void FormShow();
  void edGoodsButtonClick();
  QLineEdit* edGoods;
  QTableWidget* grid;
};

class TFormNATTN_egais : public QDialog {
  Q_OBJECT
 public:
  explicit TFormNATTN_egais(TUTM& utm, QWidget* parent = nullptr);
  const TNode* Reply = nullptr;  // Document/ReplyNoAnswerTTN; the opener's
  void FormShow();
  void Button2Click();
  void Button3Click();
  QTableWidget* Grid;
  QPushButton *Button2, *Button3, *btnClose;

 private:
  TUTM& utm_;
};

class TFormAskTTN : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAskTTN(QWidget* parent = nullptr);
  void FormShow();
  void done(int r) override;
  QRadioButton *rb1, *rb2, *rb3;
  QLineEdit* Edit1;
  QPushButton *btnOk, *btnCancel, *btnAutoInfo;
};

// Which waybill query to send: -1 cancelled, 1 by registration number
// (regNumber), 2 the list of unanswered waybills, 3 the waybills missing
// behind the register-1 rests. regNumber is empty but for 1.
int AskTTNQuery(QString& regNumber);

// The modal openers of the first two, over replies the caller keeps.
void ShowRegHistory(QWidget* parent, const TNode* reply);
void ShowNoAnswerTTN(TUTM& utm, QWidget* parent, const TNode* reply);
