#pragma once
// Node classes of the EGAIS documents that the transport module sends and
// receives. Each document family registers its schemas from its unit in
// docs/ (see utm_docs.h); all of them run once at start-up, before any EGAIS
// document is read. Each is safe to call more than once, and each document
// group registers the common classes it refers to.
#include <QList>
#include <QString>
#include <memory>

class TNode;

// The envelope's owner, the module's receipt and error answers, and the
// document lists of opt/out and opt/in.
void RegisterUtmEnvelopeNodes();

// The retail cheque (also read by the schema upgrade; docs/cheques.cpp).
void RegisterUtmNodes();

// Addresses, organisations, transport and products shared by the documents.
void RegisterUtmCommonNodes();

// Waybills in four formats, their registrations, acts, confirmations of acts,
// repeal requests and their answers, tickets. Registers every family's
// schemas (RegisterUtmDocNodes), as does the next one.
void RegisterUtmWaybillNodes();

// Transfers between the registers, charge-on and write-off acts, fixation of
// marks, the inventory comparison of marks.
void RegisterUtmRegisterNodes();

// The register's replies to queries, and the query and reply of marks
// (docs/replies.cpp).
void RegisterUtmReplyNodes();

// ---- Readers of the common nodes

// The node that carries an organisation's names: the node itself when it has
// a FullName, else its first child UL, FL, FO, TS or TR (a vehicle, which has
// no names); nullptr when none.
TNode* GetOrgNode(TNode* node);

// The marks of a list of marks, in document order: its PDF-417 marks (amc)
// and its beer codes (ms), which the list holds instead of them or beside.
// beerCode, when given, tells for each whether it is a beer code.
QList<TNode*> GetMarkNodes(const TNode* list, QList<bool>* beerCode = nullptr);

// An organisation's name for lists: its short name, else its full name
// (the short name is optional in EGAIS), else (a vehicle) its id; empty for
// no node.
QString GetOrgShortName(const TNode* org);

// The stored product card of an alccode (utm_goods), read as a format-2
// card or else a format-1 one. False, and no node, when there is no row or
// neither format gives a valid tree.
bool LoadUtmProduct(const QString& alccode, std::unique_ptr<TNode>& product);
