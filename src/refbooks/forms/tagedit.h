#pragma once
// The small editor of a price-tag layout: the page values, a table of the
// tag's objects and a preview of one tag from the first goods row.
#include <QDialog>

#include "refbooks/tags.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TFormTagEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTagEdit(const TTagLayout& layout, QWidget* parent = nullptr);

  QComboBox* cbOrientation;
  QSpinBox* seMarginLeft;
  QSpinBox* seMarginTop;
  QSpinBox* seMarginRight;
  QSpinBox* seMarginBottom;
  QSpinBox* seColumns;
  QSpinBox* seBandHeight;
  QTableWidget* Grid;
  QPushButton* btnAdd;
  QPushButton* btnDelete;
  QLabel* Preview;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // The layout as the window shows it; false with the reason when a cell is wrong.
  bool ReadLayout(TTagLayout& layout, QString& error) const;
  void btnAddClick();
  void btnDeleteClick();
  void btnOkClick();
  void UpdatePreview();

  TTagLayout Result;

 private:
  void AddRow(const TTagObject& object);
  bool filling_ = false;
};

// Edits the layout in the window; true when it was confirmed with "ОК".
bool EditTagLayout(TTagLayout& layout, QWidget* parent);
