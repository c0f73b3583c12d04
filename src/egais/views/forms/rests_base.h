#pragma once
// What the rests views of both registers share: the rests grid and the pick
// grid, the scanner and the barcode entry, the fast filter, changing a
// picked line, the product card of a row, the other register's rests and
// the export. TFormRestsInfo (register 1) and TFormRestShop (register 2)
// give their own columns, filling and picking.
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolButton;
class QHBoxLayout;
class TNode;
class TScanner;
class TUTM;
struct TSettingKey;

class TFormRestsBase : public QDialog {
  Q_OBJECT
 public:
  // Set by the caller before showing: the rests node (owned by the
  // caller), the mode and the transport client.
  TNode* Rests = nullptr;
  int Mode = 0;
  TUTM* Utm = nullptr;

  QTableWidget* GoodsGrid;
  QTableWidget* PodborGrid;
  QWidget* PodborPanel;
  QSplitter* Splitter1;
  QHBoxLayout* TopRow;  // the views add their own controls
  QLineEdit* edFastChoice;
  QToolButton* sbClearFilter;
  QToolButton* btnBarCode;
  QToolButton* btnBC_set;
  QLabel* Label13;
  QPushButton *btnRest, *btnExcel, *btnInput, *btnClose;

  // The marks list in choosing (true) or viewing mode: key, its marks; True
  // with the chosen mark after a choice.
  static inline std::function<bool(const QString& key, const QStringList& marks, bool choose, QString& chosen)>
      ShowMarksList;

  void ScanCode(const QString& code);
  void btnBarCodeClick();
  void btnBC_setClick();
  void ApplyFastFilter();
  void edFastChoiceExit();
  void sbClearFilterClick();
  void PodborGridDblClick();
  void GoodsGridButtonClick();
  void btnRestClick();
  void btnExcelClick();
  virtual void GoodsGridDblClick() = 0;
  virtual void FillGrid() = 0;
  // At every closing.
  virtual void FormClose() { StopShowing(); }

  // The data rows as texts (for tests and callers).
  QString Cell(QTableWidget* grid, int row, int col) const;
  void SetCell(QTableWidget* grid, int row, int col, const QString& text);

 protected:
  TFormRestsBase(const QString& name, const QStringList& goodsTitles, const QStringList& pickTitles,
                 QWidget* parent);
  ~TFormRestsBase() override;

  // What the views differ in.
  virtual int BarcodeColumn() const = 0;
  virtual int PickQuantityColumn() const = 0;
  virtual bool OtherRegister() const = 0;  // the register btnRest opens: false 1, true 2
  virtual QList<int> ExportNumberColumns() const = 0;
  // Cell painting: a rests row on the pick colour, a pick row bold and coloured,
  // the picture a rests cell shows instead of its text (row -1 asks whether
  // the column is a picture column: "*").
  virtual bool RestRowPicked(int row) const = 0;
  virtual bool PickRowCurrent(int row) const = 0;
  virtual QString CellPicture(int /*row*/, int /*col*/) const { return QString(); }
  virtual void GoodsGridMouseUp(int /*row*/, int /*col*/) {}

  void SetRows(const QList<QStringList>& rows);
  // A new pick row from columns of the current rests row, selected; its index.
  int AddPickRow(const QList<QPair<int, int>>& fromTo);
  void StartShowing();
  void StopShowing();
  void done(int result) override;
  // The rests grid's sort as the settings keep it: the column (-1 none) and
  // "DESC" or "ASC".
  void SaveSort(const TSettingKey& column, const TSettingKey& order);
  void RestoreSort(const TSettingKey& column, const TSettingKey& order);
  bool eventFilter(QObject* watched, QEvent* event) override;

  QString appliedFilter_;
  QString barcodeFilter_;
  std::unique_ptr<TScanner> scanner_;
};

// Sends the rests query of a register and says how it went.
void SendRestsQuery(TUTM& utm, bool shop);
// The newest rests reply of a register waiting in the transport module, in
// its view (mode 0); without one the query is offered.
void OpenLastRests(TUTM& utm, bool shop);
// The rests view of register 1 or 2 on a rests reply the caller keeps.
void ShowRestsView(TUTM& utm, TNode* rests, bool shop);
