#pragma once
// TFormMarksList: "Список марок", the marks of one group of a TMarksList.
// Mode 0 finds a scanned mark, mode 5 adds scanned marks and deletes marks
// (in the caller's list at once: there is no undo), mode 6 lets the user
// choose one mark.
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;
class TMarksList;
class TMyStringList;
class TScanner;

class TFormMarksList : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMarksList(QWidget* parent = nullptr);
  ~TFormMarksList() override;

  enum { modeSearch = 0, modeAdd = 5, modeChoose = 6 };
  enum { colNo, colHidden, colMark, colCount };

  // Set by the opener.
  TMarksList* MarksList = nullptr;
  QString Key;
  int Mode = modeSearch;
  // The mark chosen by a double click in mode 6; empty otherwise.
  QString ChosenMark;

  // Fills the table from the group; raises for a key the list does not hold.
  void FormShow();
  // A scanned or typed text: found, or in mode 5 added.
  void AddScannedMark(const QString& text);
  void GridDblClick();
  void btnDeleteClick();
  void btnExcelClick();
  void btnBC_inputClick();

  QWidget* TopPanel;
  QPushButton *btnDelete, *btnBC_set, *btnBC_input, *btnOk, *btnExcel, *btnCancel;
  QLabel* Label13;
  QTableWidget* Grid;

  void done(int r) override;

 private:
  const TMyStringList* groupMarks_ = nullptr;
  std::unique_ptr<TScanner> scanner_;
  bool wasShown_ = false;
};

// Shows the group key of marks modally in mode; True when closed with "OK".
// In mode 6 chosen gets the mark picked (empty without a double click).
bool ShowMarksList(QWidget* parent, TMarksList& marks, const QString& key, int mode, QString* chosen = nullptr);
