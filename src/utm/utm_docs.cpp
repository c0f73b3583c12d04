#include "utm/utm_docs.h"

// One line per family, in processing order.
#define UTM_DOC_FAMILIES(X) \
  X(WayBillDocs)            \
  X(FormRegDocs)            \
  X(ActDocs)                \
  X(TicketDocs)             \
  X(TransferDocs)           \
  X(ChargeOnDocs)           \
  X(WriteOffDocs)           \
  X(MarkingDocs)            \
  X(QueryDocs)              \
  X(ReplyDocs)              \
  X(ChequeDocs)

#define UTM_DECLARE_FAMILY(f) const TUtmDocFamily& f();
UTM_DOC_FAMILIES(UTM_DECLARE_FAMILY)
#undef UTM_DECLARE_FAMILY

const std::vector<const TUtmDocFamily*>& UtmDocFamilies() {
#define UTM_LIST_FAMILY(f) &f(),
  static const std::vector<const TUtmDocFamily*> families = {UTM_DOC_FAMILIES(UTM_LIST_FAMILY)};
#undef UTM_LIST_FAMILY
  return families;
}

void RegisterUtmDocNodes() {
  for (const TUtmDocFamily* f : UtmDocFamilies())
    if (f->RegisterNodes) f->RegisterNodes();
}

std::optional<int> NextStatus(TStatusTable table, int state, int event) {
  for (const TStatusTransition& t : table) {
    if (t.Event != event || (t.From != kAnyStatus && t.From != state)) continue;
    if (t.To == kRefusedStatus) return std::nullopt;
    return t.To;
  }
  return std::nullopt;
}
