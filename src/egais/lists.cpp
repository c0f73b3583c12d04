#include "egais/lists.h"

#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"

namespace {

// One variant each, filtered by organisation and subdivision.
QList<QStringList> UtmVariants(const QString& head, const QString& table) {
  return {{QStringLiteral("--main--"), head, QStringLiteral(":org"), QStringLiteral("AND %1.podr IS").arg(table),
           QStringLiteral(":podr"), QStringLiteral("ORDER BY %1.date desc, %1.id desc").arg(table)}};
}

void SetCalc(TListQuery& q, const QStringList& fields, TListQuery::TCalcHandler handler) {
  q.CalcFieldNames = fields;
  q.OnCalcFields = std::move(handler);
}

void AddLists(Tdm& db) {
  const QStringList ttnFields{QStringLiteral("st_egais"), QStringLiteral("st_date")};
  const QStringList kindFields{QStringLiteral("st_egais"), QStringLiteral("st_vid"), QStringLiteral("st_date")};
  SetCalc(db.AddListQuery(ListName::sqUtm_ttn, "dsUtm_ttn", ""), ttnFields, sqUtm_ttnCalcFields);
  SetCalc(db.AddListQuery(ListName::sqUtm_ttn_r, "dsUtm_ttn_r", ""), ttnFields, sqUtm_ttnCalcFields);
  db.AddListQuery(ListName::sqUTMqueries, "dsUTMqueries", "");
  SetCalc(db.AddListQuery(ListName::sqUtm_cheque, "dsUtm_cheque", ""), {QStringLiteral("st_date")},
          sqUtm_chequeCalcFields);
  SetCalc(db.AddListQuery(ListName::sqUtm_tts, "ds_UTM_tts", ""), kindFields, sqUtm_ttsCalcFields);
  SetCalc(db.AddListQuery(ListName::sqUtm_mu, "dsUtm_mu", ""), kindFields, sqUtm_muCalcFields);
}

}  // namespace

void RegisterEgaisLists() {
  Tdm::AddSqlVariants(
      ListName::sqUtm_ttn,
      UtmVariants(QStringLiteral("SELECT * FROM utm_ttn  WHERE utm_ttn.inout<=1 AND utm_ttn.org IS"),
                  QStringLiteral("utm_ttn")));
  Tdm::AddSqlVariants(
      ListName::sqUtm_ttn_r,
      UtmVariants(QStringLiteral("SELECT * FROM utm_ttn  WHERE utm_ttn.inout>=2 AND utm_ttn.org IS"),
                  QStringLiteral("utm_ttn")));
  Tdm::AddSqlVariants(ListName::sqUtm_cheque,
                      UtmVariants(QStringLiteral("SELECT * FROM utm_cheque WHERE utm_cheque.org IS"),
                                  QStringLiteral("utm_cheque")));
  Tdm::AddSqlVariants(ListName::sqUtm_tts,
                      UtmVariants(QStringLiteral("SELECT * FROM utm_tts  WHERE utm_tts.org IS"),
                                  QStringLiteral("utm_tts")));
  Tdm::AddSqlVariants(ListName::sqUtm_mu,
                      UtmVariants(QStringLiteral("SELECT * FROM utm_mu WHERE utm_mu.org IS"),
                                  QStringLiteral("utm_mu")));
  Tdm::AddListQueries(AddLists);
}

QString sqUtm_chequeCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? ListDateTimeText(q, row, "date") : QString();
}

QString sqUtm_ttnCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetTtnStatusName(int(ListIntAt(q, row, "status")));
  if (field == QLatin1String("st_date")) return ListDateText(q, row, "date");
  return QString();
}

QString sqUtm_ttsCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetTtsStatusName(int(ListIntAt(q, row, "status")));
  if (field == QLatin1String("st_vid")) return GetTtsKindName(int(ListIntAt(q, row, "vid")));
  if (field == QLatin1String("st_date")) return ListDateText(q, row, "date");
  return QString();
}

QString sqUtm_muCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetMuStatusName(int(ListIntAt(q, row, "status")));
  if (field == QLatin1String("st_vid")) return GetMuKindName(int(ListIntAt(q, row, "vid")));
  if (field == QLatin1String("st_date")) return ListDateText(q, row, "date");
  return QString();
}
