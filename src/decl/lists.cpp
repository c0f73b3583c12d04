/*
 * Hands the database module a callback that adds the declarations query, whose quarter and year
 * columns are worked out from PERIOD for each row.
 */
#include "decl/lists.h"

#include "core/datamodule_queries.h"

void RegisterDeclLists() {
  Tdm::AddListQueries([](Tdm& db) {
    TListQuery& q = db.AddListQuery(ListName::sqDecl, "dsDecl",
                                    "SELECT * FROM DECL WHERE ORG=:org ORDER BY PERIOD DESC, TIP, KORR DESC");
    q.CalcFieldNames = QStringList{QStringLiteral("kvartal"), QStringLiteral("year")};
    q.OnCalcFields = sqDeclCalcFields;
  });
}

QString sqDeclCalcFields(const TQuery& q, int row, const QString& field) {
  // Quarter is the last digit: 20243 gives "3 квартал" and "2024 год".
  const qint64 period = ListIntAt(q, row, "period");
  if (field == QLatin1String("kvartal")) return QStringLiteral("%1 квартал").arg(period % 10);
  if (field == QLatin1String("year")) return QStringLiteral("%1 год").arg(period / 10);
  return QString();
}
