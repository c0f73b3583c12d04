#pragma once
// Checks of the address editor that need no window.

#include <QString>

// A region typed by name (longer than 5 bytes) becomes its 2-digit code.
// False when the name is not in the region table; text then stays.
bool RegionNameToCode(QString& text);
