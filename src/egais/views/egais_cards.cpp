/*
 * Moves organisation and product data between EGAIS nodes and plain card values, and checks the
 * values in between. A card is read into a struct, checked, and then written back into the same
 * node, so whatever the card does not cover stays in the node. Products come in two formats, told
 * apart by UnitType: format 1 keeps the organisation's fields directly under Producer and
 * Importer, format 2 one level deeper in a node named for the kind of organisation. Reading,
 * checking and saving each branch on that difference.
 */
#include "egais/views/egais_cards.h"

#include <QStringList>

#include "core/egais_fields.h"
#include "core/nodes.h"
#include "utm/nodes_utm.h"

namespace {

// A null node gives an empty string, so an organisation without an address block reads as one with
// empty address fields.
QString Val(const TNode* n, const char* name) { return n ? n->GetValue(QString::fromLatin1(name)) : QString(); }

// The address block of an organisation node, made when missing.
TNode& Address(TNode& org) {
  if (TNode* a = org.FindNode(QStringLiteral("address"))) return *a;
  auto a = std::make_unique<TNode>();
  a->Name = QStringLiteral("oref:address");
  return *org.AddNode(std::move(a));
}

void Set(TNode& n, const char* name, const QString& v, bool removeEmpty = false) {
  n.SetValueOrDelete(QString::fromLatin1(name), v, removeEmpty);
}

TProductOrgValues ReadOrg(const TNode* org) {
  TProductOrgValues v;
  if (!org) return v;
  const TNode* a = org->FindNode(QStringLiteral("address"));
  // The values are matched by position to the fields of TProductOrgValues. All are strings, so a
  // field added or moved there would shift the rest without a compile error.
  v = {Val(org, "ShortName"), Val(org, "FullName"), Val(org, "ClientRegId"), Val(org, "INN"), Val(org, "KPP"),
       Val(org, "TSNUM"),     Val(a, "Country"),     Val(a, "RegionCode"),    Val(a, "description")};
  return v;
}

// The format-2 producer: which of the four kinds writes which values.
void SaveProducer2(TNode& org, const QString& kind, const TProductOrgValues& v) {
  Set(org, "oref:ClientRegId", v.FsrarId);
  Set(org, "oref:FullName", v.FullName);
  Set(org, "oref:ShortName", v.ShortName, true);
  // UL gets INN, KPP and region, FL gets INN and region, TS gets TSNUM, and FO none of these. A
  // value the card holds for a field its kind lacks is not written: a KPP typed for an FL stays
  // out of the node.
  if (kind == u"UL" || kind == u"FL") Set(org, "oref:INN", v.Inn);
  if (kind == u"UL") Set(org, "oref:KPP", v.Kpp);
  if (kind == u"TS") Set(org, "oref:TSNUM", v.TsNum, true);
  TNode& a = Address(org);
  Set(a, "oref:Country", v.Country);
  if (kind == u"UL" || kind == u"FL") Set(a, "oref:RegionCode", v.Region);
  Set(a, "oref:description", v.Address);
}

// The format 1 counterpart of SaveProducer2: there is no kind to choose by, so INN, KPP and region
// are set for each organisation, and TsNum is not written.
void SaveOrg1(TNode& org, const TProductOrgValues& v) {
  Set(org, "oref:ClientRegId", v.FsrarId);
  Set(org, "oref:FullName", v.FullName);
  Set(org, "oref:ShortName", v.ShortName, true);
  Set(org, "oref:INN", v.Inn, true);
  Set(org, "oref:KPP", v.Kpp, true);
  TNode& a = Address(org);
  Set(a, "oref:Country", v.Country);
  Set(a, "oref:RegionCode", v.Region, true);
  Set(a, "oref:description", v.Address);
}

}  // namespace

TOrgCardValues ReadOrgCard(const TNode* org) {
  if (!org) return {};
  const TNode* a = org->FindNode(QStringLiteral("address"));
  // Matched by position to TOrgCardValues, as in ReadOrg, but without TSNUM and Country, which
  // this card does not have.
  return {Val(org, "ShortName"), Val(org, "FullName"), Val(org, "ClientRegId"), Val(org, "INN"),
          Val(org, "KPP"),       Val(a, "RegionCode"),  Val(a, "description")};
}

QString CheckOrgCard(const TOrgCardValues& v) {
  if (v.FsrarId.isEmpty()) return QStringLiteral("Не указан FSRAR_ID!");
  if (v.FullName.isEmpty()) return QStringLiteral("Не указано полное наименование!");
  return QString();
}

QString OrgCardWarning(const TOrgCardValues& v, bool withRegion) {
  QStringList lines;
  const auto check = [&](const char* field, const QString& value, const QString& need) {
    // An empty need means the value fits. An empty value is passed over even when the rule has
    // something to say about it.
    if (value.isEmpty() || need.isEmpty()) return;
    // A value longer than kEgaisShortNameMax is shown by its length, which keeps the warning
    // readable.
    const QString shown = value.size() > kEgaisShortNameMax ? QStringLiteral("%1 знаков").arg(value.size())
                                                            : QStringLiteral("«%1»").arg(value);
    lines << QStringLiteral("Поле «%1»: %2, нужно: %3.").arg(QString::fromUtf8(field), shown, need);
  };
  check("Наименование", v.ShortName, EgaisShortNameNeed(v.ShortName));
  // The card does not record which form the party has, so the INN is checked against either.
  check("ИНН", v.Inn, EgaisInnNeed(v.Inn, TEgaisPartyForm::Either));
  check("КПП", v.Kpp, EgaisKppNeed(v.Kpp));
  if (withRegion) check("Регион", v.Region, EgaisRegionCodeNeed(v.Region));
  if (lines.isEmpty()) return QString();
  lines.prepend(QStringLiteral("Данные сохранены, но ЕГАИС не примет документ с ними, пока они не исправлены:"));
  return lines.join(QLatin1Char('\n'));
}

void SaveOrgCard(TNode& org, const TOrgCardValues& v, bool writeRegion) {
  Set(org, "oref:ShortName", v.ShortName);
  Set(org, "oref:FullName", v.FullName);
  Set(org, "oref:ClientRegId", v.FsrarId);
  Set(org, "oref:INN", v.Inn);
  // An unchanged KPP stays as it stood (absent stays absent).
  if (v.Kpp != Val(&org, "KPP")) Set(org, "oref:KPP", v.Kpp);
  // The address block is created here even when the card's address is empty.
  TNode& a = Address(org);
  if (writeRegion) Set(a, "oref:RegionCode", v.Region);
  Set(a, "oref:description", v.Address);
}

// The node's presence decides, not its value; a null product counts as format 1.
bool IsProductFormat2(const TNode* product) { return product && product->CountNodes(QStringLiteral("UnitType")) > 0; }

TNode* ProductProducerNode(TNode* product) {
  if (!product) return nullptr;
  TNode* producer = product->FindNode(QStringLiteral("Producer"));
  return IsProductFormat2(product) ? GetOrgNode(producer) : producer;
}

// In format 2 this is the outer Importer node, not the organisation inside it; ReadProductCard
// takes that further step itself.
TNode* ProductImporterNode(TNode* product) {
  return product ? product->FindNode(QStringLiteral("Importer")) : nullptr;
}

TProductCardValues ReadProductCard(TNode* product) {
  TProductCardValues v;
  if (!product) return v;
  v.FullName = Val(product, "FullName");
  v.ShortName = Val(product, "ShortName");
  v.AlcCode = Val(product, "AlcCode");
  v.Capacity = Val(product, "Capacity");
  v.AlcVolume = Val(product, "AlcVolume");
  v.Kind = Val(product, "ProductVCode");
  v.UnitType = Val(product, "UnitType");
  v.Producer = ReadOrg(ProductProducerNode(product));
  TNode* importer = ProductImporterNode(product);
  v.Importer = ReadOrg(IsProductFormat2(product) ? GetOrgNode(importer) : importer);
  // ReadOrg serves both organisations and may fill TSNUM, so it is cleared here and the importer's
  // TsNum always comes back empty.
  v.Importer.TsNum.clear();
  return v;
}

QString CheckProductCard(const TProductCardValues& v, bool format2) {
  if (v.FullName.isEmpty()) return QStringLiteral("Не указано полное наименование!");
  // Format 1 needs nothing but the product's full name; the producer is checked for format 2
  // alone, and the importer for neither.
  if (!format2) return QString();
  if (v.Producer.FullName.isEmpty()) return QStringLiteral("Не указано полное наименование производителя!");
  if (v.Producer.FsrarId.isEmpty()) return QStringLiteral("Не указан идентификатор производителя!");
  if (v.Producer.Country.isEmpty()) return QStringLiteral("Не указан код страны!");
  if (v.Producer.Address.isEmpty()) return QStringLiteral("Не указан адрес!");
  return QString();
}

void SaveProductCard(TNode& product, const TProductCardValues& v) {
  const bool format2 = IsProductFormat2(&product);
  Set(product, "pref:FullName", v.FullName);
  Set(product, "pref:AlcCode", v.AlcCode);
  // Written only where it already exists: adding UnitType to a format 1 product would make
  // IsProductFormat2 treat it as format 2 from then on.
  if (format2) Set(product, "pref:UnitType", v.UnitType);
  Set(product, "pref:Capacity", v.Capacity, true);
  Set(product, "pref:AlcVolume", v.AlcVolume, true);
  Set(product, "pref:ProductVCode", v.Kind);
  if (format2) {
    TNode* producer = product.FindNode(QStringLiteral("Producer"));
    // The product's own fields are already written by now; without a Producer node only the
    // organisation is left out.
    if (!producer) return;
    // The first kind present, in this order, takes the values and the loop stops. The kind is
    // never changed and no missing organisation node is made.
    for (const char* kind : {"UL", "FL", "FO", "TS"})
      if (TNode* org = producer->FindNode(QString::fromLatin1(kind))) {
        SaveProducer2(*org, QString::fromLatin1(kind), v.Producer);
        break;
      }
    return;
  }
  // Organisation nodes are updated only where they exist, so importer values for a product without
  // an Importer node are not stored.
  if (TNode* producer = product.FindNode(QStringLiteral("Producer"))) SaveOrg1(*producer, v.Producer);
  if (TNode* importer = product.FindNode(QStringLiteral("Importer"))) SaveOrg1(*importer, v.Importer);
}
