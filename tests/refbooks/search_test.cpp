// Search in the lists: bound conditions and the keyset walk of a list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/misc_dates.h"
#include "refbooks/forms/search.h"
#include "refbooks/search.h"
#include "support/test_env.h"

namespace {

QString AddGoods(const QString& name, const QVariant& code = QVariant(), const QString& barcode = QString()) {
  QString id;
  dm->ExecSQL(TSqlText("INSERT INTO goods (name, code, barcode, not_alco) VALUES (?, ?, ?, 1)",
                       {name, code, barcode}),
              true, &id);
  return id;
}

QVariant Answer(int where, int how, const QString& text, int direction) {
  return QVariantMap{{"Text", text}, {"Where", where}, {"How", how}, {"Direction", direction}};
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quote = AddGoods("Вино \"Шато\"", "A1");
    apos = AddGoods("Д'Артаньян", "B2");
    pct = AddGoods("Сок 100%", "C3");
    col = AddGoods("name", "D4", "4600000000001");
    beer1 = AddGoods("Пиво", QVariant());
    beer2 = AddGoods("Пиво", "E5");
    beer3 = AddGoods("Пиво", QVariant());
    OpenList("name");
  }
  void OpenList(const QString& field) {
    Tdm::SetSqlVariantMacros(list, "--main--", {"order"}, {ListOrderValue(list, SortOrderWithId(field, "goods.id"))});
    list.Open();
  }
  // "ниже" from the first row and "выше" from the last visit every row of
  // the list's order once.
  void ExpectWalksInOrder(const std::string& what) {
    const QStringList order = ListIds();
    list.First();
    QStringList down{Current()};
    down += Walk(sdBelow);
    EXPECT_EQ(down, order) << what;
    list.MoveTo(list.RecordCount() - 1);
    QStringList up{Current()};
    up += Walk(sdAbove);
    std::reverse(up.begin(), up.end());
    EXPECT_EQ(up, order) << what;
  }
  QString Current() const { return list.FieldByName("id").AsString(); }
  // Every row the repeated search visits from the list's current row.
  QStringList Walk(int direction) {
    QStringList seen;
    for (int i = 0; i < 20; ++i) {
      p.ui.values = {Answer(0, shContains, "", direction)};
      p.ui.defaultAnswer = 1;
      if (!SearchGoods(list, QString())) break;
      seen << Current();
    }
    return seen;
  }
  QStringList ListIds() const {
    QStringList ids;
    for (int r = 0; r < list.RecordCount(); ++r) ids << list.ValueAt(r, list.FieldIndex("id")).toString();
    return ids;
  }

  TTestProgram p;
  TListQuery& list = dm->ListQuery(QStringLiteral("sqGoods1"));
  QString quote, apos, pct, col, beer1, beer2, beer3;
};

TEST_F(SearchTest, DialogConditionsAreBoundAndFindTheirRow) {
  struct Case {
    int where;  // 0 any field, 1 name, 2 code, 3 barcode, 4 producer, 5 alccode
    int how;
    QString text;
    QString* expected;  // nullptr: nothing found
  } cases[] = {
      {1, shContains, "\"шато\"", &quote},
      {1, shEquals, "д'артаньян", &apos},
      {1, shEnds, "100%", &pct},
      {1, shEquals, "NAME", &col},  // a value equal to a column name is a value
      {2, shEquals, "name", nullptr},
      {3, shStarts, "460", &col},
      {0, shContains, "c3", &pct},  // any field: the code matches
      {1, shStarts, "x\") OR 1=1 --", nullptr},
  };
  for (const Case& c : cases) {
    list.First();
    p.ui.boxes.clear();
    p.ui.values = {Answer(c.where, c.how, c.text, sdFromStart)};
    const bool found = SearchGoods(list, QString());
    EXPECT_EQ(found, c.expected != nullptr) << c.text.toStdString();
    if (c.expected) EXPECT_EQ(Current(), *c.expected) << c.text.toStdString();
    else EXPECT_EQ(p.ui.LastText(), "Значение не найдено!");
  }
}

TEST_F(SearchTest, AnyFieldJoinsPositiveFormsByOrAndNegativeByAnd) {
  // "d4" is the code of "name"; "не содержит" over every field must skip it
  // although its name does not contain the text.
  const TSqlText pos = BuildSearchCondition(GoodsSearchFields(), -1, shContains, "d4");
  const TSqlText neg = BuildSearchCondition(GoodsSearchFields(), -1, shNotContains, "d4");
  EXPECT_TRUE(pos.Sql.contains(" OR "));
  EXPECT_TRUE(neg.Sql.contains(" AND "));
  EXPECT_EQ(pos.Params.size(), 5);
  const QString count = "SELECT count(*) FROM (SELECT goods.*, '' AS proizv_name FROM goods) c WHERE ";
  EXPECT_EQ(dm->GetFirstValue(TSqlText(count + pos.Sql, pos.Params), ""), "1");
  // Empty fields (no alccode here) do not contain the text either.
  EXPECT_EQ(dm->GetFirstValue(TSqlText(count + neg.Sql, neg.Params), ""), "6");
}

TEST_F(SearchTest, FastSearchFindsFromTheTop) {
  list.MoveTo(list.RecordCount() - 1);
  EXPECT_TRUE(SearchGoods(list, "шато"));
  EXPECT_EQ(Current(), quote);
  EXPECT_TRUE(p.ui.asked.isEmpty());  // no dialog
}

// The fast search looks in several fields at once: its first find is the
// first match in the list's order, the empty sort values first.
TEST_F(SearchTest, FastSearchInSeveralFieldsKeepsTheListsOrder) {
  OpenList("code");
  EXPECT_TRUE(SearchGoods(list, "о"));  // Вино, Сок and the three Пиво
  EXPECT_EQ(Current(), beer1);
}

TEST_F(SearchTest, BelowAndAboveVisitEveryRowOnceWithEqualSortValues) {
  for (const QString field : {"name", "code"}) {  // code: NULL sort values too
    OpenList(field);
    ExpectWalksInOrder(field.toStdString());
  }
}

// A column of figures sorts by number, whatever text holds it ("1 240,50"
// stored by an older version): no price first, then the figures by value
// (equal ones by id), then words. The search walks it in that order.
TEST_F(SearchTest, AFigureColumnSortsAndIsWalkedByNumber) {
  const struct {
    const QString* id;
    const char* price;
  } prices[] = {{&quote, "900.00"}, {&apos, "95,00"}, {&pct, "1 240,50"},
                {&col, "95"},       {&beer2, "свободная"}, {&beer3, "1\u2009000"}};  // beer1: none
  for (const auto& p : prices)
    dm->ExecSQL(TSqlText("UPDATE goods SET price=? WHERE id=?", {QString::fromUtf8(p.price), p.id->toLongLong()}),
                true);
  OpenList("price");
  EXPECT_EQ(ListIds(), (QStringList{beer1, apos, col, quote, beer3, pct, beer2}));
  ExpectWalksInOrder("price");
  // The order is told as given; only its SQL reads the number.
  EXPECT_EQ(Tdm::GetMacro(list, "order"), "price, goods.id");
  EXPECT_EQ(ListSortField(list, {"name", "price"}), "price");
}

// Every list sorts the columns it shows as figures by number, and only those.
TEST_F(SearchTest, ListsSortTheirFigureColumnsByNumber) {
  const struct {
    const char* list;
    const char* field;
    bool number;
  } cases[] = {{"sqGoods", "price", true},     {"sqGoods", "volume", true},    {"sqGoods", "name", false},
               {"sqGoods", "code", false},     {"sqGoods1", "price", true},    {"sqGoods1", "volume", true},
               {"sqGoods1", "samount", true},  {"sqGoods1", "barcode", false}, {"sqPostav", "inn", false},
               {"sqProizv", "kpp", false}};
  for (const auto& c : cases) {
    const TListQuery& l = dm->ListQuery(QString::fromLatin1(c.list));
    EXPECT_EQ(ListSortsByNumber(l, c.field), c.number) << c.list << " " << c.field;
    const TMacroValue v = ListOrderValue(l, QStringLiteral("+goods.%1 DESC, goods.id").arg(c.field));
    EXPECT_EQ(v.Sql, c.number ? QStringLiteral("number_value(goods.%1) DESC, goods.id").arg(c.field)
                              : QStringLiteral("+goods.%1 DESC, goods.id").arg(c.field))
        << c.list << " " << c.field;
  }
}

// "ниже" asks for one candidate first: the next match is most often the
// next row. Candidates that the list does not show come in pages that grow
// (8, 64, 200), so a sparse list costs few statements.
TEST_F(SearchTest, BelowAsksForOneCandidateFirstThenGrowingPages) {
  dm->ExecSQL("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<299) "
              "INSERT INTO goods (name, not_alco) SELECT printf('Вода %03d', i), 1 FROM n",
              true);
  const QString far = AddGoods("Вода 300 искомая");
  // The list shows two of them; the 299 between are candidates outside it.
  Tdm::SetSqlVariantMacros(list, "--filter--", {"filter", "order"},
                           {TSqlText("goods.name IN (?, ?)", {"Вода 000", "Вода 300 искомая"}),
                            SqlArg::Trusted("name, goods.id")});
  list.Open();
  const auto below = [&](const QString& text) {
    list.First();
    p.ui.values = {Answer(1, shContains, text, sdBelow)};
    p.ui.defaultAnswer = 1;
    const quint64 before = dm->StatementsRun();
    EXPECT_TRUE(SearchGoods(list, QString())) << text.toStdString();
    EXPECT_EQ(Current(), far) << text.toStdString();
    return dm->StatementsRun() - before;
  };
  const quint64 first = below("искомая");  // the first candidate is the row
  EXPECT_EQ(below("Вода") - first, 4u);     // 1 + 8 + 64 + 200 candidates outside, then found
}

TEST_F(SearchTest, CandidatesOutsideAFilteredListAreSkipped) {
  Tdm::SetSqlVariantMacros(list, "--filter--", {"filter", "order"},
                           {TSqlText("goods.name = ?", {"Пиво"}), SqlArg::Trusted("name, goods.id")});
  list.Open();
  list.First();
  EXPECT_EQ(Current(), beer1);
  EXPECT_EQ(Walk(sdBelow), (QStringList{beer2, beer3}));
}

TEST_F(SearchTest, KontrTableSearchWalksByNameAndId) {
  QStringList ids;
  for (const char* kpp : {"770101001", "770101001", ""}) {
    QString id;
    dm->ExecSQL(TSqlText("INSERT INTO postav (name, full_name, inn, kpp) VALUES ('ООО \"Ромашка\"', 'x', "
                         "'7701234567', ?)",
                         {QString::fromLatin1(kpp)}),
                true, &id);
    ids << id;
  }
  TListQuery& postav = dm->ListQuery(QStringLiteral("sqPostav"));
  Tdm::SetSqlVariantMacros(postav, "--main--", {"order"}, {SqlArg::Trusted(SortOrderWithId("name"))});
  postav.Open();
  postav.First();
  QStringList seen{postav.FieldByName("id").AsString()};
  for (int i = 0; i < 5; ++i) {
    p.ui.values = {Answer(1, shContains, "ромашка", sdBelow)};
    if (!SearchPostav(postav, QString())) break;
    seen << postav.FieldByName("id").AsString();
  }
  EXPECT_EQ(seen, ids);  // equal name and KPP: none skipped
}

TEST_F(SearchTest, DocsJournalWalksDownByDateAndId) {
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Орг')", true);
  for (int i = 0; i < 4; ++i)
    dm->ExecSQL(TSqlText("INSERT INTO doc (org, tip, num, date) VALUES (1, 0, ?, ?)",
                         {QString("N%1").arg(i), i < 3 ? 1000 : 500}),
                true);
  TListQuery& docs = dm->ListQuery(QStringLiteral("sqDoc"));
  Tdm::SetSqlVariantMacros(docs, "--main--", {"org", "tip"}, {NullIfEmpty("1"), SqlArg::Trusted("")});
  docs.Open();
  QStringList order;
  for (int r = 0; r < docs.RecordCount(); ++r) order << docs.ValueAt(r, docs.FieldIndex("id")).toString();
  docs.First();
  QStringList seen{docs.FieldByName("id").AsString()};
  for (int i = 0; i < 6; ++i) {
    p.ui.values = {Answer(1, shStarts, "n", sdBelow)};
    if (!SearchDocs(docs)) break;
    seen << docs.FieldByName("id").AsString();
  }
  EXPECT_EQ(seen, order);
}

TEST_F(SearchTest, UtmDateSearchTakesTheWholeDay) {
  dm->ExecSQL("INSERT INTO org (id, name) VALUES (1, 'Орг')", true);
  const qint64 day = DateToUnix(QDate(2024, 3, 1));
  dm->ExecSQL(TSqlText("INSERT INTO utm_ttn (id, org, inout, num, date) VALUES (1, 1, 0, 'a', ?), "
                       "(2, 1, 0, 'b', ?), (3, 1, 0, 'c', ?)",
                       {day - 1, day + 86399, day + 86400}),
              true);
  TListQuery& ttn = dm->ListQuery(QStringLiteral("sqUtm_ttn"));
  Tdm::SetSqlVariantMacros(ttn, "--main--", {"org", "podr"}, {NullIfEmpty("1"), NullIfEmpty("")});
  ttn.Open();
  ttn.First();
  p.ui.values = {QVariantMap{{"Where", 1}, {"Date", QDate(2024, 3, 1)}, {"Direction", 0}}};
  EXPECT_TRUE(SearchUtmTtn(ttn));
  EXPECT_EQ(ttn.FieldByName("id").AsString(), "2");
}

TEST_F(SearchTest, FindPressedAgainInTheDialogGoesOnFromAMatchingFirstRow) {
  const auto saved = AskSearchInfo;
  AskSearchInfo = [](const TSearchAsk& ask, TSearchAnswer& answer) { return FormInputSearchInfo()->Ask(ask, answer); };
  TFormInputSearchInfo* dialog = FormInputSearchInfo();
  auto find = [&] {
    QTimer::singleShot(0, dialog, [dialog] {
      dialog->cbWhat->setEditText("Пиво");
      dialog->btnOk->click();
    });
    return SearchGoods(list, QString());
  };
  OpenList("code");  // the two beers without a code come first
  ASSERT_EQ(Current(), beer1);
  ASSERT_TRUE(find());
  EXPECT_EQ(Current(), beer1);  // the first row itself matches
  ASSERT_TRUE(find());
  EXPECT_EQ(Current(), beer3);
  ASSERT_TRUE(find());
  EXPECT_EQ(Current(), beer2);
  AskSearchInfo = saved;
}

}  // namespace
