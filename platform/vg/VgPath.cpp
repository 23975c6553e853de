/*
 * Implements OpenVG path objects on top of Cairo: paths are created, filled with segments, drawn
 * and destroyed through handles looked up in the current context. Both raw appends and the VGU
 * shape helpers store commands in one array and scaled, biased coordinates in another, which are
 * replayed into a Cairo path at draw time. The first draw with a given matrix, paint modes and
 * stroke width goes straight to the surface; a repeat rasterises coverage masks, and later draws
 * only tint those. The masks are kept per path, so each change to a path's data has to drop them.
 */
#include "VgContext.h"

#include <VG/vgu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using hxvg::Context;
using hxvg::Path;

namespace
{

// Points that follow each segment command; -1 for commands the stand-in does not know.
int pointsOf(VGubyte seg)
{
    // Relative commands, arcs and the horizontal, vertical and smooth forms all end in the default
    // case. The -1 is what lets vgAppendPathData refuse them before they are stored, so replaying
    // never has to handle them.
    switch (seg) {
    case VG_CLOSE_PATH:
        return 0;
    case VG_MOVE_TO_ABS:
    case VG_LINE_TO_ABS:
        return 1;
    case VG_QUAD_TO_ABS:
        return 2;
    case VG_CUBIC_TO_ABS:
        return 3;
    default:
        return -1;
    }
}

// The context keeps ownership; the pointer is only good until the handle is destroyed. An unknown
// handle gives null, which callers turn into a bad-handle error.
Path* findPath(Context* ctx, VGPath h)
{
    auto it = ctx->paths.find(h);
    return it == ctx->paths.end() ? nullptr : it->second.get();
}

// Callers check the append capability first. The coordinates must match the commands, two floats
// per point, because nothing here counts them.
void append(Path& p, std::initializer_list<VGubyte> segs, std::initializer_list<float> coords)
{
    // As vgAppendPathData would store them.
    p.placements.clear();
    p.segments.insert(p.segments.end(), segs);
    for (float v : coords)
        p.coords.push_back(v * p.scale + p.bias);
}

// Builds the path in Cairo; false when a coordinate is not finite.
bool buildCairoPath(cairo_t* cr, const Path& p)
{
    // OpenVG starts every path at (0, 0), and a closed subpath goes on from its start.
    double cx = 0, cy = 0, sx = 0, sy = 0;
    // True while Cairo has a current subpath that drawing commands can extend. (cx, cy) is the
    // current point and (sx, sy) the start of the subpath.
    bool open = false;
    const float* c = p.coords.data();
    for (VGubyte seg : p.segments) {
        const int n = pointsOf(seg);
        // Checked one segment at a time, so on a false return the earlier segments are already in
        // the Cairo path.
        for (int i = 0; i < 2 * n; ++i)
            if (!std::isfinite(c[i]))
                return false;
        // A drawing command with no open subpath, either first in the path or right after a close,
        // needs an explicit start. For example, after a triangle from (5, 5) is closed, a
        // following line begins at (5, 5).
        if (seg != VG_MOVE_TO_ABS && seg != VG_CLOSE_PATH && !open) {
            cairo_move_to(cr, cx, cy);
            sx = cx;
            sy = cy;
            open = true;
        }
        switch (seg) {
        case VG_CLOSE_PATH:
            if (open)
                cairo_close_path(cr);
            cx = sx;
            cy = sy;
            open = false;
            break;
        case VG_MOVE_TO_ABS:
            cairo_move_to(cr, c[0], c[1]);
            cx = sx = c[0];
            cy = sy = c[1];
            open = true;
            break;
        case VG_LINE_TO_ABS:
            cairo_line_to(cr, c[0], c[1]);
            cx = c[0];
            cy = c[1];
            break;
        case VG_QUAD_TO_ABS: {
            // The same curve as a cubic: control points two thirds towards the quadratic's.
            const double qx = c[0], qy = c[1], x = c[2], y = c[3];
            // From (0, 0) with control (3, 3) and end (6, 0), the cubic's controls become (2, 2)
            // and (4, 2). The start point comes from cx and cy, which is why every command has to
            // keep them current.
            cairo_curve_to(cr, cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy),
                x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), x, y);
            cx = x;
            cy = y;
            break;
        }
        case VG_CUBIC_TO_ABS:
            cairo_curve_to(cr, c[0], c[1], c[2], c[3], c[4], c[5]);
            cx = c[4];
            cy = c[5];
            break;
        }
        // Two floats per point: a cubic moves on by 6, a close by 0. This must come after the
        // switch, which reads the coordinates from c[0].
        c += 2 * n;
    }
    return true;
}

void setSource(cairo_t* cr, const hxvg::Paint& p)
{
    cairo_set_source_rgba(cr, p.color[0], p.color[1], p.color[2], p.color[3]);
}

// Places kept per path: a glyph appears at a few places of a screen.
constexpr size_t kPlacementsPerPath = 4;

// Zero, negative, NaN and infinite widths all mean no stroke; NaN already fails the comparison
// with 0. Drawing, mask making and placement lookup share this test so that they agree on whether
// a stroke exists.
bool strokes(VGbitfield modes, float width)
{
    return (modes & VG_STROKE_PATH) && width > 0 && std::isfinite(width);
}

void setStroke(cairo_t* cr, float width)
{
    // OpenVG's default stroke: butt caps, miter joins with limit 4.
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Cairo's own default limit is 10, so without this line sharp corners would keep much longer
    // points. At 4, corners narrower than about 29 degrees are bevelled.
    cairo_set_miter_limit(cr, 4.0);
}

// Fills and strokes the path on the surface, each with its paint (or, for
// masks, plain opaque white).
void paintPath(cairo_t* cr, VGbitfield modes, float strokeWidth, const hxvg::Paint* fill,
    const hxvg::Paint* stroke, const std::function<void()>& between)
{
    if (modes & VG_FILL_PATH) {
        // OpenVG's default fill rule.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        if (fill)
            setSource(cr, *fill);
        // The preserving form keeps the path in the context, since the stroke below still needs
        // it.
        cairo_fill_preserve(cr);
    }
    // Runs after the fill and before the stroke, even when nothing was filled. makeMasks uses this
    // moment to lift the fill's coverage out before the stroke is added.
    between();
    if (strokes(modes, strokeWidth)) {
        setStroke(cr, strokeWidth);
        if (stroke)
            setSource(cr, *stroke);
        cairo_stroke_preserve(cr);
    }
}

// An A8 surface of the screen's size, all zero between uses, in which masks
// are rasterised exactly where the path is drawn on the screen.
cairo_surface_t* scratchMask(int w, int h)
{
    // One surface per thread, kept between calls and replaced only when the size changes. Callers
    // borrow it and must not destroy it, but must leave it zeroed, as the next mask starts from
    // what is there.
    static thread_local cairo_surface_t* s = nullptr;
    if (s && (cairo_image_surface_get_width(s) != w || cairo_image_surface_get_height(s) != h)) {
        cairo_surface_destroy(s);
        s = nullptr;
    }
    if (!s)
        s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    return s;
}

// Moves the box of the scratch surface into a mask of its own and zeroes it there.
cairo_surface_t* takeMask(cairo_surface_t* scratch, int x, int y, int w, int h)
{
    // Pending Cairo drawing has to reach memory before the pixels are read directly; the
    // mark_dirty calls below tell Cairo about the direct writes in return. The box must lie inside
    // the scratch surface, as nothing is clipped here.
    cairo_surface_flush(scratch);
    cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    unsigned char* src = cairo_image_surface_get_data(scratch);
    const int ss = cairo_image_surface_get_stride(scratch);
    unsigned char* dst = cairo_image_surface_get_data(m);
    const int ds = cairo_image_surface_get_stride(m);
    for (int j = 0; j < h; ++j) {
        // A8 holds one byte per pixel, so x is added as it is. The two strides may differ from
        // each other and from w, hence the copy row by row.
        unsigned char* row = src + static_cast<size_t>(y + j) * ss + x;
        std::memcpy(dst + static_cast<size_t>(j) * ds, row, static_cast<size_t>(w));
        std::memset(row, 0, static_cast<size_t>(w));
    }
    cairo_surface_mark_dirty(scratch);
    cairo_surface_mark_dirty(m);
    return m;
}

bool sameMatrix(const hxvg::Affine& a, const hxvg::Affine& b)
{
    // Exact equality is intended: antialiased coverage depends on the subpixel position, so even a
    // tiny shift needs masks of its own.
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

// Rasterises the path's coverage into the placement's masks, with the same
// matrix, clip and settings as a direct draw, so that compositing them gives
// the same pixels.
void makeMasks(hxvg::PathPlacement& pl, const Path& p, const hxvg::Surface& s)
{
    cairo_surface_t* scratch = scratchMask(s.width, s.height);
    cairo_t* cr = cairo_create(scratch);
    const cairo_matrix_t m = hxvg::toCairo(pl.matrix, s.height);
    cairo_set_matrix(cr, &m);
    buildCairoPath(cr, p);
    // The device box both reach, a pixel of margin around it.
    double x0, y0, x1, y1;
    if (strokes(pl.modes, pl.strokeWidth)) {
        setStroke(cr, pl.strokeWidth);
        cairo_stroke_extents(cr, &x0, &y0, &x1, &y1);
    } else {
        cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
    }
    double fx0, fy0, fx1, fy1;
    // The fill and stroke masks share one box and one origin, so the box is the union of both
    // extents.
    cairo_fill_extents(cr, &fx0, &fy0, &fx1, &fy1);
    x0 = std::min(x0, fx0);
    y0 = std::min(y0, fy0);
    x1 = std::max(x1, fx1);
    y1 = std::max(y1, fy1);
    double cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
    double dx0 = 1e300, dy0 = 1e300, dx1 = -1e300, dy1 = -1e300;
    // Extents come in user space. Under a rotation or a flip the smallest user corner need not be
    // the smallest device corner, so all four are transformed and the range is taken again.
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &cx[i], &cy[i]);
        dx0 = std::min(dx0, cx[i]);
        dy0 = std::min(dy0, cy[i]);
        dx1 = std::max(dx1, cx[i]);
        dy1 = std::max(dy1, cy[i]);
    }
    // Device x from 10.3 to 20.2 gives 9 to 22, a mask 13 pixels wide. A shape wholly off one side
    // has both ends clamped to the same edge, which makes the box empty.
    const int bx0 = static_cast<int>(std::clamp(std::floor(dx0) - 1, 0.0, double(s.width)));
    const int by0 = static_cast<int>(std::clamp(std::floor(dy0) - 1, 0.0, double(s.height)));
    const int bx1 = static_cast<int>(std::clamp(std::ceil(dx1) + 1, 0.0, double(s.width)));
    const int by1 = static_cast<int>(std::clamp(std::ceil(dy1) + 1, 0.0, double(s.height)));
    pl.x = bx0;
    pl.y = by0;
    // Set even when the box is empty, so that an off-screen path is not rasterised again on each
    // draw; its masks simply stay null.
    pl.masked = true;
    const bool empty = bx0 >= bx1 || by0 >= by1;
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // takeMask zeroes the box as it copies, so the stroke is then drawn on a blank surface and its
    // mask holds no fill coverage.
    paintPath(cr, pl.modes, pl.strokeWidth, nullptr, nullptr, [&] {
        if ((pl.modes & VG_FILL_PATH) && !empty)
            pl.fill = takeMask(scratch, bx0, by0, bx1 - bx0, by1 - by0);
    });
    if (strokes(pl.modes, pl.strokeWidth) && !empty)
        pl.stroke = takeMask(scratch, bx0, by0, bx1 - bx0, by1 - by0);
    cairo_destroy(cr);
    if (!empty) {
        // Anything outside the box (none expected) is cleared all the same.
        cairo_t* z = cairo_create(scratch);
        cairo_set_operator(z, CAIRO_OPERATOR_CLEAR);
        cairo_paint(z);
        cairo_destroy(z);
    }
}

// The placement of this draw: found, or made (dropping the oldest).
hxvg::PathPlacement* placementFor(Path& p, const hxvg::Affine& m, VGbitfield modes, float width)
{
    for (size_t i = 0; i < p.placements.size(); ++i) {
        hxvg::PathPlacement& pl = *p.placements[i];
        // Widths that draw no stroke are all the same.
        const bool stroked = strokes(modes, width);
        if (sameMatrix(pl.matrix, m) && pl.modes == modes
            && stroked == strokes(pl.modes, pl.strokeWidth)
            && (!stroked || pl.strokeWidth == width)) {
            // Most recent last.
            std::rotate(p.placements.begin() + long(i), p.placements.begin() + long(i) + 1,
                p.placements.end());
            return p.placements.back().get();
        }
    }
    // Matches rotate to the back, so the front is the least recently used. With A, B, C, D kept,
    // drawing A gives B, C, D, A, and a new E then drops B.
    if (p.placements.size() >= kPlacementsPerPath)
        p.placements.erase(p.placements.begin());
    auto pl = std::make_unique<hxvg::PathPlacement>();
    pl->matrix = m;
    pl->modes = modes;
    pl->strokeWidth = width;
    p.placements.push_back(std::move(pl));
    // Null tells vgDrawPath to draw directly. The entry just added has no masks yet; only a second
    // matching draw pays for making them.
    return nullptr;
}

} // namespace

extern "C" {

VGPath vgCreatePath(VGint pathFormat, VGPathDatatype datatype, VGfloat scale, VGfloat bias,
    VGint segmentCapacityHint, VGint coordCapacityHint, VGbitfield capabilities)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return VG_INVALID_HANDLE;
    if (pathFormat != VG_PATH_FORMAT_STANDARD) {
        ctx->fail(VG_UNSUPPORTED_PATH_FORMAT_ERROR);
        return VG_INVALID_HANDLE;
    }
    // A zero scale would collapse every coordinate onto the bias, and a non-finite scale or bias
    // would spoil all the stored data.
    if (datatype != VG_PATH_DATATYPE_F || scale == 0 || !std::isfinite(scale)
        || !std::isfinite(bias)) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return VG_INVALID_HANDLE;
    }
    auto p = std::make_unique<Path>();
    p->capabilities = capabilities & VG_PATH_CAPABILITY_ALL;
    p->scale = scale;
    p->bias = bias;
    // Hints only; a silly one must not cost memory.
    p->segments.reserve(static_cast<size_t>(std::clamp(segmentCapacityHint, 0, 4096)));
    p->coords.reserve(static_cast<size_t>(std::clamp(coordCapacityHint, 0, 16384)));
    const VGHandle h = hxvg::newHandle();
    ctx->paths.emplace(h, std::move(p));
    return h;
}

void vgDestroyPath(VGPath path)
{
    Context* ctx = hxvg::current();
    if (ctx && ctx->paths.erase(path) == 0)
        ctx->fail(VG_BAD_HANDLE_ERROR);
}

void vgAppendPathData(
    VGPath dstPath, VGint numSegments, const VGubyte* pathSegments, const void* pathData)
{
    Context* ctx = hxvg::current();
    if (!ctx)
        return;
    Path* p = findPath(ctx, dstPath);
    if (!p) {
        ctx->fail(VG_BAD_HANDLE_ERROR);
        return;
    }
    if (!(p->capabilities & VG_PATH_CAPABILITY_APPEND_TO)) {
        ctx->fail(VG_PATH_CAPABILITY_ERROR);
        return;
    }
    // The data is read as floats, so its address must be a multiple of 4. It must be non-null even
    // when the commands are only closes.
    if (numSegments <= 0 || !pathSegments || !pathData
        || (reinterpret_cast<uintptr_t>(pathData) & 3)) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    // Nothing is appended unless every command is known.
    size_t points = 0;
    for (VGint i = 0; i < numSegments; ++i) {
        const int n = pointsOf(pathSegments[i]);
        if (n < 0) {
            ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
            return;
        }
        points += static_cast<size_t>(n);
    }
    const auto* data = static_cast<const float*>(pathData);
    // The kept masks show the old outline and would otherwise still be composited for the longer
    // path.
    p->placements.clear();
    p->segments.insert(p->segments.end(), pathSegments, pathSegments + numSegments);
    p->coords.reserve(p->coords.size() + 2 * points);
    // With scale 2 and bias 1, an input of 3 is stored as 7. Move, line, cubic and close make 1 +
    // 1 + 3 + 0 = 5 points, so the caller must supply 10 floats.
    for (size_t i = 0; i < 2 * points; ++i)
        p->coords.push_back(data[i] * p->scale + p->bias);
}

void vgDrawPath(VGPath path, VGbitfield paintModes)
{
    Context* ctx = hxvg::current();
    if (!ctx || !ctx->surface)
        return;
    Path* p = findPath(ctx, path);
    if (!p) {
        ctx->fail(VG_BAD_HANDLE_ERROR);
        return;
    }
    if (paintModes == 0 || (paintModes & ~(VGbitfield)(VG_FILL_PATH | VG_STROKE_PATH))) {
        ctx->fail(VG_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    if (ctx->scissoring || p->segments.empty() || !hxvg::drawable(ctx->pathMatrix))
        return;
    hxvg::Surface& s = *ctx->surface;
    s.settle();
    s.willWrite();
    // The whole path is checked before a placement is recorded or anything is drawn, so one bad
    // coordinate drops the draw entirely, and the result of buildCairoPath can be ignored further
    // on.
    for (size_t i = 0; i < p->coords.size(); ++i)
        if (!std::isfinite(p->coords[i]))
            return;
    const float width = ctx->strokeLineWidth;
    hxvg::PathPlacement* pl = placementFor(*p, ctx->pathMatrix, paintModes, width);
    if (pl && !pl->masked)
        makeMasks(*pl, *p, s);
    if (pl) {
        // A fresh context has the identity matrix, so pl->x and pl->y are plain device pixels. The
        // colours are read now and are not part of the placement's key, so a changed paint reuses
        // the same masks.
        cairo_t* cr = cairo_create(s.cairo);
        if (pl->fill) {
            setSource(cr, *ctx->fillPaint);
            cairo_mask_surface(cr, pl->fill, pl->x, pl->y);
        }
        if (pl->stroke) {
            setSource(cr, *ctx->strokePaint);
            cairo_mask_surface(cr, pl->stroke, pl->x, pl->y);
        }
        cairo_destroy(cr);
        return;
    }
    cairo_t* cr = cairo_create(s.cairo);
    const cairo_matrix_t m = hxvg::toCairo(ctx->pathMatrix, s.height);
    cairo_set_matrix(cr, &m);
    buildCairoPath(cr, *p);
    paintPath(cr, paintModes, width, ctx->fillPaint.get(), ctx->strokePaint.get(), [] {});
    cairo_destroy(cr);
}

VGUErrorCode vguRect(VGPath path, VGfloat x, VGfloat y, VGfloat width, VGfloat height)
{
    Context* ctx = hxvg::current();
    Path* p = ctx ? findPath(ctx, path) : nullptr;
    if (!p)
        return VGU_BAD_HANDLE_ERROR;
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0))
        return VGU_ILLEGAL_ARGUMENT_ERROR;
    if (!(p->capabilities & VG_PATH_CAPABILITY_APPEND_TO))
        return VGU_PATH_CAPABILITY_ERROR;
    append(*p, {VG_MOVE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_ABS, VG_CLOSE_PATH},
        {x, y, x + width, y, x + width, y + height, x, y + height});
    return VGU_NO_ERROR;
}

VGUErrorCode vguRoundRect(VGPath path, VGfloat x, VGfloat y, VGfloat width, VGfloat height,
    VGfloat arcWidth, VGfloat arcHeight)
{
    Context* ctx = hxvg::current();
    Path* p = ctx ? findPath(ctx, path) : nullptr;
    if (!p)
        return VGU_BAD_HANDLE_ERROR;
    if (!(width > 0) || !(height > 0))
        return VGU_ILLEGAL_ARGUMENT_ERROR;
    if (!(p->capabilities & VG_PATH_CAPABILITY_APPEND_TO))
        return VGU_PATH_CAPABILITY_ERROR;
    // The arc sizes are full ellipse diameters, limited to the rectangle and then halved. For a
    // width of 100, an arc width of 30 gives rx = 15 and 300 gives 50. NaN is replaced first
    // because clamp would let it through.
    const float rx = std::clamp(std::isnan(arcWidth) ? 0.0f : arcWidth, 0.0f, width) / 2;
    const float ry = std::clamp(std::isnan(arcHeight) ? 0.0f : arcHeight, 0.0f, height) / 2;
    // Quarter ellipses as cubics: control points at this fraction of the radius.
    const float k = 0.5522847f;
    const float r = x + width, t = y + height;
    // Runs along the y edge towards x + width, then round the other sides, each cubic ending where
    // the next edge begins. With x = 0, width 100 and rx = 15, the first curve leaves (85, y) with
    // its control at about 93.28. Zero radii shrink the curves to points and leave a plain
    // rectangle.
    append(*p,
        {VG_MOVE_TO_ABS, VG_LINE_TO_ABS, VG_CUBIC_TO_ABS, VG_LINE_TO_ABS, VG_CUBIC_TO_ABS,
            VG_LINE_TO_ABS, VG_CUBIC_TO_ABS, VG_LINE_TO_ABS, VG_CUBIC_TO_ABS, VG_CLOSE_PATH},
        {x + rx, y, //
            r - rx, y, //
            r - rx + k * rx, y, r, y + ry - k * ry, r, y + ry, //
            r, t - ry, //
            r, t - ry + k * ry, r - rx + k * rx, t, r - rx, t, //
            x + rx, t, //
            x + rx - k * rx, t, x, t - ry + k * ry, x, t - ry, //
            x, y + ry, //
            x, y + ry - k * ry, x + rx - k * rx, y, x + rx, y});
    return VGU_NO_ERROR;
}

} // extern "C"
