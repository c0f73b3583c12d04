#pragma once
// TFormAwr_settings: "Настройки списания из 2 регистра", the settings of the
// two write-off forms and the list of marks sold at the cash desk that no
// write-off has reported yet. OpenMode 1 (the trading hall's write-off)
// shows every page, 2 (the marking write-off) only the import and the list.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QWidget;
class TUTM;

class TFormAwr_settings : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAwr_settings(QWidget* parent = nullptr);

  // ---- Set by the opener.
  int OpenMode = 1;
  TUTM* Utm = nullptr;  // organisation and subdivision of the list
  bool BottlesLoaded = false;

  QTabWidget* PageControl;
  QWidget *tsOtbor, *tsSale, *tsImport, *tsBottles, *tsCorrect;
  QTableWidget *Grid1, *Grid2, *BottlesGrid;
  QPushButton *btnAdd1, *btnDel1, *btnAdd, *btnDel, *btnDelMark, *btnOk, *btnCancel, *btnBarCode;
  QRadioButton *rbAll, *rbOnly, *rbExcept, *rbMark, *rbAlcocode, *rbToday, *rbYesterday, *rbPeriod;
  QCheckBox *cbAskPrice, *cbImport, *cbUsePrice, *cbCorClean;
  QLineEdit* edDiv;
  QSpinBox *udKol, *udAlc, *udBar, *udKod, *udMarka, *udSum;

  void FormShow();
  void AddCodeRow(QTableWidget* grid);
  void DeleteCodeRow(QTableWidget* grid);
  void rbOnlyChange();
  void cbImportChange();
  void cbUsePriceChange();
  void PageControlChange();
  void btnDelMarkClick();
  // Checks and stores; False with the refusal shown.
  bool Save();

  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void LoadBottles();
};

// The one window of the program.
TFormAwr_settings* FormAwr_settings();
// Opens it modally in mode over the client's organisation.
void ShowAwrSettings(TUTM* utm, int mode);
