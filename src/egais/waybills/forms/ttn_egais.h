#pragma once
// TFormTTN_egais: one received EGAIS waybill with the check of its goods and
// of its excise marks against what was scanned. The mark check is stored
// with the waybill (ttn_marks, utm_ttn.mstatus) so that it can be resumed
// and the discrepancy act knows which marks did not come.
#include <QDialog>
#include <QHash>
#include <memory>

#include "core/containers.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;
class TNode;
class TScanner;

class TFormTTN_egais : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTTN_egais(QWidget* parent = nullptr);
  ~TFormTTN_egais() override;

  // Goods grid columns.
  enum { colNo, colPic, colName, colCapacity, colQuantity, colMarks, colPrice, colSum, colF1, colF2, colGoodsReal,
         colMarksReal, colHasMarks, colCount };
  // Box grid columns.
  enum { bcolNo, bcolPic, bcolBox, bcolName, bcolCapacity, bcolCount, bcolReal, bcolRow, bcolCount_ };

  // The utm_ttn id of the waybill; set before FormShow.
  QString Id;

  // Reads the waybill and fills the form; raises when the waybill is missing
  // or its document cannot be read.
  void FormShow();

  int CheckState() const { return checkState_; }
  void SetCheckState(int state);
  // A scanned or typed code: a mark during the mark check, else a barcode,
  // alccode or mark for the goods check.
  void AddScannedCode(const QString& code);
  // Stores the mark check (only when it changed) in one unit of work.
  bool SaveCheck();
  bool Modified() const { return modified_; }
  int Version() const { return version_; }
  const TMarksList& DocMarks() const { return docMarks_; }
  const TMarksList& ScannedMarks() const { return scannedMarks_; }

  // The handlers of the buttons.
  void btnSverkaClick();
  void btnTaraClick();
  void btnGridClick();
  void btnExcelClick();
  void btnFindClick();
  void sbFindNextClick();
  void btnBarCodeClick();
  // The marks file: the positions and listed marks written out, a file of
  // collected marks read into the check, and the file's layout.
  void btnExportClick();
  void btnImportClick();
  void btnSetClick();
  void gridClick();
  // The mark view of the position in row (from 1), at box when given; the
  // marks found in it during the mark check join ScannedMarks.
  void ShowMarks(int row, const QString& box, bool fromBoxes);
  // Registration columns only in a wide grid; the name takes the rest.
  void gridResize();

  QLineEdit *edShipper, *edBuyer, *edTransport, *edShippingDate, *edVid;
  QPushButton *btnFind, *btnBarCode, *btnBC_set, *btnTara, *btnGrid, *btnExcel, *btnSverka, *btnHelp, *btnExport,
      *btnImport, *btnSet, *btnOk, *Button4;
  QToolButton* sbFindNext;
  QTableWidget *grid, *BoxGrid;
  QWidget *GoodsView, *BoxView, *InfoPanel;
  QLabel *Label4, *stItogo;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;

 public:
  // Closes only when the close check lets it ("ОК" saves).
  void done(int r) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FormCloseQuery(int result);
  void FormClose();
  QString Cell(int row, int col) const;  // row from 1
  void SetCell(int row, int col, const QString& text);
  void ShowMarkColumn();
  void RefreshMarkCounts();
  void ConfirmAllScanned();
  void Repaint();
  TNode* Position(int row) const;  // row from 1

  int version_ = 1;
  std::unique_ptr<TNode> doc_;
  TNode* wayBill_ = nullptr;
  QList<TNode*> positions_;
  int checkState_ = 0;
  bool modified_ = false;
  bool hasBoxes_ = false;
  TMarksList docMarks_, boxMarks_, scannedMarks_;
  QHash<QString, qint64> storedIds_;  // marks resumed from the stored check
  int infoRow_ = -2;
  QString searchText_;
  std::unique_ptr<TScanner> scanner_;
  bool wasShown_ = false;
  friend class TTtnGridDelegate;
};

// Opens the received waybill ttnId (a utm_ttn id) in the one form of the
// run, modally; True when the user closed it with "ОК" and the check was
// stored.
bool OpenIncomingWayBill(QWidget* parent, const QString& ttnId);
