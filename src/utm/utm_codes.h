#pragma once
// The codes stored in the EGAIS document tables, declared once. Their names
// (GetVidName, GetStatusName, ...) are TUTM's; the waybill, register-2 and
// marking status names live with the row records of core.
//
// utm_ttn (waybills both ways), utm_doc (what hangs on a waybill, a register-2
// or a marking document: exactly one of ttn, tts, mu is set), utm_tts,
// utm_mu and utm_cheque share their habits: org and podr are TUTM's Org.ID
// and PodrId, podr NULL at organisation level (conditions bind it with
// NullIfEmpty, so they read "podr IS NULL"); data is the whole XML document
// as received or sent, bound as a BLOB (SqlArg::Blob); dates are Unix
// seconds, a document's date that day at 00:00; uuid is the replyId of a
// document we sent (in a received ticket, its tc:TransportId); numbers and
// identities are text.

// utm_ttn.inout: where a waybill row comes from. Below ttnOutgoing the
// waybill is addressed to us.
enum TTtnInOut : int {
  ttnAwaited = 0,     // addressed to us, known only from a registration, ticket or confirmation
  ttnReceived = 1,    // received from a supplier
  ttnOutgoing = 2,    // our return waybill
  ttnOwnAwaited = 3,  // one of ours, known only from a registration
};
inline bool IsOurTtn(int inout) { return inout >= ttnOutgoing; }

// utm_ttn.status.
enum TTtnStatus : int {
  ttnStActRejected = -1,
  ttnStNone = 0,
  ttnStAcceptSent = 1,
  ttnStRejectSent = 2,
  ttnStDiffCreated = 3,
  ttnStDiffSent = 4,
  ttnStAccepted = 6,
  ttnStRefused = 7,
  ttnStDiffAccepted = 8,
  ttnStDiffRejected = 9,
  ttnStSent = 10,
  ttnStNotReceived = 11,
  ttnStRejectedBySupplier = 12,
  ttnStRejectedByEgais = 13,
  ttnStDiffReceived = 14,
  ttnStRepealRequested = 15,
  ttnStRepealAccepted = 16,
  ttnStRepealRejected = 17,
  ttnStRepealReceived = 18,
  ttnStUnconfirmed = 19,
};

// utm_doc.vid. A "receipt" is the module's verdict (tc:Result) on a document
// we sent, a "ticket" the register's (tc:OperationResult).
enum TUtmDocVid : int {
  vidForm2Reg = 1,
  vidAcceptAct = 2,
  vidRejectAct = 3,
  vidReceivedAct = 4,
  vidActTicket = 5,
  vidTtnTicket = 6,
  vidConfirmTicket = 7,
  vidTtnReceipt = 8,
  vidConfirmTicketTicket = 9,
  vidToShopReceipt = 10,
  vidToShopTicket = 11,
  vidFromShopReceipt = 12,
  vidFromShopTicket = 13,
  vidChargeOnReceipt = 14,
  vidChargeOnTicket = 15,
  vidShopWriteOffReceipt = 16,
  vidShopWriteOffTicket = 17,
  vidQueryTicket = 18,
  vidRepealRequest = 19,
  vidRepealTicket = 20,
  vidRepealAccepted = 21,
  vidRepealRejected = 22,
  vidFixBarCodeTicket = 23,
  vidFixBarCodeReceipt = 24,
  vidWriteOffTicket = 25,
  vidWriteOffReceipt = 26,
  vidUnFixBarCodeTicket = 27,
  vidUnFixBarCodeReceipt = 28,
  vidRepealAwoTicket = 29,
  vidRepealAwoReceipt = 30,
  vidDiffActV2 = 41,  // also version 1
  vidDiffActV3 = 42,
  vidDiffActV4 = 43,
  // List rows that are a document of another table themselves.
  vidListOutgoingTtn = 99,
  vidListReceivedTtn = 100,
  vidListToShop = 101,
  vidListFromShop = 102,
};

// utm_doc.status.
enum TUtmDocStatus : int {
  docStNone = 0,
  docStRejected = 1,
  docStAccepted = 2,
  docStSent = 3,
  docStUnconfirmed = 4,
};

// utm_tts.vid and utm_tts.status.
enum TTtsKind : int { ttsToShop = 0, ttsFromShop = 1, ttsChargeOn = 2, ttsWriteOff = 3 };
enum TTtsStatus : int { ttsStStored = 0, ttsStSent = 1, ttsStRegistered = 2, ttsStAccepted = 3, ttsStRejected = 4 };

// utm_mu.vid and utm_mu.status.
enum TMuKind : int { muFixBarCode = 0, muWriteOff = 1, muUnFixBarCode = 2, muInventory = 3 };
enum TMuStatus : int {
  muStStored = 0,
  muStSent = 1,
  muStRegistered = 2,
  muStAccepted = 3,
  muStRejected = 4,
  muStRepealRequested = 5,
  muStRepealed = 6,
  muStRepealRejected = 7,
};
