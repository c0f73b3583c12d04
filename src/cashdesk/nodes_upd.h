#pragma once
// The node classes of the UPD documents (TN_UPD and its parts); registered
// once at start-up, before any UPD file is read.
void RegisterUpdNodes();
