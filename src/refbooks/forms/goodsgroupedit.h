#pragma once
// TFormGoodsGroupEdit, the goods-group editor, and TFormGroupChoice, the
// group chooser.
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;


class TFormGoodsGroupEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TFormGoodsGroupEdit(QWidget* parent = nullptr);

  QLineEdit* edName;
  QLineEdit* edCode;
  QLineEdit* edGroup;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  // Set by the caller: the group (empty = new) and a new group's parent.
  // After closing: the saved group's id (empty when cancelled) and name.
  QString GroupId, ParentId, ParentName, GroupName;

  void FormShow();
  void btnOkClick();
  void btnCancelClick();
  void edGroupButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override { btnCancelClick(); }
};

class TFormGroupChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TFormGroupChoice(QWidget* parent = nullptr);

  QTreeWidget* TreeView;
  QPushButton* btnChoose;
  QPushButton* btnAdd;

  QString GroupId;    // the preselection in, the choice out (empty: no group)
  QString GroupName;  // the chosen group's caption
  double LoadStamp = 0;

  void FormShow();
  void btnChooseClick();
  void btnAddClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
