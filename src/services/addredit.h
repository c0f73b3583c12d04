#pragma once
// Checks of the address editor that need no window.

#include <QString>

// A region typed by name (longer than 5 bytes) becomes its 2-digit code.
// False when the name is not in the region table; text then stays.
bool RegionNameToCode(QString& text);

// The warning for a region kept as typed although it is no region code (two
// digits), naming the field; empty for a code or an empty field.
QString RegionCodeWarning(const QString& region);
