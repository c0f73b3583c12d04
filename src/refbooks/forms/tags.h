#pragma once
// Printing price tags: the printer, the print preview and the progress window
// of TTags (the layouts, the rows and the painting are in refbooks/tags).
#include "refbooks/tags.h"
