/*
 * Builds EGAIS documents as XML text and returns them as UTF-8 bytes, ready to be stored or fed to
 * a parser. The write-off builders differ in how they spread marks over positions, and the rests
 * reply turns a list of records into positions. Values are pasted in unescaped, so callers must
 * pass text that is already valid inside an XML element. The functions share no state and can be
 * called in any order.
 */
#include "support/egais_docs.h"

// Puts all marks into the MarkCodeInfo of a single position. The quantity stays 2 however many
// marks are given, so a test that compares the two should pass two marks. An empty list leaves an
// empty MarkCodeInfo.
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

// Repeats the whole position for each mark, with quantity 1 and the same product, so three marks
// give three positions. Identity is 1 in all of them and cannot tell them apart. An empty list
// gives a document without positions.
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

// This mark and the next differ in the last digit only, so code that compares or stores a
// shortened mark would confuse them.
const QString kWaybillMark1 = QStringLiteral("22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000001");
const QString kWaybillMark2 = QStringLiteral("22N00000XNX9RGH3L2K1S4T112030010000000000000000000000000000000000002");
const QString kWaybillMark3 = QStringLiteral(
    "236303383456180322001005SGQHM3OTRSGWGHBOFE3BQ65FSBGZLRKA3BEGOMPEONJIHYB6BIKVMGHMLPKOLJHJHBLT6LXPVIJGR66JIYK7U3"
    "GEIBNP7XDSBVBIDHR7NKDKAFMYXGYAJGXQJEGKCQ");

// The two strings are paired by index: Q at 0 gives Й, and N at 24 gives Т, so 22N becomes 22Т.
// Digits, small letters and other characters are not found in the Latin string and stay as they
// are.
QString RussianLayout(const QString& mark) {
  const QString latin = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM");
  const QString cyrillic = QStringLiteral("ЙЦУКЕНГШЩЗФЫВАПРОЛДЯЧСМИТЬ");
  QString out = mark;
  for (QChar& c : out)
    if (const qsizetype i = latin.indexOf(c); i >= 0) c = cyrillic[i];
  return out;
}

// The header, the date and the producer are fixed. Only the fields of TShopRest vary, and an empty
// list gives a reply with no positions.
QByteArray ShopRestsReply(const QList<TShopRest>& positions) {
  QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ns:Documents xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" "
                               "xmlns:rst=\"http://fsrar.ru/WEGAIS/ReplyRestsShop_v2\" xmlns:pref=\"http://fsrar.ru/WEGAIS/ProductRef_v2\" "
                               "xmlns:oref=\"http://fsrar.ru/WEGAIS/ClientRef_v2\"><ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>"
                               "<ns:Document><ns:ReplyRestsShop_v2><rst:RestsDate>2024-03-05T09:00:00</rst:RestsDate><rst:Products>");
  for (const TShopRest& p : positions) {
    // One arg call with several strings fills all places at once, so a percent sign with a digit
    // in a product name is not taken for a place. The code is padded with zeros on the left to 19
    // digits: 11111 becomes 0000000000000011111.
    xml += QStringLiteral("<rst:ShopPosition><rst:Quantity>%1</rst:Quantity><rst:Product><pref:UnitType>%2</pref:UnitType>"
                          "<pref:FullName>%3</pref:FullName><pref:AlcCode>%4</pref:AlcCode>")
               .arg(p.quantity, p.capacity.isEmpty() ? "Unpacked" : "Packed", p.name,
                    QString::number(p.code).rightJustified(19, '0'));
    // Unpacked goods have no Capacity element at all, rather than an empty one. The same test
    // chose the unit type above.
    if (!p.capacity.isEmpty()) xml += QStringLiteral("<pref:Capacity>%1</pref:Capacity>").arg(p.capacity);
    xml += QStringLiteral("<pref:AlcVolume>4.5</pref:AlcVolume><pref:ProductVCode>%1</pref:ProductVCode><pref:Producer><oref:UL>"
                          "<oref:ClientRegId>010000000202</oref:ClientRegId><oref:FullName>АО Пивзавод</oref:FullName>"
                          "<oref:ShortName>Пивзавод</oref:ShortName><oref:INN>3301000202</oref:INN><oref:KPP>330101001</oref:KPP>"
                          "<oref:address><oref:Country>643</oref:Country><oref:RegionCode>33</oref:RegionCode>"
                          "<oref:description>Владимир</oref:description></oref:address></oref:UL></pref:Producer></rst:Product>"
                          "</rst:ShopPosition>")
               .arg(p.kind);
  }
  xml += QStringLiteral("</rst:Products></ns:ReplyRestsShop_v2></ns:Document></ns:Documents>");
  // The encoding has to agree with the one declared in the XML prolog.
  return xml.toUtf8();
}
