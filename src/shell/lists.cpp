/*
 * Registers the list query for one organisation's messages, highest ID first, and fills its
 * calculated date column.
 */
#include "shell/lists.h"

#include "core/datamodule_queries.h"

void RegisterShellLists() {
  Tdm::AddListQueries([](Tdm& db) {
    TListQuery& messages =
        db.AddListQuery(ListName::sqMessages, "dsMessages", "SELECT * FROM messages WHERE org=:org ORDER BY ID DESC");
    // The name must equal the one tested in sqMessagesCalcFields, which returns an empty string
    // for other fields.
    messages.CalcFieldNames = QStringList{QStringLiteral("strdate")};
    messages.OnCalcFields = sqMessagesCalcFields;
  });
}

QString sqMessagesCalcFields(const TQuery& q, int row, const QString& field) {
  // A message whose date could not be read has none.
  if (field != QLatin1String("strdate") || q.ValueAt(row, q.FieldIndex(QStringLiteral("date"))).isNull())
    return QString();
  return ListDateText(q, row, "date");
}
