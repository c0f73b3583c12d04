#pragma once
// TFormChequeEgais "Чек ЕГАИС": a retail cheque of alcohol registered in
// EGAIS without a fiscal register. The seller scans each item's barcode and
// then its excise mark (or types the price of goods without a mark); the
// cheque is checked, sent, stored and its receipt printed. A stored cheque
// opens read-only.
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>

#include "egais/cheques/cheque_egais.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolButton;
class TScanner;
class TUTM;
struct TGoods;

class TFormChequeEgais : public QDialog {
  Q_OBJECT
 public:
  explicit TFormChequeEgais(QWidget* parent = nullptr);
  ~TFormChequeEgais() override;

  // Grid columns.
  enum { gcName, gcBarcode, gcPrice, gcVolume, gcMark, gcId, gcOldPrice, gcCount };

  // Inputs of the opener.
  QString Id;  // a stored cheque to view; empty for a new one
  int ChequeNo = 1, ShiftNo = 1;
  bool IsReturn = false;
  QDateTime ChequeDate;
  int InputMode = 0;
  bool AskChequeNum = false, SeparateInput = false, DoubleControl = false, CheckMarksOnBalance = false;
  static bool SeparateInputOffered;
  bool WasShown = false;
  std::unique_ptr<TScanner> Scanner;
  // The goods chooser for a barcode that several goods carry (installed by
  // the program): True with goods on OK.
  static std::function<bool(const QString& barcode, const QString& org, const QString& podr, TGoods& goods)>
      ChooseGoods;

  TUTM* Utm = nullptr;  // the program's transport client

  QFrame* PanelInfo;
  QLabel* Label6;
  QLineEdit *Edit1, *Edit2, *Edit3;
  QSpinBox *udCheque, *udShift;
  QLabel* stVozvrat;
  QTableWidget* Grid;
  QPushButton *btnSend, *btnClose, *btnDel;
  QToolButton *btnBC_set, *btnPrinter_Set, *btnBC_input;
  QFrame* PanelPrice;
  QLabel* LabelPrice;
  QLineEdit* edPrice;
  bool Modified = false;

  void FormShow();
  void FormActivate();
  void SetInputMode(int m);
  void ProcessCode(const QString& code);
  bool IsChequeNumberFree();
  void Edit1Confirm();
  void edPriceChange();
  void btnBC_inputClick();
  void btnDelClick();
  void btnPrinter_SetClick();
  void btnSendClick();
  void Edit3Exit();
  void PrepareNextCheque();
  QList<TChequeEgaisLine> Lines() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  bool CanClose();
  QString Cell(int row, int col) const;
  void SetCell(int row, int col, const QString& text);
  void SetLineGoods(int row, const TGoods& goods);
  void PromptRed();
  void ShowDate();
  void ShowLine(int row, const TChequeEgaisLine& line);
  bool StoredCheque() const { return !Id.isEmpty(); }
  bool closing_ = false;
};

// The form of the run, created on first use.
TFormChequeEgais* FormChequeEgais();

// Opens the form for a new sale or return ("Запрещено регистрировать продажу
// в это время!" outside the sale hours), or on a stored cheque.
void OpenNewChequeEgais(TUTM& utm, bool isReturn, QWidget* parent);
void OpenChequeEgais(TUTM& utm, const QString& id, QWidget* parent);
