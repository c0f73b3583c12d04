#include "utm/nodes_utm.h"

#include "core/nodes.h"

void RegisterUtmEnvelopeNodes() {
  using namespace nodeschema;
  RegisterNodeSchema("utm_envelope", {
      {"TN_OWNER", {Elem("ns:FSRAR_ID")}},
      // The answer to a posted document, whatever its root element is named;
      // url is the replyId that every later answer about the document quotes.
      {"TN_Receipt", {ElemOpt("error"), Elem("url"), Elem("sign"), Elem("ver")}},
      {"TN_utm_error", {Elem("error"), Elem("ver")}},
      // opt/out and opt/in: one url element per document, its text the
      // document's address.
      {"TN_Reply", {ChildOpt("url", "TN_Reply.URL")}},
      {"TN_Reply.URL", {AttrOpt("replyId")}},
  });
}

void RegisterUtmNodes() {
  using namespace nodeschema;
  RegisterNodeSchema("utm", {
      // The retail cheque has no envelope: the root Cheque carries its data
      // in attributes, and every item is an empty element with attributes.
      {"TN_CHEQUE",
       {Attr("inn"), Attr("kpp"), Attr("address"), Attr("name"), Attr("kassa"), Attr("shift"),
        Attr("number"), Attr("datetime"), ChildOpt("Bottle", "TN_CHEQUE.Bottle"),
        ChildOpt("nopdf", "TN_CHEQUE.Nopdf")}},
      {"TN_CHEQUE.Bottle", {Attr("price"), Attr("barcode"), AttrOpt("ean"), AttrOpt("volume")}},
      {"TN_CHEQUE.Nopdf",
       {Attr("code"), Attr("price"), Attr("bname"), Attr("volume"), Attr("ean"), Attr("count"),
        AttrOpt("alc")}},
  });
}
