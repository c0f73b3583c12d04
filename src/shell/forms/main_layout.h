#pragma once
// The main window's stored layout (services/main_layout.h): read into the
// report, exchange and list pages at creation, written back at close.
class TMainForm;

void LoadStoredLayout(TMainForm* form);
void SaveStoredLayout(TMainForm* form);
