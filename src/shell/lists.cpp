#include "shell/lists.h"

#include "core/datamodule_queries.h"

void RegisterShellLists() {
  Tdm::AddListQueries([](Tdm& db) {
    db.AddListQuery(ListName::sqUsers, "dsUsers", "SELECT * FROM users");
    TListQuery& storno = db.AddListQuery(ListName::sqStorno, "dsStorno", "SELECT * FROM storno");
    storno.CalcFieldNames = QStringList{QStringLiteral("st_date")};
    storno.OnCalcFields = sqStornoCalcFields;
    TListQuery& upd = db.AddListQuery(ListName::sqUpd, "dsUpd", "SELECT * FROM upd");
    upd.CalcFieldNames = QStringList{QStringLiteral("st_date")};
    upd.OnCalcFields = sqUpdCalcFields;
    TListQuery& messages =
        db.AddListQuery(ListName::sqMessages, "dsMessages", "SELECT * FROM messages WHERE org=:org ORDER BY ID DESC");
    messages.CalcFieldNames = QStringList{QStringLiteral("strdate")};
    messages.OnCalcFields = sqMessagesCalcFields;
  });
}

QString sqStornoCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? ListDateTimeText(q, row, "date") : QString();
}

QString sqUpdCalcFields(const TQuery& q, int row, const QString& field) {
  return field == QLatin1String("st_date") ? ListDateText(q, row, "date") : QString();
}

QString sqMessagesCalcFields(const TQuery& q, int row, const QString& field) {
  // A message whose date could not be read has none.
  if (field != QLatin1String("strdate") || q.ValueAt(row, q.FieldIndex(QStringLiteral("date"))).isNull())
    return QString();
  return ListDateText(q, row, "date");
}
