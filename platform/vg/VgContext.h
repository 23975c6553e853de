#pragma once

// Inner state of the OpenVG stand-in: the objects of a context and the 16-bit
// window surface it draws into. Only the stand-in's own sources include this.

#include <EGL/egl.h>
#include <VG/openvg.h>
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace hxvg
{

// x' = a x + c y + e, y' = b x + d y + f (OpenVG's sx, shy, shx, sy, tx, ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct Paint {
    float color[4] = {0, 0, 0, 1}; // non-premultiplied, clamped to 0..1
};

// A path drawn again where it was drawn before (a glyph of a text redrawn
// every second) is not rasterised again: the second time its coverage is
// kept as masks of the screen area it reaches, one for the fill and one for
// the stroke, and later draws only composite them.
struct PathPlacement {
    PathPlacement() = default;
    ~PathPlacement();
    PathPlacement(const PathPlacement&) = delete;
    PathPlacement& operator=(const PathPlacement&) = delete;

    // What the coverage depends on, compared exactly.
    Affine matrix;
    VGbitfield modes = 0;
    float strokeWidth = 0;
    bool masked = false; // false: seen once, drawn directly
    int x = 0, y = 0; // device position of the masks
    cairo_surface_t* fill = nullptr; // A8, or null
    cairo_surface_t* stroke = nullptr;
};

struct Path {
    VGbitfield capabilities = 0;
    float scale = 1;
    float bias = 0;
    std::vector<VGubyte> segments;
    std::vector<float> coords; // already scaled and biased
    // The places this path was drawn at lately, most recent last; emptied
    // whenever the path changes.
    std::vector<std::unique_ptr<PathPlacement>> placements;
};

// Pixels are kept in the image's own format, row 0 being the image's y = 0
// (the bottom row in OpenVG terms). Cairo reads them through a view, either
// as stored or upside down (negative stride), so that the usual placements
// reach pixman as plain translations.
struct Surface;

struct Image {
    Image(VGImageFormat fmt, int w, int h, VGbitfield quality);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    VGImageFormat format;
    int width;
    int height;
    VGbitfield quality;
    int stride; // in pixels: rows are padded to 4 bytes
    // A new image is transparent black, but its zeros are written only when
    // something reads it or writes part of it first: a button is made,
    // filled whole by one sub-data call and drawn, and zeroing it as well
    // cost as much as filling it.
    std::unique_ptr<uint16_t[]> pixels;
    bool blank = true;
    // Rows stored from the top down, as a surface's: the storage came from one.
    bool rowsDown = false;
    // A copy of the whole surface not made yet (see Surface::saved): the
    // image's pixels are that surface's, which has not changed since.
    Surface* savedFrom = nullptr;

    // Drawing form: the 565 pixels themselves, or premultiplied ARGB32 made
    // from the 4444 pixels when they changed since the last draw.
    std::vector<uint32_t> argb;
    bool argbStale = true;
    cairo_surface_t* view = nullptr;
    cairo_surface_t* flippedView = nullptr;

    uint16_t* row(int y)
    {
        if (blank || savedFrom)
            makeOwn();
        return pixels.get() + static_cast<size_t>(rowsDown ? height - 1 - y : y) * stride;
    }
    // From one row to the next, in pixels.
    std::ptrdiff_t rowStep() const { return rowsDown ? -stride : stride; }
    // Its pixels its own: zeros written, or the surface copied.
    void makeOwn();
    // The Cairo surface to draw from, brought up to date.
    cairo_surface_t* source(bool flipped);
    void touched() { argbStale = true; }
    // Its pixel storage was exchanged: the views point at the old one.
    void dropViews();
    // Stored as a surface of its size could be: 565, rows unpadded.
    bool matches(const Surface& s) const;
};

// The back buffer of a window surface: 565 pixels, rows from the top of the
// screen down, as the frame buffer holds them.
struct Surface {
    Surface(int w, int h);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width;
    int height;
    std::unique_ptr<uint16_t[]> pixels;
    cairo_surface_t* cairo = nullptr;

    // A clear not written yet (surface coordinates, x0 <= x < x1, y0 <= y < y1):
    // a screen is mostly cleared and at once covered by an opaque background,
    // so an image draw that covers it whole blends over the clear colour
    // instead, and the clear costs nothing. Anything else reading or drawing
    // the pixels writes it first (settle()).
    struct PendingClear {
        bool on = false;
        long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        uint16_t value = 0;
    };
    PendingClear pendingClear;
    void settle();

    // The image that holds a copy of the whole surface not made yet: the
    // screen is saved after every present and mostly replaced whole before
    // the copy is ever read, so the copy is made only when the surface is
    // about to change otherwise, and a clear of the whole surface hands its
    // storage to the image instead.
    Image* saved = nullptr;
    // Before the pixels change: the saved image gets its copy.
    void willWrite();
    // The frame buffer holds these pixels: nothing changed them since they
    // were presented, and presenting them again copies nothing (a FadeIn
    // shows its frame twice).
    bool shown = false;
    // The saved image takes this storage, whose pixels it holds; the
    // surface takes the image's, to be overwritten whole.
    void handOverToSaved();
    // Exchanges storage with an image of its size (matches()), which holds
    // the surface's rows from then on, in the surface's order.
    void exchange(Image& img);

    uint16_t* deviceRow(int row) { return pixels.get() + static_cast<size_t>(row) * width; }
    // Row of the screen holding surface y (OpenVG's origin is bottom left).
    uint16_t* surfaceRow(int y) { return deviceRow(height - 1 - y); }

private:
    void wrap();
};

struct Context {
    VGErrorCode error = VG_NO_ERROR;
    VGMatrixMode matrixMode = VG_MATRIX_PATH_USER_TO_SURFACE;
    Affine pathMatrix;
    Affine imageMatrix;
    float clearColor[4] = {0, 0, 0, 0};
    bool scissoring = false;
    float strokeLineWidth = 1.0f;
    std::shared_ptr<Paint> fillPaint = std::make_shared<Paint>();
    std::shared_ptr<Paint> strokePaint = std::make_shared<Paint>();

    std::unordered_map<VGHandle, std::shared_ptr<Paint>> paints;
    std::unordered_map<VGHandle, std::unique_ptr<Path>> paths;
    std::unordered_map<VGHandle, std::unique_ptr<Image>> images;

    Surface* surface = nullptr; // set while current

    Affine& currentMatrix()
    {
        return matrixMode == VG_MATRIX_IMAGE_USER_TO_SURFACE ? imageMatrix : pathMatrix;
    }
    // OpenVG keeps the oldest error until it is read.
    void fail(VGErrorCode code)
    {
        if (error == VG_NO_ERROR)
            error = code;
    }
};

// The calling thread's current context with its surface, or null.
Context* current();
void makeCurrent(Context* ctx);

// A new handle, unique in the process so that a stale one never names a new object.
VGHandle newHandle();

// Cairo's matrix for an OpenVG user-to-surface matrix on a surface of the
// given height (Cairo's rows run down from the top).
cairo_matrix_t toCairo(const Affine& m, int surfaceHeight);
// False for matrices that cannot be drawn through (singular or not finite).
bool drawable(const Affine& m);

} // namespace hxvg
