// The main window's handlers of the declarations page.
#include "shell/forms/main.h"

// Loading a declaration file comes with the declarations.
void TMainForm::btnLoadDeclClick() {}

// Closes the declaration print panel (the panel comes with the declarations).
void TMainForm::Button1Click() {}
