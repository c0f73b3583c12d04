/*
 * Describes the tables, grid cells and column roles of forms 11 and 12, and does the section work
 * that TDeclForm drives from such a layout. Grid texts become fixed-five counts on the way to the
 * database and texts again on loading. Section 2 is saved invoice by invoice; Recalc later sums
 * its lines into the purchase columns of section 1, and FillOpeningRests brings in the closing
 * rests of the preceding declaration. Both run as one unit of work and finish by deleting the rows
 * left empty. Form 11 adds the licences of the organisation and of the supplier.
 */
#include "decl/decl_11_12.h"

#include <algorithm>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/ref_codes.h"
#include "decl/decl_grid.h"

namespace {
TDeclLayout MakeForm11Layout() {
  TDeclLayout l;
  l.tip = "11";
  l.table1 = "DECL_11_1";
  l.table2 = "DECL_11_2";
  l.gridCols = 12;
  l.closingCol = 11;
  // Each cell is a table column, the row inside the two-row block (0 receipts, 1 issues) and the
  // grid column. The order here is the order of Stored(), and so of the SQL columns and their
  // values. p21 is stored but stands in neither issueCols nor minus, so it does not lower the
  // closing rest.
  l.cells = {{"p6", 0, 2},  {"p7", 0, 4},  {"p8", 0, 5},  {"p9", 0, 6},  {"p11", 0, 8}, {"p12", 0, 9},
             {"p13", 0, 10}, {"p15", 1, 4}, {"p16", 1, 5}, {"p17", 1, 6}, {"p18", 1, 7}, {"p21", 1, 8}};
  l.receiptCols = {4, 5, 6, 8, 9, 10};
  l.purchaseCols = {4, 5, 6};
  // A computed cell of the receipts row with no entry in cells. It must stay out of receiptCols,
  // or purchases would be counted twice.
  l.purchasesTotalCol = 7;
  l.issueCols = {4, 5, 6, 7};
  l.mergedCol = 9;
  l.mergedCount = 2;
  l.lineProizvCol = 5;
  l.lineCodeOk = IsForm11KindCode;
  l.licences = true;
  l.orgLicences = true;
  // plus and minus must agree with receiptCols and issueCols: ClosingSql works out in the database
  // the same rest that CalcBlock shows in the grid. p6, the opening rest, is in plus only, because
  // CalcBlock adds it from column 2 by itself.
  l.plus = {"p6", "p7", "p8", "p9", "p11", "p12", "p13"};
  l.minus = {"p15", "p16", "p17", "p18"};
  l.producers = "p7";
  l.wholesalers = "p8";
  l.import = "p9";
  l.returns = nullptr;
  l.sales = "p15";
  l.otherReceipts = "p12";
  l.retFromBuyers = "p11";
  l.transfersIn = "p13";
  l.otherIssues = "p16";
  l.retToSuppliers = "p17";
  l.transfersOut = "p18";
  return l;
}

// Differs from form 11 in having no transfer columns, so the issues row ends at column 6 and
// columns 7 to 9 are merged there.
TDeclLayout MakeForm12Layout() {
  TDeclLayout l;
  l.tip = "12";
  l.table1 = "DECL_12_1";
  l.table2 = "DECL_12_2";
  l.gridCols = 11;
  l.closingCol = 10;
  l.cells = {{"p6", 0, 2},  {"p7", 0, 4},  {"p8", 0, 5},  {"p9", 0, 6}, {"p11", 0, 8},
             {"p12", 0, 9}, {"p14", 1, 4}, {"p15", 1, 5}, {"p16", 1, 6}};
  l.receiptCols = {4, 5, 6, 8, 9};
  l.purchaseCols = {4, 5, 6};
  l.purchasesTotalCol = 7;
  l.issueCols = {4, 5, 6};
  l.mergedCol = 7;
  l.mergedCount = 3;
  // The invoice grid is form 11's: the licence columns 4 and 6 stay empty.
  l.lineProizvCol = 5;
  // The lambda fixes the second argument, so that the check takes a code alone, as lineCodeOk is
  // called.
  l.lineCodeOk = [](const QString& code) { return IsForm12KindCode(code, false); };
  l.licences = false;
  l.plus = {"p6", "p7", "p8", "p9", "p11", "p12"};
  l.minus = {"p14", "p15", "p16"};
  l.producers = "p7";
  l.wholesalers = "p8";
  l.import = "p9";
  l.returns = nullptr;
  l.sales = "p14";
  l.otherReceipts = "p12";
  l.retFromBuyers = "p11";
  l.transfersIn = nullptr;
  l.otherIssues = "p15";
  l.retToSuppliers = "p16";
  l.transfersOut = nullptr;
  return l;
}
}  // namespace

const TDeclLayout& Form11Layout() {
  // Built on the first call and kept until the program ends, so callers may hold the reference or
  // a pointer to it.
  static const TDeclLayout layout = MakeForm11Layout();
  return layout;
}

const TDeclLayout& Form12Layout() {
  static const TDeclLayout layout = MakeForm12Layout();
  return layout;
}

int TDeclLayout::LastSecondRowCol() const {
  // Starts at 3 because the issues total always stands there. Form 11 gives 8 through p21, which
  // issueCols alone would miss; form 12 gives 6.
  int last = 3;
  for (const TCell& c : cells)
    if (c.row == 1) last = std::max(last, c.col);
  for (int c : issueCols) last = std::max(last, c);
  return last;
}

QStringList TDeclLayout::Stored() const {
  QStringList out;
  for (const TCell& c : cells) out << QString::fromLatin1(c.column);
  return out;
}

// Builds one bracketed expression, such as (IFNULL(t.p6,0)+IFNULL(t.p7,0)-IFNULL(t.p15,0)) for
// alias t and three columns. The IFNULL around each column keeps a single NULL from turning the
// whole rest into NULL.
QString TDeclLayout::ClosingSql(const QString& alias) const {
  const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
  QString sql;
  for (const QString& c : plus) sql += QStringLiteral("%1IFNULL(%2%3,0)").arg(sql.isEmpty() ? "" : "+", a, c);
  for (const QString& c : minus) sql += QStringLiteral("-IFNULL(%1%2,0)").arg(a, c);
  return QLatin1Char('(') + sql + QLatin1Char(')');
}

// The parameters are numbered because the columns follow the order of cells, not the order of
// binding: in form 11 p12 takes ?7 and stands before p15, which takes ?6. Callers bind
// declaration, subdivision, code, producer, opening rest, sales, other receipts.
QString TDeclLayout::InsertRestRowSql() const {
  QStringList vals;
  for (const QString& c : Stored())
    vals << (c == QLatin1String("p6")            ? QStringLiteral("?5")
             : c == QLatin1String(sales)         ? QStringLiteral("?6")
             : c == QLatin1String(otherReceipts) ? QStringLiteral("?7")
                                                 : QStringLiteral("0"));
  return QStringLiteral("INSERT INTO %1 (decl, podr, code, proizv, %2) VALUES (?1, ?2, ?3, ?4, %3)")
      .arg(QString::fromLatin1(table1), Stored().join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
}

// Recalc appends its sums in this same order: producers, wholesalers, import, returns. A role
// without a column is left out here and must be left out there too.
QStringList TDeclLayout::Recalculated() const {
  QStringList out{QString::fromLatin1(producers), QString::fromLatin1(wholesalers)};
  if (import) out << QString::fromLatin1(import);
  if (returns) out << QString::fromLatin1(returns);
  return out;
}

// ---------------------------------------------------------------------------
// Construction and licences

TDecl_11::TDecl_11(const QString& id, const QString& orgId) : TDeclForm(id, orgId) { LoadLicences(); }

TDecl_11::~TDecl_11() = default;

// Lists all licences of the organisation and marks the included ones. The left join keeps licences
// that the declaration does not include, with INCLUDED as NULL. It needs Id and Org, which the
// base constructor has to set first.
void TDecl_11::LoadLicences() {
  LicList = std::make_unique<TNamedStringList>(QStringList{QStringLiteral("ID"), QStringLiteral("PRESENTATION")});
  LicIncluded.Clear();
  PostavLicIds.Clear();
  TQueryPtr q =
      !Id.isEmpty()
          ? dm->OpenSQLFmt(QStringLiteral("SELECT LIC.ID AS ID, LIC.SER AS SER, LIC.BEGIN AS BEGIN, LIC.END AS END, "
                                          "LIC.VIDANO AS VIDANO, DECL_LIC.ID AS INCLUDED FROM LIC LEFT JOIN "
                                          "(SELECT * FROM DECL_LIC WHERE DECL=%s) AS DECL_LIC ON DECL_LIC.LIC=LIC.ID "
                                          "WHERE LIC.ORG=%s"),
                           {Id, Org.ID})
          : dm->OpenSQLFmt(QStringLiteral("SELECT * FROM LIC WHERE ORG=%s"), {Org.ID});
  for (q->First(); !q->Eof(); q->Next()) {
    const QString id = q->FieldByName(QStringLiteral("ID")).AsString();
    LicList->Add({id, QStringLiteral("№ %1 выдана %2 по %3 %4")
                          .arg(q->FieldByName(QStringLiteral("SER")).AsString(),
                               UnixToDateText(q->FieldByName(QStringLiteral("BEGIN")).AsLargeInt()),
                               UnixToDateText(q->FieldByName(QStringLiteral("END")).AsLargeInt()),
                               q->FieldByName(QStringLiteral("VIDANO")).AsString())});
    // A new declaration starts with every licence included. Id is tested first because the query
    // for a new declaration has no INCLUDED column.
    if (Id.isEmpty() || !q->FieldByName(QStringLiteral("INCLUDED")).IsNull()) LicIncluded.Add(id);
  }
}

// The old rows are deleted before the selection is checked, so after False they survive only if
// the caller rolls its unit back, as Save promises to.
bool TDecl_11::SaveLicences() {
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM DECL_LIC WHERE DECL=%s"), {Id}, false);
  if (LicIncluded.IsEmpty()) {
    ShowMsg(QStringLiteral("Не указаны лицензии организации!"));
    return false;
  }
  for (const QString& lic : LicIncluded)
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO DECL_LIC (DECL, LIC) VALUES (%s, %s)"), {Id, lic}, false);
  return true;
}

QString TDeclForm::GetTable1Name() const { return QString::fromLatin1(Layout().table1); }
QString TDeclForm::GetTable2Name() const { return QString::fromLatin1(Layout().table2); }

// ---------------------------------------------------------------------------
// Section 1

void TDeclForm::SetBlockSpans(int r) {
  const TDeclLayout& l = Layout();
  // Producer, opening rest and closing rest belong to the whole block, so their cells span both
  // rows. The merged cells of the second row are those with no issues column.
  for (int col : {0, 1, 2, l.closingCol}) Table1Grid->SetSpan(col, r, 1, 2);
  if (l.mergedCount > 1) Table1Grid->SetSpan(l.mergedCol, r + 1, l.mergedCount, 1);
}

void TDeclForm::AddGridRows() {
  // The old row count is the first row of the new block. It stays even, two header rows plus two
  // per block, and IsEvenRow and PairFirstRow depend on that.
  const int r = Table1Grid->RowCount();
  Table1Grid->SetRowCount(r + 2);
  SetBlockSpans(r);
  Table1Grid->FocusCell(1, r);
  Table1Grid->EditorMode = true;
}

// Works out the computed cells from the texts in the grid, for r as the block's receipts row. With
// an opening rest of 10, receipts of 5 and 2 and issues of 3, column 3 shows 7 and 3 and the
// closing rest is 14. A text that is no number counts as 0.
void TDeclForm::CalcBlock(int r) {
  const TDeclLayout& l = Layout();
  TDeclGrid& g = *Table1Grid;
  auto sum = [&](const QList<int>& cols, int row) {
    TFixed5 v = 0;
    for (int c : cols) v += Fixed5FromText(g.Cell(c, row));
    return v;
  };
  const TFixed5 receipts = sum(l.receiptCols, r);
  const TFixed5 issues = sum(l.issueCols, r + 1);
  g.SetCell(3, r, Fixed5Text(receipts));
  g.SetCell(l.purchasesTotalCol, r, Fixed5Text(sum(l.purchaseCols, r)));
  g.SetCell(3, r + 1, Fixed5Text(issues));
  g.SetCell(l.closingCol, r, Fixed5Text(Fixed5FromText(g.Cell(2, r)) + receipts - issues));
}

// Only inserts, so the earlier rows of this subdivision and code have to be deleted before the
// call. A block that cannot be stored is skipped with a message and the result is still True.
bool TDeclForm::SaveTable1(const QString& podrId, const QString& code) {
  if (!Table1Grid) throw Exception(QStringLiteral("Не задана таблица раздела 1"));
  const TDeclLayout& l = Layout();
  const TDeclGrid& g = *Table1Grid;
  // arg fills %1 to %3 and leaves %s and %d for ExecSQLFmt. There is one %d per cell, twelve in
  // form 11, matching the values appended from cells below.
  const QString sql = QStringLiteral("INSERT INTO %1 (DECL, PODR, CODE, PROIZV, %2) VALUES (%s, %s, %s, %s%3)")
                          .arg(GetTable1Name(), l.Stored().join(QStringLiteral(", ")),
                               QStringLiteral(", %d").repeated(int(l.cells.size())));
  const int lastCol2 = l.LastSecondRowCol();
  bool toldEmpty = false, toldNoProducer = false;
  // Starts below the two header rows and steps by block; the bound makes sure that row r + 1
  // exists.
  for (int r = 2; r < g.RowCount() - 1; r += 2) {
    bool empty = true;
    // Computed cells count: a closing rest typed by hand keeps the block.
    for (int c = 2; c <= l.closingCol && empty; ++c) empty = Fixed5FromText(g.Cell(c, r)) == 0;
    // Stops at the last issues column, before the merged cells.
    for (int c = 3; c <= lastCol2 && empty; ++c) empty = Fixed5FromText(g.Cell(c, r + 1)) == 0;
    const QString proizv = g.Cell(0, r);
    // Three cases: producer and values are stored; a producer without values or values without a
    // producer are reported, each kind once per save however many blocks have it; a block with
    // neither is passed over silently.
    if (!proizv.isEmpty() && !empty) {
      QList<SqlArg> args{Id, NullIfEmptyLower(podrId), code, proizv};
      for (const TDeclLayout::TCell& c : l.cells) args << Fixed5FromText(g.Cell(c.col, r + c.row));
      dm->ExecSQLFmt(sql, args, false);
    } else if (!proizv.isEmpty()) {
      if (!toldEmpty) ShowMsg(QStringLiteral("Нет значений для записи. Производитель: ") + g.Cell(1, r));
      toldEmpty = true;
    } else if (!empty) {
      if (!toldNoProducer) ShowMsg(QStringLiteral("Не указан производитель! Данные строки не сохранены!"));
      toldNoProducer = true;
    }
  }
  return true;
}

void TDeclForm::LoadTable1(const QString& podrId, const QString& code) {
  if (!Table1Grid) throw Exception(QStringLiteral("Не задана таблица раздела 1"));
  const TDeclLayout& l = Layout();
  TDeclGrid& g = *Table1Grid;
  ClearGrid(g);
  SetBlockSpans(2);
  // The left join keeps rows whose producer is not found in PROIZV, so their amounts still show.
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT t.*, t.PROIZV AS PROIZV_ID, PROIZV.NAME AS NAME, PROIZV.INN AS INN, PROIZV.KPP AS KPP "
                     "FROM %s t LEFT JOIN PROIZV ON PROIZV.ID=t.PROIZV WHERE t.DECL=%s AND t.PODR=%s AND t.CODE=%s "
                     "ORDER BY PROIZV.NAME, PROIZV.INN, PROIZV.KPP, t.ID"),
      {SqlArg::Trusted(GetTable1Name()), Id, NullIfEmpty(podrId), code});
  int r = 2;
  for (q->First(); !q->Eof(); q->Next()) {
    // ClearGrid has left one empty block at row 2, which takes the first record; only later
    // records need a new one.
    if (r > 2) AddGridRows();
    TKontr k;
    k.NAME = q->FieldByName(QStringLiteral("NAME")).AsString();
    k.INN = q->FieldByName(QStringLiteral("INN")).AsString();
    k.KPP = q->FieldByName(QStringLiteral("KPP")).AsString();
    g.SetCell(0, r, q->FieldByName(QStringLiteral("PROIZV_ID")).AsString());
    g.SetCell(1, r, KontrToText(k));
    for (const TDeclLayout::TCell& c : l.cells)
      g.SetCell(c.col, r + c.row, Fixed5Text(q->FieldByName(QString::fromLatin1(c.column)).AsLargeInt()));
    // Totals and the closing rest are not stored, so they are worked out once the block's cells
    // are filled.
    CalcBlock(r);
    r += 2;
  }
  // AddGridRows moved the focus to each added block; this brings it back to the first.
  g.FocusCell(1, 2);
}

// Covers all subdivisions and codes of the declaration. A row goes only when every stored column
// is 0 or NULL, so in form 11 a row with nothing but p21 stays.
void TDeclForm::DeleteEmptyRows() {
  QStringList zero;
  for (const QString& c : Layout().Stored()) zero << QStringLiteral("IFNULL(%1,0)=0").arg(c);
  dm->ExecSQLFmt(QStringLiteral("DELETE FROM %1 WHERE DECL=%s AND %2").arg(GetTable1Name(), zero.join(" AND ")), {Id},
                 false);
}

// ---------------------------------------------------------------------------
// Section 2

void TDeclForm::LoadTable2() {
  if (!Table2Grid) throw Exception(QStringLiteral("Не задана таблица накладной"));
  const TDeclLayout& l = Layout();
  TDeclGrid& g = *Table2Grid;
  ClearGrid(g);
  // Without a current invoice the grid stays empty, but the licence list still has to follow the
  // supplier, so it is refreshed on this path too.
  if (PostavIndex < 0 || InvoiceIndex < 0) {
    LoadPostavLicences();
    return;
  }
  QList<SqlArg> args;
  const QString where = InvoiceWhere(GetCurrentPostav().Id, GetCurrentInvoice(), args, QStringLiteral("t."));
  TQueryPtr q = dm->OpenSQLFmt(
      QStringLiteral("SELECT t.PROIZV AS ID, PROIZV.NAME AS NAME, PROIZV.INN AS INN, PROIZV.KPP AS KPP, %1 "
                     "t.CODE AS CODE, t.GTD AS GTD, t.VOLUME AS VOLUME FROM %2 t "
                     "INNER JOIN PROIZV ON t.PROIZV = PROIZV.ID %3 WHERE %4 "
                     "ORDER BY t.CODE, PROIZV.NAME, PROIZV.INN, PROIZV.KPP")
          .arg(l.licences ? QStringLiteral("t.LIC AS LIC, POSTAV_LIC.SER AS SER,") : QString(), GetTable2Name(),
               l.licences ? QStringLiteral("LEFT JOIN POSTAV_LIC ON t.LIC = POSTAV_LIC.ID") : QString(), where),
      args);
  for (q->First(); !q->Eof(); q->Next()) {
    // Taken once before the first write. The loop sets no row count, so it relies on SetCell to
    // extend the grid.
    const int row = g.RowCount();
    TKontr k;
    dm->ReadKontr(*q, k);
    g.SetCell(0, row, q->FieldByName(QStringLiteral("CODE")).AsString());
    g.SetCell(1, row, KontrToText(k));
    g.SetCell(2, row, Fixed5Text(q->FieldByName(QStringLiteral("VOLUME")).AsLargeInt()));
    g.SetCell(3, row, q->FieldByName(QStringLiteral("GTD")).AsString());
    // Column 1 holds only the producer's text; SaveTable2 takes the id from here.
    g.SetCell(l.lineProizvCol, row, k.ID);
    if (l.licences) {
      // Column 4 shows the licence series, while column 6 keeps the id that LineLicence reads
      // back.
      g.SetCell(4, row, q->FieldByName(QStringLiteral("SER")).AsString());
      g.SetCell(6, row, q->FieldByName(QStringLiteral("LIC")).AsString());
    }
  }
  LoadPostavLicences();
}

// Keeps PostavLicIds and the pick list of column 4 in step: entry i of one belongs to entry i of
// the other. Both are emptied when no supplier is chosen.
void TDecl_11::LoadPostavLicences() {
  PostavLicIds.Clear();
  QStringList sers;
  if (PostavIndex < 0) {
    Table2Grid->SetPickList(4, sers);
    return;
  }
  // Any overlap with the period is enough: for January to March, a licence that ended on 5 January
  // is still offered.
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM POSTAV_LIC WHERE POSTAV=%s AND END>=%d AND BEGIN<=%d"),
                               {GetCurrentPostav().Id, PeriodStartUnix(), PeriodEndUnix()});
  for (q->First(); !q->Eof(); q->Next()) {
    PostavLicIds.Add(q->FieldByName(QStringLiteral("ID")).AsString());
    sers << q->FieldByName(QStringLiteral("SER")).AsString();
  }
  Table2Grid->SetPickList(4, sers);
}

// Prefers the licence id kept in the line and otherwise takes the first one loaded for the
// supplier, without writing it into the grid. LoadPostavLicences must have run for the current
// supplier before. False makes SaveTable2 refuse the whole invoice.
bool TDecl_11::LineLicence(int row, QString& licId) {
  licId = Table2Grid->Cell(6, row);
  if (!licId.isEmpty()) return true;
  if (PostavLicIds.IsEmpty()) {
    ShowMsg(QStringLiteral("Нет действующей лицензии у поставщика!"));
    return false;
  }
  licId = PostavLicIds.Get(0);
  return true;
}

// Inserts the grid's lines for the current invoice and returns their total. After -1 the lines
// before the refused one have already been inserted, so the caller must run this in a unit it can
// roll back, together with removing the old lines.
TFixed5 TDeclForm::SaveTable2(const QString& podrId) {
  if (!Table2Grid) throw Exception(QStringLiteral("Не задана таблица накладной"));
  const TDeclLayout& l = Layout();
  const TDeclGrid& g = *Table2Grid;
  TPostav& postav = GetCurrentPostav();
  TInvoice invoice = GetCurrentInvoice();
  // An empty grid is a valid invoice with volume 0, not a refusal.
  if (IsGridEmpty(g)) {
    invoice.Volume = 0;
    SetCurrentInvoice(invoice);
    return 0;
  }
  const bool returns = WithReturns();
  // Form 11 lines carry the licence, forms 7 and 8 the return flag.
  QString extraCol, extraArg;
  // The extra column, its placeholder and its value are each put last and chosen in the same
  // order, licence before return flag; a change to one needs the other two.
  if (l.licences) {
    extraCol = QStringLiteral(", LIC");
    extraArg = QStringLiteral(", %s");
  } else if (returns) {
    extraCol = QStringLiteral(", VOZVRAT");
    extraArg = QStringLiteral(", %d");
  }
  const QString sql = QStringLiteral("INSERT INTO %1 (DECL, PODR, CODE, PROIZV, POSTAV, DATE_ZAK, TTN, GTD, VOLUME%2) "
                                     "VALUES (%s, %s, %s, %s, %s, %d, %s, %s, %d%3)")
                          .arg(GetTable2Name(), extraCol, extraArg);
  TFixed5 total = 0;
  for (int row = 1; row < g.RowCount(); ++row) {
    const QString code = g.Cell(0, row);
    const QString volumeText = g.Cell(2, row);
    const TFixed5 volume = Fixed5FromText(volumeText);
    const QString proizv = g.Cell(l.lineProizvCol, row);
    // A blank line is no line, whatever the supplier's licences.
    if (code.isEmpty() && volumeText.isEmpty() && proizv.isEmpty()) continue;
    total += volume;
    QString licId;
    if (!LineLicence(row, licId)) return -1;
    // A volume that is no number also reads as 0 and is refused here. Row 0 is the title, so the
    // reported number counts the lines from 1.
    if (!l.lineCodeOk(code) || volume == 0 || proizv.isEmpty()) {
      ShowMsg(QStringLiteral("Неверно заполнена строка ") + QString::number(row));
      return -1;
    }
    QList<SqlArg> args{Id,          NullIfEmptyLower(podrId), code,          proizv, postav.Id, invoice.DateZak,
                       invoice.Ttn, g.Cell(3, row),           volume};
    if (l.licences)
      args << NullIfEmptyLower(licId);
    else if (returns)
      args << (invoice.Vozvrat ? 1 : 0);
    dm->ExecSQLFmt(sql, args, false);
  }
  // Set only after all lines have passed, so a refused save leaves the invoice in memory with its
  // old volume.
  invoice.Volume = total;
  SetCurrentInvoice(invoice);
  return total;
}

// ---------------------------------------------------------------------------
// Purchases from section 2

void TDeclForm::Recalc() {
  if (ReadOnly || Id.isEmpty()) return;
  // Works only while the declaration is marked for it; the mark is cleared at the end of the same
  // unit.
  if (dm->GetFirstValueFmt(QStringLiteral("SELECT RECALC FROM DECL WHERE ID=%s"), {Id}, QString()) != "1") return;
  const TDeclLayout& l = Layout();
  const QString supply = l.returns ? QStringLiteral("IFNULL(t.vozvrat,0)<>1 AND ") : QString();
  // A supplier with vid 1 counts as the producer only if its INN equals that of the line's
  // producer; with another INN the volume goes to the wholesalers. IFNULL turns an unknown INN
  // into "not equal", since NOT NULL would drop the line from both sums.
  const QString producer = QStringLiteral("(s.vid=1 AND IFNULL(s.inn=p.inn,0))");
  const QString t1 = GetTable1Name();
  TUnitOfWork uow;
  TQueryPtr groups = dm->OpenSQLFmt(
      QStringLiteral("SELECT t.podr, t.code, t.proizv, "
                     "IFNULL(SUM(CASE WHEN %1%2 THEN t.volume ELSE 0 END),0), "
                     "IFNULL(SUM(CASE WHEN %1s.vid<>2 AND NOT %2 THEN t.volume ELSE 0 END),0), "
                     "IFNULL(SUM(CASE WHEN %1s.vid=2 THEN t.volume ELSE 0 END),0), "
                     "IFNULL(SUM(CASE WHEN %3 THEN t.volume ELSE 0 END),0) "
                     "FROM %4 t LEFT JOIN postav s ON s.id=t.postav LEFT JOIN proizv p ON p.id=t.proizv "
                     "WHERE t.decl=%s GROUP BY t.podr, t.code, t.proizv ORDER BY t.podr, t.code, t.proizv")
          .arg(supply, producer, l.returns ? QStringLiteral("t.vozvrat=1") : QStringLiteral("0"), GetTable2Name()),
      {Id});
  const QStringList cols = l.Recalculated();
  QStringList sets;
  for (const QString& c : cols) sets << c + QStringLiteral("=?");
  QStringList zeros;
  // The sums are bound in the order of Recalculated(), while the placeholders follow Stored(). The
  // recalculated columns must therefore stand in cells in that same order, as p7, p8, p9 do here.
  for (const QString& c : l.Stored()) zeros << (cols.contains(c) ? QStringLiteral("?") : QStringLiteral("0"));
  // IS matches NULL with NULL, so groups without a subdivision are found; with = they would get a
  // second row instead.
  TPreparedSQL find(*dm, QStringLiteral("SELECT id FROM %1 WHERE decl=? AND podr IS ? AND code IS ? AND proizv IS ? "
                                        "ORDER BY id")
                             .arg(t1));
  TPreparedSQL update(*dm, QStringLiteral("UPDATE %1 SET %2 WHERE id=?").arg(t1, sets.join(", ")));
  QStringList stored = l.Stored();
  QString insertCols;
  for (const QString& c : stored) insertCols += QStringLiteral(", ") + c;
  TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO %1 (decl, podr, code, proizv%2) VALUES (?, ?, ?, ?, %3)")
                               .arg(t1, insertCols, zeros.join(", ")));
  const QVariant decl = Id.toLongLong();
  for (groups->First(); !groups->Eof(); groups->Next()) {
    const QVariant podr = groups->Field(0).Value(), code = groups->Field(1).Value(), proizv = groups->Field(2).Value();
    const qint64 prod = groups->Field(3).AsLargeInt(), whole = groups->Field(4).AsLargeInt(),
                 imp = groups->Field(5).AsLargeInt(), ret = groups->Field(6).AsLargeInt();
    // A form without an import column shows imports under wholesalers: 300000 and 200000 are
    // stored as 500000, that is 5 dal.
    QList<QVariant> sums{prod, l.import ? whole : whole + imp};
    if (l.import) sums << imp;
    if (l.returns) sums << ret;
    find.Open({decl, podr, code, proizv});
    QList<qint64> ids;
    while (find.Next()) ids << find.Value(0).toLongLong();
    if (ids.isEmpty()) {
      insert.Exec(QList<QVariant>{decl, podr, code, proizv} + sums);
      continue;
    }
    // When a group has several rows, the one with the lowest id takes the sums and the rest get 0,
    // so the group's total is counted once. Their other columns are not touched.
    for (int i = 0; i < ids.size(); ++i) {
      QList<QVariant> v = i == 0 ? sums : QList<QVariant>(sums.size(), qint64(0));
      update.Exec(v << ids[i]);
    }
  }
  QStringList nonZero, zeroSets;
  for (const QString& c : cols) {
    nonZero << QStringLiteral("IFNULL(%1,0)<>0").arg(c);
    zeroSets << c + QStringLiteral("=0");
  }
  // Clears purchases in rows whose group has no section 2 lines left; the loop above cannot reach
  // them, as it follows only existing lines.
  dm->ExecSQLFmt(QStringLiteral("UPDATE %1 SET %2 WHERE decl=%s AND (%3) AND NOT EXISTS (SELECT 1 FROM %4 x "
                                "WHERE x.decl=%1.decl AND x.podr IS %1.podr AND x.code IS %1.code "
                                "AND x.proizv IS %1.proizv)")
                     .arg(t1, zeroSets.join(", "), nonZero.join(" OR "), GetTable2Name()),
                 {Id}, false);
  // Has to come after the clearing, which is what leaves rows with purchases alone empty.
  DeleteEmptyRows();
  // Reached only if all steps before it succeeded, so after an error the mark stays and the next
  // call tries again.
  dm->ExecSQLFmt(QStringLiteral("UPDATE DECL SET RECALC=0 WHERE ID=%s"), {Id}, false);
  uow.Commit();
}

// ---------------------------------------------------------------------------
// Opening rests

bool TDeclForm::FindPrevious(QString& id, int& korr, const TDeclLayout*& layout) const {
  const TDeclLayout& prev = PreviousLayout();
  // Of several corrections for that period the highest korr is taken. The form may differ from
  // this one, so its layout is handed back for reading the table.
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT id, korr FROM decl WHERE org=%s AND tip=%s AND period=%d "
                                              "ORDER BY korr DESC LIMIT 1"),
                               {Org.ID, QString::fromLatin1(prev.tip), PrevPeriod(Period)});
  if (q->IsEmpty()) return false;
  id = q->Field(0).AsString();
  korr = q->Field(1).AsInteger();
  layout = &prev;
  return true;
}

// Returns the korr of the declaration the rests came from, or -1 when this one is unsaved or no
// earlier one is found. Mode 1 changes opening rests only; any other mode also adjusts sales or
// other receipts so that each closing rest stays as it was.
int TDeclForm::FillOpeningRests(int mode) {
  QString prevId;
  int prevKorr = -1;
  const TDeclLayout* prev = nullptr;
  if (Id.isEmpty() || !FindPrevious(prevId, prevKorr, prev)) return -1;
  const TDeclLayout& l = Layout();
  const QString t1 = GetTable1Name();
  TUnitOfWork uow;
  // The previous declaration's closing rest per group.
  TQueryPtr rests = dm->OpenSQLFmt(QStringLiteral("SELECT podr, code, proizv, SUM(%1) FROM %2 WHERE decl=%s "
                                                  "GROUP BY podr, code, proizv ORDER BY podr, code, proizv")
                                       .arg(prev->ClosingSql(), QString::fromLatin1(prev->table1)),
                                   {prevId});
  // NULL becomes "-", so a group without a subdivision has a key like "-|200|17" and is matched
  // between the two declarations.
  auto key = [](const QVariant& podr, const QVariant& code, const QVariant& proizv) {
    return QStringLiteral("%1|%2|%3").arg(podr.isNull() ? "-" : podr.toString(), code.isNull() ? "-" : code.toString(),
                                          proizv.isNull() ? "-" : proizv.toString());
  };
  QHash<QString, qint64> restOf;
  for (rests->First(); !rests->Eof(); rests->Next())
    restOf.insert(key(rests->Field(0).Value(), rests->Field(1).Value(), rests->Field(2).Value()),
                  rests->Field(3).AsLargeInt());
  TPreparedSQL insert(*dm, l.InsertRestRowSql());
  auto insertRow = [&](const QVariant& podr, const QVariant& code, const QVariant& proizv, qint64 p6, qint64 sales,
                       qint64 other) { insert.Exec({Id.toLongLong(), podr, code, proizv, p6, sales, other}); };
  // Groups that already have a row in this declaration; the last loop adds only the others.
  QSet<QString> present;
  TQueryPtr rows = dm->OpenSQLFmt(QStringLiteral("SELECT id, podr, code, proizv, IFNULL(p6,0), IFNULL(%1,0), "
                                                 "IFNULL(%2,0) FROM %3 WHERE decl=%s ORDER BY podr, code, proizv, id")
                                      .arg(QString::fromLatin1(l.sales), QString::fromLatin1(l.otherReceipts), t1),
                                  {Id});
  if (mode == 1) {
    // Puts every row at 0 first, so that the loop needs to write only the first row of each group.
    dm->ExecSQLFmt(QStringLiteral("UPDATE %1 SET p6=0 WHERE decl=%s").arg(t1), {Id}, false);
    TPreparedSQL setRest(*dm, QStringLiteral("UPDATE %1 SET p6=? WHERE id=?").arg(t1));
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const QString k = key(rows->Field(1).Value(), rows->Field(2).Value(), rows->Field(3).Value());
      if (present.contains(k)) continue;  // further rows of a group keep 0
      present.insert(k);
      setRest.Exec({restOf.value(k, 0), rows->Field(0).AsLargeInt()});
    }
  } else {
    TPreparedSQL setRow(*dm, QStringLiteral("UPDATE %1 SET p6=?, %2=?, %3=? WHERE id=?")
                                 .arg(t1, QString::fromLatin1(l.otherReceipts), QString::fromLatin1(l.sales)));
    for (rows->First(); !rows->Eof(); rows->Next()) {
      const QString k = key(rows->Field(1).Value(), rows->Field(2).Value(), rows->Field(3).Value());
      // A group's rest opens its first row; further rows open at 0.
      const qint64 rest = present.contains(k) ? 0 : restOf.value(k, 0);
      // Must follow the lookup above; added earlier, the key would make the group's first row open
      // at 0 too.
      present.insert(k);
      const qint64 p6 = rows->Field(4).AsLargeInt();
      if (rest == p6) continue;
      // The change of the opening rest goes into sales. With p6 100, sales 20 and a new rest of
      // 40, sales would be -40, so they become 0 and other receipts grow by 40; 100 - 20 and 40 +
      // 40 both give 80.
      qint64 sales = rest + rows->Field(5).AsLargeInt() - p6;
      qint64 other = rows->Field(6).AsLargeInt();
      if (sales < 0) {
        other -= sales;
        sales = 0;
      }
      setRow.Exec({rest, other, sales, rows->Field(0).AsLargeInt()});
    }
  }
  // Groups found only in the previous declaration get a new row. Outside mode 1 it is balanced to
  // close at 0: a rest of 50 is paired with sales of 50, a rest of -30 with other receipts of 30.
  for (rests->First(); !rests->Eof(); rests->Next()) {
    const QVariant podr = rests->Field(0).Value(), code = rests->Field(1).Value(), proizv = rests->Field(2).Value();
    if (present.contains(key(podr, code, proizv))) continue;
    const qint64 rest = rests->Field(3).AsLargeInt();
    if (mode == 1)
      insertRow(podr, code, proizv, rest, 0, 0);
    else if (rest != 0)
      insertRow(podr, code, proizv, rest, rest > 0 ? rest : 0, rest > 0 ? 0 : -rest);
  }
  // Also removes the rows that mode 1 has just inserted with a zero rest.
  DeleteEmptyRows();
  uow.Commit();
  return prevKorr;
}
