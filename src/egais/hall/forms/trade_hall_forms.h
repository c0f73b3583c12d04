#pragma once
// What the EGAIS document forms (transfers, trading-hall write-offs of both
// versions, charge-ons, re-grading, fixation, the discrepancy act, the
// return waybill) share: their skeleton, with the header and tool rows each
// declares as a table, the lines grid and the product panel, the common
// close, save and send handling; the line search with its messages, the
// goods chooser by barcode and the product card.
#include <QAbstractItemView>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/forms/highlight.h"
#include "core/forms/ui_qt.h"
#include "egais/hall/acs_egais.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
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

// One item of a document form's header, tool or closing rows, laid out left
// to right by TTradeHallForm::AddRows: a field after its caption (an edit, a
// date, a pick list), a caption alone, a push or tool button, a stretch or a
// spacing, or the start of the next row. The closing buttons get the
// skeleton's handling: "ОК" accepts (saves), "Отправить" saves and marks the
// document to be sent, "Закрыть" rejects.
struct TFormItem {
  enum TKind { fiEdit, fiDate, fiCombo, fiLabel, fiButton, fiTool, fiOk, fiSend, fiClose, fiStretch, fiSpacing, fiRow };
  TKind Kind = fiStretch;
  const char* Name = nullptr;
  QString Text;       // a field's caption (empty: none); a button's or a caption's text
  int Width = 0;      // a field's fixed width (an edit without one stretches); a spacing's
  QString Hint;       // a button's tip
  QString Glyph;      // a button's picture
  QStringList Items;  // a pick list's
  std::function<void(QWidget*)> Keep;  // where the form keeps the widget
};

// The skeleton of the EGAIS document forms. It lays out the rows a form
// declares as tables of TFormItem, the lines grid and the product panel,
// tracks the user's changes and runs the common life: FormShow at each
// showing (a document that is gone raises, the error is shown and the form
// does not open); OK saves and stays open on failure; "Отправить" does the
// same and sets SendOnClose; closing otherwise after a change asks
// "Сохранить изменения?"; FormClose at every closing; the geometry kept once
// shown. Enter in the tracked fields moves the focus on.
class TTradeHallForm : public QDialog {
  Q_OBJECT
 public:
  ~TTradeHallForm() override;
  bool ReadOnly() const { return readOnly_; }
  virtual void FormShow() = 0;
  // Checks and stores; False with the messages shown.
  virtual bool Save() = 0;
  void done(int r) override;
  // "Отправить": OK with the send flag set.
  void btnSendClick();

  // ---- Read by the opener after OK.
  bool SendOnClose = false;

 protected:
  explicit TTradeHallForm(QWidget* parent) : QDialog(parent) {}
  virtual void FormClose() = 0;
  virtual bool HasChanges() const { return modified_ || gridChanged_; }
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

  // ---- The tables of rows: items and where they go.
  void AddRows(QVBoxLayout* root, const QList<TFormItem>& items);
  static TFormItem FieldEdit(const char* name, const QString& caption, int width, QLineEdit*& keep);
  static TFormItem FieldDate(const char* name, const QString& caption, QDateEdit*& keep);
  static TFormItem FieldCombo(const char* name, const QString& caption, const QStringList& items, QComboBox*& keep);
  static TFormItem Caption(const QString& text, const char* name = nullptr, QLabel** keep = nullptr);
  static TFormItem Button(const char* name, const QString& text, QPushButton*& keep, const QString& hint = {},
                          const QString& glyph = {});
  static TFormItem Tool(const char* name, const QString& text, QToolButton*& keep, const QString& hint,
                        const QString& glyph = {});
  static TFormItem OkButton(QPushButton*& keep);
  static TFormItem SendButton(QPushButton*& keep);
  static TFormItem CloseButton(const char* name, QPushButton*& keep);
  static TFormItem Stretch();
  static TFormItem Spacing(int width);
  static TFormItem NextRow();
  // "Не указан номер!" or "Не указана дата!" with the focus on the field;
  // True when both are given.
  static bool CheckNumberAndDate(QLineEdit* number, QDateEdit* date);
  // The product panel under the lines (PanelInfo): producer, INN, KPP, kind,
  // alcohol, alccode and, with a seventh edit, capacity.
  QFrame* AddProductPanel(QVBoxLayout* root, const QList<QLineEdit**>& edits);
  // The user's changes: typing into an edit, a date changed, the lines'
  // cells edited outside a fill; Enter in each field moves the focus on
  // unless moveOnEnter is off.
  void TrackChanges(const QList<QWidget*>& fields, QTableWidget* grid, bool moveOnEnter = true);
  // The lines replaced, a change of the user's only outside a fill.
  void SetLines(QTableWidget* grid, const TAcsRows& rows, int columns, const QList<int>& readOnlyColumns);
  // The start of every showing: no send asked, nothing searched, the form
  // open, writable until the document says otherwise, the lines empty and
  // filled without counting as changes.
  void BeginShow(QTableWidget* grid);
  // The end: the first line current (column col), nothing changed yet.
  void EndShow(QTableWidget* grid, int col);
  // The fields and lines as readOnly_ says, editing the lines with editing
  // when they may be.
  void ApplyReadOnly(const QList<QWidget*>& fields, QTableWidget* grid, QAbstractItemView::EditTriggers editing);
  // The product panel of the grid's current line when the line changed (or
  // force) and the form is open; True with the line's card.
  bool ShowLineProduct(QTableWidget* grid, int alccodeColumn, const QList<QLineEdit*>& edits, bool force,
                       std::unique_ptr<TNode>& card);

  // "Найти" (fromStart) and "Найти ниже" over the lines and columns SetFind
  // names (FindLine); LineFound follows.
  void SetFind(QTableWidget* grid, const QList<int>& textColumns, const QList<int>& codeColumns, int homeColumn = 1,
               bool quoted = true);
  void FindInLines(bool fromStart);
  virtual void LineFound() {}
  // The current line without its kind or capacity takes them from card
  // (a scanned line learns them so).
  void CompleteLine(QTableWidget* grid, int kindColumn, int capacityColumn, const TNode& card);
  // The alccode (and mark) of a scanned or typed code, the goods chooser
  // deciding between the goods of a barcode, and the product's name (its
  // alccode when none is known); False for a read-only document or no product.
  bool ScannedProduct(const QString& code, TUTM* utm, QString& alccode, QString& mark, QString& name) const;

  bool readOnly_ = false, shown_ = false;
  bool modified_ = false, gridChanged_ = false, filling_ = false, closed_ = true;
  QString findText_;
  int infoRow_ = -1;

 private:
  QTableWidget* findGrid_ = nullptr;
  QList<int> findTextColumns_, findCodeColumns_;
  int findHome_ = 1;
  bool findQuoted_ = true;
};

// Runs the document form modally over utm for the document id (empty: a
// new one): True after OK, with the stored id and the send flag.
template <class TForm>
bool RunDocumentForm(TForm* form, TUTM* utm, QString& id, bool& send) {
  form->Utm = utm;
  form->Id = id;
  const bool ok = ExecDialog(*form) == QDialog::Accepted;
  if (ok) id = form->Id;
  send = ok && form->SendOnClose;
  return ok;
}

// The numbers of the lines from row from on, in column.
void RenumberLines(QTableWidget* grid, int column, int from);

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
// taking the rest; rows selected whole, one at a time.
QTableWidget* MakeLinesGrid(QWidget* parent, const QStringList& titles, const QList<int>& widths, int stretchColumn);
// The text of a cell, empty where the cell has no item.
QString CellOf(const QTableWidget* grid, int row, int col);
// Gives grid the "qr-code" picture in pictureColumn of every line whose
// keyColumn holds text (a line with marks).
void ShowMarkPictures(QTableWidget* grid, int pictureColumn, int keyColumn);
// The grid's cells, columns cells to a row; rows replaced by rows, the
// readOnlyColumns not editable.
TAcsRows GridRows(const QTableWidget* grid, int columns);
// With append the rows go after those the grid holds.
void SetGridRows(QTableWidget* grid, const TAcsRows& rows, int columns, const QList<int>& readOnlyColumns,
                 bool append = false);

// "Найти" (fromStart) asks for the text; "Найти ниже" goes on with text,
// offering to start again from the top. text keeps what was found.
// Going back to the top makes homeColumn of the first line current; the
// messages quote the text unless told not to.
void FindLine(QTableWidget* grid, QString& text, bool fromStart, const QList<int>& textColumns,
              const QList<int>& codeColumns, int homeColumn = 1, bool quoted = true);

// The product panel of the trading-hall forms: producer, INN, KPP, kind,
// alcohol, alccode and capacity of alccode's stored card, as many as edits
// holds; all cleared when there is no card. True with the card.
bool ShowProductPanel(const QString& alccode, const QList<QLineEdit*>& edits, std::unique_ptr<TNode>& card);
// The panel's edits from card, as many as edits holds.
void ShowProductValues(const TNode& card, const QList<QLineEdit*>& edits);

// The goods chooser for a barcode that several goods carry, limited to it
// and to the goods with rests of the client's organisation and subdivision.
TChooseAlccode ChooseAlccodeOfGoods(TUTM* utm);
// The stored card of alccode in the product card window; nothing without one.
void OpenStoredProductCard(TUTM* utm, const QString& alccode);
