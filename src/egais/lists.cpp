/*
 * Forwards registration of the EGAIS page's list queries to the UTM document module.
 */
#include "egais/lists.h"

#include "utm/utm_docs.h"

void RegisterEgaisLists() { RegisterUtmDocLists(); }
