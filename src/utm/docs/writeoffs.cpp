// Write-off acts: of the trading hall (utm_tts, kind ttsWriteOff) and of
// register 1 (utm_mu, kind muWriteOff).
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_codes.h"
#include "utm/utm_docs.h"

namespace {

void RegisterUtmWriteOffDocNodes() {
  using namespace nodeschema;
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_writeoffs", {
      // Write-off act of register 2.
      {"TN_AWR", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_AWR.Document")}},
      {"TN_AWR.Document", {Child("ns:ActWriteOffShop_v2", "TN_AWR.AWR")}},
      {"TN_AWR.AWR",
       {Elem("awr:Identity"), Child("awr:Header", "TN_AWR.Header"), Child("awr:Content", "TN_AWR.Content")}},
      {"TN_AWR.Header", {Elem("awr:ActDate"), Elem("awr:ActNumber"), Elem("awr:TypeWriteOff"), Elem("awr:Note")}},
      {"TN_AWR.Content", {Child("awr:Position", "TN_AWR.Position")}},
      {"TN_AWR.Position",
       {Elem("awr:Identity"), ChildOpt("awr:Product", "TN_PRODUCT_V2"), ElemOpt("Alccode"), Elem("awr:Quantity"),
        ElemOpt("awr:SumSale"), ChildOpt("awr:MarkCodeInfo", "TN_AWR.MI")}},
      {"TN_AWR.MI", {Elem("MarkCode")}},

      // Write-off acts of register 1; format 3 carries marks, optional there.
      {"TN_AWRv2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_AWRv2.Document")}},
      {"TN_AWRv2.Document", {Child("ns:ActWriteOff_v2", "TN_AWRv2.AWRV2")}},
      {"TN_AWRv2.AWRV2",
       {Elem("awr:Identity"), Child("awr:Header", "TN_AWRv2.Header"), Child("awr:Content", "TN_AWRv2.Content")}},
      {"TN_AWRv2.Header",
       {Elem("awr:ActNumber"), Elem("awr:ActDate"), Elem("awr:TypeWriteOff"), Elem("awr:Note")}},
      {"TN_AWRv2.Content", {Child("awr:Position", "TN_AWRv2.Position")}},
      {"TN_AWRv2.Position",
       {Elem("awr:Identity"), Elem("awr:Quantity"), Child("awr:InformF1F2", "TN_AWRv2.InformF1F2")}},
      {"TN_AWRv2.InformF1F2", {Child("awr:InformF2", "TN_AWRv2.InformF2")}},
      {"TN_AWRv2.InformF2", {Elem("pref:F2RegId")}},

      {"TN_AWRv3", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_AWRv3.Document")}},
      {"TN_AWRv3.Document", {Child("ns:ActWriteOff_v3", "TN_AWRv3.AWRV3")}},
      {"TN_AWRv3.AWRV3",
       {Elem("awr:Identity"), Child("awr:Header", "TN_AWRv3.Header"), Child("awr:Content", "TN_AWRv3.Content")}},
      {"TN_AWRv3.Header",
       {Elem("awr:ActNumber"), Elem("awr:ActDate"), Elem("awr:TypeWriteOff"), Elem("awr:Note")}},
      {"TN_AWRv3.Content", {Child("awr:Position", "TN_AWRv3.Position")}},
      {"TN_AWRv3.Position",
       {Elem("awr:Identity"), Elem("awr:Quantity"), ElemOpt("awr:SumSale"),
        Child("awr:InformF1F2", "TN_AWRv3.InformF1F2"), ChildOpt("awr:MarkCodeInfo", "TN_AWRv3.MI")}},
      {"TN_AWRv3.InformF1F2", {Child("awr:InformF2", "TN_AWRv3.InformF2")}},
      {"TN_AWRv3.InformF2", {Elem("pref:F2RegId")}},
      {"TN_AWRv3.MI", {ChildOpt("ce:amc", "TN_AWRv3.AMC")}},
      {"TN_AWRv3.AMC", {}},
  });
}

}  // namespace

const TUtmDocFamily& WriteOffDocs() {
  static const TUtmDocFamily family{
      .Name = "write-offs",
      .RegisterNodes = RegisterUtmWriteOffDocNodes,
      .TicketKinds = {{"actwriteoffshop_v2", vidShopWriteOffTicket}, {"actwriteoff_v3", vidWriteOffTicket}},
  };
  return family;
}
