// Named list queries: variants, macro lines, bound values, calculated
// fields; the name tables and the row records.
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "core/misc_dates.h"
#include "support/test_env.h"

namespace {

// Runs one formatted INSERT with the same `true` flag that AddManyOrgs uses to commit, and hands
// back the new row's id as text. Tests feed that id straight into the next `%s`, so parent rows
// such as org must be inserted before the rows that refer to them.
QString Insert(const QString& tmpl, const QList<SqlArg>& values) {
  QString id;
  dm->ExecSQLFmt(tmpl, values, true, &id);
  return id;
}

// Collects what the list would show, not the raw values: DisplayText also covers calculated fields
// and applies formatting, so a sum of 12.5 comes back as "12,50". An empty result gives an empty
// list.
QStringList Column(const TListQuery& q, const QString& field) {
  QStringList out;
  for (int r = 0; r < q.RecordCount(); ++r) out << q.DisplayText(r, field);
  return out;
}

}  // namespace

TEST(NamedQueries, StartInTheirMainVariantWithMacroNames) {
  TTestProgram p;
  // With both arguments empty, GetSqlParts returns the names of the queries that have variants
  // instead of SQL pieces. The comparison fixes their order as well.
  const QStringList names = Tdm::GetSqlParts("", "");
  EXPECT_EQ(names, (QStringList{"sqdoc", "sqpostav", "sqproizv", "sqgoods", "sqgoods1", "squtm_ttn",
                                "squtm_ttn_r", "squtm_cheque", "squtm_tts", "squtm_mu"}));
  for (const QString& n : names) {
    TListQuery* q = dm->FindListQuery(n);
    ASSERT_NE(q, nullptr) << n.toStdString();
    // The marker itself is the first line of the text, which is how a query shows the variant it
    // is in.
    EXPECT_EQ(q->SqlLines(), Tdm::GetSqlParts(n, "--main--")) << n.toStdString();
    EXPECT_FALSE(q->Active());
  }
  EXPECT_EQ(dm->ListQuery("sqPostav").SqlLines(), (QStringList{"--main--", "SELECT * FROM postav ORDER BY", ":order"}));
  // Index 0 is the marker and index 1 the SELECT, so the macro is at 2.
  EXPECT_EQ(Tdm::GetSqlParts("SQPOSTAV", "--filter--").value(2), ":filter");  // query names ignore case
  EXPECT_TRUE(Tdm::GetSqlParts("sqpostav", "--FILTER--").isEmpty());        // markers do not
  EXPECT_TRUE(Tdm::GetSqlParts("sqpostav", "--rests--").isEmpty());
  // sqOrg is a list query too, but it has no variants, so a lookup finds nothing even for the main
  // marker.
  EXPECT_TRUE(Tdm::GetSqlParts("sqorg", "--main--").isEmpty());
  // A query without variants holds its plain statement, with no marker line in front.
  EXPECT_EQ(dm->ListQuery("sqUpd").SqlLines(), QStringList{"SELECT * FROM upd"});
  EXPECT_EQ(dm->FindListQuery("SQUTM_TTS")->DataSourceName(), "ds_UTM_tts");
}

TEST(NamedQueries, SwitchingVariantKeepsTheMacrosBothHave) {
  TTestProgram p;
  TListQuery& q = dm->ListQuery("sqDoc");
  // Macro names are accepted with or without the leading colon. Three kinds of value are mixed
  // here: NullIfEmpty gives a bound value or NULL, a plain integer is written into the text, and a
  // Trusted fragment becomes SQL.
  Tdm::SetSqlVariantMacros(q, "--filter--",
                           {"org", ":date1", "date2", "d_filter", "podr", "pd_filter", "postav", "p_filter", "tip"},
                           {NullIfEmpty("7"), 100, 200, 1, NullIfEmpty(""), 0, NullIfEmpty("3"), 1,
                            SqlArg::Trusted(" AND TIP=2")});
  // Values are carried over by macro name, not by position, so the extra `:goods` line in the new
  // variant does not shift the ones after it.
  Tdm::SetSqlVariant(q, "--filter-goods--");
  EXPECT_EQ(q.SqlLines().value(0), "--filter-goods--");
  // A macro set to NULL reads back as "NULL", while one that was never set reads back as its own
  // name, as `:goods` does. Callers can tell the two apart.
  const QStringList expected[] = {{"org", "7"},     {"date1", "100"},  {"date2", "200"},
                                  {"d_filter", "1"}, {"podr", "NULL"},  {"pd_filter", "0"},
                                  {"postav", "3"},  {"p_filter", "1"}, {"tip", " AND TIP=2"},
                                  {":goods", ":goods"}};
  for (const QStringList& e : expected) EXPECT_EQ(Tdm::GetMacro(q, e[0]), e[1]) << e[0].toStdString();
  // A macro that the current variant lacks reads as empty text, unlike an unset one.
  EXPECT_EQ(Tdm::GetMacro(q, "group"), "");  // not in this variant

  // Values survive as bound values, in the order of the text; an unset macro is a NULL parameter.
  const TSqlText sql = q.BuildSql();
  // This variant has ten macros. Five are integers and one is the `tip` fragment, all of which go
  // into the text; that leaves org, podr, postav and goods as four placeholders with four
  // parameters.
  EXPECT_EQ(sql.Sql.count('?'), sql.Params.size());
  EXPECT_EQ(sql.Params, (QList<QVariant>{"7", QVariant(), "3", QVariant()}));
  // Pieces are joined by line breaks, so a fragment stands on a line of its own.
  EXPECT_TRUE(sql.Sql.contains("\n AND TIP=2\n"));
  q.Open();  // the statement is valid SQL

  // Back to the main variant: only :org and :tip are carried.
  Tdm::SetSqlVariant(q, "--main--");
  // The SELECT piece is taken from the variant table rather than repeated here. The dates and the
  // other filter values are dropped because the main variant has no lines for them.
  EXPECT_EQ(q.SqlLines(), (QStringList{"--main--", Tdm::GetSqlParts("sqdoc", "--main--")[1], "7", " AND TIP=2",
                                       "ORDER BY date desc, doc.id desc"}));
  EXPECT_FALSE(q.Active());  // closed, not run again: its caller opens it once
}

// Compares the pieces character by character, including double spaces and the case of `on`, so a
// harmless-looking edit of the SQL must be repeated here. The lookup is static and needs no
// TTestProgram.
TEST(NamedQueries, VariantPiecesAreTheDesignedOnes) {
  const QString G =
      "SELECT goods.id, goods.code, goods.barcode, goods.vid, goods.name AS name, goods.volume, goods.price, "
      "goods.alccode, goods.not_alco, goods.gradus, goods.nds, goods.taxs, proizv.name AS proizv_name, "
      "proizv.inn AS proizv_inn, proizv.kpp AS proizv_kpp";
  const QString D =
      "doc.id, doc.tip, doc.num, doc.ttn, doc.date, doc.itogo, org.name AS org_name, podr.name AS podr_name, "
      "postav.name AS postav_name";
  // The main variant of sqdoc writes the same joins with `ON` in capitals throughout, so its
  // expected text is spelled out below instead of using this constant.
  const QString J1 =
      "LEFT JOIN org ON doc.org=org.id LEFT JOIN podr on doc.podr=podr.id LEFT JOIN postav ON doc.postav=postav.id";
  // The inner join to doc_table gives one row for each matching line of a document, which is why
  // the variants built on it use SELECT DISTINCT.
  const QString J2 = J1 + " INNER JOIN doc_table ON doc.id=doc_table.doc INNER JOIN goods ON doc_table.goods=goods.id";
  // Each condition is paired with a switch. With `:d_filter` 1, `OR NOT 1` adds nothing and the
  // dates apply; with 0, `OR NOT 0` is true and any date passes. The brackets open in one piece
  // and close in a later one, so the pieces only work in this order. `IS` is used for podr and
  // postav so that NULL matches NULL.
  const QStringList T = {"AND (doc.date>=", ":date1", "AND doc.date<=", ":date2", "OR  NOT", ":d_filter",
                         ") AND (doc.podr IS", ":podr", "OR NOT ", ":pd_filter", ") AND (doc.postav IS", ":postav",
                         "OR NOT ", ":p_filter", ")"};
  // The conditions on rests belong to the join, not to WHERE, so goods without matching rests keep
  // their row. TOTAL then gives them 0 rather than NULL, and `HAVING (samount>0) OR :all` decides
  // whether they are listed.
  const QStringList restsHead = {
      G + " , TOTAL(rests.amount) AS samount FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id ",
      "LEFT JOIN rests ON (goods.id=rests.goods) and (rests.date=0) and (rests.org=", ":org",
      ") and (rests.podr IS", ":podr"};
  const QString order = "ORDER BY date desc, doc.id desc";
  // The pieces are given without their marker; the loop below puts it in front before comparing.
  struct Case {
    const char* query;
    const char* marker;
    QStringList pieces;
  } cases[] = {
      {"sqgoods", "--main--", {G + " FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id ORDER BY", ":order"}},
      {"sqgoods1", "--filter--",
       {G + "  FROM goods LEFT JOIN proizv ON goods.proizv=proizv.id WHERE ", ":filter", " ORDER BY", ":order"}},
      {"sqgoods", "--rests--",
       restsHead + QStringList{") GROUP BY goods.id HAVING (samount>0) OR ", ":all", " ORDER BY ", ":order"}},
      {"sqgoods1", "--rests-filter--",
       restsHead + QStringList{") WHERE ", ":filter", " GROUP BY goods.id HAVING (samount>0) OR ", ":all",
                               " ORDER BY ", ":order"}},
      {"sqdoc", "--main--",
       {"SELECT " + D +
            " FROM doc LEFT JOIN org ON doc.org=org.id LEFT JOIN podr ON doc.podr=podr.id LEFT JOIN postav ON "
            "doc.postav=postav.id WHERE doc.org IS",
        ":org", ":tip", order}},
      {"sqdoc", "--filter--",
       QStringList{"SELECT " + D + " from doc " + J1 + " WHERE doc.org IS", ":org"} + T +
           QStringList{":tip", order}},
      {"sqdoc", "--filter-goods--",
       QStringList{"SELECT DISTINCT " + D + " from doc " + J2 + " WHERE doc.org IS", ":org"} + T +
           QStringList{"AND goods.id IS", ":goods", ":tip", order}},
      {"sqdoc", "--filter-group--",
       QStringList{"SELECT DISTINCT " + D + " from doc " + J2 +
                       " LEFT JOIN goods_group ON goods.parent=goods_group.id WHERE doc.org IS",
                   ":org"} +
           T + QStringList{"AND goods_group.id IS", ":group", ":tip", order}},
      {"sqproizv", "--main--", {"SELECT * FROM proizv ORDER BY", ":order"}},
      {"sqproizv", "--filter--", {"SELECT * FROM proizv WHERE", ":filter", "ORDER BY", ":order"}},
      {"sqpostav", "--filter--", {"SELECT * FROM postav WHERE", ":filter", "ORDER BY", ":order"}},
      {"squtm_ttn", "--main--",
       {"SELECT utm_ttn.id, utm_ttn.org, utm_ttn.podr, utm_ttn.inout, utm_ttn.ttn, utm_ttn.uuid, utm_ttn.identity, utm_ttn.tip, utm_ttn.sender, utm_ttn.sender_id, utm_ttn.num, utm_ttn.date, utm_ttn.status, utm_ttn.saved, utm_ttn.url, utm_ttn.new, utm_ttn.new_docs, utm_ttn.mstatus FROM utm_ttn WHERE utm_ttn.inout<=1 AND utm_ttn.org IS", ":org", "AND utm_ttn.podr IS", ":podr",
        "ORDER BY utm_ttn.date desc, utm_ttn.id desc"}},
      {"squtm_ttn_r", "--main--",
       {"SELECT utm_ttn.id, utm_ttn.org, utm_ttn.podr, utm_ttn.inout, utm_ttn.ttn, utm_ttn.uuid, utm_ttn.identity, utm_ttn.tip, utm_ttn.sender, utm_ttn.sender_id, utm_ttn.num, utm_ttn.date, utm_ttn.status, utm_ttn.saved, utm_ttn.url, utm_ttn.new, utm_ttn.new_docs, utm_ttn.mstatus FROM utm_ttn WHERE utm_ttn.inout>=2 AND utm_ttn.org IS", ":org", "AND utm_ttn.podr IS", ":podr",
        "ORDER BY utm_ttn.date desc, utm_ttn.id desc"}},
      {"squtm_cheque", "--main--",
       {"SELECT utm_cheque.id, utm_cheque.org, utm_cheque.podr, utm_cheque.date, utm_cheque.num, utm_cheque.shift, utm_cheque.url FROM utm_cheque WHERE utm_cheque.org IS", ":org", "AND utm_cheque.podr IS", ":podr",
        "ORDER BY utm_cheque.date desc, utm_cheque.id desc"}},
      {"squtm_tts", "--main--",
       {"SELECT utm_tts.id, utm_tts.org, utm_tts.podr, utm_tts.date, utm_tts.vid, utm_tts.uuid, utm_tts.identity, utm_tts.num, utm_tts.status, utm_tts.new_docs, utm_tts.ttn, utm_tts.doc_id FROM utm_tts WHERE utm_tts.org IS", ":org", "AND utm_tts.podr IS", ":podr",
        "ORDER BY utm_tts.date desc, utm_tts.id desc"}},
      {"squtm_mu", "--main--",
       {"SELECT utm_mu.id, utm_mu.org, utm_mu.podr, utm_mu.date, utm_mu.vid, utm_mu.uuid, utm_mu.identity, utm_mu.num, utm_mu.status, utm_mu.new_docs, utm_mu.doc_id FROM utm_mu WHERE utm_mu.org IS", ":org", "AND utm_mu.podr IS", ":podr",
        "ORDER BY utm_mu.date desc, utm_mu.id desc"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tdm::GetSqlParts(c.query, c.marker), QStringList{c.marker} + c.pieces)
        << c.query << " " << c.marker;
  // A marker that other queries have still yields nothing for a query that lacks it.
  EXPECT_TRUE(Tdm::GetSqlParts("squtm_mu", "--filter--").isEmpty());
}

TEST(NamedQueries, SwitchingVariantLeavesUnsetMacrosAsParameters) {
  TTestProgram p;
  // One row is enough: the unset `:order` ends up as a NULL parameter in ORDER BY, which sorts
  // nothing, so the result must not depend on order.
  Insert("INSERT INTO goods (name, not_alco) VALUES (\"Водка\", 0)", {});
  TListQuery& q = dm->ListQuery("sqGoods");
  // :order is in both variants but was never set: it must not become SQL text.
  Tdm::SetSqlVariantMacros(q, "--filter--", {"filter"}, {SqlArg::Trusted("1=1")});
  // `filter` is not passed again and has to survive the switch. With a NULL org no rests can match
  // `rests.org=`, so the row is listed only because `all` is 1.
  Tdm::SetSqlVariantMacros(q, "--rests-filter--", {"org", "podr", "all"},
                           {NullIfEmpty(""), NullIfEmpty(""), 1});
  EXPECT_EQ(Tdm::GetMacro(q, "filter"), "1=1");
  EXPECT_EQ(Tdm::GetMacro(q, "order"), ":order");
  const TSqlText sql = q.BuildSql();
  // Had the switch treated the name `:order` as a value, it would have been copied into the
  // statement as text.
  EXPECT_FALSE(sql.Sql.contains(":order"));
  EXPECT_EQ(sql.Sql.count('?'), sql.Params.size());
  q.Open();
  EXPECT_EQ(Column(q, "name"), QStringList{"Водка"});
}

TEST(NamedQueries, MacroValuesAreBoundNotSpliced) {
  TTestProgram p;
  const QString org1 = Insert("INSERT INTO org (name) VALUES (\"Первая\")", {});
  const QString org2 = Insert("INSERT INTO org (name) VALUES (\"Вторая\")", {});
  // The first org gets documents of kinds 2 and 0 and the second one of kind 2, so the counts
  // below tell a filter by org from a filter by kind.
  Insert("INSERT INTO doc (tip, org, date, itogo) VALUES (2, %s, 86400, 12.5)", {org1});
  Insert("INSERT INTO doc (tip, org, date) VALUES (0, %s, 0)", {org1});
  Insert("INSERT INTO doc (tip, org, date) VALUES (2, %s, 0)", {org2});

  TListQuery& q = dm->ListQuery("sqDoc");
  // `tip` has to be set to a fragment even when no condition is wanted. Left unset it would become
  // a second placeholder right after `doc.org IS ?`, which is not valid SQL.
  Tdm::SetMacros(q, {"org", "tip"}, {NullIfEmpty(org1), SqlArg::Trusted("")});
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  // Only `tip` is named, so `org` keeps its earlier value. A TSqlText is taken as an SQL fragment
  // in the same way as a Trusted one.
  Tdm::SetMacros(q, {"tip"}, {TSqlText(" AND TIP=2")});
  q.Open();
  // The query was already open with two rows; a count of 1 shows that Open ran the changed text
  // again.
  ASSERT_EQ(q.RecordCount(), 1);  // the new value
  EXPECT_EQ(q.FieldByName("tip").AsInteger(), 2);

  // A text that looks like SQL stays a value.
  Tdm::SetMacros(q, {"org", "tip"}, {QString(org1 + " OR 1=1"), SqlArg::Trusted("")});
  // Spliced into the text, `OR 1=1` would list all three documents. Bound, the whole string is
  // compared with doc.org and matches none.
  q.Open();
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_EQ(Tdm::GetMacro(q, "org"), org1 + " OR 1=1");
  // A fragment carries its own bound values, kept in text order.
  Tdm::SetMacros(q, {"org", "tip"},
                 {NullIfEmpty(org2), dm->FormatSQL(" AND doc.num=\"%s\"", {"x\" OR \"1"})});
  q.Open();
  // The org parameter comes first because `:org` precedes `:tip` in the text. The quotes around
  // `%s` in the fragment do not become part of the value, and the quotes inside the value stay as
  // they are.
  EXPECT_EQ(q.SQL().Params, (QList<QVariant>{org2, "x\" OR \"1"}));
  EXPECT_EQ(q.RecordCount(), 0);  // no document has that number
  // An unknown macro name is ignored.
  Tdm::SetMacros(q, {"nothing"}, {1});
  // The main variant keeps its five lines: marker, SELECT, org, tip and ORDER BY.
  EXPECT_EQ(q.SqlLines().size(), 5);
}

TEST(NamedQueries, DesignTimeParametersAreBound) {
  TTestProgram p;
  const QString org1 = Insert("INSERT INTO org (name) VALUES (\"А\")", {});
  const QString org2 = Insert("INSERT INTO org (name) VALUES (\"Б\")", {});
  Insert("INSERT INTO podr (org, name) VALUES (%s, \"Склад 1\")", {org1});
  Insert("INSERT INTO podr (org, name) VALUES (%s, \"Склад 2\")", {org2});
  // These parameters are set with SetParam, not as macros. The colon is optional and the case is
  // ignored, as the later call with "ORG" shows.
  dm->ListQuery("sqPodr").SetParam(":org", org2.toLongLong());
  dm->ListQuery("sqPodr").Open();
  EXPECT_EQ(Column(dm->ListQuery("sqPodr"), "name"), QStringList{"Склад 2"});
  dm->ListQuery("sqPodr").SetParam("ORG", QVariant());  // no organisation: no rows
  // The list is still open with the earlier org, so it has to be run again for the new parameter
  // to show.
  dm->ListQuery("sqPodr").Reopen();
  EXPECT_EQ(dm->ListQuery("sqPodr").RecordCount(), 0);
}

TEST(NamedQueries, GoodsWithRestsListOnlyPositiveRestsUnlessAll) {
  TTestProgram p;
  const QString org = Insert("INSERT INTO org (name) VALUES (\"А\")", {});
  const QString podr = Insert("INSERT INTO podr (org, name) VALUES (%s, \"Склад\")", {org});
  const QString g1 = Insert("INSERT INTO goods (name, not_alco) VALUES (\"Водка\", 0)", {});
  const QString g2 = Insert("INSERT INTO goods (name, not_alco) VALUES (\"Вино\", 0)", {});
  const QString g3 = Insert("INSERT INTO goods (name, not_alco) VALUES (\"Пиво\", 0)", {});
  // Each row differs in one respect: the first matches org, podr and date 0, the second has no
  // podr, and the third has date 100, which the join's `rests.date=0` leaves out.
  Insert("INSERT INTO rests (org, podr, goods, date, amount) VALUES (%s, %s, %s, 0, 5)", {org, podr, g1});
  Insert("INSERT INTO rests (org, podr, goods, date, amount) VALUES (%s, NULL, %s, 0, 3)", {org, g2});
  Insert("INSERT INTO rests (org, podr, goods, date, amount) VALUES (%s, %s, %s, 100, 4)", {org, podr, g3});

  TListQuery& q = dm->ListQuery("sqGoods");
  Tdm::SetMacros(q, {"order"}, {SqlArg::Trusted("name")});
  // `order` was set while the query was in its main variant and is not passed here. With `all` at
  // 0 only goods with a positive sum pass HAVING.
  Tdm::SetSqlVariantMacros(q, "--rests--", {"org", "podr", "all"}, {NullIfEmpty(org), NullIfEmpty(podr), 0});
  EXPECT_EQ(Tdm::GetMacro(q, "order"), "name");  // kept from the main variant
  q.Open();
  EXPECT_EQ(Column(q, "name"), QStringList{"Водка"});
  EXPECT_EQ(q.FieldByName("samount").AsFloat(), 5.0);
  // `rests.podr IS NULL` now picks the row stored without a podr; an `=` comparison would match
  // nothing.
  Tdm::SetMacros(q, {"podr"}, {NullIfEmpty("")});  // the organisation's own rests
  q.Open();
  EXPECT_EQ(Column(q, "name"), QStringList{"Вино"});
  Tdm::SetMacros(q, {"all"}, {1});
  q.Open();
  // All three goods appear in name order, two of them with a sum of 0.
  EXPECT_EQ(Column(q, "name"), (QStringList{"Вино", "Водка", "Пиво"}));
  // Only the filter is given; org, podr, `all` and `order` come over from the previous variant. No
  // counted rests exist for this row, so it also proves that `all` is still 1.
  Tdm::SetSqlVariantMacros(q, "--rests-filter--", {"filter"}, {dm->FormatSQL("goods.name=\"%s\"", {"Пиво"})});
  q.Open();
  EXPECT_EQ(Column(q, "name"), QStringList{"Пиво"});
}

TEST(NamedQueries, CalculatedFieldsShowNameTablesAndDates) {
  TTestProgram p;
  const QString org = Insert("INSERT INTO org (name) VALUES (\"А\")", {});
  const qint64 day = DateToUnix(QDate(2024, 3, 5));
  // One hour past midnight puts this document first, since sqDoc sorts by date descending. The
  // other document gets a kind that has no name.
  Insert("INSERT INTO doc (tip, org, date, itogo) VALUES (2, %s, %d, 12.5)", {org, day + 3600});
  Insert("INSERT INTO doc (tip, org, date, itogo) VALUES (42, %s, %d, 3)", {org, day});
  Tdm::SetMacros(dm->ListQuery("sqDoc"), {"org", "tip"}, {NullIfEmpty(org), SqlArg::Trusted("")});
  dm->ListQuery("sqDoc").Open();
  // FieldNames lists the columns of the result first and the calculated fields after them, while
  // FieldCount covers only the former. Skipping that many names leaves just the calculated ones.
  EXPECT_EQ(dm->ListQuery("sqDoc").FieldNames().mid(dm->ListQuery("sqDoc").FieldCount()), (QStringList{"tip_name", "date_p"}));
  EXPECT_EQ(Column(dm->ListQuery("sqDoc"), "tip_name"), (QStringList{"Продажа", "Неверный тип"}));
  // The time is shown only when it is not midnight.
  EXPECT_EQ(Column(dm->ListQuery("sqDoc"), "date_p"), (QStringList{"05.03.2024 01:00:00", "05.03.2024"}));
  EXPECT_EQ(Column(dm->ListQuery("sqDoc"), "itogo"), (QStringList{"12,50", "3,00"}));

  // The period packs year and quarter into one number: 20243 is split into 2024 and 3.
  Insert("INSERT INTO decl (org, tip, period, korr) VALUES (%s, \"11\", 20243, 0)", {org});
  dm->ListQuery("sqDecl").SetParam("org", org);
  dm->ListQuery("sqDecl").Open();
  EXPECT_EQ(dm->ListQuery("sqDecl").DisplayText(0, "kvartal"), "3 квартал");
  EXPECT_EQ(dm->ListQuery("sqDecl").DisplayText(0, "year"), "2024 год");

  // The three rows differ in `inout`. sqUtm_ttn takes values up to 1, so the row with 2 must not
  // appear. The two that remain share a date and are ordered by id descending, which puts status 5
  // before status 6.
  Insert("INSERT INTO utm_ttn (org, inout, status, date) VALUES (%s, 0, 6, %d)", {org, day});
  Insert("INSERT INTO utm_ttn (org, inout, status, date) VALUES (%s, 1, 5, %d)", {org, day});
  Insert("INSERT INTO utm_ttn (org, inout, status, date) VALUES (%s, 2, 7, %d)", {org, day});
  // The rows were inserted without a podr, so the macro has to be NULL for `podr IS` to find them.
  Tdm::SetMacros(dm->ListQuery("sqUtm_ttn"), {"org", "podr"}, {NullIfEmpty(org), NullIfEmpty("")});
  dm->ListQuery("sqUtm_ttn").Open();
  EXPECT_EQ(Column(dm->ListQuery("sqUtm_ttn"), "st_egais"), (QStringList{"Статус неопределен", "Принята"}));
  EXPECT_EQ(Column(dm->ListQuery("sqUtm_ttn"), "st_date"), (QStringList{"05.03.2024", "05.03.2024"}));

  Insert("INSERT INTO utm_mu (org, status, vid, date) VALUES (%s, 7, 3, 0)", {org});
  Tdm::SetMacros(dm->ListQuery("sqUtm_mu"), {"org", "podr"}, {NullIfEmpty(org), NullIfEmpty("")});
  dm->ListQuery("sqUtm_mu").Open();
  EXPECT_EQ(dm->ListQuery("sqUtm_mu").DisplayText(0, "st_egais"), "Запрос на отмену отклонен");
  EXPECT_EQ(dm->ListQuery("sqUtm_mu").DisplayText(0, "st_vid"), "Инвентаризация");
  // A zero date is shown as the first day of the Unix epoch, not as blank.
  EXPECT_EQ(dm->ListQuery("sqUtm_mu").DisplayText(0, "st_date"), "01.01.1970");
}

TEST(NameTables, LookupsAndUnknownCodes) {
  EXPECT_EQ(GetTtnStatusName(6), "Принята");
  // -1 is a real code with its own name, and 0 is a known code whose name is empty. Only codes
  // outside the table get the "undefined" text.
  EXPECT_EQ(GetTtnStatusName(-1), "Акт отклонен");
  EXPECT_EQ(GetTtnStatusName(0), "");
  for (int code : {5, 20, 9999}) EXPECT_EQ(GetTtnStatusName(code), "Статус неопределен") << code;
  EXPECT_EQ(GetTtnStatusCode("Принята"), 6);
  EXPECT_EQ(GetTtnStatusCode(""), 0);
  EXPECT_EQ(GetTtnStatusCode("принята"), 9999);  // exact comparison
  // The text for an unknown code maps to 9999, which in turn has that same text, so a round trip
  // is stable but the original code, such as 5 or 20, is lost.
  EXPECT_EQ(GetTtnStatusCode("Статус неопределен"), 9999);

  // Unlike the status names, document kinds are compared without regard to case.
  EXPECT_EQ(GetDocTipByName("продажа"), 2);
  // The "wrong kind" text is itself the name of kind 8, so it resolves to 8, while a name not in
  // the table gives -1. Since GetDocTipName(-1) returns that same text, -1 does not survive a
  // round trip.
  EXPECT_EQ(GetDocTipByName("НЕВЕРНЫЙ ТИП"), 8);
  EXPECT_EQ(GetDocTipByName("Прочее"), -1);
  EXPECT_EQ(GetDocTipName(7), "Корректировка остатков");
  EXPECT_EQ(GetDocTipName(-1), "Неверный тип");
  // Kinds 6, 7 and 8 are neither income nor outcome, so one function is not the negation of the
  // other.
  for (int t = 0; t <= 8; ++t) {
    EXPECT_EQ(IsIncomeDocTip(t), t == 0 || t == 3 || t == 4) << t;
    EXPECT_EQ(IsOutcomeDocTip(t), t == 1 || t == 2 || t == 5) << t;
  }

  EXPECT_EQ(GetTtsStatusName(4), "Отклонен ЕГАИС");
  EXPECT_EQ(GetTtsStatusName(5), "Статус неопределен");
  EXPECT_EQ(GetTtsKindName(3), "Списание");
  EXPECT_EQ(GetTtsKindName(-1), "Статус неопределен");
  EXPECT_EQ(GetMuKindName(4), "Статус неопределен");
  EXPECT_EQ(GetTtsStatusIndex("Принят"), 3);
  EXPECT_EQ(GetMuStatusIndex("Отменен"), 6);
  // An unknown name gives 9999 here too, not -1 as for document kinds.
  EXPECT_EQ(GetMuStatusIndex("?"), 9999);

  // The list starts with an old entry to show that filling replaces the contents instead of
  // appending.
  QStringList list{"старое"};
  FillTtnStatusNames(list);
  ASSERT_EQ(list.size(), 21);
  // The empty name of code 0 is at index 1, so a position in this list must not be used as a
  // status code.
  EXPECT_EQ(list[1], "");
  EXPECT_EQ(list[15], "Статус неопределен");
  EXPECT_EQ(list[20], "Накладная распроведена");
  FillTtsStatusNames(list);
  EXPECT_EQ(list.size(), 5);
  FillMuStatusNames(list);
  EXPECT_EQ(list.size(), 8);
}

TEST(RowRecords, ReadFromRows) {
  TTestProgram p;
  const QString postav = Insert("INSERT INTO postav (name, inn, kpp, inostr) VALUES (\"Поставщик\", \"7700\", \"1\", 1)", {});
  TKontr k;
  // Set beforehand so that the reset to false can be seen.
  k.IMPORTER = true;
  auto q = dm->OpenSQLFmt("SELECT * FROM postav WHERE id=%s", {postav});
  dm->ReadKontr(*q, k);
  EXPECT_EQ(k.NAME, "Поставщик");
  EXPECT_EQ(k.FULL_NAME, "Поставщик");  // empty full name: the name
  EXPECT_TRUE(k.INOSTR);
  EXPECT_FALSE(k.IMPORTER);  // postav has no importer column
  EXPECT_EQ(KontrToText(k), "Поставщик ИНН 7700 КПП 1");
  k.FSRAR_ID = "keep";
  // This SELECT leaves out the FSRAR and `inostr` columns on purpose, to show how a missing column
  // is treated when the record is reused.
  q = dm->OpenSQLFmt("SELECT id, name, inn, kpp FROM postav WHERE id=%s", {postav});
  dm->ReadKontr(*q, k);
  EXPECT_EQ(k.FSRAR_ID, "keep");  // no column: left as it was
  // A flag whose column is missing is reset, while a text field such as FSRAR_ID keeps its old
  // value. A caller reusing one record for several queries has to allow for both.
  EXPECT_FALSE(k.INOSTR);

  const QString org = Insert("INSERT INTO org (name, inn) VALUES (\"Орг\", \"123\")", {});
  TOrg o;
  dm->GetOrg(org, o);
  EXPECT_EQ(o.NAME, "Орг");
  EXPECT_EQ(o.UUID, "");  // NULL
  dm->ExecSQL(TSqlText("UPDATE org SET uuid=? WHERE id=" + org, {QByteArray(15, 'x')}), true);
  dm->GetOrg(org, o);
  EXPECT_EQ(o.UUID, "");  // not 16 bytes
  // Sixteen bytes with distinct values show that the text form follows the stored byte order, with
  // no group swapped.
  dm->ExecSQL(TSqlText("UPDATE org SET uuid=? WHERE id=" + org,
                       {QByteArray::fromHex("00112233445566778899aabbccddeeff")}),
              true);
  dm->GetOrg(org, o);
  EXPECT_EQ(o.UUID, "{00112233-4455-6677-8899-aabbccddeeff}");
  TOrg untouched;
  untouched.NAME = "x";
  // When no row is found GetOrg leaves the caller's record alone, so stale data stays in it.
  // GetGoods below returns a record with an empty ID instead.
  dm->GetOrg("999", untouched);
  EXPECT_EQ(untouched.NAME, "x");

  const QString g = Insert("INSERT INTO goods (name, vid, not_alco, price) VALUES (\"Водка\", \"200\", 0, \"10.5\")", {});
  TGoods goods = dm->GetGoods(g);
  EXPECT_EQ(goods.ID, g);
  EXPECT_EQ(goods.VID, "200");
  // The record holds the price as stored, without the two decimals and comma that a list would
  // show.
  EXPECT_EQ(goods.PRICE, "10.5");
  // An empty id and an unknown id give the same result, so testing ID is how a caller learns that
  // nothing was found.
  EXPECT_EQ(dm->GetGoods("").ID, "");
  EXPECT_EQ(dm->GetGoods("999").ID, "");
  ClearGoods(goods);
  EXPECT_EQ(goods.NAME, "");
  // Clearing does not blank every field: this flag goes back to "0".
  EXPECT_EQ(goods.NOT_ALCO, "0");
  EXPECT_EQ(dm->GetGoodsGroupName("1"), "");
}

// The SQL functions come from the same table as the C++ ones.
TEST(NameTables, SqlDocKindFunctionsAgreeWithTheCode) {
  TTestProgram p;
  // The range goes one step beyond the known kinds 0 to 8 on both sides, so unknown kinds have to
  // agree as well.
  for (int t = -1; t <= 9; ++t) {
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT is_income(%d)", {t}, ""), IsIncomeDocTip(t) ? "1" : "0") << t;
    EXPECT_EQ(dm->GetFirstValueFmt("SELECT is_outcome(%d)", {t}, ""), IsOutcomeDocTip(t) ? "1" : "0") << t;
  }
  // A NULL kind gives 0 rather than NULL, so a negated condition in SQL still works for such rows.
  EXPECT_EQ(dm->GetFirstValue("SELECT is_income(NULL)", ""), "0");
  EXPECT_TRUE(IsIncomeDocTip(DocPurchase) && IsOutcomeDocTip(DocSale));
  EXPECT_FALSE(IsIncomeDocTip(DocTransfer) || IsOutcomeDocTip(DocTransfer));
}

namespace {

// 3,000 organisations "Орг 0000" ... "Орг 2999", committed.
void AddManyOrgs() {
  // The number is padded to four digits so that text order equals numeric order: in a list sorted
  // by name, row 2500 is "Орг 2500". `inn` holds the same number without padding.
  dm->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<2999) "
              "INSERT INTO org (name, inn) SELECT printf('Орг %04d', i), i FROM n",
              true);
}

}  // namespace

TEST(LazyLists, ReadWhatIsAskedForAndCountApart) {
  TTestProgram p;
  AddManyOrgs();
  TListQuery& q = dm->ListQuery("sqOrg");
  q.Open();
  const int firstPage = q.FetchedCount();
  EXPECT_GT(firstPage, 0);
  EXPECT_LT(firstPage, 3000);
  // The total comes from a separate count, as the unchanged FetchedCount on the next line shows.
  EXPECT_EQ(q.RecordCount(), 3000);  // before any scrolling
  EXPECT_EQ(q.FetchedCount(), firstPage);
  // A row far down by value, by position, and the last one by walking.
  EXPECT_EQ(q.RowOf("name", "Орг 2500"), 2500);
  q.MoveTo(2900);
  EXPECT_EQ(q.FieldByName("name").AsString(), "Орг 2900");
  int walked = 0;
  for (q.First(); !q.Eof(); q.Next()) ++walked;
  EXPECT_EQ(walked, 3000);
  EXPECT_EQ(q.DisplayText(2999, "name"), "Орг 2999");
  // A row index past the end gives empty text instead of failing.
  EXPECT_EQ(q.DisplayText(3000, "name"), "");
  EXPECT_EQ(q.RowOf("name", "нет такой"), -1);
  // Closing keeps nothing; a list that fits its first page is read whole.
  q.Close();
  EXPECT_EQ(q.FetchedCount(), 0);
  // The ids of a fresh table start at 1, so ten rows are left, fewer than one page.
  dm->ExecSQL("DELETE FROM org WHERE id > 10", true);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 10);
  EXPECT_EQ(q.FetchedCount(), 10);
}

TEST(LazyLists, CountIsTheNumberOfRowsWhateverTheStatementsShape) {
  TTestProgram p;
  AddManyOrgs();
  // Every `?` is bound to 1000. The shapes are ones where cutting the text at ORDER BY or wrapping
  // it carelessly would change the count: a LIMIT (3000 rows less an OFFSET of 2500 leaves 500), a
  // parameter inside the sort, the words in a quoted name, a string or a comment, a window
  // function and a UNION.
  const struct {
    const char* sql;
    int rows;
  } cases[] = {
      {"SELECT * FROM org ORDER BY name", 3000},
      {"SELECT * FROM org WHERE CAST(inn AS INTEGER) < ? ORDER BY name;", 1000},
      {"SELECT * FROM org ORDER BY name LIMIT 700", 700},
      {"SELECT * FROM org ORDER BY name LIMIT -1 OFFSET 2500", 500},
      {"SELECT * FROM org ORDER BY iif(CAST(inn AS INTEGER) < ?, 0, 1), name", 3000},
      {"SELECT name AS \"order by\", 'ORDER BY x' FROM org -- ORDER BY\n", 3000},
      {"SELECT inn % 1000, max(name) FROM org GROUP BY inn % 1000 ORDER BY 1", 1000},
      {"SELECT name, row_number() OVER (ORDER BY name DESC) FROM org ORDER BY 2", 3000},
      {"SELECT name FROM org UNION ALL SELECT name FROM org ORDER BY 1 DESC", 6000},
      // Joins: one by the joined table's key is left out of the count unless
      // something else names it; any other stays.
      {"SELECT podr.name, org.name FROM podr LEFT JOIN org ON podr.org=org.id ORDER BY podr.name", 4},
      {"SELECT podr.name FROM podr LEFT JOIN org ON podr.org=org.id WHERE inn IS NULL", 1},
      {"SELECT podr.name, org.name FROM podr LEFT JOIN org ON org.id=podr.org "
       "LEFT JOIN podr p2 ON p2.org=podr.org",
       10},
      {"SELECT podr.name, ? FROM podr LEFT JOIN org o ON podr.org=o.id WHERE o.name IS NOT NULL", 3},
      {"SELECT DISTINCT org.name FROM podr LEFT JOIN org ON podr.org=org.id", 2},
  };
  // Three podr rows share org 1 and one has none. In the double join each of the three meets all
  // three, giving 9, and the fourth is kept once by the left join, making 10. DISTINCT leaves 2:
  // the one name and NULL.
  dm->ExecSQL("INSERT INTO podr (id, org, name) VALUES (901, 1, 'а'), (902, 1, 'б'), (903, 1, 'в'), "
              "(904, NULL, 'г')",
              true);
  for (const auto& c : cases) {
    TQuery q;
    // Set before opening, because it decides how much the opening reads.
    q.FetchOnDemand = true;
    const QString sql = QString::fromUtf8(c.sql);
    dm->OpenSQLIn(q, TSqlText(sql, sql.contains('?') ? QList<QVariant>{1000} : QList<QVariant>{}));
    EXPECT_EQ(q.RecordCount(), c.rows) << c.sql;
    EXPECT_LE(q.FetchedCount(), 256) << c.sql;  // counted, not read
  }
}

TEST(LazyLists, RowsAreThoseOfTheOpeningWhateverChangesAfter) {
  // Each change runs while the list has read only its first page; the rows
  // it shows later are still those of the moment it was opened. A change of
  // another table leaves it reading as it is shown.
  const struct {
    // `readsWhole` tells whether the change must make the open list read its remaining rows at
    // once.
    const char* what;
    std::function<void()> change;
    bool readsWhole;
  } cases[] = {
      {"update", [] { dm->ExecSQL("UPDATE org SET name = 'Новое'", false); }, true},
      {"delete and commit", [] { dm->ExecSQL("DELETE FROM org", true); }, true},
      {"prepared write",
       [] {
         // Writes through a prepared statement take a different route from ExecSQL, so they are
         // checked on their own.
         TPreparedSQL st(*dm, "UPDATE org SET name = ? WHERE id > 5");
         st.Exec({"Иное"});
       },
       true},
      {"rollback",
       [] {
         // The write concerns postav, which the list does not read; it is the rollback that forces
         // the full read. Compare the last case, where postav is changed without one.
         dm->ExecSQL("UPDATE postav SET name = 'Новое'", false);
         dm->Rollback();
       },
       true},
      {"unit of work undone",
       [] {
         // The object goes out of scope without being confirmed, which undoes the delete before
         // the lambda returns.
         TUnitOfWork work;
         dm->ExecSQL("DELETE FROM postav", false);
       },
       true},
      {"schema change", [] { dm->ExecSQL("CREATE INDEX ix_test ON org(inn)", false); }, true},
      {"another table",
       [] {
         dm->ExecSQL("INSERT INTO settings (section, subsection, name, value) VALUES ('A', '', 'B', 'C')", true);
         TPreparedSQL st(*dm, "DELETE FROM postav WHERE id = ?");
         st.Exec({1});
       },
       false},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh program, since several of them delete or rename the very rows the
    // next one needs.
    TTestProgram p;
    AddManyOrgs();
    TListQuery& q = dm->ListQuery("sqOrg");
    q.Open();
    const int firstPage = q.FetchedCount();
    ASSERT_LT(firstPage, 3000) << c.what;
    c.change();
    // Checked straight after the change, before the calls below, because showing row 2999 would
    // itself read the list to its end.
    EXPECT_EQ(q.FetchedCount() == 3000, c.readsWhole) << c.what;
    EXPECT_EQ(q.RecordCount(), 3000) << c.what;
    // Even after every org is renamed or deleted, the last row still shows its old name.
    EXPECT_EQ(q.DisplayText(2999, "name"), "Орг 2999") << c.what;
    q.Close();
  }
}

TEST(LazyLists, RowsChangedWhileWalkingAreEachVisitedOnce) {
  // Renaming each row as it is walked moves it down the name index; a
  // result still read from the engine would meet the renamed rows again.
  TTestProgram p;
  dm->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<2999) "
              "INSERT INTO goods (name, not_alco) SELECT printf('Товар %04d', i), 1 FROM n",
              true);
  TQuery q;
  q.FetchOnDemand = true;
  // The walk is sorted by the very column that the loop changes, which is what could make rows
  // turn up twice.
  dm->OpenSQLIn(q, "SELECT id, name FROM goods WHERE name > '' ORDER BY name");
  int visited = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    // "Я" sorts after "Т", so every renamed row moves behind all those not yet visited. Nothing is
    // committed inside the loop; the single commit follows the walk.
    dm->ExecSQLFmt("UPDATE goods SET name = 'Я ' || name WHERE id=%s", {q.FieldByName("id").AsString()}, false);
    ++visited;
  }
  EXPECT_EQ(visited, 3000);
  dm->Commit();
}
