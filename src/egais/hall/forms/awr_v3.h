#pragma once
// TFormAWR_v3: "Акт списания", a write-off of register 1 by form-2 lots and
// the excise marks of each line. It gathers the lines and stores the act;
// the opener sends it when the send flag is set.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "egais/hall/awr_v3.h"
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

// The window of another unit the form opens, installed by whoever brings
// it; without one "Добавить" does nothing. PickReg1Rests: the register-1
// rests view as a chooser in mode 4 (a sale: marks only) or 3, over the
// reply's ReplyRests_v2 node and with the form's transport client (a lot's
// marks may be asked of the module); each picked row's cells: 0 name,
// 1 kind code, 2 capacity, 4 form-2 id, 5 quantity, 6 price, 7 alccode,
// 8 mark.
struct TAwrV3Windows {
  std::function<bool(TUTM* utm, TNode& rests, int mode, TUtmGridRows& picked)> PickReg1Rests;
};
TAwrV3Windows& AwrV3Windows();

class TFormAWR_v3 : public TTradeHallForm {
  Q_OBJECT
 public:
  explicit TFormAWR_v3(QWidget* parent = nullptr);
  ~TFormAWR_v3() override;

  // ---- Set by the opener.
  TUTM* Utm = nullptr;
  QString Id;  // utm_mu id, empty for a new act; after OK the stored row's
  int KindIndex = kAwrSaleKindIndex;
  bool DoubleControl = false, CheckMarkRests = false, UnregPurged = false;
  TAwrV3Doc Doc;  // the lines as last written to the grid, and RowMarks
  TMarksList& RowMarks() { return Doc.Marks; }
  std::unique_ptr<TNode> RestsReply;

  QLineEdit *edNum, *edNote;
  QDateEdit* edDate;
  QComboBox* cbType;
  QTableWidget* grid;
  QFrame* PanelInfo;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
  QPushButton *btnAdd, *btnFill1, *btnImport, *btnDelete, *btnFind, *btnSet, *btnOk, *btnSend, *Button4,
      *btnBC_input, *btnBC_set;
  QToolButton* SpeedButton1;

  void FormShow() override;
  void btnAddClick();
  void btnFill1Click();
  void btnImportClick();
  // The import of a chosen file (the click asks for it).
  void ImportFile(const QString& fileName);
  void btnDeleteClick();
  void btnFindClick();
  void SpeedButton1Click();
  void AddScannedMark(const QString& text);
  // The marks window of a line (from 0).
  void OpenRowMarks(int row);
  void ShowProductInfo(bool force = false);
  bool CheckDocument();
  bool SaveDocument();
  bool Save() override { return SaveDocument(); }

 protected:
  void LineFound() override { ShowProductInfo(); }
  void FormClose() override;

 private:
  void WriteGrid();  // Doc into the grid
  void ReadGrid();   // the user's edits into Doc
  void SelectRow(int row);

  std::unique_ptr<TScanner> scanner_;
};

// The one window of the program.
TFormAWR_v3* FormAWR_v3();
// Opens a write-off (id empty: a new one) over the client; True when it
// closed with OK, with the stored id and the send flag.
bool OpenWriteOffV3(TUTM* utm, QString& id, bool& send);
