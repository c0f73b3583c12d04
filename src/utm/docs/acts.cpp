// Acts on a waybill, repeal requests and their answers. Their handlers are
// not built yet: until one stores its documents, it notes what it was given
// and reports failure, so the exchange leaves the document in the module for
// a later version to load.
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"
#include "utm/utm_int.h"

namespace {

void RegisterUtmActDocNodes() {
  using namespace nodeschema;
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_acts", {
      // Acts on a waybill. Formats 3 and 4 share one act class, whose
      // content is optional.
      {"TN_ACT", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACT.Document")}},
      {"TN_ACT.Document", {Child("ns:WayBillAct", "TN_ACT.Act")}},
      {"TN_ACT.Act", {Child("wa:Header", "TN_ACT.Header"), Child("wa:Content", "TN_ACT.Content")}},
      {"TN_ACT.Header",
       {Elem("wa:IsAccept"), Elem("wa:ACTNUMBER"), Elem("wa:ActDate"), Elem("wa:WBRegId"), ElemOpt("wa:Note")}},
      {"TN_ACT.Content", {ChildOpt("wa:Position", "TN_ACT.Position")}},
      {"TN_ACT.Position", {Elem("wa:Identity"), Elem("wa:InformBRegId"), Elem("wa:RealQuantity")}},

      {"TN_ACT_V2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACT_V2.Document")}},
      {"TN_ACT_V2.Document", {Child("ns:WayBillAct_v2", "TN_ACT_V2.Act")}},
      {"TN_ACT_V2.Act", {Child("wa:Header", "TN_ACT_V2.Header"), Child("wa:Content", "TN_ACT_V2.Content")}},
      {"TN_ACT_V2.Header",
       {Elem("wa:IsAccept"), Elem("wa:ACTNUMBER"), Elem("wa:ActDate"), Elem("wa:WBRegId"), ElemOpt("wa:Note")}},
      {"TN_ACT_V2.Content", {ChildOpt("wa:Position", "TN_ACT_V2.Position")}},
      {"TN_ACT_V2.Position", {Elem("wa:Identity"), Elem("wa:InformF2RegId"), Elem("wa:RealQuantity")}},

      {"TN_ACT_V3", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACT_V3.Document")}},
      {"TN_ACT_V3.Document", {Child("ns:WayBillAct_v3", "TN_ACT_V3.Act")}},
      {"TN_ACT_V3.Act", {Child("wa:Header", "TN_ACT_V3.Header"), ChildOpt("wa:Content", "TN_ACT_V3.Content")}},
      {"TN_ACT_V3.Header",
       {Elem("wa:IsAccept"), Elem("wa:ACTNUMBER"), Elem("wa:ActDate"), Elem("wa:WBRegId"), ElemOpt("wa:Note")}},
      {"TN_ACT_V3.Content", {ChildOpt("wa:Position", "TN_ACT_V3.Position")}},
      {"TN_ACT_V3.Position",
       {Elem("wa:Identity"), Elem("wa:InformF2RegId"), Elem("wa:RealQuantity"),
        ChildOpt("wa:MarkInfo", "TN_ACT_V3.MarkInfo")}},
      {"TN_ACT_V3.MarkInfo", {Child("ce:amc", "TN_ACT_V3.Amc")}},
      {"TN_ACT_V3.Amc", {}},

      {"TN_ACT_V4", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACT_V4.Document")}},
      {"TN_ACT_V4.Document", {Child("ns:WayBillAct_v4", "TN_ACT_V3.Act")}},

      // Repeal request and its answer; the answer's note is required.
      {"TN_repeal", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_repeal.Document")}},
      {"TN_repeal.Document", {Child("ns:RequestRepealWB", "TN_repeal.Content")}},
      {"TN_repeal.Content",
       {Elem("qp:ClientId"), Elem("qp:RequestNumber"), Elem("qp:RequestDate"), Elem("qp:WBRegId")}},

      {"TN_confirm_repeal",
       {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_confirm_repeal.Document")}},
      {"TN_confirm_repeal.Document", {Child("ns:ConfirmRepealWB", "TN_confirm_repeal.Content")}},
      {"TN_confirm_repeal.Content", {Child("wt:Header", "TN_confirm_repeal.Header")}},
      {"TN_confirm_repeal.Header",
       {Elem("wt:IsConfirm"), Elem("wt:ConfirmNumber"), Elem("wt:ConfirmDate"), Elem("wt:WBRegId"),
        Elem("wt:Note")}},
  });
}

}  // namespace

bool TUTM::ProcessWayBillAct(TNode& tree, const QByteArray& stream, const QString& url) {
  return NoteUnhandled(*this, "ProcessWayBillAct", tree, stream, url);
}

bool TUTM::ProcessRequestRepealWB(TNode& tree, const QByteArray& stream, const QString& url) {
  return NoteUnhandled(*this, "ProcessRequestRepealWB", tree, stream, url);
}

const TUtmDocFamily& ActDocs() {
  const TUtmDocHandler act = UtmMethod<&TUTM::ProcessWayBillAct>;
  static const TUtmDocFamily family{
      .Name = "acts",
      .RegisterNodes = RegisterUtmActDocNodes,
      .Incoming = {
          {"waybillact", "TN_ACT", act},
          {"waybillact_v2", "TN_ACT_V2", act},
          {"waybillact_v3", "TN_ACT_V3", act},
          {"waybillact_v4", "TN_ACT_V4", act},
          {"requestrepealwb", "TN_repeal", UtmMethod<&TUTM::ProcessRequestRepealWB>},
      },
      .Captions = {{"waybillact", "Акт поставщика"}, {"requestrepealwb", "Отзыв ТТН"}},
      .TicketKinds = {{"waybillact_v4", vidActTicket},
                      {"waybillact_v3", vidActTicket},
                      {"waybillact_v2", vidActTicket},
                      {"waybillact", vidActTicket},
                      {"requestrepealwb", vidRepealTicket}},
  };
  return family;
}
