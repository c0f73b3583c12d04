#pragma once
// The status machine of the trading-hall documents (utm_tts): transfers,
// charge-ons and shop write-offs.
#include <QString>
#include <optional>

#include "utm/utm_codes.h"
#include "utm/utm_docs.h"

// The machine's table; an event is the status that a post or a ticket sets.
TStatusTable TtsTransitions();
// The status a document at status goes to on event; nothing when refused.
// The same status back means that nothing changes.
std::optional<TTtsStatus> NextTtsStatus(TTtsStatus status, TTtsStatus event);

class QDateTime;
class TXMLWrite;

// The identity a trading-hall document keeps: the stored row's for an id,
// else a new one. False, with the reason in the message log, when the row
// of a given id is missing.
bool TtsIdentity(const QString& id, QString& identity);
// The product of an act's position: the stored card under cardName, else
// a bare AlcCode element. False when the card is not stored.
bool WriteTtsProduct(TXMLWrite& xml, const QString& cardName, const QString& alccode);

class TUTM;

// What tells the two acts of the trading hall apart.
struct TTtsActLayout {
  const char* NodeClass;   // the stored act read back
  const char* DocType;     // its document element, without "ns:"
  const char* Prefix;      // of its elements
  const char* NumberName;  // of the header's number
  const char* KindName;    // of the header's kind
  int Vid;
  bool Marks;  // positions carry a sale sum and a mark
};
extern const TTtsActLayout kTtsWriteOffAct;
extern const TTtsActLayout kTtsChargeOnAct;

// Opens the envelope, the act and its header (number, date, kind, then
// linkName = link when both are given, then note) and opens the content.
void OpenTtsAct(TUTM& utm, TXMLWrite& xml, const TTtsActLayout& act, const QString& identity, const QString& number,
                const QDateTime& date, const QString& kind, const QString& linkName, const QString& link,
                const QString& note);
// The rebuild of a stored act with the cards known now; link as above.
bool RebuildTtsAct(TUTM& utm, const QString& id, const TTtsActLayout& act, const QString& linkName,
                   const QString& link);
