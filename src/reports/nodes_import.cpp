/*
 * Describes the exchange XML twice, once as node schemas for reading and once as writers that put
 * elements into a TXMLWrite. Each writer hands over names and values as two lists paired by
 * position, so both must keep the same order and length. The Open functions leave their element
 * open for the caller to fill and close, while the Write functions finish theirs at once. Nothing
 * here checks written elements against the schemas, so a new attribute has to be added in both
 * places.
 */
#include "reports/nodes_import.h"

#include "core/misc.h"
#include "core/misc_dates.h"
#include "core/myxmlwrite.h"
#include "core/nodes.h"

// Each Child or ChildOpt names the class of another entry in the same list, so renaming a class
// means changing both spots. The first entry is the root, whose name must equal kRequestExpClass
// or kImpClass.
void RegisterImportNodes() {
  using namespace nodeschema;
  RegisterNodeSchema("import_request", {
      {"TN_RequestExp",
       {Attr("ДатаНачала"), Attr("ДатаОкончания"), Attr("ИмяФайла"), ElemOpt("Новые"),
        Child("Организация", "TN_RequestExp.Org")}},
      {"TN_RequestExp.Org", {Attr("Наименование"), Attr("ИНН"), Attr("Подразделение")}},
  });
  // Товар stands for two things here: under Товары it is a goods item (TN_imp.AGoods), under
  // Документ a document row (TN_imp.Sostav). The parent decides the class, so the two attribute
  // lists must not be mixed.
  RegisterNodeSchema("import_exchange", {
      {"TN_imp",
       {Attr("ДатаВыгрузки"), Attr("Программа"), Child("Организация", "TN_imp.Org"),
        Child("Производители", "TN_imp.Proizvs"), ChildOpt("Поставщики", "TN_imp.Postavs"),
        Child("Группы", "TN_imp.Groups"), Child("Товары", "TN_imp.Goods"), ChildOpt("Документы", "TN_imp.Docs"),
        ChildOpt("НесписанныеМарки", "TN_imp.Marks")}},
      {"TN_imp.Org", {Attr("Наименование"), Attr("ИНН"), Attr("Подразделение")}},
      {"TN_imp.Proizvs", {ChildOpt("Производитель", "TN_imp.Proizv")}},
      {"TN_imp.Proizv",
       {Attr("Ид"), Attr("Наименование"), Attr("ИНН"), Attr("Иностранный"), AttrOpt("КПП"), AttrOpt("FSRAR_ID")}},
      {"TN_imp.Postavs", {ChildOpt("Поставщик", "TN_imp.Postav")}},
      {"TN_imp.Postav",
       {Attr("Ид"), Attr("Наименование"), Attr("ИНН"), Attr("Иностранный"), AttrOpt("КПП"), AttrOpt("FSRAR_ID"),
        ChildOpt("Лицензия", "TN_imp.Lics")}},
      {"TN_imp.Lics",
       {Attr("Ид"), Attr("НомерСерия"), Attr("ДатаВыдачи"), Attr("ДатаОкончания"), Attr("КемВыдана")}},
      {"TN_imp.Groups", {ChildOpt("Группа", "TN_imp.Group")}},
      {"TN_imp.Group", {Attr("Ид"), Attr("Наименование"), AttrOpt("Родитель")}},
      {"TN_imp.Goods", {ChildOpt("Товар", "TN_imp.AGoods")}},
      {"TN_imp.AGoods",
       {Attr("Ид"), Attr("Наименование"), Attr("КодВида"), AttrOpt("Код"), AttrOpt("Штрихкод"), AttrOpt("Группа"),
        AttrOpt("Производитель"), AttrOpt("Объем"), AttrOpt("Цена"), AttrOpt("AlcCode"), AttrOpt("НДС"),
        AttrOpt("Градус"), AttrOpt("Система"), AttrOpt("Вид")}},
      {"TN_imp.Docs", {ChildOpt("Документ", "TN_imp.Doc")}},
      {"TN_imp.Doc",
       {Attr("Вид"), Attr("Номер"), Attr("Дата"), AttrOpt("ТТН"), AttrOpt("Поставщик"), AttrOpt("Лицензия"),
        AttrOpt("Получатель"), ChildOpt("Товар", "TN_imp.Sostav")}},
      {"TN_imp.Sostav",
       {Attr("Ид"), Attr("Количество"), AttrOpt("Цена"), AttrOpt("Сумма"), AttrOpt("ГТД"), AttrOpt("ВидОплаты"),
        AttrOpt("Кассир"), AttrOpt("НомерЧека"), AttrOpt("НомерСмены"), AttrOpt("Время")}},
      {"TN_imp.Marks", {ChildOpt("Марка", "TN_imp.Marka")}},
      {"TN_imp.Marka", {Attr("Дата"), Attr("Код"), AttrOpt("Цена")}},
  });
}

QString ExchangeProgramText() { return QStringLiteral("Зорный Zudidozav: ЕГАИС ") + GetProgramVersion(); }

namespace {

QString Flag01(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

const QStringList& KontrAttrs() {
  static const QStringList names = {QStringLiteral("Ид"),  QStringLiteral("Наименование"), QStringLiteral("ИНН"),
                                    QStringLiteral("КПП"), QStringLiteral("FSRAR_ID"),     QStringLiteral("Иностранный")};
  return names;
}

// A foreign firm without КПП gives Id, Name, Inn, an empty text, FsrarId and 1. The empty text has
// to stay, or the values after it would slide onto the wrong attributes.
QStringList KontrValues(const TExchangeKontr& k) { return {k.Id, k.Name, k.Inn, k.Kpp, k.FsrarId, Flag01(k.Inostr)}; }

}  // namespace

void OpenExchangeRoot(TXMLWrite& w, const QString& rootName) {
  w.OpenNodeWithAttrs(rootName, {QStringLiteral("ДатаВыгрузки"), QStringLiteral("Программа")},
                      {DateToText(NowLocal().date()), ExchangeProgramText()});
}

void WriteExchangeOrg(TXMLWrite& w, const QString& name, const QString& inn, const QString& podr) {
  w.WriteEmptyNode(QStringLiteral("Организация"),
                   {QStringLiteral("Наименование"), QStringLiteral("ИНН"), QStringLiteral("Подразделение")},
                   {name, inn, podr});
}

// Finished at once, as the schema gives a producer no child elements, unlike a supplier with its
// Лицензия.
void WriteExchangeProizv(TXMLWrite& w, const TExchangeKontr& k) {
  w.WriteEmptyNode(QStringLiteral("Производитель"), KontrAttrs(), KontrValues(k));
}

void OpenExchangePostav(TXMLWrite& w, const TExchangeKontr& k) {
  w.OpenNodeWithAttrs(QStringLiteral("Поставщик"), KontrAttrs(), KontrValues(k));
}

void WriteExchangeLic(TXMLWrite& w, const TExchangeLic& lic) {
  static const QStringList names = {QStringLiteral("Ид"), QStringLiteral("НомерСерия"), QStringLiteral("ДатаВыдачи"),
                                    QStringLiteral("ДатаОкончания"), QStringLiteral("КемВыдана")};
  // Vidano goes last here although the struct declares it before the dates: the values follow the
  // names, not the fields.
  w.WriteEmptyNode(QStringLiteral("Лицензия"), names,
                   {lic.Id, lic.Ser, UnixToDateText(lic.Begin), UnixToDateText(lic.End), lic.Vidano});
}

// Groups are written flat: TN_imp.Group has no child groups, so the tree rests on Родитель alone,
// which is written even when parent is empty.
void WriteExchangeGroup(TXMLWrite& w, const QString& id, const QString& name, const QString& parent) {
  static const QStringList names = {QStringLiteral("Ид"), QStringLiteral("Наименование"), QStringLiteral("Родитель")};
  w.WriteEmptyNode(QStringLiteral("Группа"), names, {id, name, parent});
}

QString GoodsAttrName(TGoodsAttr a) {
  // Indexed by the enum's number: AlcCode is 9 and picks the tenth name. A new TGoodsAttr member
  // needs its name at the matching place here, a higher kGoodsAttrCount and an entry in the order
  // arrays.
  static const QString names[kGoodsAttrCount] = {
      QStringLiteral("Ид"),      QStringLiteral("Наименование"), QStringLiteral("КодВида"), QStringLiteral("Код"),
      QStringLiteral("Штрихкод"), QStringLiteral("Группа"),      QStringLiteral("Производитель"),
      QStringLiteral("Объем"),   QStringLiteral("Цена"),         QStringLiteral("AlcCode"), QStringLiteral("НДС"),
      QStringLiteral("Градус"),  QStringLiteral("Система"),      QStringLiteral("Вид")};
  return names[int(a)];
}

void WriteExchangeGoods(TXMLWrite& w, const TExchangeGoods& goods, std::span<const TGoodsAttr> order) {
  QStringList names, values;
  names.reserve(qsizetype(order.size()));
  values.reserve(qsizetype(order.size()));
  // Name and value are taken for the same member in one step, so they stay paired in whatever
  // order is asked for: the eleventh pair is Градус with kGoodsFileOrder, НДС with
  // kUnloadGoodsOrder.
  for (TGoodsAttr a : order) {
    names << GoodsAttrName(a);
    values << goods[a];
  }
  w.WriteEmptyNode(QStringLiteral("Товар"), names, values);
}

void OpenExchangeDoc(TXMLWrite& w, const TExchangeDoc& d) {
  static const QStringList names = {QStringLiteral("Вид"),       QStringLiteral("Дата"),      QStringLiteral("Номер"),
                                    QStringLiteral("ТТН"),       QStringLiteral("Поставщик"), QStringLiteral("Лицензия"),
                                    QStringLiteral("Получатель")};
  // Date precedes Num, the reverse of the schema's list; XML gives attribute order no meaning, but
  // the values must follow the names above.
  w.OpenNodeWithAttrs(QStringLiteral("Документ"), names, {d.Kind, d.Date, d.Num, d.Ttn, d.Postav, d.Lic, d.Receiver});
}

void WriteExchangeRow(TXMLWrite& w, const TExchangeRow& r, bool saleDetails) {
  static const QStringList names = {QStringLiteral("Ид"), QStringLiteral("Количество"), QStringLiteral("Цена"),
                                    QStringLiteral("Сумма"), QStringLiteral("ГТД")};
  // Built from names, which must therefore be initialised first; the five common attributes lead
  // both forms in the same order.
  static const QStringList sale = names + QStringList{QStringLiteral("ВидОплаты"), QStringLiteral("Кассир"),
                                                      QStringLiteral("НомерЧека"), QStringLiteral("НомерСмены"),
                                                      QStringLiteral("Время")};
  if (saleDetails)
    w.WriteEmptyNode(QStringLiteral("Товар"), sale,
                     {r.Id, r.Amount, r.Price, r.Sum, r.Gtd, r.Oplata, r.Kassir, r.Cheque, r.Smena, r.Time});
  else
    w.WriteEmptyNode(QStringLiteral("Товар"), names, {r.Id, r.Amount, r.Price, r.Sum, r.Gtd});
}

void WriteExchangeMark(TXMLWrite& w, qint64 stamp, const QString& code, const QString& price) {
  static const QStringList names = {QStringLiteral("Дата"), QStringLiteral("Код"), QStringLiteral("Цена")};
  w.WriteEmptyNode(QStringLiteral("Марка"), names, {UnixToDateTimeText(stamp), code, price});
}

bool TryExchangeMarkDate(const QString& text, qint64& stamp) {
  const QString t = text.trimmed();
  // In "10.06.2024 14:30" the space is at 10: the ten characters before it are the date, the text
  // from 11 on the time. The trim above keeps a leading space from being found instead.
  const qsizetype space = t.indexOf(QLatin1Char(' '));
  QDate date;
  if (!TryTextToDate(space < 0 ? t : t.left(space), date)) return false;
  if (space < 0) {
    stamp = DateToUnix(date);
    return true;
  }
  QDateTime at;
  // A bad time fails the whole text instead of falling back to the date, and stamp is then left
  // unchanged.
  if (!TryTimeOnDate(t.mid(space + 1).trimmed(), at, date)) return false;
  stamp = DateTimeToUnix(at);
  return true;
}
