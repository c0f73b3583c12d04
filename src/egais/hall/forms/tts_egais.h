#pragma once
// TFormTTS_egais: a transfer between the registers, to the trading hall
// (kind 0) or back (kind 1). It gathers the header and the lines and stores
// the document; the opener sends it when the send flag is set.
#include <QString>
#include <functional>

#include "egais/hall/forms/trade_hall_forms.h"
#include "egais/hall/tts_egais.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QFrame;
class TNode;
class TUTM;

// The windows of other units the trading-hall forms open: the rests views in
// their pick modes (the form's transport client, the reply's rests node; the
// lines picked, cells as the transfer form's columns, or the one product
// chosen). The start-up installs them, tests script them; a command without
// one does nothing. The register-2 view picks in mode 1 by quantity, or in
// mode 3 for a sale by marks, where each line carries two more cells after
// the transfer form's: the bottle's mark and its price.
struct TTtsWindows {
  std::function<bool(TUTM* utm, TNode& rests, TTtsRows& picked)> PickReg1Rests;
  std::function<bool(TUTM* utm, TNode& rests, int mode, TTtsRows& picked)> PickReg2Rests;
  std::function<bool(TUTM* utm, TNode& rests, QString& name, QString& alccode)> PickReg2Product;
};
TTtsWindows& TtsWindows();

class TFormTTS_egais : public TTradeHallForm {
  Q_OBJECT
 public:
  explicit TFormTTS_egais(QWidget* parent = nullptr);
  ~TFormTTS_egais() override;

  // ---- Set by the opener; a new-document opener clears what it does not set.
  TUTM* Utm = nullptr;
  QString Id;           // utm_tts id; after a save with OK, the stored row's
  int Kind = 0;         // 0 to the hall, 1 back; a stored one's from its row
  QString SourceTtnId;  // a waybill whose lines fill a new document
  QString SourceTtsId;  // a transfer to the hall a new return is based on
  TNode* Reg1Reply = nullptr;  // the opener's; forgotten on closing
  TNode* Reg2Reply = nullptr;
  QLineEdit *edNum, *edNote;
  QDateEdit* edDate;
  QTableWidget* grid;
  QFrame* PanelInfo;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7;
  QPushButton *btnAdd, *btnAdd1, *btnDelete, *btnDel1, *btnFillSpr, *btnFind, *btnOk, *btnSend, *Button4;
  QToolButton* SpeedButton1;

  TTtsRows Rows() const;
  void SetRows(const TTtsRows& rows);

  void FormShow() override;
  void btnAddClick();
  void btnAdd1Click();
  void btnDeleteClick();
  void btnDel1Click();
  void btnFillSprClick();
  void btnFindClick();
  void SpeedButton1Click();
  void ProductCardClick(int row);
  void ShowInfo(bool force = false);
  bool Save() override;

 protected:
  void LineFound() override { ShowInfo(); }
  void FormClose() override;

 private:
  void AppendRows(const TTtsRows& rows);
  QList<int> SelectedRows() const;

  bool onlyBeer_ = false;
};

// The one window of the program.
TFormTTS_egais* FormTTS_egais();
