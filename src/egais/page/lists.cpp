/*
 * Registers the page's lists by handing over to the UTM documents' registration.
 */
#include "egais/page/lists.h"

#include "utm/utm_docs.h"

void RegisterEgaisLists() { RegisterUtmDocLists(); }
