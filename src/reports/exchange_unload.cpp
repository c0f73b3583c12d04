/*
 * Checks the request, turns the chosen document kinds and period into one SQL condition, and
 * writes the matching data as nested XML nodes through a single writer. That condition with its
 * four bound values drives the document, row and supplier queries, and also the goods and producer
 * queries unless all goods are asked for. The nodes are opened and closed strictly in pairs, so
 * each section has to close its own before the next begins. The file is saved only at the end,
 * after the last section is built.
 */
#include "reports/exchange_unload.h"

#include <sqlite3.h>

#include "core/datamodule.h"
#include "core/datamodule_records.h"
#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/misc_numbers.h"
#include "core/myxmlwrite.h"
#include "refbooks/goods_groups.h"
#include "reports/nodes_import.h"
#include "services/mouse_cursor.h"

namespace {

// Returns false in every case, so a check can show its message, name the field and leave in one
// return statement. The field pointer may be null.
bool Fail(const QString& message, const QString& field, QString* failField) {
  ShowMsg(message);
  if (failField) *failField = field;
  return false;
}

// A stored number written plain, as every figure of the file: the general
// format's exponent ("1e-05") is no number to a reader of plain decimals,
// and a number stored as a text is read by the number parser, not by SQL
// (which reads "1 000" as 1). Empty for NULL.
QString NumberText(TPreparedSQL& q, int col) {
  // NULL leaves before the type test, so a missing value stays distinct from a stored zero, which
  // goes on to be written as a number.
  if (q.IsNull(col)) return QString();
  // SQLite types each value and not the column, so one column can hold texts in some rows and
  // numbers in others; the test is made per row.
  if (q.ColumnType(col) == SQLITE_TEXT) {
    const QString text = q.Text(col);
    if (const auto value = TDecimal::Parse(text)) return PlainNumberText(text, *value);
  }
  return StoredNumberText(FloatToStrG(q.Double(col)));
}

}  // namespace

bool UnloadExchangeFile(const TExchangeUnloadRequest& r, QString* failField) {
  // Cleared first, so a name left from an earlier call can't be taken for this one's, and a false
  // return from the saving at the end comes with an empty field.
  if (failField) failField->clear();
  if (r.FileName.isEmpty()) return Fail(QStringLiteral("Не указан файл!"), QStringLiteral("edFile1CExp"), failField);
  if (r.PodrIndex < 0) return Fail(QStringLiteral("Не выбрано подразделение!"), QStringLiteral("cbPodr7"), failField);
  if (!r.From.isValid()) return Fail(QStringLiteral("Не указана дата начала!"), QStringLiteral("DateEdit7"), failField);
  if (!r.To.isValid()) return Fail(QStringLiteral("Не указана дата окончания!"), QStringLiteral("DateEdit8"), failField);
  // Equal dates pass: the period is then a single day.
  if (r.From > r.To)
    return Fail(QStringLiteral("Дата начала %1 позже даты окончания %2!")
                    .arg(DateToText(r.From), DateToText(r.To)),
                QStringLiteral("DateEdit7"), failField);
  // All ten items count, so the goods list or the marks alone are enough to go on without any
  // document kind.
  if (std::none_of(std::begin(r.Items), std::end(r.Items), [](bool on) { return on; }))
    return Fail(QStringLiteral("Не выбран ни один документ!"), QString(), failField);
  IAutoCursor cursor;
  CreateAutoCursor(crHourGlass, cursor);

  QStringList kinds;
  // The kind serves both as the index into Items and as the value compared with doc.tip, so the
  // two numberings must stay equal.
  for (int k = DocPurchase; k <= DocCorrection; ++k)
    if (r.Items[k]) kinds << QString::number(k);
  const bool allGoods = r.Items[kExportItemAllGoods];
  // The chosen documents: the kinds are numbers of this program's own.
  const QString docs = QStringLiteral("doc.org=?1 AND doc.podr IS ?2 AND doc.date BETWEEN ?3 AND ?4 AND doc.tip IN (") +
                       kinds.join(QLatin1Char(',')) + QLatin1Char(')');
  const qint64 from = DateToUnix(r.From), to = DateToUnix(r.To);
  // The order follows ?1 to ?4 in the condition: organisation, subdivision, start, end. Every
  // statement that contains the condition needs this whole list.
  const QList<QVariant> params = {r.OrgId.toLongLong(), r.PodrId.isEmpty() ? QVariant() : QVariant(r.PodrId.toLongLong()),
                                  from, to};
  // Carries the numbered parameters along, so a query that embeds it must be opened with params.
  const QString docGoods = QStringLiteral("SELECT doc_table.goods FROM doc JOIN doc_table ON doc_table.doc=doc.id WHERE ") + docs;

  TXMLWrite w(QStringLiteral("utf-8"));
  OpenExchangeRoot(w, kExchangeUnloadRoot);
  WriteExchangeOrg(w, r.OrgName, r.OrgInn, r.PodrName);

  auto kontr = [](TPreparedSQL& q) {
    TExchangeKontr k;
    k.Id = q.Text(0);
    k.Name = q.Text(1);
    k.Inn = q.Text(2);
    k.Kpp = q.Text(3);
    k.FsrarId = q.Text(4);
    k.Inostr = q.Int64(5) != 0;
    return k;
  };
  w.OpenNode(QStringLiteral("Производители"));
  {
    // With all goods the inner condition is just 1, which takes the producers of every goods item;
    // otherwise only those of goods found in the chosen documents.
    TPreparedSQL q(*dm, QStringLiteral("SELECT id, name, inn, kpp, fsrar_id, inostr FROM proizv WHERE id IN "
                                       "(SELECT goods.proizv FROM goods WHERE ") +
                            (allGoods ? QStringLiteral("1") : QStringLiteral("goods.id IN (") + docGoods + QLatin1Char(')')) +
                            QStringLiteral(") ORDER BY id"));
    // The all-goods text has no placeholders, so its list of values must be empty. The goods query
    // below makes the same choice.
    q.Open(allGoods ? QList<QVariant>() : params);
    while (q.Next()) WriteExchangeProizv(w, kontr(q));
  }
  w.Close();

  w.OpenNode(QStringLiteral("Поставщики"));
  {
    TPreparedSQL q(*dm, QStringLiteral("SELECT id, name, inn, kpp, fsrar_id, inostr FROM postav WHERE id IN "
                                       "(SELECT doc.postav FROM doc WHERE ") +
                            docs + QStringLiteral(") ORDER BY id"));
    // Prepared once and opened again for each supplier with that supplier's id.
    TPreparedSQL lics(*dm, QStringLiteral("SELECT id, ser, begin, end, vidano FROM postav_lic WHERE postav=? ORDER BY id"));
    q.Open(params);
    while (q.Next()) {
      // Leaves the supplier's node open so that the licences are written inside it; the Close
      // after the inner loop ends the supplier, with or without licences.
      OpenExchangePostav(w, kontr(q));
      lics.Open({q.Int64(0)});
      while (lics.Next()) {
        TExchangeLic lic;
        lic.Id = lics.Text(0);
        lic.Ser = lics.Text(1);
        lic.Begin = lics.Int64(2);
        lic.End = lics.Int64(3);
        lic.Vidano = lics.Text(4);
        WriteExchangeLic(w, lic);
      }
      w.Close();
    }
  }
  w.Close();

  // Goes before the query because the groups are read in the order of level and num. All groups
  // are written, not just those of the chosen goods.
  RenumberGoodsGroups();
  w.OpenNode(QStringLiteral("Группы"));
  {
    TPreparedSQL q(*dm, QStringLiteral("SELECT id, name, parent FROM goods_group ORDER BY level, num, id"));
    q.Open();
    while (q.Next()) WriteExchangeGroup(w, q.Text(0), q.Text(1), q.Text(2));
  }
  w.Close();

  w.OpenNode(QStringLiteral("Товары"));
  {
    TPreparedSQL q(*dm, QStringLiteral("SELECT id, name, vid, code, barcode, parent, proizv, volume, price, alccode, "
                                       "nds, gradus, taxs, not_alco FROM goods ") +
                            (allGoods ? QString() : QStringLiteral("WHERE id IN (") + docGoods + QLatin1Char(')')) +
                            QStringLiteral(" ORDER BY id"));
    q.Open(allGoods ? QList<QVariant>() : params);
    // Runs parallel to the SELECT list above: position c is both the result column and the
    // attribute it fills. A column added, dropped or moved there has to be changed here too; the
    // last pair is not_alco with Kind.
    static constexpr TGoodsAttr columns[] = {TGoodsAttr::Id,     TGoodsAttr::Name,    TGoodsAttr::Vid,
                                             TGoodsAttr::Code,   TGoodsAttr::Barcode, TGoodsAttr::Group,
                                             TGoodsAttr::Proizv, TGoodsAttr::Volume,  TGoodsAttr::Price,
                                             TGoodsAttr::AlcCode, TGoodsAttr::Nds,    TGoodsAttr::Gradus,
                                             TGoodsAttr::Taxs,   TGoodsAttr::Kind};
    TExchangeGoods g;
    while (q.Next()) {
      for (int c = 0; c < kGoodsAttrCount; ++c)
        g[columns[c]] = columns[c] == TGoodsAttr::Volume  ? NumberText(q, c)
                        : columns[c] == TGoodsAttr::Price ? StoredNumberText(q.Text(c))
                                                          : q.Text(c);
      WriteExchangeGoods(w, g, kUnloadGoodsOrder);
    }
  }
  w.Close();

  w.OpenNode(QStringLiteral("Документы"));
  {
    // The left join keeps documents that have no receiving subdivision. Only kind 6 gets its name;
    // for the others the column is NULL even if podr_pol is filled.
    TPreparedSQL q(*dm, QStringLiteral("SELECT doc.id, doc.tip, doc.date, doc.num, doc.ttn, doc.postav, doc.lic, "
                                       "CASE WHEN doc.tip=6 THEN podr.name END FROM doc "
                                       "LEFT JOIN podr ON podr.id=doc.podr_pol WHERE ") +
                            docs + QStringLiteral(" ORDER BY doc.id"));
    // Uses the same condition and the same leading order by doc.id as the document query, which
    // lets one pass over the rows serve all documents without a query for each.
    TPreparedSQL rows(*dm, QStringLiteral("SELECT doc_table.doc, doc_table.goods, doc_table.amount, doc_table.price, "
                                          "doc_table.sum, doc_table.gtd FROM doc JOIN doc_table ON doc_table.doc=doc.id "
                                          "WHERE ") +
                               docs + QStringLiteral(" ORDER BY doc.id, doc_table.id"));
    q.Open(params);
    rows.Open(params);
    // Always one row ahead: row tells whether the statement stands on a row not yet written.
    bool row = rows.Next();
    TExchangeDoc d;
    TExchangeRow line;
    while (q.Next()) {
      const qint64 id = q.Int64(0);
      d.Kind = GetDocTipName(int(q.Int64(1)));
      d.Date = UnixToDateText(q.Int64(2));
      d.Num = q.Text(3);
      d.Ttn = q.Text(4);
      d.Postav = q.Text(5);
      d.Lic = q.Text(6);
      d.Receiver = q.Text(7);
      OpenExchangeDoc(w, d);
      // Both lists walk the documents in the same order.
      while (row && rows.Int64(0) < id) row = rows.Next();
      // Stops on the first row of a later document and leaves it for that document's turn. With
      // documents 5 and 7 and rows of 5, 5, 7, the first turn writes two rows and the second one.
      // A document without rows writes none and is closed empty.
      for (; row && rows.Int64(0) == id; row = rows.Next()) {
        line.Id = rows.Text(1);
        line.Amount = NumberText(rows, 2);
        line.Price = StoredNumberText(rows.Text(3));
        line.Sum = StoredNumberText(rows.Text(4));
        line.Gtd = rows.Text(5);
        WriteExchangeRow(w, line);
      }
      w.Close();
    }
    while (row) row = rows.Next();
  }
  w.Close();

  if (r.Items[kExportItemMarks]) {
    // The callback is optional. It has to run before the query, or marks it removes would still be
    // listed.
    if (r.PurgeUnregMarks) r.PurgeUnregMarks(r.OrgId, r.PodrId);
    w.OpenNode(QStringLiteral("НесписанныеМарки"));
    // To the end of the last day: a mark stamped during it belongs to this
    // period, and the next unload starts with the following day.
    TPreparedSQL q(*dm, QStringLiteral("SELECT unreg_marks.date, new_marks.marka, unreg_marks.price FROM unreg_marks "
                                       "JOIN new_marks ON new_marks.id=unreg_marks.marka WHERE unreg_marks.org=? AND "
                                       "unreg_marks.podr IS ? AND unreg_marks.date BETWEEN ? AND ? "
                                       "ORDER BY unreg_marks.date, unreg_marks.marka"));
    // Same organisation and subdivision as the documents, but a later end: 86399 is one second
    // less than a day. With to = 864000 the marks up to 950399 are taken.
    q.Open({params[0], params[1], from, to + 86399});
    while (q.Next()) WriteExchangeMark(w, q.Int64(0), q.Text(1), StoredNumberText(q.Text(2)));
    w.Close();
  }
  // Closes the root opened at the start, which has to happen before saving.
  w.Close();
  if (!w.SaveToFile(r.FileName)) return false;
  ShowMsg(QStringLiteral("Выгрузка завершена!"));
  return true;
}
