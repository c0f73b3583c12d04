#pragma once
// The node schemas of the declaration files that the program reads: forms
// 11 and 12 (formats 4.30 and 4.31), 7 and 8, the older wholesale files 05,
// 06 and 07, and two sets registered for completeness (form 2, the sales
// file). Registered once; a second call does nothing.
void RegisterDeclNodes();
