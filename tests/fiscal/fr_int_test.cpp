// The register list, the abstract register's shared parts, and the marking
// codes taken apart for the register.
#include <gtest/gtest.h>

#include "core/datamodule.h"
#include "core/settings.h"
#include "fiscal/atol.h"
#include "fiscal/demo_fr.h"
#include "fiscal/fr_int.h"
#include "platform/fake_driver_object.h"
#include "support/test_env.h"

namespace {

// 14 GTIN + 7 serial + 4 price (base 80) + 4 check characters.
QString PackCode(const QString& gtin, const QString& price) {
  // The parts are found by position, so gtin must have 14 characters and price 4 to reach 14 + 7 +
  // 4 + 4 = 29. The lengths are not checked here.
  return gtin + QStringLiteral("Ab1-2cd") + price + QStringLiteral("x9Yz");
}

// GetCodeGtin tells codes apart by shape: 29 characters make a pack code, while 01, 14 digits, 21
// and a serial make a GS1 code. A text of neither shape comes back unchanged.
TEST(FrIntTest, GtinOfCodes) {
  const QString pack = PackCode("04606203098187", "AB:Z");
  ASSERT_EQ(pack.size(), 29);
  // The literal is split after the GS character because a hex escape takes in the hex digits that
  // follow it, and 93ab12 would become part of it.
  const QString dataMatrix = "0104606203098187215Xk!x&" "\x1d" "93ab12";
  struct Case {
    QString code, gtin;
  } cases[] = {
      {pack, "4606203098187"},
      {dataMatrix, "4606203098187"},
      {"0100000000000123" "21abc", "123"},     // leading zeros go
      {PackCode("00000046062030", "AB:Z"), "46062030"},
      {PackCode("00000000000000", "AB:Z"), ""},
      {"4606203098187", "4606203098187"},      // an EAN-13 stays
      {"0104606203098187XX5Xk", "0104606203098187XX5Xk"},  // no "21" at 17: not GS1
      {"010460620309818721", "010460620309818721"},        // 18 to 20 characters: not GS1
      {"01046062030981872112", "01046062030981872112"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetCodeGtin(c.code), c.gtin) << c.code.toStdString();
  EXPECT_EQ(GetPackCodeGtin(pack), "4606203098187");
  EXPECT_EQ(GetDataMatrixGtin(dataMatrix), "4606203098187");
}

TEST(FrIntTest, PriceOfPackCode) {
  // Prices from 5000 to 100000 kopecks are taken, both ends included. APyA is 15*6400 + 50*80 + 0
  // = 100000, and the next value, APyB, gives an empty text. Whole rubles lose their fraction,
  // others keep two digits.
  struct Case {
    QString price, text;
  } cases[] = {
      {"AB:Z", "123.45"},  // 1*6400 + 74*80 + 25 = 12345 kopecks
      {"AB:e", "123.50"},  // 12350
      {"AB.F", "120.05"},  // 12005: 1*6400 + 70*80 + 5
      {"AB.A", "120"},     // 12000
      {"ABtA", "100"},     // 10000: whole rubles
      {"AA!o", "50"},      // 5000: the lowest price taken
      {"AA!n", ""},        // 4999
      {"APyA", "1000"},    // 100000: the highest
      {"APyB", ""},        // 100001
      {"A#AA", ""},        // "#" is no base-80 digit
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPackCodePrice(PackCode("04606203098187", c.price)), c.text) << c.price.toStdString();
  // Thirteen characters end before the price begins, which must give an empty text.
  EXPECT_EQ(GetPackCodePrice("0460620309818"), "");
}

// Real-shaped codes of every kind: their serial and the product-code value
// (tag 1162) the register gets, or no value at all.
TEST(FrIntTest, ProductCodeOfMarks) {
  const QString gtinHex = "04307719744B";  // 4606203098187 in six bytes
  // The value of this mark is C514 and the 23 characters that follow the first 8, so 2 + 23 = 25
  // bytes. The literal is broken at these places.
  const QString mark68 =
      "22N00002" "2UM4DA0ZL5B2C1E9S7K5J1P" "0512019001C8TQJ4SCBN5DFLQ4NZMZ4MF3U6X";
  // 14 digits and 136 letters make 150 characters. The value takes C51E and the 14 digits, 2 + 14
  // = 16 bytes.
  const QString mark150 = "23630354155223" + QString(136, u'K');
  ASSERT_EQ(mark68.size(), 68);
  // The kind chooses the functions a row is run through. The two mark kinds have no serial check,
  // so their serial column stays empty.
  enum Kind { Pack, DataMatrix, Mark68, Mark150 };
  struct Case {
    const char* what;
    Kind kind;
    // An empty hex means that no value is built. A pack code gives 2 bytes 444D, 6 of GTIN, 11 of
    // serial with price and 2 spaces, 21 together. A DataMatrix serial keeps its own length: 92
    // characters give 2 + 6 + 92 = 100 bytes, and 93 are refused.
    QString code, serial, hex;
  } cases[] = {
      {"pack code", Pack, PackCode("04606203098187", "AB:Z"), "Ab1-2cdAB:Z",
       "444D" + gtinHex + "4162312D32636441423A5A" "2020"},
      {"pack code, price outside base 80", Pack, PackCode("04606203098187", "A#AA"), "Ab1-2cdA#AA",
       "444D" + gtinHex + "4162312D3263644123414120" "20"},
      {"pack code, short", Pack, PackCode("04606203098187", "AB:Z").left(28), "Ab1-2cdAB:Z", ""},
      {"pack code, GTIN no number", Pack, PackCode("0460620309818X", "AB:Z"), "Ab1-2cdAB:Z", ""},
      {"DataMatrix, scanned separator", DataMatrix, "0104606203098187215Xk!x&~93ab12", "5Xk!x&",
       "444D" + gtinHex + "35586B217826"},
      {"DataMatrix, GS character", DataMatrix, "0104606203098187215Xk!x&" "\x1d" "93ab12", "5Xk!x&",
       "444D" + gtinHex + "35586B217826"},
      {"DataMatrix, no separator", DataMatrix, "0104606203098187215Xk!x&", "5Xk!x&",
       "444D" + gtinHex + "35586B217826"},
      {"DataMatrix, no serial", DataMatrix, "010460620309818721~93ab12", "", ""},
      {"DataMatrix, no 21", DataMatrix, "0104606203098187995Xk!x&", "5Xk!x&", ""},
      {"DataMatrix, 92-character serial", DataMatrix, "0104606203098187" "21" + QString(92, u'a'),
       QString(92, u'a'), "444D" + gtinHex + QString("61").repeated(92)},
      {"DataMatrix, 93-character serial", DataMatrix, "0104606203098187" "21" + QString(93, u'a'),
       QString(93, u'a'), ""},
      {"68 mark", Mark68, mark68, "", "C514" "32554D344441305A4C3542324331453953374B354A3150"},
      {"68 mark, short", Mark68, mark68.left(67), "", ""},
      {"68 mark, Cyrillic letter", Mark68, QString(mark68).replace(10, 1, u'Б'), "", ""},
      {"150 mark", Mark150, mark150, "", "C51E" "3233363330333534313535323233"},
      {"150 mark, long", Mark150, mark150 + u'K', "", ""},
  };
  for (const auto& c : cases) {
    QByteArray value;
    switch (c.kind) {
      case Pack:
        // The serial runs on through the price, 7 + 4 = 11 characters. It is read even when no
        // value can be built, as for the code cut to 28 characters.
        EXPECT_EQ(GetPackCodeSerial(c.code), c.serial) << c.what;
        value = BuildPackCodeTag(c.code);
        break;
      case DataMatrix:
        // The serial ends at the GS character, at a scanned ~ or at the end of the text. Reading
        // it does not need the 21 before it, but building the value does.
        EXPECT_EQ(GetDataMatrixSerial(c.code), c.serial) << c.what;
        value = BuildDataMatrixCodeTag(c.code);
        break;
      case Mark68:
        // The length must be exactly 68: one character less gives an empty value, and so does a
        // Cyrillic letter inside.
        value = BuildMark68CodeTag(c.code);
        break;
      case Mark150:
        value = BuildMark150CodeTag(c.code);
        break;
    }
    // toHex writes small letters and the table has capitals. An empty value becomes an empty text,
    // which matches the rows that expect none.
    EXPECT_EQ(QString::fromLatin1(value.toHex().toUpper()), c.hex) << c.what;
    EXPECT_LE(value.size(), kProductCodeMaxSize) << c.what;
  }
  EXPECT_EQ(BuildPackCodeTag(PackCode("04606203098187", "AB:Z")).size(), 21);
}

// A register that fails where the test says, as a driver does.
class TFailingFR : public TDemoFR {
 public:
  using TDemoFR::TDemoFR;
  // TDemoFR answers an empty text whatever happened, so the version of TFR is called to make the
  // stored error visible.
  QString GetErrorText() override { return TFR::GetErrorText(); }
  bool ZReport() override {
    SetErrorText("Смена не открыта");
    return false;
  }
  // One-digit parts show that the time prefix pads them with zeros.
  QTime GetTime() override { return QTime(9, 5, 7); }
};

// The text set by SetErrorText is handed out once and then gone, so a caller that needs it twice
// must keep a copy.
TEST(FrIntTest, ErrorTextIsReadOnce) {
  TFailingFR fr("SHTRIH");
  EXPECT_EQ(fr.GetErrorText(), "");
  EXPECT_FALSE(fr.ZReport());
  EXPECT_EQ(fr.GetErrorText(), "Смена не открыта");
  EXPECT_EQ(fr.GetErrorText(), "");
  EXPECT_EQ(fr.GetTimePrefix(), "09:05:07:");
}

// ChequeItems(true) keeps the positions whose registerName is this register's name,
// ChequeItems(false) takes those of other registers too. Cancelled positions drop out either way,
// and the order of Items stays.
TEST(FrIntTest, ChequeItemsOfTheRegister) {
  auto item = [](const char* name, bool cancelled, const char* reg) {
    TChequeItem i;
    i.name = QString::fromUtf8(name);
    i.cancelled = cancelled;
    i.registerName = QString::fromUtf8(reg);
    return i;
  };
  TDemoFR fr("Касса 1");
  EXPECT_TRUE(fr.ChequeItems(false).isEmpty());  // no positions yet
  fr.Items = {item("Хлеб", false, "Касса 1"), item("Водка", true, "Касса 1"), item("Сигареты", false, "Касса 2"),
              item("Молоко", false, "Касса 1")};
  auto names = [](const QList<TChequeItem>& items) {
    QStringList n;
    for (const TChequeItem& i : items) n << i.name;
    return n;
  };
  EXPECT_EQ(names(fr.ChequeItems(true)), (QStringList{"Хлеб", "Молоко"}));
  EXPECT_EQ(names(fr.ChequeItems(false)), (QStringList{"Хлеб", "Сигареты", "Молоко"}));
  // Only cancelled positions: an empty cheque body.
  fr.Items = {item("Водка", true, "Касса 1")};
  EXPECT_TRUE(fr.ChequeItems(false).isEmpty());
}

// The register list outlives a single test, so it is emptied before and after. TearDown runs
// before the members are destroyed, so the registers go while program still exists.
class RegisterListTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearFRList(); }
  void TearDown() override { ClearFRList(); }

  QString Stored(const QString& name, const QString& key) {
    // The fallback tells a key that was never stored from one stored as 0.
    return TSettings::GetValue(kFrSection, name, key, "<none>");
  }
  TTestProgram program;
};

TEST_F(RegisterListTest, OneRegisterPerCategory) {
  // Add takes ownership and returns a plain pointer, which is good until the list is cleared.
  TFR* a = RegisterList().Add(std::make_unique<TDemoFR>("Касса 1"));
  TFR* b = RegisterList().Add(std::make_unique<TDemoFR>("Касса 2"));
  TFR* c = RegisterList().Add(std::make_unique<TDemoFR>("Касса 3"));
  ASSERT_EQ(RegisterList().Count(), 3);
  EXPECT_EQ(RegisterList()[1], b);
  EXPECT_EQ(RegisterList().IndexOf(c), 2);

  // Set in memory alone, so that SetAlcoFR has a previous holder to clear. It stores 1 for b and
  // an explicit 0 for the other two, which makes three rows.
  a->ALCO = true;
  SetAlcoFR(b);
  EXPECT_EQ(QList<bool>({a->ALCO, b->ALCO, c->ALCO}), QList<bool>({false, true, false}));
  EXPECT_EQ(QStringList({Stored("Касса 1", "ALCO"), Stored("Касса 2", "ALCO"), Stored("Касса 3", "ALCO")}),
            QStringList({"0", "1", "0"}));
  EXPECT_EQ(dm->GetFirstValue(TSqlText("SELECT COUNT(*) FROM settings WHERE section='FR' AND name='ALCO'"), ""),
            "3");

  SetTabaccoFR(c);
  SetPivoFR(a);
  SetDefaultFR(a);
  EXPECT_TRUE(c->TABACCO && !a->TABACCO && !b->TABACCO);
  EXPECT_TRUE(a->PIVO && !b->PIVO && !c->PIVO);
  EXPECT_EQ(Stored("Касса 3", "TABACCO"), "1");
  EXPECT_EQ(Stored("Касса 1", "DEFAULT"), "1");
  EXPECT_TRUE(b->ALCO);  // other categories left alone

  // A register outside the list gets nothing; the listed ones are all cleared.
  TDemoFR outside("Касса 4");
  SetAlcoFR(&outside);
  EXPECT_FALSE(outside.ALCO);
  EXPECT_EQ(Stored("Касса 4", "ALCO"), "<none>");
  EXPECT_FALSE(b->ALCO);
  EXPECT_EQ(Stored("Касса 2", "ALCO"), "0");
}

TEST_F(RegisterListTest, TheListOwnsItsRegisters) {
  // A local class cannot use the automatic variables of its function, so the counter is static. It
  // is set to 0 again below because a static keeps its value when the test is repeated.
  static int freed = 0;
  struct TCountedFR : TDemoFR {
    using TDemoFR::TDemoFR;
    ~TCountedFR() override { ++freed; }
  };
  freed = 0;
  RegisterList().Add(std::make_unique<TCountedFR>("Касса 1"));
  RegisterList().Add(std::make_unique<TCountedFR>("Касса 2"));
  ClearFRList();
  EXPECT_EQ(freed, 2);
  EXPECT_TRUE(RegisterList().IsEmpty());
  // An index outside the list gives a null pointer, so even an empty list can be asked.
  EXPECT_EQ(RegisterList().value(0), nullptr);
}

TEST(FrIntTest, SingleRegisterNames) {
  for (const char* name : {"SHTRIH", "VIKI", "ATOL"}) EXPECT_TRUE(IsSingleRegisterName(name)) << name;
  EXPECT_FALSE(IsSingleRegisterName("Касса 1"));
  EXPECT_FALSE(IsSingleRegisterName("shtrih"));
}

// A driver is installed when an object of it can be made: one that is
// registered but fails to make its objects is not, and the check asks no more
// of it than to make one.
TEST(FrIntTest, DriverInstalledWhenItsObjectCanBeMade) {
  // Three ways to fail: the driver object's own exception, an exception of another kind and a null
  // object. The checks must turn them into "not installed" and let no exception out.
  const auto fails = [] { return []() -> std::unique_ptr<TDriverObject> { throw EDriverObjectError("нет устройства"); }; };
  const auto none = [] { return []() -> std::unique_ptr<TDriverObject> { return nullptr; }; };
  const auto throwsOther = [] { return []() -> std::unique_ptr<TDriverObject> { throw std::runtime_error("x"); }; };
  TFakeDriverObject shtrih, atol8;
  const struct {
    const char* what;
    // An empty factory stands for a driver that is not registered.
    TDriverObjectFactory drvFr, fptr10, fprn;
    bool shtrihInstalled, atolInstalled, installed10, installed8;
  } cases[] = {
      {"none registered", {}, {}, {}, false, false, false, false},
      {"objects cannot be made", fails(), none(), throwsOther(), false, false, false, false},
      {"Shtrih-M and ATOL 8 made, ATOL 10 fails",
       [&shtrih] { return std::unique_ptr<TDriverObject>(new TFakeDriverObject(shtrih)); }, fails(),
       [&atol8] { return std::unique_ptr<TDriverObject>(new TFakeDriverObject(atol8)); }, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Registering under the same name again replaces the factory of the previous row.
    RegisterDriverObject("Addin.DrvFR", c.drvFr);
    RegisterDriverObject("AddIn.Fptr10", c.fptr10);
    RegisterDriverObject("AddIn.FprnM45", c.fprn);
    EXPECT_EQ(IsShtrihDriverInstalled(), c.shtrihInstalled);
    // One working ATOL driver is enough: in the last row Fptr10 fails and FprnM45 can be made,
    // which gives true for ATOL, false for version 10 and true for 8.
    EXPECT_EQ(IsAtolDriverInstalled(), c.atolInstalled);
    EXPECT_EQ(Fptr10Installed, c.installed10);
    EXPECT_EQ(FprnM45Installed, c.installed8);
    // A kind needs both its driver and a maker for the register.
    EXPECT_EQ(IsFRKindInstalled(kShtrihFrName), c.shtrihInstalled && HasFRMaker(kShtrihFrName));
  }
  // Made and released, nothing asked of them.
  EXPECT_TRUE(shtrih.Log().isEmpty());
  EXPECT_TRUE(atol8.Log().isEmpty());
  // The last factories refer to the local fakes, so they are taken out before the fakes go out of
  // scope.
  for (const char* id : {"Addin.DrvFR", "AddIn.Fptr10", "AddIn.FprnM45"}) RegisterDriverObject(id, nullptr);
}

}  // namespace
