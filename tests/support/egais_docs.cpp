#include "support/egais_docs.h"

QByteArray MarkWriteOffXml(const QStringList& marks) {
  QString amc;
  for (const QString& m : marks) amc += "<ce:amc>" + m + "</ce:amc>";
  return ("<ns:Documents xmlns:ns=\"n\" xmlns:awr=\"a\" xmlns:pref=\"p\" xmlns:ce=\"c\"><ns:Owner><ns:FSRAR_ID>1"
          "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ActWriteOff_v3><awr:Identity>1</awr:Identity><awr:Header>"
          "<awr:ActNumber>М-1</awr:ActNumber><awr:ActDate>2024-06-10</awr:ActDate><awr:TypeWriteOff>Реализация"
          "</awr:TypeWriteOff><awr:Note/></awr:Header><awr:Content><awr:Position><awr:Identity>1</awr:Identity>"
          "<awr:Quantity>2</awr:Quantity><awr:InformF1F2><awr:InformF2><pref:F2RegId>FB-1</pref:F2RegId>"
          "</awr:InformF2></awr:InformF1F2><awr:MarkCodeInfo>" +
          amc + "</awr:MarkCodeInfo></awr:Position></awr:Content></ns:ActWriteOff_v3></ns:Document></ns:Documents>")
      .toUtf8();
}

QByteArray ShopWriteOffXml(const QStringList& marks) {
  QString positions;
  for (const QString& m : marks)
    positions +=
        "<awr:Position><awr:Identity>1</awr:Identity><awr:Product><pref:UnitType>Packed</pref:UnitType>"
        "<pref:FullName>Пиво</pref:FullName><pref:AlcCode>0000000000011111</pref:AlcCode><pref:Capacity>0.5"
        "</pref:Capacity><pref:ProductVCode>500</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>0100"
        "</oref:ClientRegId><oref:FullName>Завод</oref:FullName><oref:INN>5001000001</oref:INN><oref:KPP>500101001"
        "</oref:KPP><oref:address><oref:Country>643</oref:Country><oref:RegionCode>50</oref:RegionCode>"
        "<oref:description>Химки</oref:description></oref:address></oref:UL></pref:Producer></awr:Product>"
        "<awr:Quantity>1</awr:Quantity><awr:MarkCodeInfo><MarkCode>" +
        m + "</MarkCode></awr:MarkCodeInfo></awr:Position>";
  return ("<ns:Documents xmlns:ns=\"n\" xmlns:awr=\"a\" xmlns:pref=\"p\" xmlns:oref=\"o\"><ns:Owner><ns:FSRAR_ID>1"
          "</ns:FSRAR_ID></ns:Owner><ns:Document><ns:ActWriteOffShop_v2><awr:Identity>1</awr:Identity><awr:Header>"
          "<awr:ActDate>2024-06-10</awr:ActDate><awr:ActNumber>1</awr:ActNumber><awr:TypeWriteOff>Реализация"
          "</awr:TypeWriteOff><awr:Note/></awr:Header><awr:Content>" +
          positions + "</awr:Content></ns:ActWriteOffShop_v2></ns:Document></ns:Documents>")
      .toUtf8();
}

const QString kWaybillMark1 = QStringLiteral("22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001");
const QString kWaybillMark2 = QStringLiteral("22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002");
const QString kWaybillMark3 = QStringLiteral(
    "236303383456180322001005SGQHM3OTRSGWGHBOFE3BQ65FSBGZLRKA3BEGOMPEONJIHYB6BIKVMGHMLPKOLJHJHBLT6LXPVIJGR66JIYK7U3"
    "GEIBNP7XDSBVBIDHR7NKDKAFMYXGYAJGXQJEGKCQ");

QString RussianLayout(const QString& mark) {
  const QString latin = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM");
  const QString cyrillic = QStringLiteral("ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ");
  QString out = mark;
  for (QChar& c : out)
    if (const qsizetype i = latin.indexOf(c); i >= 0) c = cyrillic[i];
  return out;
}
