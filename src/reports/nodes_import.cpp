#include "reports/nodes_import.h"

#include "core/nodes.h"

using namespace nodeschema;

void RegisterImportNodes() {
  RegisterNodeSchema("nodes_import_request", {
      {"TN_RequestExp",
       {Attr("ДатаНачала"), Attr("ДатаОкончания"), Attr("ИмяФайла"), ElemOpt("Новые"),
        Child("Организация", "TN_RequestExp.Org")}},
      {"TN_RequestExp.Org", {Attr("Наименование"), Attr("ИНН"), Attr("Подразделение")}},
  });
  RegisterNodeSchema("nodes_import", {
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
      {"TN_imp.Lics", {Attr("Ид"), Attr("НомерСерия"), Attr("ДатаВыдачи"), Attr("ДатаОкончания"), Attr("КемВыдана")}},
      {"TN_imp.Groups", {ChildOpt("Группа", "TN_imp.Group")}},
      {"TN_imp.Group", {Attr("Ид"), Attr("Наименование"), AttrOpt("Родитель")}},
      {"TN_imp.Goods", {ChildOpt("Товар", "TN_imp.AGoods")}},
      {"TN_imp.AGoods",
       {Attr("Ид"), Attr("Наименование"), Attr("КодВида"), AttrOpt("Код"), AttrOpt("Штрихкод"), AttrOpt("Группа"),
        AttrOpt("Производитель"), AttrOpt("Объем"), AttrOpt("Цена"), AttrOpt("AlcCode"), AttrOpt("НДС"), AttrOpt("Градус"),
        AttrOpt("Система"), AttrOpt("Вид")}},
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
