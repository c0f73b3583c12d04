// The declaration editor's section 1: the kind-code tabs, the producers' movement grid and its checks.
#include "decl/forms/decl_11_12_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/containers.h"
#include "core/datamodule_records.h"
#include "core/forms/misc_forms.h"
#include "core/forms/settings_forms.h"
#include "core/forms/ui_qt.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "decl/decl_11_12.h"
#include "decl/decl_7_8.h"
#include "decl/decl_grid.h"
#include "decl/forms/decl_11_12_grids.h"
#include "decl/forms/invoiceedit.h"
#include "refbooks/forms/proizvchoice.h"
#include "refbooks/forms/search.h"
#include "services/forms/grid_utils.h"
#include "services/forms/hint.h"


using namespace declform;

// ------------------------------------------------------------------ section 1

const TDeclLayout& TFormDecl::FormLayout() const {
  // Any form number other than 12, 7 and 8 gets the layout of form 11, so a new form needs its own
  // case here and in the other switches on FormNo.
  switch (FormNo) {
    case 12: return Form12Layout();
    case 7: return Form7Layout();
    case 8: return Form8Layout();
    default: return Form11Layout();
  }
}

bool TFormDecl::HasLicences() const { return FormNo == 11 || FormNo == 7; }
bool TFormDecl::LineLicences() const { return FormLayout().licences; }
QString TFormDecl::Section() const { return forms2021_ ? QStringLiteral("FormDecl44") : QStringLiteral("FormDecl"); }

int TFormDecl::ClosingCol() const { return FormLayout().closingCol; }
// Takes the last entry of receiptCols as the right edge of the receipts, so that list must not be
// empty and must end with its rightmost column.
int TFormDecl::LastReceiptsCol() const { return FormLayout().receiptCols.last(); }
int TFormDecl::LastIssuesCol() const {
  switch (FormNo) {
    case 12: return 6;
    case 8: return 7;
    default: return 8;  // the old marks
  }
}

// Below the two heading rows a producer's block is an even receipts row followed by an odd issues
// row, and each has its own computed columns. The delegate refuses an editor on these cells and
// KGrid1SelectCell keeps the cursor off them.
bool TFormDecl::IsComputedCell(int col, int row) const {
  if (row < 2) return false;
  // Receipts: the totals and the purchases, which section 2 gives.
  if (IsEvenRow(row)) return (col >= 3 && col <= FormLayout().purchasesTotalCol) || col == ClosingCol();
  // Issues: the total and, from 2021, the returns to suppliers of section 2.
  return col == 3 || (forms2021_ && col == 6);
}

// Issues rows have fewer columns than receipts rows. The gap between the last issues column and
// the closing balance is blank: with the last issues column 8 and the closing column 11, it is
// columns 9 and 10.
bool TFormDecl::IsBlankCell(int col, int row) const {
  if (row < 2 || IsEvenRow(row)) return false;
  return col > LastIssuesCol() && col < ClosingCol();
}

bool TFormDecl::IsCurrentHeader(int col, int row) const {
  const QModelIndex cur = KGrid1->currentIndex();
  if (!cur.isValid() || cur.row() < 2) return false;
  // Heading row 0 names the receipts columns and row 1 the issues columns, so the parity of the
  // current row picks which one is highlighted. With the cursor at row 5, column 5, heading row 1
  // shows both "Прочее" and the total "Расход" in bold.
  const int kind = IsEvenRow(cur.row()) ? 0 : 1;
  if (row != kind) return false;
  if (col == cur.column()) return true;
  if (col != 3) return false;
  return kind == 0 ? cur.column() >= 8 && cur.column() <= LastReceiptsCol()
                   : cur.column() >= 4 && cur.column() <= (FormNo == 12 ? 6 : 7);
}

// Prepares an empty grid with the headings of the current form. It has to run before the rows of a
// code are loaded, because it clears the grid and may replace the model object.
void TFormDecl::SetupTable1Grid() {
  const int cols = FormLayout().gridCols;
  if (grid1_->ColCount() != cols) {
    auto* fresh = new TDeclGrid(2, cols, this);
    // The view moves to the new model before the old one is deleted, and the declaration's own
    // pointer is renewed below; otherwise either could be left with a destroyed grid.
    KGrid1->setModel(fresh);
    delete grid1_;
    grid1_ = fresh;
    if (Decl) Decl->Table1Grid = grid1_;
  }
  TDeclGrid& g = *grid1_;
  ClearGrid(g);
  QStringList top, second;
  switch (FormNo) {
    case 12:
      top = {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики",
             "Импорт", "Итого", "Возврат", "Прочее", "Кон. остаток"};
      second = {"", "", "", "Расход", "Продажи", "Прочее", "Возврат"};
      break;
    case 7:
      top = {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики",
             "Итого", "Возврат", "Прочее", "Перемещение", "Кон. остаток"};
      second = {"", "", "", "Расход", "Продажи", "Прочее", "Возврат", "Перемещение", "Ст. марки"};
      break;
    case 8:
      top = {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики",
             "Импорт", "Итого", "Возврат", "Прочее", "Перемещение", "Кон. остаток"};
      second = {"", "", "", "Расход", "Продажи", "Прочее", "Возврат", "Перемещение"};
      break;
    default:
      top = {"", "Производитель", "Нач. остаток", "Приход", "Производители", "Оптовики",
             "Импорт", "Итого", "Возврат", "Прочее", "Перемещение", "Кон. остаток"};
      second = {"", "", "", "Расход", "Продажи", "Прочее", "Возврат", "Перемещение", "Ст. марки"};
  }
  for (int c = 0; c < cols; ++c) {
    g.SetCell(c, 0, top.value(c));
    g.SetCell(c, 1, second.value(c));
  }
  // The producer, opening and closing columns have one heading for both kinds of row, so their
  // heading cells are merged over the two heading rows.
  for (int c : {0, 1, 2, ClosingCol()}) g.SetSpan(c, 0, 1, 2);
  if (FormNo == 8) g.SetSpan(7, 1, 3, 1);  // "Перемещение" over the blank issues columns
  // The view holds its own spans for the data blocks. Those of the previously shown code are
  // dropped here, and SpanBlock sets new ones after the load.
  KGrid1->clearSpans();
  TLoading loading(loading_);
  KGrid1->setColumnHidden(0, true);
  KGrid1->setColumnWidth(1, 147);
  // Value columns wide enough for their header texts.
  const QFontMetrics fm(KGrid1->font());
  for (int c = 2; c < cols; ++c)
    KGrid1->setColumnWidth(c, std::max({80, fm.horizontalAdvance(top.value(c)) + 14,
                                        fm.horizontalAdvance(second.value(c)) + 14}));
  // A width stored for this form number and column replaces the computed one; 0 means that nothing
  // is stored.
  for (int c = 1; c < cols; ++c) {
    const int w = TSettings::GetInt(QStringLiteral("GRID1_COL_WIDTH"), QString::number(FormNo), QString::number(c), 0);
    if (w != 0) KGrid1->setColumnWidth(c, w);
  }
  // The frozen heading copies spans, hidden columns and widths from the model and this view, so it
  // is synchronised after they have been set.
  static_cast<TFrozenHeadTable*>(KGrid1)->SyncHead();
  // The widths applied above are defaults or stored values, so they do not count as a change by
  // the user.
  ColWidthsChanged = false;
  // Setting a new model gives the view a new selection model, which needs this connection. When
  // the grid was kept, UniqueConnection stops the handler from being connected a second time.
  connect(KGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFormDecl::KGrid1SelectCell,
          Qt::UniqueConnection);
}

// Keeps the cursor off heading, computed and blank cells by putting it back where it came from, or
// on the first producer when there is no previous cell.
void TFormDecl::KGrid1SelectCell(const QModelIndex& current, const QModelIndex& previous) {
  const int col = current.column(), row = current.row();
  if (current.isValid() && (row < 2 || IsComputedCell(col, row) || IsBlankCell(col, row))) {
    // The correction is itself a change of the current cell; with the signals blocked it does not
    // call this handler again. The view is not notified of it either, so the repaint below is
    // needed.
    QSignalBlocker block(KGrid1->selectionModel());
    KGrid1->selectionModel()->setCurrentIndex(previous.isValid() ? previous : grid1_->index(2, 1),
                                              QItemSelectionModel::ClearAndSelect);
  }
  KGrid1->viewport()->update();
}

// Gives an empty id for a declaration that is not a TDecl_11 and for an index outside the list,
// such as the -1 of a combo box with nothing selected.
QString TFormDecl::LineLicenceId(int index) const {
  auto* d11 = dynamic_cast<TDecl_11*>(Decl.get());
  return d11 && index >= 0 && index < d11->PostavLicIds.Count() ? d11->PostavLicIds.Get(index) : QString();
}

void TFormDecl::LinesGridSelectEditor(const QModelIndex& current, const QModelIndex& /*previous*/) {
  if (loading_ || ReadOnlyMode || !current.isValid() || current.row() < 1) return;
  const int row = current.row();
  if (current.column() == 1 && lines_->Cell(1, row).isEmpty()) {
    ChooseLineProducer();
  } else if (FormNo == 11 && current.column() == 4 && row > 1 && lines_->Cell(4, row).isEmpty()) {
    // A new line takes the supplier licence of the line above.
    lines_->SetCell(4, row, lines_->Cell(4, row - 1));
    // Column 6 holds the id belonging to the licence text in column 4, so the two are copied
    // together.
    lines_->SetCell(6, row, lines_->Cell(6, row - 1));
  }
}

void TFormDecl::LinesGridKeyEnter(int col, int row) {
  // The last column depends on which of columns 3 and 4 are visible, with column 2 as the
  // fallback.
  const int last = !LinesGrid->isColumnHidden(4) ? 4 : !LinesGrid->isColumnHidden(3) ? 3 : 2;
  if (col != last) {
    LinesGrid->setCurrentIndex(lines_->index(row, col + 1));
    return;
  }
  if (row == lines_->RowCount() - 1) {
    if (ReadOnlyMode) return;
    // Rows count from 0, so row + 2 adds exactly one line: from row 5, the last of 6, the count
    // becomes 7.
    lines_->SetRowCount(row + 2);
    SetTable2Changed(true);
  }
  LinesGrid->setCurrentIndex(lines_->index(row + 1, 0));
}

// Handles keys before the grids see them. Returning true consumes the key, so typing in a producer
// column opens the choice dialog instead of a cell editor; in read-only mode the key is consumed
// with no effect.
bool TFormDecl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListsArea && event->type() == QEvent::Resize) PageShapkaResize();
  if (watched == LinesGrid && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex cur = LinesGrid->currentIndex();
    if (cur.isValid() && cur.row() >= 1) {
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        LinesGridKeyEnter(cur.column(), cur.row());
        return true;
      }
      if (cur.column() == 1 && IsTextKey(key->key())) {
        if (!ReadOnlyMode) ChooseLineProducer();
        return true;
      }
    }
  }
  if (watched == KGrid1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex cur = KGrid1->currentIndex();
    if (cur.isValid() && cur.row() >= 2) {
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      if (cur.column() == 1 && (enter || IsTextKey(key->key()))) {
        if (!ReadOnlyMode) {
          ChooseRowProducer();
          // The cursor moves on after the dialog, since ChooseRowProducer finds its block from the
          // current cell.
          KGrid1->setCurrentIndex(grid1_->index(cur.row(), 2));
        }
        return true;
      }
      if (enter) {
        KGrid1KeyEnter(cur.column(), cur.row());
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

QString TFormDecl::CurrentCode() const {
  const int i = Tab_list1_code->currentIndex();
  // The "Добавить..." tab stands right after the codes, so its index equals Codes.Count() and
  // yields an empty code.
  return i >= 0 && i < Decl->Codes.Count() ? Decl->Codes.Get(i) : QString();
}

void TFormDecl::Tab_list1_podrChange() {
  const int tab = std::max(0, Tab_list1_podr->currentIndex());
  // The unit is set first, because its presentation and the codes read below belong to the
  // declaration's current unit.
  Decl->SetPodrIndex(tab);
  st_Podr_name1->setText(QStringLiteral("Подразделение: ") + Decl->GetPodrPresentation());
  Decl->LoadCodes();
  // -1 matches no tab and QTabBar ignores it, so the tab that became current during filling, the
  // first one, stays selected.
  FillCodeTabs(-1);
}

void TFormDecl::FillCodeTabs(int index) {
  // While the tabs are rebuilt the current index changes several times. The flag marks these as
  // the program's own changes, and the panels are then brought up to date by one direct call at
  // the end.
  TLoading loading(loading_);
  while (Tab_list1_code->count() > 0) Tab_list1_code->removeTab(0);
  for (const QString& c : Decl->Codes) Tab_list1_code->addTab(c);
  if (!ReadOnlyMode) Tab_list1_code->addTab(QStringLiteral("Добавить..."));
  Tab_list1_code->setCurrentIndex(index);
  Tab_list1_codeChange();
}

void TFormDecl::Tab_list1_codeChange() {
  const int i = Tab_list1_code->currentIndex();
  Panel_list1_newcode->setVisible(false);
  Panel_list1_grid->setVisible(false);
  if (i < 0) return;
  // An index past the codes is the "Добавить..." tab: it shows the entry field for a new code
  // instead of the grid.
  if (i >= Decl->Codes.Count()) {
    Panel_list1_newcode->setVisible(true);
    cbVid->setCurrentIndex(-1);
    cbVid->clearEditText();
    return;
  }
  Panel_list1_grid->setVisible(true);
  SetupTable1Grid();
  Decl->LoadTable1ForCode(Decl->Codes.Get(i));
  // Blocks are merged after loading, when the number of rows is known. With 6 rows they start at
  // rows 2 and 4.
  for (int r = 2; r + 1 < grid1_->RowCount(); r += 2) SpanBlock(r);
  FitBlockHeights();
  KGrid1->setCurrentIndex(grid1_->index(2, 1));
  Panel_list1_gridResize();
}

void TFormDecl::cbVidEditingDone() {
  const QString text = cbVid->currentText().trimmed();
  if (text.isEmpty()) return;
  QStringList items;
  for (int i = 0; i < cbVid->count(); ++i) items << cbVid->itemText(i);
  bool unique = false;
  const int found = FindItemByPrefix(items, text, unique);
  if (found < 0) {
    ShowMsg(QStringLiteral("Не найден код продукции ") + text);
    return;
  }
  cbVid->setCurrentIndex(found);
  // When several items start with the typed text, the first match is just shown in the box and no
  // tab is opened until the entry is unique.
  if (!unique) return;
  const QString code = items[found].left(3);
  // A code that already has a tab is opened rather than added twice. After sorting, the position
  // of a new code has to be looked up again.
  int at = Decl->Codes.IndexOf(code);
  if (at < 0) {
    Decl->Codes.Add(code);
    Decl->Codes.Sort();
    at = Decl->Codes.IndexOf(code);
  }
  FillCodeTabs(at);
}

// Settles the edits of the current code and returns true when nothing is left unsaved. Call it
// before the code tab or unit changes, because the save goes to CurrentCode(). With ask false it
// saves without a question.
bool TFormDecl::SaveTable1IfChanged(bool ask) {
  // An open editor has not reached the grid yet. Committing it can set Table1Changed, so this
  // comes before the flag is tested.
  if (QWidget* f = QApplication::focusWidget(); f && f->parentWidget() == KGrid1->viewport()) {
    // Moving the cursor takes the entry of the open cell editor.
    const QModelIndex at = KGrid1->currentIndex();
    KGrid1->setCurrentIndex(QModelIndex());
    KGrid1->setCurrentIndex(at);
  }
  if (Table1Changed) {
    const int answer = ask ? AskYesNoCancel(QStringLiteral("Сохранить изменения?")) : 1;
    // 1 saves and 2 drops the flag without reloading the grid. Any other answer, like a failed
    // save, leaves the flag set, and the false result tells the caller to stay.
    if (answer == 1) {
      if (Decl->SaveTable1ForCode(CurrentCode()))
        SetTable1Changed(false);
      else
        ShowMsg(QStringLiteral("Не удалось сохранить изменения!"));
    } else if (answer == 2) {
      SetTable1Changed(false);
    }
  }
  return !Table1Changed;
}

// Runs after the delegate has stored a changed entry: it normalises the number, then renews the
// total of that row, then the closing balance, each step reading the result of the one before.
void TFormDecl::KGrid1Changed(int col, int row) {
  TDeclGrid& g = *grid1_;
  SetTable1Changed(true);
  if (col > 1 && !IsComputedCell(col, row)) {
    QString t = g.Cell(col, row);
    if (NormalizeDecimalPointVar(t)) g.SetCell(col, row, t);
  }
  if (col == 0) KGrid1->setCurrentIndex(g.index(row, 1));
  QString sum;
  const int r = PairFirstRow(row);
  const TDeclLayout& l = FormLayout();
  auto cellTexts = [&](const QList<int>& cols, int at) {
    QStringList out;
    for (int c : cols) out << g.Cell(c, at);
    return out;
  };
  // Only the typed columns to the right of the purchases total trigger the receipts sum, but the
  // sum itself takes every column in receiptCols.
  if (IsEvenRow(row) && col > l.purchasesTotalCol && col <= LastReceiptsCol()) {
    SumTexts(cellTexts(l.receiptCols, r), {}, sum);
    g.SetCell(3, r, sum);
  } else if (IsOddRow(row) && col >= 4 && col <= 7) {
    SumTexts(cellTexts(l.issueCols, row), {}, sum);
    g.SetCell(3, row, sum);
  }
  // Closing balance = opening + receipts total - issues total: 10 + 5 - 3 gives 12. It is written
  // to the first row of the block, whose closing cell is merged over both rows.
  SumTexts({g.Cell(2, r), g.Cell(3, r)}, {g.Cell(3, r + 1)}, sum);
  g.SetCell(ClosingCol(), r, sum);
}

void TFormDecl::KGrid1KeyEnter(int col, int row) {
  // Enter in the last input cell of the table appends a block and asks for its producer. From 4
  // rows the table grows to 6, and the new block starts at row 4.
  if (IsOddRow(row) && col == LastIssuesCol() && row == grid1_->RowCount() - 1 && !ReadOnlyMode) {
    Decl->AddGridRows();
    const int r = grid1_->RowCount() - 2;
    SpanBlock(r);
    KGrid1->setCurrentIndex(grid1_->index(r, 1));
    ChooseRowProducer();
    KGrid1->setCurrentIndex(grid1_->index(r, 2));
  } else if (IsEvenRow(row) && col == LastReceiptsCol()) {
    // From the end of the receipts, entry goes on in the issues row of the same block; column 4 is
    // its first column after the total.
    KGrid1->setCurrentIndex(grid1_->index(row + 1, 4));
  } else {
    KGrid1->setCurrentIndex(grid1_->index(row, std::min(col + 1, grid1_->ColCount() - 1)));
  }
}

void TFormDecl::ChooseRowProducer() {
  if (ReadOnlyMode) return;
  const QModelIndex cur = KGrid1->currentIndex();
  if (!cur.isValid() || cur.row() < 2) return;
  TFormProizvChoice choice(this);
  // A cancelled dialog or a choice without an id leaves the block as it was.
  if (ExecDialog(choice) != QDialog::Accepted || choice.Kontr.ID.isEmpty()) return;
  const int r = PairFirstRow(cur.row());
  grid1_->SetCell(0, r, choice.Kontr.ID);
  grid1_->SetCell(1, r, KontrToText(choice.Kontr));
  FitBlockHeights();
  // These cells are written directly and not through the delegate, so the change flag has to be
  // set here.
  SetTable1Changed(true);
}

void TFormDecl::SpanBlock(int row) {
  for (int c : {0, 1, 2, ClosingCol()}) KGrid1->setSpan(row, c, 2, 1);
  const int blanks = ClosingCol() - LastIssuesCol() - 1;
  // A single blank cell needs no merging, and Qt warns about a span of one cell. Closing column 11
  // and last issues column 8 give 2 blanks to merge; closing column 10 gives 1.
  if (blanks > 1) KGrid1->setSpan(row + 1, LastIssuesCol() + 1, 1, blanks);
}

void TFormDecl::FitBlockHeights() {
  // A long producer text wraps inside its block: both rows share the height it needs.
  const int base = KGrid1->verticalHeader()->defaultSectionSize();
  const int width = std::max(20, KGrid1->columnWidth(1) - 8);
  const QFontMetrics fm(KGrid1->font());
  for (int r = 2; r + 1 < grid1_->RowCount(); r += 2) {
    const int need = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, grid1_->Cell(1, r)).height() + 8;
    // Half the needed height is rounded up so that the text is not cut: 61 pixels give 31 for each
    // row, unless the default height is larger.
    const int each = std::max(base, (need + 1) / 2);
    KGrid1->setRowHeight(r, each);
    KGrid1->setRowHeight(r + 1, each);
  }
}

void TFormDecl::btnAdd1Click() {
  const int last = grid1_->RowCount() - 2;
  // A last block without a producer id is reused, so repeated clicks do not pile up empty blocks.
  if (!grid1_->Cell(0, last).isEmpty()) {
    Decl->AddGridRows();
    const int r = grid1_->RowCount() - 2;
    SpanBlock(r);
  }
  const int r = grid1_->RowCount() - 2;
  KGrid1->setCurrentIndex(grid1_->index(r, 1));
  ChooseRowProducer();
  KGrid1->setCurrentIndex(grid1_->index(r, 2));
  KGrid1->setFocus();
  SetTable1Changed(true);
}

void TFormDecl::btnDelete1Click() {
  const QModelIndex cur = KGrid1->currentIndex();
  const int r = cur.isValid() && cur.row() >= 2 ? PairFirstRow(cur.row()) : 2;
  // Four rows are the heading and one block. That last block is emptied instead of removed,
  // because other methods expect a block at row 2.
  if (grid1_->RowCount() > 4) {
    grid1_->removeRows(r, 2);
  } else {
    for (int row : {2, 3})
      for (int c = 0; c < grid1_->ColCount(); ++c) grid1_->SetCell(c, row, QString());
  }
  SetTable1Changed(true);
}

void TFormDecl::btnSearch1Click() {
  TFormInputSearchGridInfo* dlg = FormInputSearchGridInfo();
  dlg->SetHasSelection(false);  // only the producer column is searched
  if (ExecDialog(*dlg) != QDialog::Accepted) return;
  const QString what = dlg->GridSearchText.toUpper();
  // With no current cell the row is -1, and the search then counts from the first data row.
  const int cur = std::max(2, KGrid1->currentIndex().row());
  int from, to, step;
  if (dlg->GridSearchPosition == sdFromStart) {
    from = 2, to = grid1_->RowCount(), step = 1;
  } else if (dlg->GridSearchPosition == sdBelow) {
    from = cur + 1, to = grid1_->RowCount(), step = 1;
  } else if (dlg->GridSearchPosition == sdAbove) {
    // The bound is exclusive in both directions, so an upward search ends with row 2. From row 2
    // itself the loop does not run and the text is reported as not found.
    from = cur - 1, to = 1, step = -1;
  } else {
    ShowMsg(QStringLiteral("Значение не найдено!"));
    return;
  }
  for (int r = from; r != to; r += step)
    if (grid1_->Cell(1, r).toUpper().contains(what)) {
      KGrid1->setCurrentIndex(grid1_->index(r, 1));
      // After a match the direction switches to below, so repeating the search continues from the
      // found row.
      dlg->SetPosition(sdBelow);
      return;
    }
  ShowMsg(QStringLiteral("Значение не найдено!"));
}

void TFormDecl::Panel_list1_gridResize() {
  const int client = KGrid1->viewport()->width();
  // Up to 720 pixels the widths stay as they are. Above that the producer column takes what the
  // others leave: 1200 wide with 900 in the other columns gives 287.
  if (client <= 720) return;
  int others = 0;
  for (int c = 2; c < grid1_->ColCount(); ++c) others += KGrid1->columnWidth(c);
  TLoading loading(loading_);
  KGrid1->setColumnWidth(1, client - others - 13);
}
