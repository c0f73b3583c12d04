#pragma once
// Single-byte code pages by the table of their bytes 0x80-0xFF (ASCII below).
#include <QByteArray>
#include <QString>
#include <array>

using TCodePageHigh = char16_t[128];

// An unassigned byte (U+FFFD in the table) reads as the replacement character.
QString DecodeByTable(const QByteArray& bytes, const TCodePageHigh& high);
// The byte of each UTF-16 unit the code page has; 0 where it has none (and for U+0000).
using TCodePageEncoder = std::array<char, 0x10000>;
TCodePageEncoder EncoderOf(const TCodePageHigh& high);
