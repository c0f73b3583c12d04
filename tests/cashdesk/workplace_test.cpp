// Window-free rules of the cash workplace: layout by RMK/RESOLUTION, status
// texts, the weight tests.
#include <gtest/gtest.h>

#include "cashdesk/workplace.h"
#include "core/datamodule_records.h"
#include "core/settings.h"
#include "support/test_env.h"

// A window needs a screen that exceeds the chosen size. At 1280×1024 the height is enough but the
// width falls short of 1366, so the full screen is used; at 1920×1200 a 1920×1080 window is given
// although the widths are equal. Full-screen cases leave the size as a default QSize. The values
// -1 and 10 show what an unlisted number gets: layout 2, full screen.
TEST(Workplace, LayoutAndSizeByResolution) {
  const struct {
    int resolution;
    QSize screen;
    int layout;
    bool full;
    QSize size;
  } cases[] = {
      {3, {1366, 768}, 1, true, {}},             // exactly the screen
      {3, {1920, 1080}, 1, false, {1366, 768}},  // a window
      {3, {1280, 1024}, 1, true, {}},            // narrower than the size
      {0, {1920, 1080}, 1, true, {}},
      {6, {1920, 1200}, 1, false, {1920, 1080}},
      {8, {1920, 1080}, 2, true, {}},
      {9, {2560, 1440}, 2, false, {1920, 1200}},
      {-1, {1920, 1080}, 2, true, {}},
      {10, {1920, 1080}, 2, true, {}},
  };
  for (const auto& c : cases) {
    const TRmkLayout l = RmkLayoutFor(c.resolution, c.screen);
    EXPECT_EQ(l.layout, c.layout) << c.resolution;
    EXPECT_EQ(l.fullScreen, c.full) << c.resolution;
    EXPECT_EQ(l.size, c.size) << c.resolution;
  }
}

// The steps build on each other: scaling is on with nothing set, resolution 8 turns the default
// off, and an explicit setting of 1 wins over that default.
TEST(Workplace, ScalingDefaultsByResolution) {
  TTestProgram p;
  EXPECT_TRUE(RmkScaled());
  TSettings::SetValue(kSettingRmkResolution, "8");
  EXPECT_FALSE(RmkScaled());
  TSettings::SetValue(kSettingRmkScale, "1");
  EXPECT_TRUE(RmkScaled());
}

TEST(Workplace, StatusTexts) {
  EXPECT_EQ(RmkClockText(QDateTime(QDate(2026, 12, 13), QTime(9, 5))), " 09:05 воскресенье 13.12.26");
  EXPECT_EQ(RmkClockText(QDateTime(QDate(2026, 12, 16), QTime(23, 59))), " 23:59 среда 16.12.26");
  TOrg org;
  org.NAME = "ООО \"Ромашка\"";
  org.INN = "7701000001";
  org.KPP = "770101001";
  EXPECT_EQ(RmkOrgText(org), "ООО \"Ромашка\" ИНН 7701000001 КПП 770101001   ");
  // The КПП is still set from above, yet the text leaves it out: with a 12-digit ИНН it isn't
  // shown.
  org.INN = "770100000123";
  EXPECT_EQ(RmkOrgText(org), "ООО \"Ромашка\" ИНН 770100000123   ");
  EXPECT_EQ(WithTrailingSlash("/tmp/in"), "/tmp/in/");
  EXPECT_EQ(WithTrailingSlash("/tmp/in/"), "/tmp/in/");
  // An empty path stays empty; adding a slash would turn it into the root folder.
  EXPECT_EQ(WithTrailingSlash(""), "");
}

// Digits in the pattern must equal the code's digits at the same places, and a question mark
// accepts any. A pattern may be shorter than the code: "2?3" fits 203…, comparing just the first
// and third digits. The trimmed code must have 13 characters, and a pattern without digits matches
// nothing.
TEST(Workplace, WeightBarcodes) {
  const struct {
    const char* pattern;
    const char* code;
    bool weight;
  } cases[] = {
      {"22???????????", "2212345678901", true},
      {"22???????????", "2312345678901", false},
      {"22???????????", "221234567890", false},     // 12 characters
      {"22???????????", " 2212345678901 ", true},   // blanks trimmed
      {"", "2212345678901", false},
      {"?????????????", "2212345678901", false},    // no digit to compare
      {"22???????????9", "2212345678901", false},   // a digit past the 13th
      {"2?3", "2031234567890", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWeightBarcode(c.pattern, c.code), c.weight) << c.pattern << " " << c.code;
}

// A very small fraction counts as whole, as 1.0005 shows, while 0.25 counts as weighed. Negative
// quantities and texts that aren't numbers give false.
TEST(Workplace, FractionalQuantities) {
  const struct {
    const char* text;
    bool weighed;
  } cases[] = {{"1", false}, {"1.0005", false}, {"-0.5", false}, {"0.25", true}, {"2.5", true}, {"abc", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsFractionalQuantity(c.text), c.weighed) << c.text;
}

TEST(Workplace, KeyboardLayoutServiceRemembersTheLayout) {
  TKeyboardLayouts& layouts = KeyboardLayouts();
  // Sets a known starting point, since the service is reached by reference and may hold a layout
  // from earlier use. Two steps forward then lead back to it.
  layouts.Activate(1049);
  layouts.ActivateNext();
  EXPECT_EQ(layouts.Active(), 1033);
  layouts.ActivateNext();
  EXPECT_EQ(layouts.Active(), 1049);
}
