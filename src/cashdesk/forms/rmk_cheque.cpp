// The cash workplace's cheque: the grid of each page with its drawing, the
// cheque tabs, the parked cheques, the totals, and the screen keyboard.
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>

#include "cashdesk/cheque_items.h"
#include "cashdesk/cheque_park.h"
#include "cashdesk/forms/rmk.h"
#include "cashdesk/keysettings.h"
#include "cashdesk/workplace.h"
#include "core/datamodule.h"
#include "core/forms/query_model.h"

namespace {

// The cheque grid's cells: light even rows, cancelled positions in red,
// numbers to the right, long names broken at words and cut with an ellipsis.
class TChequeGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base class fills the option from the model first; the values from ChequeCellLook then
  // override it, so the base call has to stay at the top.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The flag is read from the row's own ccStorno cell, hidden or not, so each cell of a
    // cancelled position gets the same look.
    const bool storno = index.siblingAtColumn(ccStorno).data().toString() == u"1";
    // Model rows count from 0 and cheque rows from 1; row 0 is what ChequeGrid passes to get the
    // header's look.
    const TChequeCellLook look = ChequeCellLook(index.row() + 1, index.column(), storno);
    option->displayAlignment = look.alignment;
    option->textElideMode = Qt::ElideRight;
    // Broken at words only where a second line fits whole; a row of one
    // line shows no cut-off second one.
    if (look.wrap && option->rect.height() >= 2 * option->fontMetrics.lineSpacing())
      option->features |= QStyleOptionViewItem::WrapText;
    else
      option->features &= ~QStyleOptionViewItem::WrapText;
    if (look.background.isValid()) option->backgroundBrush = look.background;
    // HighlightedText is set as well, otherwise the selected row would lose its colour.
    if (look.text.isValid()) {
      option->palette.setColor(QPalette::Text, look.text);
      option->palette.setColor(QPalette::HighlightedText, look.text);
    }
  }
};

// The layouts of the screen keyboard by state, 32 keys each (the last a blank).
const char* const kKeyboardLayouts[] = {
    "QWERTYUIOP@ASDFGHJKL:\"ZXCVBNM,. ",
    "qwertyuiop@asdfghjkl;?zxcvbnm,. ",
    "ЙЦУКЕНГШЩЗХФЫВАПРОЛДЖЭЯЧСМИТЬБЮ ",
    "йцукенгшщзхфывапролджэячсмитьбю ",
    "[]{}#%^*+=_\\|~<>$.,?!'-/:;()@&\" ",
    "[]{}#%^*+=_\\|~<>$.,?!'-/:;()@&\" ",
};
// Must equal the number of characters in each layout string: a key's tag, 1 to 32, is its position
// in the string.
constexpr int kKeyboardKeys = 32;
const char* const kTabPicture = "check";

}  // namespace

// ---------------------------------------------------------------------------
// Building

QTableView* TFormRMK::ChequeGrid(QWidget* parent, const char* name, TChequeModel*& model, int sumWidth) {
  auto* g = new QTableView(parent);
  g->setObjectName(QString::fromLatin1(name));
  // The grid is the parent of the model and the delegate, so both go with it; the caller's
  // pointer, set through the reference, is only borrowed.
  model = new TChequeModel(g);
  g->setModel(model);
  g->setItemDelegate(new TChequeGridDelegate(g));
  g->verticalHeader()->hide();
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  g->setWordWrap(true);
  g->setTextElideMode(Qt::ElideRight);
  QHeaderView* h = g->horizontalHeader();
  h->setFixedHeight(50);
  h->setDefaultAlignment(ChequeCellLook(0, 0, false).alignment);
  h->setHighlightSections(false);
  const QColor ground = ChequeCellLook(0, 0, false).background;
  h->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; border: 0; border-right: 1px solid "
                                  "#c8c8c0; border-bottom: 1px solid #c8c8c0; }")
                       .arg(ground.name()));
  // Qt will not make a section narrower than the minimum, so 0 lets GridResize shrink the name
  // column away completely.
  h->setMinimumSectionSize(0);
  for (int col = 0; col < kChequeColumns; ++col) h->setSectionResizeMode(col, QHeaderView::Interactive);
  h->resizeSection(ccNumber, 50);
  h->resizeSection(ccQuantity, 125);
  h->resizeSection(ccPrice, 125);
  h->resizeSection(ccSum, sumWidth);
  // The discount and tax columns, and the cheque's own data, stay out of sight.
  for (int col = ccDiscount; col < kChequeColumns; ++col) {
    // The sum column is skipped because it has to stay visible even when its number lies in this
    // range.
    if (col == ccSum) continue;
    g->setColumnHidden(col, true);
    h->setSectionResizeMode(col, QHeaderView::Fixed);
  }
  // Both feed eventFilter: the grid reports its resizing, the scroll bar its appearing and
  // disappearing.
  g->installEventFilter(this);
  g->verticalScrollBar()->installEventFilter(this);
  // ActiveEdit is read at the moment of the click, so focus returns to the input line in use then,
  // and typing goes on there.
  connect(g, &QAbstractItemView::clicked, this, [this] { ActiveEdit->setFocus(); });
  return g;
}

QWidget* TFormRMK::ScreenKeyboard(QWidget* parent, const char* name, QAbstractButton*& caps, QAbstractButton*& layout,
                                  QAbstractButton*& enter, const char* enterName) {
  // Keys are created without characters; SetScreenKeyboardLayout later finds them by their Tag and
  // gives them a caption and a Char.
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(5);
  auto key = [&](const QString& objectName, int tag) {
    auto* b = new QPushButton(panel);
    b->setObjectName(objectName);
    // Tag 0 marks the case, layout and Enter buttons, which SetScreenKeyboardLayout passes over.
    b->setProperty("Tag", tag);
    // A key that took focus would pull it away from the input line at each press.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(44);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = b->font();
    f.setPixelSize(20);
    b->setFont(f);
    return b;
  };
  // Three rows of 11 keys; the last row ends in Enter, the first two in the
  // case and layout buttons.
  for (int tag = 1; tag <= kKeyboardKeys; ++tag) {
    QPushButton* b = key(QStringLiteral("%1Key%2").arg(QString::fromLatin1(name)).arg(tag), tag);
    // Tag 12 gives row 1, column 0; tag 32 gives row 2, column 9, which leaves columns 10 and 11
    // of the last row to Enter.
    grid->addWidget(b, (tag - 1) / 11, (tag - 1) % 11);
    connect(b, &QPushButton::clicked, this, [this, b] { ButtonScreenKeyboardClick(b); });
  }
  // The two keyboards have the same buttons; the suffix keeps their object names apart, as in
  // btnCapsLock and btnCapsLock1.
  const QString suffix = QString::fromLatin1(name) == u"PanelKeyboard" ? QString() : QStringLiteral("1");
  caps = key(QStringLiteral("btnCapsLock") + suffix, 0);
  caps->setText(QStringLiteral("Aa"));
  connect(caps, &QAbstractButton::clicked, this, &TFormRMK::btnCapsLockClick);
  grid->addWidget(caps, 0, 11);
  layout = key(QStringLiteral("btnLayout") + suffix, 0);
  connect(layout, &QAbstractButton::clicked, this, &TFormRMK::btnLayoutClick);
  grid->addWidget(layout, 1, 11);
  enter = key(QString::fromLatin1(enterName), 0);
  enter->setText(QStringLiteral("Ввод"));
  connect(enter, &QAbstractButton::clicked, this, &TFormRMK::Button54Click);
  grid->addWidget(enter, 2, 10, 1, 2);
  return panel;
}

// Resizing is only observed and the event goes on to its target. The one event swallowed is a
// letter key whose text was converted.
bool TFormRMK::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && (watched == Grid1 || watched == Grid2)) {
    GridResize(static_cast<QTableView*>(watched));
  } else if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
             (watched == Grid1->verticalScrollBar() || watched == Grid2->verticalScrollBar())) {
    // A scroll bar can come and go as rows are added or removed while the grid keeps its size, so
    // no resize event would correct the columns.
    GridResize(watched == Grid1->verticalScrollBar() ? Grid1 : Grid2);
  } else if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == Edit2)) {
    auto* edit = static_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    QString text = key->text();
    // Digits, signs and keys without text skip the conversion and reach the edit as they are.
    if (text.size() >= 1 && text.size() <= 2 && text.at(0).isLetter()) {
      QString typed = text;
      // Takes the text by reference and may replace it; the comparison below shows whether it did.
      Edit1UTF8KeyPress(edit, typed);
      if (typed != text) {
        // Inserts in place of the key's own text, over any selection as in normal typing.
        // Returning true keeps the edit from adding the original letter too.
        edit->insert(typed);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Cheque tabs and parked cheques

void TFormRMK::SetTabPicture(bool parked) {
  // With a single cheque BuildChequeTabs makes no tabs, so there is nothing to mark.
  if (ChequeCount <= 1) return;
  const int index = CurrentCheque - 1;
  if (index < 0 || index >= ActiveChequeTabs->count()) return;
  ActiveChequeTabs->setTabIcon(index, parked ? Picture(QString::fromLatin1(kTabPicture)) : QIcon());
}

void TFormRMK::BuildChequeTabs() {
  // A setting of 0 or below counts as one cheque.
  ChequeCount = qMax(1, TSettings::GetInt(kSettingRmkCheqNum, 1));
  CurrentCheque = 1;
  const QIcon parked = Picture(QString::fromLatin1(kTabPicture));
  for (QTabBar* tabs : {pcCheque1, pcCheque2}) {
    // Removing and adding tabs changes the current one; unblocked, the tab bar would signal each
    // such change while it is being rebuilt.
    const QSignalBlocker block(tabs);
    while (tabs->count() > 0) tabs->removeTab(0);
    // Comes after the removal, so that going down to one cheque also drops the old tabs.
    if (ChequeCount <= 1) continue;
    for (int i = 1; i <= ChequeCount; ++i) {
      const int index = tabs->addTab(QStringLiteral("Чек %1").arg(i));
      // The cheque number travels with the tab; pcCheque1Change reads it back from here.
      tabs->setTabData(index, i);
      if (HasParkedRows(*dm, i)) tabs->setTabIcon(index, parked);
    }
    tabs->setCurrentIndex(0);
  }
  PanelCheque1->setVisible(ChequeCount > 1);
  PanelCheque2->setVisible(ChequeCount > 1);
}

// In mode 1 the cheque must be saved before it is left, and a failed save refuses the change.
// InputMode is read again after the save; a value outside 0 to 2 ends in an error.
bool TFormRMK::pcCheque1Changing() {
  if (InputMode == 1 && !SaveUnsavedCheque()) return false;
  if (InputMode >= 0 && InputMode <= 2) return true;
  ShowError(QString(), false);
  return false;
}

void TFormRMK::pcCheque1Change(int index) {
  // Set before the load, because LoadParkedCheque picks the rows by CurrentCheque.
  CurrentCheque = ActiveChequeTabs->tabData(index).toInt();
  (void)LoadParkedCheque();
  SetInputMode(2);
  ResumeUnsavedCheque();
}

bool TFormRMK::LoadParkedCheque() {
  bool isReturn = false;
  // The key is the cheque number plus a flag for single-cheque work; parking, deleting and the
  // return marker use the same pair and must stay in step with it.
  const bool any = LoadParkedRows(*dm, {CurrentCheque, ChequeCount <= 1}, *ActiveCheque, isReturn);
  ClosedChequeShown = false;
  SetTabPicture(any);
  bool discount = false;
  // Row 0 is the header, so positions start at 1; the first filled discount ends the search.
  for (int row = 1; row < ActiveCheque->GridRowCount() && !discount; ++row)
    discount = !ActiveCheque->Cell(row, ccDiscount).isEmpty();
  // Loading only ever shows the column; hiding it is left to ClearParkedCheque.
  if (discount) ShowDiscountColumn(true);
  SetReturnMode(isReturn);
  return any;
}

// Empties both the screen and the stored rows of the current cheque. The return mode is not
// touched here.
void TFormRMK::ClearParkedCheque() {
  ActiveCheque->Clear();
  ClosedChequeShown = false;
  SetTabPicture(false);
  DeleteParkedRows(*dm, {CurrentCheque, ChequeCount <= 1});
  ShowDiscountColumn(false);
}

void TFormRMK::ParkRows(int row) {
  // The row count includes the header, so 1 means an empty cheque. A row past the end is ignored,
  // while zero and negative values go through to ParkChequeRows.
  if (ActiveCheque->GridRowCount() <= 1 || row >= ActiveCheque->GridRowCount()) return;
  ParkChequeRows(*dm, {CurrentCheque, ChequeCount <= 1}, *ActiveCheque, row);
  SetTabPicture(true);
}

void TFormRMK::SetReturnMode(bool isReturn) {
  // An unchanged mode returns early and so leaves the stored marker unwritten.
  if (isReturn == ReturnCheque) return;
  ReturnCheque = isReturn;
  (Notebook1->currentIndex() == 0 ? stVozvrat1 : stVozvrat2)->setVisible(isReturn);
  // The mode may have been switched on while the other page was up, so leaving it hides that
  // page's label too.
  if (!isReturn) (Notebook1->currentIndex() == 0 ? stVozvrat2 : stVozvrat1)->hide();
  SetParkedReturnMarker(*dm, {CurrentCheque, ChequeCount <= 1}, isReturn);
}

// The header and rows outside the cheque count as not cancelled, so callers may pass 0 from
// SelectedRow.
bool TFormRMK::IsStornoRow(int row) const {
  return row > 0 && row < ActiveCheque->GridRowCount() && ActiveCheque->Cell(row, ccStorno) == u"1";
}

bool TFormRMK::IsRowOfRegister(int registerIndex, int row) const { return RowOfRegister(*ActiveCheque, registerIndex, row); }

bool TFormRMK::RowOfRegister(const TChequeModel& c, int registerIndex, int row) const {
  // Outside list mode there is one register and every row belongs to it.
  if (FrType != frList) return true;
  const TFR* fr = RegisterList().value(registerIndex);
  if (!fr) return false;
  const QString name = c.Cell(row, ccRegister);
  // A row without a register name falls to DefaultFR: with two registers and the first as default,
  // an empty cell matches index 0 and not index 1.
  return name == fr->Name || (fr == DefaultFR && name.isEmpty());
}

// Gives a cheque row counted from 1, so the grid's first row is 1; 0 means nothing is selected.
int TFormRMK::SelectedRow() const {
  const QModelIndex current = ActiveGrid->currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

void TFormRMK::RecalcRowSum(int row) {
  // A row outside the cheque, such as 0, stands for the selected one; with no selection nothing is
  // recalculated.
  if (row <= 0 || row >= ActiveCheque->GridRowCount()) row = SelectedRow();
  if (row == 0) return;
  ActiveCheque->SetCell(row, ccSum, RowSumText(ActiveCheque->Cell(row, ccQuantity), ActiveCheque->Cell(row, ccPrice)));
}

TDecimal TFormRMK::GetChequeTotal() const { return ChequeTotal(*ActiveCheque); }

void TFormRMK::ResetTotals() {
  lbItogo->setText(QStringLiteral("0,00"));
  stRaschet->clear();
  stRaschet->hide();
  PanelItogoShort1->hide();
  PanelItogoShort2->hide();
  for (QLabel* l : {stNames1, stItogo1, stNames2, stItogo2}) l->clear();
}

void TFormRMK::ShowChange(const TDecimal& given) {
  // The short panel serves the second page, and the first one when its top panel is hidden.
  // isHidden reports an explicit hide, so the test also holds before the window is on screen.
  const bool shortDisplay = Notebook1->currentIndex() != 0 || PanelTop->isHidden();
  const TChangeTexts t = ChangeTexts(GetChequeTotal(), given, shortDisplay);
  if (shortDisplay) {
    // replace changes the string in place, hence the copy of the constant text.
    ActiveItogoNames->setText(QString(t.names).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    ActiveItogo->setText(QString(t.values).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    ActiveItogoShort->show();
    return;
  }
  lbItogo->setText(t.total);
  stRaschet->setText(t.given);
  stRaschet->setVisible(!t.given.isEmpty());
}

void TFormRMK::ShowDiscountColumn(bool show) {
  for (QTableView* g : {Grid1, Grid2}) {
    // Hidden differing from show means the column is already as asked: hidden true with show false
    // is skipped, hidden true with show true goes on.
    if (g->isColumnHidden(ccDiscount) != show) continue;
    QHeaderView* h = g->horizontalHeader();
    g->setColumnHidden(ccDiscount, !show);
    h->setSectionResizeMode(ccDiscount, show ? QHeaderView::Interactive : QHeaderView::Fixed);
    if (show) h->resizeSection(ccDiscount, g == Grid2 ? 120 : 80);
    // The name column has to give up or take back the width of the discount column.
    GridResize(g);
  }
}

// ---------------------------------------------------------------------------
// Screen variants, keyboard and grid sizing

void TFormRMK::GridResize(QTableView* grid) {
  QHeaderView* h = grid->horizontalHeader();
  // A shown scroll bar takes its width from the columns too, so the sum
  // column is never cut.
  const QScrollBar* bar = grid->verticalScrollBar();
  int others = bar->isVisible() ? bar->width() : 0;
  for (int col = 2; col < kChequeColumns; ++col) others += grid->isColumnHidden(col) ? 0 : h->sectionSize(col);
  // The name column gets what is left. In a grid 800 wide with visible columns of 125, 125 and
  // 150, it is 800 - 400 - 60 = 340; a scroll bar of 20 makes it 320. Too narrow a grid gives 0,
  // not a negative width.
  h->resizeSection(ccName, qMax(0, grid->width() - others - 60));
}

// States go in pairs: 0 and 1 Latin, 2 and 3 Cyrillic, 4 and 5 signs, the even one of a letter
// pair being upper case. Other values are ignored.
void TFormRMK::SetScreenKeyboardLayout(int state) {
  if (state < 0 || state > 5) return;
  KeyboardState = state;
  // Converted before indexing, since a Cyrillic letter takes two bytes in UTF-8 and tags count
  // characters.
  const QString keys = QString::fromUtf8(kKeyboardLayouts[state]);
  for (QWidget* panel : {PanelKeyboard, PanelKeyboard1})
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
      const int tag = b->property("Tag").toInt();
      if (tag <= 0 || tag > keys.size()) continue;
      const QString ch = keys.mid(tag - 1, 1);
      // The bare character is kept apart from the caption because the caption may hold a doubled
      // ampersand.
      b->setProperty("Char", ch);
      b->setText(ch == u"&" ? QStringLiteral("&&") : ch);  // not a mnemonic
    }
  // The caption names the layout the button leads to, not the one shown, so it must follow the
  // order in btnLayoutClick.
  const QString caption = state <= 1 ? QStringLiteral("!?#") : state <= 3 ? QStringLiteral("ENG") : QStringLiteral("РУС");
  btnLayout->setText(caption);
  btnLayout1->setText(caption);
}

void TFormRMK::ButtonScreenKeyboardClick(QAbstractButton* button) {
  PlayBeep();
  InsertInputText(button->property("Char").toString());
  ActiveEdit->setFocus();
}

void TFormRMK::Button54Click() {
  PlayBeep();
  RunOperation(13);  // ВВОД
  ActiveEdit->setFocus();
}

void TFormRMK::btnCapsLockClick() {
  PlayBeep();
  KeyboardLayouts().ToggleCapsLock();
  // Flipping the lowest bit swaps the two states of a pair: 2 becomes 3 and 3 becomes 2. For 4 and
  // 5 the keys look the same, but the case is remembered.
  SetScreenKeyboardLayout(KeyboardState ^ 1);
  ActiveEdit->setFocus();
}

// Goes round Latin, signs, Cyrillic and back, keeping the case bit: 0, 4, 2, 0 or 1, 5, 3, 1. The
// system layout is switched only when letters come up, not on the way to the signs.
void TFormRMK::btnLayoutClick() {
  PlayBeep();
  const int s = KeyboardState;
  if (s <= 1) {
    SetScreenKeyboardLayout(s + 4);
  } else if (s <= 3) {
    SetScreenKeyboardLayout(s - 2);
    KeyboardLayouts().Activate(1033);
  } else {
    SetScreenKeyboardLayout(s - 2);
    KeyboardLayouts().Activate(1049);
  }
  ActiveEdit->setFocus();
}
