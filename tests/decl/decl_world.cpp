/*
 * Seeds one small fixed trading database for the declaration tests and checks declarations against
 * it in three ways: with the goods stock, as id-free text, and with the XML file written from
 * them. Everything runs on the shared dm connection, so a test needs an open database first, then
 * the seeded rows, documents or declarations, and only then the checks. The checks read rows back
 * as text with columns joined by '|' and compare amounts as integers in hundred-thousandths or as
 * the text formatted from them.
 */
#include "decl_world.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDateTime>
#include <QDir>
#include <functional>

#include "core/datamodule.h"
#include "core/misc_dates.h"
#include "decl/decl_11_12.h"
#include "decl/decl_write.h"
#include "refbooks/doc_save.h"
#include "refbooks/rests.h"

namespace decltest {

// The wall-clock time is labelled UTC, so the machine's time zone does not shift the expected
// dates.
qint64 At(int y, int m, int d, int h) { return DateTimeToUnix(QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC)); }

// Ids are given explicitly because the constants in the header refer to them, so this needs tables
// without those rows. One Commit at the end closes the whole batch.
void MakeWorld() {
  const qint64 from = At(2019, 1, 1), to = At(2025, 12, 31);
  dm->ExecSQL("INSERT INTO org (id, name, inn, kpp, address) VALUES (1, 'Магазин', '7700000001', '770001001', 'Москва')",
              false);
  dm->ExecSQL("INSERT INTO podr (id, org, name, kpp, address) VALUES (1, 1, 'Филиал', '770002002', 'Тверь')", false);
  dm->ExecSQLFmt("INSERT INTO lic (id, org, ser, vidano, begin, end) VALUES (1, 1, 'РА-1', 'Минторг', %d, %d)",
                 {from, to}, false);
  dm->ExecSQL("INSERT INTO proizv (id, name, inn, kpp) VALUES (1, 'Завод А', '5000000001', '500001001')", false);
  dm->ExecSQL("INSERT INTO proizv (id, name, inn, kpp) VALUES (2, 'Завод Б', '6000000002', '600001001')", false);
  dm->ExecSQL("INSERT INTO postav (id, name, inn, kpp, vid) VALUES (1, 'Оптовик В', '4000000004', '400001001', 0)",
              false);
  // Shares its INN and KPP with producer 2, which makes this supplier and that producer the same
  // firm.
  dm->ExecSQL("INSERT INTO postav (id, name, inn, kpp, vid) VALUES (2, 'Поставщик П', '6000000002', '600001001', 1)",
              false);
  dm->ExecSQLFmt("INSERT INTO postav_lic (id, postav, ser, begin, end) VALUES (1, 1, 'W-1', %d, %d)", {from, to},
                 false);
  dm->ExecSQLFmt("INSERT INTO postav_lic (id, postav, ser, begin, end) VALUES (2, 2, 'P-1', %d, %d)", {from, to},
                 false);
  dm->ExecSQL("INSERT INTO goods (id, name, proizv, vid, volume) VALUES (1, 'Водка А', 1, '200', 0.5)", false);
  dm->ExecSQL("INSERT INTO goods (id, name, proizv, vid, volume) VALUES (2, 'Водка Б', 2, '200', 1.0)", false);
  dm->ExecSQL("INSERT INTO goods (id, name, proizv, vid, volume) VALUES (3, 'Пиво', 1, '500', 0.5)", false);
  dm->Commit();
}

// The id comes from the record after SaveDocument has run. A failed save is reported without
// stopping, so the caller still gets whatever id the record holds.
QString SaveDoc(int tip, const QString& podr, qint64 date, std::initializer_list<std::pair<int, double>> lines,
                const QString& postav, const QString& lic, const QString& ttn, const QString& num,
                const QString& podrPol) {
  TDocRecord d;
  d.tip = tip;
  d.org = kOrg;
  d.podr = podr;
  d.podrPol = podrPol;
  d.date = date;
  d.postav = postav;
  d.lic = lic;
  d.ttn = ttn;
  d.num = num;
  for (const auto& [goods, amount] : lines) d.lines << TDocLine(goods, amount);
  EXPECT_TRUE(SaveDocument(d, nullptr));
  return d.id;
}

// An assertion that fails here leaves only this helper, and the calling test goes on.
void ExpectClosingEqualsStock(const TDeclLayout& layout, const QString& declId) {
  const QStringList rows = Rows(QStringLiteral("SELECT IFNULL(podr,''), code, proizv, %1 FROM %2 WHERE decl=%3")
                                    .arg(layout.ClosingSql(), QString::fromLatin1(layout.table1), declId));
  ASSERT_FALSE(rows.isEmpty());
  for (const QString& row : rows) {
    const QStringList c = row.split('|');
    double dal = 0;
    for (const QString& goods :
         Rows(QStringLiteral("SELECT id, volume FROM goods WHERE vid='%1' AND proizv=%2").arg(c[1], c[2]))) {
      const QStringList g = goods.split('|');
      // Pieces times litres, divided by ten, gives decalitres: 3 bottles of 0.5 l make 0.15,
      // compared below as 15000. Several goods of one kind and producer add up into one row.
      dal += GetGoodsRest(kOrg, c[0], g[0]) * g[1].toDouble() / 10;
    }
    // Rounding absorbs the binary error of the sum, which a plain cast would cut down to one unit
    // too few.
    EXPECT_EQ(c[3].toLongLong(), qRound64(dal * 100000)) << row.toStdString();
  }
}

QStringList DeclSummary(const QString& declId) {
  const QString tip = Rows("SELECT tip FROM decl WHERE id=" + declId).value(0);
  const QString t1 = "decl_" + tip + "_1", t2 = "decl_" + tip + "_2";
  // A NULL subdivision stands for the organisation itself and gets its own label.
  const QString podr = "IFNULL((SELECT name || '/' || IFNULL(kpp, '') FROM podr WHERE id=t.podr), '(org)')";
  // %1 is the table and %2 the column of t holding the id, so one template serves both producers
  // and suppliers.
  const QString kontr =
      "(SELECT COALESCE(NULLIF(full_name, ''), name) || '/' || IFNULL(inn, '') || '/' || IFNULL(kpp, '') FROM %1 "
      "WHERE id=t.%2)";
  QStringList out = Rows("SELECT 'decl', tip, period, korr FROM decl WHERE id=" + declId);
  out << Rows("SELECT 'org', o.name, o.inn, IFNULL(o.kpp, '') FROM org o JOIN decl d ON d.org=o.id WHERE d.id=" +
              declId);
  QStringList part = Rows("SELECT 'podr', " + podr + " FROM decl_podr t WHERE decl=" + declId);
  part << Rows("SELECT 'lic', l.ser FROM decl_lic t JOIN lic l ON l.id=t.lic WHERE t.decl=" + declId);
  QStringList cols;
  // The digit in the pattern keeps podr and proizv out, and taking the columns from the table
  // itself fits forms with different sets of them.
  for (const QString& c : Rows("SELECT name FROM pragma_table_info('" + t1 + "') WHERE name GLOB 'p[0-9]*' ORDER BY cid"))
    cols << QStringLiteral("'%1=' || SUM(IFNULL(%1, 0))").arg(c);
  // The GROUP BY numbers are positions in the select list: 2 is the subdivision, 3 the code, 4 the
  // producer. Adding a column before them shifts the grouping.
  part << Rows(QStringLiteral("SELECT '1', %1, code, %2, %3 FROM %4 t WHERE decl=%5 GROUP BY 2, 3, 4")
                   .arg(podr, QString(kontr).arg("proizv", "proizv"), cols.join(", "), t1, declId));
  const bool lic = tip == "11", ret = tip == "7" || tip == "8";
  // Position 9 varies by form: the supplier's licence for 11, the return flag for 7 and 8,
  // otherwise an empty constant, so the grouping list stays the same.
  part << Rows(QStringLiteral("SELECT '2', %1, code, %2, %3, ttn, date_zak, IFNULL(gtd, ''), %4, SUM(volume) FROM %5 t "
                              "WHERE decl=%6 GROUP BY 2, 3, 4, 5, 6, 7, 8, 9")
                   .arg(podr, QString(kontr).arg("proizv", "proizv"), QString(kontr).arg("postav", "postav"),
                        lic   ? "IFNULL((SELECT ser FROM postav_lic WHERE id=t.lic), '')"
                        : ret ? "vozvrat"
                              : "''",
                        t2, declId));
  // Row order depends on ids, which differ between databases. The header and organisation lines
  // stay outside the sort and come first.
  part.sort();
  return out + part;
}

// Ordering by id makes two dumps comparable. Of the forms' own sections, those of 11 and 7 are
// included.
QString DumpTables() {
  QString out;
  for (const char* t : {"decl", "decl_podr", "decl_lic", "decl_11_1", "decl_11_2", "decl_7_1", "decl_7_2", "rests"})
    out += QString::fromLatin1(t) + ":\n" + Rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(t)).join('\n') +
           '\n';
  return out;
}

QMap<QString, qint64> Row1(const QString& table, const QString& decl, const QString& podr, const QString& code,
                           const QString& proizv) {
  TQueryPtr q = dm->OpenSQLFmt(QStringLiteral("SELECT * FROM %s WHERE decl=%s AND podr=%s AND code=%s AND proizv=%s"),
                               {SqlArg::Trusted(table), decl, NullIfEmpty(podr), code, proizv});
  QMap<QString, qint64> out;
  if (q->IsEmpty()) return out;
  // More than one match is reported, but the values of the current row are still returned.
  EXPECT_EQ(q->RecordCount(), 1) << table.toStdString() << " " << code.toStdString();
  for (int c = 0; c < q->FieldCount(); ++c)
    if (q->FieldNameAt(c).startsWith('p') && q->FieldNameAt(c) != "proizv" && q->FieldNameAt(c) != "podr")
      out[q->FieldNameAt(c)] = q->Field(c).AsLargeInt();
  return out;
}

void ExpectFileAgreesWithDecl(const QString& folder, const QString& declId, const QString& table1,
                              const QString& closingSql, int closingCol) {
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  const QByteArray path = QDir(folder).filePath(files[0]).toLocal8Bit();
  xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(doc->encoding), "windows-1251");
  // libxml2 holds text as UTF-8 whatever the file's encoding. xmlGetProp returns a copy that must
  // be freed, and a missing attribute reads as an empty string.
  auto attr = [](xmlNodePtr n, const QString& name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name.toUtf8().constData()));
    const QString out = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return out;
  };
  // The column is padded to two digits: 6 gives П100000000006, 20 gives П100000000020.
  const QString closing = QStringLiteral("П1000000000%1").arg(closingCol, 2, 10, QLatin1Char('0'));
  QStringList movements, lines;
  // A std::function lets the lambda call itself. It visits elements at every depth in document
  // order, which the movement comparison relies on.
  std::function<void(xmlNodePtr)> walk = [&](xmlNodePtr n) {
    for (; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      const QString name = QString::fromUtf8(reinterpret_cast<const char*>(n->name));
      if (name == "Движение")
        movements << attr(n, "П100000000006") + "|" + attr(n, closing);
      else if (name == "Продукция")
        lines << attr(n, "П200000000016");
      else if (name == "Поставка" || name == "Возврат")
        lines << name + " " + attr(n, "П000000000016");
      walk(n->children);
    }
  };
  walk(xmlDocGetRootElement(doc));
  xmlFreeDoc(doc);

  QStringList wantMovements;
  // The organisation's own rows come first, then the subdivisions. arg() fills in the names,
  // leaving %s for the declaration id.
  TQueryPtr q =
      dm->OpenSQLFmt(QStringLiteral("SELECT SUM(p6), SUM(%1) FROM %2 WHERE decl=%s "
                                    "GROUP BY podr, code, proizv ORDER BY podr IS NOT NULL, podr, code, proizv")
                         .arg(closingSql, table1),
                     {declId});
  for (q->First(); !q->Eof(); q->Next())
    wantMovements << DeclNumberText(q->Field(0).AsLargeInt()) + "|" + DeclNumberText(q->Field(1).AsLargeInt());
  EXPECT_EQ(movements, wantMovements);

  // Only forms 7 and 8 tell returns from supplies, so only their lines carry a word before the
  // number.
  const bool returns = !table1.contains("11") && !table1.contains("12");
  const QString table2 = table1.left(table1.size() - 1) + "2";
  QStringList wantLines;
  q = dm->OpenSQLFmt(QStringLiteral("SELECT %1 SUM(volume) FROM %2 WHERE decl=%s GROUP BY podr, code, proizv, postav, "
                                    "%3 date_zak, ttn, gtd")
                         .arg(returns ? "CASE vozvrat WHEN 1 THEN 'Возврат ' ELSE 'Поставка ' END ||" : "", table2,
                              returns                 ? "vozvrat,"
                              : table2.contains("11") ? "lic,"
                                                      : ""),
                     {declId});
  for (q->First(); !q->Eof(); q->Next()) {
    const QString text = q->Field(0).AsString();
    // The amount follows the last blank: "Возврат 50000" becomes "Возврат 0.50000". Without a
    // blank the index is -1, the prefix is empty and the whole text is the number.
    const qsizetype blank = text.lastIndexOf(' ');
    wantLines << text.left(blank + 1) + DeclNumberText(text.mid(blank + 1).toLongLong());
  }
  // The grouping query sets no order, so both sides are sorted and only the content and number of
  // lines count.
  lines.sort();
  wantLines.sort();
  EXPECT_EQ(lines, wantLines);
  // Two empty lists would compare equal, so this makes sure there was something to check.
  EXPECT_FALSE(wantLines.isEmpty());
}

}  // namespace decltest
