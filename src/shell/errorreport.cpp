#include "shell/errorreport.h"

// The report itself is not built yet: calls stay in place so that every
// caller already reports through this one function.
void SendErrorReport(const std::exception&, const QString&) {}
