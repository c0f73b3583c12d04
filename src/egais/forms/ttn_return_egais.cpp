/*
 * Edits a waybill for a return or a transfer. The document lives in three places: a node tree with
 * the parties and product cards, a grid with the lines, and a marks list with the bottle marks; a
 * position's Identity, the hidden key cell of its line and the key in the marks list are one
 * string that ties them together. FormShow fills them from a stored document, from a received
 * waybill turned round, or from an empty one. Lines then change by typing, by picking from the
 * rests or by scanning, and done has SaveDocument check and store the result before FormClose
 * drops what the opening loaded.
 */
#include "egais/forms/ttn_return_egais.h"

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
#include <QSet>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/dbase.h"
#include "core/errors.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "core/sql_json.h"
#include "egais/egais_refs.h"
#include "egais/forms/main_egais.h"
#include "egais/forms/markslist.h"
#include "egais/forms/utm_orginfo.h"
#include "egais/forms/utm_productinfo.h"
#include "egais/forms/utm_restsinfo.h"
#include "egais/marks.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/mouse_cursor.h"
#include "services/scanner.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// The hooks keep the form's logic apart from the windows it opens. The form tests each hook before
// calling it, so one left empty is skipped and does not crash.
TReturnWayBillWindows DefaultWindows() {
  TReturnWayBillWindows w;
  w.EditOrg = [](TNode& org) {
    // The card gets the address of the node inside the document tree and no copy, so the tree has
    // to stay alive while the dialog runs.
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
  w.PickRests = [](TUTM* utm, TNode& rests, const QString& supplierId, const QString& supplierName,
                   QList<TReturnRestPick>& picked) {
    TFormRestsInfo* view = FormRestsInfo();
    view->Rests = &rests;
    view->Mode = 1;
    view->Utm = utm;
    view->SupplierId = supplierId;
    view->SupplierName = supplierName;
    if (ExecDialog(*view) != QDialog::Accepted) return false;
    // The picked rows are read after the dialog has closed, which works because the view object
    // outlives its run. On a cancel the function has already returned and picked is untouched.
    QTableWidget* g = view->PodborGrid;
    for (int r = 0; r < g->rowCount(); ++r) {
      // Rows count from 0 in this view's Cell, while the lines of the return form count from 1.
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
  explicit TReturnGridDelegate(TFormTTN_return_egais* form) : QStyledItemDelegate(form), form_(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != TFormTTN_return_egais::colPic) return;
    const QString key = form_->Cell(index.row() + 1, TFormTTN_return_egais::colKey);
    // The picture depends on the marks list and not on the cell's text, so a change of marks alone
    // repaints nothing; code that changes marks calls update on the viewport.
    if (!key.isEmpty() && form_->Marks.CountOf(key) > 0) DrawCellPicture(painter, option.rect, QStringLiteral("qr-code"));
  }
  // Typed text goes through the form's checks instead of into the cell.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Text cells are edited in a QLineEdit; another kind of editor has no text to check and takes
    // the standard way into the model.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
      QStyledItemDelegate::setModelData(editor, model, index);
      return;
    }
    // EditCell may refuse or rewrite the text and may change the sum or price beside it, so the
    // total is counted only after it.
    form_->EditCell(index.row() + 1, index.column(), line->text());
    form_->gridEditingDone();
  }

 private:
  TFormTTN_return_egais* form_;
};

QLineEdit* InfoEdit(QGridLayout* l, QWidget* parent, const char* name, const QString& label, int row, int col) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  // Each pair takes two layout columns, the label in col and the box in col + 1, which is why
  // callers pass 0, 2 and 4.
  l->addWidget(new QLabel(label, parent), row, col);
  l->addWidget(e, row, col + 1);
  return e;
}

QToolButton* EditButton(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QStringLiteral("…"));
  return b;
}

// The price of the goods GetGoodsByMarkOrAlccode finds for each lot's
// alccode, read for all the lots at once: the first goods row of each.
QHash<QString, QString> GoodsPricesByAlccode(const QList<const TNode*>& lots) {
  QStringList alccodes;
  QHash<QString, QString> prices;
  for (const TNode* lot : lots) {
    const TNode* product = lot->FindNode(QStringLiteral("Product"));
    QString code = product ? product->GetValue(QStringLiteral("AlcCode")) : QString();
    // The length tells the codes apart: 19 characters are an alccode and wait for the common
    // query, 68 or more are a mark and are looked up one by one. A code of another length gets no
    // price.
    if (code.size() == 19) {
      alccodes << code;
    } else if (code.size() >= 68) {  // a mark stands for its product's alccode
      TGoods goods;
      // The code is copied first because the price is filed under the text the lot carries, and
      // that text is what the caller searches by later.
      const QString mark = code;
      if (GetGoodsByMarkOrAlccode(code, goods)) prices.insert(mark, goods.PRICE);
    }
  }
  if (alccodes.isEmpty()) return prices;
  // The alccodes travel as one JSON array that json_each unfolds into rows, so the number of lots
  // changes neither the query nor the number of queries.
  TQueryPtr q = dm->OpenSQLFmt("SELECT alccode, price FROM goods WHERE alccode IN (SELECT value FROM "
                               "json_each(\"%s\")) ORDER BY id",
                               {JsonTextArray(alccodes)});
  // Rows come in id order and a known alccode is not overwritten, so with goods 7 and 12 sharing
  // an alccode the price of 7 is used.
  for (; !q->Eof(); q->Next())
    if (!prices.contains(q->Field(0).AsString())) prices.insert(q->Field(0).AsString(), q->Field(1).AsString());
  return prices;
}

// The children of a node, none for no node.
const std::vector<std::unique_ptr<TNode>>& ChildrenOf(const TNode* node) {
  // Static because a reference is returned: a local vector would be gone before the caller's loop
  // starts.
  static const std::vector<std::unique_ptr<TNode>> none;
  return node ? node->Children : none;
}

QString Product(const TNode* position, const char* name) {
  const TNode* product = position ? position->FindNode(QStringLiteral("Product")) : nullptr;
  return product ? product->GetValue(QLatin1String(name)) : QString();
}

}  // namespace

TReturnWayBillWindows& ReturnWayBillWindows() {
  // Built at the first call and returned by reference, so a caller can replace single hooks and
  // the form uses the new ones from then on.
  static TReturnWayBillWindows windows = DefaultWindows();
  return windows;
}

TFormTTN_return_egais* FormTTN_return_egais() {
  static TFormTTN_return_egais* form = new TFormTTN_return_egais();
  return form;
}

// The inputs have to be set before ExecDialog, since FormShow reads them when the window appears.
// As one form object serves all openings, a second call during a run would overwrite the first
// one's data. The returned Id can be filled although Ok is false: closing without OK and then
// agreeing to save stores the document too.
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

TFormTTN_return_egais::TFormTTN_return_egais(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormTTN_return_egais"));
  setWindowTitle(QStringLiteral("Накладная на возврат"));
  auto* root = new QVBoxLayout(this);

  auto* parties = new QGridLayout;
  // edit and button are references to the form's pointer fields, so one call both makes the
  // widgets and stores them in the form.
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

  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("Номер"), this));
  edNum = new QLineEdit(this);
  edNum->setObjectName(QStringLiteral("edNum"));
  edNum->setFixedWidth(140);
  head->addWidget(edNum);
  head->addWidget(new QLabel(QStringLiteral("от"), this));
  edDate = new QDateEdit(this);
  edDate->setObjectName(QStringLiteral("edDate"));
  edDate->setCalendarPopup(true);
  edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  head->addWidget(edDate);
  head->addSpacing(16);
  head->addWidget(new QLabel(QStringLiteral("Вид:"), this));
  cbType = new QComboBox(this);
  cbType->setObjectName(QStringLiteral("cbType"));
  // The order of the items carries meaning: index 0 is a return and index 1 a transfer, and the
  // loading, adding and saving code tests the index and not the text.
  cbType->addItems({QStringLiteral("Возврат"), QStringLiteral("Перемещение")});
  head->addWidget(cbType);
  head->addStretch(1);
  root->addLayout(head);

  auto* tools = new QHBoxLayout;
  btnAdd = MakeNamedButton(this, "btnAdd", QStringLiteral("Добавить"));
  btnAdd1 = MakeNamedButton(this, "btnAdd1", QStringLiteral("Добавить все"));
  btnDelete = MakeNamedButton(this, "btnDelete", QStringLiteral("Удалить"));
  btnDel1 = MakeNamedButton(this, "btnDel1", QStringLiteral("Удалить остальные"));
  btnFind = MakeNamedButton(this, "btnFind", QStringLiteral("Найти"));
  const auto tool = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
  };
  SpeedButton1 = tool("SpeedButton1", QStringLiteral("Ниже"), QStringLiteral("Найти ниже"));
  btnBC_set = tool("btnBC_set", QStringLiteral("Сканер"), QStringLiteral("Настройка сканера"));
  btnBC_input = tool("btnBC_input", QStringLiteral("Штрихкод"), QStringLiteral("Добавить по штрихкоду"));
  for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnAdd1, btnDelete, btnDel1, btnFind, SpeedButton1})
    tools->addWidget(w);
  tools->addStretch(1);
  stScanHint = new QLabel(QStringLiteral("Используйте сканер штрихкода для добавления акцизной марки"), this);
  tools->addWidget(stScanHint);
  tools->addWidget(btnBC_set);
  tools->addWidget(btnBC_input);
  root->addLayout(tools);

  grid = new QTableWidget(0, colCount, this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("№"), QString(), QStringLiteral("Товар"), QStringLiteral("Объем"),
                                   QStringLiteral("Количество"), QStringLiteral("Цена"), QStringLiteral("Сумма"),
                                   QStringLiteral("Справка 1"), QStringLiteral("Справка 2"),
                                   QStringLiteral("Alccode"), QStringLiteral("Марка")});
  const int widths[] = {40, 26, 104, 66, 80, 80, 80, 180, 180};
  // Only the first nine columns get a width; the last two, the alccode and the key, are hidden
  // just below and serve the code alone.
  for (int c = 0; c < 9; ++c) grid->setColumnWidth(c, widths[c]);
  grid->setColumnHidden(colAlccode, true);
  grid->setColumnHidden(colKey, true);
  grid->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setWordWrap(false);
  grid->setItemDelegate(new TReturnGridDelegate(this));
  root->addWidget(grid, 1);

  InfoPanel = new QWidget(this);
  InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
  auto* info = new QGridLayout(InfoPanel);
  info->setContentsMargins(0, 0, 0, 0);
  Edit1 = InfoEdit(info, InfoPanel, "Edit1", QStringLiteral("Производитель"), 0, 0);
  Edit2 = InfoEdit(info, InfoPanel, "Edit2", QStringLiteral("ИНН"), 0, 2);
  Edit3 = InfoEdit(info, InfoPanel, "Edit3", QStringLiteral("КПП"), 0, 4);
  Edit4 = InfoEdit(info, InfoPanel, "Edit4", QStringLiteral("Код"), 1, 0);
  Edit5 = InfoEdit(info, InfoPanel, "Edit5", QStringLiteral("Алкоголь"), 1, 2);
  Edit6 = InfoEdit(info, InfoPanel, "Edit6", QStringLiteral("AlcCode"), 1, 4);
  const QFontMetrics fm(Edit6->font());
  // The minimum widths are measured in digits so that whole codes stay readable with any font: 12
  // for an INN, 9 for a KPP and 19 for an AlcCode.
  Edit2->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("000000000000")) + 16);
  Edit3->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("000000000")) + 16);
  Edit6->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("0000000000000000000")) + 16);
  info->setColumnStretch(1, 1);
  root->addWidget(InfoPanel);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("Итого:"), this));
  stItogo = new QLabel(this);
  stItogo->setObjectName(QStringLiteral("stItogo"));
  QFont bold = stItogo->font();
  bold.setBold(true);
  stItogo->setFont(bold);
  bottom->addWidget(stItogo);
  bottom->addStretch(1);
  btnOk = MakeNamedButton(this, "btnOk", QStringLiteral("ОК"));
  Button4 = MakeNamedButton(this, "Button4", QStringLiteral("Закрыть"));
  for (QPushButton* b : {btnOk, Button4}) {
    // A push button in a dialog is auto-default unless told otherwise, and Enter pressed in an
    // edit box could then trigger one of these two and close the form.
    b->setAutoDefault(false);
    bottom->addWidget(b);
  }
  root->addLayout(bottom);

  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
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
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { gridClick(); });
  // Qt's rows count from 0 and the form's lines from 1; the conversion is made here so that the
  // handlers work with lines only.
  connect(grid, &QTableWidget::cellClicked, this, [this](int row, int col) { gridMouseUp(row + 1, col); });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    if (col == colName) gridButtonClick(row + 1);
  });
  // itemChanged also fires when the code itself writes a cell, so filling_ keeps loading from
  // counting as a change. After loading, cells written by the code do count.
  connect(grid, &QTableWidget::itemChanged, this, [this] {
    if (!filling_) gridModified_ = true;
  });
  // textEdited fires only for typing, so it needs no guard. The date and type signals below also
  // fire on setDate and setCurrentIndex, hence their test of filling_.
  connect(edNum, &QLineEdit::textEdited, this, [this] { Modified = true; });
  connect(edDate, &QDateEdit::dateChanged, this, [this] {
    if (!filling_) Modified = true;
  });
  connect(cbType, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Modified = true;
  });

  resize(980, 600);
  // Comes after resize so that a size stored earlier can replace the default 980 by 600.
  TSettingsForms::LoadFormSize(this);
}

TFormTTN_return_egais::~TFormTTN_return_egais() {
  if (WasShown) TSettingsForms::SaveFormSize(this);
}

void TFormTTN_return_egais::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for example when a minimised window is
  // restored. Loading again at that point would throw away the user's edits.
  if (event->spontaneous()) return;
  // A row that is gone or a source we cannot return: the form does not open.
  OpenOrReject(this, [this] { FormShow(); }, [this] { FormClose(); });
}

QString TFormTTN_return_egais::Cell(int line, int col) const {
  // Lines count from 1 and columns from 0. A line outside the grid or a cell without an item reads
  // as empty text, so callers need no range check for reading.
  const QTableWidgetItem* item = grid->item(line - 1, col);
  return item ? item->text() : QString();
}

void TFormTTN_return_egais::SetCell(int line, int col, const QString& text) {
  // An existing item keeps its flags and only its text changes; the flags of the number and
  // picture columns are set once, when their item is made.
  if (QTableWidgetItem* item = grid->item(line - 1, col)) {
    item->setText(text);
    return;
  }
  if (text.isEmpty()) return;  // a cell without an item reads empty
  auto* item = new QTableWidgetItem(text);
  if (col == colNo || col == colPic) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  grid->setItem(line - 1, col, item);
}

int TFormTTN_return_egais::LineCount() const { return grid->rowCount(); }

int TFormTTN_return_egais::CurrentLine() const { return grid->currentRow() + 1; }

void TFormTTN_return_egais::SetCurrentLine(int line) { grid->setCurrentCell(line - 1, colName); }

void TFormTTN_return_egais::AppendLine(const QStringList& cells) {
  const int line = grid->rowCount() + 1;
  grid->insertRow(line - 1);
  // value returns an empty string past the end of the list, so a short list of cells leaves the
  // remaining columns blank.
  for (int c = 0; c < colCount; ++c) SetCell(line, c, cells.value(c));
}

TNode* TFormTTN_return_egais::Header() const {
  // Null when there is no document or it has no header; callers have to test the result.
  return WayBillNode ? WayBillNode->FindNode(QStringLiteral("Header")) : nullptr;
}

// The organisation node of a party: the element itself for format 1.
TNode* TFormTTN_return_egais::OrgOf(const char* party) const {
  TNode* header = Header();
  TNode* node = header ? header->FindNode(QLatin1String(party)) : nullptr;
  return DocVersion == 1 ? node : GetOrgNode(node);
}

QString TFormTTN_return_egais::NewKey() const { return dm->NewUuidHex(); }

void TFormTTN_return_egais::FormShow() {
  // An Id means a stored document and wins over SourceId, a SourceId alone means a return made
  // from that waybill, and neither means an empty document. filling_ stays set until the end so
  // that the signals of the filled controls do not mark the document as changed.
  filling_ = true;
  WasShown = true;
  SearchText.clear();
  IsReadOnly = false;
  Marks.Clear();
  indexedReply_ = nullptr;
  DocTree.reset();
  WayBillNode = nullptr;
  // The node classes are asked for by name below, so they have to be registered before the first
  // tree is built.
  RegisterUtmWaybillNodes();
  std::unique_ptr<TNode> registration;
  const bool stored = !Id.isEmpty();
  const bool fromSource = !stored && !SourceId.isEmpty();
  setWindowTitle(QStringLiteral("Накладная на возврат"));
  const auto caption = [this](const QString& ttnId) {
    TQueryPtr src = dm->OpenSQLFmt("SELECT num, date FROM utm_ttn WHERE id=%s", {ttnId});
    if (src->IsEmpty()) return false;
    setWindowTitle(Format(QStringLiteral("Накладная на возврат к ТТН № %s от %s"),
                          {src->Field(0).AsString(), UnixToDateTimeText(src->Field(1).AsLargeInt())}));
    return true;
  };
  const auto treeOf = [](int version, const QByteArray& data) {
    // The format number becomes part of the class name: version 3 reads the data as TN_TTN_V3.
    return TNode::CreateFromBlob(TNodeClass(QStringLiteral("TN_TTN_V%1").arg(version)), data, false, false);
  };

  if (stored) {
    TQueryPtr row = dm->OpenSQLFmt("SELECT num, date, ttn, status, identity, data FROM utm_ttn WHERE id=%s", {Id});
    if (row->IsEmpty()) throw Exception(QStringLiteral("ТТН не найдена в базе данных. Id:") + Id);
    edNum->setText(row->Field(0).AsString());
    edDate->setDate(UnixToDateTime(row->Field(1).AsLargeInt()).date());
    // A stored return remembers the waybill it answers; SourceId is taken from the row so that the
    // caption can name it and saving passes the link on again.
    SourceId = row->Field(2).AsString();
    IsReadOnly = row->Field(3).AsString() == QLatin1String("6");
    DocVersion = GetDocVersion(row->Field(4).AsString());
    if (DocVersion >= 2 && DocVersion <= 4) {
      DocTree = treeOf(DocVersion, row->Field(5).AsBlob());
      WayBillNode = DocTree->FindNode(QStringLiteral("Document/WayBill_v%1").arg(DocVersion));
    } else {
      // Whatever other version was found, the document is treated as format 1, because later
      // branches compare with 1. Such a document can be viewed but not changed.
      DocVersion = 1;
      DocTree = TNode::CreateFromBlob(TNodeClass("TN_TTN"), row->Field(5).AsBlob(), false, false);
      WayBillNode = DocTree->FindNode(QStringLiteral("Document/WayBill"));
      IsReadOnly = true;
    }
    if (!SourceId.isEmpty()) caption(SourceId);
    const TNode* header = Header();
    // Every type but WBReturnFromMe, and a missing header too, selects the second item.
    cbType->setCurrentIndex(header && header->GetValue(QStringLiteral("Type")) == QLatin1String("WBReturnFromMe") ? 0 : 1);
  } else if (fromSource) {
    TQueryPtr src = dm->OpenSQLFmt("SELECT url, data FROM utm_ttn WHERE id=%s", {SourceId});
    if (src->IsEmpty()) throw Exception(QStringLiteral("Исходная ТТН не найдена в базе данных. Id:") + SourceId);
    caption(SourceId);
    DocVersion = GetDocVersion(src->Field(0).AsString());
    if (DocVersion < 2 || DocVersion > 4) throw Exception(QStringLiteral("Неверный тип накладной поставщика!"));
    // The registration document lists an F2 number for each Identity of the waybill. Without it
    // the return can still be made, but the F2 column stays empty for the user to fill.
    const QString regId = Utm ? Utm->GetF2RegDocId(SourceId) : QString();
    if (!regId.isEmpty()) {
      TQueryPtr reg = dm->OpenSQLFmt("SELECT data FROM utm_doc WHERE id=%s", {regId});
      if (reg->IsEmpty()) throw Exception(QStringLiteral("Справка 2 не найдена в базе данных. Id:") + regId);
      registration = TNode::CreateFromBlob(TNodeClass("TN_FORM2"), reg->Field(0).AsBlob(), false, false);
    } else {
      ShowMsg(QStringLiteral("Не найдена справка 2 к ТТН. Справки 2 нужно будет заполнить самостоятельно!"));
    }
    edNum->clear();
    edDate->setDate(QDate::currentDate());
    cbType->setCurrentIndex(0);
    DocTree = treeOf(DocVersion, src->Field(1).AsBlob());
    WayBillNode = DocTree->FindNode(QStringLiteral("Document/WayBill_v%1").arg(DocVersion));
    if (TNode* header = Header()) {
      // The supplier becomes the consignee and we the shipper.
      TNode* shipper = header->FindNode(QStringLiteral("Shipper"));
      TNode* consignee = header->FindNode(QStringLiteral("Consignee"));
      if (shipper && consignee) {
        // Only the element names change places, so each party keeps its whole content. Both nodes
        // must be found before either is renamed, or the second search could hit the one just
        // renamed.
        shipper->Name = QStringLiteral("wb:Consignee");
        consignee->Name = QStringLiteral("wb:Shipper");
      }
      header->DeleteNodes(QStringLiteral("Transport"));
      // The supplier's transport data is dropped, but an empty element has to take its place:
      // btnTransportClick edits an existing Transport node and does nothing without one. Format 4
      // gets two further elements with starting values.
      auto transport = std::make_unique<TNode>(TNodeClass(DocVersion == 4 ? "TN_TRANSPORT_V4" : "TN_TRANSPORT"));
      transport->Name = QStringLiteral("wb:Transport");
      transport->AddElement(QStringLiteral("wb:TRAN_TYPE"), QString());
      if (DocVersion == 4) {
        transport->AddElement(QStringLiteral("wb:ChangeOwnership"), QStringLiteral("IsChange"));
        transport->AddElement(QStringLiteral("wb:TRANSPORT_TYPE"), QStringLiteral("other"));
      }
      header->AddNode(std::move(transport));
    }
  } else {
    DocVersion = AskYesNo(QStringLiteral("Использовать для ТТН формат 4?")) ? 4 : 3;
    edNum->clear();
    edDate->setDate(QDate::currentDate());
    cbType->setCurrentIndex(0);
    // The tree is built by the UTM object, so without one an empty document cannot be made and the
    // opening ends with the exception.
    if (!Utm || !Utm->BuildWayBill(DocTree, DocVersion)) throw Exception(QStringLiteral("Не удалось создать пустую ТТН"));
    WayBillNode = DocTree->FindNode(QStringLiteral("Document/WayBill_v%1").arg(DocVersion));
    edTransport->clear();
  }
  // A return made from a source starts with all of its lines, so the adding buttons are hidden and
  // the button that removes all other lines appears. Once saved, the document has an Id, and a
  // later opening shows the adding buttons again.
  for (QWidget* w : std::initializer_list<QWidget*>{btnAdd, btnAdd1, btnBC_set, btnBC_input}) w->setVisible(!fromSource);
  btnDel1->setVisible(fromSource);

  QString name;
  edShipper->setText(GetOrgName(Header() ? Header()->FindNode(QStringLiteral("Shipper")) : nullptr, name) ? name : QString());
  name.clear();
  edBuyer->setText(GetOrgName(Header() ? Header()->FindNode(QStringLiteral("Consignee")) : nullptr, name) ? name : QString());
  if (stored || fromSource)
    edTransport->setText(Header() ? Header()->GetValue(QStringLiteral("Transport/TRAN_COMPANY")) : QString());

  grid->setRowCount(0);
  Total = 0;
  // For packed goods a whole quantity is shown without decimals: "12.000" becomes "12", while
  // "12.5" stays as it is.
  const bool packed =
      Header() && Header()->GetValue(QStringLiteral("UnitType")).compare(QLatin1String("packed"), Qt::CaseInsensitive) == 0;
  const TNode* regContent =
      registration ? registration->FindNode(DocVersion == 1 ? QStringLiteral("Document/TTNInformBReg/Content")
                                                            : QStringLiteral("Document/TTNInformF2Reg/Content"))
                   : nullptr;
  TNode* content = WayBillNode ? WayBillNode->FindNode(QStringLiteral("Content")) : nullptr;
  int n = 0;
  for (const auto& child : ChildrenOf(content)) {
    TNode* position = child.get();
    if (!SameNodeName(position->Name, QStringLiteral("Position"))) continue;
    ++n;
    const QString identity = position->GetValue(QStringLiteral("Identity"));
    QString quantity = position->GetValue(QStringLiteral("Quantity"));
    double q = 0;
    if (packed && TryTextToFloat(quantity, q) && q == std::floor(q)) quantity = QString::number(qint64(q));
    const QString price = position->GetValue(QStringLiteral("Price"));
    // A question mark stands for a sum that cannot be counted. It is not a number, so
    // CheckDocument stops at that line until it is replaced.
    QString sum = QStringLiteral("?");
    double p = 0;
    // The quantity is parsed again here because the test above skips parsing for goods that are
    // not packed. With 12 at 250.5 the line's sum is 3006, which also goes into the total.
    if (TryTextToFloat(position->GetValue(QStringLiteral("Quantity")), q) && TryTextToFloat(price, p)) {
      sum = FloatToStrG(q * p);
      Total += q * p;
    }
    // Each format keeps the number of certificate 1 in another place; formats 3 and 4 have it
    // directly in the position.
    const QString f1 = DocVersion == 2   ? position->GetValue(QStringLiteral("InformF1/RegId"))
                       : DocVersion == 1 ? position->GetValue(QStringLiteral("InformA/RegId"))
                                         : position->GetValue(QStringLiteral("FARegId"));
    QString f2;
    // A stored return carries its own F2 numbers. For a return made from a source they come from
    // the registration document, matched by Identity.
    if (stored) {
      f2 = utmdoc::ValueAt(position, DocVersion == 2   ? QStringLiteral("InformF2/InformF2Item/F2RegId")
                             : DocVersion == 1 ? QStringLiteral("InformB/InformBItem/BRegId")
                                               : QStringLiteral("InformF2/F2RegId"));
    } else if (registration) {
      // Set before the search, so when no entry has this Identity the text itself stays in the
      // cell and shows the user which position lacks its number.
      f2 = QStringLiteral("В справке Б не найдена позиция ") + identity;
      for (const auto& r : ChildrenOf(regContent))
        if (r->GetValue(QStringLiteral("Identity")) == identity) {
          f2 = r->GetValue(DocVersion == 1 ? QStringLiteral("InformBRegId") : QStringLiteral("InformF2RegId"));
          break;
        }
    }
    AppendLine({QString::number(n), QString(), Product(position, "FullName"), Product(position, "Capacity"), quantity,
                price, sum, f1, f2, Product(position, "AlcCode"), identity});
    // Marks are read for formats 3 and 4 only, box by box, and filed under the position's
    // Identity, the same key as in the line's hidden cell.
    if (DocVersion >= 3)
      for (const TNode* box :
           utmdoc::ChildrenNamed(position->FindNode(QStringLiteral("InformF2/MarkInfo")), QStringLiteral("boxpos")))
        // Beer codes go back as they came, beside the excise marks.
        for (const TNode* amc : GetMarkNodes(box->FindNode(QStringLiteral("amclist"))))
          if (SameNodeName(amc->Name, QStringLiteral("ms")) || IsExciseMark(amc->Text)) Marks.AddMark(identity, amc->Text);
  }
  // regContent points into this tree, so it may be freed only after the loop.
  registration.reset();
  // InfoRow is the line whose product is shown, with two special values: -1 makes the next
  // gridClick load the product again, and -2, left by FormClose, makes gridClick do nothing. The
  // call below therefore needs the -1.
  InfoRow = -1;
  if (grid->rowCount() > 0) grid->setCurrentCell(0, colName);
  gridClick();
  ShowTotal();
  edNum->setFocus();

  edNum->setReadOnly(IsReadOnly);
  edDate->setReadOnly(IsReadOnly);
  grid->setEditTriggers(IsReadOnly ? QAbstractItemView::NoEditTriggers
                                   : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
  for (QWidget* w : std::initializer_list<QWidget*>{btnDelete, btnAdd, btnAdd1, cbType}) w->setEnabled(!IsReadOnly);
  btnOk->setVisible(!IsReadOnly);
  // From here on changes count. The flags are cleared after the last programmatic change, so a
  // document just opened closes without a question.
  filling_ = false;
  gridModified_ = false;
  Modified = false;
  // The scanner comes last so that no code can arrive while the tree and grid are half filled.
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { ScanCode(code); });
}

void TFormTTN_return_egais::FormClose() {
  // The scanner goes first, before the tree that ScanCode works on is freed.
  scanner_.reset();
  // The index keeps plain pointers into the rests reply and recognises a reply by its address. A
  // later reply could get the same address, so the remembered one has to be forgotten together
  // with the reply.
  indexedReply_ = nullptr;
  InfoRow = -2;
  RestsReply.reset();
  // SourceId is cleared but Id is not: OpenReturnWayBill reads Id after the dialog has ended.
  SourceId.clear();
  DocTree.reset();
  WayBillNode = nullptr;
}

void TFormTTN_return_egais::ShowProductInfo(const TNode& product) {
  Edit6->setText(product.GetValue(QStringLiteral("AlcCode")));
  Edit5->setText(product.GetValue(QStringLiteral("AlcVolume")));
  Edit4->setText(product.GetValue(QStringLiteral("ProductVCode")));
  const TNode* producer = GetOrgNode(product.FindNode(QStringLiteral("Producer")));
  // A producer without its optional short name shows its full name.
  Edit1->setText(GetOrgShortName(producer));
  Edit2->setText(producer ? producer->GetValue(QStringLiteral("INN")) : QString());
  Edit3->setText(producer ? producer->GetValue(QStringLiteral("KPP")) : QString());
  // Puts the cursor at the start so that a long text shows its beginning and not its end.
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->setCursorPosition(0);
}

void TFormTTN_return_egais::ClearProductInfo() {
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
}

void TFormTTN_return_egais::gridClick() {
  const int line = CurrentLine();
  // Called from several places and on each change of the current cell, so it returns early when
  // the line's product is already shown. Callers that may have put another product on the same
  // line set InfoRow to -1 first.
  if (line == InfoRow || InfoRow == -2) return;
  std::unique_ptr<TNode> card;
  if (line > 0 && LoadUtmProduct(Cell(line, colAlccode), card)) {
    ShowProductInfo(*card);
    // A document may lack the name or capacity of a product; they are completed from the product
    // card when the line is first visited. Text already there is kept.
    if (Cell(line, colName).isEmpty()) SetCell(line, colName, card->GetValue(QStringLiteral("FullName")));
    if (Cell(line, colVolume).isEmpty()) SetCell(line, colVolume, card->GetValue(QStringLiteral("Capacity")));
  } else {
    ClearProductInfo();
  }
  InfoRow = line;
}

void TFormTTN_return_egais::RecalcTotal() {
  Total = 0;
  for (int line = 1; line <= LineCount(); ++line) {
    double v = 0;
    // Sums that are not numbers, such as the question mark, are left out, so the total covers only
    // the lines that can be counted.
    if (TryTextToFloat(Cell(line, colSum), v)) Total += v;
  }
  ShowTotal();
}

void TFormTTN_return_egais::ShowTotal() { stItogo->setText(FormatNumberGrouped(2, Total)); }

void TFormTTN_return_egais::EditCell(int line, int col, const QString& text) {
  // The number and picture columns are refused here as well as by their item flags, because a cell
  // without an item has no flags and Qt lets the user type into it.
  if (line < 1 || line > LineCount() || IsReadOnly || col == colNo || col == colPic) return;
  QString value = text;
  const QString key = Cell(line, colKey);
  // With marks on the line the quantity is their number. A different typed value is refused and
  // the count written back, so that quantity and marks cannot drift apart.
  if (col == colQuantity && Marks.CountOf(key) > 0 && value != Cell(line, colQuantity)) {
    ShowMsg(QStringLiteral("Чтобы изменить количество марочной партии необходимо нажать на иконку марки и удалить "
                           "или добавить марки!"));
    SetCell(line, col, QString::number(Marks.CountOf(key)));
    return;
  }
  if (col == colQuantity || col == colPrice || col == colSum) (void)NormalizeDecimalPointVar(value);
  SetCell(line, col, value);
  double q = 0, p = 0, s = 0;
  // A new quantity or price gives a new sum, and a new sum gives a new price: with quantity 4 a
  // typed sum of 100 sets the price to 25. A quantity of 0 empties the price so that nothing is
  // divided by zero. When the other factor is not a number, the dependent cell keeps its old text.
  if (col == colQuantity && TryTextToFloat(Cell(line, colPrice), p))
    SetCell(line, colSum, TryTextToFloat(value, q) ? FloatToStr2(q * p) : QStringLiteral("?"));
  else if (col == colPrice && TryTextToFloat(Cell(line, colQuantity), q))
    SetCell(line, colSum, TryTextToFloat(value, p) ? FloatToStr2(p * q) : QStringLiteral("?"));
  else if (col == colSum && TryTextToFloat(Cell(line, colQuantity), q))
    SetCell(line, colPrice, q == 0 ? QString() : TryTextToFloat(value, s) ? FloatToStr2(s / q) : QStringLiteral("?"));
}

void TFormTTN_return_egais::gridEditingDone() { RecalcTotal(); }

void TFormTTN_return_egais::SetLineMarkCount(int line) {
  // Makes the quantity follow the marks list after marks were added or removed. Without a readable
  // price the sum is left as it was.
  const int count = Marks.CountOf(Cell(line, colKey));
  SetCell(line, colQuantity, QString::number(count));
  double p = 0;
  if (TryTextToFloat(Cell(line, colPrice), p)) SetCell(line, colSum, FloatToStr2(count * p));
}

void TFormTTN_return_egais::gridMouseUp(int line, int col) {
  if (col != colPic || line < 1 || line > LineCount()) return;
  const QString key = Cell(line, colKey);
  // The marks window is opened by key, so a line that has no marks yet gets an entry first. In a
  // read-only document the window opens in search mode and the line is not recounted.
  if (!Marks.GetMarks(key)) Marks.AddKey(key);
  if (ReturnWayBillWindows().ShowMarks)
    ReturnWayBillWindows().ShowMarks(Marks, key, IsReadOnly ? TFormMarksList::modeSearch : TFormMarksList::modeAdd);
  if (IsReadOnly) return;
  SetLineMarkCount(line);
  RecalcTotal();
  grid->viewport()->update();
}

void TFormTTN_return_egais::gridButtonClick(int line) {
  if (line < 1 || line > LineCount() || !ReturnWayBillWindows().EditProduct) return;
  const QString key = Cell(line, colKey);
  TNode* content = WayBillNode ? WayBillNode->FindNode(QStringLiteral("Content")) : nullptr;
  for (const auto& p : ChildrenOf(content)) {
    // The position is found by its key and not by its place in the grid: deleting a line removes
    // the row and its marks but leaves the position in the tree, so the two orders can differ.
    if (p->GetValue(QStringLiteral("Identity")) != key) continue;
    TNode* product = p->FindNode(QStringLiteral("Product"));
    // The product node is edited inside the document tree, so only the visible name has to be
    // copied back to the line.
    if (product && ReturnWayBillWindows().EditProduct(*product)) {
      Modified = true;
      SetCell(line, colName, product->GetValue(QStringLiteral("FullName")));
    }
    return;
  }
}

void TFormTTN_return_egais::btnShipperClick() {
  TNode* org = OrgOf("Shipper");
  // An accepted edit has already changed the party inside the document tree; what remains is to
  // show the new name and mark the document as changed.
  if (!org || !ReturnWayBillWindows().EditOrg || !ReturnWayBillWindows().EditOrg(*org)) return;
  QString name;
  edShipper->setText(GetOrgName(org, name) ? name : QString());
  Modified = true;
}

void TFormTTN_return_egais::btnBuyerClick() {
  TNode* org = OrgOf("Consignee");
  if (!org || !ReturnWayBillWindows().EditOrg || !ReturnWayBillWindows().EditOrg(*org)) return;
  QString name;
  edBuyer->setText(GetOrgName(org, name) ? name : QString());
  Modified = true;
}

void TFormTTN_return_egais::btnTransportClick() {
  TNode* transport = Header() ? Header()->FindNode(QStringLiteral("Transport")) : nullptr;
  QString company;
  // The company name comes back through a separate argument because it is only for display here;
  // the data itself goes into the Transport node.
  if (!transport || !ReturnWayBillWindows().EditTransport || !ReturnWayBillWindows().EditTransport(*transport, company))
    return;
  edTransport->setText(company);
  Modified = true;
}

void TFormTTN_return_egais::btnDeleteClick() {
  const int line = CurrentLine();
  if (line < 1 || !AskYesNoFmt(QStringLiteral("Удалить строку № %d?"), line)) return;
  // The key has to be read while the row still exists; after removeRow the same line number means
  // the next line.
  Marks.DeleteKey(Cell(line, colKey));
  grid->removeRow(line - 1);
  // Removing a row does not fire itemChanged, so the change has to be noted by hand.
  gridModified_ = true;
  RecalcTotal();
}

void TFormTTN_return_egais::btnDel1Click() {
  const int line = CurrentLine();
  if (LineCount() < 2 || line < 1 || !AskYesNoFmt(QStringLiteral("Удалить все строки кроме строки № %d?"), line))
    return;
  for (int l = LineCount(); l >= 1; --l) {
    if (l == line) continue;
    Marks.DeleteKey(Cell(l, colKey));
    grid->removeRow(l - 1);
  }
  gridModified_ = true;
  SetCurrentLine(1);
  RecalcTotal();
}

void TFormTTN_return_egais::btnFindClick() {
  const QString text = InputText(QStringLiteral("Введите наименование, штрихкод или алкокод"), QString());
  if (text.isEmpty()) return;
  if (FindCodeInGrid(grid, text, true, {colName, colF1, colF2}, {colAlccode})) {
    // The text is remembered only when something was found; after a failed search the button for
    // searching below asks for a new text.
    SearchText = text;
  } else {
    SearchText.clear();
    ShowMsgFmt(QStringLiteral("Позиция %s не найдена!"), text);
  }
  gridClick();
}

void TFormTTN_return_egais::SpeedButton1Click() {
  if (SearchText.isEmpty()) {
    btnFindClick();
    return;
  }
  if (!FindCodeInGrid(grid, SearchText, false, {colName, colF1, colF2}, {colAlccode})) {
    if (CurrentLine() > 1) {
      // Going back only selects the first line. The next press of the button goes on searching
      // from there.
      if (AskYesNoFmt(QStringLiteral("Позиция %s ниже не найдена! Вернуться в начало?"), SearchText)) SetCurrentLine(1);
    } else {
      ShowMsgFmt(QStringLiteral("Позиция %s ниже не найдена!"), SearchText);
    }
  }
  gridClick();
}

// ---- Filling

void TFormTTN_return_egais::ReadConsignee(QString& fsrarId, QString& name) const {
  TNode* header = Header();
  TNode* consignee = header ? header->FindNode(QStringLiteral("Consignee")) : nullptr;
  // In format 1 the party's fields stand in the element itself, in later formats in an
  // organisation node inside it. A missing party gives empty strings, which the callers test for.
  if (DocVersion == 1) {
    fsrarId = consignee ? consignee->GetValue(QStringLiteral("ClientRegId")) : QString();
  } else {
    const TNode* org = GetOrgNode(consignee);
    fsrarId = org ? org->GetValue(QStringLiteral("ClientRegId")) : QString();
  }
  name.clear();
  (void)GetOrgName(consignee, name, true);
}

bool TFormTTN_return_egais::EnsureRests() {
  // The rests are asked for once per opening and kept until FormClose, so adding goods several
  // times costs one request. The reply is tested besides the result, since callers use it without
  // a check.
  if (RestsReply) return true;
  return Utm && Utm->AskRestsReg1(RestsReply) && RestsReply;
}

// Adds a position with this key and product card to the document tree. Returns false, with nothing
// added, when the tree has no content node or no card is found for the alccode. A caller that
// passes found also receives the card for its own use.
bool TFormTTN_return_egais::AddXmlPosition(const QString& key, const QString& alccode,
                                           std::unique_ptr<TNode>* found) {
  std::unique_ptr<TNode> own;
  std::unique_ptr<TNode>& product = found ? *found : own;
  const bool wanted = found != nullptr;
  product.reset();
  TNode* content =
      DocTree ? DocTree->FindNode(QStringLiteral("ns:Document/ns:WayBill_v%1/wb:Content").arg(DocVersion)) : nullptr;
  if (!content) return false;
  // The index is rebuilt when the reply is another object than the one indexed last; its values
  // point into the reply and are valid only while that lives.
  if (RestsReply && RestsReply.get() != indexedReply_) {
    // Indexed once per reply: filling from all the rests looks up every lot.
    indexedReply_ = RestsReply.get();
    restsProducts_.clear();
    if (const TNode* products = RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products")))
      for (const auto& position : products->Children)
        if (const TNode* p = position->FindNode(QStringLiteral("Product"))) {
          const QString code = p->GetValue(QStringLiteral("AlcCode"));
          if (!restsProducts_.contains(code)) restsProducts_.insert(code, p);  // the first lot's card
        }
  }
  // The reply is searched before the stored product cards. Its node is copied because the reply
  // keeps its own, and the copy goes into another tree.
  if (RestsReply)
    if (const TNode* p = restsProducts_.value(alccode)) product = TNode::CreateCopy(*p);
  if (!product && !LoadUtmProduct(alccode, product)) return false;
  auto position = std::make_unique<TNode>();
  position->Name = QStringLiteral("wb:Position");
  position->AddElement(QStringLiteral("wb:Identity"), key);
  // A caller who asked for the card keeps it and the tree gets a copy; otherwise the card itself
  // is renamed and moved into the tree without a second copy.
  if (wanted) {
    position->AddCopy(*product, QStringLiteral("wb:Product"));
  } else {
    product->Name = QStringLiteral("wb:Product");
    position->AddNode(std::move(product));
  }
  content->AddNode(std::move(position));
  return true;
}

void TFormTTN_return_egais::btnAddClick() {
  QString fsrarId, name;
  ReadConsignee(fsrarId, name);
  const bool isReturn = cbType->currentIndex() == 0;
  // A return offers only goods received from its consignee, so the consignee's FSRAR_ID has to be
  // known first. A transfer passes empty strings and sets no supplier.
  if (fsrarId.isEmpty() && isReturn) {
    ShowMsg(QStringLiteral("Для добавления товаров укажите FSRAR_ID получателя!"));
    return;
  }
  if (!EnsureRests()) return;
  TNode* rests = RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2"));
  QList<TReturnRestPick> picked;
  if (!rests || !ReturnWayBillWindows().PickRests ||
      !ReturnWayBillWindows().PickRests(Utm, *rests, isReturn ? fsrarId : QString(), isReturn ? name : QString(),
                                        picked))
    return;
  for (const TReturnRestPick& pick : picked) {
    double pickedQ = 0, pickedP = 0, oldQ = 0;
    const bool pickedParses = TryTextToFloat(pick.Quantity, pickedQ);
    int line = 0;
    // The same alccode and the same F2 number mean the same lot, so the pick joins that line. A
    // pick whose quantity is not a number skips the search and gets a line of its own.
    for (int l = 1; l <= LineCount() && pickedParses; ++l)
      if (Cell(l, colAlccode) == pick.Alccode && Cell(l, colF2) == pick.F2 && TryTextToFloat(Cell(l, colQuantity), oldQ)) {
        line = l;
        break;
      }
    if (line > 0) {
      const QString key = Cell(line, colKey);
      // A mark the line holds already is not counted a second time.
      if (!pick.Mark.isEmpty() && Marks.FindKeyOfMark(pick.Mark).compare(key, Qt::CaseInsensitive) == 0) continue;
      const double quantity = oldQ + pickedQ;
      SetCell(line, colQuantity, FloatToStrG(quantity));
      double oldSum = 0;
      // The sums are added and the price becomes their average: a line of 5 with the sum 500
      // joined by 3 at 120 gives 8 with the sum 860 and the price 107.5. If either number is
      // unreadable, both cells show a question mark.
      if (TryTextToFloat(pick.Price, pickedP) && TryTextToFloat(Cell(line, colSum), oldSum)) {
        const double sum = pickedP * pickedQ + oldSum;
        SetCell(line, colSum, FloatToStr2(sum));
        SetCell(line, colPrice, quantity == 0 ? QString() : FloatToStr2(sum / quantity));
      } else {
        SetCell(line, colSum, QStringLiteral("?"));
        SetCell(line, colPrice, QStringLiteral("?"));
      }
      if (!pick.Mark.isEmpty()) Marks.AddMark(key, pick.Mark);
      continue;
    }
    // A new lot gets a fresh key, which then goes to the line, to the position in the tree and to
    // the marks; all three have to use the same one.
    const QString key = NewKey();
    double q = 0, p = 0;
    const QString sum =
        TryTextToFloat(pick.Quantity, q) && TryTextToFloat(pick.Price, p) ? FloatToStrG(q * p) : QStringLiteral("?");
    AppendLine({QString::number(LineCount() + 1), QString(), pick.Name, pick.Volume, pick.Quantity, pick.Price, sum,
                pick.F1, pick.F2, pick.Alccode, key});
    (void)AddXmlPosition(key, pick.Alccode);
    if (!pick.Mark.isEmpty()) Marks.AddMark(key, pick.Mark);
  }
  RecalcTotal();
  // The current line number may be the same as before, so InfoRow is reset to make gridClick look
  // at the product again.
  InfoRow = -1;
  gridClick();
  grid->viewport()->update();
}

void TFormTTN_return_egais::btnAdd1Click() {
  if (LineCount() > 0) {
    if (!AskYesNo(QStringLiteral("Все строки документа будут удалены!"))) return;
    grid->setRowCount(0);
    gridModified_ = true;
  }
  QString fsrarId, name;
  ReadConsignee(fsrarId, name);
  // An empty FSRAR_ID is allowed for a transfer only; the filter by sender below is then switched
  // off and all the lots are taken.
  if (fsrarId.isEmpty() && cbType->currentIndex() == 0) {
    ShowMsg(QStringLiteral("Для добавления всех товаров укажите FSRAR_ID получателя!"));
    return;
  }
  if (!EnsureRests()) return;
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);
  // Messages about single lots are collected during the loop and shown together at the end, so the
  // old ones are cleared first.
  ClearMessages();
  const TNode* products = RestsReply->FindNode(QStringLiteral("ns:Document/ns:ReplyRests_v2/rst:Products"));
  QList<const TNode*> lots;
  QStringList f2s;
  for (const auto& position : ChildrenOf(products)) {
    if (!SameNodeName(position->Name, QStringLiteral("StockPosition"))) continue;
    const QString sender = position->GetValue(QStringLiteral("sender_id"));
    // A lot is skipped only when both ids are known and differ; one without a sender is taken for
    // any consignee.
    if (!fsrarId.isEmpty() && !sender.isEmpty() && sender != fsrarId) continue;
    lots << position.get();
    f2s << position->GetValue(QStringLiteral("InformF2RegId"));
  }
  // The lots with 150-character marks and the goods' prices in one query
  // each, not one per lot.
  const QSet<QString> marked = F2sWithMarks150(f2s);
  const QHash<QString, QString> prices = GoodsPricesByAlccode(lots);
  grid->setUpdatesEnabled(false);
  // Turns drawing on again however the function is left, also by an exception; otherwise the grid
  // would stay frozen.
  const auto enable = qScopeGuard([this] { grid->setUpdatesEnabled(true); });
  // All rows are made at once and then filled cell by cell, which spares an insertion for each
  // lot.
  grid->setRowCount(int(lots.size()));
  int line = 0;
  for (const TNode* position : lots) {
    ++line;
    const TNode* product = position->FindNode(QStringLiteral("Product"));
    const auto productValue = [&](const char* field) {
      return product ? product->GetValue(QLatin1String(field)) : QString();
    };
    QString capacity = productValue("Capacity");
    if (capacity.isEmpty()) capacity = QStringLiteral("10");
    double q = 0;
    const QString quantityText = position->GetValue(QStringLiteral("Quantity"));
    const bool quantityParses = TryTextToFloat(quantityText, q);
    const QString quantity = quantityParses ? FloatToStrG(q) : quantityText;
    const QString alccode = productValue("AlcCode");
    QString price, sum;
    // Without a price in the goods list the price and sum stay blank for the user to fill in. The
    // question mark means that a price was found but could not be multiplied.
    if (const auto found = prices.constFind(alccode); found != prices.cend()) {
      price = *found;
      double p = 0;
      sum = quantityParses && TryTextToFloat(price, p) ? FloatToStrG(q * p) : QStringLiteral("?");
    }
    const QString f2 = position->GetValue(QStringLiteral("InformF2RegId"));
    const QString key = NewKey();
    const QStringList cells{QString::number(line), QString(), productValue("FullName"), capacity, quantity, price,
                            sum, position->GetValue(QStringLiteral("InformF1RegId")), f2, alccode, key};
    for (int c = 0; c < colCount; ++c) SetCell(line, c, cells[c]);
    (void)AddXmlPosition(key, alccode);
    // Lots outside this set need no marks, so they skip the query and the request to the UTM
    // below.
    if (!marked.contains(f2)) continue;
    QStringList marks;
    TQueryPtr q2 = dm->OpenSQLFmt("SELECT new_marks.marka AS marka FROM marks_f2 INNER JOIN new_marks ON "
                                  "marks_f2.marka=new_marks.id WHERE marks_f2.f2=\"%s\"",
                                  {f2});
    for (; !q2->Eof(); q2->Next()) marks << q2->Field(0).AsString();
    if (marks.isEmpty()) {
      AddMessageFmt(QStringLiteral("В базе данных программы нет информации о марках по справке %s. Возможно, ТТН "
                                   "была получена в другой программе"),
                    f2);
      continue;
    }
    // The stored marks are narrowed to those the UTM confirms, and the list is changed in place. A
    // false result means that no answer came; an empty list afterwards means that the UTM knows
    // none of them. In both cases the line stays, but without marks.
    if (!Utm || !Utm->FilterMarks(marks)) {
      AddMessageFmt(QStringLiteral("Не удалось получить ответ об остатках марок по справке %s от УТМ"), f2);
      continue;
    }
    if (marks.isEmpty()) {
      ShowMsgFmt(QStringLiteral("В базе данных УТМ марок по справке %s не обнаружено. Возможно остатки устарели или "
                                "база данных УТМ содержит неверную информацию"),
                 f2);
      continue;
    }
    // A difference is only reported: with a quantity of 10 and 9 confirmed marks the line keeps 10
    // and gets the 9 marks, and the user decides what is right.
    if (quantityParses && marks.size() != qRound64(q))
      AddMessageFmt(QStringLiteral("В базе данных УТМ количество марок %d по справке %s не совпадает с количеством "
                                   "товара %d. Возможно остатки устарели или база данных УТМ содержит неверную "
                                   "информацию"),
                    int(marks.size()), f2, int(qRound64(q)));
    for (const QString& mark : marks) Marks.AddMark(key, mark);
  }
  RecalcTotal();
  InfoRow = -1;
  gridClick();
  grid->viewport()->update();
  (void)ShowMessages(QString());
}

void TFormTTN_return_egais::btnBC_inputClick() {
  const QString code = InputText(QStringLiteral("Сканируйте марку"), QString());
  // Typed codes take the same way as scanned ones, so both obey the same checks.
  if (!code.isEmpty()) ScanCode(code);
}

void TFormTTN_return_egais::btnBC_setClick() { (void)ShowScannerSetup(true, false); }

void TFormTTN_return_egais::ScanCode(const QString& code) {
  if (code.isEmpty()) return;
  const int kind = GetCodeKind(code);
  const bool isMark = kind == ckExciseOld || kind == ckExciseNew;
  // A code that is no excise mark, and any code in a read-only document, only looks for a line and
  // adds nothing. The search goes by alccode: 19 characters are one already, a code of 68 or more
  // is read as a mark, and other lengths are looked up as a barcode.
  if (!isMark || IsReadOnly) {
    QString alccode;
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
    // Stops at the first line that fits, so when several lots share an alccode the topmost one is
    // selected.
    for (int line = 1; line <= LineCount(); ++line)
      if (BarcodeMatches(Cell(line, colAlccode), alccode)) {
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
  const QString mark = FixMarkLayout(code);
  // A bottle may stand in the document only once. The mark is refused only if a line with the
  // holder's key still exists, since the line number is needed for the message.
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
  const QString markId = GetMarkId(mark);
  // The certificates come from the link stored for this mark. If it is unknown they stay empty,
  // the search for a matching line is skipped and the bottle gets a line of its own.
  const QString f1 = dm->GetFirstValueFmt("SELECT f1 FROM marks_f2 WHERE marka=%s", {markId}, QString());
  const QString f2 = dm->GetFirstValueFmt("SELECT f2 FROM marks_f2 WHERE marka=%s", {markId}, QString());
  if (!f1.isEmpty() && !f2.isEmpty())
    for (int line = 1; line <= LineCount(); ++line)
      if (Cell(line, colAlccode) == alccode && Cell(line, colF1) == f1 && Cell(line, colF2) == f2) {
        // The bottle belongs to a lot already listed, so its mark joins that line and the quantity
        // is counted anew: a line with 4 marks goes to 5.
        Marks.AddMark(Cell(line, colKey), mark);
        SetLineMarkCount(line);
        RecalcTotal();
        grid->viewport()->update();
        return;
      }
  const QString key = NewKey();
  std::unique_ptr<TNode> product;
  // The position is added before the row, because without a product card there is no name or
  // capacity to show; a failure therefore leaves the grid and the marks unchanged.
  if (!AddXmlPosition(key, alccode, &product)) {
    ShowMsgFmt(QStringLiteral("Нет информации о товаре с алкокодом %s. Запросите ее на закладке Запросы ЕГАИС и "
                              "повторите после получения ответа"),
               alccode);
    return;
  }
  if (f2.isEmpty()) ShowMsg(QStringLiteral("Не удалось определить номер справки 2. Укажите его самостоятельно!"));
  // The new line starts with quantity 1, equal to its single mark, and with blank price and sum
  // for the user to enter.
  AppendLine({QString::number(LineCount() + 1), QString(), product->GetValue(QStringLiteral("FullName")),
              product->GetValue(QStringLiteral("Capacity")), QStringLiteral("1"), QString(), QString(), f1, f2,
              alccode, key});
  Marks.AddMark(key, mark);
  SetCurrentLine(LineCount());
  RecalcTotal();
  ShowProductInfo(*product);
  // The product panel has just been filled from the card at hand, so the line is noted as shown
  // and gridClick need not load it again.
  InfoRow = LineCount();
}

// ---- Checking and saving

bool TFormTTN_return_egais::CheckDocument() {
  // The checks stop at the first problem and tell the user about it, so one message appears for
  // each attempt to save.
  const auto fail = [](const QString& text) {
    ShowMsg(text);
    return false;
  };
  const TNode* shipper = OrgOf("Shipper");
  if (!shipper || shipper->GetValue(QStringLiteral("ClientRegId")).isEmpty())
    return fail(QStringLiteral("Не указан отправитель!"));
  const TNode* consignee = OrgOf("Consignee");
  if (!consignee || consignee->GetValue(QStringLiteral("ClientRegId")).isEmpty())
    return fail(QStringLiteral("Не указан получатель!"));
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
    const auto lineFail = [&](const char* text) {
      // The line is selected before the message appears, and its number matches the first column
      // because the lines were renumbered just above.
      SetCurrentLine(line);
      grid->setFocus();
      ShowMsgFmt(QString::fromUtf8(text), line);
      return false;
    };
    double v = 0;
    if (!TryTextToFloat(Cell(line, colQuantity), v)) return lineFail("Неверное количество в строке %d!");
    if (v == 0) return lineFail("Не указано количество в строке %d!");
    // The price and sum only have to be readable numbers, so zero passes here, while a zero
    // quantity was refused above.
    if (!TryTextToFloat(Cell(line, colPrice), v)) return lineFail("Неверная цена в строке %d!");
    if (!TryTextToFloat(Cell(line, colSum), v)) return lineFail("Неверная сумма в строке %d!");
  }
  return true;
}

bool TFormTTN_return_egais::SaveDocument() {
  TUtmGridRows rows;
  bool saved = false;
  if (CheckDocument() && Utm && DocTree) {
    for (int line = 1; line <= LineCount(); ++line) {
      QStringList row;
      // The cells are passed on as text in column order, so the order of the column constants is
      // part of what SaveWayBill relies on.
      for (int c = 0; c < colCount; ++c) row << Cell(line, c);
      rows << row;
    }
    // Saving works on a copy of the id, so a failed attempt leaves Id as it was and a new document
    // remains new for the next try.
    QString id = Id;
    saved = Utm->SaveWayBill(id, SourceId, DocVersion, Marks, rows, cbType->currentIndex() == 0 ? 0 : 1,
                             QDateTime(edDate->date(), QTime()), edNum->text(), *DocTree);
    if (saved) Id = id;
  }
  // A failed check, a missing UTM object or tree, and a failed write all end here; the edits stay
  // in the form and the change flags stay set.
  if (!saved) {
    (void)ShowMessages(QStringLiteral("Не удалось записать документ!"));
    return false;
  }
  Modified = gridModified_ = false;
  return true;
}

void TFormTTN_return_egais::done(int r) {
  // OK, the close button, Esc and the window's own close button all pass through here. A read-only
  // document closes without a question.
  if (!IsReadOnly) {
    if (r == Accepted) {
      // Returning without calling QDialog::done keeps the window open, so the user can correct the
      // document and try again.
      if (!SaveDocument()) return;
    } else if (Modified || gridModified_) {
      // Asked only when something changed. A false result, such as a failed save, keeps the form
      // open with the edits in place.
      if (!ConfirmSaveChanges([this] { return SaveDocument(); }, QStringLiteral("Сохранить изменения?"))) return;
    }
  }
  // Reached only when the dialog really closes; after this the tree is gone, so saving has to be
  // finished before.
  FormClose();
  QDialog::done(r);
}
