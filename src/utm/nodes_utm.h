#pragma once
// Node classes of the EGAIS documents that the transport module sends and
// receives. Each schema group registers from its own function; all of them
// run once at start-up, before any EGAIS document is read. Each is safe to
// call more than once.

// The envelope's owner, the module's receipt and error answers, and the
// document lists of opt/out and opt/in.
void RegisterUtmEnvelopeNodes();

// The retail cheque (also read by the schema upgrade).
void RegisterUtmNodes();
