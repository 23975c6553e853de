#pragma once

// Conversions between the 16-bit formats, the way the GPU rounds them: each
// channel is scaled to the other width and rounded to nearest.

#include <cstdint>

namespace hxvg
{

// 565 as the screen holds it -> 4444 read back: fully opaque.
uint16_t rgb565ToAbgr4444(uint16_t p);
// 4444 -> 565 (alpha dropped: the surface has none).
uint16_t abgr4444ToRgb565(uint16_t p);
// 4444 -> Cairo's premultiplied ARGB32.
uint32_t abgr4444ToPremultipliedArgb(uint16_t p);
// Non-premultiplied 0..1 colour -> 565.
uint16_t colorToRgb565(const float rgba[4]);
// 565 -> 8-bit red, green and blue.
void rgb565ToRgb8(uint16_t p, uint8_t* r, uint8_t* g, uint8_t* b);

// Whole rows, through tables built once.
void rowRgb565ToAbgr4444(const uint16_t* src, uint16_t* dst, int n);
void rowAbgr4444ToRgb565(const uint16_t* src, uint16_t* dst, int n);
void rowAbgr4444ToPremultipliedArgb(const uint16_t* src, uint32_t* dst, int n);

} // namespace hxvg
