/*
 * Shows parts of a reply tree in modal windows that are built on first use and kept for later
 * calls. An opener lends the caller's node to the window, has FormShow copy the values into fields
 * or a grid, runs the dialog, and then sets Node back to null so that no pointer into the caller's
 * tree stays behind. The four certificate cards share one class: a table of value names decides
 * which rows exist, what fills them and which element a button opens. Buttons on organisation and
 * product fields open further cards in view mode on nodes of the same tree.
 */
#include "egais/views/forms/utm_replycards.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "core/settings.h"
#include "egais/egais_refs.h"
#include "egais/views/forms/utm_orginfo.h"
#include "egais/views/forms/utm_productinfo.h"
#include "services/forms/grid_utils.h"
#include "services/forms/sheet_export_forms.h"
#include "utm/docs/waybills.h"

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  return e;
}

// A read-only field whose trailing button runs click.
QLineEdit* ButtonEdit(QWidget* parent, const char* name, const std::function<void()>& click) {
  QLineEdit* e = ReadOnlyEdit(parent, QString::fromLatin1(name));
  // The action starts without an icon; the constructors below name these fields to
  // SetButtonGlyphs. With parent as the context object, the connection ends when the dialog is
  // destroyed.
  QObject::connect(e->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, parent, click);
  return e;
}

// The button goes to the end of the row as it stands, so callers add their stretch first to push
// it to the right.
QPushButton* CloseButton(QDialog* dialog, QHBoxLayout* row, const char* name) {
  QPushButton* close = MakeNamedButton(dialog, name, QStringLiteral("Закрыть"));
  row->addWidget(close);
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  return close;
}

// Turns GetOrgName's output parameter into a return value, so the name can be used inside an
// expression. It stays empty if nothing is written to it.
QString OrgText(const TNode* org) {
  QString name;
  GetOrgName(org, name);
  return name;
}

// The row must exist; the callers insert it just before. The grid owns the new items.
void SetRow(QTableWidget* grid, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) grid->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// The last column stretches over the space left, so its entry in widths does not fix its final
// size.
QTableWidget* ListGrid(QWidget* parent, const char* name, const QStringList& titles, const QList<int>& widths) {
  QTableWidget* g = MakeStringGrid(parent, name, titles, widths);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

// Builds the window on first use, without a parent, so no other widget deletes it. If it is
// deleted all the same, the QPointer reads null and the next call makes a new one. T needs a
// constructor that can be called without arguments.
template <typename T>
T* Card(QPointer<T>& form) {
  if (!form) form = new T();
  return form;
}

}  // namespace

// A null org is a normal case: the buttons pass on whatever their lookup found, and a click on a
// field without an organisation then does nothing. Node is withdrawn after the modal run because
// it belongs to the caller's tree.
void ShowOrgCard(TNode* org) {
  if (!org) return;
  TFormOrgInfo* card = FormOrgInfo();
  card->Node = org;
  card->EditMode = false;
  ExecDialog(*card);
  card->Node = nullptr;
}

// party is copied into the connection and called at each click, not now, so the button follows the
// node that is current at that moment. Whatever party refers to must live as long as edit does.
void AddOrgCardButton(QLineEdit* edit, const std::function<TNode*()>& party) {
  QObject::connect(edit->addAction(QIcon(), QLineEdit::TrailingPosition), &QAction::triggered, edit,
                   [party] { ShowOrgCard(GetOrgNode(party())); });
}

// Only Node is withdrawn afterwards, as it points into the caller's tree; Utm stays until the next
// call overwrites it.
void ShowProductCardOf(TUTM* utm, TNode* product) {
  if (!product) return;
  TFormProductInfo* card = FormProductInfo();
  card->Node = product;
  card->EditMode = false;
  card->Utm = utm;
  ExecDialog(*card);
  card->Node = nullptr;
}

// ---- TFormProductsInfo

TFormProductsInfo::TFormProductsInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormProductsInfo"));
  setWindowTitle(QStringLiteral("Список товаров производителя"));
  auto* root = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  edProducer = ButtonEdit(this, "edProducer", [this] { edProducerButtonClick(); });
  top->addRow(QStringLiteral("Производитель:"), edProducer);
  root->addLayout(top);
  GoodsGrid = ListGrid(this, "GoodsGrid",
                       {QStringLiteral("Наименование"), QStringLiteral("AlcCode"), QStringLiteral("Объем"),
                        QStringLiteral("Алкоголь"), QStringLiteral("Код Вида")},
                       {380, 160, 70, 70, 70});
  // FormShow inserts at row 0 and then sets the cells one by one. With sorting on, the row could
  // move after its first cell and the rest would land in another row.
  GoodsGrid->setSortingEnabled(false);
  GoodsGrid->setToolTip(QStringLiteral("Двойной щелчок по наименованию открывает карточку товара"));
  // The column is ignored, so a double click on any cell opens the product of that row.
  connect(GoodsGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenRowProduct(row); });
  root->addWidget(GoodsGrid, 1);
  auto* bottom = new QHBoxLayout;
  btnExcel = MakeNamedButton(this, "btnExcel", QStringLiteral("В Excel"));
  connect(btnExcel, &QPushButton::clicked, this, &TFormProductsInfo::btnExcelClick);
  bottom->addWidget(btnExcel);
  btnRegister = MakeNamedButton(this, "btnRegister", QStringLiteral("Register"));
  btnRegister->hide();
  bottom->addStretch(1);
  Button4 = CloseButton(this, bottom, "Button4");
  root->addLayout(bottom);
  SetButtonGlyphs(this, {{"edProducer", "edit_btn"}});
  resize(860, 460);
}

// Everything is reset before Node is tested, so a null Node gives an empty window and the producer
// button can't reach into an earlier tree.
void TFormProductsInfo::FormShow() {
  GoodsGrid->setRowCount(0);
  GoodsGrid->horizontalHeader()->setSortIndicatorShown(false);
  producer_ = nullptr;
  edProducer->clear();
  btnExcel->setText(TSettings::GetSpreadsheetCaption());
  if (!Node) return;
  bool first = true;
  for (TNodeIterator it = Node->GetIterator(QStringLiteral("rap:Product")); it.Next();) {
    // The heading is taken from the first product alone; the list is expected to belong to one
    // producer.
    if (first) {
      first = false;
      TNode* product = it.Current();
      // The importer takes precedence: a product that carries both elements shows its importer in
      // the producer field.
      TNode* org = product->FindNode(QStringLiteral("pref:Importer"));
      if (!org) org = product->FindNode(QStringLiteral("pref:Producer"));
      producer_ = GetOrgNode(org);
      edProducer->setText(OrgText(producer_));
    }
    // Each product goes on top: the list shows them last first.
    GoodsGrid->insertRow(0);
    // OpenRowProduct reads the code back from column 1, and btnExcelClick names columns 2 and 3 by
    // number, so a new column has to go after these or those places must change too.
    SetRow(GoodsGrid, 0,
           {it.GetValue(QStringLiteral("pref:FullName")), it.GetValue(QStringLiteral("pref:AlcCode")),
            it.GetValue(QStringLiteral("pref:Capacity")), it.GetValue(QStringLiteral("pref:AlcVolume")),
            it.GetValue(QStringLiteral("pref:ProductVCode"))});
  }
  if (GoodsGrid->rowCount() > 0) GoodsGrid->setCurrentCell(0, 0);
}

// With no product loaded producer_ is null, and ShowOrgCard then returns without opening a window.
void TFormProductsInfo::edProducerButtonClick() { ShowOrgCard(producer_); }

// The row number can't index the reply, because the grid lists it in reverse, so the product is
// looked up by its code. If two products share a code, both rows open the one that comes first in
// the reply.
void TFormProductsInfo::OpenRowProduct(int row) {
  if (!Node || row < 0 || row >= GoodsGrid->rowCount()) return;
  const QString alccode = GoodsGrid->item(row, 1)->text();
  for (TNodeIterator it = Node->GetIterator(QStringLiteral("rap:Product")); it.Next();)
    if (it.GetValue(QStringLiteral("pref:AlcCode")) == alccode) {
      ShowProductCardOf(Utm, it.Current());
      return;
    }
}

void TFormProductsInfo::btnExcelClick() {
  // The producer's name in the title is read from the field, so the export matches what the window
  // shows.
  ExportStringGridToSheet(GoodsGrid, QStringLiteral("Все товары производителя ") + edProducer->text(), {2, 3}, false);
}

// ---- The certificate cards

TFormCertInfo::TFormCertInfo(const QString& name, const QString& caption, const TFields& fields, QWidget* parent)
    : QDialog(parent), fields_(fields) {
  // The object name is more than a label here: edGoodsButtonClick compares it with Form2Info to
  // choose how the product is found.
  setObjectName(name);
  setWindowTitle(caption);
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // An empty value name keeps the row out of both the form and edits_. The Form 1 card, for
  // instance, names no ShippingDate and no Consignee, so it has neither of those rows, and Field
  // returns nullptr for their labels.
  auto add = [&](const QString& label, const QString& value, QLineEdit* edit) {
    if (value.isEmpty()) return;
    form->addRow(label, edit);
    // The label is also the key by which FormShow finds the field, so the text must be the same in
    // both places, down to the colon in "Получатель:".
    edits_.append({label, edit});
  };
  auto plain = [this](const char* n) { return ReadOnlyEdit(this, QString::fromLatin1(n)); };
  add(QStringLiteral("Рег. номер"), fields.RegId, plain("edRegId"));
  add(QStringLiteral("№ ТТН"), fields.TtnNumber, plain("edTtnNumber"));
  add(QStringLiteral("Дата ТТН"), fields.TtnDate, plain("edTtnDate"));
  add(QStringLiteral("№ ЕГАИС"), fields.EgaisNumber, plain("edEgaisNumber"));
  add(QStringLiteral("Дата ЕГАИС"), fields.EgaisDate, plain("edEgaisDate"));
  // FormShow repeats this choice of label; if the two differed, the shipping date would find no
  // field and stay blank.
  add(fields.ShippingLabel.isEmpty() ? QStringLiteral("Отгрузка") : fields.ShippingLabel, fields.ShippingDate,
      plain("edShippingDate"));
  add(QStringLiteral("Розлив"), fields.BottlingDate, plain("edBottlingDate"));
  add(QStringLiteral("Поставщик"), fields.Shipper, ButtonEdit(this, "edShipper", [this] { edShipperButtonClick(); }));
  add(QStringLiteral("Получатель:"), fields.Consignee, ButtonEdit(this, "edBuyer", [this] { edBuyerButtonClick(); }));
  add(QStringLiteral("Товар"), fields.Product, ButtonEdit(this, "edGoods", [this] { edGoodsButtonClick(); }));
  add(QStringLiteral("Количество"), fields.Quantity, plain("edQuantity"));
  root->addLayout(form);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  CloseButton(this, bottom, "btnClose");
  root->addLayout(bottom);
  SetButtonGlyphs(this, {{"edShipper", "edit_btn"}, {"edBuyer", "edit_btn"}, {"edGoods", "edit_btn"}});
  resize(640, 0);
}

// Compares the whole label exactly. A null result means that this card has no such row, which
// callers have to allow for.
QLineEdit* TFormCertInfo::Field(const QString& label) const {
  for (const auto& [l, e] : edits_)
    if (l == label) return e;
  return nullptr;
}

// Finds the node behind a button. Where OrgThroughNames is set, the named element is passed
// through GetOrgNode first; otherwise the element itself is the answer. Without a Node, or for a
// name the card lacks, the result is null and the click opens nothing.
TNode* TFormCertInfo::Element(const QString& name) const {
  if (!Node || name.isEmpty()) return nullptr;
  TNode* n = Node->FindNode(name);
  return fields_.OrgThroughNames ? GetOrgNode(n) : n;
}

void TFormCertInfo::FormShow() {
  // The window is reused, so values of the previous reply must go first; otherwise an element
  // missing from the new reply would leave the old text standing.
  for (const auto& [label, edit] : edits_) edit->clear();
  if (!Node) return;
  auto value = [this](const QString& name) { return Node->GetValue(name); };
  auto set = [this](const QString& label, const QString& text) {
    // A label without a row is passed over silently, which lets one routine serve all four cards.
    if (QLineEdit* e = Field(label)) e->setText(text);
  };
  set(QStringLiteral("Рег. номер"), value(fields_.RegId));
  set(QStringLiteral("№ ТТН"), value(fields_.TtnNumber));
  set(QStringLiteral("Дата ТТН"), value(fields_.TtnDate));
  // The names tested here and below are left empty by at least one card. The registration id,
  // waybill number and date, shipper, product and quantity are named by all four, so those are
  // read without a test.
  if (!fields_.EgaisNumber.isEmpty()) set(QStringLiteral("№ ЕГАИС"), value(fields_.EgaisNumber));
  if (!fields_.EgaisDate.isEmpty()) set(QStringLiteral("Дата ЕГАИС"), value(fields_.EgaisDate));
  if (!fields_.ShippingDate.isEmpty())
    set(fields_.ShippingLabel.isEmpty() ? QStringLiteral("Отгрузка") : fields_.ShippingLabel,
        value(fields_.ShippingDate));
  if (!fields_.BottlingDate.isEmpty()) set(QStringLiteral("Розлив"), value(fields_.BottlingDate));
  set(QStringLiteral("Поставщик"), OrgText(Node->FindNode(fields_.Shipper)));
  // The text is made from the found element itself; the step through GetOrgNode is taken only in
  // Element, when the button is clicked.
  if (!fields_.Consignee.isEmpty()) set(QStringLiteral("Получатель:"), OrgText(Node->FindNode(fields_.Consignee)));
  // ProductName is looked up inside the product element, not from the root: the form A card finds
  // rfa:Product and reads pref:FullName there. Without a product the field stays cleared.
  if (TNode* product = Node->FindNode(fields_.Product)) set(QStringLiteral("Товар"), product->GetValue(fields_.ProductName));
  set(QStringLiteral("Количество"), value(fields_.Quantity));
}

// Both buttons resolve their node at the click, from the tree currently lent to the card, so no
// organisation pointer has to be kept between openings.
void TFormCertInfo::edShipperButtonClick() { ShowOrgCard(Element(fields_.Shipper)); }
void TFormCertInfo::edBuyerButtonClick() { ShowOrgCard(Element(fields_.Consignee)); }

void TFormCertInfo::edGoodsButtonClick() {
  // Form 1 opens the product element as it stands.
  TNode* product = Node ? Node->FindNode(fields_.Product) : nullptr;
  // Element can't be used for the product: the Form 1 card sets OrgThroughNames too, yet needs the
  // element unchanged. The test relies on the name that TForm2Info passes to the constructor.
  if (objectName() == QLatin1String("Form2Info")) product = GetOrgNode(product);
  ShowProductCardOf(Utm, product);
}

// The initializers must follow the order in which TFields declares its members, or the code won't
// compile. Members left out stay empty, and that is what removes their rows.
TForm1Info::TForm1Info(QWidget* parent)
    : TFormCertInfo(QStringLiteral("Form1Info"), QStringLiteral("Справка 1"),
                    {.RegId = QStringLiteral("InformF1RegId"),
                     .TtnNumber = QStringLiteral("OriginalDocNumber"),
                     .TtnDate = QStringLiteral("OriginalDocDate"),
                     .EgaisNumber = QStringLiteral("EGAISNumber"),
                     .EgaisDate = QStringLiteral("EGAISDate"),
                     .BottlingDate = QStringLiteral("BottlingDate"),
                     .Shipper = QStringLiteral("OriginalClient"),
                     .Product = QStringLiteral("Product"),
                     .ProductName = QStringLiteral("FullName"),
                     .Quantity = QStringLiteral("Quantity"),
                     .OrgThroughNames = true},
                    parent) {}

// Names neither the EGAIS number and date nor a bottling date, so those three rows are missing,
// while the shipping date and the consignee appear. It is the one card whose product goes through
// GetOrgNode.
TForm2Info::TForm2Info(QWidget* parent)
    : TFormCertInfo(QStringLiteral("Form2Info"), QStringLiteral("Справка Б"),
                    {.RegId = QStringLiteral("InformF2RegId"),
                     .TtnNumber = QStringLiteral("TTNNumber"),
                     .TtnDate = QStringLiteral("TTNDate"),
                     .ShippingDate = QStringLiteral("ShippingDate"),
                     .Shipper = QStringLiteral("Shipper"),
                     .Consignee = QStringLiteral("Consignee"),
                     .Product = QStringLiteral("Product"),
                     .ProductName = QStringLiteral("FullName"),
                     .Quantity = QStringLiteral("Quantity"),
                     .OrgThroughNames = true},
                    parent) {}

// The one card that fills every row. OrgThroughNames keeps its default of false, so the buttons
// open the rfa: elements directly.
TFormAInfo::TFormAInfo(QWidget* parent)
    : TFormCertInfo(QStringLiteral("FormAInfo"), QStringLiteral("Справка А"),
                    {.RegId = QStringLiteral("rfa:InformARegId"),
                     .TtnNumber = QStringLiteral("rfa:TTNNumber"),
                     .TtnDate = QStringLiteral("rfa:TTNDate"),
                     .EgaisNumber = QStringLiteral("rfa:EGAISNumber"),
                     .EgaisDate = QStringLiteral("rfa:EGAISDate"),
                     .ShippingDate = QStringLiteral("rfa:ShippingDate"),
                     .BottlingDate = QStringLiteral("rfa:BottlingDate"),
                     .Shipper = QStringLiteral("rfa:Shipper"),
                     .Consignee = QStringLiteral("rfa:Consignee"),
                     .Product = QStringLiteral("rfa:Product"),
                     .ProductName = QStringLiteral("pref:FullName"),
                     .Quantity = QStringLiteral("rfa:Quantity")},
                    parent) {}

// Its own ShippingLabel replaces the default, so Field finds the shipping date under "Дата
// отгрузки" and returns nullptr for "Отгрузка".
TFormBInfo::TFormBInfo(QWidget* parent)
    : TFormCertInfo(QStringLiteral("FormBInfo"), QStringLiteral("Справка Б"),
                    {.RegId = QStringLiteral("rfb:InformBRegId"),
                     .TtnNumber = QStringLiteral("rfb:TTNNumber"),
                     .TtnDate = QStringLiteral("rfb:TTNDate"),
                     .ShippingDate = QStringLiteral("rfb:ShippingDate"),
                     .Shipper = QStringLiteral("rfb:Shipper"),
                     .Consignee = QStringLiteral("rfb:Consignee"),
                     .Product = QStringLiteral("rfb:Product"),
                     .ProductName = QStringLiteral("pref:FullName"),
                     .Quantity = QStringLiteral("rfb:Quantity"),
                     .ShippingLabel = QStringLiteral("Дата отгрузки")},
                    parent) {}

// ---- TFormBHistoryInfo

QString HistoryDocTypeName(const QString& docType) {
  // Lower-casing makes the match independent of case: WayBillAct becomes waybillact and gives
  // "Акт". Whole strings are compared, so the order of the tests doesn't matter although one name
  // begins with another. An unknown type leaves its grid cell blank.
  const QString t = docType.toLower();
  if (t == QLatin1String("waybillact")) return QStringLiteral("Акт");
  if (t == QLatin1String("waybill")) return QStringLiteral("ТТН");
  if (t == QLatin1String("transfertoshop")) return QStringLiteral("Передача");
  return QString();
}

TFormBHistoryInfo::TFormBHistoryInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormBHistoryInfo"));
  setWindowTitle(QStringLiteral("Движения по справке 2"));
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  edNumber = ReadOnlyEdit(this, QStringLiteral("edNumber"));
  edDate = ReadOnlyEdit(this, QStringLiteral("edDate"));
  top->addWidget(new QLabel(QStringLiteral("Номер"), this));
  top->addWidget(edNumber, 2);
  top->addWidget(new QLabel(QStringLiteral("Дата"), this));
  top->addWidget(edDate, 1);
  root->addLayout(top);
  grid = ListGrid(this, "grid",
                  {QStringLiteral("Тип документа"), QStringLiteral("Номер"), QStringLiteral("Операция"),
                   QStringLiteral("Количество"), QStringLiteral("Дата")},
                  {110, 170, 110, 90, 140});
  root->addWidget(grid, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  CloseButton(this, bottom, "btnClose");
  root->addLayout(bottom);
  resize(700, 420);
}

// Clears the window before testing Node, so a reused window never mixes two replies.
void TFormBHistoryInfo::FormShow() {
  grid->setRowCount(0);
  edNumber->clear();
  edDate->clear();
  if (!Node) return;
  edNumber->setText(utmdoc::ValueAt(Node, QStringLiteral("hf:HistoryF2/hf:InformF2RegId")));
  // The id inside the history element is preferred; the lookup from the root is used only when
  // that one is missing or empty.
  if (edNumber->text().isEmpty()) edNumber->setText(Node->GetValue(QStringLiteral("hf:InformF2RegId")));
  QString date = Node->GetValue(QStringLiteral("hf:HistForm2Date"));
  edDate->setText(FormatXmlDateTime(date));
  TNode* history = Node->FindNode(QStringLiteral("hf:HistoryF2"));
  // Without a history the number and date stay filled in and the grid is empty.
  if (!history) return;
  // Walked from the last to the first, each inserted on top: the reply's order.
  QList<TNode*> ops;
  // The operations are gathered first because the loop below needs them from the end. The list
  // holds only pointers; the nodes stay with the tree.
  for (TNodeIterator it = history->GetIterator(QStringLiteral("hf:OperationB")); it.Next();) ops.append(it.Current());
  for (qsizetype i = ops.size() - 1; i >= 0; --i) {
    const TNode* op = ops[i];
    grid->insertRow(0);
    SetRow(grid, 0,
           {HistoryDocTypeName(op->GetValue(QStringLiteral("hf:DocType"))), op->GetValue(QStringLiteral("hf:DocId")),
            op->GetValue(QStringLiteral("hf:Operation")), op->GetValue(QStringLiteral("hf:Quantity")),
            FormatXmlDateTime(op->GetValue(QStringLiteral("hf:OperDate")))});
  }
}

// ---- Openers

namespace {

// Works for any window that has Node, Utm and FormShow, so the product list uses it as well as the
// certificates. Node must be set before FormShow, which reads it, and stay set while the dialog
// runs, because the buttons look up their nodes at the click. form is the opener's static pointer,
// taken by reference so that a newly built window is remembered there.
template <typename T>
void RunCert(QPointer<T>& form, TUTM* utm, TNode* reply) {
  T* card = Card(form);
  card->Node = reply;
  card->Utm = utm;
  card->FormShow();
  ExecDialog(*card);
  card->Node = nullptr;
}

}  // namespace

// As in the openers that follow, a null node is allowed: the window opens with its fields cleared.
void ShowProductsInfo(TUTM* utm, TNode* products) {
  static QPointer<TFormProductsInfo> form;
  RunCert(form, utm, products);
}
void ShowForm1Info(TUTM* utm, TNode* reply) {
  static QPointer<TForm1Info> form;
  RunCert(form, utm, reply);
}
void ShowForm2Info(TUTM* utm, TNode* reply) {
  static QPointer<TForm2Info> form;
  RunCert(form, utm, reply);
}
void ShowFormAInfo(TUTM* utm, TNode* reply) {
  static QPointer<TFormAInfo> form;
  RunCert(form, utm, reply);
}
void ShowFormBInfo(TUTM* utm, TNode* reply) {
  static QPointer<TFormBInfo> form;
  RunCert(form, utm, reply);
}
// Repeats the steps of RunCert because this window has no Utm member for the template to set.
void ShowFormBHistoryInfo(TNode* reply) {
  static QPointer<TFormBHistoryInfo> form;
  TFormBHistoryInfo* card = Card(form);
  card->Node = reply;
  card->FormShow();
  ExecDialog(*card);
  card->Node = nullptr;
}
