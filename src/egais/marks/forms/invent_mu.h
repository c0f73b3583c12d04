#pragma once
// TFormInventMU: "Инвентаризация марок", the marks found in the shop (by
// scanner or file) against the marks register 1 holds, with the shortage
// and the surplus product by product, kept as a local marking document.
// The computations are egais/marks/invent_mu.h.
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TMarksList;
class TNode;
class TScanner;
class TUTM;
struct TInventRow;

class TFormInventMU : public QDialog {
  Q_OBJECT
 public:
  explicit TFormInventMU(TUTM& utm, QWidget* parent = nullptr);
  ~TFormInventMU() override;

  // Set by the opener: the utm_mu id of a stored inventory, empty for a new
  // one, which takes the register-1 rests reply.
  QString Id;
  std::unique_ptr<TNode> RestsReply;
  bool Consistent = false;
  bool Modified = false;
  std::unique_ptr<TMarksList> RealMarks, EgaisMarks, ShortageMarks, SurplusMarks;
  QString SearchText;
  int InfoRow = -2;

  // Fills the form; False when a new inventory has no rests reply (the form
  // is then not to be shown). Raises when a stored one is gone.
  bool FormShow();
  void FormActivate();
  void AddScannedMark(const QString& text);
  bool CheckDocument();
  bool SaveDocument();
  void FillEgaisTable();
  void ShowProductInfo(const TNode& product);
  void ClearProductInfo();

  void btnBC_inputClick();
  void btnImportClick();
  // Reads the file chosen; the dialog is the opener's business.
  void ImportFile(const QString& fileName);
  void btnFillClick();
  void btnFindClick();
  void SpeedButton1Click();
  void btnDeleteClick();
  void btnExcelClick();
  void pcChange();
  void cbCodesChange();
  void btnAddCodesClick();
  void btnDelCodesClick();
  void GridMouseUp(QTableWidget* grid, int row, int col);
  void UpdateInfo(QTableWidget* grid);

  // The file the import reads; tests set it instead of the dialog.
  static inline std::function<QString(QWidget*)> ChooseImportFile;

  QTabWidget* pc;
  QWidget *tsReal, *tsEGAIS, *tsNd, *tsIz, *tsSettings;
  QTableWidget *Grid, *Gridr, *Grid1, *Grid2, *GridC;
  QPushButton *btnImport, *btnFind, *SpeedButton1, *btnFill, *btnBC_input, *btnBC_set, *btnDelete;
  QPushButton *btnOk, *btnExcel, *btnCancel, *btnAddCodes, *btnDelCodes;
  QLineEdit* edNum;
  QDateEdit* edDate;
  QPlainTextEdit* edNote;
  QLabel *lblNd, *lblIz;
  QLineEdit* edDiv;
  QSpinBox *udMarka, *udAlc;
  QCheckBox* cbCodes;
  QWidget* PanelInfo;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;

  void done(int r) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTableWidget* MakeMarksGrid(QWidget* page, const char* name, const QString& alccodeTitle, bool active);
  TMarksList* ListOf(const QTableWidget* grid) const;
  QList<TInventRow> RowsOf(const QTableWidget* grid) const;
  void SetRows(QTableWidget* grid, const QList<TInventRow>& rows);
  void SetRow(QTableWidget* grid, int row, const TInventRow& r);
  QStringList Codes() const;
  void SetCodeRow(int row, const QString& code);
  void Find(bool fromStart);
  void FormClose();

  TUTM& utm_;
  std::unique_ptr<TScanner> scanner_;
  bool gridChanged_ = false;
  bool shown_ = false;
  bool filling_ = false;
};

// Opens a new inventory of the register-1 rests the user takes; a stored
// one by its utm_mu id. True when it was closed with OK; id then holds the
// document saved.
bool OpenNewMarkInventory(TUTM& utm, QWidget* parent, QString* id = nullptr);
bool OpenMarkInventory(TUTM& utm, const QString& id, QWidget* parent);
