// The register's forms of a participant's fields, one check per field.
#include <gtest/gtest.h>

#include "core/egais_fields.h"

namespace {

// The table drives one loop: a row passes when its function returns exactly the text in need, so a
// change of wording in a check fails here as much as a change of its rule.
TEST(EgaisFields, EachFieldInTheFormsTheSchemaRefusesAndAccepts) {
  using F = TEgaisPartyForm;
  const struct {
    const char* what;
    QString value;
    // A null QString compares equal to an empty one, so a check may return either for an accepted
    // value.
    QString need;  // empty: accepted
    // A plain function pointer. The INN lambdas below fit it because they capture nothing; they
    // supply the form argument that EgaisInnNeed takes besides the value.
    QString (*check)(const QString&);
  } cases[] = {
      {"region code", "77", "", EgaisRegionCodeNeed},
      {"region typed as a name", "Москва", "две цифры", EgaisRegionCodeNeed},
      {"region of one digit", "7", "две цифры", EgaisRegionCodeNeed},
      {"region with spaces", " 77 ", "две цифры", EgaisRegionCodeNeed},
      {"region of three digits", "770", "две цифры", EgaisRegionCodeNeed},
      {"region of full-width digits", "７７", "две цифры", EgaisRegionCodeNeed},
      {"no region", "", "две цифры", EgaisRegionCodeNeed},
      {"KPP", "770101001", "", EgaisKppNeed},
      {"KPP of eleven digits", "77010100111", "девять цифр", EgaisKppNeed},
      {"KPP with a letter", "7701AB001", "девять цифр", EgaisKppNeed},
      {"no KPP", "", "девять цифр", EgaisKppNeed},
      {"company INN", "7701000001", "", [](const QString& v) { return EgaisInnNeed(v, F::Company); }},
      {"company INN of twelve", "770100000012", "десять цифр", [](const QString& v) { return EgaisInnNeed(v, F::Company); }},
      {"person INN", "770100000012", "", [](const QString& v) { return EgaisInnNeed(v, F::Person); }},
      {"person INN of ten", "7701000001", "двенадцать цифр", [](const QString& v) { return EgaisInnNeed(v, F::Person); }},
      {"either INN of ten", "7701000001", "", [](const QString& v) { return EgaisInnNeed(v, F::Either); }},
      {"either INN of eleven", "77010000011", "десять или двенадцать цифр",
       [](const QString& v) { return EgaisInnNeed(v, F::Either); }},
      {"short name of 64", QString(64, QChar(u'Я')), "", EgaisShortNameNeed},
      {"short name of 65", QString(65, QChar(u'Я')), "не больше 64 знаков", EgaisShortNameNeed},
      {"no short name", "", "", EgaisShortNameNeed},
  };
  for (const auto& c : cases) EXPECT_EQ(c.check(c.value), c.need) << c.what;
}

TEST(EgaisFields, AShortNameIsTheNameCutTo64) {
  const QString name77 = "Общество с ограниченной ответственностью Магазин у дома на Лесной улице дом 5";
  // Makes sure the sample is longer than the limit, so that the next check really sees a cut of 13
  // characters.
  ASSERT_EQ(name77.size(), 77);
  EXPECT_EQ(EgaisShortName(name77), name77.left(64));
  EXPECT_EQ(EgaisShortName("ООО Склад"), "ООО Склад");
  // The boundary: exactly 64 comes back whole.
  EXPECT_EQ(EgaisShortName(QString(64, QChar(u'Я'))), QString(64, QChar(u'Я')));
  // A character outside the basic plane is not split.
  const QString emoji = QString(63, QChar(u'Я')) + QString::fromUtf8("\xF0\x9F\x8D\xB7") + "я";
  // QString counts UTF-16 units. The emoji is a surrogate pair in units 64 and 65, so a plain
  // left(64) would keep half of it; the expected name stops at 63.
  EXPECT_EQ(EgaisShortName(emoji), QString(63, QChar(u'Я')));
}

}  // namespace
