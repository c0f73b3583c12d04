#pragma once
// The codes stored in the EGAIS document tables, declared once. The names of
// the utm_doc codes (GetVidName, GetStatusName, ...) are TUTM's; the waybill,
// register-2 and marking codes come with their names from the tables of
// core/datamodule_records.h. The status machines are their families'
// (docs/transfers.h, docs/marking.h).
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
#include "core/datamodule_records.h"

// utm_ttn.inout: where a waybill row comes from. Below ttnOutgoing the
// waybill is addressed to us.
enum TTtnInOut : int {
  ttnAwaited = 0,     // addressed to us, known only from a registration, ticket or confirmation
  ttnReceived = 1,    // received from a supplier
  ttnOutgoing = 2,    // our return waybill
  ttnOwnAwaited = 3,  // one of ours, known only from a registration
};
inline bool IsOurTtn(int inout) { return inout >= ttnOutgoing; }

// utm_doc.vid, with the names the document lists show: one table feeds the
// enum and TUTM::GetVidName. A "receipt" is the module's verdict (tc:Result)
// on a document we sent, a "ticket" the register's (tc:OperationResult). The
// transport receipts share their words and differ by the number of trailing
// blanks alone, which is how GetVidByName tells them apart; the write-off
// ticket is written with a Latin "c" in "спиcанию" and one trailing blank,
// which tells it from the shop write-off ticket. The discrepancy acts share
// one name; table order makes GetVidByName give vidReceivedAct for it.
#define UTM_DOC_VIDS(X)                                                  \
  X(vidForm2Reg, 1, "Справка 2")                                         \
  X(vidAcceptAct, 2, "Акт приемки")                                      \
  X(vidRejectAct, 3, "Акт отказа")                                       \
  X(vidReceivedAct, 4, "Акт расхождений")                                \
  X(vidActTicket, 5, "Квитанция к акту")                                 \
  X(vidTtnTicket, 6, "Квитанция к ТТН")                                  \
  X(vidConfirmTicket, 7, "Ответ на акт расхождений")                     \
  X(vidTtnReceipt, 8, "Квитанция на отправку")                           \
  X(vidConfirmTicketTicket, 9, "Квитанция к ответу на акт")              \
  X(vidToShopReceipt, 10, "Квитанция на отправку ")                      \
  X(vidToShopTicket, 11, "Квитанция к перемещению")                      \
  X(vidFromShopReceipt, 12, "Квитанция на отправку  ")                   \
  X(vidFromShopTicket, 13, "Квитанция к возврату")                       \
  X(vidChargeOnReceipt, 14, "Квитанция на отправку    ")                 \
  X(vidChargeOnTicket, 15, "Квитанция к оприходованию")                  \
  X(vidShopWriteOffReceipt, 16, "Квитанция на отправку     ")            \
  X(vidShopWriteOffTicket, 17, "Квитанция к списанию")                   \
  X(vidQueryTicket, 18, "Ответ на запрос")                               \
  X(vidRepealRequest, 19, "Акт отзыва")                                  \
  X(vidRepealTicket, 20, "Квитанция к акту отзыва")                      \
  X(vidRepealAccepted, 21, "Согласие на акт отзыва")                     \
  X(vidRepealRejected, 22, "Отказ на акт отзыва")                        \
  X(vidFixBarCodeTicket, 23, "Квитанция на акт фиксации")                \
  X(vidFixBarCodeReceipt, 24, "Квитанция на отправку      ")             \
  X(vidWriteOffTicket, 25, "Квитанция к спиcанию ")                      \
  X(vidWriteOffReceipt, 26, "Квитанция на отправку       ")              \
  X(vidUnFixBarCodeTicket, 27, "Квитанция на акт отмены фиксации")       \
  X(vidUnFixBarCodeReceipt, 28, "Квитанция на отправку        ")         \
  X(vidRepealAwoTicket, 29, "Квитанция на акт отмены списания")          \
  X(vidRepealAwoReceipt, 30, "Квитанция на отправку         ")           \
  X(vidDiffActV2, 41, "Акт расхождений") /* also version 1 */            \
  X(vidDiffActV3, 42, "Акт расхождений")                                 \
  X(vidDiffActV4, 43, "Акт расхождений")                                 \
  /* List rows that are a document of another table themselves. */      \
  X(vidListOutgoingTtn, 99, "ТТН на возврат")                            \
  X(vidListReceivedTtn, 100, "ТТН поставщика")                           \
  X(vidListToShop, 101, "Перемещение в торговый зал")                    \
  X(vidListFromShop, 102, "Возврат из торгового зала")

#define UTM_DOC_VID_ENUM(name, code, text) name = code,
enum TUtmDocVid : int { UTM_DOC_VIDS(UTM_DOC_VID_ENUM) };
#undef UTM_DOC_VID_ENUM

// utm_doc.status, with the names TUTM::GetStatusName gives.
#define UTM_DOC_STATUSES(X)                  \
  X(docStNone, 0, "")                        \
  X(docStRejected, 1, "Отклонено")           \
  X(docStAccepted, 2, "Принято")             \
  X(docStSent, 3, "Отправлен")               \
  X(docStUnconfirmed, 4, "ТТН распроведена")

#define UTM_DOC_STATUS_ENUM(name, code, text) name = code,
enum TUtmDocStatus : int { UTM_DOC_STATUSES(UTM_DOC_STATUS_ENUM) };
#undef UTM_DOC_STATUS_ENUM
