// Node classes of the documents that move goods between the registers and
// mark them, and of the system's own inventory comparison of marks.
#include "core/nodes.h"
#include "utm/nodes_utm.h"

// Each document is a chain of classes joined by the class name given to Child: a format 3
// write-off act goes from TN_AWRv3 through TN_AWRv3.Document, TN_AWRv3.AWRV3, TN_AWRv3.Content,
// TN_AWRv3.Position and TN_AWRv3.MI to TN_AWRv3.AMC. The part before the dot keeps near twins
// apart: TN_AWRv2.Position knows no SumSale and no marks, while TN_AWRv3.Position takes both as
// optional. Even equal-looking classes such as TN_TTS.F2 and TN_TFS.F2 are separate entries, so a
// change to one document's chain has to be repeated by hand in its twin if it applies there too.
void RegisterUtmRegisterNodes() {
  using namespace nodeschema;
  // Supplies the classes that the table names but does not define: TN_OWNER, which comes through
  // RegisterUtmEnvelopeNodes, and TN_PRODUCT_V2, which leads on to TN_KONTRAGENT_V2 and the kinds
  // of organisation under it. A change to TN_OWNER reaches every document here except TN_Invent,
  // which has no Owner. A change to TN_PRODUCT_V2 reaches the positions of TN_ACS and TN_AWR
  // alone, as the other positions name their goods by a product code, a form 2 id or an Alccode.
  RegisterUtmCommonNodes();
  // The same content may be required in one document and optional in another: a position of TN_AWR
  // or TN_AWRv3 may lack MarkCodeInfo, but a position of TN_FBC or TN_UFBC needs MarkInfo, and
  // that needs an amc. Position is optional only in TN_Invent.Content, the one class behind all
  // four sections, so a comparison without surplus still has a valid, empty section for it. The
  // AMC classes declare no children; they make each mark a node among its list's Children, which
  // is where GetMarkNodes looks for it.
  RegisterNodeSchema("utm_register", {
      // Transfers to the trading hall and back. The return's positions are
      // declared as tts:Position; prefixes play no part in matching.
      {"TN_TTS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TTS.Document")}},
      {"TN_TTS.Document", {Child("ns:TransferToShop", "TN_TTS.TTS")}},
      {"TN_TTS.TTS",
       {Elem("tts:Identity"), Child("tts:Header", "TN_TTS.Header"), Child("tts:Content", "TN_TTS.Content")}},
      {"TN_TTS.Header", {Elem("tts:TransferNumber"), Elem("tts:TransferDate"), Elem("tts:Note")}},
      {"TN_TTS.Content", {Child("tts:Position", "TN_TTS.Position")}},
      {"TN_TTS.Position",
       {Elem("tts:Identity"), Elem("tts:ProductCode"), Elem("tts:Quantity"), Child("tts:InformF2", "TN_TTS.F2")}},
      {"TN_TTS.F2", {Elem("pref:F2RegId")}},

      {"TN_TFS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_TFS.Document")}},
      {"TN_TFS.Document", {Child("ns:TransferFromShop", "TN_TFS.TFS")}},
      {"TN_TFS.TFS",
       {Elem("tfs:Identity"), Child("tfs:Header", "TN_TFS.Header"), Child("tfs:Content", "TN_TFS.Content")}},
      {"TN_TFS.Header", {Elem("tfs:TransferNumber"), Elem("tfs:TransferDate"), Elem("tfs:Note")}},
      {"TN_TFS.Content", {Child("tts:Position", "TN_TFS.Position")}},
      {"TN_TFS.Position",
       {Elem("tfs:Identity"), Elem("tfs:ProductCode"), Elem("tfs:Quantity"), Child("tfs:InformF2", "TN_TFS.F2")}},
      {"TN_TFS.F2", {Elem("pref:F2RegId")}},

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
