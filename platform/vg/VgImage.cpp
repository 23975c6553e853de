#include "VgContext.h"
#include "VgPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using hxvg::Context;
using hxvg::Image;

namespace
{

// Largest side of an image, as a GPU of this class allows.
constexpr VGint kMaxImageSide = 2048;

bool knownFormat(VGint f)
{
    return f == VG_sRGB_565 || f == VG_sABGR_4444;
}

Image* findImage(Context* ctx, VGImage h)
{
    auto it = ctx->images.find(h);
    if (it == ctx->images.end()) {
        ctx->fail(VG_BAD_HANDLE_ERROR);
        return nullptr;
    }
    return it->second.get();
}

// Clips a width x height rectangle at (x, y) of an image, moving the data
// origin (row, col of the caller's buffer) along with it. False when nothing is left.
bool clip(const Image& img, VGint& x, VGint& y, VGint& w, VGint& h, long& dataCol, long& dataRow)
{
    long x0 = x, y0 = y, x1 = static_cast<long>(x) + w, y1 = static_cast<long>(y) + h;
    dataCol = 0;
    dataRow = 0;
    if (x0 < 0) {
        dataCol = -x0;
        x0 = 0;
    }
    if (y0 < 0) {
        dataRow = -y0;
        y0 = 0;
    }
    x1 = std::min<long>(x1, img.width);
    y1 = std::min<long>(y1, img.height);
    if (x0 >= x1 || y0 >= y1)
        return false;
    x = static_cast<VGint>(x0);
    y = static_cast<VGint>(y0);
    w = static_cast<VGint>(x1 - x0);
    h = static_cast<VGint>(y1 - y0);
    return true;
}

void convertRow(const uint16_t* src, VGImageFormat from, uint16_t* dst, VGImageFormat to, int n)
{
    if (from == to)
        std::memcpy(dst, src, static_cast<size_t>(n) * 2);
    else if (from == VG_sRGB_565)
        hxvg::rowRgb565ToAbgr4444(src, dst, n);
    else
        hxvg::rowAbgr4444ToRgb565(src, dst, n);
}

// Checks shared by the two sub-data calls; false (with the error set) when
// the call must do nothing.
bool subDataArgs(Context* ctx, const void* data, VGImageFormat dataFormat, VGint w, VGint h)
{
    if (!knownFormat(dataFormat)) {
        ctx->fail(VG_UNSUPPORTED_IMAGE_FORMAT_ERROR);
        return false;
    }
    if (!data || (reinterpret_cast<uintptr_t>(data) & 1) || w <= 0 || h <= 0) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return false;
    }
    return true;
}

// Pixel-for-pixel placements (whole-pixel moves, upright or upside down) are
// every draw the GUI server makes: they are copied and blended here row by
// row. False for any other matrix, which Cairo then draws.
bool blitPlaced(Image& img, const hxvg::Affine& m, hxvg::Surface& s)
{
    if (m.a != 1 || m.b != 0 || m.c != 0 || (m.d != 1 && m.d != -1) || m.e != std::floor(m.e)
        || m.f != std::floor(m.f) || std::abs(m.e) > 1e6 || std::abs(m.f) > 1e6)
        return false;
    const long x0 = static_cast<long>(m.e), ty = static_cast<long>(m.f);
    const long i0 = std::max<long>(0, -x0), i1 = std::min<long>(img.width, s.width - x0);
    if (i0 >= i1)
        return true;
    // The surface rows the image reaches.
    const long yLo = std::max<long>(0, m.d > 0 ? ty : ty - img.height);
    const long yHi = std::min<long>(s.height, m.d > 0 ? ty + img.height : ty);
    if (yLo >= yHi)
        return true;
    const bool upright = m.d > 0;
    const bool whole = x0 + i0 == 0 && x0 + i1 == s.width && yLo == 0 && yHi == s.height;
    if (whole && upright && x0 == 0 && ty == 0 && img.matches(s)) {
        // The saved screen put back where it was taken: when the surface
        // has not changed since, there is nothing to draw; otherwise the
        // image's storage becomes the surface's, and the image keeps the
        // surface's as its uncopied saved copy.
        if (img.savedFrom == &s && !s.pendingClear.on)
            return true;
        if (!img.blank && !img.savedFrom && img.rowsDown) {
            s.willWrite();
            s.pendingClear.on = false;
            s.exchange(img);
            img.savedFrom = &s;
            s.saved = &img;
            return true;
        }
    }
    if (whole && s.saved && img.format == VG_sABGR_4444 && !s.pendingClear.on) {
        // An image over the whole saved screen: the saved image takes back
        // the storage holding its pixels, and the blend goes from there into
        // the other storage, instead of copying the saved screen first.
        hxvg::Image& saved = *s.saved;
        s.handOverToSaved();
        const long j0 = upright ? yLo - ty : ty - yHi;
        const long j1 = upright ? yHi - ty : ty - yLo;
        const long sy0 = upright ? ty + j0 : ty - j0 - 1;
        const ptrdiff_t dstStride = upright ? -static_cast<ptrdiff_t>(s.width) : s.width;
        hxvg::rowsOver4444On565Apart(img.row(static_cast<int>(j0)) + i0, img.rowStep(),
            saved.row(static_cast<int>(sy0)), s.surfaceRow(static_cast<int>(sy0)), dstStride,
            s.width, static_cast<int>(j1 - j0));
        cairo_surface_mark_dirty(s.cairo);
        return true;
    }
    s.willWrite();
    // A pending clear the image covers whole is never written: the image
    // goes over its colour instead.
    hxvg::Surface::PendingClear clear = s.pendingClear;
    if (clear.on
        && !(x0 + i0 <= clear.x0 && x0 + i1 >= clear.x1 && yLo <= clear.y0 && yHi >= clear.y1)) {
        s.settle();
        clear.on = false;
    }
    s.pendingClear.on = false;
    const bool opaque = img.format == VG_sRGB_565;
    auto over = [opaque](const uint16_t* src, uint16_t* dst, long n) {
        if (n <= 0)
            return;
        if (opaque)
            std::memcpy(dst, src, static_cast<size_t>(n) * 2);
        else
            hxvg::rowOver4444On565(src, dst, static_cast<int>(n));
    };
    cairo_surface_flush(s.cairo);
    if (!clear.on && !opaque) {
        // The image rows that reach the surface, blended in one call; a row
        // further down the image is a row up or down the screen.
        const long j0 = upright ? yLo - ty : ty - yHi;
        const long j1 = upright ? yHi - ty : ty - yLo;
        const long sy0 = upright ? ty + j0 : ty - j0 - 1;
        const ptrdiff_t dstStride = upright ? -static_cast<ptrdiff_t>(s.width) : s.width;
        hxvg::rowsOver4444On565(img.row(static_cast<int>(j0)) + i0, img.rowStep(),
            s.surfaceRow(static_cast<int>(sy0)) + x0 + i0, dstStride, static_cast<int>(i1 - i0),
            static_cast<int>(j1 - j0));
        cairo_surface_mark_dirty(s.cairo);
        return true;
    }
    for (int j = 0; j < img.height; ++j) {
        // Image row j covers surface y from ty + d*j to ty + d*(j+1).
        const long sy = upright ? ty + j : ty - j - 1;
        if (sy < yLo || sy >= yHi)
            continue;
        const uint16_t* src = img.row(j);
        uint16_t* dst = s.surfaceRow(static_cast<int>(sy)) + x0;
        if (!clear.on || sy < clear.y0 || sy >= clear.y1) {
            over(src + i0, dst + i0, i1 - i0);
            continue;
        }
        // Left of the cleared span, the span over the clear colour, right of it.
        const long c0 = clear.x0 - x0, c1 = clear.x1 - x0;
        over(src + i0, dst + i0, c0 - i0);
        if (opaque)
            std::memcpy(dst + c0, src + c0, static_cast<size_t>(c1 - c0) * 2);
        else
            hxvg::rowOver4444OnColor(src + c0, clear.value, dst + c0, static_cast<int>(c1 - c0));
        over(src + c1, dst + c1, i1 - c1);
    }
    cairo_surface_mark_dirty(s.cairo);
    return true;
}

} // namespace

extern "C" {

VGImage vgCreateImage(VGImageFormat format, VGint width, VGint height, VGbitfield allowedQuality)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return VG_INVALID_HANDLE;
    if (!knownFormat(format)) {
        ctx->fail(VG_UNSUPPORTED_IMAGE_FORMAT_ERROR);
        return VG_INVALID_HANDLE;
    }
    const VGbitfield qualities
        = VG_IMAGE_QUALITY_NONANTIALIASED | VG_IMAGE_QUALITY_FASTER | VG_IMAGE_QUALITY_BETTER;
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide
        || allowedQuality == 0 || (allowedQuality & ~qualities)) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return VG_INVALID_HANDLE;
    }
    const VGHandle h = hxvg::newHandle();
    ctx->images.emplace(h, std::make_unique<Image>(format, width, height, allowedQuality));
    return h;
}

void vgDestroyImage(VGImage image)
{
    Context* ctx = hxvg::current();
    if (ctx && ctx->images.erase(image) == 0)
        ctx->fail(VG_BAD_HANDLE_ERROR);
}

void vgImageSubData(VGImage image, const void* data, VGint dataStride, VGImageFormat dataFormat,
    VGint x, VGint y, VGint width, VGint height)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    Image* img = findImage(ctx, image);
    if (!img || !subDataArgs(ctx, data, dataFormat, width, height))
        return;
    long col, row;
    if (!clip(*img, x, y, width, height, col, row))
        return;
    // A call that writes every pixel needs no zeros first.
    if (x == 0 && y == 0 && width == img->width && height == img->height
        && img->stride == img->width) {
        img->blank = false;
        // Nor the saved surface's copy.
        if (img->savedFrom) {
            img->savedFrom->saved = nullptr;
            img->savedFrom = nullptr;
        }
    }
    // Row k of the data goes to the image's row y + k.
    const auto* base = static_cast<const unsigned char*>(data);
    if (dataFormat == img->format && col == 0 && x == 0 && width == img->width
        && img->stride == img->width && dataStride == img->stride * 2 && !img->rowsDown) {
        // Rows laid out as the image's own, in one copy: a small image of
        // many short rows otherwise pays a call per row.
        std::memcpy(img->row(y), base + row * dataStride, static_cast<size_t>(height) * dataStride);
        img->touched();
        return;
    }
    for (VGint k = 0; k < height; ++k) {
        const auto* src = reinterpret_cast<const uint16_t*>(base + (row + k) * dataStride) + col;
        convertRow(src, dataFormat, img->row(y + k) + x, img->format, width);
    }
    img->touched();
}

void vgGetImageSubData(VGImage image, void* data, VGint dataStride, VGImageFormat dataFormat,
    VGint x, VGint y, VGint width, VGint height)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    Image* img = findImage(ctx, image);
    if (!img || !subDataArgs(ctx, data, dataFormat, width, height))
        return;
    long col, row;
    if (!clip(*img, x, y, width, height, col, row))
        return;
    auto* base = static_cast<unsigned char*>(data);
    for (VGint k = 0; k < height; ++k) {
        auto* dst = reinterpret_cast<uint16_t*>(base + (row + k) * dataStride) + col;
        convertRow(img->row(y + k) + x, img->format, dst, dataFormat, width);
    }
}

void vgGetPixels(VGImage dst, VGint dx, VGint dy, VGint sx, VGint sy, VGint width, VGint height)
{
    Context* ctx = hxvg::current();
    if (!ctx || !ctx->surface)
        return;
    Image* img = findImage(ctx, dst);
    if (!img)
        return;
    if (width <= 0 || height <= 0) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    hxvg::Surface& s = *ctx->surface;
    // Clip against the surface and the image together.
    long w = width, h = height;
    long sx0 = sx, sy0 = sy, dx0 = dx, dy0 = dy;
    auto shift = [](long& a, long& b, long& len) {
        if (a < 0) {
            b -= a;
            len += a;
            a = 0;
        }
    };
    shift(sx0, dx0, w);
    shift(dx0, sx0, w);
    shift(sy0, dy0, h);
    shift(dy0, sy0, h);
    w = std::min({w, s.width - sx0, img->width - dx0});
    h = std::min({h, s.height - sy0, img->height - dy0});
    if (w <= 0 || h <= 0)
        return;
    s.settle();
    if (w == s.width && h == s.height && img->matches(s)) {
        // The whole screen saved: copied only if the surface changes while
        // the copy is still wanted (see Surface::saved).
        if (img->savedFrom == &s)
            return;
        if (img->savedFrom)
            img->makeOwn();
        // An image saved earlier gets its copy now.
        if (s.saved)
            s.saved->makeOwn();
        img->savedFrom = &s;
        img->blank = false;
        img->touched();
        s.saved = img;
        return;
    }
    cairo_surface_flush(s.cairo);
    // What the screen holds is read back: 565, and fully opaque.
    for (long k = 0; k < h; ++k)
        convertRow(s.surfaceRow(static_cast<int>(sy0 + k)) + sx0, VG_sRGB_565,
            img->row(static_cast<int>(dy0 + k)) + dx0, img->format, static_cast<int>(w));
    img->touched();
}

void vgReadPixels(void* data, VGint dataStride, VGImageFormat dataFormat, VGint sx, VGint sy,
    VGint width, VGint height)
{
    Context* ctx = hxvg::current();
    if (!ctx || !ctx->surface || !subDataArgs(ctx, data, dataFormat, width, height))
        return;
    hxvg::Surface& s = *ctx->surface;
    // Row k of the data takes surface row sy + k; clipped to the surface.
    long col = 0, row = 0;
    long x0 = sx, y0 = sy;
    const long x1 = std::min<long>(static_cast<long>(sx) + width, s.width);
    const long y1 = std::min<long>(static_cast<long>(sy) + height, s.height);
    if (x0 < 0) {
        col = -x0;
        x0 = 0;
    }
    if (y0 < 0) {
        row = -y0;
        y0 = 0;
    }
    if (x0 >= x1 || y0 >= y1)
        return;
    s.settle();
    cairo_surface_flush(s.cairo);
    auto* base = static_cast<unsigned char*>(data);
    for (long k = 0; k < y1 - y0; ++k) {
        auto* dst = reinterpret_cast<uint16_t*>(base + (row + k) * dataStride) + col;
        convertRow(s.surfaceRow(static_cast<int>(y0 + k)) + x0, VG_sRGB_565, dst, dataFormat,
            static_cast<int>(x1 - x0));
    }
}

void vgDrawImage(VGImage image)
{
    Context* ctx = hxvg::current();
    if (!ctx || !ctx->surface)
        return;
    Image* img = findImage(ctx, image);
    if (!img || ctx->scissoring || !hxvg::drawable(ctx->imageMatrix))
        return;
    hxvg::Surface& s = *ctx->surface;
    const bool nearest = (img->quality & ~(VGbitfield)VG_IMAGE_QUALITY_NONANTIALIASED) == 0;
    if (nearest && blitPlaced(*img, ctx->imageMatrix, s))
        return;
    s.settle();
    s.willWrite();
    cairo_matrix_t m = hxvg::toCairo(ctx->imageMatrix, s.height);
    // A matrix that turns the image upside down on the screen reads the
    // upside-down view instead, so pixman sees a plain placement.
    const bool flipped = m.yy < 0 && m.xy == 0 && m.yx == 0;
    if (flipped) {
        cairo_matrix_t f;
        cairo_matrix_init(&f, 1, 0, 0, -1, 0, img->height);
        cairo_matrix_multiply(&m, &f, &m);
    }
    cairo_t* cr = cairo_create(s.cairo);
    cairo_set_matrix(cr, &m);
    cairo_set_source_surface(cr, img->source(flipped), 0, 0);
    cairo_pattern_set_filter(
        cairo_get_source(cr), nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    // Each screen pixel takes the image pixel under its centre; nothing outside the image.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    if (!nearest) {
        // Filtering fades the image's edge outwards: keep it within its outline.
        cairo_rectangle(cr, 0, 0, img->width, img->height);
        cairo_clip(cr);
    }
    cairo_paint(cr);
    cairo_destroy(cr);
}

} // extern "C"
