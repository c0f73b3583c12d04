// Retail cheques: sent in one step (TUTM::PostCheque), stored in utm_cheque.
#include "core/nodes.h"
#include "utm/nodes_utm.h"
#include "utm/utm_docs.h"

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

const TUtmDocFamily& ChequeDocs() {
  static const TUtmDocFamily family{"cheques", RegisterUtmNodes};
  return family;
}
