#include "utm/utm_int.h"

void TUTM::LoadSettings(const QString&) {}

bool TUTM::HasPendingQueries() const { return false; }
