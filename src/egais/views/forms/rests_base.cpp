/*
 * Runs the dialog on which both rests views are built, and opens those views on rests replies from
 * the transport module. A scan, a typed code, a double click or Enter in the rests grid ends in
 * the derived view's GoodsGridDblClick, which acts on the current row, so the row is selected
 * first. Filtering goes through FillGrid, with the typed filter in appliedFilter_ and a repeated
 * barcode in barcodeFilter_. StartShowing creates the scanner and the closing in done releases it
 * through FormClose. The rests tree is only borrowed, so the caller must keep it alive while the
 * dialog runs.
 */
#include "egais/views/forms/rests_base.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/dbase.h"
#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/forms/settings_forms.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/views/forms/utm_productinfo.h"
#include "egais/views/forms/utm_restshop.h"
#include "egais/views/forms/utm_restsinfo.h"
#include "egais/views/forms/utm_rest.h"
#include "egais/marks.h"
#include "egais/views/rests_view.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/forms/sheet_export_forms.h"
#include "services/forms/ui_utils.h"
#include "services/input_value.h"
#include "services/scanner.h"
#include "utm/utm_int.h"

namespace {

// The hex values in these two comments are in blue-green-red order: 0xE3F8FF is blue 227, green
// 248, red 255.
const QColor kPickedBrush(255, 248, 227);  // 0xE3F8FF
const QColor kCurrentFont(0, 64, 128);      // 0x804000
constexpr int kButtonWidth = 18;

// The rests grid's cells: picked rows on their colour, pictures in place of
// flags, the product card's button in the name column; the pick grid's rows
// of the current product bold.
class TRestsDelegate : public QStyledItemDelegate {
 public:
  TRestsDelegate(QTableWidget* grid, std::function<bool(int)> highlight, std::function<bool(int)> bold,
                 std::function<QString(int, int)> picture, bool nameButton)
      : QStyledItemDelegate(grid),
        grid_(grid),
        highlight_(std::move(highlight)),
        bold_(std::move(bold)),
        picture_(std::move(picture)),
        nameButton_(nameButton) {}

  // The item is drawn by the style from an adjusted copy of the option, then the picture and the
  // button are painted over it using the untouched option.rect. The callbacks are asked again at
  // each painting, so a change in what they depend on shows only after the viewport is updated.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool focused = grid_->currentIndex() == index;
    // The pick colour gives way on the current cell and on selected cells, so that the cursor
    // stays visible on picked rows.
    if (highlight_ && !focused && !(opt.state & QStyle::State_Selected) && highlight_(index.row()))
      opt.backgroundBrush = kPickedBrush;
    if (bold_ && bold_(index.row())) {
      opt.font.setBold(true);
      opt.palette.setColor(QPalette::Text, kCurrentFont);
      // Selected text takes a lighter shade, since the dark blue would be hard to read on a
      // selection background.
      opt.palette.setColor(QPalette::HighlightedText, kCurrentFont.lighter(250));
    }
    // A picture column shows its picture, never its text.
    QString picture;
    // Row -1 asks about the column as a whole. The text is cleared even if the row has no picture,
    // so a raw flag value does not show through.
    if (picture_ && picture_(-1, index.column()) == u"*") {
      picture = picture_(index.row(), index.column());
      opt.text.clear();
    }
    // Shortens the text area by the width of the button, so a long name is cut before it instead
    // of running under it.
    if (nameButton_ && index.column() == 0) opt.rect.setRight(opt.rect.right() - kButtonWidth);
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    if (!picture.isEmpty()) {
      const QPixmap& pix = GetCachedPicture(picture);
      const QRect r = option.rect;
      painter->drawPixmap(r.x() + (r.width() - pix.width()) / 2, r.y() + (r.height() - pix.height()) / 2, pix);
    }
    if (nameButton_ && index.column() == 0) {
      QStyleOptionButton b;
      // QRect::right() is the last pixel inside the cell, hence the +1: with right() at 299 the
      // button covers x 282 to 299, exactly 18 pixels. The hit test in eventFilter uses the same
      // bounds, so change both together.
      b.rect = QRect(option.rect.right() - kButtonWidth + 1, option.rect.y(), kButtonWidth, option.rect.height());
      b.text = QStringLiteral("…");
      b.state = QStyle::State_Enabled | QStyle::State_Raised;
      QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter);
    }
  }

 private:
  QTableWidget* grid_;
  std::function<bool(int)> highlight_, bold_;
  std::function<QString(int, int)> picture_;
  bool nameButton_;
};

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& picture, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  LoadPictureFromResource(b, picture);
  b->setToolTip(hint);
  return b;
}

}  // namespace

// Builds the widgets, then the painting and the signals. The lambdas call virtual methods of the
// derived view, so they must not run before its constructor has finished; painting and user input
// come later than that.
TFormRestsBase::TFormRestsBase(const QString& name, const QStringList& goodsTitles, const QStringList& pickTitles,
                               QWidget* parent)
    : QDialog(parent) {
  setObjectName(name);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(1100, 640);
  auto* l = new QVBoxLayout(this);
  TopRow = new QHBoxLayout;
  edFastChoice = new QLineEdit(this);
  edFastChoice->setObjectName(QStringLiteral("edFastChoice"));
  edFastChoice->setPlaceholderText(QStringLiteral("Отбор"));
  edFastChoice->setMinimumWidth(220);
  sbClearFilter = MakeToolButton(this, "sbClearFilter", QStringLiteral("red_x"), QString());
  btnBarCode = MakeToolButton(this, "btnBarCode", QStringLiteral("barcode1"), QString());
  btnBC_set = MakeToolButton(this, "btnBC_set", QStringLiteral("tools"), QString());
  Label13 = new QLabel(this);
  Label13->setObjectName(QStringLiteral("Label13"));
  TopRow->addWidget(edFastChoice);
  TopRow->addWidget(sbClearFilter);
  TopRow->addWidget(btnBarCode);
  TopRow->addWidget(btnBC_set);
  TopRow->addWidget(Label13);
  TopRow->addStretch(1);
  l->addLayout(TopRow);

  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  GoodsGrid = MakeStringGrid(Splitter1, "GoodsGrid", goodsTitles);
  PodborPanel = new QWidget(Splitter1);
  PodborPanel->setObjectName(QStringLiteral("PodborPanel"));
  auto* pl = new QVBoxLayout(PodborPanel);
  pl->setContentsMargins(0, 0, 0, 0);
  PodborGrid = MakeStringGrid(PodborPanel, "PodborGrid", pickTitles);
  pl->addWidget(PodborGrid);
  Splitter1->addWidget(GoodsGrid);
  Splitter1->addWidget(PodborPanel);
  Splitter1->setStretchFactor(0, 3);
  Splitter1->setStretchFactor(1, 1);
  l->addWidget(Splitter1, 1);

  auto* bottom = new QHBoxLayout;
  btnRest = MakeNamedButton(this, "btnRest", QString());
  btnExcel = MakeNamedButton(this, "btnExcel", QStringLiteral("Excel"));
  btnInput = MakeNamedButton(this, "btnInput", QStringLiteral("В документ"));
  btnClose = MakeNamedButton(this, "btnClose", QStringLiteral("Закрыть"));
  // Enter in the filter field also reaches the dialog, and an auto-default button would be pressed
  // by it. With this off, Enter only applies the filter and does not close the window.
  for (QPushButton* b : {btnRest, btnExcel, btnInput, btnClose}) b->setAutoDefault(false);
  bottom->addWidget(btnRest);
  bottom->addWidget(btnExcel);
  bottom->addStretch(1);
  bottom->addWidget(btnInput);
  bottom->addWidget(btnClose);
  l->addLayout(bottom);

  // Each delegate is a child of its grid, which deletes it; setItemDelegate itself takes no
  // ownership.
  GoodsGrid->setItemDelegate(new TRestsDelegate(
      GoodsGrid, [this](int r) { return RestRowPicked(r); }, nullptr,
      [this](int r, int c) { return CellPicture(r, c); }, true));
  PodborGrid->setItemDelegate(
      new TRestsDelegate(PodborGrid, nullptr, [this](int r) { return PickRowCurrent(r); }, nullptr, false));
  connect(GoodsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int col) { ClickGridTitle(GoodsGrid, true, col); });
  connect(GoodsGrid, &QTableWidget::cellDoubleClicked, this, [this](int, int col) {
    // Column 0 carries the product card button, so a double click there does not pick.
    if (col != 0) GoodsGridDblClick();
  });
  // The look of each grid depends on the other's current row, so a move in one repaints the other.
  connect(GoodsGrid, &QTableWidget::currentCellChanged, this, [this] { PodborGrid->viewport()->update(); });
  connect(PodborGrid, &QTableWidget::cellDoubleClicked, this, [this] { PodborGridDblClick(); });
  connect(PodborGrid, &QTableWidget::currentCellChanged, this, [this] { GoodsGrid->viewport()->update(); });
  GoodsGrid->installEventFilter(this);
  // Mouse events of a table go to its viewport and key events to the table itself, so the rests
  // grid needs the filter on both.
  GoodsGrid->viewport()->installEventFilter(this);
  PodborGrid->installEventFilter(this);
  edFastChoice->installEventFilter(this);
  connect(edFastChoice, &QLineEdit::returnPressed, this, &TFormRestsBase::ApplyFastFilter);
  connect(sbClearFilter, &QToolButton::clicked, this, &TFormRestsBase::sbClearFilterClick);
  connect(btnBarCode, &QToolButton::clicked, this, &TFormRestsBase::btnBarCodeClick);
  connect(btnBC_set, &QToolButton::clicked, this, &TFormRestsBase::btnBC_setClick);
  connect(btnRest, &QPushButton::clicked, this, &TFormRestsBase::btnRestClick);
  connect(btnExcel, &QPushButton::clicked, this, &TFormRestsBase::btnExcelClick);
  connect(btnInput, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Comes after resize, so that a remembered size can replace the 1100 by 640 default.
  TSettingsForms::LoadFormSize(this);
}

TFormRestsBase::~TFormRestsBase() = default;

QString TFormRestsBase::Cell(QTableWidget* grid, int row, int col) const {
  const QTableWidgetItem* item = grid->item(row, col);
  // A cell that was never given an item, or a row of -1, reads as empty text, so callers need no
  // check of their own.
  return item ? item->text() : QString();
}

void TFormRestsBase::SetCell(QTableWidget* grid, int row, int col, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row, col))
    item->setText(text);
  else
    grid->setItem(row, col, new QTableWidgetItem(text));
}

// Replaces the whole content. Old items go with the row count of 0, and the sort marks are reset
// because the new rows come in the caller's order. Rows shorter than the grid leave cells without
// an item, and surplus values are dropped.
void TFormRestsBase::SetRows(const QList<QStringList>& rows) {
  GoodsGrid->setUpdatesEnabled(false);
  GoodsGrid->setRowCount(0);
  ResetGridSortMarks(GoodsGrid);
  GoodsGrid->setRowCount(rows.size());
  for (int r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size() && c < GoodsGrid->columnCount(); ++c)
      GoodsGrid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
  GoodsGrid->setUpdatesEnabled(true);
  // The cursor goes to column 1 or further right, past the name column with its button.
  if (!rows.isEmpty()) GoodsGrid->setCurrentCell(0, qMax(1, GoodsGrid->currentColumn()));
}

int TFormRestsBase::AddPickRow(const QList<QPair<int, int>>& fromTo) {
  const int cur = GoodsGrid->currentRow();
  const int row = PodborGrid->rowCount();
  PodborGrid->insertRow(row);
  // Every cell gets an item first, so columns not named in fromTo are empty but present. A pair
  // {3, 0} then copies rests column 3 into pick column 0.
  for (int c = 0; c < PodborGrid->columnCount(); ++c) PodborGrid->setItem(row, c, new QTableWidgetItem);
  for (const auto& [from, to] : fromTo) SetCell(PodborGrid, row, to, Cell(GoodsGrid, cur, from));
  PodborGrid->setCurrentCell(row, 0);
  return row;
}

// Called when the view is shown. Taking the present text as the applied filter keeps
// edFastChoiceExit from asking about a text the user has not changed.
void TFormRestsBase::StartShowing() {
  appliedFilter_ = edFastChoice->text();
  barcodeFilter_.clear();
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { ScanCode(code); });
}

void TFormRestsBase::StopShowing() { scanner_.reset(); }

// Accept and reject both end here, so FormClose runs for either result, while the dialog is still
// open, and the scanner stops calling into it.
void TFormRestsBase::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TFormRestsBase::SaveSort(const TSettingKey& column, const TSettingKey& order) {
  const int sortColumn = GridSortColumn(GoodsGrid);
  // An unsorted grid leaves the stored column and order as they were.
  if (sortColumn < 0) return;
  TSettings::SetInt(column, sortColumn);
  TSettings::SetValue(order, GridSortDescending(GoodsGrid) ? QStringLiteral("DESC") : QStringLiteral("ASC"));
}

void TFormRestsBase::RestoreSort(const TSettingKey& column, const TSettingKey& order) {
  const int sortColumn = TSettings::GetInt(column, -1);
  // The stored number may come from a grid with other columns; one out of range is ignored.
  if (sortColumn < 0 || sortColumn >= GoodsGrid->columnCount()) return;
  ClickGridTitle(GoodsGrid, true, sortColumn);
  // Descending order is reached by a second click on the same title, so the grid should come here
  // without sort marks, as SetRows leaves it.
  if (TSettings::GetValue(order) == u"DESC") ClickGridTitle(GoodsGrid, true, sortColumn);
  // Sorting moves the rows, so the cursor is put back on the first one.
  if (GoodsGrid->rowCount() > 0) GoodsGrid->setCurrentCell(0, 1);
}

bool TFormRestsBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == GoodsGrid || watched == PodborGrid)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == GoodsGrid)
        GoodsGridDblClick();
      else
        PodborGridDblClick();
      // The key ends here; otherwise the grid and then the dialog would handle Enter as well.
      return true;
    }
  }
  if (event->type() == QEvent::FocusOut && watched == edFastChoice) edFastChoiceExit();
  if (event->type() == QEvent::MouseButtonRelease && watched == GoodsGrid->viewport()) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const QModelIndex index = GoodsGrid->indexAt(pos);
    if (index.isValid()) {
      // Same 18 pixels as the painted button: with the cell's right at 299, x from 282 opens the
      // card, while 281 and less goes to GoodsGridMouseUp.
      if (index.column() == 0 && pos.x() > GoodsGrid->visualRect(index).right() - kButtonWidth) {
        GoodsGrid->setCurrentCell(index.row(), 0);
        GoodsGridButtonClick();
      } else {
        GoodsGridMouseUp(index.row(), index.column());
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormRestsBase::ScanCode(const QString& code) {
  if (code.isEmpty()) return;
  // An earlier scan may have cut the grid down to a few rows. The full list is restored before the
  // search, or other goods would be reported as missing.
  if (!barcodeFilter_.isEmpty()) {
    barcodeFilter_.clear();
    FillGrid();
  }
  QString alccode;
  // The length decides what the code is: 68 characters or more is a mark from which the alccode is
  // taken, exactly 19 is an alccode itself, and anything else, such as a 13-digit EAN, is looked
  // up as a barcode. A mark that yields no alccode also falls through to the barcode search.
  if (code.length() >= 68)
    alccode = GetMarkAlccode(code);
  else if (code.length() == 19)
    alccode = code;
  if (!alccode.isEmpty()) {
    // The first matching row is taken, even if the same alccode stands in several.
    for (int r = 0; r < GoodsGrid->rowCount(); ++r)
      if (BarcodeMatches(alccode, Cell(GoodsGrid, r, r1Alccode))) {
        GoodsGrid->setCurrentCell(r, 1);
        GoodsGridDblClick();
        return;
      }
    ShowMsgFmt(QStringLiteral("Товар с alccode %s не найден в остатках!"), alccode);
    return;
  }
  QList<int> found;
  for (int r = 0; r < GoodsGrid->rowCount(); ++r)
    if (Cell(GoodsGrid, r, BarcodeColumn()) == code) found << r;
  if (found.isEmpty()) {
    ShowMsgFmt(QStringLiteral("Товар с штрихкодом %s не найден в остатках!"), code);
  } else if (found.size() == 1) {
    GoodsGrid->setCurrentCell(found[0], 1);
    GoodsGridDblClick();
  } else {
    barcodeFilter_ = code;
    // Goes from the bottom up so that the row numbers in found stay valid. With 7 rows and found 2
    // and 5, rows 6, 4, 3, 1 and 0 are removed in turn, and each removal shifts only rows already
    // checked.
    for (int r = GoodsGrid->rowCount() - 1; r >= 0; --r)
      if (!found.contains(r)) GoodsGrid->removeRow(r);
    GoodsGrid->setCurrentCell(0, 1);
    ShowMsgFmt(QStringLiteral("Найдено несколько товаров с штрихкодом %s. Для возврата к полному списку нажмите "
                              "кнопку сброса отбора!"),
               code);
  }
}

// An empty entry does nothing, as ScanCode returns at once.
void TFormRestsBase::btnBarCodeClick() { ScanCode(InputText(QStringLiteral("Введите штрихкод или Alccode"), QString())); }

void TFormRestsBase::btnBC_setClick() { ShowScannerSetup(false, false); }

void TFormRestsBase::ApplyFastFilter() {
  const QString text = edFastChoice->text().toLower();
  edFastChoice->setText(text);
  // Must be set before setFocus below: leaving the field runs edFastChoiceExit, which would ask
  // about the new filter if the two texts still differed.
  appliedFilter_ = text;
  // A typed filter replaces the barcode selection, so FillGrid must not see both.
  barcodeFilter_.clear();
  FillGrid();
  GoodsGrid->setFocus();
}

// Runs whenever the field loses focus with a text not yet applied. Refusing puts the applied text
// back, so the field keeps showing what the grid is filtered by.
void TFormRestsBase::edFastChoiceExit() {
  if (edFastChoice->text() == appliedFilter_) return;
  if (AskYesNo(QStringLiteral("Установить новый фильтр?")))
    ApplyFastFilter();
  else
    edFastChoice->setText(appliedFilter_);
}

void TFormRestsBase::sbClearFilterClick() {
  edFastChoice->clear();
  ApplyFastFilter();
}

void TFormRestsBase::PodborGridDblClick() {
  const int row = PodborGrid->currentRow();
  if (row < 0 || row >= PodborGrid->rowCount()) return;
  double quantity = 0;
  if (!InputFloat(QStringLiteral("Измените количество"), quantity)) return;
  // Zero means the line is no longer wanted, while cancelling the entry leaves it unchanged.
  if (quantity == 0)
    PodborGrid->removeRow(row);
  else
    SetCell(PodborGrid, row, PickQuantityColumn(), RestsNumberText(quantity));
  // The pick colour of the rests rows may depend on the line just changed.
  GoodsGrid->viewport()->update();
}

// Finds the product node by the alccode of the current row, not by row number, because sorting and
// filtering break the match between grid rows and Products. The first position with that alccode
// is shown, for viewing only.
void TFormRestsBase::GoodsGridButtonClick() {
  const QString alccode = Cell(GoodsGrid, GoodsGrid->currentRow(), r1Alccode);
  if (alccode.isEmpty() || !Rests) return;
  TNode* products = Rests->FindNode(QStringLiteral("Products"));
  if (!products) return;
  for (const auto& position : products->Children) {
    TNode* product = position->FindNode(QStringLiteral("Product"));
    if (!product || product->GetValue(QStringLiteral("AlcCode")) != alccode) continue;
    TFormProductInfo* card = FormProductInfo();
    card->Node = product;
    card->EditMode = false;
    card->Utm = Utm;
    ExecDialog(*card);
    return;
  }
}

// Looks for a waiting reply of the other register and offers to open it beside the rests shown
// here. Without a reply, or if the user declines the one found, a new query is offered instead.
void TFormRestsBase::btnRestClick() {
  if (!Utm) return;
  const bool shop = OtherRegister();
  const QString which = shop ? QStringLiteral("второго") : QStringLiteral("первого");
  const QString number = shop ? QStringLiteral("2") : QStringLiteral("1");
  auto query = [this, shop] { SendRestsQuery(*Utm, shop); };
  std::unique_ptr<TNode> tree;
  if (Utm->FindLastRestsReply(tree, shop) < 0 || !tree) {
    if (AskYesNo(QStringLiteral("Нет остатков ") + which + QStringLiteral(" регистра ЕГАИС. Сделать запрос остатков?")))
      query();
    return;
  }
  // The node belongs to tree and is valid only until this method returns.
  TNode* found = tree->FindNode(shop ? QStringLiteral("Document/ReplyRestsShop_v2")
                                     : QStringLiteral("Document/ReplyRests_v2"));
  const QString date = FormatXmlDateTime(found ? found->GetValue(QStringLiteral("RestsDate")) : QString());
  if (AskYesNo(QStringLiteral("Обнаружены остатки ") + which + QStringLiteral(" регистра по состоянию на ") + date +
               QStringLiteral(". Использовать эти остатки?"))) {
    // The rests of register 1 go first and those of register 2 second, so the argument order
    // depends on which register this view shows.
    shop ? ShowEgaisRests(*Utm, this, Rests, found) : ShowEgaisRests(*Utm, this, found, Rests);
  } else if (AskYesNo(QStringLiteral("Сделать запрос текущих остатков регистра ") + number + QStringLiteral("?"))) {
    query();
  }
}

// Success means only that the query was sent. The reply arrives later, which is why the user is
// told to repeat the operation.
void SendRestsQuery(TUTM& utm, bool shop) {
  if (shop ? utm.QueryRestsReg2() : utm.QueryRestsReg1())
    ShowMsg(QStringLiteral("Запрос отправлен. Результат запроса можно видеть на закладке Запросы в ЕГАИС. "
                           "Повторите операцию после получения ответа от ЕГАИС!"));
  else
    ShowMsg(QStringLiteral("Не удалось отправить запрос!"));
}

void OpenLastRests(TUTM& utm, bool shop) {
  std::unique_ptr<TNode> tree;
  if (utm.FindLastRestsReply(tree, shop) < 0 || !tree) {
    if (AskYesNo(QStringLiteral("Нет остатков ") + (shop ? QStringLiteral("второго") : QStringLiteral("первого")) +
                 QStringLiteral(" регистра ЕГАИС. Сделать запрос остатков?")))
      SendRestsQuery(utm, shop);
    return;
  }
  TNode* rests = tree->FindNode(shop ? QStringLiteral("Document/ReplyRestsShop_v2") : QStringLiteral("Document/ReplyRests"));
  // Register 1 replies are accepted under either node name, the one without a version suffix being
  // tried first.
  if (!rests && !shop) rests = tree->FindNode(QStringLiteral("Document/ReplyRests_v2"));
  if (!rests) return;
  // A reply without positions is told as a message instead of opening an empty view.
  if (!rests->FindNode(QStringLiteral("Products")) || rests->FindNode(QStringLiteral("Products"))->Children.empty()) {
    ShowMsg(QStringLiteral("Остатков нет!"));
    return;
  }
  // The view gets a pointer into tree, which therefore has to live until the dialog has closed.
  ShowRestsView(utm, rests, shop);
}

void ShowRestsView(TUTM& utm, TNode* rests, bool shop) {
  // The cast gives both branches of the conditional a common type; the other form converts to the
  // base by itself.
  TFormRestsBase* view = shop ? static_cast<TFormRestsBase*>(FormRestShop()) : FormRestsInfo();
  view->Rests = rests;
  view->Mode = 0;
  view->Utm = &utm;
  ExecDialog(*view);
}

void TFormRestsBase::btnExcelClick() {
  // The derived view names the columns to export as numbers; the sheet takes the window title and
  // the rows now in the grid, so a filter narrows the export too.
  const QList<int> columns = ExportNumberColumns();
  ExportStringGridToSheet(GoodsGrid, windowTitle(), QSet<int>(columns.begin(), columns.end()), false);
}
