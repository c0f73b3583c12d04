// The configurable operations: the default table, stored keys, the key test
// of the button set-up and the key texts on the buttons.
#include <gtest/gtest.h>

#include "cashdesk/keysettings.h"
#include "core/errors.h"
#include "core/settings.h"
#include "support/test_env.h"

TEST(KeySetting, DefaultTableAndStoredKeys) {
  TTestProgram p;
  // Only the key of ВВОД ЦЕНЫ stored: it keeps F2. Both parts stored: replaced.
  TSettings::SetValue("RMK", "KEY", "ВВОД ЦЕНЫ", "65");
  TSettings::SetValue("RMK", "KEY", "СКИДКА", "68");
  TSettings::SetValue("RMK", "SHIFT", "СКИДКА", "4");
  TKeySetting ks(DefaultKeyTable(), kKeyOperationCount - 1);
  EXPECT_EQ(ks.Count(), 28);
  EXPECT_EQ(ks.FindKey(113, 0), 1);
  EXPECT_EQ(ks.FindKey(68, ksCtrl), 27);
  EXPECT_EQ(ks.FindKey(120, ksCtrl), -1);  // Ctrl+F9 is free now
  // Fresh defaults: Alt+F1 deposit, Shift+F10 Z report.
  EXPECT_EQ(ks.FindKey(112, ksAlt), 17);
  EXPECT_EQ(ks.FindKey(121, ksShift), 23);
  EXPECT_EQ(ks.GetButton(27).name, "СКИДКА");
  try {
    (void)ks.GetButton(28);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Неверный индекс настраиваемой кнопки!");
  }
  EXPECT_THROW((void)ks.GetButton(-1), Exception);

  ks.SetKey(0, 65, ksCtrl);
  EXPECT_EQ(TSettings::GetValue("RMK", "KEY", "ВВОД КОЛИЧЕСТВА", ""), "65");
  EXPECT_EQ(TSettings::GetValue("RMK", "SHIFT", "ВВОД КОЛИЧЕСТВА", ""), "4");
  TKeySetting again(DefaultKeyTable(), kKeyOperationCount - 1);
  EXPECT_EQ(again.FindKey(65, ksCtrl), 0);
}

TEST(KeySetting, FindKeyTellsWhichKeysMayBeUsed) {
  TTestProgram p;
  TKeySetting ks(DefaultKeyTable(), kKeyOperationCount - 1);
  const struct {
    int key, shift, expected;
  } cases[] = {
      {65, 0, -2},       // a plain letter
      {65, ksShift, -2}, // Shift alone still types it
      {65, ksCtrl, -1},  // free
      {49, ksAlt, -1},
      {112, 0, 0},       // F1 belongs to ВВОД КОЛИЧЕСТВА
      {200, ksCtrl, -2}, // no named key
      {187, 0, -1},
      {36, 0, -1},       // Home is free
  };
  for (const auto& c : cases) EXPECT_EQ(ks.FindKey(c.key, c.shift), c.expected) << c.key << " " << c.shift;

  std::function<void()> handler;
  int called = -1;
  QList<TKS> table = DefaultKeyTable();
  for (int i = 0; i < table.size(); ++i) table[i].handler = [&called, i] { called = i; };
  TKeySetting withHandlers(table, 27);
  ASSERT_TRUE(withHandlers.FindHandler(120, ksCtrl, handler));
  handler();
  EXPECT_EQ(called, 27);
  EXPECT_FALSE(withHandlers.FindHandler(120, ksCtrl | ksShift, handler));
}

TEST(KeySetting, KeyToText) {
  const struct {
    int key, shift;
    const char* text;
  } cases[] = {
      {112, ksAlt | ksCtrl, "alt+ctrl+F1"},
      {112, ksShift, "shft+F1"},
      {112, ksShift | ksAlt | ksCtrl, "shft+alt+ctrl+F1"},
      {0, ksCtrl, ""},
      {145, 0, "???"},
      {145, ksCtrl, "???"},
      {32, 0, "\" \""},
      {40, 0, "↓"},
      {110, 0, "."},
      {100, 0, "4"},
      {65, ksCtrl, "ctrl+A"},
      {188, ksAlt, "alt+,"},
      {10, 0, ""},  // a code without a name
  };
  for (const auto& c : cases) EXPECT_EQ(KeyToText(c.key, c.shift), QString::fromUtf8(c.text)) << c.key;
}
