#pragma once
// TFormACS_egais: an act that puts stock on the balance of the trading hall
// (register 2). It fills its lines from the differences between the
// program's stock and register 2, from the register's negative rests, from
// the rests view or by scanning, and stores the act; the opener sends it
// when the send flag is set.
#include <QString>
#include <memory>

#include "egais/hall/acs_egais.h"
#include "egais/hall/forms/trade_hall_forms.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TNode;
class TScanner;
class TUTM;

class TFormACS_egais : public TTradeHallForm {
  Q_OBJECT
 public:
  explicit TFormACS_egais(QWidget* parent = nullptr);
  ~TFormACS_egais() override;

  // ---- Set by the opener.
  TUTM* Utm = nullptr;
  QString Id;  // utm_tts id, empty for a new act; after a save, the stored row's
  QLineEdit *edNum, *edNote, *ed_awr;
  QDateEdit* edDate;
  QComboBox* cbType;
  QLabel *lb_awr, *Label13;
  QTableWidget* grid;
  QFrame* PanelInfo;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
  QPushButton *btnFill, *btnFill1, *btnAdd, *btnDelete, *btnFind, *btnOk, *btnSend, *Button4;
  QToolButton *btnBC_input, *btnBC_set, *sbFindNext;

  TAcsRows Rows() const;
  void SetRows(const TAcsRows& rows);

  void FormShow() override;
  void cbTypeChange();
  void btnFillClick();
  void btnFill1Click();
  void btnAddClick();
  void btnBC_inputClick();
  // A scanned or typed code: a mark, an alccode or a barcode.
  void AddCode(const QString& code);
  void btnDeleteClick();
  void btnFindClick();
  void sbFindNextClick();
  void ProductCardClick(int row);
  void ShowInfo(bool force = false);
  bool Save() override;

 protected:
  void LineFound() override { ShowInfo(); }
  void FormClose() override;

 private:
  // The register-2 reply the user took, asked for on first need.
  bool GetReply();

  std::unique_ptr<TNode> reply_;
  std::unique_ptr<TScanner> scanner_;
  bool onlyBeer_ = false;
};

// The one window of the program.
TFormACS_egais* FormACS_egais();
