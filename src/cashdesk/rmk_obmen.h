#pragma once
// The workplace's file exchange with the accounting side: goods files
// (in*.xml) taken from the inbound folder into the goods book, and the sales
// request (request.xml) of the outbound folder answered with the workplace's
// sales. The form's exchange timer runs both; what the cashier should see
// goes through the two callbacks.
#include <QString>
#include <functional>

#include "core/settings.h"

// The id of the newest document row already sent as a new sale.
inline constexpr TSettingKey kSettingRmkObmenLastTrans{"RMK", "OBMEN", "LAST_TRANS"};
// The ids of rows without a time of day, newer than LAST_TRANS, that a
// period's answer has sent (joined by commas): new rows leave them out.
inline constexpr TSettingKey kSettingRmkObmenSentUntimed{"RMK", "OBMEN", "SENT_UNTIMED"};

// The goods files done with that stay in the inbound folder (applied but
// not deleted, or neither opened nor put aside), never to be applied again.
inline constexpr TSettingKey kSettingRmkObmenDoneFiles{"RMK", "OBMEN", "DONE_FILES"};
// The answer being put in place and what it records, while it is.
inline constexpr TSettingKey kSettingRmkObmenAnswer{"RMK", "OBMEN", "ANSWER"};

struct TRmkExchange {
  QString DirIn, DirOut;                 // the folders, each ending in "/"
  QString OrgId, OrgName, OrgInn;        // the workplace's organisation
  QString PodrId;                        // its subdivision; empty: none
  QString Label;                         // "касса N", the number of its day documents
  std::function<void(const QString&)> ShowInfo;    // a message to the cashier
  std::function<void(const QString&)> AddMessage;  // a line of the exchange log
};

// Takes every settled goods file of the inbound folder, each as one unit of
// work, in the order they were written (by their places, GoodsFilePlace),
// and deletes it. One held back by a
// fault that may pass (it cannot be opened, a full disk, a busy database)
// stays for a later tick, and so do the files written after it; one failing
// for another reason, or too often, is moved into "bad", or, where it cannot
// be moved, left and never applied. A file applied that cannot be deleted
// is never applied again, also after ticks that found its folder out of
// reach or empty. False when the exchange is to stop until the
// settings are applied again.
bool ImportExchangeFiles(const TRmkExchange& x);

// Answers a sales request of the outbound folder. False when the exchange
// is to stop until the settings are applied again.
bool AnswerDataRequest(const TRmkExchange& x);

// True when the last tick saw a file for the first time: whether it has
// settled is told by the next look, which is then due soon.
bool ExchangeLooksAgainSoon();
