/*
 * Builds supplier documents and ZIP archives as byte arrays, so that the tests need no sample
 * files. A TUpdSpec holds the choices, with parties made by Ul, Ip or Foreign, and UpdXml turns it
 * into one windows-1251 document. A default TUpdSpec gives a complete document, and a test changes
 * just the field it is about. Values go into the XML as they stand, so they have to be valid
 * attribute or element text already. ZipEntries is independent of the rest and packs any named
 * contents through libzip.
 */
#pragma once
// UPD files as suppliers send them (windows-1251), built for tests from a
// few choices: the seller, the buyer, the goods lines, parts left out.
#include <QByteArray>
#include <QList>
#include <QString>
#include <zip.h>

#include "core/xml_cp1251.h"

namespace {

// A participant's identity (ИдСв): its inner element, empty for none.
struct TParty {
  QString inner;
};

inline TParty Ul(const QString& name, const QString& inn, const QString& kpp) {
  return {QString("<СвЮЛУч НаимОрг=\"%1\" ИННЮЛ=\"%2\" КПП=\"%3\"/>").arg(name, inn, kpp)};
}
// The placeholders are numbered by argument, not by position in the text: the surname is the third
// argument but comes first in the element, and the ИНН is the fourth. Swapping arguments at a call
// still compiles and gives a wrong name.
inline TParty Ip(const QString& first, const QString& middle, const QString& last, const QString& inn) {
  return {QString("<СвИП ИННФЛ=\"%4\"><ФИО Фамилия=\"%3\" Имя=\"%1\" Отчество=\"%2\"/></СвИП>")
              .arg(first, middle, last, inn)};
}
// The caller picks the element name, which allows identities that carry a name but no ИНН or КПП.
inline TParty Foreign(const QString& element, const QString& name) {
  return {QString("<%1 НаимОрг=\"%2\"/>").arg(element, name)};
}

// Amount and price are texts so that an empty one can leave its attribute out. A non-empty extra
// replaces the default content of ДопСведТов and is not added to it; akciz and tax switch whole
// elements off.
struct TUpdLine {
  QString num, name, amount, price, extra;
  bool akciz = true, tax = true;
};

struct TUpdSpec {
  QString number = "У-1";
  QString date = "05.03.2021";
  TParty seller = Ul("ООО Поставщик", "7702000002", "770201001");
  TParty buyer = Ul("ООО Ромашка", "7701000001", "770101001");
  QList<TUpdLine> lines{{"1", "Сигареты Ява", "10", "150.00", "", true, true},
                        {"2", "Сигареты Тройка", "20", "120.50", "", true, true},
                        {"3", "Папиросы Беломор", "5", "99.90", "", true, true}};
  // Matches the three default lines: 10 × 150.00 + 20 × 120.50 + 5 × 99.90 = 1500 + 2410 + 499.50.
  // It is plain text and is not recomputed when a test replaces the lines.
  QString total = "4409.50";
  bool infPol = true;
};

// An empty party still yields the ИдСв element, just with nothing inside, so "no identity" means
// an empty node and not an absent one.
inline QString Party(const char* element, const TParty& p) {
  return QString("<%1><ИдСв>%2</ИдСв><Адрес><АдрРФ КодРегион=\"77\" Город=\"Москва\"/></Адрес></%1>")
      .arg(QString::fromUtf8(element), p.inner);
}

inline QByteArray UpdXml(const TUpdSpec& s) {
  QString lines;
  for (const TUpdLine& l : s.lines) {
    QString attrs = QString("НомСтр=\"%1\" НаимТов=\"%2\" ОКЕИ_Тов=\"796\"").arg(l.num, l.name);
    if (!l.amount.isEmpty()) attrs += QString(" КолТов=\"%1\"").arg(l.amount);
    if (!l.price.isEmpty()) attrs += QString(" ЦенаТов=\"%1\"").arg(l.price);
    // An empty amount or price converts to 0, so such a line still gets a cost attribute, of 0.00.
    const double sum = l.amount.toDouble() * l.price.toDouble();
    attrs += QString(" НалСт=\"20%\" СтТовУчНал=\"%1\"").arg(sum, 0, 'f', 2);
    lines += QString("<СведТов %1>").arg(attrs);
    if (l.akciz) lines += "<Акциз><БезАкциз>без акциза</БезАкциз></Акциз>";
    // The sum includes 20% tax, so the tax part is 20/120, a sixth of it: 1500.00 gives 250.00.
    if (l.tax) lines += QString("<СумНал><СумНал>%1</СумНал></СумНал>").arg(sum / 6, 0, 'f', 2);
    lines += QString("<ДопСведТов ПрТовРаб=\"1\">%1</ДопСведТов></СведТов>")
                 .arg(l.extra.isEmpty() ? QString("<НомСредИдентТов><НомУпак>0104600266011725</НомУпак>"
                                                  "</НомСредИдентТов>")
                                        : l.extra);
  }
  // All eight values are filled in by one arg call, which doesn't scan inserted text again, so the
  // "20%" inside the lines is left alone. The buyer is used twice, as ГрузПолуч and as СвПокуп.
  // ИдФайл is the same in every document built here, so documents differ by number and parties and
  // not by file id.
  const QString xml =
      QString("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
              "<Файл ИдФайл=\"ON_NSCHFDOPPR_1\" ВерсФорм=\"5.01\" ВерсПрог=\"Диадок 1.0\">"
              "<СвУчДокОбор ИдОтпр=\"2BM-1\" ИдПол=\"2BM-2\"/>"
              "<Документ КНД=\"1115131\" Функция=\"СЧФДОП\" ДатаИнфПр=\"05.03.2021\" ВремИнфПр=\"10.00.00\" "
              "НаимЭконСубСост=\"ООО Поставщик\">"
              "<СвСчФакт НомерСчФ=\"%1\" ДатаСчФ=\"%2\" КодОКВ=\"643\">%3<ГрузОт><ОнЖе>он же</ОнЖе></ГрузОт>%4%5%6"
              "</СвСчФакт>"
              "<ТаблСчФакт>%7<ВсегоОпл СтТовБезНДСВсего=\"3674.58\" СтТовУчНалВсего=\"%8\">"
              "<СумНалВсего><СумНал>734.92</СумНал></СумНалВсего></ВсегоОпл></ТаблСчФакт>"
              "<Подписант ОблПолн=\"6\" Статус=\"1\" ОснПолн=\"Должностные обязанности\">"
              "<ЮЛ ИННЮЛ=\"7702000002\" Должн=\"Директор\"><ФИО Фамилия=\"Орлов\" Имя=\"Олег\"/></ЮЛ></Подписант>"
              "</Документ></Файл>")
          .arg(s.number, s.date, Party("СвПрод", s.seller), Party("ГрузПолуч", s.buyer), Party("СвПокуп", s.buyer),
               s.infPol ? QString("<ИнфПолФХЖ1><ТекстИнф Идентиф=\"Заказ\" Значен=\"17\"/></ИнфПолФХЖ1>") : QString(),
               lines, s.total);
  // The declaration promises windows-1251, so the bytes have to be in that encoding for a parser
  // to read the Cyrillic names.
  return EncodeCp1251(xml);
}

// A ZIP archive of several entries, in order.
inline QByteArray ZipEntries(const QList<std::pair<QString, QByteArray>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  // zip_close releases the archive's hold on the target. This extra reference keeps the buffer
  // alive so that the finished archive can be read from it afterwards.
  zip_source_keep(target);
  // libzip reads the entry buffers only in zip_close and doesn't copy them earlier. The list holds
  // a reference to each content until then; when it grows, the byte arrays move but their data
  // stays where it was.
  QList<QByteArray> keep;
  for (const auto& [name, content] : entries) {
    keep << content;
    zip_source_t* data = zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(content.size()), 0);
    zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
  zip_stat_t st;
  QByteArray result;
  // The target has its final size only after zip_close has written the archive. If it can't be
  // examined or opened, the result stays empty.
  if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
    result.resize(qsizetype(st.size));
    result.resize(qsizetype(zip_source_read(target, result.data(), st.size)));
    zip_source_close(target);
  }
  // Gives back the reference taken by zip_source_keep.
  zip_source_free(target);
  return result;
}

}  // namespace
