/*
 * Builds the common widgets of the document dialogs and runs their life from showing to closing. A
 * derived form describes its rows as TFormItem values; AddRows turns them into widgets and hands
 * them back through the Keep callbacks. Showing the dialog leads to FormShow, where BeginShow and
 * EndShow bracket the filling: between them filling_ keeps date and cell changes from counting as
 * the user's. Closing goes through done, which uses readOnly_ and HasChanges to choose between
 * saving, asking and simply closing. The free functions handle the lines grid, the line search and
 * the product panel on widgets passed to them.
 */
#include "egais/hall/forms/trade_hall_forms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/nodes.h"
#include "egais/egais_refs.h"
#include "egais/cheques/forms/cheque_egais.h"
#include "egais/views/forms/utm_productinfo.h"
#include "services/forms/date_edit.h"
#include "services/forms/grid_utils.h"
#include "services/input_value.h"
#include "utm/utm_int.h"

QLineEdit* AddHeaderEdit(QWidget* parent, QHBoxLayout* row, const char* name, const QString& caption, int width) {
  row->addWidget(new QLabel(caption, parent));
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (width > 0) {
    e->setFixedWidth(width);
    row->addWidget(e);
  } else {
    row->addWidget(e, 1);
  }
  return e;
}

QDateEdit* MakeDateEdit(QWidget* parent, const char* name) {
  auto* e = new TDateEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setCalendarPopup(true);
  e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  return e;
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(hint);
  b->setToolTip(hint);
  return b;
}

QLineEdit* AddInfoEdit(QGridLayout* l, QWidget* parent, const char* name, const QString& caption, int row, int col,
                       int span) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  l->addWidget(new QLabel(caption, parent), row, col);
  l->addWidget(e, row, col + 1, 1, span);
  return e;
}

// The widths are measured in the alccode edit's font for all four edits, so they fit as long as
// the edits share that font. They are minimums, 16 pixels above the text for the codes, and the
// layout may still widen the edits.
void FitInfoEdits(QLineEdit* producer, QLineEdit* inn, QLineEdit* kpp, QLineEdit* alccode) {
  // The codes fit whole (INN of 12 digits, alccode of 19), a producer's usual name too.
  const QFontMetrics fm(alccode->font());
  inn->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("000000000000")) + 16);
  kpp->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("000000000")) + 16);
  producer->setMinimumWidth(fm.averageCharWidth() * 32);
  alccode->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("0000000000000000000")) + 16);
}

QTableWidget* MakeLinesGrid(QWidget* parent, const QStringList& titles, const QList<int>& widths, int stretchColumn) {
  auto* grid = new QTableWidget(0, int(titles.size()), parent);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels(titles);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The buttons act on the one line shown highlighted; a form that lets
  // several lines be chosen says so itself.
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
  // widths may be shorter than titles: the columns after it keep the default width. A width given
  // for stretchColumn has no lasting effect, since the Stretch mode below sizes that column
  // itself.
  for (int c = 0; c < widths.size(); ++c) grid->setColumnWidth(c, widths[c]);
  grid->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
  grid->setWordWrap(false);
  return grid;
}

// A cell without an item gives an empty string, so a row has exactly columns cells and the indexes
// stay aligned. Grid columns from number columns on are left out of the result.
TAcsRows GridRows(const QTableWidget* grid, int columns) {
  TAcsRows rows;
  for (int r = 0; r < grid->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < columns; ++c) row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    rows << row;
  }
  return rows;
}

// A row shorter than columns is padded with empty cells, because value(c) gives an empty string
// past the end; extra cells are dropped. Each cell gets an item even when empty, so later code can
// set its text. Filling raises itemChanged, so a form that tracks changes goes through SetLines or
// sets filling_ itself.
void SetGridRows(QTableWidget* grid, const TAcsRows& rows, int columns, const QList<int>& readOnlyColumns,
                 bool append) {
  if (!append) grid->setRowCount(0);
  for (const QStringList& cells : rows) {
    const int r = grid->rowCount();
    grid->insertRow(r);
    for (int c = 0; c < columns; ++c) {
      auto* item = new QTableWidgetItem(cells.value(c));
      // The flag is cleared before the item enters the grid, so this raises no itemChanged of its
      // own.
      if (readOnlyColumns.contains(c)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(r, c, item);
    }
  }
}

// A form that was built but not shown has only its initial geometry, and storing that would
// overwrite the size the user chose.
TTradeHallForm::~TTradeHallForm() {
  if (shown_) TSettingsForms::SaveFormSize(this);
}

void TTradeHallForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A spontaneous event comes from the window system, for example when a minimised window is
  // restored. Running FormShow again then would refill the form and lose what the user has typed.
  if (e->spontaneous()) return;
  shown_ = true;
  OpenOrReject(this, [this] { FormShow(); }, [this] { FormClose(); });
}

// Returning true swallows the key; otherwise it could go on to the dialog and press its default
// button in the middle of data entry. Enter with a modifier held is passed on unchanged.
bool TTradeHallForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// accept() and reject() both end here, so this is the one place that decides whether the dialog
// may close. Returning early, after a failed Save or when ConfirmSaveChanges gives false, leaves
// the dialog open with FormClose not yet run. A save made from the question does not alter r: the
// opener still gets Rejected and RunDocumentForm returns false. A read-only document skips both
// the save and the question.
void TTradeHallForm::done(int r) {
  if (r == Accepted && !readOnly_) {
    if (!Save()) return;
  } else if (r != Accepted && !readOnly_ && HasChanges()) {
    if (!ConfirmSaveChanges([this] { return Save(); }, QStringLiteral("Сохранить изменения?"))) return;
  }
  FormClose();
  if (shown_) TSettingsForms::SaveFormSize(this);
  QDialog::done(r);
}

void TTradeHallForm::btnSendClick() {
  SendOnClose = true;
  accept();
}

// The callback holds keep by reference and writes to it when AddRows runs, so keep must be a
// variable that still exists then, normally a member of the form. The static_cast relies on
// AddRows creating a QLineEdit for fiEdit; the other builders depend on their kinds in the same
// way.
TFormItem TTradeHallForm::FieldEdit(const char* name, const QString& caption, int width, QLineEdit*& keep) {
  return {TFormItem::fiEdit, name, caption, width, {}, {}, {}, [&keep](QWidget* w) { keep = static_cast<QLineEdit*>(w); }};
}

TFormItem TTradeHallForm::FieldDate(const char* name, const QString& caption, QDateEdit*& keep) {
  return {TFormItem::fiDate, name, caption, 0, {}, {}, {}, [&keep](QWidget* w) { keep = static_cast<QDateEdit*>(w); }};
}

TFormItem TTradeHallForm::FieldCombo(const char* name, const QString& caption, const QStringList& items,
                                     QComboBox*& keep) {
  return {TFormItem::fiCombo, name, caption, 0, {}, {}, items, [&keep](QWidget* w) { keep = static_cast<QComboBox*>(w); }};
}

// Here keep is captured by value: it is an optional pointer to the form's variable, and a null one
// means the label is not handed back.
TFormItem TTradeHallForm::Caption(const QString& text, const char* name, QLabel** keep) {
  return {TFormItem::fiLabel, name, text, 0, {}, {}, {}, [keep](QWidget* w) {
            if (keep) *keep = static_cast<QLabel*>(w);
          }};
}

TFormItem TTradeHallForm::Button(const char* name, const QString& text, QPushButton*& keep, const QString& hint,
                                 const QString& glyph) {
  return {TFormItem::fiButton, name, text, 0, hint, glyph, {}, [&keep](QWidget* w) { keep = static_cast<QPushButton*>(w); }};
}

TFormItem TTradeHallForm::Tool(const char* name, const QString& text, QToolButton*& keep, const QString& hint,
                               const QString& glyph) {
  return {TFormItem::fiTool, name, text, 0, hint, glyph, {}, [&keep](QWidget* w) { keep = static_cast<QToolButton*>(w); }};
}

// The item starts as a plain button and only its Kind is changed; AddRows picks the slot to
// connect by that Kind. SendButton and CloseButton work the same way.
TFormItem TTradeHallForm::OkButton(QPushButton*& keep) {
  TFormItem item = Button("btnOk", QStringLiteral("ОК"), keep);
  item.Kind = TFormItem::fiOk;
  return item;
}

TFormItem TTradeHallForm::SendButton(QPushButton*& keep) {
  TFormItem item = Button("btnSend", QStringLiteral("Отправить"), keep);
  item.Kind = TFormItem::fiSend;
  return item;
}

TFormItem TTradeHallForm::CloseButton(const char* name, QPushButton*& keep) {
  TFormItem item = Button(name, QStringLiteral("Закрыть"), keep);
  item.Kind = TFormItem::fiClose;
  return item;
}

TFormItem TTradeHallForm::Stretch() { return {TFormItem::fiStretch}; }

TFormItem TTradeHallForm::Spacing(int width) { return {TFormItem::fiSpacing, nullptr, {}, width}; }

TFormItem TTradeHallForm::NextRow() { return {TFormItem::fiRow}; }

// Works through the items in order, adding to the current row until fiRow starts another. A widget
// is created by kind, named, placed, and then passed to Keep, so the callback receives it already
// named and in the layout.
void TTradeHallForm::AddRows(QVBoxLayout* root, const QList<TFormItem>& items) {
  auto* row = new QHBoxLayout;
  root->addLayout(row);
  QList<TBtnPic> glyphs;
  for (const TFormItem& item : items) {
    const QString name = QString::fromLatin1(item.Name);
    // Relies on the order of TKind: fiEdit, fiDate and fiCombo come first and are the kinds with a
    // separate caption label. A new kind inserted before fiCombo would get such a label too.
    if (!item.Text.isEmpty() && item.Kind <= TFormItem::fiCombo) row->addWidget(new QLabel(item.Text, this));
    QWidget* w = nullptr;
    switch (item.Kind) {
      case TFormItem::fiEdit: {
        auto* e = new QLineEdit(this);
        if (item.Width > 0) e->setFixedWidth(item.Width);
        w = e;
        break;
      }
      case TFormItem::fiDate:
        w = MakeDateEdit(this, item.Name);
        break;
      case TFormItem::fiCombo: {
        auto* box = new QComboBox(this);
        box->addItems(item.Items);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        w = box;
        break;
      }
      case TFormItem::fiLabel:
        w = new QLabel(item.Text, this);
        break;
      case TFormItem::fiTool:
        w = MakeToolButton(this, item.Name, item.Text);
        // MakeToolButton has used the text as the tip as well; this replaces it with the item's
        // own hint, and an empty hint leaves the button without one.
        w->setToolTip(item.Hint);
        break;
      case TFormItem::fiButton:
      case TFormItem::fiOk:
      case TFormItem::fiSend:
      case TFormItem::fiClose: {
        QPushButton* b = MakeNamedButton(this, item.Name, item.Text);
        if (!item.Hint.isEmpty()) b->setToolTip(item.Hint);
        // A plain button leaves the switch here: it gets no closing slot and keeps its autoDefault
        // setting, and the form connects it itself.
        if (item.Kind == TFormItem::fiButton) {
          w = b;
          break;
        }
        // The closing buttons never take Enter: it moves between the fields.
        b->setAutoDefault(false);
        if (item.Kind == TFormItem::fiOk) connect(b, &QPushButton::clicked, this, &QDialog::accept);
        if (item.Kind == TFormItem::fiSend) connect(b, &QPushButton::clicked, this, &TTradeHallForm::btnSendClick);
        if (item.Kind == TFormItem::fiClose) connect(b, &QPushButton::clicked, this, &QDialog::reject);
        w = b;
        break;
      }
      case TFormItem::fiStretch:
        row->addStretch(1);
        break;
      case TFormItem::fiSpacing:
        row->addSpacing(item.Width);
        break;
      case TFormItem::fiRow:
        row = new QHBoxLayout;
        root->addLayout(row);
        break;
    }
    // Stretches, spacings and row starts have already acted on the layout and have no widget to
    // name or keep.
    if (!w) continue;
    if (item.Name) w->setObjectName(name);
    // An edit without a fixed width takes the row's room.
    row->addWidget(w, item.Kind == TFormItem::fiEdit && item.Width == 0 ? 1 : 0);
    // Pictures are collected by object name and set in one call after the loop, when the named
    // buttons exist. A button with a glyph therefore needs a Name.
    if (!item.Glyph.isEmpty()) glyphs.append({name, item.Glyph});
    if (item.Keep) item.Keep(w);
  }
  SetButtonGlyphs(this, glyphs);
}

// A caption sits at Col and its edit starts at Col + 1. With six edits the alccode has its caption
// in column 4 and spans columns 5 to 7; with seven it keeps column 5 alone, and the capacity takes
// 6 for its caption and 7 for its edit. Entries past the seventh are not assigned.
QFrame* TTradeHallForm::AddProductPanel(QVBoxLayout* root, const QList<QLineEdit**>& edits) {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("PanelInfo"));
  panel->setFrameShape(QFrame::StyledPanel);
  auto* info = new QGridLayout(panel);
  // Producer, INN and KPP above; kind, alcohol, alccode (and capacity) below.
  static const struct {
    const char* Name;
    const char* Caption;
    int Row, Col, Span;
  } places[] = {{"Edit1", "Производитель", 0, 0, 3}, {"Edit2", "ИНН", 0, 4, 1},      {"Edit3", "КПП", 0, 6, 1},
                {"Edit4", "Код", 1, 0, 1},            {"Edit5", "Алкоголь", 1, 2, 1}, {"Edit6", "AlcCode", 1, 4, 3},
                {"Edit7", "Объем", 1, 6, 1}};
  for (int i = 0; i < edits.size() && i < 7; ++i) {
    // The alccode spans to the end of its row unless the capacity follows it.
    const int span = i == 5 && edits.size() > 6 ? 1 : places[i].Span;
    *edits[i] = AddInfoEdit(info, panel, places[i].Name, QString::fromUtf8(places[i].Caption), places[i].Row,
                            places[i].Col, span);
  }
  // Reads edits 0, 1, 2 and 5, so the caller must pass at least six, although the loop above would
  // accept fewer.
  FitInfoEdits(*edits[0], *edits[1], *edits[2], *edits[5]);
  // Column 1 alone has a stretch factor, so the spare width goes to the producer, whose edit
  // starts there, and to the kind below it.
  info->setColumnStretch(1, 3);
  root->addWidget(panel);
  return panel;
}

void TTradeHallForm::TrackChanges(const QList<QWidget*>& fields, QTableWidget* grid, bool moveOnEnter) {
  for (QWidget* w : fields) {
    // textEdited is raised by typing but not by setText, so this handler needs no filling_ check.
    // dateChanged and itemChanged are raised by code as well, hence the check in theirs.
    if (auto* e = qobject_cast<QLineEdit*>(w)) connect(e, &QLineEdit::textEdited, this, [this] { modified_ = true; });
    if (auto* d = qobject_cast<QDateEdit*>(w))
      connect(d, &QDateEdit::dateChanged, this, [this] {
        if (!filling_) modified_ = true;
      });
    if (moveOnEnter) w->installEventFilter(this);
  }
  if (grid)
    connect(grid, &QTableWidget::itemChanged, this, [this] {
      if (!filling_) gridChanged_ = true;
    });
}

// The old filling_ is restored instead of being set to false, so a call from inside FormShow does
// not end the filling early. Outside a fill the replacement counts as a change even when the new
// rows equal the old ones.
void TTradeHallForm::SetLines(QTableWidget* grid, const TAcsRows& rows, int columns,
                              const QList<int>& readOnlyColumns) {
  const bool wasFilling = filling_;
  filling_ = true;
  SetGridRows(grid, rows, columns, readOnlyColumns);
  filling_ = wasFilling;
  if (!filling_) gridChanged_ = true;
}

// Must be paired with EndShow: filling_ stays set until then, and meanwhile date and cell changes
// go unnoticed. The flags are reset at each showing because a form object may be shown more than
// once.
void TTradeHallForm::BeginShow(QTableWidget* grid) {
  filling_ = true;
  SendOnClose = false;
  readOnly_ = false;
  findText_.clear();
  closed_ = false;
  grid->setRowCount(0);
}

// The current cell is set while filling_ is still on, and the change flags are cleared last, so
// nothing done by handlers of the selection is left counted as a user's change.
void TTradeHallForm::EndShow(QTableWidget* grid, int col) {
  if (grid->rowCount() > 0) grid->setCurrentCell(0, col);
  filling_ = false;
  modified_ = gridChanged_ = false;
}

// Acts on line edits and date edits; other widgets in fields are passed over, so a form sets those
// itself. The form must have decided readOnly_ before the call.
void TTradeHallForm::ApplyReadOnly(const QList<QWidget*>& fields, QTableWidget* grid,
                                   QAbstractItemView::EditTriggers editing) {
  for (QWidget* w : fields) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(readOnly_);
    if (auto* d = qobject_cast<QDateEdit*>(w)) d->setReadOnly(readOnly_);
  }
  grid->setEditTriggers(readOnly_ ? QAbstractItemView::NoEditTriggers : editing);
}

// Returning false may also mean that nothing was done: with row 3 already shown, another call for
// row 3 leaves the panel and card untouched. force reloads it, for instance after the alccode in
// that row changed. An infoRow_ of -2 blocks the update even with force. The row is remembered
// before loading, so a line without a card is not looked up again on each call.
bool TTradeHallForm::ShowLineProduct(QTableWidget* grid, int alccodeColumn, const QList<QLineEdit*>& edits, bool force,
                                     std::unique_ptr<TNode>& card) {
  const int row = grid->currentRow();
  if (closed_ || infoRow_ == -2 || (!force && row == infoRow_)) return false;
  infoRow_ = row;
  return ShowProductPanel(CellOf(grid, row, alccodeColumn), edits, card);
}

// Numbers are the row index plus one. After row 2 of five is removed, a call with from = 2
// rewrites rows 2 and 3 as 3 and 4. A negative from starts at the top, and rows without an item in
// column are skipped. Setting the text raises itemChanged, so outside a fill it counts as a change
// in a tracked grid.
void RenumberLines(QTableWidget* grid, int column, int from) {
  for (int r = qMax(0, from); r < grid->rowCount(); ++r)
    if (QTableWidgetItem* item = grid->item(r, column)) item->setText(QString::number(r + 1));
}

// Must be called before FindInLines, as findGrid_ is null until then. The grid is kept as a plain
// pointer and is not owned here.
void TTradeHallForm::SetFind(QTableWidget* grid, const QList<int>& textColumns, const QList<int>& codeColumns,
                             int homeColumn, bool quoted) {
  findGrid_ = grid;
  findTextColumns_ = textColumns;
  findCodeColumns_ = codeColumns;
  findHome_ = homeColumn;
  findQuoted_ = quoted;
}

void TTradeHallForm::FindInLines(bool fromStart) {
  FindLine(findGrid_, findText_, fromStart, findTextColumns_, findCodeColumns_, findHome_, findQuoted_);
  // Runs after every search, including one that was cancelled or found nothing, so an override
  // must not assume the current line has moved.
  LineFound();
}

// Fills in only cells that are empty, so values already in the line win over the card. filling_
// keeps this from counting as the user's edit. With no current line item() gives null and nothing
// happens.
void TTradeHallForm::CompleteLine(QTableWidget* grid, int kindColumn, int capacityColumn, const TNode& card) {
  const int row = grid->currentRow();
  const bool wasFilling = filling_;
  filling_ = true;
  if (grid->item(row, kindColumn) && grid->item(row, kindColumn)->text().isEmpty())
    grid->item(row, kindColumn)->setText(card.GetValue(QStringLiteral("ProductVCode")));
  if (grid->item(row, capacityColumn) && grid->item(row, capacityColumn)->text().isEmpty())
    grid->item(row, capacityColumn)->setText(card.GetValue(QStringLiteral("Capacity")));
  filling_ = wasFilling;
}

bool TTradeHallForm::ScannedProduct(const QString& code, TUTM* utm, QString& alccode, QString& mark,
                                    QString& name) const {
  // readOnly_ is tested first, so scanning into a read-only document does not bring up the goods
  // chooser.
  if (readOnly_ || !AlccodeOfCode(code, ChooseAlccodeOfGoods(utm), alccode, mark)) return false;
  name = GetAlccodeName(alccode);
  if (name.isEmpty()) name = alccode;
  return true;
}

// text carries the state between calls. A new search stores it on success and clears it on
// failure, so the next "Найти ниже" asks for a text again instead of repeating a failed one.
// Cancelling or entering nothing leaves the earlier text in place.
void FindLine(QTableWidget* grid, QString& text, bool fromStart, const QList<int>& textColumns,
              const QList<int>& codeColumns, int homeColumn, bool quoted) {
  const QString q = quoted ? QStringLiteral("\"") : QString();
  if (fromStart || text.isEmpty()) {
    const QString wanted = InputText(QStringLiteral("Введите наименование, штрихкод или алкокод"), QString());
    if (wanted.isEmpty()) return;
    if (FindCodeInGrid(grid, wanted, true, textColumns, codeColumns)) {
      text = wanted;
    } else {
      text.clear();
      ShowMsgFmt(QStringLiteral("Позиция ") + q + QStringLiteral("%s") + q + QStringLiteral(" не найдена!"), wanted);
    }
    return;
  }
  if (FindCodeInGrid(grid, text, false, textColumns, codeColumns)) return;
  // Going back to the top is offered only from below the first line; on row 0, or with no current
  // line, there is nothing above to return to. Agreeing just moves the current cell, and the
  // search itself resumes with the next call.
  if (grid->currentRow() > 0) {
    if (AskYesNoFmt(QStringLiteral("Позиция ") + q + QStringLiteral("%s") + q +
                        QStringLiteral(" ниже не найдена! Вернуться в начало?"),
                    text))
      grid->setCurrentCell(0, homeColumn);
  } else {
    ShowMsgFmt(QStringLiteral("Позиция ") + q + QStringLiteral("%s") + q + QStringLiteral(" ниже не найдена!"), text);
  }
}

// The old card is dropped before loading, so after a failure the caller cannot go on using the
// previous line's product.
bool ShowProductPanel(const QString& alccode, const QList<QLineEdit*>& edits, std::unique_ptr<TNode>& card) {
  card.reset();
  if (alccode.isEmpty() || !LoadUtmProduct(alccode, card)) {
    for (QLineEdit* e : edits) e->clear();
    return false;
  }
  ShowProductValues(*card, edits);
  return true;
}

// The order of values must match the places table in AddProductPanel, since edits are matched by
// position alone. A producer that is not found leaves INN and KPP empty.
void ShowProductValues(const TNode& card, const QList<QLineEdit*>& edits) {
  const TNode* producer = GetOrgNode(card.FindNode(QStringLiteral("Producer")));
  // A producer without its optional short name shows its full name.
  const QString values[] = {GetOrgShortName(producer),
                            producer ? producer->GetValue(QStringLiteral("INN")) : QString(),
                            producer ? producer->GetValue(QStringLiteral("KPP")) : QString(),
                            card.GetValue(QStringLiteral("ProductVCode")),
                            card.GetValue(QStringLiteral("AlcVolume")),
                            card.GetValue(QStringLiteral("AlcCode")),
                            card.GetValue(QStringLiteral("Capacity"))};
  for (qsizetype i = 0; i < edits.size() && i < 7; ++i) {
    edits[i]->setText(values[i]);
    // After setText the cursor is at the end, and a name longer than the edit would show its tail;
    // moving it to 0 shows the beginning.
    edits[i]->setCursorPosition(0);
  }
}

// The returned function keeps the utm pointer and reads the organisation and subdivision when it
// is called, so a non-null utm must outlive it. ChooseGoods is a replaceable hook: while it is
// unset, the choice fails and alccode is left as it was.
TChooseAlccode ChooseAlccodeOfGoods(TUTM* utm) {
  return [utm](const QString& barcode, QString& alccode) {
    TGoods goods;
    if (!TFormChequeEgais::ChooseGoods ||
        !TFormChequeEgais::ChooseGoods(barcode, utm ? utm->Org.ID : QString(), utm ? utm->PodrId : QString(), goods))
      return false;
    alccode = goods.ALCCODE;
    return true;
  };
}

void OpenStoredProductCard(TUTM* utm, const QString& alccode) {
  std::unique_ptr<TNode> card;
  if (alccode.isEmpty() || !LoadUtmProduct(alccode, card)) return;
  TFormProductInfo* window = FormProductInfo();
  window->Node = card.get();
  window->EditMode = false;
  window->Utm = utm;
  ExecDialog(*window);
  // The window only borrows the card, which is destroyed when this function returns; without the
  // reset the window would keep a dangling pointer after closing.
  window->Node = nullptr;
}

QString CellOf(const QTableWidget* grid, int row, int col) {
  const QTableWidgetItem* item = grid->item(row, col);
  return item ? item->text() : QString();
}

namespace {

// Draws the mark picture over one column, deciding by the text of another column in the same row.
// The key is read from the model at each painting, so the picture follows the cell's content
// without being stored anywhere.
class TMarkPictureDelegate : public QStyledItemDelegate {
 public:
  TMarkPictureDelegate(QObject* parent, int pictureColumn, int keyColumn)
      : QStyledItemDelegate(parent), pictureColumn_(pictureColumn), keyColumn_(keyColumn) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() == pictureColumn_ &&
        !index.model()->index(index.row(), keyColumn_).data().toString().isEmpty())
      DrawCellPicture(painter, option.rect, QStringLiteral("qr-code"));
  }

 private:
  int pictureColumn_, keyColumn_;
};

}  // namespace

void ShowMarkPictures(QTableWidget* grid, int pictureColumn, int keyColumn) {
  // setItemDelegate does not take ownership; the delegate is deleted with the grid because the
  // grid is its parent. It replaces the delegate of the whole grid, and columns other than
  // pictureColumn are painted as usual.
  grid->setItemDelegate(new TMarkPictureDelegate(grid, pictureColumn, keyColumn));
}

// The number is checked first and the function stops at the first failure, so the user sees one
// message at a time with the focus on the field it concerns.
bool TTradeHallForm::CheckNumberAndDate(QLineEdit* number, QDateEdit* date) {
  if (number->text().isEmpty()) {
    ShowMsg(QStringLiteral("Не указан номер!"));
    number->setFocus();
    return false;
  }
  if (!date->date().isValid()) {
    ShowMsg(QStringLiteral("Не указана дата!"));
    date->setFocus();
    return false;
  }
  return true;
}
