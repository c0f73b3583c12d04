// The reference code tables: lookups, membership and the IN-list texts.
#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <algorithm>

#include "core/ref_codes.h"
#include "support/test_env.h"

namespace {

// The golden lists: section name -> its lines, each "code<TAB>name" or a code.
QMap<QString, QStringList> GoldenCodes() {
  QMap<QString, QStringList> sections;
  QFile f(FixturePath("ref_codes.txt"));
  // An unreadable file gives an empty map, which the check of the section count then reports.
  if (!f.open(QIODevice::ReadOnly)) return sections;
  QString current;
  for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[')) {
      // Cuts off both brackets: "[Regions]" has 9 characters, so 7 are taken from position 1.
      current = line.mid(1, line.size() - 2);
      continue;
    }
    // A section enters the map with its first row, so a heading without rows isn't counted among
    // the six.
    sections[current] << line;
  }
  return sections;
}

// Row by row, so that a difference names its row.
void ExpectRows(const QStringList& got, const QStringList& want, const char* table) {
  EXPECT_EQ(got.size(), want.size()) << table;
  // Stops at the shorter list, so that a missing row gives a size failure and not an index past
  // the end.
  for (int i = 0; i < std::min(got.size(), want.size()); ++i)
    EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << table << " row " << i + 1;
}

}  // namespace

// Every row of every table, in order, against the golden list.
TEST(RefCodes, EveryRowMatchesTheGoldenList) {
  const QMap<QString, QStringList> golden = GoldenCodes();
  // Stops here when the golden file is missing or incomplete; otherwise each table would be
  // compared with an empty list.
  ASSERT_EQ(golden.size(), 6);
  QStringList marks, alco, regions;
  for (const TMarkType& t : MarkTypes) marks << t.code + '\t' + t.name;
  for (const TAlco_code& a : AlcoCodes) alco << a.code + '\t' + a.name;
  for (const TRegion& r : Regions) regions << r.code + '\t' + r.name;
  ExpectRows(marks, golden["MarkTypes"], "MarkTypes");
  ExpectRows(alco, golden["AlcoCodes"], "AlcoCodes");
  ExpectRows(regions, golden["Regions"], "Regions");
  ExpectRows(Form11KindCodes.Items(), golden["Form11KindCodes"], "Form11KindCodes");
  ExpectRows(Form12KindCodes.Items(), golden["Form12KindCodes"], "Form12KindCodes");
  ExpectRows(Form12OnlyKindCodes.Items(), golden["Form12OnlyKindCodes"], "Form12OnlyKindCodes");
  QStringList names;
  // Everything after the first tab is the name. MarkTypeNames must follow MarkTypes row for row,
  // so that an index means the same in both.
  for (const QString& row : golden["MarkTypes"]) names << row.section('\t', 1);
  ExpectRows(MarkTypeNames.Items(), names, "MarkTypeNames");
}

TEST(RefCodes, TablesHaveTheirRows) {
  EXPECT_EQ(MarkTypes.size(), 125);
  EXPECT_EQ(Regions.size(), 85);
  EXPECT_EQ(AlcoCodes.size(), 97);
  EXPECT_EQ(Form11KindCodes.Count(), 57);
  EXPECT_EQ(Form12KindCodes.Count(), 7);
  EXPECT_EQ(Form12OnlyKindCodes.Count(), 6);
  ASSERT_EQ(MarkTypeNames.Count(), 125);
  // The last row: 125 entries are numbered from 0.
  EXPECT_EQ(MarkTypeNames.At(124), "АМ. Водка до 0,25 л.");
  EXPECT_EQ(AlcoCodes.first().code, "010");
  EXPECT_EQ(AlcoCodes.last().name, "Напитки, изготавливаемые на основе пива");
  EXPECT_EQ(Regions[15].name, "Республика Северная Осетия — Алания");
}

TEST(RefCodes, LookupsTakeTheFirstRowAndCompareWholeTexts) {
  EXPECT_EQ(GetMarkTypeName("021"), "АМ. Алкогольная продукция свыше 25%. До 0.1 л");
  // Code 021 stands on two rows with different names. Looking up by code gives the first name, but
  // either name leads back to 021, so the two lookups aren't exact inverses.
  EXPECT_EQ(GetMarkTypeCode("АМ. Алкогольная продукция свыше 25%. До 0.25 л"), "021");  // the second 021 row
  // Part of a code finds nothing, and an unknown code gives an empty text rather than an error.
  EXPECT_EQ(GetMarkTypeName("1"), "");
  EXPECT_EQ(GetMarkTypeCode("фсм. Вина"), "");  // Cyrillic case counts
  EXPECT_EQ(GetMarkTypeName("999"), "");
  EXPECT_EQ(GetRegionCode("Москва"), "77");
  EXPECT_EQ(GetRegionCode("москва"), "");
  EXPECT_EQ(GetRegionCode("Республика Алтай"), "04");
  EXPECT_EQ(GetRegionCode(""), "");
}

// Code 260 is the special one: it belongs to both the form 11 and the form 12 tables, and several
// functions exist with and without it. Without it form 12 keeps 6 of its 7 codes, and form 11
// keeps 56 of its 57.
TEST(RefCodes, KindCodeSets) {
  struct Case {
    const char* code;
    bool f11, f12, f12no260, f12only, decl;
  } cases[] = {
      {"200", true, false, false, false, true}, {"260", true, true, false, false, true},
      {"261", false, true, true, true, true},   {"520", false, true, true, true, true},
      {"010", false, false, false, false, false}, {"", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsForm11KindCode(c.code), c.f11) << c.code;
    EXPECT_EQ(IsAlcoKindCode(c.code), c.f11) << c.code;
    EXPECT_EQ(IsForm12KindCode(c.code, false), c.f12) << c.code;
    // Here true leaves 260 out, whereas in GetForm12KindCodes below true gives the list that
    // contains it. Check the meaning of the flag before copying a call.
    EXPECT_EQ(IsForm12KindCode(c.code, true), c.f12no260) << c.code;
    EXPECT_EQ(IsForm12OnlyKindCode(c.code), c.f12only) << c.code;
    EXPECT_EQ(IsDeclKindCode(c.code), c.decl) << c.code;
  }
  const QStringList f11 = GetForm11KindCodes(false).split(',');
  EXPECT_EQ(f11.size(), 56);
  EXPECT_FALSE(f11.contains("260"));
  EXPECT_EQ(GetForm11KindCodesAll().split(',').size(), 57);
  EXPECT_TRUE(GetForm11KindCodesAll().startsWith("200,211,212,"));
  EXPECT_EQ(GetForm12KindCodesNo260(), "261,262,263,500,510,520");
  EXPECT_EQ(GetForm12KindCodes(true), "260,261,262,263,500,510,520");
  const QStringList all = GetAllKindCodes().split(',');
  // The two tables are simply joined, 57 + 7 = 64, without removing the repeat, so 260 occurs
  // twice.
  EXPECT_EQ(all.size(), 64);
  EXPECT_EQ(all.count("260"), 2);
  // An empty item would mean a stray comma, which would break an SQL IN list.
  EXPECT_FALSE(all.contains(""));
}
