#include "VgPixels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hxvg
{

namespace
{

// Scales an n-bit channel value to m bits, rounded to nearest.
inline uint32_t rescale(uint32_t v, uint32_t fromMax, uint32_t toMax)
{
    return (v * toMax * 2 + fromMax) / (fromMax * 2);
}

struct Tables {
    std::vector<uint16_t> to4444;
    std::vector<uint16_t> to565;
    std::vector<uint32_t> toArgb;
    Tables()
        : to4444(65536)
        , to565(65536)
        , toArgb(65536)
    {
        for (uint32_t p = 0; p < 65536; ++p) {
            const uint32_t r5 = (p >> 11) & 31, g6 = (p >> 5) & 63, b5 = p & 31;
            to4444[p] = static_cast<uint16_t>(
                0xF000 | rescale(b5, 31, 15) << 8 | rescale(g6, 63, 15) << 4 | rescale(r5, 31, 15));
            const uint32_t a4 = p >> 12, b4 = (p >> 8) & 15, g4 = (p >> 4) & 15, r4 = p & 15;
            to565[p] = static_cast<uint16_t>(
                rescale(r4, 15, 31) << 11 | rescale(g4, 15, 63) << 5 | rescale(b4, 15, 31));
            const uint32_t a8 = a4 * 17;
            auto pre = [a8](uint32_t c4) { return (c4 * 17 * a8 + 127) / 255; };
            toArgb[p] = a8 << 24 | pre(r4) << 16 | pre(g4) << 8 | pre(b4);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

uint16_t rgb565ToAbgr4444(uint16_t p)
{
    return tables().to4444[p];
}

uint16_t abgr4444ToRgb565(uint16_t p)
{
    return tables().to565[p];
}

uint32_t abgr4444ToPremultipliedArgb(uint16_t p)
{
    return tables().toArgb[p];
}

uint16_t colorToRgb565(const float rgba[4])
{
    auto q = [](float v, int max) {
        const float c = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        return static_cast<uint16_t>(std::lround(c * max));
    };
    return static_cast<uint16_t>(q(rgba[0], 31) << 11 | q(rgba[1], 63) << 5 | q(rgba[2], 31));
}

void rgb565ToRgb8(uint16_t p, uint8_t* r, uint8_t* g, uint8_t* b)
{
    *r = static_cast<uint8_t>(rescale((p >> 11) & 31, 31, 255));
    *g = static_cast<uint8_t>(rescale((p >> 5) & 63, 63, 255));
    *b = static_cast<uint8_t>(rescale(p & 31, 31, 255));
}

void rowRgb565ToAbgr4444(const uint16_t* src, uint16_t* dst, int n)
{
    const uint16_t* t = tables().to4444.data();
    for (int i = 0; i < n; ++i)
        dst[i] = t[src[i]];
}

void rowAbgr4444ToRgb565(const uint16_t* src, uint16_t* dst, int n)
{
    const uint16_t* t = tables().to565.data();
    for (int i = 0; i < n; ++i)
        dst[i] = t[src[i]];
}

void rowAbgr4444ToPremultipliedArgb(const uint16_t* src, uint32_t* dst, int n)
{
    const uint32_t* t = tables().toArgb.data();
    for (int i = 0; i < n; ++i)
        dst[i] = t[src[i]];
}

} // namespace hxvg
