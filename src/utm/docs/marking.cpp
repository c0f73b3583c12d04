// Marking documents (utm_mu): fixation of marks on a form 2 record, their
// release, and the system's own inventory comparison of marks. Register-1
// write-offs share the table and its status machine.
#include "utm/docs/marking.h"

#include "core/datamodule.h"
#include "core/datamodule_queries.h"
#include "core/datamodule_records.h"
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"

namespace {

void RegisterUtmMarkingDocNodes() {
  using namespace nodeschema;
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_marking", {
      // Fixation of marks on a form 2 record and their release.
      {"TN_FBC", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_FBC.Document")}},
      {"TN_FBC.Document", {Child("ns:ActFixBarCode", "TN_FBC.FBC")}},
      {"TN_FBC.FBC",
       {Elem("awr:Identity"), Child("awr:Header", "TN_FBC.Header"), Child("awr:Content", "TN_FBC.Content")}},
      {"TN_FBC.Header", {Elem("awr:Number"), Elem("awr:ActDate"), Elem("awr:Note")}},
      {"TN_FBC.Content", {Child("awr:Position", "TN_FBC.Position")}},
      {"TN_FBC.Position", {Elem("awr:Identity"), Elem("awr:Inform2RegId"), Child("awr:MarkInfo", "TN_FBC.MI")}},
      {"TN_FBC.MI", {Child("ce:amc", "TN_FBC.AMC")}},
      {"TN_FBC.AMC", {}},

      {"TN_UFBC", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_UFBC.Document")}},
      {"TN_UFBC.Document", {Child("ns:ActUnFixBarCode", "TN_UFBC.UFBC")}},
      {"TN_UFBC.UFBC",
       {Elem("awr:Identity"), Child("awr:Header", "TN_UFBC.Header"), Child("awr:Content", "TN_UFBC.Content")}},
      {"TN_UFBC.Header", {Elem("awr:Number"), Elem("awr:ActDate"), Elem("awr:Note")}},
      {"TN_UFBC.Content", {Child("awr:Position", "TN_UFBC.Position")}},
      {"TN_UFBC.Position",
       {Elem("awr:Identity"), Elem("awr:Inform2RegId"), Child("awr:MarkInfo", "TN_UFBC.MI")}},
      {"TN_UFBC.MI", {Child("ce:amc", "TN_UFBC.AMC")}},
      {"TN_UFBC.AMC", {}},

      // The inventory comparison of marks: our own document without the
      // envelope; all four sections must be there, even when empty.
      {"TN_Invent", {Child("Document", "TN_Invent.Document")}},
      {"TN_Invent.Document",
       {Child("Header", "TN_Invent.Header"), Child("Реально", "TN_Invent.Content"),
        Child("ЕГАИС", "TN_Invent.Content"), Child("Недостача", "TN_Invent.Content"),
        Child("Излишки", "TN_Invent.Content")}},
      {"TN_Invent.Header", {Elem("consistent"), Elem("Note"), ElemOpt("codes")}},
      {"TN_Invent.Content", {ChildOpt("Position", "TN_Invent.Position")}},
      {"TN_Invent.Position",
       {Elem("Identity"), Elem("Alccode"), Elem("Quantity"), Child("MarkCodeInfo", "TN_Invent.MI")}},
      {"TN_Invent.MI", {Child("amc", "TN_Invent.AMC")}},
      {"TN_Invent.AMC", {}},
  });
}

// As for the trading hall, a document accepted or rejected never falls back
// to "registered"; the repeal answers are taken in any order.
constexpr TStatusTransition kMuTransitions[] = {
    {kAnyStatus, muStSent, muStSent},
    {muStAccepted, muStRegistered, kRefusedStatus},
    {muStRejected, muStRegistered, kRefusedStatus},
    {kAnyStatus, muStRegistered, muStRegistered},
    {kAnyStatus, muStAccepted, muStAccepted},
    {kAnyStatus, muStRejected, muStRejected},
    {kAnyStatus, muStRepealRequested, muStRepealRequested},
    {kAnyStatus, muStRepealed, muStRepealed},
    {kAnyStatus, muStRepealRejected, muStRepealRejected},
};

}  // namespace

TStatusTable MuTransitions() { return kMuTransitions; }

std::optional<TMuStatus> NextMuStatus(TMuStatus status, TMuStatus event) {
  return NextStatusOf(kMuTransitions, status, event);
}

namespace {

QString sqUtm_muCalcFields(const TQuery& q, int row, const QString& field) {
  if (field == QLatin1String("st_egais")) return GetMuStatusName(int(ListIntAt(q, row, "status")));
  if (field == QLatin1String("st_vid")) return GetMuKindName(int(ListIntAt(q, row, "vid")));
  if (field == QLatin1String("st_date")) return ListDateText(q, row, "date");
  return QString();
}

// Every marking document, register-1 write-offs included.
void RegisterMuLists() {
  Tdm::AddSqlVariants(ListName::sqUtm_mu,
                      UtmListVariants(QStringLiteral("SELECT * FROM utm_mu WHERE utm_mu.org IS"),
                                      QStringLiteral("utm_mu")));
  Tdm::AddListQueries([](Tdm& db) {
    AddUtmListQuery(db, ListName::sqUtm_mu, "dsUtm_mu",
                    {QStringLiteral("st_egais"), QStringLiteral("st_vid"), QStringLiteral("st_date")},
                    sqUtm_muCalcFields);
  });
}

}  // namespace

const TUtmDocFamily& MarkingDocs() {
  static const TUtmDocFamily family{
      .Name = "marking acts",
      .RegisterNodes = RegisterUtmMarkingDocNodes,
      .RegisterLists = RegisterMuLists,
      .TicketKinds = {{"actfixbarcode", vidFixBarCodeTicket},
                      {"actunfixbarcode", vidUnFixBarCodeTicket},
                      {"requestrepealawo", vidRepealAwoTicket}},
  };
  return family;
}
