#include "VgPixels.h"

#include "HotLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The row loops are the stand-in's hot paths (see HotLoop.h).

namespace hxvg
{

namespace
{
uint32_t premultiplied(uint16_t p)
{
    const uint32_t a8 = (p >> 12) * 17u;
    auto pre = [a8](uint32_t c4) { return (c4 * 17 * a8 + 127) / 255; };
    return a8 << 24 | pre(p & 15) << 16 | pre((p >> 4) & 15) << 8 | pre((p >> 8) & 15);
}

const uint32_t* premultipliedTable()
{
    static const std::vector<uint32_t> t = [] {
        std::vector<uint32_t> v(65536);
        for (uint32_t p = 0; p < 65536; ++p)
            v[p] = premultiplied(static_cast<uint16_t>(p));
        return v;
    }();
    return t.data();
}
} // namespace

uint32_t abgr4444ToPremultipliedArgb(uint16_t p)
{
    return premultipliedTable()[p];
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
    auto widen = [](unsigned v, unsigned max) { return (v * 255 * 2 + max) / (max * 2); };
    *r = static_cast<uint8_t>(widen((p >> 11) & 31, 31));
    *g = static_cast<uint8_t>(widen((p >> 5) & 63, 63));
    *b = static_cast<uint8_t>(widen(p & 31, 31));
}

HX_HOT_LOOP void rowRgb565ToAbgr4444(const uint16_t* src, uint16_t* dst, int n)
{
    // rgb565ToAbgr4444 in 16-bit arithmetic (at most 63 * 61 + 128).
    for (int i = 0; i < n; ++i) {
        const uint16_t p = src[i];
        const uint16_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
        const uint16_t r4 = uint16_t(r5 * 125 + 128) >> 8, g4 = uint16_t(g6 * 61 + 128) >> 8,
                       b4 = uint16_t(b5 * 125 + 128) >> 8;
        dst[i] = uint16_t(0xF000 | b4 << 8 | g4 << 4 | r4);
    }
}

HX_HOT_LOOP void rowAbgr4444ToRgb565(const uint16_t* src, uint16_t* dst, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = abgr4444ToRgb565(src[i]);
}

void rowAbgr4444ToPremultipliedArgb(const uint16_t* src, uint32_t* dst, int n)
{
    const uint32_t* t = premultipliedTable();
    for (int i = 0; i < n; ++i)
        dst[i] = t[src[i]];
}

namespace
{
// Pixels per step of the blending loops: a block whose pixels are all opaque
// (most of every screen) is only converted, one all transparent is skipped.
// 32 pixels fill one AVX-512 register.
constexpr int kBlendBlock = 32;

constexpr uint64_t kAlphaLanes = 0xF000F000F000F000ull;

// The alpha bits of a block of N pixels (a multiple of 4), AND-ed and OR-ed
// over its pixels four at a time.
template <int N> inline uint64_t blockAlphaAnd(const uint16_t* src)
{
    uint64_t all = ~0ull;
    for (int k = 0; k < N; k += 4) {
        uint64_t w;
        std::memcpy(&w, src + k, sizeof w);
        all &= w;
    }
    return all & kAlphaLanes;
}

template <int N> inline uint64_t blockAlphaOr(const uint16_t* src)
{
    uint64_t any = 0;
    for (int k = 0; k < N; k += 4) {
        uint64_t w;
        std::memcpy(&w, src + k, sizeof w);
        any |= w;
    }
    return any & kAlphaLanes;
}
} // namespace

// over4444On565 in 16-bit arithmetic, which every step fits (at most
// 31 * 15 * 17 + 128), so that the block loops run 16 lanes a vector step.
inline uint16_t over4444On565Narrow(uint16_t s, uint16_t d)
{
    const uint16_t a = s >> 12, ia = uint16_t(15 - a);
    const uint16_t r4 = s & 15, g4 = (s >> 4) & 15, b4 = (s >> 8) & 15;
    const uint16_t sr = uint16_t(r4 << 1 | r4 >> 3), sg = uint16_t(g4 << 2 | g4 >> 2),
                   sb = uint16_t(b4 << 1 | b4 >> 3);
    const uint16_t dr = d >> 11, dg = (d >> 5) & 63, db = d & 31;
    auto div15 = [](uint16_t x) { return uint16_t(uint16_t(x * 17 + 128) >> 8); };
    return uint16_t(div15(uint16_t(sr * a + dr * ia)) << 11 | div15(uint16_t(sg * a + dg * ia)) << 5
        | div15(uint16_t(sb * a + db * ia)));
}

// One block of N source pixels over dst.
template <int N> inline void blockOver(const uint16_t* s, uint16_t* d)
{
    if (blockAlphaAnd<N>(s) == kAlphaLanes) {
        for (int k = 0; k < N; ++k)
            d[k] = abgr4444ToRgb565(s[k]);
    } else if (blockAlphaOr<N>(s) != 0) {
        for (int k = 0; k < N; ++k)
            d[k] = over4444On565Narrow(s[k], d[k]);
    }
}

// Blending at alpha 15 gives the plain conversion and at alpha 0 the
// destination unchanged, exactly: the shortcuts change no pixel. A row's
// end that fills no whole block goes in blocks of 16, 8 and 4, then singly, each
// pixel blended once. All rows of an image go through one call: images are
// small (buttons, digits), and a call per row cost as much as their blending.
HX_HOT_LOOP void rowsOver4444On565(
    const uint16_t* src, ptrdiff_t srcStride, uint16_t* dst, ptrdiff_t dstStride, int n, int rows)
{
    for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride) {
        int i = 0;
        for (; i + kBlendBlock <= n; i += kBlendBlock)
            blockOver<kBlendBlock>(src + i, dst + i);
        if (i + 16 <= n) {
            blockOver<16>(src + i, dst + i);
            i += 16;
        }
        if (i + 8 <= n) {
            blockOver<8>(src + i, dst + i);
            i += 8;
        }
        if (i + 4 <= n) {
            blockOver<4>(src + i, dst + i);
            i += 4;
        }
        for (; i < n; ++i)
            dst[i] = over4444On565(src[i], dst[i]);
    }
}

// One block of N source pixels over the block under it into dst, another
// row, which is only written.
template <int N>
inline void blockOverApart(
    const uint16_t* __restrict s, const uint16_t* __restrict u, uint16_t* __restrict d)
{
    if (blockAlphaAnd<N>(s) == kAlphaLanes) {
        for (int k = 0; k < N; ++k)
            d[k] = abgr4444ToRgb565(s[k]);
    } else if (blockAlphaOr<N>(s) != 0) {
        for (int k = 0; k < N; ++k)
            d[k] = over4444On565Narrow(s[k], u[k]);
    } else {
        for (int k = 0; k < N; ++k)
            d[k] = u[k];
    }
}

HX_HOT_LOOP void rowsOver4444On565Apart(const uint16_t* src, ptrdiff_t srcStride,
    const uint16_t* under, uint16_t* dst, ptrdiff_t dstStride, int n, int rows)
{
    for (int r = 0; r < rows; ++r, src += srcStride, under += dstStride, dst += dstStride) {
        int i = 0;
        for (; i + kBlendBlock <= n; i += kBlendBlock)
            blockOverApart<kBlendBlock>(src + i, under + i, dst + i);
        for (; i < n; ++i)
            dst[i] = over4444On565(src[i], under[i]);
    }
}

void rowOver4444On565(const uint16_t* src, uint16_t* dst, int n)
{
    rowsOver4444On565(src, 0, dst, 0, n, 1);
}

// A row over a cleared colour is converted whole first, its alpha gathered
// on the way: a background row is opaque throughout and done in that one
// pass; any other row is then drawn again by blocks over the colour, which
// dst only receives.
HX_HOT_LOOP void rowOver4444OnColor(const uint16_t* src, uint16_t under, uint16_t* dst, int n)
{
    uint16_t all = 0xF000;
    for (int i = 0; i < n; ++i) {
        all &= src[i];
        dst[i] = abgr4444ToRgb565(src[i]);
    }
    if ((all & 0xF000) == 0xF000)
        return;
    int i = 0;
    for (; i + kBlendBlock <= n; i += kBlendBlock) {
        const uint16_t* s = src + i;
        uint16_t* d = dst + i;
        if (blockAlphaAnd<kBlendBlock>(s) == kAlphaLanes) {
            for (int k = 0; k < kBlendBlock; ++k)
                d[k] = abgr4444ToRgb565(s[k]);
        } else {
            for (int k = 0; k < kBlendBlock; ++k)
                d[k] = over4444On565Narrow(s[k], under);
        }
    }
    for (; i < n; ++i)
        dst[i] = over4444On565(src[i], under);
}

} // namespace hxvg
