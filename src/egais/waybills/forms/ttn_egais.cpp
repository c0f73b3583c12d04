/*
 * Shows a stored waybill in one reusable dialog and lets the user check its marks or count its
 * goods against scans. FormShow reads the row and its XML tree, fills the goods grid and collects
 * the waybill's marks. Scanner codes, typed codes, the marks window and the import file then add
 * to scannedMarks_, which is compared with docMarks_. Both sets are keyed by the text of the
 * 1-based goods row, the link between grid, positions_ and marks. checkState_ decides what a scan
 * means, and TTtnGridDelegate reads it back when painting. Closing runs through done, which saves
 * before FormClose drops the tree.
 */
#include "egais/waybills/forms/ttn_egais.h"

#include <QAction>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/datamodule.h"
#include "core/forms/query_model.h"
#include "core/imported_file.h"
#include "core/dbase.h"
#include "core/forms/misc_forms.h"
#include "egais/views/forms/product_card.h"
#include "egais/views/forms/utm_replycards.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/safe_file.h"
#include "egais/waybills/forms/utm_transportinfo.h"
#include "core/settings.h"
#include "core/sound.h"
#include "egais/egais_refs.h"
#include "egais/marks/forms/markinfo.h"
#include "egais/waybills/forms/ttnimpsettings.h"
#include "egais/marks.h"
#include "egais/waybills/ttn_marks_file.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "utm/nodes_utm.h"
#include "services/forms/sheet_export_forms.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/utm_int.h"

namespace {

using utmdoc::ChildrenNamed;
using utmdoc::ValueAt;

// Rows whose goods were counted: a pale yellow behind black text.
const QColor kCountedColor(255, 248, 227);

// The grid starts with no rows and as many columns as there are titles, so the title list fixes
// the column count. Cell editing is off; cell texts change through code alone.
QTableWidget* MakeGrid(QWidget* parent, const char* name, const QStringList& titles) {
  auto* g = new QTableWidget(0, int(titles.size()), parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setHorizontalHeaderLabels(titles);
  g->verticalHeader()->hide();
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

// The object name matters beyond debugging: SetButtonGlyphs in the constructor refers to these
// edits by name, so renaming one means changing that list too.
QLineEdit* MakeReadOnlyEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  return e;
}

// Takes the whole text or nothing: "12" gives 12, while "12.5", "12.000" and an empty text return
// false and leave value at 0.
bool WholeNumber(const QString& text, int& value) {
  bool ok = false;
  value = text.toInt(&ok);
  return ok;
}

}  // namespace

// Draws the counted goods rows and the mark pictures of both grids.
class TTtnGridDelegate : public QStyledItemDelegate {
 public:
  // The form is passed as QObject parent because setItemDelegate does not take ownership; the
  // delegate is freed with the form, so form_ stays valid for as long as the delegate lives.
  TTtnGridDelegate(TFormTTN_egais* form, bool boxes) : QStyledItemDelegate(form), form_(form), boxes_(boxes) {}

  // Works from the displayed texts of the row plus the form's check state. A change of state alone
  // does not touch the model, so the form must call Repaint to have the cells drawn again.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QAbstractItemModel* m = index.model();
    auto text = [&](int col) { return m->index(index.row(), col).data().toString(); };
    const bool checking = form_->CheckState() == 2;
    if (boxes_) {
      QStyledItemDelegate::paint(painter, option, index);
      if (index.column() == TFormTTN_egais::bcolPic)
        DrawCellPicture(painter, option.rect,
                    checking && text(TFormTTN_egais::bcolReal) != text(TFormTTN_egais::bcolCount)
                        ? QStringLiteral("qr-code_err")
                        : QStringLiteral("qr-code"));
      return;
    }
    using F = TFormTTN_egais;
    // The base class draws the background and selection first, then the picture goes on top. The
    // error picture appears only during a mark check, when the scanned count differs from the
    // waybill's count as text, for example "3" against "12".
    if (index.column() == F::colPic) {
      QStyledItemDelegate::paint(painter, option, index);
      if (form_->Version() >= 3 && text(F::colHasMarks) == QLatin1String("1"))
        DrawCellPicture(painter, option.rect,
                    checking && text(F::colMarksReal) != text(F::colMarks) ? QStringLiteral("qr-code_err")
                                                                           : QStringLiteral("qr-code"));
      return;
    }
    const QString counted = text(F::colGoodsReal);
    // Ordinary drawing is kept during a mark check, for rows with nothing counted and for the
    // selected row, whose highlight the yellow fill would cover. The counted cell must hold
    // exactly "0" to be taken as not counted, which is why FormShow writes that text.
    if (checking || counted == QLatin1String("0") || (option.state & QStyle::State_Selected)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    painter->fillRect(option.rect, kCountedColor);
    const QString quantity = text(F::colQuantity);
    QFont font = option.font;
    // With quantity 12, a count of 5 is drawn in plain red, 12 in bold black and 13 in plain
    // black. Bold depends on equal texts, red on the numbers, so a text that does not read as a
    // number is drawn black.
    font.setBold(counted == quantity);
    painter->setFont(font);
    double q = 0, c = 0;
    const bool shortOf = TryTextToFloat(quantity, q) && TryTextToFloat(counted, c) && q > c;
    painter->setPen(shortOf ? QColor(Qt::red) : QColor(Qt::black));
    DrawCellText(*painter, option.rect, index.data().toString(), int(Qt::AlignLeft | Qt::AlignVCenter));
    painter->restore();
  }

 private:
  TFormTTN_egais* form_;
  bool boxes_;
};

// Builds the widgets and connections once; nothing of a waybill is loaded here. FormShow must run
// before the dialog is executed, and it can run again for another Id on the same object.
TFormTTN_egais::TFormTTN_egais(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTTN_egais"));
  setWindowTitle(QStringLiteral("ТТН"));
  auto* root = new QVBoxLayout(this);

  auto* head = new QGridLayout;
  edShipper = MakeReadOnlyEdit(this, "edShipper");
  edBuyer = MakeReadOnlyEdit(this, "edBuyer");
  edTransport = MakeReadOnlyEdit(this, "edTransport");
  // The transport block in its card, read-only.
  connect(edTransport->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, this, [this] {
    // The tree is looked up at the moment of the click, because FormShow replaces it for another
    // waybill and FormClose sets wayBill_ to null. A pointer captured here would dangle.
    TNode* header = wayBill_ ? wayBill_->FindNode(QStringLiteral("Header")) : nullptr;
    if (TNode* transport = header ? header->FindNode(QStringLiteral("Transport")) : nullptr)
      ShowTransportInfo(this, transport, false);
  });
  // The parties in the organisation card.
  for (const auto& [edit, party] : {std::pair{edShipper, "Header/Shipper"}, std::pair{edBuyer, "Header/Consignee"}})
    AddOrgCardButton(edit, [this, party] { return wayBill_ ? wayBill_->FindNode(QString::fromLatin1(party)) : nullptr; });
  SetButtonGlyphs(this, {{"edTransport", "edit_btn"}, {"edShipper", "edit_btn"}, {"edBuyer", "edit_btn"}});
  edShippingDate = MakeReadOnlyEdit(this, "edShippingDate");
  edVid = MakeReadOnlyEdit(this, "edVid");
  head->addWidget(new QLabel(QStringLiteral("Поставщик:"), this), 0, 0);
  head->addWidget(edShipper, 0, 1);
  head->addWidget(new QLabel(QStringLiteral("Дата отгрузки:"), this), 0, 2);
  head->addWidget(edShippingDate, 0, 3);
  head->addWidget(new QLabel(QStringLiteral("Получатель:"), this), 1, 0);
  head->addWidget(edBuyer, 1, 1);
  head->addWidget(new QLabel(QStringLiteral("Вид:"), this), 1, 2);
  head->addWidget(edVid, 1, 3);
  head->addWidget(new QLabel(QStringLiteral("Перевозчик:"), this), 2, 0);
  head->addWidget(edTransport, 2, 1);
  head->setColumnStretch(1, 1);
  root->addLayout(head);

  auto* tools = new QHBoxLayout;
  btnFind = MakeNamedButton(this, "btnFind", QStringLiteral("Найти"));
  sbFindNext = new QToolButton(this);
  sbFindNext->setObjectName(QStringLiteral("sbFindNext"));
  sbFindNext->setText(QStringLiteral("▼"));
  sbFindNext->setToolTip(QStringLiteral("Найти ниже"));
  btnBarCode = MakeNamedButton(this, "btnBarCode", QStringLiteral("Найти бутылку"));
  btnBC_set = MakeNamedButton(this, "btnBC_set", QStringLiteral("Настройка сканера"));
  btnTara = MakeNamedButton(this, "btnTara", QStringLiteral("Тара"));
  btnSverka = MakeNamedButton(this, "btnSverka", QStringLiteral("Начать сверку марок"));
  btnHelp = MakeNamedButton(this, "btnHelp", QStringLiteral("Информация"));
  btnExport = MakeNamedButton(this, "btnExport", QStringLiteral("Выгрузить"));
  btnImport = MakeNamedButton(this, "btnImport", QStringLiteral("Загрузить"));
  btnSet = MakeNamedButton(this, "btnSet", QStringLiteral("Настройка"));
  for (QWidget* w : std::initializer_list<QWidget*>{btnFind, sbFindNext, btnBarCode, btnBC_set, btnTara, btnSverka,
                                                     btnHelp, btnExport, btnImport, btnSet})
    tools->addWidget(w);
  tools->addStretch(1);
  root->addLayout(tools);

  GoodsView = new QWidget(this);
  auto* goods = new QVBoxLayout(GoodsView);
  goods->setContentsMargins(0, 0, 0, 0);
  grid = MakeGrid(GoodsView, "grid",
                  {QStringLiteral("№"), QString(), QStringLiteral("Товар"), QStringLiteral("Объем"),
                   QStringLiteral("Количество"), QStringLiteral("Марок"), QStringLiteral("Цена"),
                   QStringLiteral("Сумма (расчет)"), QStringLiteral("Справка 1"), QStringLiteral("Справка 2"),
                   QStringLiteral("Реально"), QStringLiteral("Реально"), QStringLiteral("Title")});
  grid->setItemDelegate(new TTtnGridDelegate(this, false));
  // This hidden column carries a flag, "1" when the position lists marks. The delegate and the
  // click handler read it to decide whether the row has a mark picture to draw and open.
  grid->setColumnHidden(colHasMarks, true);
  // Widths go by column number, like the titles above and the cells array in FormShow, so a new or
  // moved column has to be changed in all three places.
  const int widths[colCount] = {36, 28, 330, 60, 85, 55, 80, 105, 150, 150, 65, 65, 0};
  for (int c = 0; c < colCount; ++c) grid->setColumnWidth(c, widths[c]);
  goods->addWidget(grid, 1);

  InfoPanel = new QWidget(GoodsView);
  InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
  auto* info = new QGridLayout(InfoPanel);
  info->setContentsMargins(0, 0, 0, 0);
  Label4 = new QLabel(QStringLiteral("Производитель"), InfoPanel);
  Edit1 = MakeReadOnlyEdit(InfoPanel, "Edit1");
  Edit2 = MakeReadOnlyEdit(InfoPanel, "Edit2");
  Edit3 = MakeReadOnlyEdit(InfoPanel, "Edit3");
  Edit4 = MakeReadOnlyEdit(InfoPanel, "Edit4");
  Edit5 = MakeReadOnlyEdit(InfoPanel, "Edit5");
  Edit6 = MakeReadOnlyEdit(InfoPanel, "Edit6");
  info->addWidget(Label4, 0, 0);
  info->addWidget(Edit1, 0, 1);
  info->addWidget(new QLabel(QStringLiteral("ИНН"), InfoPanel), 0, 2);
  info->addWidget(Edit2, 0, 3);
  info->addWidget(new QLabel(QStringLiteral("КПП"), InfoPanel), 0, 4);
  info->addWidget(Edit3, 0, 5);
  info->addWidget(new QLabel(QStringLiteral("Алкокод"), InfoPanel), 1, 0);
  info->addWidget(Edit6, 1, 1);
  info->addWidget(new QLabel(QStringLiteral("Вид"), InfoPanel), 1, 2);
  info->addWidget(Edit4, 1, 3);
  info->addWidget(new QLabel(QStringLiteral("Крепость"), InfoPanel), 1, 4);
  info->addWidget(Edit5, 1, 5);
  info->setColumnStretch(1, 1);
  goods->addWidget(InfoPanel);
  root->addWidget(GoodsView, 1);

  BoxView = new QWidget(this);
  auto* boxes = new QVBoxLayout(BoxView);
  boxes->setContentsMargins(0, 0, 0, 0);
  auto* boxTools = new QHBoxLayout;
  btnGrid = MakeNamedButton(BoxView, "btnGrid", QStringLiteral("Вернуться к товарам"));
  btnExcel = MakeNamedButton(BoxView, "btnExcel", QStringLiteral("В Excel"));
  boxTools->addWidget(btnGrid);
  boxTools->addWidget(btnExcel);
  boxTools->addStretch(1);
  boxes->addLayout(boxTools);
  BoxGrid = MakeGrid(BoxView, "BoxGrid",
                     {QStringLiteral("№"), QString(), QStringLiteral("№ тары"), QStringLiteral("Товар"),
                      QStringLiteral("Объем"), QStringLiteral("Количество"), QStringLiteral("Реально"),
                      QStringLiteral("Title")});
  BoxGrid->setItemDelegate(new TTtnGridDelegate(this, true));
  // Holds the 1-based goods row a box belongs to. It is hidden because only the click handler
  // needs it, to tell ShowMarks which position to open.
  BoxGrid->setColumnHidden(bcolRow, true);
  const int boxWidths[bcolCount_] = {36, 28, 160, 400, 60, 85, 65, 0};
  for (int c = 0; c < bcolCount_; ++c) BoxGrid->setColumnWidth(c, boxWidths[c]);
  boxes->addWidget(BoxGrid, 1);
  root->addWidget(BoxView, 1);
  BoxView->hide();

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("Итого:"), this));
  stItogo = new QLabel(this);
  stItogo->setObjectName(QStringLiteral("stItogo"));
  bottom->addWidget(stItogo);
  bottom->addStretch(1);
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  Button4 = MakeNamedButton(this, "Button4", QStringLiteral("Закрыть"));
  bottom->addWidget(btnOk);
  bottom->addWidget(Button4);
  root->addLayout(bottom);

  connect(btnFind, &QPushButton::clicked, this, &TFormTTN_egais::btnFindClick);
  // The name cell's button: a double click on the name opens the product card.
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    // Qt counts rows from 0 while Position, Cell and the mark keys count from 1, hence the row + 1
    // here and in the handler for the mark picture.
    if (col != colName) return;
    if (TNode* position = Position(row + 1)) OpenProductCard(position->FindNode(QStringLiteral("Product")));
  });
  connect(sbFindNext, &QToolButton::clicked, this, &TFormTTN_egais::sbFindNextClick);
  connect(btnBarCode, &QPushButton::clicked, this, &TFormTTN_egais::btnBarCodeClick);
  connect(btnBC_set, &QPushButton::clicked, this, [] { ShowScannerSetup(true, false); });
  connect(btnTara, &QPushButton::clicked, this, &TFormTTN_egais::btnTaraClick);
  connect(btnGrid, &QPushButton::clicked, this, &TFormTTN_egais::btnGridClick);
  connect(btnExcel, &QPushButton::clicked, this, &TFormTTN_egais::btnExcelClick);
  connect(btnSverka, &QPushButton::clicked, this, &TFormTTN_egais::btnSverkaClick);
  connect(btnHelp, &QPushButton::clicked, this,
          [] { ShellOpen(VendorSiteUrl + QStringLiteral("/help/marks_check")); });
  connect(btnExport, &QPushButton::clicked, this, &TFormTTN_egais::btnExportClick);
  connect(btnImport, &QPushButton::clicked, this, &TFormTTN_egais::btnImportClick);
  connect(btnSet, &QPushButton::clicked, this, &TFormTTN_egais::btnSetClick);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  // The signal also comes when only the column changes; gridClick compares the row with infoRow_
  // and returns early in that case.
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { gridClick(); });
  connect(grid, &QTableWidget::cellClicked, this, [this](int row, int col) {
    if (col == colPic && Cell(row + 1, colHasMarks) == QLatin1String("1")) ShowMarks(row + 1, QString(), false);
  });
  connect(BoxGrid, &QTableWidget::cellClicked, this, [this](int row, int col) {
    auto text = [this, row](int c) {
      const QTableWidgetItem* item = BoxGrid->item(row, c);
      return item ? item->text() : QString();
    };
    // An empty row cell turns into 0, for which Position returns null and ShowMarks does nothing.
    if (col == bcolPic) ShowMarks(text(bcolRow).toInt(), text(bcolBox), true);
  });
  // The viewport is watched rather than the dialog because its width is what the columns share,
  // and it also changes when a scroll bar appears.
  grid->viewport()->installEventFilter(this);

  resize(1100, 640);
  TSettingsForms::LoadFormSize(this);
}

TFormTTN_egais::~TFormTTN_egais() {
  // The size is stored only if FormShow has run, so a window that was built but not filled does
  // not overwrite the remembered one.
  if (wasShown_) TSettingsForms::SaveFormSize(this);
}

// Row is 1-based, col is the grid's own column number. A cell without an item reads as an empty
// text.
QString TFormTTN_egais::Cell(int row, int col) const {
  const QTableWidgetItem* item = grid->item(row - 1, col);
  return item ? item->text() : QString();
}

// Uses the same 1-based row as Cell and creates the item when the cell has none, so callers need
// not prepare it. The row itself must already exist in the grid.
void TFormTTN_egais::SetCell(int row, int col, const QString& text) {
  QTableWidgetItem* item = grid->item(row - 1, col);
  if (item)
    item->setText(text);
  else
    grid->setItem(row - 1, col, new QTableWidgetItem(text));
}

// Bounds are checked here, so callers may pass 0 for "no current row" and test for null. The node
// belongs to doc_ and is valid until the next FormShow or FormClose.
TNode* TFormTTN_egais::Position(int row) const {
  return row >= 1 && row <= positions_.size() ? positions_[row - 1] : nullptr;
}

// Needed after a change that the delegate takes from the form, not from the cells, such as a new
// check state.
void TFormTTN_egais::Repaint() {
  grid->viewport()->update();
  BoxGrid->viewport()->update();
}

// The object is reused between waybills, so everything left by the previous one is reset before
// the new one is read. Raises when the row is absent or the waybill node is not found, and then
// the window is left unfilled.
void TFormTTN_egais::FormShow() {
  GoodsView->show();
  BoxView->hide();
  btnExcel->setText(TSettings::GetSpreadsheetCaption());
  // A scanner object exists from here until FormClose resets it, so codes reach this form only
  // while a waybill is open in it.
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { AddScannedCode(code); });
  grid->setColumnHidden(colMarks, true);
  grid->setColumnHidden(colGoodsReal, true);
  grid->setColumnHidden(colMarksReal, true);
  BoxGrid->setColumnHidden(bcolReal, true);
  btnOk->hide();
  searchText_.clear();
  wasShown_ = true;
  SetCheckState(0);
  modified_ = false;
  hasBoxes_ = false;
  docMarks_.Clear();
  boxMarks_.Clear();
  scannedMarks_.Clear();
  grid->setRowCount(0);
  BoxGrid->setRowCount(0);
  // positions_ and wayBill_ point into the tree owned by doc_, so they are dropped before the tree
  // is freed.
  positions_.clear();
  wayBill_ = nullptr;
  doc_.reset();

  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM utm_ttn WHERE id=%s", {Id});
  if (q->IsEmpty()) throw Exception(QStringLiteral("ТТН не найдена в базе данных. Id:") + Id);
  setWindowTitle(Format(QStringLiteral("ТТН № %s от %s"),
                        {q->FieldByName(QStringLiteral("num")).AsString(),
                         UnixToDateTimeText(q->FieldByName(QStringLiteral("date")).AsLargeInt())}));
  // The version must be from 1 to 4: it indexes kClasses below and chooses the node paths in the
  // rest of this method.
  version_ = GetDocVersion(q->FieldByName(QStringLiteral("url")).AsString());
  static const char* const kClasses[] = {"TN_TTN", "TN_TTN_V2", "TN_TTN_V3", "TN_TTN_V4"};
  RegisterUtmWaybillNodes();
  doc_ = TNode::CreateFromBlob(TNodeClass(kClasses[version_ - 1]), q->FieldByName(QStringLiteral("data")).AsBlob(),
                               false, false);
  // Version 1 has no suffix in the node name; version 3, for example, gives Document/WayBill_v3.
  // Need raises when the node is absent, so wayBill_ can be used without a test from here on.
  const QString path = version_ == 1 ? QStringLiteral("Document/WayBill")
                                     : QStringLiteral("Document/WayBill_v%1").arg(version_);
  wayBill_ = &utmdoc::Need(doc_->FindNode(path), path);
  // Below version 3 the state stays 0, which hides the check buttons and leaves scans to the goods
  // count.
  if (version_ >= 3) SetCheckState(q->FieldByName(QStringLiteral("mstatus")).AsInteger());

  // The header.
  const TNode* header = wayBill_->FindNode(QStringLiteral("Header"));
  // In version 1 the unit type stands once in the header and applies to the whole waybill; from
  // version 2 on it is read from the product of each position.
  const QString headerUnit = header ? header->GetValue(QStringLiteral("UnitType")) : QString();
  const TNode* transport = header ? header->FindNode(QStringLiteral("Transport")) : nullptr;
  edTransport->setEnabled(version_ == 1 || transport);
  edTransport->setText(transport ? transport->GetValue(QStringLiteral("TRAN_COMPANY")) : QString());
  edShippingDate->setText(header ? header->GetValue(QStringLiteral("ShippingDate")) : QString());
  edVid->setText(header && header->GetValue(QStringLiteral("Type")) == QLatin1String("WBInvoiceFromMe")
                     ? QStringLiteral("Поставка")
                     : QStringLiteral("Возврат"));
  QString org;
  edShipper->setText(header && GetOrgName(header->FindNode(QStringLiteral("Shipper")), org) ? org : QString());
  org.clear();
  edBuyer->setText(header && GetOrgName(header->FindNode(QStringLiteral("Consignee")), org) ? org : QString());

  // The positions.
  double total = 0;
  // The index in this list plus 1 is the row number in the grid, the argument of Position and, as
  // text, the key in the mark sets. Sorting or removing grid rows would break that link.
  positions_ = ChildrenNamed(wayBill_->FindNode(QStringLiteral("Content")), QStringLiteral("Position"));
  grid->setRowCount(int(positions_.size()));
  bool anyMarks = false;
  for (int r = 1; r <= positions_.size(); ++r) {
    const TNode* pos = positions_[r - 1];
    const TNode* product = pos->FindNode(QStringLiteral("Product"));
    auto productValue = [product](const char* name) {
      return product ? product->GetValue(QString::fromLatin1(name)) : QString();
    };
    const QString unit = version_ == 1 ? headerUnit : productValue("UnitType");
    const bool packed = unit.toLower() == QLatin1String("packed");
    QString quantity = pos->GetValue(QStringLiteral("Quantity"));
    const QString price = pos->GetValue(QStringLiteral("Price"));
    double qv = 0, pv = 0;
    // Packed goods get a plain whole number, "12.000" becoming "12". The goods count needs this:
    // WholeNumber refuses a text with a decimal point, and the delegate compares quantity and
    // count as texts. A fractional quantity or other unit keeps its text.
    if (packed && TryTextToFloat(quantity, qv) && qv == std::round(qv)) quantity = QString::number(qint64(qv));
    // Stays "?" when quantity or price does not read as a number, and such a row adds nothing to
    // the total. Otherwise 10 at 250.5 gives 2505.
    QString sum = QStringLiteral("?");
    if (TryTextToFloat(quantity, qv) && TryTextToFloat(price, pv)) {
      sum = FloatToStrG(qv * pv);
      total += qv * pv;
    }
    QString f1, f2;
    // The two registration numbers sit under different node names in versions 1 and 2; from
    // version 3 on, the first is a direct child of the position.
    if (version_ == 1) {
      f1 = ValueAt(pos, QStringLiteral("InformA/RegId"));
      f2 = ValueAt(pos, QStringLiteral("InformB/InformBItem/BRegId"));
    } else if (version_ == 2) {
      f1 = ValueAt(pos, QStringLiteral("InformF1/RegId"));
      f2 = ValueAt(pos, QStringLiteral("InformF2/InformF2Item/F2RegId"));
    } else {
      f1 = pos->GetValue(QStringLiteral("FARegId"));
      f2 = ValueAt(pos, QStringLiteral("InformF2/F2RegId"));
    }
    const QString cells[colCount] = {pos->GetValue(QStringLiteral("Identity")),
                                     QString(),
                                     productValue("FullName"),
                                     productValue("Capacity"),
                                     quantity,
                                     QString(),
                                     price,
                                     sum,
                                     f1,
                                     f2,
                                     QStringLiteral("0"),
                                     QStringLiteral("0"),
                                     QString()};
    for (int c = 0; c < colCount; ++c) grid->setItem(r - 1, c, new QTableWidgetItem(cells[c]));
    // Only versions 3 and 4 are searched for marks. Rows of older ones keep an empty flag column,
    // so they show no picture and open no marks window.
    if (version_ < 3) continue;
    const QString key = QString::number(r);
    int count = 0;
    for (const TNode* box : ChildrenNamed(pos->FindNode(QStringLiteral("InformF2/MarkInfo")), QStringLiteral("boxpos"))) {
      // One numbered box anywhere in the waybill is enough to offer the box view; it is noted even
      // for a box without mark lists.
      if (!box->GetValue(QStringLiteral("boxnumber")).isEmpty()) hasBoxes_ = true;
      const QList<TNode*> lists = ChildrenNamed(box, QStringLiteral("amclist"));
      if (lists.isEmpty()) continue;
      // The flag is set for the presence of a mark list, while count grows only for marks that
      // AddMark accepts. A refused mark therefore does not raise the number shown for the row.
      SetCell(r, colHasMarks, QStringLiteral("1"));
      for (const TNode* list : lists)
        for (const TNode* amc : ChildrenNamed(list, QStringLiteral("amc")))
          if (docMarks_.AddMark(key, amc->Text)) ++count;
    }
    if (count > 0) {
      SetCell(r, colMarks, QString::number(count));
      anyMarks = true;
    }
  }
  if (anyMarks) grid->setColumnHidden(colMarks, false);

  // A check in progress goes on with the marks confirmed so far.
  // Their ids are kept: a stored mark is known in new_marks already and
  // needs no registering when the check is stored again.
  storedIds_.clear();
  if (checkState_ == 2) {
    TPreparedSQL stored(*dm, QStringLiteral("SELECT new_marks.marka, new_marks.id FROM ttn_marks INNER JOIN "
                                            "new_marks ON ttn_marks.marka=new_marks.id WHERE ttn_marks.ttn=?"));
    stored.Open({Id.toLongLong()});
    while (stored.Next()) {
      const QString mark = stored.Text(0);
      // The stored row holds no position, so the key is found again from the waybill's own marks.
      // A stored mark that the waybill does not contain, or one AddMark refuses, is passed over
      // and gets no entry in storedIds_.
      const QString key = docMarks_.FindKeyOfMark(mark);
      if (key.isEmpty() || !scannedMarks_.AddMark(key, mark)) continue;
      storedIds_.insert(mark, stored.Int64(1));
    }
    for (const QString& key : scannedMarks_.Keys()) {
      SetCell(key.toInt(), colMarksReal, QString::number(scannedMarks_.CountOf(key)));
      grid->setColumnHidden(colMarksReal, false);
    }
  }

  btnTara->setVisible(hasBoxes_);
  stItogo->setText(FormatNumberGrouped(2, total));
  grid->setColumnHidden(colPic, version_ < 3);
  if (grid->rowCount() > 0) grid->setCurrentCell(0, colName);
  // After FormClose infoRow_ is -2, which makes gridClick ignore the events fired while the grid
  // is filled. Setting -1 opens it again, and the direct call fills the panel even if the current
  // row number is the same as before.
  infoRow_ = -1;
  gridClick();
  // Comes after the columns have been shown or hidden, since the width of the name column is
  // computed from the visible ones.
  gridResize();
}

// State 1 offers to start a mark check, 2 is a check in progress, and other values, such as 0 and
// the finished 3, hide both check buttons. It only adapts the window: marks, modified_ and the
// database are left to the callers. btnOk is shown here but not hidden, so it remains available
// once a check is finished.
void TFormTTN_egais::SetCheckState(int state) {
  checkState_ = state;
  // The marks file belongs to a check in progress.
  for (QPushButton* b : {btnExport, btnImport, btnSet}) b->setVisible(state == 2);
  if (state == 1) {
    btnHelp->show();
    btnSverka->show();
    btnSverka->setText(QStringLiteral("Начать сверку марок"));
  } else if (state == 2) {
    btnSverka->show();
    btnHelp->show();
    btnOk->show();
    // From now on scans confirm marks instead of counting goods, so the goods counts are taken out
    // of sight. Their cells keep the values.
    grid->setColumnHidden(colGoodsReal, true);
    BoxGrid->setColumnHidden(bcolReal, true);
    btnSverka->setText(QStringLiteral("Отменить сверку марок"));
  } else {
    btnSverka->hide();
    btnHelp->hide();
  }
  Repaint();
}

// Starts a check or cancels the running one. Cancelling asks first if something was scanned, then
// empties scannedMarks_ in memory; rows in ttn_marks go when SaveCheck runs. storedIds_ is kept,
// so a mark scanned again is saved with the id already read.
void TFormTTN_egais::btnSverkaClick() {
  if (checkState_ == 1) {
    SetCheckState(2);
  } else if (checkState_ == 2) {
    if (scannedMarks_.Count() > 0 && !AskYesNo(QStringLiteral("Информация о сверенных марках будет удалена. Продолжить?")))
      return;
    for (int r = 1; r <= grid->rowCount(); ++r) SetCell(r, colMarksReal, QStringLiteral("0"));
    grid->setColumnHidden(colMarksReal, true);
    scannedMarks_.Clear();
    SetCheckState(1);
  } else {
    return;
  }
  // A bare change of state must be stored too, even with no mark scanned, so the form counts as
  // modified.
  modified_ = true;
  btnOk->show();
}

void TFormTTN_egais::ShowMarkColumn() { grid->setColumnHidden(colMarksReal, false); }

// Recounts each row from scannedMarks_, for changes that may touch many rows at once, as an import
// does. A single scan updates its own cell instead.
void TFormTTN_egais::RefreshMarkCounts() {
  for (int r = 1; r <= grid->rowCount(); ++r)
    SetCell(r, colMarksReal, QString::number(scannedMarks_.CountOf(QString::number(r))));
  ShowMarkColumn();
}

// Ends the check once the scanned marks reach the number in the waybill, 40 of 40 for instance.
// With no marks in the waybill the check does not end by itself. State 3 also sends later scans to
// the goods count, because AddScannedCode confirms marks only in state 2.
void TFormTTN_egais::ConfirmAllScanned() {
  if (checkState_ == 2 && docMarks_.Count() > 0 && scannedMarks_.Count() >= docMarks_.Count()) {
    ShowMsg(QStringLiteral("Проверка закончена. Других марок в накладной нет!"));
    SetCheckState(3);
  }
}

// The common entry for the scanner and for typed input. During a check the code must be a mark of
// this waybill not yet scanned; in other states it counts goods by alcohol code or barcode, and
// those counts live only in the grid, since SaveCheck does not write them.
void TFormTTN_egais::AddScannedCode(const QString& code) {
  if (code.isEmpty()) return;
  if (checkState_ == 2) {
    // Anything shorter than 68 characters, such as a goods barcode, is refused here, while the
    // same limit below sends it to the barcode or alcohol code branch.
    if (code.size() < 68) {
      ShowErrorMsg(QStringLiteral("Необходимо отсканировать марку!"));
      return;
    }
    // The mark is normalised before the lookups, and the same form goes into scannedMarks_, so the
    // check for a repeat compares like with like.
    const QString mark = FixMarkLayout(code);
    const QString key = docMarks_.FindKeyOfMark(mark);
    if (key.isEmpty()) {
      ShowErrorMsg(QStringLiteral("В ТТН нет такой марки!"));
      return;
    }
    if (!scannedMarks_.FindKeyOfMark(mark).isEmpty()) {
      ShowErrorMsg(QStringLiteral("Эта марка уже была сканирована!"));
      return;
    }
    PlayBeepResource();
    modified_ = true;
    scannedMarks_.AddMark(key, mark);
    SetCell(key.toInt(), colMarksReal, QString::number(scannedMarks_.CountOf(key)));
    ShowMarkColumn();
    // boxMarks_ is filled by btnTaraClick, so before the box list has been opened nothing is found
    // here. No count is lost: opening the list counts anew from scannedMarks_. The key is the
    // 1-based row of BoxGrid.
    const QString box = boxMarks_.FindKeyOfMark(mark);
    if (!box.isEmpty()) {
      QTableWidgetItem* item = BoxGrid->item(box.toInt() - 1, bcolReal);
      if (item) item->setText(IncIntText(item->text(), 1));
      BoxGrid->setColumnHidden(bcolReal, false);
    }
    ConfirmAllScanned();
    Repaint();
    return;
  }

  // The goods check: the first matching position not yet complete counts it.
  QString alccode;
  bool barcode = false;
  // The kind of code is told by length: 68 or more is a mark that contains the alcohol code,
  // exactly 19 is the alcohol code itself, and other lengths are looked up as a barcode. The
  // barcode flag only selects the message at the end.
  if (code.size() >= 68) {
    alccode = GetMarkAlccode(code);
  } else if (code.size() == 19) {
    alccode = code;
  } else {
    alccode = GetAlccodesByBarcode(code, false);
    barcode = true;
  }
  if (alccode.isEmpty()) return;
  int lastFull = 0;
  for (int r = 1; r <= positions_.size(); ++r) {
    const TNode* product = positions_[r - 1]->FindNode(QStringLiteral("Product"));
    if (!product || !BarcodeMatches(product->GetValue(QStringLiteral("AlcCode")), alccode)) continue;
    int quantity = 0, counted = 0;
    // Rows whose quantity is not a whole number cannot be counted piece by piece and are skipped,
    // even when the product matches.
    if (!WholeNumber(Cell(r, colQuantity), quantity) || !WholeNumber(Cell(r, colGoodsReal), counted)) continue;
    if (counted < quantity) {
      PlayBeepResource();
      SetCell(r, colGoodsReal, QString::number(counted + 1));
      grid->setColumnHidden(colGoodsReal, false);
      Repaint();
      return;
    }
    // Remembers the last full match, so that a surplus is counted too. With two positions of one
    // product, 6 and 4, scans 1 to 6 go to the first, 7 to 10 to the second, and the 11th makes
    // the second 5 of 4.
    lastFull = r;
  }
  if (lastFull > 0) {
    SetCell(lastFull, colGoodsReal, IncIntText(Cell(lastFull, colGoodsReal), 1));
    grid->setColumnHidden(colGoodsReal, false);
    Repaint();
    return;
  }
  if (barcode)
    ShowErrorMsg(Format(QStringLiteral("Товар с штрихкодом %s не присутствует в ТТН!"), {code}));
  else
    ShowErrorMsg(Format(QStringLiteral("Товар с алкокодом %s не присутствует в ТТН!"), {alccode}));
}

// Rebuilds the box list from the tree and the current marks, then switches to it. ShowMarks calls
// it again after a change made from the box list. If no box has a number, the goods view stays as
// it is.
void TFormTTN_egais::btnTaraClick() {
  boxMarks_.Clear();
  BoxGrid->setRowCount(0);
  int n = 0;
  for (int r = 1; r <= positions_.size(); ++r) {
    const TNode* pos = positions_[r - 1];
    const TNode* markInfo = pos->FindNode(QStringLiteral("InformF2/MarkInfo"));
    if (!markInfo) continue;
    const TNode* product = pos->FindNode(QStringLiteral("Product"));
    for (const TNode* box : ChildrenNamed(markInfo, QStringLiteral("boxpos"))) {
      const QString number = box->GetValue(QStringLiteral("boxnumber"));
      if (number.isEmpty()) continue;
      // Matches the row the box is about to get, because n is raised only after its marks are
      // read. Boxes without a number are skipped before this point and leave no gaps in the keys.
      const QString key = QString::number(n + 1);
      int count = 0, counted = 0;
      QString row;
      for (const TNode* list : ChildrenNamed(box, QStringLiteral("amclist")))
        for (const TNode* amc : ChildrenNamed(list, QStringLiteral("amc"))) {
          if (!boxMarks_.AddMark(key, amc->Text)) continue;
          ++count;
          // The position is taken from the mark itself, and the last accepted mark of the box
          // decides. A box with no accepted marks falls back to the position it stands under, r.
          row = docMarks_.FindKeyOfMark(amc->Text);
          if (checkState_ == 2 && !scannedMarks_.FindKeyOfMark(amc->Text).isEmpty()) {
            ++counted;
            BoxGrid->setColumnHidden(bcolReal, false);
          }
        }
      ++n;
      BoxGrid->setRowCount(n);
      const QString cells[bcolCount_] = {QString::number(n),
                                         QString(),
                                         number,
                                         product ? product->GetValue(QStringLiteral("FullName")) : QString(),
                                         product ? product->GetValue(QStringLiteral("Capacity")) : QString(),
                                         QString::number(count),
                                         QString::number(counted),
                                         row.isEmpty() ? QString::number(r) : row};
      for (int c = 0; c < bcolCount_; ++c) BoxGrid->setItem(n - 1, c, new QTableWidgetItem(cells[c]));
    }
  }
  if (n == 0) {
    ShowMsg(QStringLiteral("В ТТН нет информации о таре!"));
    return;
  }
  GoodsView->hide();
  BoxView->show();
}

void TFormTTN_egais::btnGridClick() {
  BoxView->hide();
  GoodsView->show();
}

void TFormTTN_egais::btnExcelClick() {
  ExportStringGridToSheet(BoxGrid, windowTitle() + QStringLiteral(". Поставщик ") + edShipper->text(),
                          {bcolNo, bcolCapacity, bcolCount, bcolReal}, false);
}

void TFormTTN_egais::btnFindClick() {
  const QString text = InputText(QStringLiteral("Введите наименование или номер справки"), QString());
  if (text.isEmpty()) return;
  // Looks in the name and in both registration numbers. The text is kept for sbFindNextClick only
  // after a hit; a miss clears it, so the next press of that button asks for a new text.
  if (FindCodeInGrid(grid, text, true, {colName, colF1, colF2}, {})) {
    searchText_ = text;
    return;
  }
  searchText_.clear();
  ShowMsg(Format(QStringLiteral("Позиция \"%s\" не найдена!"), {text}));
}

void TFormTTN_egais::sbFindNextClick() {
  if (searchText_.isEmpty()) {
    btnFindClick();
    return;
  }
  if (FindCodeInGrid(grid, searchText_, false, {colName, colF1, colF2}, {})) return;
  // Going back to the start is offered only from below the first row. Agreeing just moves the
  // cursor to row 1; the search goes on with the next press.
  if (grid->currentRow() > 0) {
    if (AskYesNo(Format(QStringLiteral("Позиция \"%s\" ниже не найдена! Вернуться в начало?"), {searchText_})))
      grid->setCurrentCell(0, colName);
  } else {
    ShowMsg(Format(QStringLiteral("Позиция \"%s\" ниже не найдена!"), {searchText_}));
  }
}

void TFormTTN_egais::btnBarCodeClick() { AddScannedCode(InputText(QStringLiteral("Сканируйте марку"), QString())); }

void TFormTTN_egais::btnExportClick() {
  const TTtnFileSettings s = LoadTtnFileSettings();
  // The settings hold column numbers, with 0 for a field that is not written. If the largest is 0
  // there would be nothing to export.
  if (std::max({s.marka, s.name, s.kol, s.alc, s.price, s.sum}) == 0) {
    ShowMsg(QStringLiteral("Не указано ни одно поле для выгрузки. Необходимо настроить формат файла выгрузки!"));
    return;
  }
  const QString path = NewFileName(QStringLiteral("Выгрузить"), QStringLiteral("Текстовые файлы (*.txt *.csv);;Все файлы (*)"));
  if (path.isEmpty()) return;
  // The file is opened before the rows are collected, so an unwritable path is reported at once.
  // Commit comes after a complete write; a failure in either step skips to the message.
  TSafeFile file(path);
  if (!file.Open()) {
    ShowMsg(QStringLiteral("Невозможно записать в выбранный файл!"));
    return;
  }
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  QList<TTtnFileRow> rows;
  for (int r = 1; r <= grid->rowCount(); ++r) {
    TTtnFileRow row;
    row.name = Cell(r, colName);
    row.quantity = Cell(r, colQuantity);
    row.price = Cell(r, colPrice);
    row.sum = Cell(r, colSum);
    const TNode* pos = Position(r);
    const TNode* product = pos ? pos->FindNode(QStringLiteral("Product")) : nullptr;
    if (product) row.alccode = product->GetValue(QStringLiteral("AlcCode"));
    // GetMarks may return null for a row without marks; the row is still exported, with an empty
    // mark list.
    if (const TMyStringList* marks = docMarks_.GetMarks(QString::number(r))) row.marks = marks->Items();
    rows << row;
  }
  bool written = true;
  try {
    file.Write(BuildTtnMarksFile(s, rows));
    file.Commit();
  } catch (const Exception&) {
    written = false;
  }
  if (!written) {
    // The wait cursor is released before a message is shown, here and on the other exits, so that
    // it does not stay on while the user reads.
    cursor.reset();
    ShowMsg(QStringLiteral("Невозможно записать в выбранный файл!"));
    return;
  }
  cursor.reset();
  ShowMsg(QStringLiteral("Выгрузка завершена!"));
}

void TFormTTN_egais::btnImportClick() {
  const TTtnFileSettings s = LoadTtnFileSettings();
  // The mark is what an import is matched by, so its column number is required here, while an
  // export can do with any one field.
  if (s.marka == 0) {
    ShowMsg(QStringLiteral("Не указан номер колонки марки. Необходимо настроить формат файла загрузки!"));
    return;
  }
  const QString path = OpenFileName(QStringLiteral("Загрузить"), QStringLiteral("Текстовые файлы (*.txt *.csv);;Все файлы (*)"));
  if (path.isEmpty()) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  // Empties the message list first, so that ShowMessages at the end reports on this import and not
  // on an earlier action.
  ClearMessages();
  QByteArray bytes;
  QString refusal;
  if (!ReadImportedFile(path, kImportTextMaxBytes, bytes, refusal)) {
    cursor.reset();
    // An empty refusal means the reader gave no reason of its own, and the general text is shown
    // instead.
    ShowMsg(refusal.isEmpty() ? QStringLiteral("Не удалось открыть файл!") : refusal);
    return;
  }
  // Only a result above 0 marks the form as modified and recounts the rows. The end of the check
  // is tested after the recount, so the grid already shows the final numbers when the message
  // appears.
  if (ImportTtnMarks(ImportedTextLines(bytes), s, docMarks_, scannedMarks_) > 0) {
    modified_ = true;
    RefreshMarkCounts();
    ConfirmAllScanned();
    Repaint();
  }
  cursor.reset();
  ShowMessages(QStringLiteral("Загрузка завершена!"));
}

void TFormTTN_egais::btnSetClick() {
  TFormTTNImpSettings dialog(this);
  ExecDialog(dialog);
}

// Row is the 1-based position; box is empty when called from the goods grid. The position's
// scanned marks are handed to the marks window in checked and compared afterwards by number with
// scannedMarks_, which is how a change is noticed.
void TFormTTN_egais::ShowMarks(int row, const QString& box, bool fromBoxes) {
  const TNode* pos = Position(row);
  if (!pos) return;
  const QString key = QString::number(row);
  QStringList checked;
  if (const TMyStringList* marks = scannedMarks_.GetMarks(key)) checked = marks->Items();
  ShowPositionMarks(this, pos, checkState_, checked, box);
  if (checked.size() != scannedMarks_.CountOf(key)) {
    modified_ = true;
    TMyStringList found;
    for (const QString& m : checked) found.Add(m);
    scannedMarks_.AddMarks(key, found);
    // From the box list the goods cells of all keys are refreshed and the list is rebuilt, because
    // its counts were computed when it was opened. From the goods grid the one row is enough.
    if (fromBoxes) {
      for (const QString& k : scannedMarks_.Keys()) SetCell(k.toInt(), colMarksReal, QString::number(scannedMarks_.CountOf(k)));
      btnTaraClick();
    } else {
      SetCell(row, colMarksReal, QString::number(scannedMarks_.CountOf(key)));
    }
    ShowMarkColumn();
    Repaint();
  }
  ConfirmAllScanned();
}

// Fills the panel for the current row. infoRow_ remembers the row already shown, so moving along
// it costs nothing; -1 stands for none shown and -2 for a closed form, where the call must do
// nothing.
void TFormTTN_egais::gridClick() {
  const int row = grid->currentRow() + 1;
  if (row == infoRow_ || infoRow_ == -2) return;
  const TNode* pos = Position(row);
  if (!pos) return;
  InfoPanel->show();
  const TNode* product = pos->FindNode(QStringLiteral("Product"));
  auto value = [](const TNode* node, const char* name) {
    return node ? node->GetValue(QString::fromLatin1(name)) : QString();
  };
  Edit6->setText(value(product, "AlcCode"));
  Edit5->setText(value(product, "AlcVolume"));
  Edit4->setText(value(product, "ProductVCode"));
  const TNode* org = nullptr;
  Label4->setText(QStringLiteral("Производитель"));
  // In version 1 an importer takes precedence over the producer and changes the label. In later
  // versions the organisation is reached through the Producer node with GetOrgNode. If none is
  // found, the name, INN and KPP are cleared, not left from the previous row.
  if (product && version_ == 1) {
    org = product->FindNode(QStringLiteral("Importer"));
    if (org)
      Label4->setText(QStringLiteral("Импортер"));
    else
      org = product->FindNode(QStringLiteral("Producer"));
  } else if (product) {
    org = GetOrgNode(product->FindNode(QStringLiteral("Producer")));
  }
  Edit1->setText(org ? GetOrgShortName(org) : QString());
  Edit2->setText(value(org, "INN"));
  Edit3->setText(value(org, "KPP"));
  infoRow_ = row;
}

bool TFormTTN_egais::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport() && event->type() == QEvent::Resize) gridResize();
  // The event is passed on, not swallowed: the grid has to handle its own resize as well.
  return QDialog::eventFilter(watched, event);
}

void TFormTTN_egais::gridResize() {
  // Both registration columns are shown only when the grid is wider than 950 pixels. This is
  // decided before the sum below, which counts visible columns.
  const bool wide = grid->width() > 950;
  grid->setColumnHidden(colF1, !wide);
  grid->setColumnHidden(colF2, !wide);
  // The name takes what the other columns leave.
  int others = 0;
  for (int c = 0; c < colCount; ++c)
    if (c != colName && !grid->isColumnHidden(c)) others += grid->columnWidth(c);
  // With a viewport of 1000 and other columns taking 600, the name gets 400. If they took 900 it
  // would still get 200, and the grid scrolls sideways.
  grid->setColumnWidth(colName, qMax(200, grid->viewport()->width() - others));
}

// Replaces the stored marks of this waybill with the scanned ones and writes the state, as one
// unit of work. An exception leaves before Commit and before modified_ is cleared, so the form
// still counts as unsaved. An unmodified form returns true without touching the database.
bool TFormTTN_egais::SaveCheck() {
  if (!modified_) return true;
  TUnitOfWork work;
  dm->ExecSQLFmt("DELETE FROM ttn_marks WHERE ttn=%s", {Id}, false);
  TMarkRegistrar registrar;
  TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO ttn_marks (ttn, marka) VALUES (?, ?)"));
  const qint64 ttn = Id.toLongLong();
  for (const QString& key : scannedMarks_.Keys())
    for (const QString& mark : *scannedMarks_.GetMarks(key)) {
      const auto known = storedIds_.constFind(mark);
      // A mark read from the database at opening reuses its id; the others are registered first,
      // since ttn_marks refers to marks by id and not by text.
      insert.Exec({ttn, known != storedIds_.cend() ? *known : registrar.RegisterCanonical(FixMarkLayout(mark), QString())});
    }
  // The last condition leaves the row alone when the state is already stored. This comes after the
  // marks but within the same unit of work, so state and marks are committed together.
  dm->ExecSQLFmt("UPDATE utm_ttn SET mstatus=%d WHERE id=%s AND mstatus<>%d", {checkState_, Id, checkState_}, false);
  work.Commit();
  modified_ = false;
  return true;
}

// Tells whether the window may close. OK saves without asking; other ways of closing ask, but only
// if something changed. A failed save shows its message and returns false, which keeps the window
// open with the scans in place.
bool TFormTTN_egais::FormCloseQuery(int result) {
  auto save = [this] {
    try {
      return SaveCheck();
    } catch (const std::exception& e) {
      ShowErrorMsg(ExceptionMessage(e));
      return false;
    }
  };
  if (result == Accepted) return save();
  if (!modified_) return true;
  // State 1 with changes means a check was cancelled, so saving deletes its stored marks and the
  // question says so.
  return ConfirmSaveChanges(save, checkState_ == 1 ? QStringLiteral("Удалить данные сверки?")
                                                   : QStringLiteral("Сохранить результаты сверки?"));
}

// The object outlives the closing, so the scanner, the marks and the tree are released here
// instead of in the destructor. infoRow_ is set first so that a late grid event finds gridClick
// switched off, and the pointers into the tree go before doc_.
void TFormTTN_egais::FormClose() {
  infoRow_ = -2;
  scanner_.reset();
  docMarks_.Clear();
  boxMarks_.Clear();
  scannedMarks_.Clear();
  storedIds_.clear();
  positions_.clear();
  wayBill_ = nullptr;
  doc_.reset();
}

// accept and reject both end here in Qt, so this one place guards OK, the close button and Escape.
// FormClose must follow the question, because saving needs scannedMarks_ and storedIds_.
void TFormTTN_egais::done(int r) {
  if (!FormCloseQuery(r)) return;
  FormClose();
  QDialog::done(r);
}

bool OpenIncomingWayBill(QWidget* parent, const QString& ttnId) {
  // One window serves the whole run. The QPointer turns null if the parent destroys it, and the
  // next call then builds a new one; otherwise the parent passed to later calls is not used.
  static QPointer<TFormTTN_egais> form;
  if (!form) form = new TFormTTN_egais(parent);
  form->Id = ttnId;
  // An exception from loading passes to the caller before the dialog opens. The form stays for the
  // next call, which resets it.
  form->FormShow();
  return ExecDialog(*form) == QDialog::Accepted;
}
