#pragma once
// The organisation chooser and the new-organisation dialog.
#include <QDialog>
#include <functional>

#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"

class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

class TQueryModel;

class TFormOrgChoice : public QDialog {
  Q_OBJECT
 public:
  explicit TFormOrgChoice(QWidget* parent = nullptr);
  ~TFormOrgChoice() override;
  QString SelectedOrgId;  // preset with the current organisation; the chosen one after OK

  QTableView* dbgOrg;
  QWidget* pnFastChoice;
  QLineEdit* edFastChoice;
  QPushButton* btnSelect;
  QPushButton* btnCreate;
  QPushButton* btnDelete;
  QPushButton* btnCancel;

  void FormShow();
  void btnSelectClick();
  void btnCreateClick();
  void btnDeleteClick();
  void edFastChoiceEnter();
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TListQuery& sqOrg;
  TQueryModel* model_;
  bool HasRow() const;
};

class TFormOrgCreate : public QDialog {
  Q_OBJECT
 public:
  explicit TFormOrgCreate(QWidget* parent = nullptr);
  bool ExitOnCancel = false;  // Cancel offers to end the program
  TOrg Org;                   // the new organisation after OK (ID empty: none)

  QLineEdit* edName;
  QLineEdit* edINN;
  QLineEdit* edKPP;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  int exec() override;
  void done(int r) override;
  void FormShow();
  // Tests may play the user here in place of the modal loop.
  static inline std::function<int(TFormOrgCreate&)> Play;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
