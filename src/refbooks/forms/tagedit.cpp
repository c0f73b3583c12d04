/*
 * Edits a price-tag layout in a window. The constructor spreads it over the page inputs and one
 * table row per object; ReadLayout parses and checks the lot in the other direction. Both the
 * preview and OK go through ReadLayout, so a layout with a wrong cell can be neither drawn nor
 * confirmed. The preview paints through the shared state of TTags, so opening the editor replaces
 * the goods rows and the layout held there.
 */
#include "refbooks/forms/tagedit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"

namespace {

// The column order is shared by the header labels, by the cells list in AddRow and by ReadLayout;
// a new column must be added in all of them before cCount.
enum TCol { cKind, cLeft, cTop, cWidth, cHeight, cText, cFont, cSize, cBold, cAlign, cVAlign, cCount };
// The position in this list is cast to TTagObject::Kind and back, so the words must follow the
// order of that enum.
const char* const kKinds[] = {"линия", "текст", "штрихкод"};
// Each list of words is paired by index with the flags after it: "справа" is 2, and kHFlags[2] is
// AlignRight.
const char* const kHAlign[] = {"слева", "по центру", "справа"};
const Qt::Alignment kHFlags[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
const char* const kVAlign[] = {"сверху", "по центру", "снизу"};
const Qt::Alignment kVFlags[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};

QSpinBox* Spin(QWidget* parent, int low, int high, int value) {
  auto* s = new QSpinBox(parent);
  // The range goes first because setValue clamps to the current one: under the default 0 to 99 a
  // height of 120 would become 99. A layout value outside the range is clamped as well, so 0
  // columns shows as 1.
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

// Exact comparison with -1 for an unknown word, so "Текст" with a capital is not accepted for
// "текст".
template <size_t N> int IndexOf(const char* const (&names)[N], const QString& text) {
  for (size_t i = 0; i < N; ++i)
    if (text == QString::fromUtf8(names[i])) return int(i);
  return -1;
}

}  // namespace

TFormTagEdit::TFormTagEdit(const TTagLayout& layout, QWidget* parent) : QDialog(parent), Result(layout) {
  setObjectName(QStringLiteral("FormTagEdit"));
  setWindowTitle(QStringLiteral("Макет ценника"));
  resize(1000, 600);
  auto* main = new QVBoxLayout(this);
  auto* page = new QHBoxLayout;
  cbOrientation = new QComboBox(this);
  cbOrientation->addItems({QStringLiteral("альбомная"), QStringLiteral("книжная")});
  cbOrientation->setCurrentIndex(layout.landscape ? 0 : 1);
  seMarginLeft = Spin(this, 0, 100, layout.marginLeft);
  seMarginTop = Spin(this, 0, 100, layout.marginTop);
  seMarginRight = Spin(this, 0, 100, layout.marginRight);
  seMarginBottom = Spin(this, 0, 100, layout.marginBottom);
  // The minimum of 1 matters beyond the input itself, as UpdatePreview divides by the number of
  // columns.
  seColumns = Spin(this, 1, 20, layout.columns);
  seBandHeight = Spin(this, 1, 1200, layout.bandHeight);
  auto* f1 = new QFormLayout;
  f1->addRow(QStringLiteral("Лист A4"), cbOrientation);
  f1->addRow(QStringLiteral("Колонок"), seColumns);
  f1->addRow(QStringLiteral("Высота ценника"), seBandHeight);
  auto* f2 = new QFormLayout;
  f2->addRow(QStringLiteral("Поле слева, мм"), seMarginLeft);
  f2->addRow(QStringLiteral("Поле сверху, мм"), seMarginTop);
  f2->addRow(QStringLiteral("Поле справа, мм"), seMarginRight);
  f2->addRow(QStringLiteral("Поле снизу, мм"), seMarginBottom);
  page->addLayout(f1);
  page->addLayout(f2);
  Preview = new QLabel(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->setAlignment(Qt::AlignCenter);
  Preview->setMinimumSize(300, 200);
  page->addWidget(Preview, 1);
  main->addLayout(page);

  Grid = new QTableWidget(0, cCount, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setHorizontalHeaderLabels({"Вид", "Слева", "Сверху", "Ширина", "Высота", "Текст", "Шрифт", "Размер",
                                   "Жирный", "По горизонтали", "По вертикали"});
  Grid->horizontalHeader()->setSectionResizeMode(cText, QHeaderView::Stretch);
  main->addWidget(Grid, 1);
  auto* buttons = new QHBoxLayout;
  btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
  btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  for (QPushButton* b : {btnAdd, btnDelete}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {btnOk, btnCancel}) buttons->addWidget(b);
  main->addLayout(buttons);

  filling_ = true;
  for (const TTagObject& o : layout.objects) AddRow(o);
  filling_ = false;

  // Connected after the inputs are filled, so opening the window draws the preview once, by the
  // call at the end, when the goods row is loaded.
  connect(btnAdd, &QPushButton::clicked, this, &TFormTagEdit::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TFormTagEdit::btnDeleteClick);
  connect(btnOk, &QPushButton::clicked, this, &TFormTagEdit::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Grid, &QTableWidget::cellChanged, this, [this] {
    if (!filling_) UpdatePreview();
  });
  for (QSpinBox* s : {seMarginLeft, seMarginTop, seMarginRight, seMarginBottom, seColumns, seBandHeight})
    connect(s, &QSpinBox::valueChanged, this, &TFormTagEdit::UpdatePreview);
  connect(cbOrientation, &QComboBox::currentIndexChanged, this, &TFormTagEdit::UpdatePreview);

  // The preview shows the first goods row.
  TTags::ClearGoods();
  const QString first = dm->GetFirstValue("SELECT id FROM goods ORDER BY id LIMIT 1", QString());
  // With no goods the query yields the empty default and no row is added.
  if (!first.isEmpty()) TTags::AddGoodsIds({first.toLongLong()});
  UpdatePreview();
}

void TFormTagEdit::AddRow(const TTagObject& o) {
  const int row = Grid->rowCount();
  Grid->insertRow(row);
  // Index 0 is the fallback, so an object without a matching flag shows as "слева" and "сверху".
  // AlignRight with AlignVCenter gives h = 2 and v = 1, that is "справа" and "по центру".
  int h = 0, v = 0;
  for (int i = 0; i < 3; ++i) {
    if (o.align & kHFlags[i]) h = i;
    if (o.align & kVFlags[i]) v = i;
  }
  const QStringList cells{QString::fromUtf8(kKinds[o.kind]), QString::number(o.left), QString::number(o.top),
                          QString::number(o.width), QString::number(o.height), o.text, o.font,
                          QString::number(o.size), o.bold ? QStringLiteral("да") : QStringLiteral("нет"),
                          QString::fromUtf8(kHAlign[h]), QString::fromUtf8(kVAlign[v])};
  for (int c = 0; c < cCount; ++c) Grid->setItem(row, c, new QTableWidgetItem(cells[c]));
}

bool TFormTagEdit::ReadLayout(TTagLayout& layout, QString& error) const {
  // Everything is gathered in a local layout and handed over at the end, so a failure in any row
  // leaves the caller's layout unchanged.
  TTagLayout l;
  l.landscape = cbOrientation->currentIndex() == 0;
  l.marginLeft = seMarginLeft->value();
  l.marginTop = seMarginTop->value();
  l.marginRight = seMarginRight->value();
  l.marginBottom = seMarginBottom->value();
  l.columns = seColumns->value();
  l.bandHeight = seBandHeight->value();
  for (int r = 0; r < Grid->rowCount(); ++r) {
    // A cell without an item reads as empty, which the word and number checks then reject.
    auto cell = [&](int c) { return Grid->item(r, c) ? Grid->item(r, c)->text().trimmed() : QString(); };
    // Accepts whole numbers within the given bounds, both ends included. The message counts rows
    // from 1: a width of -5 in the first row fails the 0 to 2000 check and is reported for row 1.
    auto number = [&](int c, int low, int high, int& value) {
      bool ok = false;
      value = cell(c).toInt(&ok);
      if (ok && value >= low && value <= high) return true;
      error = QStringLiteral("Строка %1: неверное число \"%2\"").arg(r + 1).arg(cell(c));
      return false;
    };
    TTagObject o;
    const int kind = IndexOf(kKinds, cell(cKind));
    const int h = IndexOf(kHAlign, cell(cAlign)), v = IndexOf(kVAlign, cell(cVAlign));
    if (kind < 0 || h < 0 || v < 0) {
      error = QStringLiteral("Строка %1: неверный вид или выравнивание").arg(r + 1);
      return false;
    }
    o.kind = TTagObject::Kind(kind);
    o.align = kHFlags[h] | kVFlags[v];
    if (!number(cLeft, -2000, 2000, o.left) || !number(cTop, -2000, 2000, o.top) ||
        !number(cWidth, 0, 2000, o.width) || !number(cHeight, 0, 2000, o.height) || !number(cSize, 1, 200, o.size))
      return false;
    o.text = Grid->item(r, cText) ? Grid->item(r, cText)->text() : QString();  // blanks kept
    // An empty font cell keeps the font a new TTagObject starts with.
    if (!cell(cFont).isEmpty()) o.font = cell(cFont);
    // Anything but exactly "да" means not bold, with no error shown.
    o.bold = cell(cBold) == QStringLiteral("да");
    l.objects << o;
  }
  layout = l;
  return true;
}

void TFormTagEdit::btnAddClick() {
  TTagObject o;
  o.width = 100;
  o.height = 20;
  o.text = QStringLiteral("[Наименование]");
  // No explicit redraw is needed: each setItem in AddRow emits cellChanged. ReadLayout rejects the
  // row while cells are missing, and the last one set brings the new object into the preview.
  AddRow(o);
  Grid->setCurrentCell(Grid->rowCount() - 1, cText);
}

void TFormTagEdit::btnDeleteClick() {
  const int row = Grid->currentRow();
  // The current row is -1 when no cell is current.
  if (row < 0) return;
  Grid->removeRow(row);
  // Removing a row does not emit cellChanged, so the preview has to be refreshed here.
  UpdatePreview();
}

void TFormTagEdit::btnOkClick() {
  QString error;
  // A wrong cell keeps the window open and Result as it was.
  if (!ReadLayout(Result, error)) {
    ShowErrorMsg(error);
    return;
  }
  accept();
}

void TFormTagEdit::UpdatePreview() {
  TTagLayout layout;
  QString error;
  if (!ReadLayout(layout, error)) {
    // The reason takes the place of the picture until the cell is corrected.
    Preview->setText(error);
    return;
  }
  // Margins are in millimetres and are converted to 1/96 inch, at 25.4 mm to the inch: 10 mm on
  // both sides takes about 75.6 units off the page width, and the columns share the rest.
  const double width = (layout.PageWidth() - (layout.marginLeft + layout.marginRight) * 96 / 25.4) / layout.columns;
  // Drawn at one and a half times the size, so a height of 120 gives 180 pixels. qMax keeps at
  // least one pixel when the margins use up the width, as QPainter cannot paint on an empty image.
  QImage image(qMax(1, int(width * 1.5)), qMax(1, int(layout.bandHeight * 1.5)), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The block ends the painter before the image is turned into a pixmap.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(1.5, 1.5);
    // PaintTag gets only a painter and a point, so the layout and the current row must be set in
    // TTags beforehand.
    TTags::SetLayout(layout);
    TTags::First();
    TTags::PaintTag(painter, QPointF(0, 0));
  }
  Preview->setPixmap(QPixmap::fromImage(image));
}

bool EditTagLayout(TTagLayout& layout, QWidget* parent) {
  TFormTagEdit form(layout, parent);
  if (ExecDialog(form) != QDialog::Accepted) return false;
  // Copied on acceptance only, so cancelling leaves the caller's layout alone.
  layout = form.Result;
  return true;
}
