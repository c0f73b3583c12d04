#pragma once
// The status machine of the marking documents (utm_mu): fixation, release,
// register-1 write-offs and the inventory.
#include <optional>

#include "utm/utm_codes.h"
#include "utm/utm_docs.h"

// The machine's table; an event is the status that a post, a ticket or a
// repeal sets.
TStatusTable MuTransitions();
// The status a document at status goes to on event; nothing when refused.
// The same status back means that nothing changes.
std::optional<TMuStatus> NextMuStatus(TMuStatus status, TMuStatus event);
