#pragma once
// TFormMerge (goods, producers, suppliers) and TFormMergePodr
// (subdivisions): the dialogs that name the duplicate and the item that
// stays. The rewrites themselves are refbooks/merge.
#include <QDialog>

#include "refbooks/merge.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TPodrList;

class TFormMerge : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMerge(QWidget* parent = nullptr);

  QLineEdit* EditOld;
  QLineEdit* EditNew;
  QPushButton* btnOk;
  QPushButton* Button4;

  TMergeKind MergeKind = MergeKindGoods;
  QString MergeOldId;  // the duplicate, removed
  QString MergeNewId;  // the item that stays

  void FormShow();
  void EditOldButtonClick();
  void EditNewButtonClick();
  // The checks of closing with OK; false keeps the dialog open.
  bool FormCloseQuery();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Opens the kind's chooser on id; on OK id and edit take the choice.
  void Choose(QString& id, QLineEdit* edit);
};

class TFormMergePodr : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMergePodr(QWidget* parent = nullptr);

  QLineEdit* Edit1;
  QComboBox* cbPodr;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  const TPodrList* MergePodrList = nullptr;  // row 0: the organisation itself
  QString MergeOldId;
  QString MergeNewId;  // empty: the organisation itself

  void FormShow();
  bool FormCloseQuery();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The duplicate's id in; each shows its dialog and, after OK and the
// warning, merges. True when the merge was carried out.
bool MergeGoods(const QString& goodsId);
bool MergeProizv(const QString& producerId);
bool MergePostav(const QString& supplierId);
bool MergePodr(const TPodrList& podrList, const QString& podrId);

// Gives the reference pages their merge.
void InstallMergeHooks();
