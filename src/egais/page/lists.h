#pragma once
// The EGAIS page's list queries (waybills, cheques, shop-hall and mark
// documents, the transport module's queries), each registered by its
// document family (utm/docs/) with the database module at start-up.

void RegisterEgaisLists();
