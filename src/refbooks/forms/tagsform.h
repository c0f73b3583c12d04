#pragma once
// "Печать ценников": price tags of all goods, a period's receipts or chosen
// goods and groups, and the tag layouts of table maket.
#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class TFormTags : public QDialog {
  Q_OBJECT
 public:
  explicit TFormTags(QWidget* parent = nullptr);

  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QRadioButton* rbAllGoods;
  QRadioButton* rbPeriod;
  QRadioButton* rbGoods;
  QDateEdit* DateEdit1;
  QDateEdit* DateEdit2;
  QListWidget* lbGoods;
  QPushButton* btnAdd;
  QPushButton* btnAddGroup;
  QPushButton* btnDelete;
  QComboBox* cbTagVid;
  QTableWidget* GridMaket;
  QPushButton* btnShowReport;
  QPushButton* btnEditReport;
  QPushButton* btnCopyReport;
  QPushButton* btnReportFromFile;
  QPushButton* btnDeleteReport;
  QPushButton* btnReportToFile;
  QPushButton* Button1;  // "Закрыть"
  QPushButton* Button2;  // "Печать"

  // One item of lbGoods: a goods row or a goods group.
  struct TChosen {
    QString goodsId, groupId, name;
  };
  QList<TChosen> Chosen;  // item i of lbGoods

  void FormShow();
  void rbAllGoodsChange();
  void LoadLayouts();
  void btnAddClick();
  void btnAddGroupClick();
  void btnDeleteClick();
  void Button2Click();
  void btnShowReportClick();
  void btnEditReportClick();
  void btnCopyReportClick();
  void btnReportFromFileClick();
  void btnDeleteReportClick();
  void btnReportToFileClick();
  // The goods ids the print takes from the chosen items, in order.
  QList<qint64> ChosenGoodsIds() const;
  // The distinct goods received from date1 to date2, both days included.
  static QList<qint64> PeriodGoodsIds(const QDate& date1, const QDate& date2);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The selected layout's id, 0 when no row is selected.
  int SelectedLayoutId() const;
  QString SelectedLayoutName() const;
  // Asks "Наименование макета" and refuses a name in use; empty when cancelled or refused.
  QString AskNewLayoutName();
};

// Opens the window (the goods page's "Ценники").
void ShowFormTags(QWidget* parent);
