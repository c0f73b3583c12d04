#pragma once
// TFormUPD: one stored universal transfer document shown read-only: seller,
// buyer, invoice date and number, the goods lines and the total.
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TNode;
class TScanner;

class TFormUPD : public QDialog {
  Q_OBJECT
 public:
  explicit TFormUPD(QWidget* parent = nullptr);
  ~TFormUPD() override;

  QLineEdit *edShipper, *edBuyer, *edDate, *edNum;
  QTableWidget* grid;
  // Find, find below and the mark check carry no action in this view.
  QPushButton *btnFind, *btnBarCode, *btnBC_set, *btnSverka, *btnOk, *Button4;
  QToolButton* sbFindNext;
  QLabel* stItogo;

  QString Id;  // the upd row to show
  std::unique_ptr<TNode> Upd;
  bool Shown = false;
  std::unique_ptr<TScanner> Scanner;

  // Loads the row Id; raises when it is missing or its data unreadable.
  void FormShow();
  void done(int r) override;
  void btnBC_setClick();
  // Asks for a mark and hands it on as a scan.
  void btnBarCodeClick();
  // Scans are taken and go no further.
  void ScanReceived(const QString& code);

  // Loads the document and shows the window modally; raises as FormShow.
  static void ShowUpd(const QString& id);
};
