// The product-code helpers of scanned marking codes. (The register list is
// tested through its chooser, ChooseRegister.)
#include <gtest/gtest.h>

#include "fiscal/fr_int.h"

namespace {

// 14 GTIN + 7 serial + 4 price (base 80) + 4 check characters.
QString PackCode(const QString& gtin, const QString& price) {
  return gtin + QStringLiteral("Ab1-2cd") + price + QStringLiteral("x9Yz");
}

TEST(FrIntTest, GtinOfCodes) {
  const QString pack = PackCode("04606203098187", "AB:Z");
  ASSERT_EQ(pack.size(), 29);
  const QString dataMatrix = "0104606203098187215Xk!x&" "\x1d" "93ab12";
  struct Case {
    QString code, gtin;
  } cases[] = {
      {pack, "4606203098187"},
      {dataMatrix, "4606203098187"},
      {"0100000000000123" "21abc", "123"},     // leading zeros go
      {"4606203098187", "4606203098187"},      // an EAN-13 stays
      {"0104606203098187XX5Xk", "0104606203098187XX5Xk"},  // no "21" at 17: not GS1
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetCodeGtin(c.code), c.gtin) << c.code.toStdString();
  EXPECT_EQ(GetPackCodeGtin(pack), "4606203098187");
  EXPECT_EQ(GetDataMatrixGtin(dataMatrix), "4606203098187");
}

TEST(FrIntTest, PriceOfPackCode) {
  struct Case {
    QString price, text;
  } cases[] = {
      {"AB:Z", "123.45"},  // 1*6400 + 74*80 + 25 = 12345 kopecks
      {"AB:e", "123.50"},  // 12350
      {"ABtA", "100"},     // 10000: whole rubles
      {"AA!o", "50"},      // 5000: the lowest price taken
      {"AA!n", ""},        // 4999
      {"APyA", "1000"},    // 100000: the highest
      {"APyB", ""},        // 100001
      {"A#AA", ""},        // "#" is no base-80 digit
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPackCodePrice(PackCode("04606203098187", c.price)), c.text) << c.price.toStdString();
  EXPECT_EQ(GetPackCodePrice("0460620309818"), "");
}

}  // namespace
