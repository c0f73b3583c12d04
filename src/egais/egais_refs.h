#pragma once
// What EGAIS says about products and organisations, joined to the local
// reference books: stored product cards, the organisation node of a party,
// and the producer, goods and supplier rows made or found from EGAIS nodes.
// Each row written here is committed at once; inside a caller's unit of work
// it waits for that unit's own commit.
#include <QString>
#include <memory>

#include "utm/nodes_utm.h"  // GetOrgNode, GetOrgShortName

class TNode;

// The stored product card of an alccode (utm_goods), read as a format-2
// card or else a format-1 one. False, and no node, when there is no row or
// neither format gives a valid tree.
bool LoadUtmProduct(const QString& alccode, std::unique_ptr<TNode>& product);

// An organisation by its FSRAR id: the producers and suppliers first (unless
// registryOnly), then the vendor's registry, which also gives the address.
// True when found; a failed or refused request is False.
struct TEgaisOrgInfo {
  QString Inn, Kpp, Name, FullName, Address, FsrarId;
};
bool FindOrgByFsrarId(const QString& fsrarId, TEgaisOrgInfo& org, bool registryOnly);

// The producer (or importer) of an EGAIS product in table proizv, found by
// FSRAR id or INN and KPP, else created. innMissing is set when the producer
// has no INN (the caller sets it false beforehand).
void ImportEgaisProducer(TNode* product, bool format2, bool& innMissing, QString& proizvId);

// The goods of an EGAIS product (by AlcCode), created when missing and
// rewritten with overwrite. factor: goods units in one EGAIS unit of an
// unpacked product (quantities in decalitres), else 1. quiet: no log lines.
void ImportEgaisProduct(TNode* product, int& factor, bool format2, QString& goodsId, bool quiet, bool overwrite,
                        bool unpacked);

// The supplier with that INN and KPP, created when missing; an empty INN
// says "Не указан ИНН поставщика!" and gives an empty id.
QString GetPostavId(const QString& inn, const QString& kpp, const QString& name, const QString& fullName);
