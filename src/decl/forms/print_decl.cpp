/*
 * Fills a report grid with a declaration's two sheets, read by SQL under the panel's filters, and
 * sends it to preview or print. Make picks a builder by variant; the builder calls Header, sets
 * rowsWritten_ to 0, then writes lines through NextRow, so HeaderRows and Header must agree on the
 * header's height. Layout holds the variant whose header stands in the grid: it lets Header reuse
 * that header and gives Preview and Print the page orientation, so Make comes before them. The
 * filter text and its argument list grow together, because the %s marks are filled in order.
 */
#include "decl/forms/print_decl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QColor>

#include "core/datamodule.h"
#include "core/dbase.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "decl/decl_11_12.h"
#include "decl/decl_7_8.h"
#include "reports/forms/kgrid_printing.h"
#include "reports/forms/report_grid.h"
#include "services/forms/kgrid_print.h"

namespace {

// Backgrounds of the bold lines: unit and supplier titles, totals.
const QColor& kSilver = TKGridPrint::Silver;
const QColor& kCream = TKGridPrint::Cream;
const QColor& kWhite = TKGridPrint::White;

// Which operation a variant's header belongs to: 0 and 1, 2 and 3, 4 and 5 share one.
int Operation(int variant) { return variant < 0 ? -1 : variant == 6 ? 3 : variant / 2; }

// Titles of the detailed sheet 1 in column order. Header takes the grid's width from the list
// sizes as well, so adding a title adds a column.
struct TSheet1Header {
  QStringList purchases, receipts, issues;
  bool oldMarks;
};

TSheet1Header Sheet1Header(int form) {
  const QStringList purchases4{"Производители", "Оптовики", "Импорт", "Итого"};
  const QStringList receipts4{"Возврат", "Прочее", "Перемещения", "Всего"};
  const QStringList issues5{"Продажа", "Прочее", "Возврат", "Перемещение", "Всего"};
  switch (form) {
    case 12: return {purchases4, {"Возврат", "Прочее", "Всего"}, {"Продажа", "Прочее", "Возврат", "Всего"}, false};
    case 8: return {purchases4, receipts4, issues5, false};
    case 7: return {{"Производители", "Оптовики", "Итого"}, receipts4, issues5, true};
    default: return {purchases4, receipts4, issues5, true};
  }
}

// {p7, p8} gives SUM(IFNULL(t.p7,0)+IFNULL(t.p8,0)). Without IFNULL a single NULL column would
// make the row's sum NULL, and SUM would drop the whole row. The list must not be empty.
QString SumOf(const QStringList& columns) {
  QStringList parts;
  for (const QString& c : columns) parts << QStringLiteral("IFNULL(t.%1,0)").arg(c);
  return QStringLiteral("SUM(") + parts.join(QLatin1Char('+')) + QLatin1Char(')');
}

}  // namespace

TPrintDecl::TPrintDecl(QCheckBox* vidCheck, QCheckBox* proizvCheck, QCheckBox* podrCheck, QCheckBox* postavCheck,
                       QComboBox* vidCombo, QComboBox* podrCombo, TPodrListRef podrList, TReportGrid* grid)
    : VidCheck(vidCheck),
      ProizvCheck(proizvCheck),
      PodrCheck(podrCheck),
      PostavCheck(postavCheck),
      VidCombo(vidCombo),
      PodrCombo(podrCombo),
      Grid(grid),
      PodrList(std::move(podrList)) {}

const TDeclLayout& TPrintDecl::FormLayout() const {
  switch (Form) {
    case 12: return Form12Layout();
    case 7: return Form7Layout();
    case 8: return Form8Layout();
    default: return Form11Layout();
  }
}

bool TPrintDecl::WithReturns() const { return Form == 7 || Form == 8; }

// Spans are cleared so that merged cells of the old header do not lie over the next one. Layout =
// -1 makes the next Header build from scratch.
void TPrintDecl::EmptyGrid() {
  Grid->SetRowCount(0);
  Grid->clearSpans();
  Grid->SetFixedRows(0);
  Grid->SetColumnCount(1);
  Grid->SetRowCount(1);
  Layout = -1;
}

// The kind chosen for the old form is dropped with the lines; setting the same form again keeps
// both.
void TPrintDecl::SetForm(int form) {
  if (form == Form) return;
  EmptyGrid();
  VidCheck->setChecked(false);
  VidCombo->setCurrentIndex(-1);
  Form = form;
}

void TPrintDecl::SetDecl(const QString& declId) {
  DeclId = declId;
  EmptyGrid();
}

// Title rows plus the row of column numbers, 3 + 1 for the detailed sheet 1 and 2 + 1 for the
// other headers; must equal headRows + 1 in Header. 0 when no header is drawn.
int TPrintDecl::HeaderRows() const {
  switch (Operation(Layout)) {
    case -1: return 0;
    case 0: return 4;
    default: return 3;
  }
}

void TPrintDecl::HeaderCell(int row, int col, const QString& text, int rows, int cols) {
  Put(row, col, text);
  if (rows > 1 || cols > 1) Grid->Merge(row, col, rows, cols);
}

void TPrintDecl::Header(int variant) {
  // The width also depends on Form, but SetForm resets Layout to -1, so an equal operation means
  // the header was built for the same form.
  if (Operation(Layout) == Operation(variant)) {
    // The same header: only the lines go.
    Grid->Reset();
    Layout = variant;
    return;
  }
  EmptyGrid();
  const bool returns = WithReturns();
  const bool oldForms = Form == 11 || Form == 7;  // forms with old marks
  int headRows = 2, cols = 0;
  switch (Operation(variant)) {
    case 0: {
      const TSheet1Header h = Sheet1Header(Form);
      headRows = 3;
      // The 5 are the code, three producer columns and the opening rest, the 1 is the closing
      // rest. Form 11: 5 + 13 + 1 + 1 = 20; form 12: 5 + 11 + 1 = 17.
      cols = 5 + int(h.purchases.size() + h.receipts.size() + h.issues.size()) + 1 + (h.oldMarks ? 1 : 0);
      break;
    }
    case 1: cols = oldForms ? 9 : 8; break;
    case 2: cols = returns ? 9 : 8; break;
    default: cols = returns ? 7 : 6;
  }
  Grid->SetColumnCount(cols);
  // The header, its row of column numbers and the first line's row.
  Grid->SetFixedRows(headRows + 1);
  Grid->SetRowCount(headRows + 2);
  HeaderCell(0, 0, "Код вида продукции", headRows);
  HeaderCell(0, 1, "Сведения о производителе или импортере", 1, 3);
  HeaderCell(1, 1, "Наименование", headRows - 1);
  HeaderCell(1, 2, "ИНН", headRows - 1);
  HeaderCell(1, 3, "КПП", headRows - 1);
  switch (Operation(variant)) {
    case 0: {
      const TSheet1Header h = Sheet1Header(Form);
      HeaderCell(0, 4, "Остаток на начало", 3);
      // c walks the columns left to right through the title lists. In form 7 purchases take 5 to
      // 7, receipts 8 to 11, issues 12 to 16, the closing rest 17 and old marks 18.
      int c = 5;
      const int receipts = int(h.purchases.size() + h.receipts.size());
      HeaderCell(0, c, "Поступление", 1, receipts);
      HeaderCell(1, c, "Закупки", 1, int(h.purchases.size()));
      for (const QString& t : h.purchases) HeaderCell(2, c++, t);
      for (const QString& t : h.receipts) HeaderCell(1, c++, t, 2);
      HeaderCell(0, c, "Расход", 1, int(h.issues.size()));
      for (const QString& t : h.issues) HeaderCell(1, c++, t, 2);
      HeaderCell(0, c++, "Остаток на окончание", 3);
      if (h.oldMarks) HeaderCell(0, c, "Старые марки", 3);
      break;
    }
    case 1: {
      const char* texts[] = {"Остаток на начало", "Приход", "Расход", "Остаток на окончание", "Старые марки"};
      for (int c = 4; c < cols; ++c) HeaderCell(0, c, texts[c - 4], 2);
      break;
    }
    case 2:
      HeaderCell(0, 4, "Дата поставки", 2);
      HeaderCell(0, 5, "Номер ТТН", 2);
      HeaderCell(0, 6, "Номер ГТД", 2);
      HeaderCell(0, 7, returns ? "Поставка" : "Объем", 2);
      if (returns) HeaderCell(0, 8, "Возврат", 2);
      break;
    default:
      HeaderCell(0, 4, "Номер ГТД", 2);
      HeaderCell(0, 5, returns ? "Поставка" : "Объем", 2);
      if (returns) HeaderCell(0, 6, "Возврат", 2);
  }
  for (int c = 0; c < cols; ++c) Put(headRows, c, QString::number(c + 1));
  // The volumes stand right: from column 4 on in sheet 1, the supply and
  // return columns in sheet 2.
  const int firstRight = Operation(variant) <= 1 ? 4 : Operation(variant) == 2 ? 7 : 5;
  QVector<Qt::Alignment> align(cols, Qt::AlignLeft);
  for (int c = firstRight; c < cols; ++c) align[c] = Qt::AlignRight;
  Grid->SetDataAlign(align);
  Grid->SetWrapData(true);
  // Column widths.
  const bool byDocuments = Operation(variant) == 3;
  Grid->setColumnWidth(0, byDocuments ? 70 : 60);
  Grid->setColumnWidth(1, byDocuments ? 400 : 350);
  Grid->setColumnWidth(2, 100);  // a 12-digit INN whole
  if (Operation(variant) <= 1) {
    for (int c = 4; c < cols; ++c) Grid->setColumnWidth(c, 70);
  } else if (Operation(variant) == 2) {
    Grid->setColumnWidth(4, 80);
    Grid->setColumnWidth(5, 100);
  } else {
    Grid->setColumnWidth(4, 100);
    for (int c = 5; c < cols; ++c) Grid->setColumnWidth(c, 80);
  }
  Grid->FitHeader();
  // Set last: had a step above thrown, Layout would still be -1 from EmptyGrid and the next call
  // would rebuild the header.
  Layout = variant;
}

// ------------------------------------------------------------------ cells

int TPrintDecl::NextRow() {
  // The header's empty row takes the first line; later lines are appended.
  const int row = HeaderRows() + rowsWritten_++;
  while (row >= Grid->rowCount()) Grid->AddRow();
  return row;
}

void TPrintDecl::Put(int row, int col, const QString& text) { Grid->SetText(row, col, text); }

void TPrintDecl::PutSpan(int row, int col, int cols, const QString& text, const QColor& back) {
  Put(row, col, text);
  Grid->StyleCell(row, col, true, back);
  if (cols > 1) Grid->Merge(row, col, 1, cols);
}

// Volumes stay 64-bit integers until here, so the totals add up without rounding.
void TPrintDecl::PutValue(int row, int col, qint64 value) { Put(row, col, Fixed5ToText(value)); }

void TPrintDecl::PutBoldValue(int row, int col, qint64 value, const QColor& back) {
  PutValue(row, col, value);
  Grid->StyleCell(row, col, true, back);
}

// ------------------------------------------------------------------ filters

void TPrintDecl::CommonFilter(QString& filter, QList<SqlArg>& args, bool supplier) const {
  // A condition with a %s adds its argument at once; callers append further conditions after these
  // in the same way.
  filter = QStringLiteral("t.decl=%s");
  args = {SqlArg(DeclId)};
  if (VidCheck->isChecked()) {
    filter += QStringLiteral(" AND t.code=%s");
    args << SqlArg(VidCombo->currentText().left(3));
  }
  // A checked box with no producer chosen does not narrow the lines; the supplier below works the
  // same way.
  if (ProizvCheck->isChecked() && !ProducerId.isEmpty()) {
    filter += QStringLiteral(" AND t.proizv=%s");
    args << SqlArg(ProducerId);
  }
  if (supplier && PostavCheck->isChecked() && !SupplierId.isEmpty()) {
    filter += QStringLiteral(" AND t.postav=%s");
    args << SqlArg(SupplierId);
  }
}

void TPrintDecl::PodrFilter(int index, QString& filter, QList<SqlArg>& args) const {
  // An index outside the list, or a unit with an empty id, selects the rows whose podr is NULL,
  // which a comparison with = could not find.
  const QString id = index >= 0 && index < PodrList().Count() ? PodrList().GetId(index) : QString();
  if (id.isEmpty()) {
    filter += QStringLiteral(" AND t.podr IS NULL");
  } else {
    filter += QStringLiteral(" AND t.podr=%s");
    args << SqlArg(id);
  }
}

// Gives the list indexes of the units to print, or the single -1 for the whole organisation, where
// no unit condition is added.
QList<int> TPrintDecl::Sections(bool byPodr) const {
  QList<int> all;
  if (byPodr)
    for (int i = 0; i < PodrList().Count(); ++i) all << i;
  else
    all << -1;
  // With the box checked just the combo's unit remains. The i >= 0 test keeps -1 from matching a
  // combo with nothing selected.
  if (!PodrCheck->isChecked()) return all;
  QList<int> chosen;
  for (int i : all)
    if (i >= 0 && i == PodrCombo->currentIndex()) chosen << i;
  return chosen;
}

QString TPrintDecl::SectionTitle(int index) const {
  return index < 0 ? QStringLiteral("В целом по организации") : PodrList().GetDisplayText(index);
}

// ------------------------------------------------------------------ sheet 1

QStringList TPrintDecl::Sheet1Sums(bool detailed) const {
  // Gives one SQL sum for each value column, in the grid's order from column 4 on; MakeSheet1
  // places result i in column 4 + i.
  const TDeclLayout& l = FormLayout();
  // Names of the layout's cells in one of its rows, 0 for receipts and 1 for issues, limited to
  // the listed columns.
  auto stored = [&](int row, const QList<int>& cols) {
    QStringList out;
    for (const TDeclLayout::TCell& c : l.cells)
      if (c.row == row && cols.contains(c.col)) out << QString::fromLatin1(c.column);
    return out;
  };
  const QString purchases = SumOf(stored(0, l.purchaseCols));
  const QString receipts = SumOf(stored(0, l.receiptCols));
  const QString issues = SumOf(stored(1, l.issueCols));
  // No bracket is added here, so ClosingSql has to return its expression in brackets.
  const QString closing = QStringLiteral("SUM") + l.ClosingSql(QStringLiteral("t"));
  QStringList storedNames;
  for (const TDeclLayout::TCell& c : l.cells) storedNames << QString::fromLatin1(c.column);
  const bool oldMarks = Form == 11 || Form == 7;
  if (!detailed) {
    QStringList sums{QStringLiteral("SUM(t.p6)"), receipts, issues, closing};
    // Old marks are read from the layout's last cell, so its cell order matters here.
    if (oldMarks) sums << QStringLiteral("SUM(t.%1)").arg(storedNames.last());
    return sums;
  }
  // The form's columns from p6 on, the totals between them in their places.
  const QStringList computed{purchases, receipts, issues, closing};
  // Relies on Header having set the width: 20 columns leave 16 values, p6 to p21.
  const int count = Grid->columnCount() - 4;
  QStringList sums;
  int next = 0;
  for (int n = 6; n < 6 + count; ++n) {
    const QString name = QStringLiteral("p%1").arg(n);
    // A name the layout lacks is the place of a total, filled from computed in order: if p6 to p9
    // are stored and p10 is not, p10 takes the purchases sum. Exactly four names must be lacking,
    // as a fifth would get an empty string and break the SELECT.
    sums << (storedNames.contains(name) ? QStringLiteral("SUM(t.%1)").arg(name) : computed.value(next++));
  }
  return sums;
}

void TPrintDecl::MakeSheet1Detailed(bool byPodr) { MakeSheet1(byPodr, true); }
void TPrintDecl::MakeSheet1Brief(bool byPodr) { MakeSheet1(byPodr, false); }

void TPrintDecl::MakeSheet1(bool byPodr, bool detailed) {
  Header(detailed ? (byPodr ? 0 : 1) : (byPodr ? 2 : 3));
  // NextRow counts from here; without the reset the lines would start below where the previous
  // report ended.
  rowsWritten_ = 0;
  const int cols = Grid->columnCount();
  const QStringList sums = Sheet1Sums(detailed);
  const QString table = QString::fromLatin1(FormLayout().table1);
  const QString sumSql = sums.join(QStringLiteral(", "));
  try {
    for (int section : Sections(byPodr)) {
      QString filter;
      QList<SqlArg> args;
      CommonFilter(filter, args, false);
      if (section >= 0) PodrFilter(section, filter, args);
      // The arguments follow the order of the %s marks: the sums, the table, then the filter's
      // values.
      QList<SqlArg> rowArgs{SqlArg::Trusted(sumSql), SqlArg::Trusted(table)};
      rowArgs << args;
      // LEFT JOIN keeps volumes whose producer has no record in proizv, with empty name columns;
      // an inner join would leave the lines short of the totals, which are queried without the
      // join.
      TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT t.code, p.name, p.inn, p.kpp, %s FROM %s t "
                                                  "LEFT JOIN proizv p ON p.id=t.proizv WHERE ") +
                                       filter + QStringLiteral(" GROUP BY t.code, t.proizv ORDER BY t.code, p.name, p.kpp"),
                                   rowArgs);
      if (q->IsEmpty()) continue;
      // Totals come from a separate query with the same sums and filter, not from adding up the
      // lines. An empty code gives the section's total.
      auto totals = [&](int row, const QString& label, const QString& code) {
        QList<SqlArg> totalArgs{SqlArg::Trusted(sumSql), SqlArg::Trusted(table)};
        totalArgs << args;
        QString where = filter;
        if (!code.isEmpty()) {
          where += QStringLiteral(" AND t.code=%s");
          totalArgs << SqlArg(code);
        }
        TQueryPtr t = dm->OpenSQLFmt(QStringLiteral("SELECT %s FROM %s t WHERE ") + where, totalArgs);
        PutSpan(row, 0, 4, label, kCream);
        for (int i = 0; i < sums.size(); ++i) PutBoldValue(row, 4 + i, t->Field(i).AsLargeInt(), kCream);
      };
      PutSpan(NextRow(), 0, cols, SectionTitle(section), kSilver);
      QString code;
      for (q->First(); !q->Eof(); q->Next()) {
        const QString rowCode = q->Field(0).AsString();
        // Rows are sorted by code, so a changed code means the previous one is finished. Codes A,
        // A, B give two lines, the total of A, then the line of B.
        if (!code.isEmpty() && rowCode != code) totals(NextRow(), QStringLiteral("Итого по коду ") + code, code);
        code = rowCode;
        const int row = NextRow();
        for (int c = 0; c < 4; ++c) Put(row, c, q->Field(c).AsString());
        for (int i = 0; i < sums.size(); ++i) PutValue(row, 4 + i, q->Field(4 + i).AsLargeInt());
        Grid->FitRowHeight(row, 0, cols - 1);
      }
      totals(NextRow(), QStringLiteral("Итого по коду ") + code, code);
      totals(NextRow(), section < 0 ? QStringLiteral("Итого") : QStringLiteral("Итого по подразделению"), QString());
    }
  } catch (const std::exception&) {
    // The query said what failed; the lines so far stay.
  }
  // With nothing written the blank row below the header stays; otherwise rows beyond the last line
  // are cut off.
  if (rowsWritten_ > 0) Grid->SetRowCount(HeaderRows() + rowsWritten_);
}

// ------------------------------------------------------------------ sheet 2

void TPrintDecl::FinishSheet2(int written) { Grid->SetRowCount(HeaderRows() + written); }

// Runs with the same filter as the lines, so a supplier without matching rows gets no title.
TQueryPtr TPrintDecl::Suppliers(const QString& filter, const QList<SqlArg>& args) const {
  QList<SqlArg> all{SqlArg::Trusted(QString::fromLatin1(FormLayout().table2))};
  all << args;
  return dm->OpenSQLFmt(QStringLiteral("SELECT DISTINCT t.postav, s.name, s.inn, s.kpp FROM %s t "
                                       "LEFT JOIN postav s ON s.id=t.postav WHERE ") +
                            filter + QStringLiteral(" ORDER BY s.name, s.inn"),
                        all);
}

QString TPrintDecl::SupplierTitle(const TQuery& q) {
  // The three-argument arg() replaces the marks in one pass, so a %2 inside a supplier's name is
  // left as it is.
  return QStringLiteral("Поставщик %1 ИНН %2 КПП %3").arg(q.Field(1).AsString(), q.Field(2).AsString(),
                                                            q.Field(3).AsString());
}

// The label's width also sets the volume columns: 7 puts the supply in column 7 and the return in
// 8, 5 puts them in 5 and 6.
void TPrintDecl::PutTotals(int row, int labelCols, const QString& label, const TSupplyTotals& totals, bool white) {
  const QColor& back = white ? kWhite : kCream;
  PutSpan(row, 0, labelCols, label, back);
  PutBoldValue(row, labelCols, totals.supply, back);
  if (WithReturns()) PutBoldValue(row, labelCols + 1, totals.ret, back);
}

// Forms without returns never touch t.vozvrat; the constant 0 keeps the queries' field numbers the
// same for both kinds of form.
QString TPrintDecl::ReturnSql() const {
  return WithReturns() ? QStringLiteral("IFNULL(t.vozvrat,0)") : QStringLiteral("0");
}

void TPrintDecl::MakeSheet2ByKinds(bool byPodr) {
  Header(byPodr ? 4 : 5);
  rowsWritten_ = 0;
  const int cols = Grid->columnCount();
  const QString table = QString::fromLatin1(FormLayout().table2);
  try {
    for (int section : Sections(byPodr)) {
      QString filter;
      QList<SqlArg> args;
      CommonFilter(filter, args, true);
      if (section >= 0) PodrFilter(section, filter, args);
      TQueryPtr sup = Suppliers(filter, args);
      if (sup->IsEmpty()) continue;
      PutSpan(NextRow(), 0, cols, SectionTitle(section), kSilver);
      TSupplyTotals sectionTotal;
      for (sup->First(); !sup->Eof(); sup->Next()) {
        PutSpan(NextRow(), 0, cols, SupplierTitle(*sup), kCream);
        QList<SqlArg> lineArgs{SqlArg::Trusted(ReturnSql()), SqlArg::Trusted(table)};
        lineArgs << args << SqlArg(sup->Field(0).AsString());
        // ret is part of the grouping, so supplies and returns under one document number stay
        // separate lines.
        TQueryPtr q = dm->OpenSQLFmt(
            QStringLiteral("SELECT t.code, p.name, p.inn, p.kpp, %s AS ret, t.date_zak, t.ttn, t.gtd, "
                           "SUM(t.volume) FROM %s t LEFT JOIN proizv p ON p.id=t.proizv WHERE ") +
                filter +
                QStringLiteral(" AND t.postav=%s GROUP BY t.code, p.name, p.inn, p.kpp, ret, t.date_zak, t.ttn, "
                               "t.gtd ORDER BY t.code, p.name, p.kpp"),
            lineArgs);
        // byCode starts anew with each code, supplier with each supplier, and sectionTotal runs
        // through the section.
        TSupplyTotals supplier, byCode;
        QString code;
        for (q->First(); !q->Eof(); q->Next()) {
          const QString rowCode = q->Field(0).AsString();
          if (!code.isEmpty() && rowCode != code) {
            PutTotals(NextRow(), 7, QStringLiteral("Итого по коду ") + code, byCode, true);
            byCode = {};
          }
          code = rowCode;
          const bool isReturn = q->Field(4).AsInteger() == 1;
          const qint64 volume = q->Field(8).AsLargeInt();
          byCode.Add(volume, isReturn);
          supplier.Add(volume, isReturn);
          const int row = NextRow();
          for (int c = 0; c < 4; ++c) Put(row, c, q->Field(c).AsString());
          Put(row, 4, UnixToDateTimeText(q->Field(5).AsLargeInt()));
          Put(row, 5, q->Field(6).AsString());
          Put(row, 6, q->Field(7).AsString());
          // Column 8 is reached in forms with returns only, as ReturnSql yields 0 in the others.
          PutValue(row, isReturn ? 8 : 7, volume);
          Grid->FitRowHeight(row, 0, cols - 1);
        }
        if (!code.isEmpty()) PutTotals(NextRow(), 7, QStringLiteral("Итого по коду ") + code, byCode, true);
        PutTotals(NextRow(), 7, QStringLiteral("Итого по поставщику"), supplier, false);
        sectionTotal.Add(supplier);
      }
      PutTotals(NextRow(), 7, section < 0 ? QStringLiteral("Итого") : QStringLiteral("Итого по подразделению"),
                sectionTotal, false);
    }
  } catch (const std::exception&) {
    // The query said what failed; the lines so far stay.
  }
  // Runs after a failed query too. With no lines it leaves just the header's 3 rows, without the
  // blank row that sheet 1 keeps.
  FinishSheet2(rowsWritten_);
}

void TPrintDecl::MakeSheet2ByDocuments() {
  Header(6);
  rowsWritten_ = 0;
  const int cols = Grid->columnCount();
  const QString table = QString::fromLatin1(FormLayout().table2);
  const QString retSql = ReturnSql();
  QString filter;
  QList<SqlArg> args;
  CommonFilter(filter, args, true);
  // There are no unit sections here, the box only narrows the rows. With nothing selected in the
  // combo the index -1 selects rows without a unit.
  if (PodrCheck->isChecked()) PodrFilter(PodrCombo->currentIndex(), filter, args);
  TSupplyTotals all;
  try {
    TQueryPtr sup = Suppliers(filter, args);
    for (sup->First(); !sup->Eof(); sup->Next()) {
      const QString supplierId = sup->Field(0).AsString();
      PutSpan(NextRow(), 0, cols, SupplierTitle(*sup), kSilver);
      QList<SqlArg> invArgs{SqlArg::Trusted(retSql), SqlArg::Trusted(table)};
      invArgs << args << SqlArg(supplierId);
      // One head line per date, number and supply-or-return flag, so a document holding both shows
      // up twice.
      TQueryPtr inv = dm->OpenSQLFmt(
          QStringLiteral("SELECT %s AS ret, t.date_zak, t.ttn, SUM(t.volume) FROM %s t WHERE ") + filter +
              QStringLiteral(" AND t.postav=%s GROUP BY ret, t.date_zak, t.ttn ORDER BY t.date_zak, t.ttn"),
          invArgs);
      TSupplyTotals supplier;
      for (inv->First(); !inv->Eof(); inv->Next()) {
        const bool isReturn = inv->Field(0).AsInteger() == 1;
        const qint64 dateZak = inv->Field(1).AsLargeInt();
        const QString ttn = inv->Field(2).AsString();
        const qint64 invoiceTotal = inv->Field(3).AsLargeInt();
        supplier.Add(invoiceTotal, isReturn);
        const int head = NextRow();
        PutSpan(head, 0, 5, QStringLiteral("%1 № %2").arg(UnixToDateTimeText(dateZak), ttn), kCream);
        PutBoldValue(head, isReturn ? 6 : 5, invoiceTotal, kCream);

        QList<SqlArg> lineArgs{SqlArg::Trusted(retSql), SqlArg::Trusted(table)};
        lineArgs << args << SqlArg(supplierId) << SqlArg(dateZak) << SqlArg(ttn);
        QString where = filter + QStringLiteral(" AND t.postav=%s AND t.date_zak=%s AND t.ttn=%s");
        // The lines must be held to the head's flag, or the supply and return heads of one
        // document would each list both.
        if (WithReturns()) {
          where += QStringLiteral(" AND IFNULL(t.vozvrat,0)=%s");
          lineArgs << SqlArg(isReturn ? 1 : 0);
        }
        TQueryPtr q = dm->OpenSQLFmt(
            QStringLiteral("SELECT t.code, p.name, p.inn, p.kpp, %s AS ret, t.gtd, SUM(t.volume) FROM %s t "
                           "LEFT JOIN proizv p ON p.id=t.proizv WHERE ") +
                where +
                QStringLiteral(" GROUP BY t.code, p.name, p.inn, p.kpp, ret, t.gtd ORDER BY t.code, p.name, p.kpp"),
            lineArgs);
        TSupplyTotals byCode;
        int codeLines = 0;
        QString code;
        for (q->First(); !q->Eof(); q->Next()) {
          const QString rowCode = q->Field(0).AsString();
          if (!code.isEmpty() && rowCode != code) {
            // A code with a single line gets no total, since it would repeat that line.
            if (codeLines >= 2) PutTotals(NextRow(), 5, QStringLiteral("Итого по коду ") + code, byCode, true);
            byCode = {};
            codeLines = 0;
          }
          code = rowCode;
          const bool lineReturn = q->Field(4).AsInteger() == 1;
          const qint64 volume = q->Field(6).AsLargeInt();
          byCode.Add(volume, lineReturn);
          ++codeLines;
          const int row = NextRow();
          for (int c = 0; c < 4; ++c) Put(row, c, q->Field(c).AsString());
          Put(row, 4, q->Field(5).AsString());
          PutValue(row, lineReturn ? 6 : 5, volume);
          Grid->FitRowHeight(row, 0, cols - 1);
        }
        // The last code's total, unless its supplies only repeat the invoice's total.
        if (codeLines >= 2 && byCode.supply != invoiceTotal)
          PutTotals(NextRow(), 5, QStringLiteral("Итого по коду ") + code, byCode, true);
      }
      PutTotals(NextRow(), 5, QStringLiteral("Итого по поставщику"), supplier, false);
      all.Add(supplier);
    }
    // Written even when no supplier matched, unlike the totals by kinds.
    PutTotals(NextRow(), 5, QStringLiteral("Итого"), all, false);
  } catch (const std::exception&) {
    // The query said what failed; the lines so far stay.
  }
  FinishSheet2(rowsWritten_);
}

// Variants 0 to 3 draw sheet 1 and 4 to 6 sheet 2; another number leaves the grid as it was.
void TPrintDecl::Make(int variant) {
  switch (variant) {
    case 0: case 1: MakeSheet1Detailed(variant == 0); break;
    case 2: case 3: MakeSheet1Brief(variant == 2); break;
    case 4: case 5: MakeSheet2ByKinds(variant == 4); break;
    case 6: MakeSheet2ByDocuments(); break;
    default: break;
  }
}

// Layout is -1 here until a report has been made, and again after SetDecl or a change of form.
void TPrintDecl::Preview(const QString& title) { PreviewKGrid(Grid, title, title, Landscape(Layout)); }

bool TPrintDecl::Print(const QString& title) { return PrintKGrid(Grid, title, title, Landscape(Layout)); }
