/*
 * Hands the database module a callback that adds the users query.
 */
#include "services/lists.h"

#include "core/datamodule_queries.h"

void RegisterServicesLists() {
  Tdm::AddListQueries([](Tdm& db) { db.AddListQuery(ListName::sqUsers, "dsUsers", "SELECT * FROM users"); });
}
