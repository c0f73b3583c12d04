// Charge-on acts of the trading hall (utm_tts, kind ttsChargeOn).
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_codes.h"
#include "utm/utm_docs.h"

namespace {

void RegisterUtmChargeOnDocNodes() {
  using namespace nodeschema;
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_chargeons", {
      // Charge-on act of register 2: a position names its product in full
      // or by a bare Alccode, both optional.
      {"TN_ACS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ACS.Document")}},
      {"TN_ACS.Document", {Child("ns:ActChargeOnShop_v2", "TN_ACS.ACS")}},
      {"TN_ACS.ACS",
       {Elem("ainp:Identity"), Child("ainp:Header", "TN_ACS.Header"), Child("ainp:Content", "TN_ACS.Content")}},
      {"TN_ACS.Header",
       {Elem("ainp:ActDate"), Elem("ainp:Number"), Elem("ainp:TypeChargeOn"), ElemOpt("ainp:ActWriteOff"),
        Elem("ainp:Note")}},
      {"TN_ACS.Content", {Child("ainp:Position", "TN_ACS.Position")}},
      {"TN_ACS.Position",
       {Elem("ainp:Identity"), ChildOpt("ainp:Product", "TN_PRODUCT_V2"), ElemOpt("Alccode"),
        Elem("ainp:Quantity")}},
  });
}

}  // namespace

const TUtmDocFamily& ChargeOnDocs() {
  static const TUtmDocFamily family{
      .Name = "charge-ons",
      .RegisterNodes = RegisterUtmChargeOnDocNodes,
      .TicketKinds = {{"actchargeonshop_v2", vidChargeOnTicket}},
  };
  return family;
}
