// The reference code tables: lookups, membership and the IN-list texts.
#include <gtest/gtest.h>

#include "core/ref_codes.h"

TEST(RefCodes, TablesHaveTheirRows) {
  EXPECT_EQ(MarkTypes.size(), 125);
  EXPECT_EQ(Regions.size(), 85);
  EXPECT_EQ(AlcoCodes.size(), 97);
  EXPECT_EQ(Form11KindCodes.Count(), 57);
  EXPECT_EQ(Form12KindCodes.Count(), 7);
  EXPECT_EQ(Form12OnlyKindCodes.Count(), 6);
  ASSERT_EQ(MarkTypeNames.Count(), 125);
  EXPECT_EQ(MarkTypeNames.At(124), "АМ. Водка до 0,25 л.");
  EXPECT_EQ(AlcoCodes.first().code, "010");
  EXPECT_EQ(AlcoCodes.last().name, "Напитки, изготавливаемые на основе пива");
  EXPECT_EQ(Regions[15].name, "Республика Северная Осетия — Алания");
}

TEST(RefCodes, LookupsTakeTheFirstRowAndCompareWholeTexts) {
  EXPECT_EQ(GetMarkTypeName("021"), "АМ. Алкогольная продукция свыше 25%. До 0.1 л");
  EXPECT_EQ(GetMarkTypeCode("АМ. Алкогольная продукция свыше 25%. До 0.25 л"), "021");  // the second 021 row
  EXPECT_EQ(GetMarkTypeName("1"), "");
  EXPECT_EQ(GetMarkTypeCode("фсм. Вина"), "");  // Cyrillic case counts
  EXPECT_EQ(GetMarkTypeName("999"), "");
  EXPECT_EQ(GetRegionCode("Москва"), "77");
  EXPECT_EQ(GetRegionCode("москва"), "");
  EXPECT_EQ(GetRegionCode("Республика Алтай"), "04");
  EXPECT_EQ(GetRegionCode(""), "");
}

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
  EXPECT_EQ(all.size(), 64);
  EXPECT_EQ(all.count("260"), 2);
  EXPECT_FALSE(all.contains(""));
}
