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
