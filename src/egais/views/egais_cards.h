#pragma once
// The values of the EGAIS organisation and product cards and how an edited
// card is written back into its node (the windows are forms/
// utm_orginfo and utm_productinfo). The caller owns the node.
#include <QString>

class TNode;

// The organisation card's fields.
struct TOrgCardValues {
  QString ShortName, FullName, FsrarId, Inn, Kpp, Region, Address;
};
TOrgCardValues ReadOrgCard(const TNode* org);
// The save's checks, first failing one's words; empty when it may be saved.
QString CheckOrgCard(const TOrgCardValues& v);
// What the card keeps although the register's schema refuses it (the region
// only when the card writes it), as a warning naming each field; empty
// when all fits. Empty fields are left to the document's checks.
QString OrgCardWarning(const TOrgCardValues& v, bool withRegion);
// Writes the card into org; KPP only when it changed, the region only with
// writeRegion.
void SaveOrgCard(TNode& org, const TOrgCardValues& v, bool writeRegion);

// One organisation tab of the product card.
struct TProductOrgValues {
  QString ShortName, FullName, FsrarId, Inn, Kpp, TsNum, Country, Region, Address;
};
struct TProductCardValues {
  QString FullName, ShortName, AlcCode, Capacity, AlcVolume, Kind, UnitType;
  TProductOrgValues Producer, Importer;
};
// A product card of format 2 carries a UnitType.
bool IsProductFormat2(const TNode* product);
// The producer's organisation node (format 2: its UL, FL, FO or TS; format
// 1: Producer itself), nullptr when none; the importer of format 1.
TNode* ProductProducerNode(TNode* product);
TNode* ProductImporterNode(TNode* product);
TProductCardValues ReadProductCard(TNode* product);
QString CheckProductCard(const TProductCardValues& v, bool format2);
void SaveProductCard(TNode& product, const TProductCardValues& v);
