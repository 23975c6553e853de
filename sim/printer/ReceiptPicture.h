#pragma once

// A picture of a printed receipt, for people to look at: each line drawn
// with the terminal's font in the printer's character cells (12 x 24 dots
// for a half-width character, 24 x 24 for a full-width one, doubled as the
// line's size says), one pixel a dot, the feeds as space and the cut as a
// dashed line at the bottom.

#include "ReceiptDecoder.h"

#include <QString>

namespace ReceiptPicture
{

// Paper width in dots (80 mm at 8 dots a millimetre) and the margin around it.
constexpr int PaperDots = 576;
constexpr int Margin = 16;

// Writes the PNG; false when the font or the file cannot be used.
bool write(const Receipt& receipt, const QString& pngPath, const QString& fontFile);

} // namespace ReceiptPicture
