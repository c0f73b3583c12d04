/*
 * Turns stored marks and their links into report grids. One select of held marks, run by
 * HeldMarks, feeds both the rests report, which folds its ordered rows into product, registration
 * and mark levels, and HeldMarkForm2Ids, whose ids QueueMarkRestQueries puts on the transport
 * module's queue. The movements and receipt reports run selects of their own. The grids grow
 * through TMarkReport::AddRow, so a report sets Columns before it adds its first row, and cells
 * are reached by row index.
 */
#include "egais/marks/mark_reports.h"

#include <QSet>
#include <QVariant>
#include <algorithm>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "egais/egais_refs.h"
#include "utm/utm_int.h"
#include "utm/utm_marks.h"

namespace {

// An empty podr is bound as NULL, which the select's "t.podr IS ?6" matches to waybills without a
// subdivision; with "=" NULL would match nothing.
QVariant PodrArg(const QString& podr) { return podr.isEmpty() ? QVariant() : QVariant(podr.toLongLong()); }

// The held marks of an organisation's waybills; ?1/?3 switch the alccode
// and form-2 filters off. The waybill is the one that brought the form-2
// registration, so a registration without a known waybill never shows.
const char kHeldMarks[] =
    "SELECT t.sender, t.num, t.date, f.alccode, f.f2, n.marka FROM marks_f2 f "
    "JOIN new_marks n ON n.id=f.marka "
    "LEFT JOIN sold_marks s ON s.marka=f.marka "
    "LEFT JOIN returned_marks r ON r.marka=f.marka "
    "LEFT JOIN lost_marks l ON l.marka=f.marka "
    "JOIN utm_formb b ON b.id=f.f2 "
    "JOIN utm_ttn t ON t.id=b.ttn "
    "WHERE s.marka IS NULL AND r.marka IS NULL AND l.marka IS NULL "
    "AND (?1 OR f.alccode=?2) AND (?3 OR f.f2=?4) AND t.org=?5 AND t.podr IS ?6 "
    "ORDER BY f.alccode, t.date, t.id, f.f2, n.marka";

// The fields stand in the order of the kHeldMarks columns, because HeldMarks fills them by
// position; a change to one needs the same change to the other.
struct THeldMark {
  QString Sender, Num;
  qint64 Date = 0;
  QString Alccode, F2, Mark;
};

// An empty alccode or form2 binds its switch as true, so that "?1 OR ..." lets every row through.
// The rows come grouped by alccode, which MarkRestsReport needs to build its headings in one pass.
QList<THeldMark> HeldMarks(const QString& org, const QString& podr, const QString& alccode, const QString& form2) {
  TPreparedSQL& q = dm->Prepared(QString::fromLatin1(kHeldMarks));
  q.Open({alccode.isEmpty(), alccode, form2.isEmpty(), form2, org.toLongLong(), PodrArg(podr)});
  QList<THeldMark> rows;
  while (q.Next()) rows.append({q.Text(0), q.Text(1), q.Int64(2), q.Text(3), q.Text(4), q.Text(5)});
  return rows;
}

// Cuts the marks the module does not confirm, batch by batch.
void FilterHeld(QList<THeldMark>& rows, const TMarkFilter& filter) {
  // Collects what to cut by mark text over all batches and erases once at the end, so row indexes
  // stay valid while batches are being built. With 2500 rows the batches start at 0, 1000 and
  // 2000, the last holding 500 marks.
  QSet<QString> gone;
  for (int from = 0; from < rows.size(); from += kMarkFilterBatch) {
    QStringList batch;
    for (int i = from; i < qMin(rows.size(), from + kMarkFilterBatch); ++i) batch.append(rows[i].Mark);
    // The filter shortens batch in place, so a copy of what was sent is needed to find the marks
    // that dropped out.
    const QStringList sent = batch;
    if (!filter(batch)) continue;  // a failed query keeps its marks
    const QSet<QString> kept(batch.begin(), batch.end());
    for (const QString& m : sent)
      if (!kept.contains(m)) gone.insert(m);
  }
  if (gone.isEmpty()) return;
  // remove_if keeps the order of the remaining rows, on which the grouping of the rests report
  // depends.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const THeldMark& r) { return gone.contains(r.Mark); }),
             rows.end());
}

QString WaybillText(const QString& sender, const QString& num, qint64 date) {
  return sender + QStringLiteral(" ТТН № ") + num + QStringLiteral(" от ") + UnixToDateTimeText(date);
}

// "№ num от date" of a row of a document table, or empty when the row is gone.
QString NumberAndDate(const char* table, const QString& id) {
  // A table name cannot be a bound parameter, so it is put into the text; the callers pass fixed
  // literals. Only the id is bound.
  TPreparedSQL& q = dm->Prepared(QStringLiteral("SELECT num, date FROM %1 WHERE id=?").arg(QLatin1String(table)));
  q.Open({id.toLongLong()});
  if (!q.Next()) return QString();
  return QStringLiteral(" № ") + q.Text(0) + QStringLiteral(" от ") + UnixToDateText(q.Int64(1));
}

// Writes cells 0 and 1, so the report needs at least two Columns.
void AddPair(TMarkReport& r, const QString& label, const QString& value) {
  const int row = r.AddRow();
  r.Rows[row][0].Text = label;
  r.Rows[row][1].Text = value;
}

}  // namespace

// The row gets the value Columns has at this moment; changing Columns later does not resize rows
// already added. An index is returned because a reference to a row could dangle after the next
// append.
int TMarkReport::AddRow() {
  Rows.append(QList<TMarkReportCell>(Columns));
  return int(Rows.size()) - 1;
}

TMarkReport MarkRestsReport(const QString& org, const QString& podr, const QString& alccode, const QString& form2,
                            const TMarkFilter& filter) {
  TMarkReport r;
  r.Columns = 3;
  r.FixedRows = 3;
  r.Widths = {400, 150};
  for (int i = 0; i < 3; ++i) r.AddRow();
  r.Rows[0][0].Text = QStringLiteral("Товар");
  r.Rows[0][1].Text = QStringLiteral("Alccode");
  // The last two numbers are the span in rows and columns: this cell covers header rows 0 and 1,
  // and the mark title below covers all three columns of row 2.
  r.Rows[0][2] = {QStringLiteral("Остаток"), TMarkCellStyle::Plain, 2, 1};
  r.Rows[1][0].Text = QStringLiteral("ТТН");
  r.Rows[1][1].Text = QStringLiteral("Справка 2 ");
  r.Rows[2][0] = {QStringLiteral("Марка"), TMarkCellStyle::Plain, 1, 3};

  QList<THeldMark> rows = HeldMarks(org, podr, alccode.trimmed(), form2.trimmed());
  if (filter) FilterHeld(rows, filter);

  // "?" means that no group is open yet. It differs from an empty alccode, so even a first row
  // without one opens a product heading.
  QString curAlc = QStringLiteral("?"), curF2 = QStringLiteral("?");
  int alcCount = 0, f2Count = 0, alcRow = -1, f2Row = -1;
  // A group's count is known only when the group ends, so it is written back into the heading row
  // whose index was kept.
  auto writeCounts = [&] {
    if (curAlc != QLatin1String("?") && alcRow >= 0) r.Rows[alcRow][2].Text = QString::number(alcCount);
    if (curF2 != QLatin1String("?") && !curF2.isEmpty() && f2Row >= 0) r.Rows[f2Row][2].Text = QString::number(f2Count);
  };
  r.Rows.reserve(r.Rows.size() + rows.size() * 1 + 64);
  for (const THeldMark& m : rows) {
    // Marks m1, m2 under registration f1 and m3 under f2, all of product A, give row 3 for A with
    // count 3, row 4 for f1 with 2, rows 5 and 6 for its marks, row 7 for f2 with 1 and row 8 for
    // m3.
    if (m.Alccode != curAlc) {
      writeCounts();
      alcRow = r.AddRow();
      r.Rows[alcRow][0] = {GetAlccodeName(m.Alccode), TMarkCellStyle::SilverBold};
      r.Rows[alcRow][1] = {m.Alccode, TMarkCellStyle::SilverBold};
      r.Rows[alcRow][2].Style = TMarkCellStyle::SilverBoldRight;
      curAlc = m.Alccode;
      // writeCounts has already closed the previous registration. Emptying curF2 keeps the next
      // block from overwriting that count with 0, and gives the new product its own heading even
      // when the registration id is the same.
      curF2.clear();
      alcCount = f2Count = 0;
    }
    if (m.F2 != curF2) {
      if (!curF2.isEmpty() && f2Row >= 0) r.Rows[f2Row][2].Text = QString::number(f2Count);
      f2Row = r.AddRow();
      r.Rows[f2Row][0] = {WaybillText(m.Sender, m.Num, m.Date), TMarkCellStyle::CreamBold};
      r.Rows[f2Row][1] = {m.F2, TMarkCellStyle::CreamBold};
      r.Rows[f2Row][2].Style = TMarkCellStyle::CreamBoldRight;
      curF2 = m.F2;
      f2Count = 0;
    }
    ++alcCount;
    ++f2Count;
    const int row = r.AddRow();
    r.Rows[row][0] = {m.Mark, TMarkCellStyle::Plain, 1, 3};
  }
  // No later row closes the last product and registration, so they are closed here; without any
  // rows the "?" values make this do nothing.
  writeCounts();
  return r;
}

TMarkReport MarkMovementsReport(const QString& typed) {
  TMarkReport r;
  r.Columns = 2;
  r.Widths = {150, 450};
  const QString mark = FixMarkLayout(typed.trimmed());
  if (mark.isEmpty()) return r;
  AddPair(r, QStringLiteral("Марка:"), mark);

  // The left joins keep a mark that has not left or whose waybill is unknown. The inner join to
  // marks_f2 means that a mark without a registration row is reported as having no information.
  TPreparedSQL& q = dm->Prepared(QStringLiteral(
      "SELECT f.alccode, f.f2, s.cheque_id, s.awr_id, s.mu_id, rm.ttn_id, rm.ttnr_id, rm.act_id, "
      "t.sender, t.sender_id, t.num, t.date, t.id FROM new_marks n JOIN marks_f2 f ON f.marka=n.id "
      "LEFT JOIN sold_marks s ON s.marka=n.id LEFT JOIN returned_marks rm ON rm.marka=n.id "
      "LEFT JOIN utm_formb b ON b.id=f.f2 LEFT JOIN utm_ttn t ON t.id=b.ttn WHERE n.id=?"));
  q.Open({MarkIdValue(mark)});
  if (!q.Next()) {
    const int row = r.AddRow();
    r.Rows[row][0] = {QStringLiteral("Нет информации об этой марке"), TMarkCellStyle::Plain, 1, 2};
    return r;
  }
  const QString alccode = q.Text(0), f2 = q.Text(1);
  // An absent link reads as empty, a stored 0 as no link either.
  auto link = [&](int col) { return q.IsNull(col) || q.Int64(col) == 0 ? QString() : q.Text(col); };
  const QString chequeId = link(2), awrId = link(3), muId = link(4), ttnId = link(5), ttnrId = link(6), actId = link(7);
  const QString senderId = q.Text(9);
  const QString cameWith = q.IsNull(12) ? QString() : WaybillText(q.Text(8), q.Text(10), q.Int64(11));

  const QString name = GetAlccodeName(alccode);
  if (!name.isEmpty()) AddPair(r, QStringLiteral("Товар:"), name);
  AddPair(r, QStringLiteral("alccode:"), alccode);
  AddPair(r, QStringLiteral("Поступил:"), cameWith);
  AddPair(r, QStringLiteral("Справка 2:"), f2);

  auto left = [&](const char* table, const QString& id, const QString& what) {
    AddPair(r, QStringLiteral("Выбыл:"), what + NumberAndDate(table, id));
  };
  // The first link present decides, in this order: cheque, write-off from register 2, write-off,
  // rejected waybill, discrepancy act, outgoing waybill. A mark with none of them gets no
  // departure line.
  if (!chequeId.isEmpty()) {
    left("utm_cheque", chequeId, QStringLiteral("Чек"));
  } else if (!awrId.isEmpty()) {
    left("utm_tts", awrId, QStringLiteral("Списание из 2 регистра"));
  } else if (!muId.isEmpty()) {
    left("utm_mu", muId, QStringLiteral("Списание"));
  } else if (!ttnId.isEmpty()) {
    const int row = r.AddRow();
    r.Rows[row][0].Text = QStringLiteral("ТТН отвергнута");
  } else if (!actId.isEmpty()) {
    const int row = r.AddRow();
    r.Rows[row][0].Text = QStringLiteral("Отправлен акт расхождений");
  } else if (!ttnrId.isEmpty()) {
    TPreparedSQL& t = dm->Prepared(QStringLiteral("SELECT sender, sender_id, num, date FROM utm_ttn WHERE id=?"));
    t.Open({ttnrId.toLongLong()});
    if (!t.Next()) {
      const int row = r.AddRow();
      r.Rows[row][0].Text = QStringLiteral("Возвращен");
    } else {
      // The outgoing waybill is compared with the one that brought the mark: the same sender_id
      // reads as a return, another as a transfer.
      AddPair(r, t.Text(1) == senderId ? QStringLiteral("Возвращен:") : QStringLiteral("Перемещен:"),
              QStringLiteral("ТТН № ") + t.Text(2) + QStringLiteral(" от ") + UnixToDateText(t.Int64(3)));
    }
  }
  return r;
}

TMarkReport MarkReceiptReport(const QString& alccode, const QString& form2) {
  TMarkReport r;
  r.Columns = 4;
  r.FixedRows = 1;
  r.Widths = {300, 150, 150, 150};
  r.AddRow();
  const QString titles[] = {QStringLiteral("Марка"), QStringLiteral("Alccode"), QStringLiteral("Справка 1"),
                            QStringLiteral("Справка 2")};
  for (int c = 0; c < 4; ++c) r.Rows[0][c].Text = titles[c];
  const QString a = alccode.trimmed(), f = form2.trimmed();
  // The columns are selected in the order of the titles above, since the loop copies them by
  // position. An empty filter is switched off through ?1 or ?3, as in kHeldMarks.
  TPreparedSQL& q = dm->Prepared(QStringLiteral(
      "SELECT n.marka, f.alccode, f.f1, f.f2 FROM marks_f2 f JOIN new_marks n ON n.id=f.marka "
      "WHERE (?1 OR f.alccode=?2) AND (?3 OR f.f2=?4) ORDER BY f.alccode, f.f1, f.f2"));
  q.Open({a.isEmpty(), a, f.isEmpty(), f});
  while (q.Next()) {
    const int row = r.AddRow();
    for (int c = 0; c < 4; ++c) r.Rows[row][c].Text = q.Text(c);
  }
  return r;
}

// The rows are ordered by alccode first, so one form-2 id can come back under another product; the
// set catches such repeats, and the list keeps the order of first appearance.
QStringList HeldMarkForm2Ids(const QString& org, const QString& podr) {
  QStringList ids;
  QSet<QString> seen;
  for (const THeldMark& m : HeldMarks(org, podr, QString(), QString()))
    if (!seen.contains(m.F2)) {
      seen.insert(m.F2);
      ids.append(m.F2);
    }
  return ids;
}

// The general rests query goes in ahead of the queries per form-2 id, and the queue is saved once,
// after the last of them.
void QueueMarkRestQueries(TUTM& utm, const QString& org, const QString& podr) {
  utm.EnqueueQuery(QStringLiteral("queryrests_v2"), QString());
  for (const QString& f2 : HeldMarkForm2Ids(org, podr)) utm.EnqueueQuery(QStringLiteral("queryrestbcode"), f2);
  utm.SaveQueue();
}
