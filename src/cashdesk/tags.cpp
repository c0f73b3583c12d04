#include "cashdesk/tags.h"

// The built-in layouts come with the price tags.
void CreateDefaultTagLayouts() {}
