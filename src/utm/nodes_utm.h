#pragma once
// Node classes of the EGAIS documents that the transport client reads and
// writes. Registered once at start-up, before any document is read.

// Files every class of this module into the node-class registry; a second
// call does nothing.
void RegisterUtmNodes();
