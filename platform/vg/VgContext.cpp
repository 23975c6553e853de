/*
 * Keeps the state behind an OpenVG subset drawn with Cairo: a current context per thread, 565
 * surfaces, images, and the C calls that set parameters, matrices and paints or clear the screen.
 * Pixel work is put off where possible. A clear is only recorded, and a saved screen is only a
 * pair of pointers, Surface::saved and Image::savedFrom, which are set and cut together. Code that
 * touches surface pixels therefore calls settle() and willWrite() first, and image pixels are
 * reached through row(), which calls makeOwn() when needed. API calls fetch the current context
 * and report errors through Context::fail().
 */
#include "VgContext.h"
#include "VgPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hxvg
{

namespace
{
thread_local Context* t_current = nullptr;
VGHandle g_nextHandle = 1;
} // namespace

Context* current()
{
    return t_current;
}

void makeCurrent(Context* ctx)
{
    t_current = ctx;
}

VGHandle newHandle()
{
    VGHandle h = g_nextHandle++;
    // If the counter comes round to VG_INVALID_HANDLE, that value is skipped, because the create
    // calls return it for failure.
    if (h == VG_INVALID_HANDLE)
        h = g_nextHandle++;
    return h;
}

cairo_matrix_t toCairo(const Affine& m, int surfaceHeight)
{
    // Device row = height - surface y.
    cairo_matrix_t c;
    // The arguments go in as xx, yx, xy, yy, x0, y0. The second row is negated and moved by the
    // height: with b = 0, d = 1, f = 10 and height 100, user y = 0 lands on 90 and y = 5 on 85.
    cairo_matrix_init(&c, m.a, -m.b, m.c, -m.d, m.e, surfaceHeight - m.f);
    return c;
}

bool drawable(const Affine& m)
{
    // The determinant needs its own finite check, since finite entries can still overflow when
    // multiplied. Zero means the plane collapses to a line or point, and Cairo cannot invert such
    // a matrix.
    const double det = m.a * m.d - m.b * m.c;
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d)
        && std::isfinite(m.e) && std::isfinite(m.f) && det != 0.0 && std::isfinite(det);
}

// The stride rounds up to an even pixel count: width 5 gives 6, width 4 stays 4. The buffer is
// left uninitialised; blank starts true, so makeOwn() writes the zeros before row() first hands
// out a pointer.
Image::Image(VGImageFormat fmt, int w, int h, VGbitfield q)
    : format(fmt)
    , width(w)
    , height(h)
    , quality(q)
    , stride((w + 1) & ~1)
    , pixels(new uint16_t[static_cast<size_t>(stride) * h])
{
}

void Image::makeOwn()
{
    if (savedFrom) {
        // The surface has not changed since it was saved: its rows are ours.
        Surface& s = *savedFrom;
        // One copy is enough here because both buffers run top down and matches() held when the
        // image was saved, so stride equals the surface width. Otherwise the rows are in opposite
        // orders and go one by one.
        if (rowsDown) {
            std::memcpy(pixels.get(), s.pixels.get(),
                static_cast<size_t>(stride) * height * sizeof(uint16_t));
        } else {
            for (int y = 0; y < height; ++y)
                std::memcpy(pixels.get() + static_cast<size_t>(y) * stride, s.surfaceRow(y),
                    static_cast<size_t>(width) * sizeof(uint16_t));
        }
        // Both ends of the link are cut after the copy. If savedFrom stayed set, the next row()
        // would copy again, from a surface that may have changed by then.
        savedFrom->saved = nullptr;
        savedFrom = nullptr;
        touched();
    } else if (blank) {
        std::fill_n(pixels.get(), static_cast<size_t>(stride) * height, uint16_t(0));
    }
    blank = false;
}

void Image::dropViews()
{
    // The views hold raw pointers into the pixel or argb storage and do not own it. source()
    // builds them again at the current address.
    if (view)
        cairo_surface_destroy(view);
    if (flippedView)
        cairo_surface_destroy(flippedView);
    view = nullptr;
    flippedView = nullptr;
    touched();
}

bool Image::matches(const Surface& s) const
{
    // These conditions give both buffers the same number of elements in the same layout, so they
    // can be swapped. An odd-width image never matches: width 5 has stride 6.
    return format == VG_sRGB_565 && width == s.width && height == s.height && stride == width;
}

Image::~Image()
{
    // Without this the surface would later call makeOwn() on a destroyed image.
    if (savedFrom)
        savedFrom->saved = nullptr;
    dropViews();
}

cairo_surface_t* Image::source(bool flipped)
{
    if (!view) {
        unsigned char* base;
        int bytesPerRow;
        cairo_format_t cf;
        if (format == VG_sRGB_565) {
            // row(0) makes the pixels the image's own before Cairo gets their address. For
            // top-down storage it is the last stored row and rowStep() is negative, so the view
            // starts at y = 0 in either case.
            base = reinterpret_cast<unsigned char*>(row(0));
            bytesPerRow = static_cast<int>(rowStep()) * 2;
            cf = CAIRO_FORMAT_RGB16_565;
        } else {
            argb.resize(static_cast<size_t>(width) * height);
            base = reinterpret_cast<unsigned char*>(argb.data());
            bytesPerRow = width * 4;
            cf = CAIRO_FORMAT_ARGB32;
        }
        view = cairo_image_surface_create_for_data(base, cf, width, height, bytesPerRow);
        // Starts at the last row and steps backwards: with height 3 it begins two rows past base.
        // If bytesPerRow is already negative, this view runs forwards through memory.
        flippedView = cairo_image_surface_create_for_data(
            base + static_cast<size_t>(height - 1) * bytesPerRow, cf, width, height, -bytesPerRow);
    }
    // The converted rows are packed by width, without the padding of stride, and are kept until
    // touched() marks them stale.
    if (format == VG_sABGR_4444 && argbStale) {
        for (int y = 0; y < height; ++y)
            rowAbgr4444ToPremultipliedArgb(
                row(y), argb.data() + static_cast<size_t>(y) * width, width);
        argbStale = false;
    }
    cairo_surface_t* s = flipped ? flippedView : view;
    // The pixels are written without Cairo knowing, so it has to be told to drop anything it
    // cached from them.
    cairo_surface_mark_dirty(s);
    return s;
}

// The trailing parentheses zero the buffer, so a new surface starts black, unlike an image's
// storage.
Surface::Surface(int w, int h)
    : width(w)
    , height(h)
    , pixels(new uint16_t[static_cast<size_t>(w) * h]())
{
    wrap();
}

Surface::~Surface()
{
    // The image's copy has to be made now, while the pixels it refers to still exist.
    if (saved)
        saved->makeOwn();
    cairo_surface_destroy(cairo);
}

void Surface::wrap()
{
    // A Cairo image surface is bound to one address, so it is made anew whenever the storage
    // changes. On the first call there is none to destroy.
    if (cairo)
        cairo_surface_destroy(cairo);
    cairo = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.get()),
        CAIRO_FORMAT_RGB16_565, width, height, width * 2);
}

void Surface::willWrite()
{
    // makeOwn() resets saved, so further calls before the next save copy nothing.
    if (saved)
        saved->makeOwn();
    shown = false;
}

void Surface::exchange(Image& img)
{
    shown = false;
    cairo_surface_flush(cairo);
    // The surface gets whatever the image's buffer held, in that buffer's row order. Callers must
    // either know that it already runs top down or overwrite every pixel afterwards.
    pixels.swap(img.pixels);
    img.rowsDown = true;
    img.dropViews();
    wrap();
}

void Surface::handOverToSaved()
{
    Image& img = *saved;
    // Needs a saved image. With the link cut and blank false, row() returns the storage just
    // received; otherwise makeOwn() would copy over it from the surface's new buffer.
    saved = nullptr;
    img.savedFrom = nullptr;
    img.blank = false;
    exchange(img);
}

PathPlacement::~PathPlacement()
{
    if (fill)
        cairo_surface_destroy(fill);
    if (stroke)
        cairo_surface_destroy(stroke);
}

void Surface::settle()
{
    if (!pendingClear.on)
        return;
    // Only the flag is dropped; the rectangle and colour stay readable through c below.
    pendingClear.on = false;
    const PendingClear& c = pendingClear;
    willWrite();
    cairo_surface_flush(cairo);
    // vgClear() has already clipped the bounds to the surface, so the casts and row pointers stay
    // in range.
    for (long sy = c.y0; sy < c.y1; ++sy) {
        uint16_t* row = surfaceRow(static_cast<int>(sy));
        std::fill(row + c.x0, row + c.x1, c.value);
    }
    cairo_surface_mark_dirty(cairo);
}

} // namespace hxvg

using hxvg::Context;

extern "C" {

VGErrorCode vgGetError(void)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return VG_NO_CONTEXT_ERROR;
    // Reading resets the error, which lets fail() record the next one.
    const VGErrorCode e = ctx->error;
    ctx->error = VG_NO_ERROR;
    return e;
}

void vgFlush(void)
{
    Context* ctx = hxvg::current();
    if (ctx && ctx->surface)
        cairo_surface_flush(ctx->surface->cairo);
}

static void setScalar(Context* ctx, VGParamType type, float f, VGint i, bool isInt)
{
    switch (type) {
    case VG_MATRIX_MODE:
        if (i != VG_MATRIX_PATH_USER_TO_SURFACE && i != VG_MATRIX_IMAGE_USER_TO_SURFACE) {
            ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
            return;
        }
        ctx->matrixMode = static_cast<VGMatrixMode>(i);
        return;
    case VG_SCISSORING:
        ctx->scissoring = i != 0;
        return;
    case VG_STROKE_LINE_WIDTH:
        ctx->strokeLineWidth = isInt ? static_cast<float>(i) : f;
        return;
    case VG_CLEAR_COLOR: // a vector: only through vgSetfv
    default:
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
    }
}

void vgSeti(VGParamType type, VGint value)
{
    if (Context* ctx = hxvg::current())
        setScalar(ctx, type, static_cast<float>(value), value, true);
}

void vgSetf(VGParamType type, VGfloat value)
{
    if (Context* ctx = hxvg::current()) {
        // Enum and switch parameters use the floored value, while the line width keeps the float:
        // 0.5 turns scissoring off but sets a width of 0.5. NaN and infinity become 0, as
        // converting them to an integer is undefined.
        const VGint i = std::isfinite(value) ? static_cast<VGint>(std::floor(value)) : 0;
        setScalar(ctx, type, value, i, false);
    }
}

void vgSetfv(VGParamType type, VGint count, const VGfloat* values)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    // A count of 0 passes this test but still ends in an error at the count checks below.
    if (count < 0 || (count > 0 && !values)) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    if (type == VG_CLEAR_COLOR) {
        if (count != 4) {
            ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
            return;
        }
        // NaN is tested first because std::clamp would return it unchanged.
        for (int i = 0; i < 4; ++i)
            ctx->clearColor[i] = std::isnan(values[i]) ? 0.0f : std::clamp(values[i], 0.0f, 1.0f);
        return;
    }
    if (count != 1) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    vgSetf(type, values[0]);
}

void vgLoadIdentity(void)
{
    if (Context* ctx = hxvg::current())
        ctx->currentMatrix() = hxvg::Affine();
}

// The nine values run column by column, so m[3] and m[4] are c and d, and the translation is in
// m[6] and m[7].
void vgLoadMatrix(const VGfloat* m)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    if (!m) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    // Both matrices the stand-in knows are affine: the bottom row is ignored.
    ctx->currentMatrix() = hxvg::Affine{m[0], m[1], m[3], m[4], m[6], m[7]};
}

void vgGetMatrix(VGfloat* m)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    if (!m) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    const hxvg::Affine& a = ctx->currentMatrix();
    const double v[9] = {a.a, a.b, 0, a.c, a.d, 0, a.e, a.f, 1};
    for (int i = 0; i < 9; ++i)
        m[i] = static_cast<VGfloat>(v[i]);
}

void vgTranslate(VGfloat tx, VGfloat ty)
{
    if (Context* ctx = hxvg::current()) {
        hxvg::Affine& a = ctx->currentMatrix();
        // The move passes through the existing matrix, as it applies before it: after a scale by
        // 2, a translation by 5 adds 10 to e.
        a.e += a.a * tx + a.c * ty;
        a.f += a.b * tx + a.d * ty;
    }
}

void vgScale(VGfloat sx, VGfloat sy)
{
    if (Context* ctx = hxvg::current()) {
        hxvg::Affine& a = ctx->currentMatrix();
        // Only the two linear columns are scaled. An earlier translation stays as it is, so e = 5
        // is still 5 after scaling by 2.
        a.a *= sx;
        a.b *= sx;
        a.c *= sy;
        a.d *= sy;
    }
}

void vgClear(VGint x, VGint y, VGint width, VGint height)
{
    Context* ctx = hxvg::current();
    if (!ctx || !ctx->surface)
        return;
    if (width <= 0 || height <= 0) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    // Scissoring without scissor rectangles (the stand-in has none) clips everything.
    if (ctx->scissoring)
        return;
    hxvg::Surface& s = *ctx->surface;
    // Clips to the surface: x = -10 with width 30 clears columns 0 to 19. A rectangle wholly
    // outside is no error.
    const long x0 = std::max<long>(x, 0), y0 = std::max<long>(y, 0);
    const long x1 = std::min<long>(static_cast<long>(x) + width, s.width);
    const long y1 = std::min<long>(static_cast<long>(y) + height, s.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    // The surface has no alpha: the clear colour's alpha is not kept.
    const uint16_t v = hxvg::colorToRgb565(ctx->clearColor);
    // Written when something needs the pixels; a clear covering an earlier
    // pending one replaces it.
    hxvg::Surface::PendingClear& p = s.pendingClear;
    // A pending clear of columns 0 to 100 is written first if the new one covers 50 to 150,
    // because only one rectangle can be remembered.
    if (p.on && !(x0 <= p.x0 && y0 <= p.y0 && x1 >= p.x1 && y1 >= p.y1))
        s.settle();
    // The saved copy: no pixel of the surface outlives a clear of all of
    // them, so its storage goes to the saved image as it is.
    if (s.saved) {
        // After the hand-over the surface holds the image's old storage, which may never have been
        // initialised. The full clear recorded below is what gives it defined contents.
        if (x0 == 0 && y0 == 0 && x1 == s.width && y1 == s.height)
            s.handOverToSaved();
        else
            s.willWrite();
    }
    s.shown = false;
    // No image is saved at this point. Since a pending clear and a saved image never coexist,
    // makeOwn() can copy the raw pixels without looking at pendingClear.
    p.on = true;
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x1;
    p.y1 = y1;
    p.value = v;
}

VGPaint vgCreatePaint(void)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return VG_INVALID_HANDLE;
    const VGHandle h = hxvg::newHandle();
    ctx->paints.emplace(h, std::make_shared<hxvg::Paint>());
    return h;
}

void vgDestroyPaint(VGPaint paint)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    // A paint still set for filling or stroking stays in use (shared).
    if (ctx->paints.erase(paint) == 0)
        ctx->fail(VG_BAD_HANDLE_ERROR);
}

void vgSetPaint(VGPaint paint, VGbitfield paintModes)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    if (paintModes == 0 || (paintModes & ~(VGbitfield)(VG_FILL_PATH | VG_STROKE_PATH))) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    std::shared_ptr<hxvg::Paint> p;
    if (paint == VG_INVALID_HANDLE) {
        p = std::make_shared<hxvg::Paint>(); // back to the default, opaque black
    } else {
        auto it = ctx->paints.find(paint);
        if (it == ctx->paints.end()) {
            ctx->fail(VG_BAD_HANDLE_ERROR);
            return;
        }
        // The paint is shared, not copied: a later colour change through its handle also shows in
        // the fill or stroke set here.
        p = it->second;
    }
    if (paintModes & VG_FILL_PATH)
        ctx->fillPaint = p;
    if (paintModes & VG_STROKE_PATH)
        ctx->strokePaint = p;
}

void vgSetParameteri(VGHandle object, VGint paramType, VGint value)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    // A handle of another kind of object is an illegal argument, and an unknown one a bad handle.
    // A destroyed paint counts as unknown even while it is still set for drawing.
    if (ctx->paints.find(object) == ctx->paints.end()) {
        const bool known = ctx->paths.count(object) || ctx->images.count(object);
        ctx->fail(known ? VG_ILLEGAL_ARGUMENT_ERROR : VG_BAD_HANDLE_ERROR);
        return;
    }
    // Colour paints are the only kind there is.
    if (paramType != VG_PAINT_TYPE || value != VG_PAINT_TYPE_COLOR)
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
}

void vgSetParameterfv(VGHandle object, VGint paramType, VGint count, const VGfloat* values)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    auto it = ctx->paints.find(object);
    if (it == ctx->paints.end()) {
        const bool known = ctx->paths.count(object) || ctx->images.count(object);
        ctx->fail(known ? VG_ILLEGAL_ARGUMENT_ERROR : VG_BAD_HANDLE_ERROR);
        return;
    }
    if (paramType != VG_PAINT_COLOR || count != 4 || !values) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    for (int i = 0; i < 4; ++i)
        it->second->color[i] = std::isnan(values[i]) ? 0.0f : std::clamp(values[i], 0.0f, 1.0f);
}

} // extern "C"
