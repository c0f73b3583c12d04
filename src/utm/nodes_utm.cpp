#include "utm/nodes_utm.h"

#include "core/nodes.h"
#include "utm/utm_docs.h"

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

void RegisterUtmCommonNodes() {
  using namespace nodeschema;
  RegisterUtmEnvelopeNodes();
  RegisterNodeSchema("utm_common", {
      {"TN_ADDRESS",
       {Elem("oref:Country"), ElemOpt("oref:Index"), ElemOpt("oref:RegionCode"), ElemOpt("oref:area"),
        ElemOpt("oref:city"), ElemOpt("oref:place"), ElemOpt("oref:street"), ElemOpt("oref:house"),
        ElemOpt("oref:building"), ElemOpt("oref:liter"), Elem("oref:description")}},
      {"TN_ADDRESS_V2", {Elem("oref:Country"), Elem("oref:RegionCode"), Elem("oref:description")}},
      {"TN_ADDRESS_FOTS_V2", {Elem("oref:Country"), Elem("oref:description")}},
      // Organisations of the first document versions.
      {"TN_KONTRAGENT",
       {ElemOpt("oref:INN"), ElemOpt("oref:KPP"), ElemOpt("oref:UNP"), ElemOpt("oref:RNN"),
        Elem("oref:ClientRegId"), Elem("oref:FullName"), ElemOpt("oref:ShortName"),
        Child("oref:address", "TN_ADDRESS")}},
      // Later versions: one child of the organisation's kind.
      {"TN_KONTRAGENT_V2",
       {ChildOpt("oref:UL", "TN_UL"), ChildOpt("oref:FL", "TN_FL"), ChildOpt("oref:FO", "TN_FO"),
        ChildOpt("oref:TS", "TN_TS")}},
      // A shipper may be a vehicle, known only by its id and address.
      {"TN_KONTRAGENT_RUS_V2",
       {ChildOpt("oref:UL", "TN_UL"), ChildOpt("oref:FL", "TN_FL"), ChildOpt("oref:TR", "TN_TR")}},
      {"TN_UL",
       {Elem("oref:ClientRegId"), Elem("oref:FullName"), ElemOpt("oref:ShortName"), ElemOpt("oref:INN"),
        ElemOpt("oref:KPP"), Child("oref:address", "TN_ADDRESS_V2")}},
      {"TN_FL",
       {Elem("oref:ClientRegId"), Elem("oref:FullName"), ElemOpt("oref:ShortName"), ElemOpt("oref:INN"),
        Child("oref:address", "TN_ADDRESS_V2")}},
      {"TN_FO",
       {Elem("oref:ClientRegId"), Elem("oref:FullName"), ElemOpt("oref:ShortName"),
        Child("oref:address", "TN_ADDRESS_FOTS_V2")}},
      {"TN_TS",
       {Elem("oref:ClientRegId"), Elem("oref:FullName"), ElemOpt("oref:ShortName"), ElemOpt("oref:TSNUM"),
        Child("oref:address", "TN_ADDRESS_FOTS_V2")}},
      // The register's schema gives a vehicle's address a description alone;
      // a country as well is still read.
      {"TN_TR", {Elem("oref:ClientRegId"), Child("oref:address", "TN_ADDRESS_TR")}},
      {"TN_ADDRESS_TR", {ElemOpt("oref:Country"), Elem("oref:description")}},
      {"TN_TRANSPORT",
       {ElemOpt("wb:TRAN_TYPE"), ElemOpt("wb:TRAN_COMPANY"), ElemOpt("wb:TRAN_CAR"),
        ElemOpt("wb:TRAN_TRAILER"), ElemOpt("wb:TRAN_CUSTOMER"), ElemOpt("wb:TRAN_DRIVER"),
        ElemOpt("wb:TRAN_LOADPOINT"), ElemOpt("wb:TRAN_UNLOADPOINT"), ElemOpt("wb:TRAN_REDIRECT"),
        ElemOpt("wb:TRAN_FORWARDER")}},
      {"TN_TRANSPORT_V4",
       {Elem("wb:ChangeOwnership"), Elem("wb:TRAN_TYPE"), ElemOpt("wb:TRAN_COMPANY"),
        Elem("wb:TRANSPORT_TYPE"), ElemOpt("wb:TRANSPORT_REGNUMBER"), ElemOpt("wb:TRAN_TRAILER"),
        ElemOpt("wb:TRAN_CUSTOMER"), ElemOpt("wb:TRAN_DRIVER"), ElemOpt("wb:TRAN_LOADPOINT"),
        ElemOpt("wb:TRAN_UNLOADPOINT"), ElemOpt("wb:TRAN_REDIRECT"), ElemOpt("wb:TRAN_FORWARDER")}},
      {"TN_PRODUCT",
       {ElemOpt("pref:Type"), Elem("pref:FullName"), ElemOpt("pref:ShortName"), Elem("pref:AlcCode"),
        ElemOpt("pref:Capacity"), ElemOpt("pref:AlcVolume"), Elem("pref:ProductVCode"),
        ChildOpt("pref:Producer", "TN_KONTRAGENT"), ChildOpt("pref:Importer", "TN_KONTRAGENT")}},
      // Type absent means "АП"; the register's replies may name no producer.
      {"TN_PRODUCT_V2",
       {Elem("pref:UnitType"), ElemOpt("pref:Type"), Elem("pref:FullName"), ElemOpt("pref:ShortName"),
        Elem("pref:AlcCode"), ElemOpt("pref:Capacity"), ElemOpt("pref:AlcVolume"),
        Elem("pref:ProductVCode"), ChildOpt("pref:Producer", "TN_KONTRAGENT_V2")}},
  });
}

void RegisterUtmWaybillNodes() { RegisterUtmDocNodes(); }

void RegisterUtmRegisterNodes() { RegisterUtmDocNodes(); }

TNode* GetOrgNode(TNode* node) {
  if (!node) return nullptr;
  if (node->HasNode(QStringLiteral("FullName"))) return node;
  for (const char* kind : {"UL", "FL", "FO", "TS", "TR"})
    if (TNode* n = node->FindNode(QString::fromLatin1(kind))) return n;
  return nullptr;
}

QList<TNode*> GetMarkNodes(const TNode* list, QList<bool>* beerCode) {
  QList<TNode*> out;
  if (beerCode) beerCode->clear();
  if (!list) return out;
  for (const auto& c : list->Children) {
    const bool ms = SameNodeName(c->Name, QStringLiteral("ms"));
    if (!ms && !SameNodeName(c->Name, QStringLiteral("amc"))) continue;
    out.append(c.get());
    if (beerCode) beerCode->append(ms);
  }
  return out;
}

QString GetOrgShortName(const TNode* org) {
  if (!org) return QString();
  QString name = org->GetValue(QStringLiteral("ShortName"));
  if (name.isEmpty()) name = org->GetValue(QStringLiteral("FullName"));
  // A vehicle has no names: its id stands for it.
  return name.isEmpty() ? org->GetValue(QStringLiteral("ClientRegId")) : name;
}
