#pragma once
// Node classes of the EGAIS documents that the transport module sends and
// receives. Each schema group registers from its own function; all of them
// run once at start-up, before any EGAIS document is read. Each is safe to
// call more than once, and each document group registers the common classes
// it refers to.

// The envelope's owner, the module's receipt and error answers, and the
// document lists of opt/out and opt/in.
void RegisterUtmEnvelopeNodes();

// The retail cheque (also read by the schema upgrade).
void RegisterUtmNodes();

// Addresses, organisations, transport and products shared by the documents.
void RegisterUtmCommonNodes();

// Waybills in four formats, their registrations, acts, confirmations of acts,
// repeal requests and their answers, tickets.
void RegisterUtmWaybillNodes();

// Transfers between the registers, charge-on and write-off acts, fixation of
// marks, the inventory comparison of marks.
void RegisterUtmRegisterNodes();

// The register's replies to queries, and the query and reply of marks.
void RegisterUtmReplyNodes();
