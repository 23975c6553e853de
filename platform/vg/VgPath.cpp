#include "VgContext.h"

#include <VG/vgu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using hxvg::Context;
using hxvg::Path;

namespace
{

// Points that follow each segment command; -1 for commands the stand-in does not know.
int pointsOf(VGubyte seg)
{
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

Path* findPath(Context* ctx, VGPath h)
{
    auto it = ctx->paths.find(h);
    return it == ctx->paths.end() ? nullptr : it->second.get();
}

void append(Path& p, std::initializer_list<VGubyte> segs, std::initializer_list<float> coords)
{
    // As vgAppendPathData would store them.
    p.segments.insert(p.segments.end(), segs);
    for (float v : coords)
        p.coords.push_back(v * p.scale + p.bias);
}

// Builds the path in Cairo; false when a coordinate is not finite.
bool buildCairoPath(cairo_t* cr, const Path& p)
{
    // OpenVG starts every path at (0, 0), and a closed subpath goes on from its start.
    double cx = 0, cy = 0, sx = 0, sy = 0;
    bool open = false;
    const float* c = p.coords.data();
    for (VGubyte seg : p.segments) {
        const int n = pointsOf(seg);
        for (int i = 0; i < 2 * n; ++i)
            if (!std::isfinite(c[i]))
                return false;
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
        c += 2 * n;
    }
    return true;
}

void setSource(cairo_t* cr, const hxvg::Paint& p)
{
    cairo_set_source_rgba(cr, p.color[0], p.color[1], p.color[2], p.color[3]);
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
    p->segments.insert(p->segments.end(), pathSegments, pathSegments + numSegments);
    p->coords.reserve(p->coords.size() + 2 * points);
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
    cairo_t* cr = cairo_create(s.cairo);
    const cairo_matrix_t m = hxvg::toCairo(ctx->pathMatrix, s.height);
    cairo_set_matrix(cr, &m);
    if (buildCairoPath(cr, *p)) {
        if (paintModes & VG_FILL_PATH) {
            // OpenVG's default fill rule.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            setSource(cr, *ctx->fillPaint);
            cairo_fill_preserve(cr);
        }
        if ((paintModes & VG_STROKE_PATH) && ctx->strokeLineWidth > 0
            && std::isfinite(ctx->strokeLineWidth)) {
            // OpenVG's default stroke: butt caps, miter joins with limit 4.
            cairo_set_line_width(cr, ctx->strokeLineWidth);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(cr, 4.0);
            setSource(cr, *ctx->strokePaint);
            cairo_stroke_preserve(cr);
        }
    }
    cairo_destroy(cr);
}

VGUErrorCode vguRect(VGPath path, VGfloat x, VGfloat y, VGfloat width, VGfloat height)
{
    Context* ctx = hxvg::current();
    Path* p = ctx ? findPath(ctx, path) : nullptr;
    if (!p)
        return VGU_BAD_HANDLE_ERROR;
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
    const float rx = std::clamp(std::isnan(arcWidth) ? 0.0f : arcWidth, 0.0f, width) / 2;
    const float ry = std::clamp(std::isnan(arcHeight) ? 0.0f : arcHeight, 0.0f, height) / 2;
    // Quarter ellipses as cubics: control points at this fraction of the radius.
    const float k = 0.5522847f;
    const float r = x + width, t = y + height;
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
