/*
 * Shows the marks of one waybill position, or of one rests reply, in a table and selects the row
 * of a mark that is scanned. The opener sets the pointer fields, calls FormShow to fill the window
 * and create the scanner, then runs the dialog; done() drops the scanner again. In the position
 * view the box tree drives the table: a tree selection goes through TaraTreeChange to ShowMarks,
 * which refills the rows. Both views share the table builder and SelectMark. With Mode 2 a mark
 * found is also added to the opener's CheckedMarks, from which the delegate draws the ticks.
 */
#include "egais/marks/forms/markinfo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "egais/marks.h"
#include "services/forms/grid_utils.h"
#include "services/forms/scanner_hook.h"
#include "services/forms/sheet_export_forms.h"
#include "utm/docs/waybills.h"

using utmdoc::ChildrenNamed;

namespace {

const QString kScanHint = QStringLiteral("Используйте сканер штрихкода для поиска акцизной марки");

QTableWidget* MarksTable(QWidget* parent, int columns) {
  auto* grid = new QTableWidget(0, columns, parent);
  grid->setObjectName(QStringLiteral("Grid"));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // A mark is read whole.
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setTextElideMode(Qt::ElideNone);
  return grid;
}

// The mark goes one column right of its number: numberCol 1 puts it in column 2, where the
// delegate and the scan search of TFormMarkInfo read it; numberCol 0 puts it in column 1 for
// TFormRestBCode.
void SetRow(QTableWidget* grid, int row, int numberCol, const QString& mark) {
  auto* number = new QTableWidgetItem(QString::number(row + 1));
  number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->setItem(row, numberCol, number);
  grid->setItem(row, numberCol + 1, new QTableWidgetItem(mark));
}

// The first row whose mark column holds the mark, selected; False with a
// message when the text is no mark or not in the list. An empty text is False too.
bool SelectMark(QTableWidget* grid, int markCol, const QString& text, QString& mark) {
  if (text.isEmpty()) return false;
  // The length is tested on the raw text: 67 characters are refused with a message, 68 go on to
  // the search.
  if (text.size() < 68) {
    ShowMsg(QStringLiteral("Сканируйте марку!"));
    return false;
  }
  // Rows must equal the corrected text exactly. The out parameter is already set when the search
  // fails, so the result, not mark, tells whether a row was found.
  mark = FixMarkLayout(text);
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QTableWidgetItem* item = grid->item(r, markCol);
    if (item && item->text() == mark) {
      grid->setCurrentCell(r, markCol);
      return true;
    }
  }
  ShowMsg(QStringLiteral("Такой марки в списке нет!"));
  return false;
}

// The check picture of a found mark in column 0.
class TMarkInfoDelegate : public QStyledItemDelegate {
 public:
  // The form is also the QObject parent, because a view does not take ownership of its delegate.
  explicit TMarkInfoDelegate(TFormMarkInfo* form) : QStyledItemDelegate(form), form_(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    // CheckedMarks is null again once ShowPositionMarks has returned, while the form lives on, so
    // painting has to allow for that.
    if (index.column() != 0 || form_->Mode != 2 || !form_->CheckedMarks) return;
    // The tick is looked up by the mark in column 2, not by row number, so it stays with its mark
    // when another box refills the table.
    if (!form_->CheckedMarks->contains(index.model()->index(index.row(), 2).data().toString())) return;
    const QPixmap& pic = GetCachedPicture(QStringLiteral("st_ok"));
    // Centred across the cell: a picture 16 wide in a column of 30 starts 7 from the left edge.
    painter->drawPixmap(option.rect.left() + (option.rect.width() - pic.width()) / 2, option.rect.top() + 1, pic);
  }

 private:
  TFormMarkInfo* form_;
};

}  // namespace

TFormMarkInfo::TFormMarkInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormMarkInfo"));
  setWindowTitle(QStringLiteral("Марки"));
  auto* root = new QVBoxLayout(this);
  Splitter = new QSplitter(Qt::Horizontal, this);
  TaraTree = new QTreeWidget(Splitter);
  TaraTree->setObjectName(QStringLiteral("TaraTree"));
  TaraTree->setHeaderHidden(true);
  Grid = MarksTable(Splitter, 3);
  Grid->setColumnWidth(0, 30);
  Grid->setColumnWidth(1, 30);
  Grid->setItemDelegate(new TMarkInfoDelegate(this));
  Splitter->setStretchFactor(0, 1);
  Splitter->setStretchFactor(1, 4);
  Splitter->setSizes({270, 730});  // box numbers of 18 digits, two levels deep
  root->addWidget(Splitter, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(kScanHint, this), 1);
  ButtonClose = MakeNamedButton(this, "ButtonClose", QStringLiteral("Закрыть"));
  bottom->addWidget(ButtonClose);
  root->addLayout(bottom);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(TaraTree, &QTreeWidget::currentItemChanged, this, [this] { TaraTreeChange(); });
  resize(1000, 520);
  TSettingsForms::LoadFormSize(this);
}

TFormMarkInfo::~TFormMarkInfo() {
  // A form that was built but not shown leaves the stored size alone.
  if (shown_) TSettingsForms::SaveFormSize(this);
}

// Runs again for each opening of the reused form, so it has to replace what the previous position
// left in the tree, the title and the table.
void TFormMarkInfo::FormShow() {
  shown_ = true;
  Grid->setColumnHidden(0, Mode != 2);
  TaraTree->clear();
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { FindScannedMark(code); });
  const TNode* pos = WaybillPosition;
  const TNode* f2 = pos ? pos->FindNode(QStringLiteral("InformF2")) : nullptr;
  setWindowTitle(QStringLiteral("Марки к справке 2 ") + (f2 ? f2->GetValue(QStringLiteral("F2RegId")) : QString()));
  const TNode* boxInfo = pos ? pos->FindNode(QStringLiteral("boxInfo")) : nullptr;
  if (boxInfo) {
    auto* rootItem = new QTreeWidgetItem(TaraTree, {QStringLiteral("Вся тара")});
    for (const TNode* tree : ChildrenNamed(boxInfo, QStringLiteral("boxtree"))) {
      const QList<TNode*> inner = ChildrenNamed(tree, QStringLiteral("bl"));
      // A boxtree with boxnum A and two bl holding B and C becomes a node A with leaves B and C.
      // Without any bl, each of its boxnum elements becomes a leaf directly under the root.
      if (!inner.isEmpty()) {
        const QList<TNode*> nums = ChildrenNamed(tree, QStringLiteral("boxnum"));
        auto* item = new QTreeWidgetItem(rootItem, {nums.isEmpty() ? QString() : nums.first()->Text});
        for (const TNode* bl : inner) AddBoxNodes(item, bl);
      } else {
        for (const TNode* num : ChildrenNamed(tree, QStringLiteral("boxnum"))) new QTreeWidgetItem(rootItem, {num->Text});
      }
    }
    TaraTree->expandAll();
    // Needed when an earlier position without boxInfo hid the tree.
    TaraTree->show();
    // The root stays selected, and so all marks are listed, when no box is asked for or its number
    // is not in the tree.
    QTreeWidgetItem* select = rootItem;
    if (!BoxNumber.isEmpty()) {
      // The first in tree order with that caption.
      for (QTreeWidgetItemIterator it(TaraTree); *it; ++it)
        if ((*it)->text(0) == BoxNumber) {
          select = *it;
          break;
        }
    }
    // The slot is held back because the call at the end fills the table for both branches,
    // including the one where the tree is hidden and no selection changes.
    const QSignalBlocker block(TaraTree);
    TaraTree->setCurrentItem(select);
  } else {
    TaraTree->hide();
  }
  TaraTreeChange();
}

// Recurses while an element still has bl children, taking its first boxnum as the caption. An
// innermost element adds one leaf for each boxnum and no node of its own.
void TFormMarkInfo::AddBoxNodes(QTreeWidgetItem* parent, const TNode* element) {
  const QList<TNode*> inner = ChildrenNamed(element, QStringLiteral("bl"));
  if (!inner.isEmpty()) {
    const QList<TNode*> nums = ChildrenNamed(element, QStringLiteral("boxnum"));
    auto* item = new QTreeWidgetItem(parent, {nums.isEmpty() ? QString() : nums.first()->Text});
    for (const TNode* bl : inner) AddBoxNodes(item, bl);
    return;
  }
  for (const TNode* num : ChildrenNamed(element, QStringLiteral("boxnum"))) new QTreeWidgetItem(parent, {num->Text});
}

void TFormMarkInfo::TaraTreeChange() {
  // isHidden() tells an explicit hide() apart from a dialog that is not on screen yet; isVisible()
  // would be false during FormShow and lose the box selected there.
  const QTreeWidgetItem* item = TaraTree->isHidden() ? nullptr : TaraTree->currentItem();
  ShowMarks(item && item->parent() ? item->text(0) : QString());
}

void TFormMarkInfo::ShowMarks(const QString& box) {
  Grid->setRowCount(0);
  if (!WaybillPosition) return;
  // Numbers run on across boxes: with 3 marks in one box and 2 in the next, the full list counts 1
  // to 5, while the second box alone counts 1 to 2.
  int row = 0;
  for (const TNode* boxpos :
       ChildrenNamed(WaybillPosition->FindNode(QStringLiteral("InformF2/MarkInfo")), QStringLiteral("boxpos"))) {
    if (!box.isEmpty() && boxpos->GetValue(QStringLiteral("boxnumber")) != box) continue;
    for (const TNode* list : ChildrenNamed(boxpos, QStringLiteral("amclist")))
      for (const TNode* amc : ChildrenNamed(list, QStringLiteral("amc"))) {
        Grid->setRowCount(row + 1);
        Grid->setItem(row, 0, new QTableWidgetItem);
        SetRow(Grid, row++, 1, amc->Text);
      }
  }
}

void TFormMarkInfo::FindScannedMark(const QString& text) {
  QString mark;
  if (!SelectMark(Grid, 2, text, mark)) return;
  // The search covers the rows on display, so with a box selected a mark from another box is
  // reported as not in the list. A repeated scan adds no duplicate. The repaint is requested by
  // hand because the tick is not part of the table's data.
  if (Mode == 2 && CheckedMarks && !CheckedMarks->contains(mark)) {
    CheckedMarks->append(mark);
    Grid->viewport()->update();
  }
}

// The form outlives its closing, so the box number is cleared to keep it from selecting a box for
// the next position.
void TFormMarkInfo::FormClose() {
  BoxNumber.clear();
  scanner_.reset();
}

// OK, Close and the window's own close button all end in done(), which makes it the one place for
// the cleanup.
void TFormMarkInfo::done(int r) {
  FormClose();
  QDialog::done(r);
}

TFormRestBCode::TFormRestBCode(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormRestBCode"));
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Справка 2"), this));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  top->addWidget(Edit1, 1);
  root->addLayout(top);
  Grid = MarksTable(this, 2);
  Grid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Марка")});  // the export's header
  Grid->setColumnWidth(0, 40);
  root->addWidget(Grid, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(kScanHint, this), 1);
  btnExcel = MakeNamedButton(this, "btnExcel", QStringLiteral("В Excel"));
  ButtonClose = MakeNamedButton(this, "ButtonClose", QStringLiteral("Закрыть"));
  bottom->addWidget(btnExcel);
  bottom->addWidget(ButtonClose);
  root->addLayout(bottom);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
  resize(900, 520);
}

// Defined here, where TScanner is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TFormRestBCode::~TFormRestBCode() = default;

void TFormRestBCode::FormShow() {
  scanner_ = std::make_unique<TScanner>(this, [this](const QString& code) { FindScannedMark(code); });
  const TNode* reply = RestBCodeReply;
  const QString f2 = reply ? reply->GetValue(QStringLiteral("Inform2RegId")) : QString();
  setWindowTitle(QStringLiteral("Остатки марок по форме 2 ") + f2 + QStringLiteral(" на ") +
                 FormatXmlDateTime(reply ? reply->GetValue(QStringLiteral("RestsDate")) : QString()));
  Edit1->setText(f2);
  Grid->setRowCount(0);
  // Without a reply the window still opens, with an empty form-2 id and an empty table.
  if (!reply) return;
  // Here the amc elements sit directly under MarkInfo, without the boxpos and amclist levels of a
  // waybill position.
  const QList<TNode*> marks = ChildrenNamed(reply->FindNode(QStringLiteral("MarkInfo")), QStringLiteral("amc"));
  Grid->setRowCount(int(marks.size()));
  for (int r = 0; r < marks.size(); ++r) SetRow(Grid, r, 0, marks[r]->Text);
}

// Selecting the row is the whole effect; the corrected mark is not used further.
void TFormRestBCode::FindScannedMark(const QString& text) {
  QString mark;
  SelectMark(Grid, 1, text, mark);
}

void TFormRestBCode::btnExcelClick() { ExportStringGridToSheet(Grid, windowTitle(), {}, false); }

void TFormRestBCode::FormClose() { scanner_.reset(); }

void TFormRestBCode::done(int r) {
  FormClose();
  QDialog::done(r);
}

void ShowPositionMarks(QWidget* parent, const TNode* position, int mode, QStringList& checked,
                       const QString& boxNumber) {
  // One form serves all calls and keeps the parent of the call that built it. QPointer turns null
  // when that parent's destruction deletes the form, and the next call builds another.
  static QPointer<TFormMarkInfo> form;
  if (!form) form = new TFormMarkInfo(parent);
  form->WaybillPosition = position;
  form->Mode = mode;
  form->CheckedMarks = &checked;
  form->BoxNumber = boxNumber;
  form->FormShow();
  ExecDialog(*form);
  // The list belongs to the caller and may be gone after this call, so the kept form must not hold
  // on to it.
  form->CheckedMarks = nullptr;
}
