#pragma once

#include <QString>

// Column widths of the terminal's fixed-pitch grid, shared by the screens
// (through MyLabel) and the store (names cut to their stamp-button width): one
// column for what takes one byte in UTF-8, for U+203E and for the half-width
// forms U+FF61 to U+FF9F, two for every other character.
namespace TextColumns
{

int width(const QString& text);
// The longest leading part of text that fits in `width` columns; a character
// beyond the basic plane is never cut in half.
QString left(const QString& text, int width);
// What follows left(text, width).
QString right(const QString& text, int width);
// Length in bytes of the UTF-8 sequence at p, its code point through
// codePoint when that is not null. Never reads past a zero byte.
int utf8ToUtf32(const char* p, unsigned long* codePoint = nullptr);

} // namespace TextColumns
