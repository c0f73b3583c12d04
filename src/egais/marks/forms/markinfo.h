#pragma once
// The marks of one form-2 registration: TFormMarkInfo lists those of an
// incoming waybill position box by box and serves its mark check;
// TFormRestBCode lists those EGAIS reports as left on a form-2 id. Both
// find a scanned mark in their list and change no document.
#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TNode;
class TScanner;

class TFormMarkInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMarkInfo(QWidget* parent = nullptr);
  ~TFormMarkInfo() override;

  // Set by the opener before FormShow; none owned.
  const TNode* WaybillPosition = nullptr;
  int Mode = 0;                          // 2: marks found are recorded in CheckedMarks
  QStringList* CheckedMarks = nullptr;   // the position's marks found so far
  QString BoxNumber;                     // the box to select; emptied at closing

  void FormShow();
  void FormClose();
  void done(int r) override;
  // The marks of box (all of them for an empty box) into the table.
  void ShowMarks(const QString& box);
  void FindScannedMark(const QString& text);

  QTreeWidget* TaraTree;
  QSplitter* Splitter;
  QTableWidget* Grid;
  QPushButton* ButtonClose;

 private:
  void AddBoxNodes(QTreeWidgetItem* parent, const TNode* element);
  void TaraTreeChange();

  std::unique_ptr<TScanner> scanner_;
  bool shown_ = false;
};

class TFormRestBCode : public QDialog {
  Q_OBJECT
 public:
  explicit TFormRestBCode(QWidget* parent = nullptr);
  ~TFormRestBCode() override;

  // ns:Document/ns:ReplyRestBCode of the reply; set by the opener, not owned.
  const TNode* RestBCodeReply = nullptr;

  void FormShow();
  void FormClose();
  void done(int r) override;
  void FindScannedMark(const QString& text);
  void btnExcelClick();

  QLineEdit* Edit1;
  QTableWidget* Grid;
  QPushButton *ButtonClose, *btnExcel;

 private:
  std::unique_ptr<TScanner> scanner_;
};

// Opens the mark view of a waybill position; with mode 2 the marks scanned
// in it are added to checked.
void ShowPositionMarks(QWidget* parent, const TNode* position, int mode, QStringList& checked,
                       const QString& boxNumber);
