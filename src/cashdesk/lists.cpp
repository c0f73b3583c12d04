/*
 * Registers the storno and UPD list queries, each with a calculated st_date column whose text the
 * callbacks below make from the row's date field: date with time for storno, date alone for UPD.
 */
#include "cashdesk/lists.h"

#include "core/datamodule_queries.h"

void RegisterCashdeskLists() {
  Tdm::AddListQueries([](Tdm& db) {
    TListQuery& storno = db.AddListQuery(ListName::sqStorno, "dsStorno", "SELECT * FROM storno");
    storno.CalcFieldNames = QStringList{QStringLiteral("st_date")};
    storno.OnCalcFields = sqStornoCalcFields;
    TListQuery& upd = db.AddListQuery(ListName::sqUpd, "dsUpd", "SELECT * FROM upd");
    upd.CalcFieldNames = QStringList{QStringLiteral("st_date")};
    upd.OnCalcFields = sqUpdCalcFields;
  });
}

// A field other than st_date gets an empty text.
QString sqStornoCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? ListDateTimeText(q, row, "date") : QString();
}

QString sqUpdCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? ListDateText(q, row, "date") : QString();
}
