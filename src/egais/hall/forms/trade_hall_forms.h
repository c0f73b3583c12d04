#pragma once
// What the trading-hall document forms (transfer, charge-on, re-grading)
// share: their header, lines grid and product panel pieces, the line search
// with its messages, the goods chooser by barcode and the product card.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "egais/hall/acs_egais.h"

class QDateEdit;
class QEvent;
class QShowEvent;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QTableWidget;
class QToolButton;
class QWidget;
class TNode;
class TUTM;

// What a document form opened from the page gives back: OK, the saved
// document and whether the user asked to send it at once.
struct TEgaisFormResult {
  bool Ok = false;
  QString Id;
  bool SendNow = false;
};

// The life of a trading-hall document form: FormShow at each showing (a
// document that is gone raises, the error is shown and the form does not
// open); OK saves and stays open on failure; closing otherwise after a
// change asks "Сохранить изменения?"; FormClose at every closing; the
// geometry kept once shown. Enter in the fields it filters moves the focus on.
class TTradeHallForm : public QDialog {
  Q_OBJECT
 public:
  ~TTradeHallForm() override;
  bool ReadOnly() const { return readOnly_; }
  virtual void FormShow() = 0;
  // Checks and stores; False with the messages shown.
  virtual bool Save() = 0;
  void done(int r) override;

 protected:
  explicit TTradeHallForm(QWidget* parent) : QDialog(parent) {}
  virtual void FormClose() = 0;
  virtual bool HasChanges() const = 0;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

  bool readOnly_ = false, shown_ = false;
};

// A caption and its named edit added to row; width 0 stretches it.
QLineEdit* AddHeaderEdit(QWidget* parent, QHBoxLayout* row, const char* name, const QString& caption, int width);
QDateEdit* MakeDateEdit(QWidget* parent, const char* name);
QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& hint);
// A read-only edit of the product panel with its caption at row, col.
QLineEdit* AddInfoEdit(QGridLayout* l, QWidget* parent, const char* name, const QString& caption, int row, int col,
                       int span = 1);
// The producer, INN, KPP and alccode edits wide enough for their values.
void FitInfoEdits(QLineEdit* producer, QLineEdit* inn, QLineEdit* kpp, QLineEdit* alccode);

// A lines grid: titles, the widths of the first columns, stretchColumn
// taking the rest; rows selected whole.
QTableWidget* MakeLinesGrid(QWidget* parent, const QStringList& titles, const QList<int>& widths, int stretchColumn);
// The text of a cell, empty where the cell has no item.
QString CellOf(const QTableWidget* grid, int row, int col);
// Gives grid the "qr-code" picture in pictureColumn of every line whose
// keyColumn holds text (a line with marks).
void ShowMarkPictures(QTableWidget* grid, int pictureColumn, int keyColumn);
// The grid's cells, columns cells to a row; rows replaced by rows, the
// readOnlyColumns not editable.
TAcsRows GridRows(const QTableWidget* grid, int columns);
void SetGridRows(QTableWidget* grid, const TAcsRows& rows, int columns, const QList<int>& readOnlyColumns);

// "Найти" (fromStart) asks for the text; "Найти ниже" goes on with text,
// offering to start again from the top. text keeps what was found.
void FindLine(QTableWidget* grid, QString& text, bool fromStart, const QList<int>& textColumns,
              const QList<int>& codeColumns);

// The product panel of the trading-hall forms: producer, INN, KPP, kind,
// alcohol, alccode and capacity of alccode's stored card, as many as edits
// holds; all cleared when there is no card. True with the card.
bool ShowProductPanel(const QString& alccode, const QList<QLineEdit*>& edits, std::unique_ptr<TNode>& card);

// The goods chooser for a barcode that several goods carry, limited to it
// and to the goods with rests of the client's organisation and subdivision.
TChooseAlccode ChooseAlccodeOfGoods(TUTM* utm);
// The stored card of alccode in the product card window; nothing without one.
void OpenStoredProductCard(TUTM* utm, const QString& alccode);
