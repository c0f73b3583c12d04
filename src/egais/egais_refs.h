#pragma once
// egais/: the EGAIS documents, one sub-folder per family (views, cheques,
// marks, hall, waybills, page: see the README); what every family uses
// stands here: the references joined to EGAIS and the mark utility (marks.h).
//
// What EGAIS says about products and organisations, joined to the local
// reference books: stored product cards, the organisation node of a party,
// and the producer, goods and supplier rows made or found from EGAIS nodes.
// Each row written here is committed at once; inside a caller's unit of work
// it waits for that unit's own commit.
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "utm/nodes_utm.h"  // GetOrgNode, GetOrgShortName, LoadUtmProduct

class TNode;

// The card of the first alccode of a register-2 id (f2_alccodes).
bool LoadProductByF2(const QString& f2, std::unique_ptr<TNode>& product);
// The first card that loads among the alccodes of the goods with that
// barcode (or goods code), in the goods' order. An empty text is False.
bool LoadUtmProductByBarcode(const QString& barcode, std::unique_ptr<TNode>& product);
bool LoadUtmProductByCode(const QString& code, std::unique_ptr<TNode>& product);
// True when a product card of that alccode is stored.
bool UtmGoodsExists(const QString& alccode);
// True when the longest mark recorded for a register-2 id has 150 characters.
bool F2HasMarks150(const QString& f2);
// The ids among f2s for which F2HasMarks150 holds, in one query.
QSet<QString> F2sWithMarks150(const QStringList& f2s);
// The name of an alccode: its EGAIS card's, else the goods', else empty.
QString GetAlccodeName(const QString& alccode);

// An organisation for display: its short name, else its full name (from the
// names' node, GetOrgNode, when the node itself has neither), followed by
// " ИНН x КПП y" or " ИНН x" as far as it has them, or the name alone with
// onlyName. False, name untouched, when no node carries the names.
bool GetOrgName(const TNode* node, QString& name, bool onlyName = false);

// The marks confirmed by the mark check of a received waybill (ttn_marks).
void LoadTtnMarks(const QString& ttnId, QStringList& marks);
// The marks a waybill position lists in its form-2 part, in document order.
void ReadInformF2Marks(const TNode& position, QStringList& marks);

// An organisation by its FSRAR id: the producers and suppliers first (unless
// registryOnly), then the vendor's registry, which also gives the address.
// True when found; a failed or refused request is False.
struct TEgaisOrgInfo {
  QString Inn, Kpp, Name, FullName, Address, FsrarId;
};
bool FindOrgByFsrarId(const QString& fsrarId, TEgaisOrgInfo& org, bool registryOnly);
// The FSRAR id, names and address of an organisation by INN and KPP, always
// from the vendor's registry; INN and KPP are left as they were. A failed
// request or a reply that is no JSON object is False.
bool FindFsrarIdByInnKpp(const QString& inn, const QString& kpp, TEgaisOrgInfo& org);

// The minimum retail price of an alcohol kind (SYSTEM/EGAIS/PRICE on): False
// when the unit price (price / amount) is below the minimum for the volume,
// with message saying so (the caller adds the line). minimum is set only when
// one applies; texts that are no numbers, or a zero amount or volume, pass.
bool CheckMinPrice(const QString& kind, const QString& price, const QString& amount, const QString& volume,
                   double& minimum, QString& message);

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
