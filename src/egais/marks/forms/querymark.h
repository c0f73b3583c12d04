#pragma once
// TFormQueryMark: excise marks whose code cannot be read, each given by its
// type, series and number, asked of EGAIS in one query.
#include <QDialog>

class QPushButton;
class QTableWidget;
class TUTM;

class TFormQueryMark : public QDialog {
  Q_OBJECT
 public:
  explicit TFormQueryMark(TUTM& utm, QWidget* parent = nullptr);
  QString ReplyId;  // the query's replyId after a send

  QTableWidget* Grid;
  QPushButton *Button1, *Button2, *Button3, *Button4, *btnHelp;

  void FormShow();
  void Button4Click();
  void Button2Click();
  void Button3Click();
  void Button1Click();
  void btnHelpClick();
  // After an edit of the type name or code: the other one follows.
  void GridValidateEntry(int row, int col);
  bool FormCloseQuery();

 protected:
  void done(int result) override;

 private:
  TUTM& utm_;
  bool filling_ = false;
};

// The printed number of a mark's top barcode (type-series number), or empty
// when the text is too short to be one.
QString MarkNumberFromBarcode(const QString& text);
