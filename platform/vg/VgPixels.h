#pragma once

// Conversions between the 16-bit formats and source-over blending onto the
// 565 surface, the way a 16-bit GPU does them: narrowing rounds to nearest,
// widening repeats the top bits, and blending works at the surface's own
// precision. Written as plain per-pixel arithmetic so that row loops vectorise.

#include <cstddef>
#include <cstdint>

namespace hxvg
{

// 565 as the screen holds it -> 4444 read back: fully opaque.
inline uint16_t rgb565ToAbgr4444(uint16_t p)
{
    const unsigned r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
    // round(v * 15 / 31) and round(v * 15 / 63), as multiply and shift.
    const unsigned r4 = (r5 * 125 + 128) >> 8, g4 = (g6 * 61 + 128) >> 8,
                   b4 = (b5 * 125 + 128) >> 8;
    return static_cast<uint16_t>(0xF000 | b4 << 8 | g4 << 4 | r4);
}

// 4444 -> 565, alpha dropped.
inline uint16_t abgr4444ToRgb565(uint16_t p)
{
    const unsigned r4 = p & 15, g4 = (p >> 4) & 15, b4 = (p >> 8) & 15;
    return static_cast<uint16_t>(
        (r4 << 1 | r4 >> 3) << 11 | (g4 << 2 | g4 >> 2) << 5 | (b4 << 1 | b4 >> 3));
}

// A non-premultiplied 4444 pixel over a 565 one.
inline uint16_t over4444On565(uint16_t s, uint16_t d)
{
    const unsigned a = s >> 12, ia = 15 - a;
    const unsigned sr = (s & 15) << 1 | (s & 15) >> 3;
    const unsigned sg = ((s >> 4) & 15) << 2 | ((s >> 4) & 15) >> 2;
    const unsigned sb = ((s >> 8) & 15) << 1 | ((s >> 8) & 15) >> 3;
    const unsigned dr = d >> 11, dg = (d >> 5) & 63, db = d & 31;
    // x / 15 rounded, exact at both ends (alpha 0 and 15).
    auto div15 = [](unsigned x) { return (x * 17 + 128) >> 8; };
    return static_cast<uint16_t>(
        div15(sr * a + dr * ia) << 11 | div15(sg * a + dg * ia) << 5 | div15(sb * a + db * ia));
}

// 4444 -> Cairo's premultiplied ARGB32 (for draws Cairo does itself).
uint32_t abgr4444ToPremultipliedArgb(uint16_t p);
// Non-premultiplied 0..1 colour -> 565.
uint16_t colorToRgb565(const float rgba[4]);
// 565 -> 8-bit red, green and blue.
void rgb565ToRgb8(uint16_t p, uint8_t* r, uint8_t* g, uint8_t* b);

// Whole rows.
void rowRgb565ToAbgr4444(const uint16_t* src, uint16_t* dst, int n);
void rowAbgr4444ToRgb565(const uint16_t* src, uint16_t* dst, int n);
void rowAbgr4444ToPremultipliedArgb(const uint16_t* src, uint32_t* dst, int n);
void rowOver4444On565(const uint16_t* src, uint16_t* dst, int n);
// The same over `rows` rows, each a stride (in pixels, either sign) after the last.
void rowsOver4444On565(const uint16_t* src, std::ptrdiff_t srcStride, uint16_t* dst,
    std::ptrdiff_t dstStride, int n, int rows);
// The same over rows of `under`, into dst (same stride), which is only written.
void rowsOver4444On565Apart(const uint16_t* src, std::ptrdiff_t srcStride, const uint16_t* under,
    uint16_t* dst, std::ptrdiff_t dstStride, int n, int rows);
// Each source pixel over one colour, as over a row cleared to it; dst is only written.
void rowOver4444OnColor(const uint16_t* src, uint16_t under, uint16_t* dst, int n);

} // namespace hxvg
