#pragma once
// TFormPrintMark: the marks EGAIS gave for unreadable ones, printed as
// replacement labels with the type name, series and number, a QR code of the
// mark and the mark text.
#include <QDialog>
#include <QList>
#include <QRect>
#include <functional>

#include "core/settings.h"

class QCheckBox;
class QPainter;
class QPushButton;
class QTableWidget;
class TNode;

inline constexpr TSettingKey kSettingMarkCompact{"SYSTEM", "MARK", "COMPACT"};
inline constexpr TSettingKey kSettingMarkA4{"SYSTEM", "MARK", "A4"};

// One label: its printed number (type-series number) and the mark.
struct TMarkLabel {
  QString Number, Mark;
};
// Where a label went, in device pixels.
struct TMarkLabelBox {
  int Page = 0;
  QRect Text, Qr, MarkText;  // MarkText empty for compact labels
};
// Draws the labels with p on a device of dpiX by dpiY dots per inch and
// pageSize pixels: a roll printer (roll) a label per page, else rows of
// labels across the page. newPage starts the next page.
QList<TMarkLabelBox> DrawMarkLabels(QPainter& p, int dpiX, int dpiY, const QSize& pageSize, bool roll, bool compact,
                                    const QList<TMarkLabel>& labels, const std::function<void()>& newPage);

class TFormPrintMark : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPrintMark(QWidget* parent = nullptr);
  ~TFormPrintMark() override;
  TNode* Node = nullptr;  // Document/ReplyBarcode; the caller's

  QTableWidget* Grid;
  QCheckBox *cbCompact, *cbNotA4;
  QPushButton *Button1, *Button2, *Button3, *Button4;

  void FormShow();
  // The labels of every row or of the current one, after the print dialog.
  void PrintMarks(bool all, bool compact);
  void Button3Click();
  // Stores the two check boxes (also when the window goes).
  void StoreSettings();
};

// The card made once, on a ReplyBarcode node the caller keeps.
void ShowPrintMark(QWidget* parent, TNode* reply);
