#pragma once
// What the producer and supplier choosers share: the list with its fast
// search, choosing, sorting by a title click and the hidden-or-shown filter
// box. TFormProizvChoice and TFormPostavChoice add their own cards.
#include <QDialog>
#include <memory>

#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TQueryModel;

class TFormKontrChoice : public QDialog {
  Q_OBJECT
 public:
  // table: "proizv" or "postav"; mainList: the main window's list of the kind.
  TFormKontrChoice(const QString& table, TListQuery& mainList, QWidget* parent);
  ~TFormKontrChoice() override;

  QTableView* DBGrid1;
  QLineEdit* edFastChoice;
  QPushButton* btnChoose;
  QPushButton* btnAdd;
  QPushButton* btnCancel;
  QPushButton* btnEdit;
  QPushButton* btnFind;
  QGroupBox* gbFilter;
  QLineEdit* edName;
  QLineEdit* edINN;
  QLineEdit* edKPP;
  QPushButton* btnApplyFilter;
  QPushButton* btnRemoveFilter;
  std::unique_ptr<TListQuery> Query;
  TQueryModel* Model;

  TKontr Kontr;  // the current choice in (ID may be empty), the chosen row after OK
  bool FilterOn = false;

  void FormShow();
  void edFastChoiceEnter();
  void btnFindClick();
  void DBGrid1TitleClick(int column);
  void ApplyFilter();
  void RemoveFilter();
  virtual void btnAddClick() = 0;
  virtual void btnEditClick() = 0;
  void done(int r) override;
  // Puts the grid on the list's current row.
  void ShowCurrentRow();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool Search(const QString& text);
  QString table_;
  QString baseCaption_;
  QString notChosen_;
};
