/*
 * Shows the marks of a reply node in a table and prints them as labels. FormShow copies the node
 * into the table once; printing and searching then work from the table text alone. PrintMarks
 * turns rows into labels, lets the user pick a printer and hands them to DrawMarkLabels, which
 * does the layout and reports where each part went. One form is kept between calls, so Node has to
 * be set and FormShow run before each showing.
 */
#include "egais/marks/forms/printmark.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "core/forms/misc_forms.h"
#include "core/forms/print_file.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "core/ref_codes.h"
#include "egais/cheques/forms/egais_slip.h"
#include "services/slip_paint.h"
#include "egais/marks/forms/querymark.h"
#include "egais/cheques/forms/egais_slip.h"
#include "egais/marks/forms/querymark.h"
#include "services/forms/hint.h"
#include "services/input_value.h"

// Moves a cursor (x, y) over the page. The painter must already be active on the first page:
// newPage is called only between labels, never before the first one. One box is returned per
// label, in the order of labels.
QList<TMarkLabelBox> DrawMarkLabels(QPainter& p, int dpiX, int dpiY, const QSize& pageSize, bool roll, bool compact,
                                    const QList<TMarkLabel>& labels, const std::function<void()>& newPage) {
  QList<TMarkLabelBox> boxes;
  // These widths are plain device pixels and do not grow with the resolution; only the QR code is
  // scaled by dpi. A roll label takes the full printable width.
  const int w = roll ? pageSize.width() : compact ? 500 : 800;
  int x = roll ? 0 : 100, y = 0, page = 0, firstHeight = -1;
  QFont font = SlipFont(compact ? 6 : 8);
  p.setFont(font);
  const int l = p.fontMetrics().height();
  const double mm = compact ? 20.0 : 35.0;
  // Millimetres to dots, for each axis apart because a device may have different resolutions
  // across and down. At 300 dpi a 20 mm code is 300 * 20 / 25.4 = 236.2, so 236 dots.
  const int sx = int(std::lround(dpiX * mm / 25.4)), sy = int(std::lround(dpiY * mm / 25.4));
  for (qsizetype i = 0; i < labels.size(); ++i) {
    const TMarkLabel& label = labels[i];
    if (roll && i > 0) {
      newPage();
      ++page;
      y = 0;
    }
    TMarkLabelBox box;
    box.Page = page;
    // Relies on the fixed form "type-series number" with a three-character type: "101-123 456789"
    // gives type "101" and the printed part "123 456789".
    const QString name = GetMarkTypeName(label.Number.left(3));
    const QString number = label.Number.mid(4);
    p.setPen(Qt::black);
    // A type without a known name prints its whole number, type code included, in the compact
    // layout as well, since nothing else on the label would tell the type.
    if (name.isEmpty()) {
      box.Text = QRect(x, y, w, l);
      p.drawText(box.Text, Qt::AlignCenter, label.Number);
    } else if (compact) {
      box.Text = QRect(x, y, w, l);
      p.drawText(box.Text, Qt::AlignCenter, number);
    } else {
      const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
      // The name may wrap, so its height is measured first; the number line, and after it the QR
      // code, start right below the lines really used.
      const QRect measured = p.boundingRect(QRect(x, y, w, 10 * l), flags, name);
      const QRect nameRect(x, y, w, measured.height());
      p.drawText(nameRect, flags, name);
      const QRect numberRect(x, nameRect.bottom() + 1, w, l);
      p.drawText(numberRect, Qt::AlignCenter, number);
      box.Text = nameRect.united(numberRect);
    }
    // Centred in the label: with w = 500 and sx = 236 the code starts 132 pixels from the left
    // edge.
    box.Qr = QRect(x + (w - sx) / 2, box.Text.bottom() + 1 + (compact ? 2 : 10), sx, sy);
    DrawQrCode(p, box.Qr, label.Mark);
    p.setBrush(Qt::white);
    int bottom = box.Qr.bottom();
    if (!compact) {
      box.MarkText = QRect(x, box.Qr.bottom() + 1, w, 5 * l);
      // Wraps at any character, because the mark text need not contain a space to break at.
      p.drawText(box.MarkText, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, label.Mark);
      bottom = box.MarkText.bottom();
    }
    boxes.append(box);
    if (roll) continue;
    // The height of the first label plus a gap of 10 serves as the estimate for every later row
    // when the page break is decided.
    if (firstHeight < 0) firstHeight = bottom - y + 1 + 10;
    x += w + 100;
    // Wraps unless another label and its right margin fit. With w = 800 on a page 2300 wide, x
    // goes 100, 1000, 1900; 1900 + 900 exceeds 2300, so a row holds two labels.
    if (pageSize.width() < x + w + 100) {
      x = 100;
      y = bottom + 1 + 10;
      // Breaks early, keeping 500 pixels in reserve below the estimated row. The test for a
      // following label prevents a blank last page.
      if (pageSize.height() < y + firstHeight + 500 && i + 1 < labels.size()) {
        newPage();
        ++page;
        y = 0;
      }
    }
  }
  return boxes;
}

TFormPrintMark::TFormPrintMark(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormPrintMark"));
  setWindowTitle(QStringLiteral("Информация о марках"));
  auto* root = new QVBoxLayout(this);
  Grid = new QTableWidget(0, 2, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels({QStringLiteral("Серия и номер марки"), QStringLiteral("Марка")});
  Grid->setColumnWidth(0, 150);
  Grid->setColumnWidth(1, 636);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->verticalHeader()->hide();
  Grid->setWordWrap(false);
  root->addWidget(Grid, 1);
  auto* panel = new QHBoxLayout;
  cbCompact = new QCheckBox(QStringLiteral("Компактная марка"), this);
  cbCompact->setObjectName(QStringLiteral("cbCompact"));
  cbNotA4 = new QCheckBox(QStringLiteral("Рулонный принтер"), this);
  cbNotA4->setObjectName(QStringLiteral("cbNotA4"));
  panel->addWidget(cbCompact);
  panel->addWidget(cbNotA4);
  panel->addStretch(1);
  Button1 = MakeNamedButton(this, "Button1", QStringLiteral("Печать"));
  Button4 = MakeNamedButton(this, "Button4", QStringLiteral("Печать всех"));
  Button3 = MakeNamedButton(this, "Button3", QStringLiteral("Найти"));
  Button2 = MakeNamedButton(this, "Button2", QStringLiteral("Закрыть"));
  for (QPushButton* b : {Button1, Button4, Button3, Button2}) panel->addWidget(b);
  root->addLayout(panel);
  connect(Button1, &QPushButton::clicked, this, [this] { PrintMarks(false, cbCompact->isChecked()); });
  connect(Button4, &QPushButton::clicked, this, [this] { PrintMarks(true, cbCompact->isChecked()); });
  connect(Button3, &QPushButton::clicked, this, &TFormPrintMark::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  cbCompact->setChecked(TSettings::GetBool(kSettingMarkCompact, false));
  // Until the labels have a setting of their own they follow the cheque printer.
  const QString a4 = TSettings::GetValue(kSettingMarkA4);
  // The box means the opposite of the stored flag: A4 = "1" leaves it unticked. With neither
  // setting stored both defaults are false, so the roll printer is ticked.
  cbNotA4->setChecked(a4.isEmpty() ? !TSettings::GetBool(kSettingChequeA4, false) : !TSettings::GetBool(kSettingMarkA4, false));
  resize(840, 420);
}

// An exception leaving a destructor would end the program, so a failed save is dropped here.
TFormPrintMark::~TFormPrintMark() {
  try {
    StoreSettings();
  } catch (...) {  // the database may be gone at the program's end
  }
}

// After the first call the A4 value of the labels is no longer empty, so the constructor stops
// taking it from the cheque printer.
void TFormPrintMark::StoreSettings() {
  TSettings::SetValue(kSettingMarkCompact, cbCompact->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  TSettings::SetValue(kSettingMarkA4, cbNotA4->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
}

// Without a node or its "Marks" child the table just stays empty.
void TFormPrintMark::FormShow() {
  Grid->setRowCount(0);
  TNode* marks = Node ? Node->FindNode(QStringLiteral("Marks")) : nullptr;
  if (!marks) return;
  QList<TNode*> list;
  for (TNodeIterator it = marks->GetIterator(QStringLiteral("Mark")); it.Next();) list.append(it.Current());
  // Rows run backwards through the nodes, the last mark first. Column 0 is built in the same form
  // as MarkNumberFromBarcode returns, which the text search in Button3Click depends on.
  for (qsizetype i = list.size() - 1; i >= 0; --i) {
    const TNode* m = list[i];
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    Grid->setItem(row, 0,
                  new QTableWidgetItem(m->GetValue(QStringLiteral("Type")) + QLatin1Char('-') +
                                       m->GetValue(QStringLiteral("Rank")) + QLatin1Char(' ') +
                                       m->GetValue(QStringLiteral("Number"))));
    Grid->setItem(row, 1, new QTableWidgetItem(m->GetValue(QStringLiteral("Barcode"))));
  }
  if (Grid->rowCount() > 0) Grid->setCurrentCell(0, 0);
}

void TFormPrintMark::PrintMarks(bool all, bool compact) {
  QList<TMarkLabel> labels;
  auto label = [this](int row) {
    return TMarkLabel{Grid->item(row, 0)->text(), Grid->item(row, 1)->text()};
  };
  if (all) {
    for (int row = 0; row < Grid->rowCount(); ++row) labels.append(label(row));
  } else if (Grid->currentRow() >= 0) {
    labels.append(label(Grid->currentRow()));
  }
  // Nothing to print, such as no current row, ends here before the print dialog opens.
  if (labels.isEmpty()) return;
  ShowHintPage(16, false);
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (ExecDialog(dialog) != QDialog::Accepted) return;
  PaintToPrinter(printer, [&](QPrinter* printer) {
    QPainter p;
    if (!p.begin(printer)) {
      ShowMsg(QStringLiteral("Не удалось начать печать!"));
      return;
    }
    // The inner printer hides the outer one: size and resolution must come from the device really
    // painted on. The paint rectangle leaves out the margins.
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    DrawMarkLabels(p, printer->logicalDpiX(), printer->logicalDpiY(), page.size(), cbNotA4->isChecked(), compact,
                   labels, [printer] { printer->newPage(); });
    p.end();
  });
}

// Selects the row whose number equals the one built from the scanned barcode; the comparison is
// exact, including the dash and the space.
void TFormPrintMark::Button3Click() {
  const QString text = InputText(QStringLiteral("Сканируйте штрих-код в верхней части марки"), QString());
  const QString key = MarkNumberFromBarcode(text);
  if (key.isEmpty()) {
    ShowMsg(QStringLiteral("Значение ") + text + QStringLiteral("не является корректным номером марки!"));
    return;
  }
  for (int row = 0; row < Grid->rowCount(); ++row)
    if (Grid->item(row, 0)->text() == key) {
      Grid->setCurrentCell(row, 0);
      return;
    }
  ShowMsg(QStringLiteral("Марка с таким номером не найдена!"));
}

// The QPointer turns null when the parent destroys the form, and the next call then builds a new
// one. While the form lives, parent is ignored. Node is cleared at the end because the reply
// belongs to the caller and may not outlast the call.
void ShowPrintMark(QWidget* parent, TNode* reply) {
  static QPointer<TFormPrintMark> form;
  if (!form) form = new TFormPrintMark(parent);
  form->Node = reply;
  form->FormShow();
  ExecDialog(*form);
  form->StoreSettings();
  form->Node = nullptr;
}
