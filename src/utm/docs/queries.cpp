// The queries we send to the register. Their builders are not built yet;
// the family names what the document lists show and clear of them.
#include "core/datamodule.h"
#include "utm/utm_docs.h"

namespace {

// The queries sent, for the EGAIS page.
void RegisterQueryLists() {
  Tdm::AddListQueries([](Tdm& db) { AddUtmListQuery(db, ListName::sqUTMqueries, "dsUTMqueries", {}, nullptr); });
}

}  // namespace

const TUtmDocFamily& QueryDocs() {
  static const TUtmDocFamily family{
      .Name = "queries",
      .RegisterLists = RegisterQueryLists,
      // Searched in order: the first key found in the URL wins, so
      // queryform2history stands before queryform2.
      .QueryCaptions = {
          {"queryclients_v2", "Контрагент"},
          {"queryap", "Товар"},
          {"queryrests_v2", "Остатки (регистр 1)"},
          {"queryrestsshop_v2", "Остатки (регистр 2)"},
          {"queryforma", "Справка 1"},
          {"queryformb", "Справка 2"},
          {"queryform2history", "Движения"},
          {"queryform1", "Справка 1"},
          {"queryform2", "Справка 2"},
          {"querybarcode", "Марки"},
          {"queryhistoryrestshop", "Движения в регистрах"},
          {"queryrestbcode", "Остатки марок"},
          {"querywriteoffcheque", "Статистика чеков"},
      },
      .QueryKinds =
          {
            "queryrests_v2", "queryrestsshop_v2", "queryap", "queryap_v2", "querypartner", "queryforma",
            "queryformb", "queryform1", "queryform2", "queryform2history", "querynattn", "querybarcode",
            "queryclients_v2", "queryhistoryrestshop", "queryrestbcode", "querywriteoffcheque",
          },
  };
  return family;
}
