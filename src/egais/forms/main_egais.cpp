// The main window's handlers of the EGAIS page.
#include "shell/forms/main.h"

// Selecting a subdivision and reading the transport module come with the EGAIS page.
void TMainForm::SetEgaisPodr(const QString&) {}

void TMainForm::ReadUtm(bool) { JustShown = false; }
