// Node classes of the register's replies to our queries, and of the query of
// marks with its synchronous reply.
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"

void RegisterUtmReplyNodes() {
  using namespace nodeschema;
  RegisterUtmCommonNodes();
  RegisterNodeSchema("utm_replies", {
      // Organisations.
      {"TN_PARTNER", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_PARTNER.Document")}},
      {"TN_PARTNER.Document", {Child("ns:ReplyClient", "TN_PARTNER.Reply")}},
      {"TN_PARTNER.Reply", {Child("rc:Clients", "TN_PARTNER.Clients")}},
      {"TN_PARTNER.Clients", {ChildOpt("rc:Client", "TN_KONTRAGENT")}},

      {"TN_client_v2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_client_v2.Document")}},
      {"TN_client_v2.Document", {Child("ns:ReplyClient_v2", "TN_client_v2.Clients")}},
      {"TN_client_v2.Clients", {Child("rc:Clients", "TN_client_v2.Client")}},
      // No client: nothing found.
      {"TN_client_v2.Client", {ChildOpt("rc:Client", "TN_client_v2.Org")}},
      {"TN_client_v2.Org", {Child("oref:OrgInfoV2", "TN_KONTRAGENT_V2")}},

      // Products of either format; readers test which reply is present.
      {"TN_AP", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_AP.Document")}},
      {"TN_AP.Document", {ChildOpt("ns:ReplyAP", "TN_AP.Reply_v1"), ChildOpt("ns:ReplyAP_v2", "TN_AP.Reply")}},
      {"TN_AP.Reply_v1", {Child("rap:Products", "TN_AP.Products_v1")}},
      {"TN_AP.Products_v1", {ChildOpt("rap:Product", "TN_PRODUCT")}},
      {"TN_AP.Reply", {Child("rap:Products", "TN_AP.Products")}},
      {"TN_AP.Products", {ChildOpt("rap:Product", "TN_PRODUCT_V2")}},

      // Rests of both registers in one class. sender, sender_id and ttn_info
      // are ours: added to a rests tree to show a record's origin.
      {"TN_RESTS", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_RESTS.Document")}},
      {"TN_RESTS.Document",
       {ChildOpt("ns:ReplyRests", "TN_RESTS.Reply"), ChildOpt("ns:ReplyRests_v2", "TN_RESTS.Reply_V2"),
        ChildOpt("ns:ReplyRestsShop_v2", "TN_RESTS.Reply_Shop")}},
      {"TN_RESTS.Reply", {Elem("rst:RestsDate"), Child("rst:Products", "TN_RESTS.Products")}},
      {"TN_RESTS.Products", {ChildOpt("rst:StockPosition", "TN_RESTS.Position")}},
      {"TN_RESTS.Position",
       {Elem("rst:Quantity"), Elem("rst:InformARegId"), Elem("rst:InformBRegId"),
        Child("rst:Product", "TN_PRODUCT"), ElemOpt("sender"), ElemOpt("sender_id"), ElemOpt("ttn_info")}},
      {"TN_RESTS.Reply_V2", {Elem("rst:RestsDate"), Child("rst:Products", "TN_RESTS.Products_V2")}},
      {"TN_RESTS.Products_V2", {ChildOpt("rst:StockPosition", "TN_RESTS.Position_V2")}},
      {"TN_RESTS.Position_V2",
       {Elem("rst:Quantity"), Elem("rst:InformF1RegId"), Elem("rst:InformF2RegId"),
        Child("rst:Product", "TN_PRODUCT_V2"), ElemOpt("sender"), ElemOpt("sender_id"), ElemOpt("ttn_info")}},
      {"TN_RESTS.Reply_Shop", {Elem("rst:RestsDate"), Child("rst:Products", "TN_RESTS.Products_Shop")}},
      {"TN_RESTS.Products_Shop", {ChildOpt("rst:ShopPosition", "TN_RESTS.Position_Shop")}},
      {"TN_RESTS.Position_Shop", {Elem("rst:Quantity"), Child("rst:Product", "TN_PRODUCT_V2")}},

      // Form A/B and form 1/2 records.
      {"TN_REPLY_FORMA", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_REPLY_FORMA.Document")}},
      {"TN_REPLY_FORMA.Document", {Child("ns:ReplyFormA", "TN_REPLY_FORMA.FormA")}},
      {"TN_REPLY_FORMA.FormA",
       {Elem("rfa:InformARegId"), Elem("rfa:TTNNumber"), Elem("rfa:TTNDate"), ElemOpt("rfa:EGAISNumber"),
        ElemOpt("rfa:EGAISDate"), Child("rfa:Shipper", "TN_KONTRAGENT"), Child("rfa:Consignee", "TN_KONTRAGENT"),
        ElemOpt("rfa:ShippingDate"), Child("rfa:Product", "TN_PRODUCT"), ElemOpt("rfa:BottlingDate"),
        Elem("rfa:Quantity")}},

      {"TN_REPLY_FORMB", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_REPLY_FORMB.Document")}},
      {"TN_REPLY_FORMB.Document", {Child("ns:ReplyFormB", "TN_REPLY_FORMB.FormB")}},
      {"TN_REPLY_FORMB.FormB",
       {Elem("rfb:InformBRegId"), Elem("rfb:TTNNumber"), Elem("rfb:TTNDate"),
        Child("rfb:Shipper", "TN_KONTRAGENT"), ElemOpt("rfb:ShippingDate"), Child("rfb:Consignee", "TN_KONTRAGENT"),
        Child("rfb:Product", "TN_PRODUCT"), Elem("rfb:Quantity")}},

      {"TN_REPLY_FORM1", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_REPLY_FORM1.Document")}},
      {"TN_REPLY_FORM1.Document", {Child("ns:ReplyForm1", "TN_REPLY_FORM1.Form1")}},
      {"TN_REPLY_FORM1.Form1",
       {Elem("rfa:InformF1RegId"), Child("rfa:OriginalClient", "TN_KONTRAGENT_RUS_V2"),
        Elem("rfa:OriginalDocNumber"), Elem("rfa:OriginalDocDate"), Child("rfa:Product", "TN_PRODUCT_V2"),
        ElemOpt("rfa:BottlingDate"), Elem("rfa:Quantity"), ElemOpt("rfa:EGAISNumber"), ElemOpt("rfa:EGAISDate"),
        ChildOpt("rfa:MarkInfo", "TN_REPLY_FORM1.Ranges")}},
      {"TN_REPLY_FORM1.Ranges", {Elem("rfa:Ranges")}},

      {"TN_REPLY_FORM2", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_REPLY_FORM2.Document")}},
      {"TN_REPLY_FORM2.Document", {Child("ns:ReplyForm2", "TN_REPLY_FORM2.Form2")}},
      {"TN_REPLY_FORM2.Form2",
       {Elem("rfb:InformF2RegId"), Elem("rfb:TTNNumber"), Elem("rfb:TTNDate"),
        Child("rfb:Shipper", "TN_KONTRAGENT_RUS_V2"), Child("rfb:Consignee", "TN_KONTRAGENT_V2"),
        ElemOpt("rfb:ShippingDate"), Child("rfb:Product", "TN_PRODUCT_V2"), Elem("rfb:Quantity")}},

      // History of a form 2 record.
      {"TN_FORM2_HISTORY",
       {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_FORM2_HISTORY.Document")}},
      {"TN_FORM2_HISTORY.Document", {Child("ns:ReplyHistForm2", "TN_FORM2_HISTORY.Reply")}},
      {"TN_FORM2_HISTORY.Reply",
       {Elem("hf:InformF2RegId"), Elem("hf:HistForm2Date"), Child("hf:HistoryF2", "TN_FORM2_HISTORY.History")}},
      {"TN_FORM2_HISTORY.History", {ChildOpt("hf:OperationB", "TN_FORM2_HISTORY.Operation")}},
      {"TN_FORM2_HISTORY.Operation",
       {Elem("hf:DocType"), Elem("hf:DocId"), Elem("hf:Operation"), Elem("hf:Quantity"), Elem("hf:OperDate")}},

      // Waybills without an answer.
      {"TN_NATTN", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_NATTN.Document")}},
      {"TN_NATTN.Document", {Child("ns:ReplyNoAnswerTTN", "TN_NATTN.Reply")}},
      {"TN_NATTN.Reply", {Elem("ttn:Consignee"), Elem("ttn:ReplyDate"), Child("ttn:ttnlist", "TN_NATTN.List")}},
      {"TN_NATTN.List", {ChildOpt("ttn:NoAnswer", "TN_NATTN.TTN")}},
      {"TN_NATTN.TTN", {Elem("ttn:WbRegID"), Elem("ttn:ttnNumber"), Elem("ttn:ttnDate"), Elem("ttn:Shipper")}},

      // Marks read by their numbers.
      {"TN_BARCODE", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_BARCODE.Document")}},
      {"TN_BARCODE.Document", {Child("ns:ReplyBarcode", "TN_BARCODE.Reply")}},
      {"TN_BARCODE.Reply", {Elem("bk:QueryNumber"), Elem("bk:Date"), Child("bk:Marks", "TN_BARCODE.Marks")}},
      {"TN_BARCODE.Marks", {Child("bk:Mark", "TN_BARCODE.Mark")}},
      {"TN_BARCODE.Mark",
       {Elem("bk:Identity"), Elem("bk:Type"), Elem("bk:Rank"), Elem("bk:Number"), Elem("bk:Barcode")}},

      // Movements of one product in register 2 for a month.
      {"TN_History_shop", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_History_shop.Document")}},
      {"TN_History_shop.Document", {Child("ns:ReplyHistoryShop", "TN_History_shop.Reply")}},
      {"TN_History_shop.Reply",
       {Elem("rst:ReplyDate"), Elem("rst:monthReport"), Elem("rst:yearReport"), Elem("rst:AlcCode"),
        Child("rst:History", "TN_History_shop.History")}},
      {"TN_History_shop.History", {ChildOpt("rst:DocData", "TN_History_shop.DocData")}},
      {"TN_History_shop.DocData",
       {Elem("rst:DocType"), Elem("rst:DocId"), Elem("rst:OperDate"), Elem("rst:Quantity"), Elem("rst:RegForm2")}},

      // Marks left on a form 2 record; no MarkInfo means none are left.
      {"TN_RestBCode", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_RestBCode.Document")}},
      {"TN_RestBCode.Document", {Child("ns:ReplyRestBCode", "TN_RestBCode.Reply")}},
      {"TN_RestBCode.Reply",
       {Elem("rst:RestsDate"), ElemOpt("rst:Inform2RegId"), ChildOpt("rst:MarkInfo", "TN_RestBCode.MarkInfo")}},
      {"TN_RestBCode.MarkInfo",
       {ChildOpt("ce:amc", "TN_RestBCode.Amc"), ChildOpt("ce:ms", "TN_RestBCode.Amc"), OneOf("ce:amc|ce:ms")}},
      {"TN_RestBCode.Amc", {}},

      // The query of marks and the module's synchronous reply.
      {"TN_QueryFilter", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_QueryFilter.Document")}},
      {"TN_QueryFilter.Document", {Child("ns:QueryFilter", "TN_QueryFilter.Qf")}},
      {"TN_QueryFilter.Qf", {Child("bc", "TN_QueryFilter.bc")}},
      {"TN_QueryFilter.bc", {}},

      {"TN_ReplyFilter", {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_ReplyFilter.Document")}},
      {"TN_ReplyFilter.Document", {Child("ns:ReplyFilter", "TN_ReplyFilter.Rf")}},
      {"TN_ReplyFilter.Rf", {Elem("result"), ChildOpt("bc", "TN_ReplyFilter.bc")}},
      {"TN_ReplyFilter.bc", {}},

      // Cheque statistics of one product for a month.
      {"TN_WriteOffCheque",
       {Child("ns:Owner", "TN_OWNER"), Child("ns:Document", "TN_WriteOffCheque.Document")}},
      {"TN_WriteOffCheque.Document", {Child("ns:ReplyWriteOffCheque", "TN_WriteOffCheque.Reply")}},
      {"TN_WriteOffCheque.Reply",
       {Elem("rst:ReplyDate"), Elem("rst:monthReport"), Elem("rst:yearReport"), Elem("rst:AlcCode"),
        Elem("rst:WriteOffCh"), Elem("rst:ReturnCh")}},
  });
}

const TUtmDocFamily& ReplyDocs() {
  static const TUtmDocFamily family{
      .Name = "replies",
      .RegisterNodes = RegisterUtmReplyNodes,
      .Captions = {{"ttnhistoryf2reg", "История движения формы 2"}},
      // Searched in order: the first key found in the URL wins.
      .QueryCaptions = {
          {"replyclient_v2", "Контрагент"},
          {"replyap_v2", "Товар"},
          {"replyap", "Товар"},
          {"replyrests_v2", "Остатки (регистр 1)"},
          {"replyrestsshop_v2", "Остатки (регистр 2)"},
          {"replyforma", "Справка 1"},
          {"replyformb", "Справка 2"},
          {"replyhistform2", "Движения"},
          {"replyform1", "Справка 1"},
          {"replyform2", "Справка 2"},
          {"replybarcode", "Марки"},
          {"replynattn", "ТТН без ответа"},
          {"replyhistoryshop", "Движения в регистрах"},
          {"replyrestbcode", "Остатки марок"},
          {"replywriteoffcheque", "Статистика чеков"},
      },
      .ReplyKinds =
          {
            "replyrests_v2", "replyrestsshop_v2", "replyap", "replyap_v2", "replypartner", "replyforma",
            "replyformb", "replyform1", "replyform2", "replyhistform2", "replynattn", "replybarcode",
            "replyclient_v2", "replyhistoryshop", "replyrestbcode", "replywriteoffcheque",
          },
  };
  return family;
}
