/*
 * Fills, edits and saves a discrepancy act on a waybill in one window that serves both a stored
 * act and a new one. The openers at the end set ActId and TtnId and call FormShow before the
 * dialog runs; a non-empty ActId makes the received quantities come from the act instead of the
 * waybill. FormShow parses the waybill into doc_, makes one grid row per Position and files
 * missing marks under the row number counted from 1, a key that the lower grid, the cell check and
 * the save share. Typed quantities go through the grid's delegate to gridValidateEntry, and
 * SaveAct runs CheckAct before it hands the rows to TUTM.
 */
#include "egais/waybills/forms/act_egais.h"

#include <QEvent>
#include <QShowEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "core/datamodule.h"
#include "core/forms/misc_forms.h"
#include "core/forms/query_model.h"
#include "egais/views/forms/product_card.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "services/forms/grid_utils.h"
#include "services/show_messages.h"
#include "utm/docs/waybills.h"
#include "utm/nodes_utm.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

using utmdoc::ChildrenNamed;
using utmdoc::ValueAt;

// gridResize only cuts a wider column down to this; a narrower one keeps its width.
constexpr int kMaxF2Width = 180;

// A quantity without decimals when it is a whole number.
QString WholeOrAsIs(const QString& text) {
  double v = 0;
  // "10.000" becomes "10", while "2.5" and text that is no number come back unchanged. The bound
  // keeps the value where a double still holds whole numbers exactly and the cast to qint64 cannot
  // overflow.
  if (TryTextToFloat(text, v) && v == std::round(v) && std::abs(v) < 1e15) return QString::number(qint64(v));
  return text;
}

// Goes into the colF2 cell in place of a number, both when the registration lacks the position and
// when a stored act does.
QString NotInRegistration(const QString& identity) {
  return QStringLiteral("В справке 2 не найдена позиция ") + identity;
}

// The position of a list with that Identity.
const TNode* PositionById(const TNode* content, const QString& identity) {
  // The first match wins if an Identity is repeated.
  for (const TNode* p : ChildrenNamed(content, QStringLiteral("Position")))
    if (p->GetValue(QStringLiteral("Identity")) == identity) return p;
  return nullptr;
}

}  // namespace

// The mark picture of rows with missing marks, and the check of a typed
// received quantity before it reaches the cell.
class TActGridDelegate : public QStyledItemDelegate {
 public:
  // The view does not own its delegate, so the form is made its parent and deletes it.
  explicit TActGridDelegate(TFormAct_egais* form) : QStyledItemDelegate(form), form_(form) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base draws first, so that the picture lands on top of the background and the selection.
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() != TFormAct_egais::colPic || form_->Version() <= 2) return;
    // The flag is read from the hidden colHasMarks column of the same row, which FormShow sets and
    // gridValidateEntry clears.
    if (index.model()->index(index.row(), TFormAct_egais::colHasMarks).data().toString() != QLatin1String("1"))
      return;
    DrawCellPicture(painter, option.rect, QStringLiteral("qr-code"));
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Of the other columns only colF2 is editable. Its text is compared before and after the
    // write, so opening the editor and leaving the text alone does not count as a change.
    if (index.column() != TFormAct_egais::colReal) {
      const QVariant old = index.data();
      QStyledItemDelegate::setModelData(editor, model, index);
      if (index.data() != old) form_->MarkChanged();
      return;
    }
    const QString typed = qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor)->text() : QString();
    // gridValidateEntry counts rows from 1 and gives back the text to store, which is the old one
    // when the typed value is refused. It also sets the changed flag itself, so MarkChanged is not
    // called here.
    model->setData(index, form_->gridValidateEntry(index.row() + 1, typed));
  }

 private:
  TFormAct_egais* form_;
};

// Builds only the widgets. The data arrives in FormShow, which can run many times on the same
// form.
TFormAct_egais::TFormAct_egais(TUTM& utm, QWidget* parent) : TTradeHallForm(parent), utm_(utm) {
  setObjectName(QStringLiteral("FormAct_egais"));
  setWindowTitle(QStringLiteral("Акт расхождений"));
  auto* root = new QVBoxLayout(this);
  AddRows(root, {FieldEdit("edShipper", QStringLiteral("Поставщик:"), 0, edShipper), NextRow(),
                 FieldEdit("Edit2", QStringLiteral("№ справки 2:"), 0, Edit2), NextRow(),
                 FieldEdit("Edit1", QStringLiteral("Примечание:"), 0, Edit1)});
  edShipper->setReadOnly(true);
  Edit2->setReadOnly(true);

  Splitter = new QSplitter(Qt::Vertical, this);
  grid = new QTableWidget(0, colCount, Splitter);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("№"), QString(), QStringLiteral("Товар"), QStringLiteral("Объем"),
                                   QStringLiteral("Количество ТТН"), QStringLiteral("Реально"),
                                   QStringLiteral("Справка 2"), QStringLiteral("Title")});
  grid->verticalHeader()->hide();
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setColumnHidden(colHasMarks, true);
  grid->setItemDelegate(new TActGridDelegate(this));
  // One width per column in the order of the enum, as with the header labels above; a new column
  // needs an entry in both. The 0 belongs to the hidden colHasMarks.
  const int widths[colCount] = {36, 28, 380, 60, 110, 80, 170, 0};
  for (int c = 0; c < colCount; ++c) grid->setColumnWidth(c, widths[c]);
  MarksGrid = new QTableWidget(0, 1, Splitter);
  MarksGrid->setObjectName(QStringLiteral("MarksGrid"));
  MarksGrid->setHorizontalHeaderLabels({QStringLiteral("Отсутствующие марки")});
  // A mark of 150 characters is read whole, scrolled if need be.
  MarksGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  MarksGrid->setTextElideMode(Qt::ElideNone);
  MarksGrid->verticalHeader()->hide();
  MarksGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Splitter->setStretchFactor(0, 3);
  Splitter->setStretchFactor(1, 1);
  root->addWidget(Splitter, 1);

  AddRows(root, {Stretch(), OkButton(btnOk), CloseButton("btnClose", btnClose)});
  connect(grid, &QTableWidget::currentCellChanged, this, [this] { gridClick(); });
  // The name cell's button: a double click on the name opens the product card.
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
    // wayBill_ is null until a fill succeeds and again after FormClose.
    if (col != colName || !wayBill_) return;
    const QList<TNode*> positions =
        ChildrenNamed(wayBill_->FindNode(QStringLiteral("Content")), QStringLiteral("Position"));
    // Grid rows stand in the order of the Position nodes, so the row number indexes the list
    // directly. Sorting the grid would break this.
    if (row < positions.size()) OpenProductCard(positions[row]->FindNode(QStringLiteral("Product")));
  });
  // The viewport is watched and not the grid, because its width also changes when a vertical
  // scroll bar comes or goes.
  grid->viewport()->installEventFilter(this);

  resize(1000, 560);
  TSettingsForms::LoadFormSize(this);
}

// Defined here because the header only forward-declares TNode, and deleting doc_ needs the full
// type.
TFormAct_egais::~TFormAct_egais() = default;

// A cell without an item reads as empty text. Row 1 here is row 0 of the widget.
QString TFormAct_egais::Cell(int row, int col) const {
  const QTableWidgetItem* item = grid->item(row - 1, col);
  return item ? item->text() : QString();
}

// An existing item only gets a new text, so the read-only flag FormShow gave it survives; a newly
// made item would be editable.
void TFormAct_egais::SetCell(int row, int col, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row - 1, col))
    item->setText(text);
  else
    grid->setItem(row - 1, col, new QTableWidgetItem(text));
}

// The form is reused, so the rows, marks and waybill of the previous act are dropped before
// anything can raise. The act or registration is read first, then the waybill, then the rows are
// built from both.
void TFormAct_egais::FormShow() {
  missingMarks_.Clear();
  grid->setRowCount(0);
  MarksGrid->setRowCount(0);
  doc_.reset();
  wayBill_ = nullptr;
  RegisterUtmWaybillNodes();

  // These own the trees that actContent and regContent point into, so they must live until the
  // rows are filled. The cells keep copies of the texts, and the trees go when the method returns.
  std::unique_ptr<TNode> act, registration;
  const TNode* actContent = nullptr;
  const TNode* regContent = nullptr;
  if (!ActId.isEmpty()) {
    TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM utm_doc WHERE id=%s", {ActId});
    if (q->IsEmpty()) throw Exception(QStringLiteral("Акт расхождений не найден в базе данных. Id:") + ActId);
    // The opener of a stored act leaves TtnId empty; the waybill query below needs this value.
    TtnId = q->FieldByName(QStringLiteral("ttn")).AsString();
    const int vid = q->FieldByName(QStringLiteral("vid")).AsInteger();
    // A vid other than the three listed counts as version 1. The version then picks the class and
    // the path: 3 gives TN_ACT_V3 and Document/WayBillAct_v3, while 1 has no suffix in either.
    version_ = vid == vidDiffActV4 ? 4 : vid == vidDiffActV3 ? 3 : vid == vidDiffActV2 ? 2 : 1;
    static const char* const kClasses[] = {"TN_ACT", "TN_ACT_V2", "TN_ACT_V3", "TN_ACT_V4"};
    act = TNode::CreateFromBlob(TNodeClass(kClasses[version_ - 1]), q->FieldByName(QStringLiteral("data")).AsBlob(),
                                false, false);
    const QString path = version_ == 1 ? QStringLiteral("Document/WayBillAct")
                                       : QStringLiteral("Document/WayBillAct_v%1").arg(version_);
    const TNode& element = utmdoc::Need(act->FindNode(path), path);
    Edit1->setText(ValueAt(&element, QStringLiteral("Header/Note")));
    Edit2->setText(ValueAt(&element, QStringLiteral("Header/WBRegId")));
    actContent = element.FindNode(QStringLiteral("Content"));
  } else {
    // A new act takes its registration numbers from the registration document of the waybill.
    // Without one the form still opens, and colF2 stays blank for the user to type into.
    const QString regId = utm_.GetF2RegDocId(TtnId);
    if (!regId.isEmpty()) {
      TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM utm_doc WHERE id=%s", {regId});
      if (q->IsEmpty()) throw Exception(QStringLiteral("Справка 2 не найдена в базе данных. Id:") + regId);
      registration = TNode::CreateFromBlob(TNodeClass("TN_FORM2"), q->FieldByName(QStringLiteral("data")).AsBlob(),
                                           false, false);
      Edit2->setText(ValueAt(registration.get(), QStringLiteral("Document/TTNInformF2Reg/Header/WBRegId")));
      regContent = registration->FindNode(QStringLiteral("Document/TTNInformF2Reg/Content"));
    } else {
      Edit2->clear();
      ClearMessages();
      ShowMessages(QStringLiteral("Не найдена справка 2 к ТТН. Справки 2 нужно будет заполнить самостоятельно!"));
    }
    Edit1->clear();
  }

  // Rows whose inout is 0 or 3 are filtered out, so they too are reported as not found.
  TQueryPtr q = dm->OpenSQLFmt("SELECT * FROM utm_ttn WHERE inout<>0 AND inout<>3 AND id=%s", {TtnId});
  if (q->IsEmpty()) throw Exception(QStringLiteral("ТТН не найдена в базе данных. Id:") + TtnId);
  setWindowTitle(Format(QStringLiteral("Акт расхождений к ТТН № %s от %s"),
                        {q->FieldByName(QStringLiteral("num")).AsString(),
                         UnixToDateTimeText(q->FieldByName(QStringLiteral("date")).AsLargeInt())}));
  const QByteArray data = q->FieldByName(QStringLiteral("data")).AsBlob();
  const QString url = q->FieldByName(QStringLiteral("url")).AsString();
  // The version is read from the url or, when that is empty, from the document text. It indexes
  // kWayBills below, so it has to lie between 1 and 4.
  const int wbVersion = GetDocVersion(url.isEmpty() ? QString::fromUtf8(data) : url);
  // A stored act keeps the version found from its vid, which may differ from that of the waybill.
  // From here on wbVersion describes the waybill and version_ the act.
  if (ActId.isEmpty()) version_ = wbVersion;
  static const char* const kWayBills[] = {"TN_TTN", "TN_TTN_V2", "TN_TTN_V3", "TN_TTN_V4"};
  doc_ = TNode::CreateFromBlob(TNodeClass(kWayBills[wbVersion - 1]), data, false, false);
  const QString path =
      wbVersion == 1 ? QStringLiteral("Document/WayBill") : QStringLiteral("Document/WayBill_v%1").arg(wbVersion);
  // Points into the tree owned by doc_, which stays alive after the fill because the product card
  // and SaveAct still read it.
  wayBill_ = &utmdoc::Need(doc_->FindNode(path), path);
  // Only an inout of 1 with an act of version 2 or higher can be edited.
  readOnly_ = q->FieldByName(QStringLiteral("inout")).AsInteger() > 1 || version_ < 2;

  QString shipper;
  edShipper->setText(GetOrgName(wayBill_->FindNode(QStringLiteral("Header/Shipper")), shipper) ? shipper : QString());

  // Marks already stored for the waybill. They pass through FixMarkLayout here and again when
  // compared below, so a mark that differs only in layout is not taken for a missing one.
  QSet<QString> confirmed;
  if (ActId.isEmpty() && version_ >= 3) {
    QStringList stored;
    LoadTtnMarks(TtnId, stored);
    for (const QString& mark : stored) confirmed.insert(FixMarkLayout(mark));
  }
  const QList<TNode*> positions = ChildrenNamed(wayBill_->FindNode(QStringLiteral("Content")), QStringLiteral("Position"));
  grid->setRowCount(int(positions.size()));
  for (int r = 1; r <= positions.size(); ++r) {
    const TNode* pos = positions[r - 1];
    const TNode* product = pos->FindNode(QStringLiteral("Product"));
    const QString identity = pos->GetValue(QStringLiteral("Identity"));
    // Goes into both quantity columns, so a row starts without a discrepancy.
    const QString quantity = WholeOrAsIs(pos->GetValue(QStringLiteral("Quantity")));
    const QString cells[colCount] = {identity,
                                     QString(),
                                     product ? product->GetValue(QStringLiteral("FullName")) : QString(),
                                     product ? product->GetValue(QStringLiteral("Capacity")) : QString(),
                                     quantity,
                                     quantity,
                                     QString(),
                                     QString()};
    for (int c = 0; c < colCount; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // Only the received quantity and the registration number can be typed.
      if (c != colReal && c != colF2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(r - 1, c, item);
    }
    const QString key = QString::number(r);
    if (!ActId.isEmpty()) {
      const TNode* line = PositionById(actContent, identity);
      // The act has no such position: the received quantity stays equal to that of the waybill.
      if (!line) {
        SetCell(r, colF2, NotInRegistration(identity));
        continue;
      }
      SetCell(r, colReal, WholeOrAsIs(line->GetValue(QStringLiteral("RealQuantity"))));
      // Version 1 keeps the registration number under another name.
      SetCell(r, colF2, line->GetValue(version_ == 1 ? QStringLiteral("InformBRegId") : QStringLiteral("InformF2RegId")));
      if (version_ > 2)
        for (const TNode* info : ChildrenNamed(line, QStringLiteral("MarkInfo")))
          for (const TNode* amc : GetMarkNodes(info))
            if (missingMarks_.AddMark(key, amc->Text)) SetCell(r, colHasMarks, QStringLiteral("1"));
      continue;
    }
    if (registration) {
      const TNode* line = PositionById(regContent, identity);
      SetCell(r, colF2, line ? line->GetValue(QStringLiteral("InformF2RegId")) : NotInRegistration(identity));
    }
    if (version_ >= 3) {
      QStringList listed;
      ReadInformF2Marks(*pos, listed);
      int missing = 0;
      // A listed mark is missing when it is not among the stored ones, and it is counted only if
      // AddMark took it. With a quantity of 10 and 3 such marks the row is flagged and its
      // received quantity drops to 7.
      for (const QString& mark : listed)
        if (!confirmed.contains(FixMarkLayout(mark)) && missingMarks_.AddMark(key, mark)) ++missing;
      if (missing > 0) {
        SetCell(r, colHasMarks, QStringLiteral("1"));
        SetCell(r, colReal, IncIntText(Cell(r, colReal), -missing));
      }
    }
  }

  grid->setColumnHidden(colPic, version_ <= 2);
  Edit1->setReadOnly(readOnly_);
  btnOk->setVisible(!readOnly_);
  grid->setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers
                                  : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                        QAbstractItemView::AnyKeyPressed);
  // The fill writes cells directly, past the delegate, so this only clears what the previous act
  // left in the reused form.
  changed_ = false;
  if (grid->rowCount() > 0) grid->setCurrentCell(0, colReal);
  // Called explicitly for an empty grid, where no cell becomes current and the mark list must
  // still be hidden.
  gridClick();
  // Comes after colPic is shown or hidden, since hidden columns are left out of the sum.
  gridResize();
}

void TFormAct_egais::gridClick() {
  MarksGrid->setRowCount(0);
  // Without a current cell currentRow() is -1, so row becomes 0 and no marks are looked up.
  const int row = grid->currentRow() + 1;
  if (const TMyStringList* marks = row > 0 ? missingMarks_.GetMarks(QString::number(row)) : nullptr) {
    MarksGrid->setRowCount(marks->Count());
    for (int i = 0; i < marks->Count(); ++i) MarksGrid->setItem(i, 0, new QTableWidgetItem(marks->At(i)));
  }
  MarksGrid->setVisible(MarksGrid->rowCount() > 0);
}

// A row without the mark flag takes any text with its decimal point normalised; whether it is a
// number is left to CheckAct. A flagged row takes only the waybill quantity, compared as text.
// With 10 in the waybill and 7 received, typing 8 shows the error and keeps 7, while typing 10
// asks first and then drops the missing marks.
QString TFormAct_egais::gridValidateEntry(int row, const QString& value) {
  const QString old = Cell(row, colReal);
  QString result = value;
  if (Cell(row, colHasMarks) != QLatin1String("1")) {
    NormalizeDecimalPointVar(result);
  } else if (value != Cell(row, colQuantity)) {
    ShowErrorMsg(QStringLiteral(
        "Количество марочного товара можно поменять только на количество в ТТН. Во всех других случаях нужно "
        "указывать неполученные марки, для чего лучше воспользоваться сверкой марок в ТТН"));
    return old;
  } else if (missingMarks_.CountOf(QString::number(row)) > 0) {
    if (!AskYesNo(QStringLiteral("Информация о недостающих марках будет удалена. Продолжить?"))) return old;
    // The marks and the flag go together; afterwards the row is treated as one without marks. The
    // quantity itself is written by the delegate from the returned text.
    missingMarks_.DeleteKey(QString::number(row));
    SetCell(row, colHasMarks, QString());
    gridClick();
  }
  if (result != old) changed_ = true;
  return result;
}

// Stops at the first bad row. With 10 in the waybill, 12 received is refused and 7 is a shortage.
// One short row is enough; if every row agrees, or there are no rows, the user is told so and the
// result is False.
bool TFormAct_egais::CheckAct() {
  bool shortage = false;
  for (int r = 1; r <= grid->rowCount(); ++r) {
    double expected = 0, received = 0;
    if (!TryTextToFloat(Cell(r, colQuantity), expected) || !TryTextToFloat(Cell(r, colReal), received)) {
      ShowMsg(Format(QStringLiteral("В строке %d неверно занесено количество!"), {r}));
      return false;
    }
    if (received > expected) {
      ShowMsg(Format(QStringLiteral("В строке %d новое количество больше старого. Акт расхождений может быть "
                                    "оформлен только на недостачу товара!"),
                     {r}));
      return false;
    }
    if (received < expected) shortage = true;
  }
  if (!shortage) ShowMsg(QStringLiteral("В акте не указаны расхождения!"));
  return shortage;
}

bool TFormAct_egais::SaveAct() {
  bool saved = false;
  if (CheckAct()) {
    // Every row goes in, including those without a shortage, and in grid order, because
    // missingMarks_ is keyed by the row number.
    QList<TDiffActLine> lines;
    for (int r = 1; r <= grid->rowCount(); ++r)
      lines.append({Cell(r, colNo), Cell(r, colReal), Cell(r, colF2)});
    const TNode* header = wayBill_ ? wayBill_->FindNode(QStringLiteral("Header")) : nullptr;
    // The header is tested first, as it is dereferenced in the call. An empty ActId goes along for
    // a new act.
    saved = header && utm_.SaveDifferenceAct(*header, ActId, TtnId, Edit2->text(), lines, Edit1->text(), version_,
                                             &missingMarks_);
  }
  if (!saved) ShowMsg(QStringLiteral("Не удалось записать документ!"));
  return saved;
}

void TFormAct_egais::done(int r) {
  if (r == Accepted && ReadOnly()) return;
  TTradeHallForm::done(r);
}

void TFormAct_egais::showEvent(QShowEvent* e) {
  // Goes straight to QDialog, past the showing of the skeleton, so shown_ has to be set here.
  // Spontaneous events come from the window system, as when a minimised window is restored, and
  // are not a first showing.
  QDialog::showEvent(e);
  if (!e->spontaneous()) shown_ = true;
}

// The form object lives on for the next opening; only the tree is freed. wayBill_ must be cleared
// with it, because the double click and SaveAct test it for null.
void TFormAct_egais::FormClose() {
  doc_.reset();
  wayBill_ = nullptr;
}

bool TFormAct_egais::eventFilter(QObject* watched, QEvent* event) {
  // The event is not consumed; it goes on to the base class.
  if (watched == grid->viewport() && event->type() == QEvent::Resize) gridResize();
  return TTradeHallForm::eventFilter(watched, event);
}

void TFormAct_egais::gridResize() {
  if (grid->columnWidth(colF2) > kMaxF2Width) grid->setColumnWidth(colF2, kMaxF2Width);
  int others = 0;
  for (int c = 0; c < colCount; ++c)
    if (c != colName && !grid->isColumnHidden(c)) others += grid->columnWidth(c);
  // With visible columns of 36, 28, 60, 110, 80 and 170 pixels, 484 together, a viewport of 960
  // leaves 476 for the name. In a narrow window the name keeps 150 and the grid scrolls sideways.
  grid->setColumnWidth(colName, qMax(150, grid->viewport()->width() - others));
}

namespace {

bool RunActForm(QWidget* parent, TUTM& utm, const QString& actId, const QString& ttnId) {
  static QPointer<TFormAct_egais> form;
  static TUTM* formUtm = nullptr;
  // One form is kept between openings, and QPointer turns null if its parent deletes it. The form
  // holds its TUTM by reference, so another utm needs a new form. The parent matters only when the
  // form is made.
  if (!form || formUtm != &utm) {
    delete form;
    form = new TFormAct_egais(utm, parent);
    formUtm = &utm;
  }
  form->ActId = actId;
  form->TtnId = ttnId;
  // Raises before the dialog is run, so an act that cannot be read is never shown.
  form->FormShow();
  return ExecDialog(*form) == QDialog::Accepted;
}

}  // namespace

bool OpenDifferenceAct(QWidget* parent, TUTM& utm, const QString& actId) {
  return RunActForm(parent, utm, actId, QString());
}

bool CreateDifferenceAct(QWidget* parent, TUTM& utm, const QString& ttnId) {
  // Tested before the question, because FormShow would open an act of version 1 read-only.
  if (GetDocVersion(dm->GetFirstValueFmt("SELECT url FROM utm_ttn WHERE id=%s", {ttnId}, QString())) < 2) {
    ShowMsg(QStringLiteral("Накладная поставщика создана в старом формате!"));
    return false;
  }
  if (!AskYesNo(QStringLiteral("Создать Акт расхождений?"))) return false;
  return RunActForm(parent, utm, QString(), ttnId);
}
