#pragma once
// TFormAWR_egais: an act that writes goods off the trading hall (register 2):
// sales by quantity or by the marks sold at the cash desk, shortages, damage
// and the like. It fills its lines from the register-2 rests, the
// differences to the program's stock, the sales or a file, corrects them
// against the rests and stores the act; the opener sends it when the send
// flag is set.
#include <QString>
#include <memory>

#include "egais/hall/acs_egais.h"
#include "egais/hall/forms/trade_hall_forms.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TNode;
class TScanner;
class TUTM;

class TFormAWR_egais : public TTradeHallForm {
  Q_OBJECT
 public:
  explicit TFormAWR_egais(QWidget* parent = nullptr);
  ~TFormAWR_egais() override;

  // ---- Set by the opener.
  TUTM* Utm = nullptr;
  QString Id;           // utm_tts id, empty for a new act; after a save, the stored row's
  bool AsCopy = false;  // Id is copied into a new act; cleared on closing
  QLineEdit *edNum, *edNote;
  QDateEdit* edDate;
  QComboBox* cbType;
  QTableWidget* grid;
  QFrame* PanelInfo;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
  QPushButton *btnAdd, *btnAdd1, *btnFill, *btnFill1, *btnImport, *btnCorrect, *btnSet, *btnDelete, *btnFind,
      *btnOk, *btnSend, *btnClose;
  QToolButton *SpeedButton1, *btnBC_input, *btnInfo;

  TAcsRows Rows() const;
  void SetRows(const TAcsRows& rows);

  void FormShow() override;
  void cbTypeChange();
  void btnAddClick();
  void btnAdd1Click();
  void btnFillClick();
  void btnFill1Click();
  void btnImportClick();
  void btnCorrectClick();
  void btnSetClick();
  void btnBC_inputClick();
  // A scanned mark, from the scanner or typed.
  void AddScannedMark(const QString& text);
  void btnDeleteClick();
  void btnFindClick();
  void SpeedButton1Click();
  void ShowInfo(bool force = false);
  bool CheckDocument();
  bool Save() override;

 protected:
  void LineFound() override { ShowInfo(); }
  void FormClose() override;

 private:
  bool GetReply();
  // The start every fill shares: kinds by marks refuse.
  bool FillAllowed();
  void ApplyKind();
  void ShowMark(int row, int col);

  std::unique_ptr<TNode> reply_;
  std::unique_ptr<TScanner> scanner_;
  bool saleByMarks_ = true, onlyBeer_ = false, doubleControl_ = false, unregPurged_ = false;
  int kindIndex_ = 0;
};

// The one window of the program.
TFormAWR_egais* FormAWR_egais();
