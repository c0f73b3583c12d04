#pragma once
// TFormTTN_return_egais: our own waybill, a return of goods to their
// supplier or a shipment to another participant. It edits the document
// (egais/waybills/ttn_return_egais.h) in a grid of lines and the lines'
// marks, and stores it unsent; the opener posts it.
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "core/containers.h"
#include "egais/hall/forms/trade_hall_forms.h"
#include "egais/waybills/ttn_return_egais.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;
class TNode;
class TScanner;
class TUTM;

// A lot picked from the register-1 rests: one line per chosen mark for a
// lot with marks (quantity 1).
struct TReturnRestPick {
  QString Name, Volume, F1, F2, Quantity, Price, Alccode, Mark;
};

// The windows of other units the form opens; each returns True after OK.
// The defaults are the program's cards and views; tests script them. An
// unset one leaves its button idle.
struct TReturnWayBillWindows {
  // An organisation of the header edited in place (the region code too).
  std::function<bool(TNode& org)> EditOrg;
  // The transport block edited in place; company: what the edit shows.
  std::function<bool(TNode& transport, QString& company)> EditTransport;
  // A position's product card edited in place.
  std::function<bool(TNode& product)> EditProduct;
  // The register-1 rests (the reply's ReplyRests_v2 node) in picking mode,
  // only the supplier's lots when supplierId is given.
  std::function<bool(TUTM* utm, TNode& rests, const QString& supplierId, const QString& supplierName,
                     QList<TReturnRestPick>& picked)>
      PickRests;
  // The marks of a line (TFormMarksList): mode 0 views, 5 edits.
  std::function<void(TMarksList& marks, const QString& key, int mode)> ShowMarks;
};
TReturnWayBillWindows& ReturnWayBillWindows();

class TFormTTN_return_egais : public TTradeHallForm, public TReturnWayBill {
  Q_OBJECT
 public:
  explicit TFormTTN_return_egais(QWidget* parent = nullptr);
  ~TFormTTN_return_egais() override;

  // The skeleton's read-only flag under the name the tests and openers read.
  const bool& IsReadOnly = readOnly_;
  double Total = 0;
  int InfoRow = -2;

  QLineEdit *edShipper, *edBuyer, *edTransport, *edNum;
  QToolButton *btnShipper, *btnBuyer, *btnTransport;
  QDateEdit* edDate;
  QComboBox* cbType;
  QPushButton *btnAdd, *btnAdd1, *btnDelete, *btnDel1, *btnFind, *btnOk, *Button4;
  QToolButton *SpeedButton1, *btnBC_set, *btnBC_input;
  QLabel *stItogo, *stScanHint;
  QTableWidget* grid;
  QWidget* InfoPanel;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;

  // Reads the document and fills the form; raises for a missing row or a
  // source of a format we cannot return.
  void FormShow() override;

  // Cells by line (from 1) and column.
  QString Cell(int line, int col) const;
  void SetCell(int line, int col, const QString& text);
  int LineCount() const;
  int CurrentLine() const;  // 0 without lines
  void SetCurrentLine(int line);

  // A cell typed by the user: checked, normalised and its line recomputed.
  void EditCell(int line, int col, const QString& text);
  void gridEditingDone();
  // A click in the marks column of a line.
  void gridMouseUp(int line, int col);
  void gridButtonClick(int line);
  void gridClick();
  void btnShipperClick();
  void btnBuyerClick();
  void btnTransportClick();
  void btnDeleteClick();
  void btnDel1Click();
  void btnFindClick();
  void SpeedButton1Click();
  void btnAddClick();
  void btnAdd1Click();
  void btnBC_inputClick();
  void btnBC_setClick();
  void ScanCode(const QString& code);

  bool CheckDocument();
  bool SaveDocument();
  bool Save() override { return SaveDocument(); }

 protected:
  void LineFound() override { gridClick(); }
  void FormClose() override;

 private:
  void AppendLine(const QStringList& cells);
  void ShowProductInfo(const TNode& product);
  void ClearProductInfo();
  void ShowTotal();
  void RecalcTotal();
  void SetLineMarkCount(int line);
  std::unique_ptr<TScanner> scanner_;
};

// The one window of the program.
TFormTTN_return_egais* FormTTN_return_egais();

// Opens our waybill id (empty for a new one; a new return of sourceId when
// given) modally; OK gives the stored row's id.
struct TEgaisFormResult;
TEgaisFormResult OpenReturnWayBill(QWidget* parent, TUTM* utm, const QString& id, const QString& sourceId);
