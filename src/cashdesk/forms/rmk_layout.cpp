/*
 * Builds the two pages of the cash workplace in code and decides which of their widgets are in
 * use. Each page gets its own cheque grid, input line, totals and operation buttons; a button
 * carries its operation number, and a click passes that number to ProgramButtonClick.
 * SelectScreenVariant points the Active members at one page, so that the operations work through
 * them without knowing which page is shown. FormResize then fits the standard page to the window,
 * while the big-button page keeps its arrangement. Both pages must be built, the standard one
 * first, before a variant is selected.
 */
#include "cashdesk/forms/rmk.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "cashdesk/keysettings.h"
#include "cashdesk/workplace.h"

namespace {

// The object name is what style sheets and findChild go by. It is read as Latin-1, so it has to
// stay plain ASCII.
QWidget* Panel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The size is in pixels, not points, so it does not follow the screen's dpi by itself. The font is
// changed as a copy and set back, which keeps the family the label already had.
QLabel* Label(QWidget* parent, const char* name, int pixelSize, bool bold = false) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f = l->font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

// The cheque tabs, left-aligned in their panel.
QTabBar* ChequeTabs(QWidget* panel, const char* name) {
  auto* tabs = new QTabBar(panel);
  tabs->setObjectName(QString::fromLatin1(name));
  auto* l = new QHBoxLayout(panel);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(tabs);
  l->addStretch();
  return tabs;
}

// "ЧЕК ВОЗВРАТА" over the grid, shown while the cheque is a return.
QLabel* ReturnLabel(QWidget* parent, const char* name, int pixelSize) {
  QLabel* l = Label(parent, name, pixelSize, true);
  l->setText(QStringLiteral("ЧЕК ВОЗВРАТА"));
  l->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
  // Hidden from the start; SelectScreenVariant shows the label of the current page if the cheque
  // is a return.
  l->hide();
  return l;
}

}  // namespace

// The two screen variants: the standard page and the big-button page.

QWidget* TFormRMK::OperationColumn(QWidget* parent, const char* name, const QList<int>& tags, int height) {
  // Makes one column with a button for each operation number, in the order of the list. A number
  // outside the default key table still gets its button but adds no words to the width.
  QWidget* panel = Panel(parent, name);
  auto* l = new QVBoxLayout(panel);
  l->setContentsMargins(2, 2, 2, 2);
  l->setSpacing(4);
  // The column is as wide as its longest caption word: the default captions
  // of its operations, and "алкоголь", the standard page's name for the mark entry.
  const QList<TKS> keys = DefaultKeyTable();
  QStringList words{QStringLiteral("алкоголь")};
  for (int tag : tags)
    if (tag >= 0 && tag < keys.size()) words << keys[tag].caption.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (int tag : tags) {
    auto* b = new QToolButton(panel);
    int widest = 0;
    // Measured with the button's own font, so the width follows the font in use; the 12 pixels
    // added afterwards leave room around the word.
    for (const QString& word : words) widest = std::max(widest, b->fontMetrics().horizontalAdvance(word));
    b->setMinimumWidth(widest + 12);
    b->setProperty("Tag", tag);
    b->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(tag));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFixedHeight(height);
    // The icon follows the button height: the 110 and 120 pixel buttons get 64 pixel icons, those
    // of 64 and 80 get 32.
    b->setIconSize(height >= 110 ? QSize(64, 64) : QSize(32, 32));
    // The tag is captured by value because the click comes long after the loop variable is gone.
    connect(b, &QToolButton::clicked, this, [this, tag] { ProgramButtonClick(tag); });
    l->addWidget(b);
  }
  // The buttons have a fixed height; the stretch takes what is left and keeps them together at the
  // top.
  l->addStretch();
  return panel;
}

// The bar must already have its layout, because the button adds itself to it. Buttons therefore
// stand in the order of the calls, and a caller passing -1 has to connect the click itself.
QToolButton* TFormRMK::BarButton(QWidget* bar, const char* name, int tag, int height) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setMinimumHeight(height);
  // A tag makes it an operation button; the support buttons have none.
  if (tag >= 0) {
    b->setProperty("Tag", tag);
    connect(b, &QToolButton::clicked, this, [this, tag] { ProgramButtonClick(tag); });
  }
  bar->layout()->addWidget(b);
  return b;
}

void TFormRMK::BuildPage1() {
  Page1 = Panel(Notebook1, "Page1");
  // The first page added gets index 0, which SelectScreenVariant and FormResize take for the
  // standard page.
  Notebook1->addWidget(Page1);
  auto* root = new QHBoxLayout(Page1);
  root->setContentsMargins(4, 4, 4, 4);

  auto* left = new QVBoxLayout();
  root->addLayout(left, 1);
  PanelTop = Panel(Page1, "PanelTop");
  auto* top = new QHBoxLayout(PanelTop);
  PanelMessages = Panel(PanelTop, "PanelMessages");
  LabelInfo = Label(PanelMessages, "LabelInfo", 20, true);
  LabelInfo->setWordWrap(true);
  (new QVBoxLayout(PanelMessages))->addWidget(LabelInfo);
  PanelItogo = Panel(PanelTop, "PanelItogo");
  auto* itogo = new QVBoxLayout(PanelItogo);
  QLabel* itogoCaption = Label(PanelItogo, "lbItogoCaption", 22);
  itogoCaption->setText(QStringLiteral("ИТОГО:"));
  lbItogo = Label(PanelItogo, "lbItogo", 44, true);
  lbItogo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  stRaschet = Label(PanelItogo, "stRaschet", 20, true);
  stRaschet->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  stRaschet->hide();
  itogo->addWidget(itogoCaption);
  itogo->addWidget(lbItogo);
  itogo->addWidget(stRaschet);
  top->addWidget(PanelMessages, 3);
  top->addWidget(PanelItogo, 1);
  left->addWidget(PanelTop);

  PanelInfo = Panel(Page1, "PanelInfo");
  LabelInfoShort1 = Label(PanelInfo, "LabelInfoShort1", 16, true);
  LabelInfoShort1->setWordWrap(true);
  (new QVBoxLayout(PanelInfo))->addWidget(LabelInfoShort1);
  left->addWidget(PanelInfo);

  PanelCheque1 = Panel(Page1, "PanelCheque1");
  pcCheque1 = ChequeTabs(PanelCheque1, "pcCheque1");
  left->addWidget(PanelCheque1);
  stVozvrat1 = ReturnLabel(Page1, "stVozvrat1", 22);
  left->addWidget(stVozvrat1);
  Grid1 = ChequeGrid(Page1, "Grid1", Cheque1, 125);
  // The grid alone has a stretch factor in this column, so it takes the spare height and gives it
  // back when other panels appear.
  left->addWidget(Grid1, 1);

  PanelItogoShort1 = Panel(Page1, "PanelItogoShort1");
  auto* shortTotals = new QHBoxLayout(PanelItogoShort1);
  stNames1 = Label(PanelItogoShort1, "stNames1", 18);
  stItogo1 = Label(PanelItogoShort1, "stItogo1", 24, true);
  stItogo1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  shortTotals->addWidget(stNames1, 1);
  shortTotals->addWidget(stItogo1);
  left->addWidget(PanelItogoShort1);

  Edit1 = new QLineEdit(Page1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  QFont ef = Edit1->font();
  ef.setPixelSize(24);
  Edit1->setFont(ef);
  left->addWidget(Edit1);

  PanelObmen = ExchangeLogPanel(Page1, "PanelObmen", MemoObmen, "MemoObmen", "Button67", "Button68");
  left->addWidget(PanelObmen);
  PanelKeyboard = ScreenKeyboard(Page1, "PanelKeyboard", btnCapsLock, btnLayout, Button57, "Button57");
  PanelKeyboard->hide();
  left->addWidget(PanelKeyboard);

  PanelBottom = Panel(Page1, "PanelBottom");
  auto* bottom = new QHBoxLayout(PanelBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto bottomButton = [&](const char* name, int tag) { return BarButton(PanelBottom, name, tag, 40); };
  bottomButton("sbSettings", 20);
  bottomButton("sbKeySetup", 21);
  bottomButton("sbKeyboard", 22);
  sbRus = bottomButton("sbRus", 14);
  sbMainMode = bottomButton("sbMainMode", 25);
  sbAssist = bottomButton("sbAssist", -1);
  connect(sbAssist, &QToolButton::clicked, this, &TFormRMK::sbAssistClick);
  // The stretch keeps the exit button at the far end, apart from the others.
  bottom->addStretch();
  bottomButton("sbExit", 24);
  left->addWidget(PanelBottom);

  // Three alternative operation columns; FormResize shows one of them.
  const QList<QList<int>> columns = {{0, 1, 2, 3, 4, 19}, {8, 9, 15, 16, 27, 7}, {17, 18, 26, 23, 6, 5}};
  // Each call builds the same three columns of operations with another button height. An operation
  // therefore has a button in every set, told apart by object name, such as PanelButton1_0 and
  // PanelButtonLong1_0.
  auto makeColumn = [&](const char* name, const char* prefix, int height) {
    QWidget* column = Panel(Page1, name);
    auto* l = new QHBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    // The temporary name text lives until the end of the whole addWidget statement, which is long
    // enough because OperationColumn makes its own strings from it.
    for (int i = 0; i < 3; ++i)
      l->addWidget(OperationColumn(column, QStringLiteral("%1%2").arg(QString::fromLatin1(prefix)).arg(i + 1).toLatin1().constData(),
                                   columns[i], height));
    root->addWidget(column);
    return column;
  };
  PanelButton = makeColumn("PanelButton", "PanelButton", 64);
  PanelButtonLong = makeColumn("PanelButtonLong", "PanelButtonLong", 110);
  PanelButtonSimple = makeColumn("PanelButtonSimple", "PanelButtonSimple", 80);
  // One set stays visible until FormResize makes the real choice. Without this all three would
  // stand side by side.
  PanelButtonLong->hide();
  PanelButtonSimple->hide();
}

// Has one set of operation columns and one short message label, so nothing here is swapped when
// the window changes size.
void TFormRMK::BuildPage2() {
  Page2DontScale = Panel(Notebook1, "Page2DontScale");
  Notebook1->addWidget(Page2DontScale);
  auto* root = new QHBoxLayout(Page2DontScale);
  root->setContentsMargins(4, 4, 4, 4);
  auto* left = new QVBoxLayout();
  root->addLayout(left, 1);

  LabelInfoShort2 = Label(Page2DontScale, "LabelInfoShort2", 24, true);
  LabelInfoShort2->setWordWrap(true);
  left->addWidget(LabelInfoShort2);
  PanelCheque2 = Panel(Page2DontScale, "PanelCheque2");
  pcCheque2 = ChequeTabs(PanelCheque2, "pcCheque2");
  left->addWidget(PanelCheque2);
  stVozvrat2 = ReturnLabel(Page2DontScale, "stVozvrat2", 28);
  left->addWidget(stVozvrat2);
  Grid2 = ChequeGrid(Page2DontScale, "Grid2", Cheque2, 150);
  QFont gf = Grid2->font();
  gf.setPixelSize(24);
  Grid2->setFont(gf);
  // The grid holds its own copy of the font, so reusing the variable for the smaller header does
  // not change the rows.
  gf.setPixelSize(18);
  Grid2->horizontalHeader()->setFont(gf);
  left->addWidget(Grid2, 1);
  PanelItogoShort2 = Panel(Page2DontScale, "PanelItogoShort2");
  auto* totals = new QHBoxLayout(PanelItogoShort2);
  stNames2 = Label(PanelItogoShort2, "stNames2", 24);
  stItogo2 = Label(PanelItogoShort2, "stItogo2", 40, true);
  stItogo2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  totals->addWidget(stNames2, 1);
  totals->addWidget(stItogo2);
  left->addWidget(PanelItogoShort2);
  Edit2 = new QLineEdit(Page2DontScale);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  QFont ef = Edit2->font();
  ef.setPixelSize(32);
  Edit2->setFont(ef);
  left->addWidget(Edit2);
  PanelObmen1 = ExchangeLogPanel(Page2DontScale, "PanelObmen1", MemoObmen2, "MemoObmen2", "Button113", "Button114");
  left->addWidget(PanelObmen1);
  PanelKeyboard1 = ScreenKeyboard(Page2DontScale, "PanelKeyboard1", btnCapsLock1, btnLayout1, Button110, "Button110");
  PanelKeyboard1->hide();
  left->addWidget(PanelKeyboard1);

  PanelBottomBig = Panel(Page2DontScale, "PanelBottomBig");
  auto* bottom = new QHBoxLayout(PanelBottomBig);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto bottomButton = [&](const char* name, int tag) { return BarButton(PanelBottomBig, name, tag, 60); };
  bottomButton("sbSettingsBig", 20);
  bottomButton("sbKeyboardBig", 22);
  sbRusBig = bottomButton("sbRusBig", 14);
  sbMainMode1 = bottomButton("sbMainMode1", 25);
  sbAssist1 = bottomButton("sbAssist1", -1);
  connect(sbAssist1, &QToolButton::clicked, this, &TFormRMK::sbAssistClick);
  bottom->addStretch();
  bottomButton("sbExitBig", 24);
  left->addWidget(PanelBottomBig);

  PanelButtonBig = Panel(Page2DontScale, "PanelButtonBig");
  auto* right = new QVBoxLayout(PanelButtonBig);
  right->setContentsMargins(0, 0, 0, 0);
  auto* l = new QHBoxLayout();
  l->setContentsMargins(0, 0, 0, 0);
  // Operations 5 and 6, which stand in the columns of the standard page, are on the number pad
  // here.
  const QList<QList<int>> columns = {{0, 1, 2, 4, 19}, {8, 9, 15, 27, 16}, {17, 18, 26, 23, 3}};
  for (int i = 0; i < 3; ++i)
    l->addWidget(OperationColumn(PanelButtonBig, QStringLiteral("PanelButtonBig%1").arg(i + 1).toLatin1().constData(),
                                 columns[i], 120));
  // The operation columns take the spare height, and the number pad below them keeps its own.
  right->addLayout(l, 1);
  right->addWidget(NumberPad(PanelButtonBig));
  root->addWidget(PanelButtonBig);
}

QWidget* TFormRMK::NumberPad(QWidget* parent) {
  // Digits beside the row moves and the input line's own operations, as on a
  // register's keypad; an operation key shows its caption.
  QWidget* pad = Panel(parent, "PanelNumbers");
  auto* grid = new QGridLayout(pad);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(4);
  // Zero and above are digits; a negative entry is an operation number with its sign turned, so -6
  // is operation 6. Operation 0 cannot be placed here, since 0 is the digit.
  const QList<QList<int>> keys = {{7, 8, 9, -6}, {4, 5, 6, -5}, {1, 2, 3, -12}, {0, -10, -11, -13}};
  for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 1);
  // Ignored width hints would let the keys shrink below their captions. Of 340 pixels, 4 go to
  // margins and 12 to the gaps, which leaves 81 for each of the four keys.
  pad->setMinimumWidth(340);  // room for the longest caption, "стереть"
  for (int r = 0; r < keys.size(); ++r)
    for (int c = 0; c < keys[r].size(); ++c) {
      const int k = keys[r][c];
      auto* b = new QToolButton(pad);
      b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // equal columns
      b->setFixedHeight(64);
      QFont f = b->font();
      f.setPixelSize(k >= 0 || k == -10 ? 28 : 18);
      b->setFont(f);
      if (k >= 0) {
        b->setObjectName(QStringLiteral("btnNum%1").arg(k));
        b->setText(QString::number(k));
        connect(b, &QToolButton::clicked, this, [this, k] { ButtonNumClick(k); });
      } else {
        // The number must exist in the default key table, because at() does not allow an index
        // outside it. Operation 10 shows a point instead of its caption, in the larger size of the
        // digits.
        const int tag = -k;
        b->setObjectName(QStringLiteral("btnPad%1").arg(tag));
        b->setProperty("Tag", tag);
        b->setText(tag == 10 ? QStringLiteral(".") : DefaultKeyTable().at(tag).caption);
        connect(b, &QToolButton::clicked, this, [this, tag] { ProgramButtonClick(tag); });
      }
      grid->addWidget(b, r, c);
    }
  return pad;
}

// Other layout numbers leave the current page as it is. The Active members must change together:
// if one were left behind, an operation could read one page's input line and write to the other
// page's cheque. The positions are not carried over here, as each page has its own cheque model.
void TFormRMK::SelectScreenVariant(int layout) {
  if (layout != 1 && layout != 2) return;
  const bool large = layout == 2;
  Notebook1->setCurrentIndex(large ? 1 : 0);
  ActiveEdit = large ? Edit2 : Edit1;
  ActiveGrid = large ? Grid2 : Grid1;
  ActiveCheque = large ? Cheque2 : Cheque1;
  // A return cheque stays marked on the page now shown.
  stVozvrat1->setVisible(!large && ReturnCheque);
  stVozvrat2->setVisible(large && ReturnCheque);
  ActiveChequeTabs = large ? pcCheque2 : pcCheque1;
  ActiveChequePanel = large ? PanelCheque2 : PanelCheque1;
  ActiveItogo = large ? stItogo2 : stItogo1;
  ActiveItogoNames = large ? stNames2 : stNames1;
  ActiveInfoShort = large ? LabelInfoShort2 : LabelInfoShort1;
  ActiveItogoShort = large ? PanelItogoShort2 : PanelItogoShort1;
}

// Turns real pixels into pixels at 96 dpi, so that the limits in FormResize hold on scaled
// screens: 1350 pixels at 144 dpi count as 900. Without scaling, or without a known screen, the
// value is returned unchanged.
int TFormRMK::DesignSize(int pixels) const {
  const double dpi = screen() ? screen()->logicalDotsPerInch() : 0;
  if (!RmkScaled() || dpi == 0) return pixels;
  return int(std::lround(pixels * 96.0 / dpi));
}

void TFormRMK::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Qt may send resize events while the window is still being set up, and FormResize uses page
  // widgets that must exist by then.
  if (resizeAttached_) FormResize();
}

// Applies to the standard page alone. A small window swaps the large top panel for the short
// message line and uses a smaller grid font; then one of the three sets of operation columns is
// shown.
void TFormRMK::FormResize() {
  if (Notebook1->currentIndex() != 0) return;
  const int w = DesignSize(width()), h = DesignSize(height());
  const bool small = w < 900 || h < 700;
  QFont f = Grid1->font();
  f.setPointSize(small ? 12 : 16);
  Grid1->setFont(f);
  PanelTop->setVisible(!small);
  PanelInfo->setVisible(small);
  PanelButtonSimple->setVisible(SimpleInterface);
  // The simple interface has its own set, so the choice by height below must not bring back either
  // of the other two.
  if (SimpleInterface) {
    PanelButton->hide();
    PanelButtonLong->hide();
    return;
  }
  // The size hint is used because the panel may just have been shown and not yet laid out, so its
  // real height could be out of date.
  const int topHeight = small ? 0 : DesignSize(PanelTop->sizeHint().height());
  // Six buttons of 110 pixels with gaps and margins take 660 + 20 + 4 = 684, which fits into 740.
  // A window of 1280 by 800 with a top panel of 150 needs 890 for the long set and so gets the
  // short one.
  const bool shortColumn = h < (small ? 740 : topHeight + 740);
  PanelButton->setVisible(shortColumn);
  PanelButtonLong->setVisible(!shortColumn);
}
