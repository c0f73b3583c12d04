/*
 * Collects unreadable marks as rows of type, series and number, typed or taken from the barcode
 * that can still be read, and sends them as one query. Type name and type code mirror each other:
 * an edit of one rewrites the other through GridValidateEntry, and filling_ stops the code's own
 * writes from starting that again. Sending checks all rows first and closes the dialog only on
 * success. Leaving with unsent rows goes through a question in FormCloseQuery.
 */
#include "egais/marks/forms/querymark.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/forms/misc_forms.h"
#include "core/misc.h"
#include "core/ref_codes.h"
#include "services/input_value.h"
#include "services/program_settings.h"
#include "services/show_messages.h"
#include "utm/utm_int.h"

namespace {

// The pick list of the mark type names in column 0.
class TMarkTypeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The box is editable, so a name outside the list can be typed too. It is filled anew for each
  // edit.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    for (int i = 0; i < MarkTypeNames.Count(); ++i) box->addItem(MarkTypeNames.At(i));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
  }
  // Writing through the model makes the table emit cellChanged, which is how a picked name reaches
  // GridValidateEntry and gets its code.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};

// A cell that was never filled has no item at all, as in rows from Button4Click; it counts as
// empty text.
QString Cell(QTableWidget* g, int row, int col) {
  const QTableWidgetItem* item = g->item(row, col);
  return item ? item->text() : QString();
}

}  // namespace

// Cuts by position: three characters of type, one skipped, three of series, then the number, nine
// characters long when the text starts with "1" and eight otherwise. "1010123456789012" gives
// "101-123 456789012". Other code relies on this exact form, by comparing it as text or cutting it
// at fixed places.
QString MarkNumberFromBarcode(const QString& text) {
  if (text.size() < 10) return QString();
  const int len = text.startsWith(QLatin1Char('1')) ? 9 : 8;
  return text.left(3) + QLatin1Char('-') + text.mid(4, 3) + QLatin1Char(' ') + text.mid(7, len);
}

TFormQueryMark::TFormQueryMark(TUTM& utm, QWidget* parent) : QDialog(parent), utm_(utm) {
  setObjectName(QStringLiteral("FormQueryMark"));
  setWindowTitle(QStringLiteral("Запрос нечитаемых марок в ЕГАИС"));
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("Удалить строку"));
  Button3 = MakeNamedButton(this, "Button3", QStringLiteral("Сканировать марку"));
  Button4 = MakeNamedButton(this, "Button4", QStringLiteral("Добавить строку"));
  for (QPushButton* b : {Button4, Button2, Button3}) top->addWidget(b);
  top->addStretch(1);
  auto* help = new QToolButton(this);
  help->setObjectName(QStringLiteral("btnHelp"));
  help->setText(QStringLiteral("?"));
  help->setToolTip(QStringLiteral("Информация"));
  top->addWidget(help);
  // The help button is a QToolButton, which this QPushButton pointer cannot hold; the member stays
  // null and must not be dereferenced.
  btnHelp = nullptr;
  root->addLayout(top);
  Grid = new QTableWidget(0, 4, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels({QStringLiteral("Тип марки"), QStringLiteral("Код типа марки"),
                                   QStringLiteral("Серия"), QStringLiteral("Номер")});
  const int widths[] = {446, 110, 80, 150};
  for (int c = 0; c < 4; ++c) Grid->setColumnWidth(c, widths[c]);
  Grid->verticalHeader()->hide();
  // Limited to the type name column; the other columns keep the standard editor.
  Grid->setItemDelegateForColumn(0, new TMarkTypeDelegate(Grid));
  Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  root->addWidget(Grid, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  Button1 = MakeNamedButton(this, "Button1", QStringLiteral("Запросить"));
  bottom->addWidget(Button1);
  root->addLayout(bottom);
  connect(Button1, &QPushButton::clicked, this, &TFormQueryMark::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFormQueryMark::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TFormQueryMark::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TFormQueryMark::Button4Click);
  connect(help, &QToolButton::clicked, this, &TFormQueryMark::btnHelpClick);
  connect(Grid, &QTableWidget::cellChanged, this, &TFormQueryMark::GridValidateEntry);
  resize(830, 400);
}

// Drops the rows and the reply id of an earlier use, so a stale id cannot be taken for a new
// answer.
void TFormQueryMark::FormShow() {
  Grid->setRowCount(0);
  ReplyId.clear();
}

// The new row gets no items; Cell and the checks in Button1Click cope with that.
void TFormQueryMark::Button4Click() {
  const int row = Grid->rowCount();
  Grid->insertRow(row);
  Grid->setCurrentCell(row, 0);
  Grid->setFocus();
}

// The current row is -1 when nothing is selected. The question counts rows from one, as the
// messages of Button1Click do.
void TFormQueryMark::Button2Click() {
  const int row = Grid->currentRow();
  if (row < 0 || row >= Grid->rowCount()) return;
  if (AskYesNo(Format(QStringLiteral("Удалить строку № %d?"), {row + 1}))) Grid->removeRow(row);
}

void TFormQueryMark::Button3Click() {
  const QString text = InputText(QStringLiteral("Сканируйте штрих-код в верхней части марки"), QString());
  // Null text ends quietly, while text that is present but too short gets the message below.
  if (text.isNull()) return;
  const QString number = MarkNumberFromBarcode(text);
  if (number.isEmpty()) {
    ShowMsg(QStringLiteral("Значение ") + text + QStringLiteral("не является корректным номером марки!"));
    return;
  }
  const int row = Grid->rowCount();
  // Each setItem emits cellChanged; with the flag up, the barcode's own values are not
  // recalculated from one another.
  filling_ = true;
  Grid->insertRow(row);
  Grid->setItem(row, 0, new QTableWidgetItem(GetMarkTypeName(text.left(3))));
  Grid->setItem(row, 1, new QTableWidgetItem(text.left(3)));
  Grid->setItem(row, 2, new QTableWidgetItem(text.mid(4, 3)));
  // Skips the eight characters of "101-123 ", so the length rule for the number stays in
  // MarkNumberFromBarcode alone.
  Grid->setItem(row, 3, new QTableWidgetItem(number.mid(8)));
  filling_ = false;
}

// The signal arrives inside setItem, so without filling_ the two columns would keep rewriting each
// other. Clearing a cell leaves its partner as it was.
void TFormQueryMark::GridValidateEntry(int row, int col) {
  if (filling_ || (col != 0 && col != 1)) return;
  const QString value = Cell(Grid, row, col);
  if (value.isEmpty()) return;
  filling_ = true;
  if (col == 0)
    Grid->setItem(row, 1, new QTableWidgetItem(GetMarkTypeCode(value)));
  else
    Grid->setItem(row, 0, new QTableWidgetItem(GetMarkTypeName(value)));
  filling_ = false;
}

// Stops at the first row that fails and names it; nothing is sent until all rows pass. A type code
// counts as valid when it has a name.
void TFormQueryMark::Button1Click() {
  if (Grid->rowCount() == 0) {
    ShowMsg(QStringLiteral("Не указаны марки!"));
    return;
  }
  QStringList lines;
  for (int row = 0; row < Grid->rowCount(); ++row) {
    const QString code = Cell(Grid, row, 1), series = Cell(Grid, row, 2), number = Cell(Grid, row, 3);
    if (GetMarkTypeName(code).isEmpty()) {
      ShowMsgFmt(QStringLiteral("В строке %d неверно указан код типа марки!"), row + 1);
      return;
    }
    if (series.size() != 3) {
      ShowMsgFmt(QStringLiteral("В строке %d неверно указана серия марки!"), row + 1);
      return;
    }
    if (number.size() > 9) {
      ShowMsgFmt(QStringLiteral("В строке %d неверно указан номер марки!"), row + 1);
      return;
    }
    // The query line has no space between series and number, unlike the printed form: "101", "123"
    // and "456789012" become "101-123456789012".
    lines << code.left(3) + QLatin1Char('-') + series.left(3) + number.left(9);
  }
  ClearMessages();
  QString replyId;
  if (utm_.SendQueryBarcode(lines, replyId)) {
    // Stored before accept, so the id is ready when the dialog's caller continues. A failed send
    // leaves the dialog open with its rows.
    ReplyId = replyId;
    accept();
  } else {
    ShowMessages(QString());
  }
}

void TFormQueryMark::btnHelpClick() {
  const QString url = HelpSiteUrl() + QStringLiteral("/marks");
  const QUrl u(url);
  // A settings value: only a web page is opened.
  if (u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https")) ShellOpen(url);
}

// Reads result(), so it gives the right answer only after done has set it. An accepted dialog
// closes without a question.
bool TFormQueryMark::FormCloseQuery() {
  if (result() == Accepted || Grid->rowCount() == 0) return true;
  return AskYesNo(QStringLiteral("Закрыть форму без запроса (данные не сохранятся)?"));
}

// The result is set ahead of the question because FormCloseQuery depends on it. When the user
// declines, the base call is skipped and the dialog stays open.
void TFormQueryMark::done(int r) {
  setResult(r);
  if (!FormCloseQuery()) return;
  QDialog::done(r);
}
