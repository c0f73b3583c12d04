/*
 * Generates a large waybill as XML text, wholly in memory and the same on every call. MakeWaybill
 * writes the header with two organisations, then nests positions, boxes and marks, drawing the
 * marks from Mark by one running number. Callers that need the marks themselves call Mark with the
 * same numbers, so a change to the numbering or to Mark changes the document and their lists
 * together.
 */
#include "support/bench_waybill.h"

namespace benchwaybill {

// A 150-character mark whose tail is the running number.
QByteArray Mark(int n) {
  QByteArray tail = QByteArray::number(n);
  QByteArray head = "236303383456180322001005SGQHM3OTRSGWGHBOFE3BQ65FSBGZLRKA3BEGOMPEONJIHYB6BIKVMGHMLPKOLJH";
  // The X filler shrinks as the number grows: after the 87-character head, number 1 gets 62 of
  // them and number 10000 gets 58, so the length stays 150.
  return head + QByteArray(150 - head.size() - tail.size(), 'X') + tail;
}

namespace {

// The element name is used for both the opening and the closing tag. Shipper and consignee differ
// only in that name and in the ClientRegId.
QByteArray Organisation(const char* element, const char* id) {
  return QByteArray("<wb:") + element + "><oref:UL><oref:INN>7701000001</oref:INN><oref:KPP>770101001</oref:KPP>"
         "<oref:ClientRegId>" + id + "</oref:ClientRegId><oref:FullName>ООО \"Винный склад\"</oref:FullName>"
         "<oref:address><oref:Country>643</oref:Country><oref:RegionCode>77</oref:RegionCode>"
         "<oref:description>г. Москва, ул. Складская, д. 1</oref:description></oref:address></oref:UL></wb:" +
         element + ">\n";
}

}  // namespace

QByteArray MakeWaybill() {
  QByteArray x;
  // The marks alone take 10,000 × 168 bytes with their tags, about 1.7 MB, so this one allocation
  // holds the whole text without regrowing.
  x.reserve(2 * 1024 * 1024);
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<ns:Documents Version=\"1.0\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
       "xmlns:ns=\"http://fsrar.ru/WEGAIS/WB_DOC_SINGLE_01\" xmlns:oref=\"http://fsrar.ru/WEGAIS/ClientRef_v2\" "
       "xmlns:pref=\"http://fsrar.ru/WEGAIS/ProductRef_v2\" xmlns:wb=\"http://fsrar.ru/WEGAIS/TTNSingle_v4\" "
       "xmlns:ce=\"http://fsrar.ru/WEGAIS/CommonV3\">\n"
       "<ns:Owner><ns:FSRAR_ID>030000194005</ns:FSRAR_ID></ns:Owner>\n"
       "<ns:Document><ns:WayBill_v4><wb:Identity>42</wb:Identity>\n<wb:Header>"
       "<wb:Type>WBInvoiceFromMe</wb:Type><wb:NUMBER>ТН-0042</wb:NUMBER><wb:Date>2024-03-01</wb:Date>"
       "<wb:ShippingDate>2024-03-01</wb:ShippingDate>\n<wb:Transport><wb:ChangeOwnership>IsChange</wb:ChangeOwnership>"
       "<wb:TRAN_TYPE>413</wb:TRAN_TYPE><wb:TRANSPORT_TYPE>car</wb:TRANSPORT_TYPE></wb:Transport>\n";
  x += Organisation("Shipper", "010000000101");
  x += Organisation("Consignee", "030000194005");
  x += "</wb:Header>\n<wb:Content>\n";
  // Never reset between boxes or positions: position 1 holds marks 1 to 500, position 2 starts at
  // 501.
  int mark = 0;
  for (int p = 1; p <= kPositions; ++p) {
    const QByteArray n = QByteArray::number(p);
    // The quantity 500 is written as a literal and equals 25 boxes × 20 marks; it has to follow
    // when either constant changes.
    x += "<wb:Position><wb:Identity>" + n + "</wb:Identity>\n<wb:Product><pref:UnitType>Packed</pref:UnitType>"
         "<pref:FullName>Водка \"Пшеничная\" №" + n + "</pref:FullName><pref:AlcCode>00000000000" + n +
         "</pref:AlcCode><pref:Capacity>0.5000</pref:Capacity><pref:AlcVolume>40.000</pref:AlcVolume>"
         "<pref:ProductVCode>200</pref:ProductVCode><pref:Producer><oref:UL><oref:ClientRegId>010000000202"
         "</oref:ClientRegId><oref:FullName>АО \"Завод\"</oref:FullName><oref:address><oref:Country>643"
         "</oref:Country><oref:RegionCode>33</oref:RegionCode><oref:description>г. Владимир</oref:description>"
         "</oref:address></oref:UL></pref:Producer></wb:Product>\n"
         "<wb:Quantity>500</wb:Quantity><wb:Price>350.50</wb:Price><wb:FARegId>FA-0000000" + n +
         "</wb:FARegId>\n<wb:InformF2><ce:F2RegId>FB-0000000" + n + "</ce:F2RegId><ce:MarkInfo>\n";
    for (int b = 1; b <= kBoxesPerPosition; ++b) {
      x += "<ce:boxpos><ce:boxnumber>" + n + "-" + QByteArray::number(b) + "</ce:boxnumber><ce:amclist>\n";
      for (int m = 0; m < kMarksPerBox; ++m) x += "<ce:amc>" + Mark(++mark) + "</ce:amc>\n";
      x += "</ce:amclist></ce:boxpos>\n";
    }
    // The box tree repeats the numbers of the boxes written above, such as 3-25 for the last box
    // of position 3, under one pallet per position.
    x += "</ce:MarkInfo></wb:InformF2>\n<wb:boxInfo><wb:boxtree><ce:boxnum>PAL-" + n + "</ce:boxnum>";
    for (int b = 1; b <= kBoxesPerPosition; ++b)
      x += "<ce:bl><ce:boxnum>" + n + "-" + QByteArray::number(b) + "</ce:boxnum></ce:bl>";
    x += "</wb:boxtree></wb:boxInfo></wb:Position>\n";
  }
  x += "</wb:Content></ns:WayBill_v4></ns:Document></ns:Documents>\n";
  return x;
}

}  // namespace benchwaybill
