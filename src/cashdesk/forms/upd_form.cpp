/*
 * Shows one stored transfer document in a read-only window: its header, its lines and its total.
 * ShowUpd is the entry: it keeps a single form for the whole run, gives it the document's id, has
 * FormShow load the data and then runs the dialog. FormShow reads the row from the upd table,
 * parses its data into a tree of nodes and copies the values into the widgets. Because the form is
 * reused, each loading has to replace or clear what the one before it left.
 */
#include "cashdesk/forms/upd_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "cashdesk/upd_xml.h"
#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/input_value.h"
#include "services/scanner.h"

namespace {

// The header labels in the constructor and the cells in FormShow are listed in this same order, so
// a new column must be added in all three places. colCount gives their number, 8.
enum { colNum, colPicture, colName, colAmount, colPrice, colTax, colSum, colMarked, colCount };

// Column 1 carries the picture "qr-code", centred, on the lines marked in column 7.
class TPictureDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class paints first, so the cell's background and selection end up under the
    // picture.
    QStyledItemDelegate::paint(painter, option, index);
    // Hiding column 7 affects only the view; its text can still be read through the model.
    if (index.sibling(index.row(), colMarked).data().toString() != QLatin1String("1")) return;
    DrawCellPicture(painter, option.rect, QStringLiteral("qr-code"));
  }
};

QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  return e;
}

}  // namespace

// Only builds the window. Nothing about a document may be set for good here, since the form
// outlives each document it shows.
TFormUPD::TFormUPD(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormUPD"));
  setWindowTitle(QStringLiteral("Универсальный передаточный документ"));
  auto* root = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  edShipper = ReadOnlyEdit(this, "edShipper");
  edBuyer = ReadOnlyEdit(this, "edBuyer");
  edDate = ReadOnlyEdit(this, "edDate");
  edNum = ReadOnlyEdit(this, "edNum");
  head->addWidget(new QLabel(QStringLiteral("Продавец:"), this), 0, 0);
  head->addWidget(edShipper, 0, 1, 1, 3);
  head->addWidget(new QLabel(QStringLiteral("Покупатель:"), this), 1, 0);
  head->addWidget(edBuyer, 1, 1, 1, 3);
  head->addWidget(new QLabel(QStringLiteral("Дата сч/ф:"), this), 2, 0);
  head->addWidget(edDate, 2, 1);
  head->addWidget(new QLabel(QStringLiteral("№ сч/ф"), this), 2, 2);
  head->addWidget(edNum, 2, 3);
  head->setColumnStretch(1, 1);
  head->setColumnStretch(3, 1);
  root->addLayout(head);

  auto* tools = new QHBoxLayout;
  btnFind = MakeNamedButton(this, "btnFind", QStringLiteral("Найти"));
  sbFindNext = new QToolButton(this);
  sbFindNext->setObjectName(QStringLiteral("sbFindNext"));
  sbFindNext->setToolTip(QStringLiteral("Найти ниже"));
  btnBarCode = MakeNamedButton(this, "btnBarCode", QString());
  btnBarCode->setToolTip(QStringLiteral("Найти бутылку"));
  btnBC_set = MakeNamedButton(this, "btnBC_set", QString());
  btnBC_set->setToolTip(QStringLiteral("Настройка сканера"));
  btnSverka = MakeNamedButton(this, "btnSverka", QStringLiteral("Отменить сверку марок"));
  // Enter should not press these tool buttons; btnOk and Button4 are not in the list.
  for (QPushButton* b : {btnFind, btnBarCode, btnBC_set, btnSverka}) b->setAutoDefault(false);
  tools->addWidget(btnFind);
  tools->addWidget(sbFindNext);
  tools->addWidget(btnBarCode);
  tools->addWidget(btnBC_set);
  tools->addStretch(1);
  tools->addWidget(btnSverka);
  root->addLayout(tools);

  grid = new QTableWidget(0, colCount, this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("№"), QString(), QStringLiteral("Наименование"),
                                   QStringLiteral("Количество"), QStringLiteral("Цена"), QStringLiteral("НДС"),
                                   QStringLiteral("Сумма"), QString()});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->verticalHeader()->hide();
  grid->setColumnHidden(colMarked, true);
  // The view does not take ownership of a delegate, so the grid is made its parent to have it
  // deleted in time.
  grid->setItemDelegateForColumn(colPicture, new TPictureDelegate(grid));
  grid->setColumnWidth(colNum, 40);
  grid->setColumnWidth(colPicture, 28);
  grid->horizontalHeader()->setSectionResizeMode(colName, QHeaderView::Stretch);
  root->addWidget(grid, 1);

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
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnBC_set, &QPushButton::clicked, this, &TFormUPD::btnBC_setClick);
  connect(btnBarCode, &QPushButton::clicked, this, &TFormUPD::btnBarCodeClick);

  resize(900, 500);
  // The glyphs are matched by object name, so every button must be created and named before this
  // call.
  SetButtonGlyphs(this, {{QStringLiteral("sbFindNext"), QStringLiteral("find_next")},
                         {QStringLiteral("btnBarCode"), QStringLiteral("barcode1")},
                         {QStringLiteral("btnBC_set"), QStringLiteral("tools")}});
  // Comes after resize, so that a saved size wins over the 900 by 500 set above.
  TSettingsForms::LoadFormSize(this);
}

TFormUPD::~TFormUPD() = default;

void TFormUPD::done(int r) {
  // Accepting, rejecting and closing the dialog all pass through done, so the size is saved in one
  // place, and only once FormShow has begun.
  if (Shown) TSettingsForms::SaveFormSize(this);
  QDialog::done(r);
}

void TFormUPD::FormShow() {
  // Created at the first showing and kept for the later ones, as the form itself is.
  if (!Scanner) Scanner = std::make_unique<TScanner>(this, [this](const QString& code) { ScanReceived(code); });
  Shown = true;
  qint64 number = 0;
  TQueryPtr q;
  // An Id that is not a number leaves the query null, and the next line reports it just like an id
  // with no row.
  if (TryStrToInt64(Id, number)) q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM upd WHERE id=%d"), {number});
  // Thrown before ShowUpd runs the dialog, so the window does not open; the caller must catch it,
  // as btnOpenClick does.
  if (!q || q->IsEmpty()) throw Exception(QStringLiteral("УПД не найден в базе данных. Id:") + Id);
  setWindowTitle(QStringLiteral("Универсальный передаточный документ"));
  edDate->setText(UnixToDateTimeText(q->FieldByName(QStringLiteral("date")).AsLargeInt()));
  edNum->setText(q->FieldByName(QStringLiteral("num")).AsString());
  Upd = TNode::CreateFromBlob(TNodeClass("TN_UPD"), q->FieldByName(QStringLiteral("data")).AsBlob(), true, false);
  edShipper->setText(TUPD::ParticipantText(Upd->FindNode(QStringLiteral("Документ/СвСчФакт/СвПрод/ИдСв"))));
  edBuyer->setText(TUPD::ParticipantText(Upd->FindNode(QStringLiteral("Документ/СвСчФакт/СвПокуп/ИдСв"))));
  // Cleared before the search for the table, so a document without one does not show the lines and
  // total of the previous document.
  grid->setRowCount(0);
  stItogo->clear();
  TNode* table = Upd->FindNode(QStringLiteral("Документ/ТаблСчФакт"));
  if (!table) return;
  for (const auto& line : table->Children) {
    // The table node has other children too, such as the total read below; only goods lines become
    // rows.
    if (!SameNodeName(line->Name, QStringLiteral("СведТов"))) continue;
    // The tax lies one level deeper, in a value with the same name as its node. A line without
    // that node gets an empty cell.
    const TNode* tax = line->FindNode(QStringLiteral("СумНал"));
    // One text for each column, in the order of the enum. The picture column has no text, and the
    // final "1" goes to the hidden column, which makes TPictureDelegate draw the code on the line.
    const QStringList cells{line->GetValue(QStringLiteral("НомСтр")),
                            QString(),
                            line->GetValue(QStringLiteral("НаимТов")),
                            line->GetValue(QStringLiteral("КолТов")),
                            line->GetValue(QStringLiteral("ЦенаТов")),
                            tax ? tax->GetValue(QStringLiteral("СумНал")) : QString(),
                            line->GetValue(QStringLiteral("СтТовУчНал")),
                            QStringLiteral("1")};
    // The count before the insertion is the index of the new last row: with 2 rows present the
    // line goes in at 2.
    const int row = grid->rowCount();
    grid->insertRow(row);
    // The table takes ownership of each item. The list must hold at least colCount texts, as at()
    // does not allow an index past the end.
    for (int c = 0; c < colCount; ++c) grid->setItem(row, c, new QTableWidgetItem(cells.at(c)));
  }
  // The total is taken from the document and not added up from the rows; without the node the
  // label stays empty.
  if (const TNode* total = table->FindNode(QStringLiteral("ВсегоОпл")))
    stItogo->setText(total->GetValue(QStringLiteral("СтТовУчНалВсего")));
}

void TFormUPD::btnBC_setClick() { (void)ShowScannerSetup(false, false); }

void TFormUPD::btnBarCodeClick() { ScanReceived(InputText(QStringLiteral("Сканируйте марку"), QString())); }

void TFormUPD::ScanReceived(const QString&) {}

void TFormUPD::ShowUpd(const QString& id) {
  // Created at the first call and reused by each later one, which is why size, scanner and widgets
  // carry over.
  static TFormUPD* form = new TFormUPD();
  // The order matters: FormShow looks the document up by Id, and the dialog must be filled before
  // it runs.
  form->Id = id;
  form->FormShow();
  ExecDialog(*form);
}
