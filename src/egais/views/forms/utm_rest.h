#pragma once
// TFormRest: "Общие остатки ЕГАИС", the latest rests of both EGAIS registers
// side by side with the program's own stock, coloured where they disagree.
#include <QDialog>
#include <functional>
#include <memory>

#include "core/settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TNode;
class TScanner;
class TUTM;
struct TOrg;

inline constexpr TSettingKey kSettingRestSortColumn{"REST", "SORT", "COLUMN"};
inline constexpr TSettingKey kSettingRestSortOrder{"REST", "SORT", "ORDER"};

class TFormRest : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRest(TUTM& utm, QWidget* parent = nullptr);
  ~TFormRest() override;

  // The rests replies' elements; set by the opener, which keeps them.
  TNode* Reg1Rests = nullptr;  // ns:Document/ns:ReplyRests_v2
  TNode* Reg2Rests = nullptr;  // ns:Document/ns:ReplyRestsShop_v2

  // The correction of rests made from both replies in the document editor,
  // which lives above this floor; start-up installs it.
  static std::function<void(const TOrg& org, const QString& podrId, TNode* reg1, TNode* reg2)> OpenCorrection;

  void FormShow();
  void FormClose();
  void done(int r) override;

  void FillGrid(bool keepSort);
  void ApplyFilter();
  void FindCode(const QString& code);
  void cbSvodnoChange();
  void edFastChoiceExit();
  void sbClearFilterClick();
  void btnBarCodeClick();
  void btnExcelClick();
  void btnImportClick();
  void GoodsGridButtonClick();

  QTableWidget* GoodsGrid;
  QCheckBox *cbSvodno, *cbAllRest;
  QLineEdit* edFastChoice;
  QToolButton* sbClearFilter;
  QPushButton *btnBarCode, *btnBC_set, *btnExcel, *btnImport, *btnClose;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TUTM& utm_;
  bool Summary = false;
  int SortColumn = -1;
  bool SortDescending = false;
  QString FilterText;
  QString BarcodeFilter;
  std::unique_ptr<TScanner> Scanner;
  bool WasShown = false;
  bool filling_ = false;
  int producerWidth_ = 0;  // the detail width while summary mode widens it
};

// Opens the view over the two replies (either may be null), modally.
void ShowEgaisRests(TUTM& utm, QWidget* parent, TNode* reg1, TNode* reg2);
