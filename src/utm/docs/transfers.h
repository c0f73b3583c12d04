#pragma once
// The status machine of the trading-hall documents (utm_tts): transfers,
// charge-ons and shop write-offs.
#include <optional>

#include "utm/utm_codes.h"
#include "utm/utm_docs.h"

// The machine's table; an event is the status that a post or a ticket sets.
TStatusTable TtsTransitions();
// The status a document at status goes to on event; nothing when refused.
// The same status back means that nothing changes.
std::optional<TTtsStatus> NextTtsStatus(TTtsStatus status, TTtsStatus event);
