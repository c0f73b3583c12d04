// Retail cheques: sent in one step (TUTM::PostCheque), stored in utm_cheque.
#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/misc_dates.h"
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

void RegisterUtmNodes() {
  using namespace nodeschema;
  RegisterNodeSchema("utm", {
      // The retail cheque has no envelope: the root Cheque carries its data
      // in attributes, and every item is an empty element with attributes.
      {"TN_CHEQUE",
       {Attr("inn"), Attr("kpp"), Attr("address"), Attr("name"), Attr("kassa"), Attr("shift"),
        Attr("number"), Attr("datetime"), ChildOpt("Bottle", "TN_CHEQUE.Bottle"),
        ChildOpt("nopdf", "TN_CHEQUE.Nopdf")}},
      {"TN_CHEQUE.Bottle", {Attr("price"), Attr("barcode"), AttrOpt("ean"), AttrOpt("volume")}},
      {"TN_CHEQUE.Nopdf",
       {Attr("code"), Attr("price"), Attr("bname"), Attr("volume"), Attr("ean"), Attr("count"),
        AttrOpt("alc")}},
  });
}

void TUTM::StoreCheque(const QString& num, const QString& shift, QString& id, const QByteArray& stream,
                       const QDateTime& date, const QString& url) {
  QString newId;
  id = RecordUtmDoc(QStringLiteral("Не удалось сохранить чек в базе данных: "),
                    [&] {
                      dm->ExecSQLFmt("INSERT INTO utm_cheque (data, org, podr, num, shift, date, url) "
                                     "VALUES (%s, %s, %s, \"%s\", \"%s\", %d, \"%s\")",
                                     {SqlArg::Blob(stream), NullIfEmptyLower(Org.ID), NullIfEmptyLower(PodrId), num,
                                      shift, DateTimeToUnix(date), url},
                                     false, &newId);
                    })
           ? newId
           : QStringLiteral("-1");
}

namespace {

QString sqUtm_chequeCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? ListDateTimeText(q, row, "date") : QString();
}

void RegisterChequeLists() {
  Tdm::AddSqlVariants(ListName::sqUtm_cheque,
                      UtmListVariants(QStringLiteral("SELECT utm_cheque.id, utm_cheque.org, utm_cheque.podr, utm_cheque.date, utm_cheque.num, utm_cheque.shift, utm_cheque.url FROM utm_cheque WHERE utm_cheque.org IS"),
                                      QStringLiteral("utm_cheque")));
  Tdm::AddListQueries([](Tdm& db) {
    AddUtmListQuery(db, ListName::sqUtm_cheque, "dsUtm_cheque", {QStringLiteral("st_date")}, sqUtm_chequeCalcFields);
  });
}

}  // namespace

const TUtmDocFamily& ChequeDocs() {
  static const TUtmDocFamily family{
      .Name = "cheques",
      .RegisterNodes = RegisterUtmNodes,
      .RegisterLists = RegisterChequeLists,
  };
  return family;
}
