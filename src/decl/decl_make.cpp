// Making declarations (forms 11, 12, 7 and 8) from the quarter's primary
// documents, and adjusting one so that its closing rests equal the stock.
//
// A document belongs to the quarter when it is dated from the first day's
// start up to (not including) the next quarter's first day; the stock at the
// quarter's end is the ledger's snapshot dated the last day, which counts
// that whole day. Quantities become fixed five as amount × litres / 10 dal,
// summed in SQL and rounded once.
#include <sqlite3.h>

#include "core/datamodule.h"
#include "core/misc.h"
#include "core/misc_codes.h"
#include "core/misc_dates.h"
#include "core/ref_codes.h"
#include "core/settings.h"
#include "decl/decl_7_8.h"
#include "decl/decl_make.h"
#include "refbooks/rests.h"

namespace {

constexpr qint64 kDay = 86400;

// "200,210" → "'200','210'": kind codes are texts in goods.vid.
QString CodeInList(const QString& codes) {
  // The quotes matter because SQLite does not treat the text '200' and the number 200 as equal
  // without a column affinity to convert them.
  QStringList out;
  for (const QString& c : codes.split(QLatin1Char(','), Qt::SkipEmptyParts))
    out << QLatin1Char('\'') + c.trimmed() + QLatin1Char('\'');
  return out.join(QLatin1Char(','));
}

// Fixed five of a TOTAL of amount × litres.
QString Fixed5OfLitres(const QString& total) {
  // Litres × 10000 equals dal × 100000: 20 bottles of 0.5 l are 10 litres, giving 100000, or
  // 1.00000 dal. ROUND comes before CAST because CAST cuts the fraction off: 3 × 0.7 can fall just
  // below 2.1 in floating point and would end as 20999 instead of 21000. IFNULL gives 0 for a
  // group that has no such movement.
  return QStringLiteral("CAST(ROUND(IFNULL(%1,0)*10000) AS INTEGER)").arg(total);
}

// Group keys without NULLs, so that the CTEs' rows of a group meet.
const char* const kKeyCols = "IFNULL(podr,-1) AS pk, IFNULL(code,'') AS ck, IFNULL(proizv,-1) AS fk";
// Undoes kKeyCols on the way out, so the stored rows have NULL again where the documents or goods
// had none. An id of -1 or an empty code would also come out as NULL.
const char* const kKeyOut = "NULLIF(k.pk,-1), NULLIF(k.ck,''), NULLIF(k.fk,-1)";

// The CTE "k": every group of the per-group CTEs (each with one row a group)
// with their columns side by side, NULL where a CTE lacks the group. One
// sorted pass over them all: joining the CTEs, which have no index, rescans
// one for each group of the other.
QString GroupsCte(const QList<QPair<QString, QStringList>>& ctes) {
  // For pr with rest and sr with saldo, the parts are "pk, ck, fk, rest, NULL AS saldo" from pr
  // and "pk, ck, fk, NULL AS rest, saldo" from sr. UNION ALL matches columns by position, so each
  // part lists them in the same order. Column names must differ between the CTEs.
  QStringList all, parts;
  for (const auto& c : ctes) all += c.second;
  for (const auto& c : ctes) {
    QStringList cols{QStringLiteral("pk"), QStringLiteral("ck"), QStringLiteral("fk")};
    for (const QString& col : all) cols << (c.second.contains(col) ? col : QStringLiteral("NULL AS ") + col);
    parts << QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + c.first;
  }
  QStringList out;
  // MAX skips NULL and so picks the one value a group has in this column: rows (100, NULL) and
  // (NULL, 70) become (100, 70). Were a CTE to give two rows for a group, the larger would win and
  // they would not be added.
  for (const QString& col : all) out << QStringLiteral("MAX(%1) AS %1").arg(col);
  return QStringLiteral("k AS (SELECT pk, ck, fk, %1 FROM (%2) GROUP BY pk, ck, fk)")
      .arg(out.join(QStringLiteral(", ")), parts.join(QStringLiteral(" UNION ALL ")));
}

// The CTE "pr": a declaration's closing rests per group.
QString PrevRestsCte(const TDeclLayout& l) {
  // The %s stays in the text for the declaration's id, which the caller passes at the place this
  // CTE has in the whole statement. The sum is already in fixed five and needs no rounding.
  return QStringLiteral("pr AS MATERIALIZED (SELECT %1, SUM(%2) AS rest FROM %3 WHERE decl=%s GROUP BY 1,2,3)")
      .arg(QString::fromLatin1(kKeyCols), l.ClosingSql(), QString::fromLatin1(l.table1));
}

// The CTE "sr": the organisation's stock at the day in fixed five per
// group. Where checkpoints stand on the day, they are the rest (summed);
// otherwise the snapshot.
QString StockCte(const QString& codeIn) {
  // Takes two values, the organisation and the day. Rows with a doc are the checkpoints: a
  // snapshot of 10 beside checkpoints of 4 and 3 gives 7, and without checkpoints the 10 stands.
  // Goods outside codeIn drop out here, so stock of other kinds never reaches a declaration.
  return QStringLiteral(
             "st AS MATERIALIZED (SELECT r.podr AS podr, r.goods AS goods, CASE WHEN COUNT(r.doc)>0 "
             "THEN TOTAL(CASE WHEN r.doc IS NOT NULL THEN r.amount END) ELSE MAX(r.amount) END AS amt "
             "FROM rests r WHERE r.org=%s AND r.date=%d GROUP BY r.podr, r.goods), "
             "sr AS MATERIALIZED (SELECT IFNULL(st.podr,-1) AS pk, IFNULL(g.vid,'') AS ck, IFNULL(g.proizv,-1) AS fk, "
             "%1 AS saldo FROM st JOIN goods g ON g.id=st.goods WHERE g.vid IN (%2) GROUP BY 1,2,3)")
      .arg(Fixed5OfLitres(QStringLiteral("TOTAL(st.amt*g.volume)")), codeIn);
}

// Snapshots of the stock at the day for the organisation and each subdivision.
void SnapshotRests(const QString& org, qint64 day) {
  // StockCte only reads the rows of rests dated this day, so this has to run before a query that
  // uses it. The empty subdivision is the organisation's own call; the loop repeats it for each
  // subdivision.
  RecalcRests(org, QString(), day, QString());
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT id FROM podr WHERE org=%s"), {org});
  for (q->First(); !q->Eof(); q->Next()) RecalcRests(org, q->Field(0).AsString(), day, QString());
}

// The lines of the quarter's documents of the kinds: joins over d, t, g
// (and more joins), then the condition; its values are org, start, next.
QString DocLines(const QString& kinds, const QString& codeIn, const QString& joins = QString()) {
  // Each use of this text in a statement adds three placeholders, so org, start and next must be
  // passed again for each. The upper bound is exclusive so that documents timed during the last
  // day still count.
  return QStringLiteral("FROM doc d JOIN doc_table t ON t.doc=d.id JOIN goods g ON g.id=t.goods %1 "
                        "WHERE d.org=%s AND d.tip IN (%2) AND d.date>=%d AND d.date<%d AND g.vid IN (%3)")
      .arg(joins, kinds, codeIn);
}

}  // namespace

// Forms 11 and 12 read the same setting with opposite arguments, so that kind 260 falls into one
// form and not both. The adjusting functions below repeat these arguments; a declaration would be
// adjusted over other kinds than it was made from if only one place changed.
QString TDecl_11::KindCodes() const { return GetForm11KindCodes(!TSettings::GetBool(kSettingGoods260In12, false)); }
QString TDecl_7::KindCodes() const { return GetForm11KindCodesAll(); }
// Kind 260 goes to form 12 only when the setting moves it there; form 8 never declares it.
QString TDecl_12::KindCodes() const { return GetForm12KindCodes(TSettings::GetBool(kSettingGoods260In12, false)); }
QString TDecl_8::KindCodes() const { return GetForm12KindCodesNo260(); }

// The work is done after construction because it calls the virtual Layout() and KindCodes(), which
// would not reach the derived class from a base constructor. The bare constructor is protected,
// hence the plain new in place of make_unique.
std::unique_ptr<TDecl_11> TDecl_11::CreateFromDocuments(int period, const QString& orgId, int mode) {
  std::unique_ptr<TDecl_11> d(new TDecl_11(TBare{}));
  d->MakeFromDocuments(period, orgId, mode);
  return d;
}

std::unique_ptr<TDecl_7> TDecl_7::CreateFromDocuments(int period, const QString& orgId, int mode) {
  std::unique_ptr<TDecl_7> d(new TDecl_7(TBare{}));
  d->MakeFromDocuments(period, orgId, mode);
  return d;
}

std::unique_ptr<TDecl_12> TDecl_12::CreateFromDocuments(int period, const QString& orgId, int mode) {
  std::unique_ptr<TDecl_12> d(new TDecl_12(TBare{}));
  d->MakeFromDocuments(period, orgId, mode);
  return d;
}

std::unique_ptr<TDecl_8> TDecl_8::CreateFromDocuments(int period, const QString& orgId, int mode) {
  std::unique_ptr<TDecl_8> d(new TDecl_8(TBare{}));
  d->MakeFromDocuments(period, orgId, mode);
  return d;
}

// Builds the whole declaration in one unit of work: the header row, section 2 from the supply
// documents, section 1 by the mode, then subdivisions and licences, and last the recalculation.
// Section 2 comes before section 1 because the stock mode sums it. Every mode other than 1 takes
// the stock branch.
void TDeclForm::MakeFromDocuments(int period, const QString& orgId, int mode) {
  const TDeclLayout& l = Layout();
  const bool returns = WithReturns();
  const bool transfers = l.transfersIn != nullptr;
  const bool needsSupplier = MakingNeedsSupplier();
  const QString codeIn = CodeInList(KindCodes());
  // A bare object has no declaration behind it, so these members are filled first; the period
  // calls below take no argument of their own.
  Org.ID = orgId;
  Period = period;
  ReadOnly = false;
  const qint64 start = PeriodStartUnix();
  const qint64 endDay = PeriodEndUnix();
  // endDay is the start of the last day. For period 20211 that is 31 March, and next is 1 April.
  const qint64 next = endDay + kDay;
  const QString t1 = GetTable1Name(), t2 = GetTable2Name();
  TUnitOfWork uow;
  try {
    const QString maxKorr = dm->GetFirstValueFmt(
        QStringLiteral("SELECT MAX(korr) FROM decl WHERE org=%s AND tip=%s AND period=%d"), {orgId, FormTip(), period},
        QString());
    // The first declaration of a form and quarter gets 0; with 0 and 1 present the new one gets 2.
    // MAX over no rows is NULL, which arrives as the empty default.
    Korr = maxKorr.isEmpty() ? 0 : maxKorr.toInt() + 1;
    dm->BeginBatch();
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO decl (org, tip, korr, period, recalc) VALUES (%s, %s, %d, %d, 1)"),
                   {orgId, FormTip(), Korr, period}, false, &Id);
    // Set only by rows of section 1 or 2. The header, subdivisions and licences do not count,
    // since they can be written without a single matching document.
    bool made = false;

    // Section 2: supplies (forms 7 and 8: and returns) per invoice line
    // group. Where a supplier is required it is joined so that a purchase
    // without one is found, not lost; otherwise such a purchase is left out.
    const QString kinds = returns ? QStringLiteral("0,1") : QStringLiteral("0");
    // The left join keeps lines whose supplier id is NULL or matches no supplier, and both show up
    // as s.id IS NULL.
    const QString supplierJoin = QStringLiteral("LEFT JOIN postav s ON s.id=d.postav");
    if (needsSupplier) {
      // Fetches just the first offending line, which is enough to stop. Form 7 inherits the need
      // for a supplier but has no supplier licences, so only its suppliers are tested, on returns
      // as well as purchases.
      TQueryPtr bad = dm->OpenSQLFmt(
          QStringLiteral("SELECT d.ttn, d.date, s.id IS NULL %1 AND (s.id IS NULL%2) ORDER BY g.vid, d.date, d.id LIMIT 1")
              .arg(DocLines(kinds, codeIn, supplierJoin), l.licences ? QStringLiteral(" OR d.lic IS NULL") : QString()),
          {orgId, start, next});
      if (!bad->IsEmpty()) {
        // Field 2 is the s.id IS NULL test, so a purchase that lacks both is reported for its
        // supplier.
        const QString what = bad->Field(2).AsInteger() ? QStringLiteral("Не указан поставщик в закупке № ")
                                                       : QStringLiteral("Не указана лицензия в закупке № ");
        throw Exception(what + bad->Field(0).AsString() + QStringLiteral(" от ") +
                        UnixToDateText(bad->Field(1).AsLargeInt()));
      }
    }
    // Where a supplier is required, the check above has already stopped on lines without one and
    // no join is needed. Otherwise the inner join itself drops them.
    const QString lines = DocLines(kinds, codeIn, needsSupplier ? QString() : QStringLiteral("JOIN postav s ON s.id=d.postav"));
    const QString volume = Fixed5OfLitres(QStringLiteral("TOTAL(t.amount*g.volume)"));
    // A return goes into the same table with vozvrat 1 and the document's own number in place of
    // the invoice's. Lines that agree in every grouped field are added together; the document id
    // is not among these fields, so two documents with the same number, date and supplier merge
    // too. In all three inserts Id comes first in the values because the SELECT list precedes the
    // conditions.
    if (returns)
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (decl, podr, postav, vozvrat, date_zak, ttn, code, proizv, gtd, volume) "
                                    "SELECT %s, d.podr, d.postav, d.tip, d.date, CASE WHEN d.tip=0 THEN d.ttn ELSE d.num END, "
                                    "g.vid, g.proizv, t.gtd, %2 %3 "
                                    "GROUP BY d.podr, g.vid, g.proizv, d.postav, t.gtd, d.ttn, d.num, d.date, d.tip ORDER BY g.vid")
                         .arg(t2, volume, lines),
                     {Id, orgId, start, next}, false);
    else if (l.licences)
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (decl, podr, postav, lic, date_zak, ttn, code, proizv, gtd, volume) "
                                    "SELECT %s, d.podr, d.postav, d.lic, d.date, d.ttn, g.vid, g.proizv, t.gtd, %2 %3 "
                                    "GROUP BY d.podr, g.vid, g.proizv, d.postav, d.lic, t.gtd, d.ttn, d.date ORDER BY g.vid")
                         .arg(t2, volume, lines),
                     {Id, orgId, start, next}, false);
    else
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO %1 (decl, podr, postav, date_zak, ttn, code, proizv, gtd, volume) "
                                    "SELECT %s, d.podr, d.postav, d.date, d.ttn, g.vid, g.proizv, t.gtd, %2 %3 "
                                    "GROUP BY d.podr, g.vid, g.proizv, d.postav, t.gtd, d.ttn, d.date ORDER BY g.vid")
                         .arg(t2, volume, lines),
                     {Id, orgId, start, next}, false);
    // sqlite3_changes tells the rows of the latest insert, update or delete, so it must be read
    // before another statement writes.
    made = sqlite3_changes(dm->Handle()) > 0;

    // The previous quarter's closing rests open this one.
    QString prevId = QStringLiteral("-1");
    // These starting values describe the case without a previous declaration: id -1 selects no
    // closing rests and each opening rest becomes 0. prev must stay non-null, because both
    // branches below dereference it.
    int prevKorr = -1;
    const TDeclLayout* prev = &l;
    FindPrevious(prevId, prevKorr, prev);

    const QString keys = QString::fromLatin1(kKeyOut);
    if (mode == 1) {
      // Section 1 from the documents: each kind of movement into its column.
      // A transfer leaves the sending subdivision (kind 6) and enters the
      // receiving one (7); forms without transfer columns ignore transfers.
      const QString lit = QStringLiteral("t.amount*g.volume");
      // Kind 0, the purchases, is absent on purpose: they are in section 2, and taking them here
      // as well would give them a second source.
      const QString moved = transfers ? QStringLiteral("1,2,3,4,5,6") : QStringLiteral("1,2,3,4,5");
      // Reads the transfer documents a second time under the receiving subdivision, with 7 as a
      // kind that exists only in this query. A transfer of 10 from subdivision 3 to 5 gives (3,
      // kind 6, 10) and (5, kind 7, 10). The column names come from the first SELECT of the union.
      // This part brings three more placeholders.
      const QString received = transfers ? QStringLiteral(" UNION ALL SELECT d.podr_pol, g.vid, g.proizv, 7, %1 %2")
                                               .arg(lit, DocLines(QStringLiteral("6"), codeIn))
                                         : QString();
      // Turns one row per document line into one row per group with a column for each kind. The
      // sums stay in unrounded litres here; rounding each line first would let small errors add
      // up.
      const QString mv = QStringLiteral(
                             "mv AS MATERIALIZED (SELECT %1, TOTAL(CASE WHEN k=1 THEN q END) AS r1, "
                             "TOTAL(CASE WHEN k=2 THEN q END) AS r2, TOTAL(CASE WHEN k=3 THEN q END) AS r3, "
                             "TOTAL(CASE WHEN k=4 THEN q END) AS r4, TOTAL(CASE WHEN k=5 THEN q END) AS r5, "
                             "TOTAL(CASE WHEN k=6 THEN q END) AS r6, TOTAL(CASE WHEN k=7 THEN q END) AS r7 FROM ("
                             "SELECT d.podr AS podr, g.vid AS code, g.proizv AS proizv, d.tip AS k, %2 AS q %3%4) "
                             "GROUP BY 1,2,3)")
                             .arg(QString::fromLatin1(kKeyCols), lit, DocLines(moved, codeIn), received);
      // cols and vals run in parallel, so whatever is added to one must be added to the other at
      // the same place.
      QStringList cols{QStringLiteral("p6")}, vals{QStringLiteral("IFNULL(k.rest,0)")};
      auto put = [&](const char* col, const char* r) {
        // A null column means the form has no place for this movement, and it is left out of the
        // insert.
        if (!col) return;
        cols << QString::fromLatin1(col);
        vals << Fixed5OfLitres(QStringLiteral("k.") + QString::fromLatin1(r));
      };
      put(l.retToSuppliers, "r1");
      put(l.sales, "r2");
      put(l.retFromBuyers, "r3");
      put(l.otherReceipts, "r4");
      put(l.otherIssues, "r5");
      put(l.transfersOut, "r6");
      put(l.transfersIn, "r7");
      // The remaining stored columns, those for purchases among them, are written as 0 and not
      // left NULL.
      for (const QString& c : l.Stored())
        if (!cols.contains(c)) {
          cols << c;
          vals << QStringLiteral("0");
        }
      // Groups come from either side: goods with an opening rest of 500 and no movement still get
      // a row with p6 = 500, so their rest carries on into the next quarter.
      const QString k = GroupsCte(
          {{QStringLiteral("mv"), QStringLiteral("r1,r2,r3,r4,r5,r6,r7").split(QLatin1Char(','))},
           {QStringLiteral("pr"), {QStringLiteral("rest")}}});
      // The values follow the placeholders in the text: the movements' three (six with transfers),
      // the previous declaration in pr, then this declaration in the final SELECT. Unlike the
      // stock branch, this one also keeps groups without a producer.
      dm->ExecSQLFmt(QStringLiteral("WITH %1, %2, %3 INSERT INTO %4 (decl, podr, code, proizv, %5) "
                                    "SELECT %s, %6, %7 FROM k")
                         .arg(mv, PrevRestsCte(*prev), k, t1, cols.join(QStringLiteral(", ")), keys,
                              vals.join(QStringLiteral(", "))),
                     transfers ? QList<SqlArg>{orgId, start, next, orgId, start, next, prevId, Id}
                               : QList<SqlArg>{orgId, start, next, prevId, Id},
                     false);
      made = made || sqlite3_changes(dm->Handle()) > 0;
    } else {
      // Section 1 from the stock: the closing rests are the stock at the
      // quarter's end, sales or other receipts make up the difference.
      SnapshotRests(orgId, endDay);
      // Sums the section 2 rows inserted above, already in fixed five. With returns, vozvrat 1
      // goes to kred and anything else, NULL included, to deb; the other forms use the constants 1
      // and 0, so that all volume is deb.
      const QString s2 = QStringLiteral(
                             "s2 AS MATERIALIZED (SELECT %1, IFNULL(SUM(CASE WHEN %2 THEN volume ELSE 0 END),0) AS deb, "
                             "IFNULL(SUM(CASE WHEN %3 THEN volume ELSE 0 END),0) AS kred FROM %4 WHERE decl=%s GROUP BY 1,2,3)")
                             .arg(QString::fromLatin1(kKeyCols),
                                  returns ? QStringLiteral("IFNULL(vozvrat,0)<>1") : QStringLiteral("1"),
                                  returns ? QStringLiteral("vozvrat=1") : QStringLiteral("0"), t2);
      const QString k = GroupsCte({{QStringLiteral("pr"), {QStringLiteral("rest")}},
                                   {QStringLiteral("s2"), {QStringLiteral("deb"), QStringLiteral("kred")}},
                                   {QStringLiteral("sr"), {QStringLiteral("saldo")}}});
      // The values again follow the text: the previous declaration for pr, this one for s2, then
      // the organisation and day for the stock. Groups without a producer are left out.
      TQueryPtr groups = dm->OpenSQLFmt(
          QStringLiteral("WITH %1, %2, %3, %4 SELECT %5, IFNULL(k.rest,0), IFNULL(k.deb,0), IFNULL(k.kred,0), "
                         "IFNULL(k.saldo,0) FROM k WHERE k.fk<>-1 ORDER BY k.pk, k.ck, k.fk")
              .arg(PrevRestsCte(*prev), s2, StockCte(codeIn), k, keys),
          {prevId, Id, orgId, endDay});
      TPreparedSQL insert(*dm, l.InsertRestRowSql());
      const QVariant decl = Id.toLongLong();
      for (groups->First(); !groups->Eof(); groups->Next()) {
        const qint64 p6 = groups->Field(3).AsLargeInt(), debet = groups->Field(4).AsLargeInt(),
                     kredit = groups->Field(5).AsLargeInt(), saldo = groups->Field(6).AsLargeInt();
        // What must have left for the stock to come out right. Opening 100, supplies 50, returns
        // 10 and stock 60 give 80, written as sales. With stock 160 the result is -20, written as
        // other receipts of 20. A result of 0 still makes a row, with both at 0.
        const qint64 out = p6 + debet - kredit - saldo;
        // Supplies and returns went into the difference but are not written by this insert; the
        // closing rest equals the stock only once their columns are filled from section 2.
        insert.Exec({decl, groups->Field(0).Value(), groups->Field(1).Value(), groups->Field(2).Value(), p6,
                     out > 0 ? out : 0, out > 0 ? 0 : -out});
        made = true;
      }
    }

    // Rows of both sections can have a NULL subdivision, so the list gets a NULL entry beside the
    // organisation's subdivisions.
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO decl_podr (decl, podr) VALUES (%s, NULL)"), {Id}, false);
    dm->ExecSQLFmt(QStringLiteral("INSERT INTO decl_podr (decl, podr) SELECT %s, id FROM podr WHERE org=%s"),
                   {Id, orgId}, false);
    // Takes each licence that overlaps the quarter, not just those covering all of it: one that
    // ends on 15 February still counts for the first quarter.
    if (l.orgLicences)
      dm->ExecSQLFmt(QStringLiteral("INSERT INTO decl_lic (decl, lic) SELECT %s, id FROM lic WHERE org=%s "
                                    "AND begin<=%d AND end>=%d"),
                     {Id, orgId, endDay, start}, false);
    if (!made) {
      ShowMsg(QStringLiteral("Нет подходящих данных в первичных документах!"));
      Id.clear();
      return;  // the unit rolls everything back
    }
    // Runs before the commit, so that a failure in it also undoes the inserts.
    Recalc();
    uow.Commit();
  } catch (...) {
    // The row this id named is rolled back, so the object must not keep it.
    Id.clear();
    throw;
  }
}

namespace {

// Compares the closing rest of each group with the stock and moves the difference into sales or
// other receipts; the other columns keep their sums. Everything happens in one unit of work that
// is committed only if a group changed.
TAdjustResult AdjustToRests(const QString& declId, const TDeclLayout& l, const QString& codes) {
  TQueryPtr d = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM decl WHERE id=%s"), {declId});
  if (d->IsEmpty()) throw Exception(QStringLiteral("Не найдена декларация с id ") + declId);
  const QString org = d->FieldByName(QStringLiteral("org")).AsString();
  const qint64 endDay = DateToUnix(PeriodEndDate(d->FieldByName(QStringLiteral("period")).AsInteger()));
  const QString t1 = QString::fromLatin1(l.table1);
  const QStringList stored = l.Stored();
  // Positions within Stored(), which is also the column order of the select, the insert and the
  // sums below.
  const int salesAt = int(stored.indexOf(QString::fromLatin1(l.sales)));
  const int otherAt = int(stored.indexOf(QString::fromLatin1(l.otherReceipts)));

  TUnitOfWork uow;
  // Placed inside the unit, so a refusal or an unchanged declaration does not commit the work done
  // here either.
  SnapshotRests(org, endDay);
  // Returns only the groups that differ. A group missing on one side counts as 0 there, so stock
  // that was never declared and declared goods that are no longer in stock both appear. The code
  // and producer keep their '' and -1 for the tests below, while the subdivision is turned back
  // into NULL for the lookup.
  TQueryPtr groups = dm->OpenSQLFmt(
      QStringLiteral("WITH %1, %2, %3 SELECT NULLIF(k.pk,-1), k.ck, k.fk, IFNULL(k.rest,0), IFNULL(k.saldo,0) FROM k "
                     "WHERE IFNULL(k.rest,0)<>IFNULL(k.saldo,0) ORDER BY k.pk, k.ck, k.fk")
          .arg(PrevRestsCte(l), StockCte(CodeInList(codes)),
               GroupsCte({{QStringLiteral("pr"), {QStringLiteral("rest")}},
                          {QStringLiteral("sr"), {QStringLiteral("saldo")}}})),
      {declId, org, endDay});
  // IS matches a NULL subdivision, where = would find no rows. The code and producer can use =
  // because empty ones are refused before this runs.
  TPreparedSQL rows(*dm, QStringLiteral("SELECT id, %1 FROM %2 WHERE decl=? AND podr IS ? AND code=? AND proizv=? "
                                        "ORDER BY id")
                             .arg(stored.join(QStringLiteral(", ")), t1));
  QStringList marks(stored.size(), QStringLiteral("?"));
  TPreparedSQL insert(*dm, QStringLiteral("INSERT INTO %1 (decl, podr, code, proizv, %2) VALUES (?, ?, ?, ?, %3)")
                               .arg(t1, stored.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
  TPreparedSQL setRow(*dm, QStringLiteral("UPDATE %1 SET %2=?, %3=? WHERE id=?")
                               .arg(t1, QString::fromLatin1(l.sales), QString::fromLatin1(l.otherReceipts)));
  TPreparedSQL dropOthers(
      *dm, QStringLiteral("DELETE FROM %1 WHERE decl=? AND podr IS ? AND code=? AND proizv=? AND id<>?").arg(t1));
  const QVariant decl = declId.toLongLong();
  bool changed = false;
  for (groups->First(); !groups->Eof(); groups->Next()) {
    // A missing code whose closing rest is 0 does not get here, since it equals the absent stock,
    // and so it does not block the adjustment.
    if (groups->Field(1).AsString().isEmpty()) {
      ShowMsg(QStringLiteral("В декларации обнаружены незаполненные коды продукции. Корректировка невозможна!"));
      return TAdjustResult::Refused;  // the unit rolls back the groups changed so far
    }
    if (groups->Field(2).AsLargeInt() == -1) {
      ShowMsg(QStringLiteral("Обнаружены незаполненные значения производителей. Корректировка невозможна!"));
      return TAdjustResult::Refused;
    }
    const QVariant podr = groups->Field(0).Value(), code = groups->Field(1).Value(), proizv = groups->Field(2).Value();
    const qint64 sd = groups->Field(3).AsLargeInt(), sr = groups->Field(4).AsLargeInt();
    changed = true;
    QList<qint64> ids;
    QList<qint64> sums(stored.size(), 0);
    rows.Open({decl, podr, code, proizv});
    while (rows.Next()) {
      ids << rows.Value(0).toLongLong();
      // Value 0 is the row's id, so stored column i is read from i + 1.
      for (int i = 0; i < stored.size(); ++i) sums[i] += rows.Value(i + 1).toLongLong();
    }
    // The goods are in stock but not in section 1. Stock of 40 becomes other receipts of 40; a
    // negative stock of -15 becomes sales of 15, which makes the closing rest -15.
    if (ids.isEmpty()) {
      QList<QVariant> v{decl, podr, code, proizv};
      for (int i = 0; i < stored.size(); ++i)
        v << (i == otherAt && sr > 0 ? sr : i == salesAt && sr <= 0 ? -sr : 0);
      insert.Exec(v);
      continue;
    }
    // Sales take the difference first. With sales 30 and closing rest 100, a stock of 80 gives
    // sales of 50.
    qint64 sales = sums[salesAt] + sd - sr;
    qint64 other = sums[otherAt];
    if (sales <= 0) {
      // Sales cannot go below 0, so the remainder goes to other receipts. With sales 30, closing
      // rest 100 and stock 150 the line above gives -20: sales become 0 and other receipts grow by
      // 20, which together raise the rest by 50.
      other -= sales;
      sales = 0;
    }
    // A single row keeps its id and has only these two columns changed.
    if (ids.size() == 1) {
      setRow.Exec({sales, other, ids.first()});
      continue;
    }
    // Several rows of a group become one holding their sums.
    sums[salesAt] = sales;
    sums[otherAt] = other;
    QList<QVariant> v{decl, podr, code, proizv};
    for (qint64 s : sums) v << s;
    insert.Exec(v);
    // Read straight after the insert, because the delete spares only this id and removes the rows
    // whose sums the new one now holds.
    const qint64 newId = dm->GetLastInsertId().toLongLong();
    dropOthers.Exec({decl, podr, code, proizv, newId});
  }
  // Leaving without a commit drops the snapshots made above as well.
  if (!changed) return TAdjustResult::NothingToChange;
  uow.Commit();
  return TAdjustResult::Changed;
}

}  // namespace

TAdjustResult AdjustDecl11ToRests(const QString& declId) {
  return AdjustToRests(declId, Form11Layout(), GetForm11KindCodes(!TSettings::GetBool(kSettingGoods260In12, false)));
}

TAdjustResult AdjustDecl7ToRests(const QString& declId) {
  return AdjustToRests(declId, Form7Layout(), GetForm11KindCodesAll());
}

TAdjustResult AdjustDecl12ToRests(const QString& declId) {
  return AdjustToRests(declId, Form12Layout(), GetForm12KindCodes(TSettings::GetBool(kSettingGoods260In12, false)));
}

TAdjustResult AdjustDecl8ToRests(const QString& declId) {
  return AdjustToRests(declId, Form8Layout(), GetForm12KindCodesNo260());
}

namespace {

// The rows of a check over the quarter's documents: its values are org,
// start, next (the next quarter's first day).
TQueryPtr OpenCheck(const QString& sql, const QString& orgId, int period) {
  // The check's SQL must have its placeholders in the order organisation, start, next, with no
  // others.
  const qint64 start = DateToUnix(PeriodStartDate(period));
  const qint64 next = DateToUnix(PeriodEndDate(period)) + kDay;
  return dm->OpenSQLFmt(sql, {orgId, start, next});
}

// num and date are field positions in the check's query, so they must be changed along with its
// SELECT list.
QString OfDoc(const TQueryPtr& q, int num, int date) {
  return q->Field(num).AsString() + QStringLiteral(" от ") + UnixToDateText(q->Field(date).AsLargeInt());
}

}  // namespace

// EXISTS lists a purchase once however many matching lines it has. One that lacks both supplier
// and invoice number gives two messages.
QStringList CheckMakePurchases(const QString& orgId, int period) {
  // A NULL invoice number is as missing as an empty one.
  TQueryPtr q = OpenCheck(
      QStringLiteral("SELECT DISTINCT d.date, d.postav, d.num, d.ttn FROM doc d WHERE d.org=%s AND d.tip=0 "
                     "AND d.date>=%d AND d.date<%d AND (IFNULL(d.ttn,'')='' OR d.postav IS NULL) AND EXISTS ("
                     "SELECT 1 FROM doc_table t JOIN goods g ON g.id=t.goods WHERE t.doc=d.id AND g.vid IN (%1)) "
                     "ORDER BY d.date, d.num")
          .arg(CodeInList(GetAllKindCodes())),
      orgId, period);
  QStringList out;
  for (q->First(); !q->Eof(); q->Next()) {
    if (q->Field(1).AsString().isEmpty()) out << QStringLiteral("Не указан поставщик в закупке № ") + OfDoc(q, 2, 0);
    if (q->Field(3).AsString().isEmpty()) out << QStringLiteral("Не указан номер ТТН в закупке № ") + OfDoc(q, 2, 0);
  }
  return out;
}

// Covers documents of every kind, not just purchases. Both gaps distort a declaration: without a
// volume the goods add nothing to the sums, and without a producer the stock mode leaves them out.
QStringList CheckMakeGoods(const QString& orgId, int period) {
  TQueryPtr q = OpenCheck(
      QStringLiteral("SELECT DISTINCT g.name, g.proizv, g.volume FROM doc d JOIN doc_table t ON t.doc=d.id "
                     "JOIN goods g ON g.id=t.goods WHERE d.org=%s AND d.date>=%d AND d.date<%d AND g.vid IN (%1) "
                     "AND (g.proizv IS NULL OR IFNULL(g.volume,0)=0) ORDER BY g.name")
          .arg(CodeInList(GetAllKindCodes())),
      orgId, period);
  QStringList out;
  for (q->First(); !q->Eof(); q->Next()) {
    const QString name = q->Field(0).AsString();
    if (q->Field(1).AsString().isEmpty()) out << QStringLiteral("Не указан производитель товара ") + name;
    if (q->Field(2).AsFloat() == 0) out << QStringLiteral("Не указан объем товара ") + name;
  }
  return out;
}

// Purchases without a supplier fall out of the join; CheckMakePurchases reports those. Suppliers
// with a nonzero inostr are not checked, and NULL counts as 0.
QStringList CheckMakeSuppliers(const QString& orgId, int period) {
  TQueryPtr q = OpenCheck(
      QStringLiteral("SELECT DISTINCT s.name, s.inn, s.kpp, s.vid FROM doc d JOIN postav s ON s.id=d.postav "
                     "WHERE d.org=%s AND d.tip=0 AND d.date>=%d AND d.date<%d AND IFNULL(s.inostr,0)=0 AND EXISTS ("
                     "SELECT 1 FROM doc_table t JOIN goods g ON g.id=t.goods WHERE t.doc=d.id AND g.vid IN (%1)) "
                     "ORDER BY s.name")
          .arg(CodeInList(GetAllKindCodes())),
      orgId, period);
  QStringList out;
  for (q->First(); !q->Eof(); q->Next()) {
    const QString name = q->Field(0).AsString(), inn = q->Field(1).AsString();
    // Gives at most one message per supplier. The INN is tested first because the KPP test takes
    // it as an argument.
    if (!IsValidINN(inn))
      out << QStringLiteral("Неверный ИНН поставщика ") + name;
    else if (!IsValidKPP(q->Field(2).AsString(), inn))
      out << QStringLiteral("Неверный КПП поставщика ") + name;
    else if (q->Field(3).AsString().isEmpty())
      out << QStringLiteral("Не выбран вид поставщика ") + name;
  }
  return out;
}

// NOT EXISTS finds both an empty licence and an id that is no longer in postav_lic, while
// MakeFromDocuments stops only on an empty one. The kind codes do not depend on the setting for
// kind 260.
QStringList CheckMakeLicences(const QString& orgId, int period) {
  TQueryPtr q = OpenCheck(
      QStringLiteral("SELECT DISTINCT d.num, d.date FROM doc d WHERE d.org=%s AND d.tip=0 AND d.date>=%d "
                     "AND d.date<%d AND NOT EXISTS (SELECT 1 FROM postav_lic l WHERE l.id=d.lic) AND EXISTS ("
                     "SELECT 1 FROM doc_table t JOIN goods g ON g.id=t.goods WHERE t.doc=d.id AND g.vid IN (%1)) "
                     "ORDER BY d.date, d.num")
          .arg(CodeInList(GetForm11KindCodes(true))),
      orgId, period);
  QStringList out;
  for (q->First(); !q->Eof(); q->Next())
    out << QStringLiteral("Не указана лицензия поставщика в закупке № ") + OfDoc(q, 0, 1);
  return out;
}
