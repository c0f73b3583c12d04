/*
 * Checks that an address survives the way between comma-separated text, named parts and an XML
 * node. The text form has ten fixed positions, so the tests compare all parts in the order of
 * PartNames, empty ones included. Part names are matched exactly, and a wrong one throws.
 */
#include <gtest/gtest.h>

#include "core/address.h"
#include "core/nodes.h"

namespace {

QStringList Parts(const TAddress& a) {
  QStringList out;
  for (const QString& n : TAddress::PartNames()) out << a.GetPart(n);
  return out;
}

TEST(Address, ParsesCommaSeparatedText) {
  struct Case {
    QString text;
    QStringList parts;  // the leading parts; the rest are empty
  } cases[] = {
      {QString(), {}},
      {QStringLiteral("  123456 ,\t77,  Район  "), {QStringLiteral("123456"), QStringLiteral("77"), QStringLiteral("Район")}},
      {QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"),
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {QStringLiteral(",,,Москва,"), {"", "", "", QStringLiteral("Москва")}},
  };
  for (const Case& c : cases) {
    QStringList expected = c.parts;
    while (expected.size() < 10) expected << QString();
    const TAddress a(c.text);
    EXPECT_EQ(Parts(a), expected) << c.text.toStdString();
    EXPECT_EQ(Parts(TAddress(a.GetText())), expected);  // round trip
  }
  EXPECT_EQ(TAddress().GetText(), QStringLiteral(", , , , , , , , , "));
}

TEST(Address, PartsByName) {
  TAddress a;
  a.SetPart(QStringLiteral("Улица"), QStringLiteral("Ленина, 5"));
  // A comma inside a value would split it in two when the text is read back, so it is stored as a
  // semicolon.
  EXPECT_EQ(a.GetPart(QStringLiteral("Улица")), QStringLiteral("Ленина; 5"));
  EXPECT_EQ(a.GetText(), QStringLiteral(", , , , , Ленина; 5, , , , "));
  EXPECT_EQ(a.GetText().count(QLatin1Char(',')), 9);
  try {
    a.GetPart(QStringLiteral("улица"));
    // Reached only if the wrong name didn't throw.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TAddress - неверная часть адреса:улица"));
  }
  EXPECT_THROW(a.SetPart(QStringLiteral("Street"), QString()), Exception);
}

TEST(Address, FromNode) {
  TNode n;
  n.AddElement(QStringLiteral("Индекс"), QStringLiteral("101000"));
  // The namespace prefix is ignored, and the attribute below counts just like an element.
  n.AddElement(QStringLiteral("x:Город"), QStringLiteral("Москва, центр"));
  n.AddAttribute(QStringLiteral("Дом"), QStringLiteral("1"));
  n.AddElement(QStringLiteral("кварт"), QStringLiteral("not matched: Cyrillic case counts"));
  const TAddress a = TAddress::CreateFromNode(n);
  EXPECT_EQ(a.GetText(), QStringLiteral("101000, , , Москва; центр, , , 1, , , "));
}

}  // namespace
