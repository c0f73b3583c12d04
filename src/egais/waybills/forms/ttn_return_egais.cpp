/*
 * Runs the modal window in which a return or transfer waybill is filled, edited and saved.
 * FormShow puts the head and lines from LoadDocument into the grid; typing, picking from the rests
 * and scanning then change the grid, and SaveDocument checks its text and hands it to
 * StoreDocument. A hidden key in each line ties it to its marks in Marks and to its product node,
 * so the line, its marks and its quantity have to change together. Lines are counted from 1,
 * columns from 0. InfoRow holds the line the product panel describes, with -1 for "describe
 * afresh" and -2 for a closed form. Other dialogs are reached through a replaceable set of
 * functions.
 */
#include "egais/waybills/forms/ttn_return_egais.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "egais/hall/forms/trade_hall_forms.h"
#include "egais/marks/forms/markslist.h"
#include "egais/views/forms/utm_orginfo.h"
#include "egais/views/forms/utm_productinfo.h"
#include "egais/views/forms/utm_restsinfo.h"
#include "egais/marks.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "services/scanner.h"
#include "services/show_messages.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// Binds the window functions to the real dialogs. The edit functions pass the node by address, so
// the card works on the document's own node and the result tells whether it was accepted.
TReturnWayBillWindows DefaultWindows() {
  TReturnWayBillWindows w;
  w.EditOrg = [](TNode& org) {
    TFormOrgInfo* card = FormOrgInfo();
    card->Node = &org;
    card->EditMode = true;
    card->RegionFlag = true;
    return ExecDialog(*card) == QDialog::Accepted;
  };
  w.EditProduct = [](TNode& product) {
    TFormProductInfo* card = FormProductInfo();
    card->Node = &product;
    card->EditMode = true;
    return ExecDialog(*card) == QDialog::Accepted;
  };
  // Hands the rests and the supplier to the view, runs it modally and copies the picked rows out
  // as text. On cancel, picked stays as the caller gave it.
  w.PickRests = [](TUTM* utm, TNode& rests, const QString& supplierId, const QString& supplierName,
                   QList<TReturnRestPick>& picked) {
    TFormRestsInfo* view = FormRestsInfo();
    view->Rests = &rests;
    view->Mode = 1;
    view->Utm = utm;
    view->SupplierId = supplierId;
    view->SupplierName = supplierName;
    if (ExecDialog(*view) != QDialog::Accepted) return false;
    // The picks are read after the dialog has closed, straight from its grid, so the view must
    // still hold its rows at this point.
    QTableWidget* g = view->PodborGrid;
    for (int r = 0; r < g->rowCount(); ++r) {
      auto cell = [&](int c) { return view->Cell(g, r, c); };
      picked << TReturnRestPick{cell(TFormRestsInfo::pcName),     cell(TFormRestsInfo::pcVolume),
                                cell(TFormRestsInfo::pcF1),       cell(TFormRestsInfo::pcF2),
                                cell(TFormRestsInfo::pcQuantity), cell(TFormRestsInfo::pcPrice),
                                cell(TFormRestsInfo::pcAlccode),  cell(TFormRestsInfo::pcMark)};
    }
    return true;
  };
  w.ShowMarks = [](TMarksList& marks, const QString& key, int mode) {
    (void)ShowMarksList(nullptr, marks, key, mode);
  };
  return w;
}

// The marks column shows the picture of a line that has marks.
class TReturnGridDelegate : public QStyledItemDelegate {
 public:
  // The form is both the parent, which deletes the delegate, and the source of the line's key and
  // marks.
  explicit TReturnGridDelegate(TFormTTN_return_egais* form) : QStyledItemDelegate(form), form_(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != TFormTTN_return_egais::colPic) return;
    // The model counts rows from 0 and the form counts lines from 1, hence the + 1. The picture
    // depends on Marks and not on the cell, so a change of marks needs a viewport update to show.
    const QString key = form_->Cell(index.row() + 1, TFormTTN_return_egais::colKey);
    if (!key.isEmpty() && form_->Marks.CountOf(key) > 0) DrawCellPicture(painter, option.rect, QStringLiteral("qr-code"));
  }
  // Typed text goes through the form's checks instead of into the cell.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // An editor that is not a line edit keeps Qt's own way of writing to the model.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
      QStyledItemDelegate::setModelData(editor, model, index);
      return;
    }
    // EditCell comes first because it may rewrite the sum; gridEditingDone then adds up the sums
    // as they stand after the edit.
    form_->EditCell(index.row() + 1, index.column(), line->text());
    form_->gridEditingDone();
  }

 private:
  TFormTTN_return_egais* form_;
};

QToolButton* EditButton(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QStringLiteral("…"));
  return b;
}

}  // namespace

// The set is built on the first call and returned by reference, so a caller can put another
// function in place of a dialog. The handlers test a function for being set before they call it.
TReturnWayBillWindows& ReturnWayBillWindows() {
  static TReturnWayBillWindows windows = DefaultWindows();
  return windows;
}

// One form serves every opening. It keeps its widgets and members between showings, which is why
// FormShow has to reset them.
TFormTTN_return_egais* FormTTN_return_egais() {
  static TFormTTN_return_egais* form = new TFormTTN_return_egais();
  return form;
}

// The form is shared, so all three inputs are set on each opening; otherwise the values of the
// previous document would remain. Id is read back from the form after the dialog ends, whether it
// was accepted or not.
TEgaisFormResult OpenReturnWayBill(QWidget* /*parent*/, TUTM* utm, const QString& id, const QString& sourceId) {
  TFormTTN_return_egais* form = FormTTN_return_egais();
  form->Utm = utm;
  form->Id = id;
  form->SourceId = sourceId;
  TEgaisFormResult result;
  result.Ok = ExecDialog(*form) == QDialog::Accepted;
  result.Id = form->Id;
  return result;
}

TFormTTN_return_egais::TFormTTN_return_egais(QWidget* parent) : TTradeHallForm(parent) {
  setObjectName(QStringLiteral("FormTTN_return_egais"));
  setWindowTitle(QStringLiteral("Накладная на возврат"));
  auto* root = new QVBoxLayout(this);

  auto* parties = new QGridLayout;
  // Builds one row of the head: label, read-only field and button. The reference parameters store
  // the created widgets in the form's members. The user changes such a field through its button,
  // which edits the node behind it.
  const auto party = [&](int row, const QString& label, QLineEdit*& edit, const char* name, QToolButton*& button,
                         const char* buttonName) {
    edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    button = EditButton(this, buttonName);
    parties->addWidget(new QLabel(label, this), row, 0);
    parties->addWidget(edit, row, 1);
    parties->addWidget(button, row, 2);
  };
  party(0, QStringLiteral("Отправитель:"), edShipper, "edShipper", btnShipper, "btnShipper");
  party(1, QStringLiteral("Получатель:"), edBuyer, "edBuyer", btnBuyer, "btnBuyer");
  party(2, QStringLiteral("Транспорт:"), edTransport, "edTransport", btnTransport, "btnTransport");
  parties->setColumnStretch(1, 1);
  root->addLayout(parties);

  AddRows(root, {FieldEdit("edNum", QStringLiteral("Номер"), 140, edNum), FieldDate("edDate", QStringLiteral("от"), edDate),
                 Spacing(16),
                 FieldCombo("cbType", QStringLiteral("Вид:"), {QStringLiteral("Возврат"), QStringLiteral("Перемещение")},
                            cbType),
                 Stretch(), NextRow(), Button("btnAdd", QStringLiteral("Добавить"), btnAdd),
                 Button("btnAdd1", QStringLiteral("Добавить все"), btnAdd1),
                 Button("btnDelete", QStringLiteral("Удалить"), btnDelete),
                 Button("btnDel1", QStringLiteral("Удалить остальные"), btnDel1),
                 Button("btnFind", QStringLiteral("Найти"), btnFind),
                 Tool("SpeedButton1", QStringLiteral("Ниже"), SpeedButton1, QStringLiteral("Найти ниже")), Stretch(),
                 Caption(QStringLiteral("Используйте сканер штрихкода для добавления акцизной марки"), nullptr, &stScanHint),
                 Tool("btnBC_set", QStringLiteral("Сканер"), btnBC_set, QStringLiteral("Настройка сканера")),
                 Tool("btnBC_input", QStringLiteral("Штрихкод"), btnBC_input, QStringLiteral("Добавить по штрихкоду"))});

  grid = new QTableWidget(0, colCount, this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("№"), QString(), QStringLiteral("Товар"), QStringLiteral("Объем"),
                                   QStringLiteral("Количество"), QStringLiteral("Цена"), QStringLiteral("Сумма"),
                                   QStringLiteral("Справка 1"), QStringLiteral("Справка 2"),
                                   QStringLiteral("Alccode"), QStringLiteral("Марка")});
  // Widths of the nine visible columns, in column order; the array and the loop bound must change
  // together. The width given for the name has no lasting effect, since that column is stretched
  // below.
  const int widths[] = {40, 26, 104, 66, 80, 80, 80, 180, 180};
  for (int c = 0; c < 9; ++c) grid->setColumnWidth(c, widths[c]);
  // The two hidden columns are working data: the alccode finds the product card and matching
  // lines, the key finds the marks and the product node.
  grid->setColumnHidden(colAlccode, true);
  grid->setColumnHidden(colKey, true);
  grid->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setWordWrap(false);
  grid->setItemDelegate(new TReturnGridDelegate(this));
  root->addWidget(grid, 1);
  SetFind(grid, {colName, colF1, colF2}, {colAlccode}, colName, false);

  InfoPanel = AddProductPanel(root, {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6});
  AddRows(root, {Caption(QStringLiteral("Итого:")), Caption(QString(), "stItogo", &stItogo), Stretch(), OkButton(btnOk),
                 CloseButton("Button4", Button4)});
  QFont bold = stItogo->font();
  bold.setBold(true);
  stItogo->setFont(bold);

  connect(btnAdd, &QPushButton::clicked, this, &TFormTTN_return_egais::btnAddClick);
  connect(btnAdd1, &QPushButton::clicked, this, &TFormTTN_return_egais::btnAdd1Click);
  connect(btnDelete, &QPushButton::clicked, this, &TFormTTN_return_egais::btnDeleteClick);
  connect(btnDel1, &QPushButton::clicked, this, &TFormTTN_return_egais::btnDel1Click);
  connect(btnFind, &QPushButton::clicked, this, &TFormTTN_return_egais::btnFindClick);
  connect(SpeedButton1, &QToolButton::clicked, this, &TFormTTN_return_egais::SpeedButton1Click);
  connect(btnBC_set, &QToolButton::clicked, this, &TFormTTN_return_egais::btnBC_setClick);
  connect(btnBC_input, &QToolButton::clicked, this, &TFormTTN_return_egais::btnBC_inputClick);
  connect(btnShipper, &QToolButton::clicked, this, &TFormTTN_return_egais::btnShipperClick);
  connect(btnBuyer, &QToolButton::clicked, this, &TFormTTN_return_egais::btnBuyerClick);
  connect(btnTransport, &QToolButton::clicked, this, &TFormTTN_return_egais::btnTransportClick);
  // Fires for keyboard and programmatic moves as well as clicks. A move within the same line costs
  // nothing, because gridClick returns when the line is already described.
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { gridClick(); });
  // A removal moves the current row while the removed row still stands and
  // renumbers the lines below it: the line the panel remembers no longer
  // names what it describes, so the current line is described afresh.
  connect(grid->model(), &QAbstractItemModel::rowsRemoved, this, [this] {
    // With -2 the form is closed and there is nothing to describe. Otherwise -1 equals no possible
    // current line (0 means none), so gridClick cannot return early.
    if (InfoRow == -2) return;
    InfoRow = -1;
    gridClick();
  });
  // Qt gives the row from 0 while the handlers take the line from 1; the column is passed
  // unchanged.
  connect(grid, &QTableWidget::cellClicked, this, [this](int row, int col) { gridMouseUp(row + 1, col); });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col == colName) gridButtonClick(row + 1);
  });
  TrackChanges({edNum, edDate}, grid, false);
  // Setting the type while FormShow fills the form is not an edit by the user, hence the filling_
  // test.
  connect(cbType, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) modified_ = true;
  });

  resize(980, 600);
  TSettingsForms::LoadFormSize(this);
}

TFormTTN_return_egais::~TFormTTN_return_egais() = default;

// A cell without an item, and a line outside the grid such as 0, both read as empty text, so
// callers need no range check for reading.
QString TFormTTN_return_egais::Cell(int line, int col) const {
  const QTableWidgetItem* item = grid->item(line - 1, col);
  return item ? item->text() : QString();
}

// Reuses an existing item so that its flags stay as they are, and creates one only for text that
// is not empty.
void TFormTTN_return_egais::SetCell(int line, int col, const QString& text) {
  if (QTableWidgetItem* item = grid->item(line - 1, col)) {
    item->setText(text);
    return;
  }
  if (text.isEmpty()) return;  // a cell without an item reads empty
  auto* item = new QTableWidgetItem(text);
  // Number and picture are not for typing. A cell without an item has no flags of its own and Qt
  // lets it be edited, so EditCell refuses these columns too.
  if (col == colNo || col == colPic) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  grid->setItem(line - 1, col, item);
}

int TFormTTN_return_egais::LineCount() const { return grid->rowCount(); }

int TFormTTN_return_egais::CurrentLine() const { return grid->currentRow() + 1; }

void TFormTTN_return_egais::SetCurrentLine(int line) { grid->setCurrentCell(line - 1, colName); }

// Missing cells at the end of the list are taken as empty, because value() returns an empty string
// past the end.
void TFormTTN_return_egais::AppendLine(const QStringList& cells) {
  const int line = grid->rowCount() + 1;
  grid->insertRow(line - 1);
  for (int c = 0; c < colCount; ++c) SetCell(line, c, cells.value(c));
}

void TFormTTN_return_egais::FormShow() {
  // Set before the first widget changes, so that the type's change handler does not take the
  // filling for an edit.
  filling_ = true;
  findText_.clear();
  readOnly_ = false;
  const bool fromSource = Id.isEmpty() && !SourceId.isEmpty();
  TReturnWayBillHead head = LoadDocument();
  setWindowTitle(head.Caption);
  edNum->setText(head.Num);
  edDate->setDate(head.Date);
  cbType->setCurrentIndex(head.Kind);
  readOnly_ = head.ReadOnly;
  // A new return made from a source document starts with that document's lines: the buttons for
  // adding and scanning are hidden, and the one that removes all lines but the current is offered
  // instead.
  for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnAdd1, btnBC_set, btnBC_input}) w->setVisible(!fromSource);
  btnDel1->setVisible(fromSource);
  edShipper->setText(head.Shipper);
  edBuyer->setText(head.Buyer);
  edTransport->setText(head.Transport);
  // Drops the lines of the previous showing. After FormClose InfoRow is -2, so the handler of
  // removed rows does nothing here.
  grid->setRowCount(0);
  for (const QStringList& line : head.Lines) AppendLine(line);
  Total = head.Total;
  // With lines present, selecting the first one already runs gridClick and the direct call below
  // returns early. With an empty grid the current line is 0, and it is the direct call that clears
  // the panel.
  InfoRow = -1;
  if (grid->rowCount() > 0) grid->setCurrentCell(0, colName);
  gridClick();
  ShowTotal();
  edNum->setFocus();

  edNum->setReadOnly(readOnly_);
  edDate->setReadOnly(readOnly_);
  grid->setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
  for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, btnAdd, btnAdd1, cbType}) w->setEnabled(!readOnly_);
  btnOk->setVisible(!readOnly_);
  filling_ = false;
  // Cleared after the filling, so that nothing done above counts as a change by the user.
  modified_ = gridChanged_ = false;
  // Created last: a scanned code goes to ScanCode, which needs the lines and readOnly_ of the new
  // document in place.
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { ScanCode(code); });
}

// Stops the scanner first, so that no code arrives for a document that is being forgotten. InfoRow
// at -2 then turns gridClick into a no-op until the next FormShow.
void TFormTTN_return_egais::FormClose() {
  scanner_.reset();
  InfoRow = -2;
  ForgetDocument();
}

void TFormTTN_return_egais::ShowProductInfo(const TNode& product) {
  ShowProductValues(product, {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6});
}

void TFormTTN_return_egais::ClearProductInfo() {
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
}

void TFormTTN_return_egais::gridClick() {
  const int line = CurrentLine();
  // The same line is not loaded twice; a caller that needs the panel rebuilt sets InfoRow to -1
  // first.
  if (line == InfoRow || InfoRow == -2) return;
  std::unique_ptr<TNode> card;
  if (line > 0 && LoadUtmProduct(Cell(line, colAlccode), card)) {
    ShowProductInfo(*card);
    // Name and volume are filled from the card only where the line has none, so text already in
    // the document is kept.
    if (Cell(line, colName).isEmpty()) SetCell(line, colName, card->GetValue(QStringLiteral("FullName")));
    if (Cell(line, colVolume).isEmpty()) SetCell(line, colVolume, card->GetValue(QStringLiteral("Capacity")));
  } else {
    ClearProductInfo();
  }
  // Remembered even when no card was found, so that a failed lookup is not repeated while the line
  // stays current.
  InfoRow = line;
}

// Adds up the sums as shown in the cells. A sum that is not a number is skipped: 100, "?" and 50
// give 150.
void TFormTTN_return_egais::RecalcTotal() {
  Total = 0;
  for (int line = 1; line <= LineCount(); ++line) {
    double v = 0;
    if (TryTextToFloat(Cell(line, colSum), v)) Total += v;
  }
  ShowTotal();
}

void TFormTTN_return_egais::ShowTotal() { stItogo->setText(FormatNumberGrouped(2, Total)); }

void TFormTTN_return_egais::EditCell(int line, int col, const QString& text) {
  if (line < 1 || line > LineCount() || readOnly_ || col == colNo || col == colPic) return;
  QString value = text;
  const QString key = Cell(line, colKey);
  // The quantity of a line with marks is the number of its marks. With 3 marks, typing 5 shows the
  // message and puts 3 back.
  if (col == colQuantity && Marks.CountOf(key) > 0 && value != Cell(line, colQuantity)) {
    ShowMsg(QStringLiteral("Чтобы изменить количество марочной партии необходимо нажать на иконку марки и удалить "
                           "или добавить марки!"));
    SetCell(line, col, QString::number(Marks.CountOf(key)));
    return;
  }
  // Normalized before it is stored, so that the cell and the calculations below use the same text.
  if (col == colQuantity || col == colPrice || col == colSum) (void)NormalizeDecimalPointVar(value);
  SetCell(line, col, value);
  double q = 0, p = 0, s = 0;
  // Keeps sum = quantity × price. Quantity 3 at price 100 gives sum 300; sum 250 typed at quantity
  // 4 gives price 62.5. A typed value that is not a number turns the derived cell into "?", while
  // an unreadable other operand leaves it alone. At quantity 0 the price is emptied instead of
  // dividing by zero.
  if (col == colQuantity && TryTextToFloat(Cell(line, colPrice), p))
    SetCell(line, colSum, TryTextToFloat(value, q) ? ReturnLineSumText(q * p) : QStringLiteral("?"));
  else if (col == colPrice && TryTextToFloat(Cell(line, colQuantity), q))
    SetCell(line, colSum, TryTextToFloat(value, p) ? ReturnLineSumText(p * q) : QStringLiteral("?"));
  else if (col == colSum && TryTextToFloat(Cell(line, colQuantity), q))
    SetCell(line, colPrice, q == 0 ? QString() : TryTextToFloat(value, s) ? FloatToStr2(s / q) : QStringLiteral("?"));
}

void TFormTTN_return_egais::gridEditingDone() { RecalcTotal(); }

// Makes the quantity follow the marks, one unit for each, and the sum follow the quantity: 4 marks
// at price 250 give 1000. Without a readable price the sum is left as it is. The caller has to run
// RecalcTotal afterwards.
void TFormTTN_return_egais::SetLineMarkCount(int line) {
  const int count = Marks.CountOf(Cell(line, colKey));
  SetCell(line, colQuantity, QString::number(count));
  double p = 0;
  if (TryTextToFloat(Cell(line, colPrice), p)) SetCell(line, colSum, ReturnLineSumText(count * p));
}

void TFormTTN_return_egais::gridMouseUp(int line, int col) {
  if (col != colPic || line < 1 || line > LineCount()) return;
  const QString key = Cell(line, colKey);
  // The key is registered before the window opens, so that a line without marks has a list to add
  // to.
  if (!Marks.GetMarks(key)) Marks.AddKey(key);
  if (ReturnWayBillWindows().ShowMarks)
    ReturnWayBillWindows().ShowMarks(Marks, key, readOnly_ ? TFormMarksList::modeSearch : TFormMarksList::modeAdd);
  // A read-only document opens the marks just for searching, so there is no new count to take
  // over.
  if (readOnly_) return;
  SetLineMarkCount(line);
  RecalcTotal();
  // The picture is drawn from Marks, and a change there does not repaint the cell by itself.
  grid->viewport()->update();
}

void TFormTTN_return_egais::gridButtonClick(int line) {
  if (line < 1 || line > LineCount() || !ReturnWayBillWindows().EditProduct) return;
  TNode* product = PositionProduct(Cell(line, colKey));
  // The card edits the position's node in place; the grid holds a copy of the name, which has to
  // be refreshed from the node.
  if (product && ReturnWayBillWindows().EditProduct(*product)) {
    modified_ = true;
    SetCell(line, colName, product->GetValue(QStringLiteral("FullName")));
  }
}

void TFormTTN_return_egais::btnShipperClick() {
  TNode* org = OrgOf("Shipper");
  // A missing node, an unset window or a cancelled card leaves field and document unchanged.
  // Otherwise the node is already edited and only the shown name is brought up to date.
  if (!org || !ReturnWayBillWindows().EditOrg || !ReturnWayBillWindows().EditOrg(*org)) return;
  QString name;
  // An organization whose name cannot be determined shows an empty field rather than the old name.
  edShipper->setText(GetOrgName(org, name) ? name : QString());
  modified_ = true;
}

void TFormTTN_return_egais::btnBuyerClick() {
  TNode* org = OrgOf("Consignee");
  if (!org || !ReturnWayBillWindows().EditOrg || !ReturnWayBillWindows().EditOrg(*org)) return;
  QString name;
  edBuyer->setText(GetOrgName(org, name) ? name : QString());
  modified_ = true;
}

void TFormTTN_return_egais::btnTransportClick() {
  // The node is looked up afresh on each click and may be absent, as may the header itself. The
  // text to show comes back from the window in company.
  TNode* transport = Header() ? Header()->FindNode(QStringLiteral("Transport")) : nullptr;
  QString company;
  if (!transport || !ReturnWayBillWindows().EditTransport || !ReturnWayBillWindows().EditTransport(*transport, company))
    return;
  edTransport->setText(company);
  modified_ = true;
}

void TFormTTN_return_egais::btnDeleteClick() {
  const int line = CurrentLine();
  // Named by its "№", which the remaining lines keep after a deletion.
  if (line < 1 || !AskYesNoFmt(QStringLiteral("Удалить строку № %s?"), Cell(line, colNo))) return;
  // The marks go before the row: the key is read from the row, and after removal the same line
  // number would name the next line.
  Marks.DeleteKey(Cell(line, colKey));
  grid->removeRow(line - 1);
  gridChanged_ = true;
  RecalcTotal();
}

void TFormTTN_return_egais::btnDel1Click() {
  const int line = CurrentLine();
  if (LineCount() < 2 || line < 1 ||
      !AskYesNoFmt(QStringLiteral("Удалить все строки кроме строки № %s?"), Cell(line, colNo)))
    return;
  for (int l = LineCount(); l >= 1; --l) {
    if (l == line) continue;
    Marks.DeleteKey(Cell(l, colKey));
    grid->removeRow(l - 1);
  }
  gridChanged_ = true;
  SetCurrentLine(1);
  RecalcTotal();
}

void TFormTTN_return_egais::btnFindClick() { FindInLines(true); }

void TFormTTN_return_egais::SpeedButton1Click() { FindInLines(false); }

// ---- Filling

void TFormTTN_return_egais::btnAddClick() {
  QString fsrarId, name;
  ReadConsignee(fsrarId, name);
  const bool isReturn = cbType->currentIndex() == 0;
  // Only a return needs the receiver's id here. For a transfer the pick window below gets an empty
  // supplier id and name.
  if (fsrarId.isEmpty() && isReturn) {
    ShowMsg(QStringLiteral("Для добавления товаров укажите FSRAR_ID получателя!"));
    return;
  }
  // RestsReply is used right after this, so a failure has to end the handler here.
  if (!EnsureRests()) return;
  TNode* rests = RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2"));
  QList<TReturnRestPick> picked;
  if (!rests || !ReturnWayBillWindows().PickRests ||
      !ReturnWayBillWindows().PickRests(Utm, *rests, isReturn ? fsrarId : QString(), isReturn ? name : QString(),
                                        picked))
    return;
  for (const TReturnRestPick& pick : picked) {
    double pickedQ = 0, pickedP = 0, oldQ = 0;
    // A pick whose quantity is not a number cannot be added to a line, so the search is skipped
    // and the pick becomes a line of its own with sum "?".
    const bool pickedParses = TryTextToFloat(pick.Quantity, pickedQ);
    int line = 0;
    for (int l = 1; l <= LineCount() && pickedParses; ++l)
      if (Cell(l, colAlccode) == pick.Alccode && Cell(l, colF2) == pick.F2 && TryTextToFloat(Cell(l, colQuantity), oldQ)) {
        line = l;
        break;
      }
    if (line > 0) {
      const QString key = Cell(line, colKey);
      // A mark the line holds already is not counted a second time.
      if (!pick.Mark.isEmpty() && Marks.FindKeyOfMark(pick.Mark).compare(key, Qt::CaseInsensitive) == 0) continue;
      // Merges the pick into the line and averages the price. A line of 2 with sum 200 and a pick
      // of 3 at 150 give quantity 5, sum 150 × 3 + 200 = 650 and price 650 / 5 = 130.
      const double quantity = oldQ + pickedQ;
      SetCell(line, colQuantity, FloatToStrG(quantity));
      double oldSum = 0;
      if (TryTextToFloat(pick.Price, pickedP) && TryTextToFloat(Cell(line, colSum), oldSum)) {
        const double sum = pickedP * pickedQ + oldSum;
        SetCell(line, colSum, ReturnLineSumText(sum));
        SetCell(line, colPrice, quantity == 0 ? QString() : FloatToStr2(sum / quantity));
      } else {
        // Without a readable pick price or old sum the new total is unknown. The "?" shows this to
        // the user and makes CheckDocument refuse the line.
        SetCell(line, colSum, QStringLiteral("?"));
        SetCell(line, colPrice, QStringLiteral("?"));
      }
      if (!pick.Mark.isEmpty()) Marks.AddMark(key, pick.Mark);
      continue;
    }
    // A new line gets its own key first; grid line, product position and mark are then all filed
    // under it.
    const QString key = NewKey();
    double q = 0, p = 0;
    const QString sum =
        TryTextToFloat(pick.Quantity, q) && TryTextToFloat(pick.Price, p) ? ReturnLineSumText(q * p) : QStringLiteral("?");
    AppendLine({QString::number(LineCount() + 1), QString(), pick.Name, pick.Volume, pick.Quantity, pick.Price, sum,
                pick.F1, pick.F2, pick.Alccode, key});
    (void)AddXmlPosition(key, pick.Alccode);
    if (!pick.Mark.isEmpty()) Marks.AddMark(key, pick.Mark);
  }
  RecalcTotal();
  // Merging may leave the current line number as it was, so -1 is needed to have the panel
  // rebuilt.
  InfoRow = -1;
  gridClick();
  grid->viewport()->update();
}

void TFormTTN_return_egais::btnAdd1Click() {
  if (LineCount() > 0) {
    if (!AskYesNo(QStringLiteral("Все строки документа будут удалены!"))) return;
    grid->setRowCount(0);
    gridChanged_ = true;
  }
  QString fsrarId, name;
  ReadConsignee(fsrarId, name);
  if (fsrarId.isEmpty() && cbType->currentIndex() == 0) {
    ShowMsg(QStringLiteral("Для добавления всех товаров укажите FSRAR_ID получателя!"));
    return;
  }
  if (!EnsureRests()) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  // Emptied before the lines are built, so that the messages shown at the end belong to this run.
  ClearMessages();
  const QList<QStringList> lines = LinesOfAllRests(fsrarId);
  grid->setUpdatesEnabled(false);
  // Turns repainting on again on every way out of the function, an exception included; otherwise
  // the grid would stay frozen.
  const auto enable = qScopeGuard([this] { grid->setUpdatesEnabled(true); });
  // All rows are made at once and then filled by index. Unlike AppendLine, the loop below indexes
  // the lists directly, so each line must hold colCount cells.
  grid->setRowCount(int(lines.size()));
  for (int line = 1; line <= lines.size(); ++line)
    for (int c = 0; c < colCount; ++c) SetCell(line, c, lines[line - 1][c]);
  RecalcTotal();
  InfoRow = -1;
  gridClick();
  grid->viewport()->update();
  (void)ShowMessages(QString());
}

void TFormTTN_return_egais::btnBC_inputClick() {
  const QString code = InputText(QStringLiteral("Сканируйте марку"), QString());
  // A typed code takes the same path as a scanned one; empty input is ignored.
  if (!code.isEmpty()) ScanCode(code);
}

void TFormTTN_return_egais::btnBC_setClick() { (void)ShowScannerSetup(true, false); }

void TFormTTN_return_egais::ScanCode(const QString& code) {
  if (code.isEmpty()) return;
  const int kind = GetCodeKind(code);
  const bool isMark = kind == ckExciseOld || kind == ckExciseNew;
  // Any code that is not a mark, and every code in a read-only document, only finds a line and
  // selects it. A mark in an editable document goes on to be added.
  if (!isMark || readOnly_) {
    QString alccode;
    // The length decides how the alccode is found: 19 characters are an alccode already, 68 or
    // more are read as a mark, and the rest, such as a 13-digit code, is looked up as a barcode.
    const bool barcode = code.size() != 19 && code.size() < 68;
    if (code.size() == 19)
      alccode = code;
    else if (barcode)
      alccode = GetAlccodesByBarcode(code, true);
    else
      alccode = GetMarkAlccode(FixMarkLayout(code));
    if (alccode.isEmpty()) {
      ShowMsg(QStringLiteral("Не удалось определить алкокод товара!"));
      return;
    }
    for (int line = 1; line <= LineCount(); ++line)
      if (BarcodeMatches(Cell(line, colAlccode), alccode)) {
        // The first matching line becomes current. The selection normally updates the panel by
        // itself, and the direct call then returns early.
        SetCurrentLine(line);
        gridClick();
        return;
      }
    if (barcode)
      ShowMsgFmt(QStringLiteral("Товар с штрихкодом %s не присутствует в ТТН!"), code);
    else
      ShowMsgFmt(QStringLiteral("Товар с алкокодом %s не присутствует в ТТН!"), alccode);
    return;
  }
  // Brought to the right layout before the search, so that the comparison and the stored mark use
  // the same form of the code.
  const QString mark = FixMarkLayout(code);
  // A bottle may stand in the document once. The scan is refused when the holder's key belongs to
  // a line of the grid; a key without a line does not stop it.
  const QString holder = Marks.FindKeyOfMark(mark);
  if (!holder.isEmpty())
    for (int line = 1; line <= LineCount(); ++line)
      if (Cell(line, colKey).compare(holder, Qt::CaseInsensitive) == 0) {
        ShowMsg(QStringLiteral("Эта бутылка уже занесена в строку ") + QString::number(line));
        return;
      }
  const QString alccode = GetMarkAlccode(mark);
  if (alccode.isEmpty()) {
    ShowMsg(QStringLiteral("Не удалось определить алкокод товара с этой маркой. Для его добавления нажмите кнопку "
                           "Добавить, а после сканируйте марку"));
    return;
  }
  QString f1, f2;
  RegistrationsOfMark(mark, f1, f2);
  // A mark joins an existing line only when alccode and both registrations agree; with either
  // registration unknown it gets a new line.
  if (!f1.isEmpty() && !f2.isEmpty())
    for (int line = 1; line <= LineCount(); ++line)
      if (Cell(line, colAlccode) == alccode && Cell(line, colF1) == f1 && Cell(line, colF2) == f2) {
        // The mark goes in before the count is taken. A line of 2 marks at price 300 becomes
        // quantity 3 and sum 900.
        Marks.AddMark(Cell(line, colKey), mark);
        SetLineMarkCount(line);
        RecalcTotal();
        grid->viewport()->update();
        return;
      }
  const QString key = NewKey();
  std::unique_ptr<TNode> product;
  // Done before the grid is touched: without product information the scan ends here and no line is
  // added.
  if (!AddXmlPosition(key, alccode, &product)) {
    ShowMsgFmt(QStringLiteral("Нет информации о товаре с алкокодом %s. Запросите ее на закладке Запросы ЕГАИС и "
                              "повторите после получения ответа"),
               alccode);
    return;
  }
  // A notice, not a refusal: the line is still added, and the user types the number into it.
  if (f2.isEmpty()) ShowMsg(QStringLiteral("Не удалось определить номер справки 2. Укажите его самостоятельно!"));
  // One scanned mark makes quantity 1. Price and sum start empty; typing a price then fills the
  // sum through EditCell.
  AppendLine({QString::number(LineCount() + 1), QString(), product->GetValue(QStringLiteral("FullName")),
              product->GetValue(QStringLiteral("Capacity")), QStringLiteral("1"), QString(), QString(), f1, f2,
              alccode, key});
  Marks.AddMark(key, mark);
  SetCurrentLine(LineCount());
  RecalcTotal();
  // The panel is filled from the product at hand, and InfoRow is set to the new line so that the
  // next gridClick on it does not load the card again.
  ShowProductInfo(*product);
  InfoRow = LineCount();
}

// ---- Checking and saving

bool TFormTTN_return_egais::CheckDocument() {
  const auto fail = [](const QString& text) {
    ShowMsg(text);
    return false;
  };
  // The checks stop at the first error, so the user gets one message at a time, with the focus put
  // on the number or date field when that is at fault.
  if (const QString error = PartiesError(); !error.isEmpty()) return fail(error);
  if (edNum->text().trimmed().isEmpty()) {
    edNum->setFocus();
    return fail(QStringLiteral("Не указан номер!"));
  }
  if (!edDate->date().isValid()) {
    edDate->setFocus();
    return fail(QStringLiteral("Не указана дата!"));
  }
  if (LineCount() == 0) return fail(QStringLiteral("Не заполнена табличная часть!"));
  // The numbers become the positions' Identity: one per line, from 1.
  for (int line = 1; line <= LineCount(); ++line) SetCell(line, colNo, QString::number(line));
  for (int line = 1; line <= LineCount(); ++line) {
    // Selects the faulty line and names its number, which equals its "№" because the lines were
    // renumbered just above.
    const auto lineFail = [&](const char* text) {
      SetCurrentLine(line);
      grid->setFocus();
      ShowMsgFmt(QString::fromUtf8(text), line);
      return false;
    };
    double v = 0;
    if (!TryTextToFloat(Cell(line, colQuantity), v)) return lineFail("Неверное количество в строке %d!");
    // A zero quantity is refused, while price and sum only have to be numbers, so 0 passes for
    // them. A "?" left by a calculation is stopped by these tests.
    if (v == 0) return lineFail("Не указано количество в строке %d!");
    if (!TryTextToFloat(Cell(line, colPrice), v)) return lineFail("Неверная цена в строке %d!");
    if (!TryTextToFloat(Cell(line, colSum), v)) return lineFail("Неверная сумма в строке %d!");
  }
  return true;
}

bool TFormTTN_return_egais::SaveDocument() {
  bool saved = false;
  if (CheckDocument()) {
    // The rows are passed as plain text in grid column order, the hidden alccode and key included,
    // so StoreDocument depends on the order of the columns.
    QList<QStringList> rows;
    for (int line = 1; line <= LineCount(); ++line) {
      QStringList row;
      for (int c = 0; c < colCount; ++c) row << Cell(line, c);
      rows << row;
    }
    saved = StoreDocument(rows, cbType->currentIndex() == 0 ? 0 : 1, edDate->date(), edNum->text());
  }
  // Reached both when a check failed and when storing failed. The change flags stay set, so the
  // document still counts as unsaved.
  if (!saved) {
    (void)ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  // Cleared only after a successful store.
  modified_ = gridChanged_ = false;
  return true;
}

