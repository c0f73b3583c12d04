#pragma once
// TFormInputSearchInfo, the "Найти" dialog of the lists, and
// TFormInputSearchGridInfo, the one of the report and declaration grids.
#include <QDateTime>
#include <QDialog>

#include "refbooks/search.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

class TFormInputSearchInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormInputSearchInfo(QWidget* parent = nullptr);
  ~TFormInputSearchInfo() override;

  QComboBox* cbWhat;
  QComboBox* cbWhere;
  QComboBox* cbHow;
  QComboBox* cbPosition;
  QDateEdit* dtWhat;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  const TListQuery* SearchKey = nullptr;
  const TListQuery* LastSearchKey = nullptr;
  bool WasShown = false;
  QString SearchText;
  QDate SearchDate;

  // Shows the dialog for the list; False when cancelled.
  bool Ask(const TSearchAsk& ask, TSearchAnswer& answer);
  void ApplyFieldChoice();
  void cbWhatEditingDone();
  void done(int r) override;

 private:
  bool searchedLast_ = false;  // the last showing ended with "Найти"
  bool storedPlace_ = false;   // the window was put where it last stood
};

class TFormInputSearchGridInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormInputSearchGridInfo(QWidget* parent = nullptr);

  QComboBox* cbWhat;
  QComboBox* cbPosition;
  QCheckBox* CheckBox1;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  QString GridSearchText;
  int GridSearchPosition = 0;
  bool OnlySelectedColumns = false;

  void SetHasSelection(bool hasSelection);
  void SetPosition(int index);
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The dialogs of the run, created on first use.
TFormInputSearchInfo* FormInputSearchInfo();
TFormInputSearchGridInfo* FormInputSearchGridInfo();
// Makes the searches of the lists ask through TFormInputSearchInfo.
void InstallSearchDialogs();
