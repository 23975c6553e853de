/*
 * Checks the OpenVG, EGL and frame buffer calls by drawing small known pictures and comparing
 * exact 16-bit pixel values. The drawing tests start with an OvgScreen and stop at once if it is
 * not ready. They then look at the result either on the surface, read back through OpenVG before a
 * swap, or on the screen after ovg_swap_buffer. Surface rows count from the bottom and screen rows
 * from the top, so surface row y is screen row 479 - y. The tests of a missing context, of frame
 * buffer files and of EGL set-up do without OvgScreen, because they need the state it would
 * already have changed.
 */
#include "OvgScreen.h"

#include "hx_fb.h"
#include "hx_native_window.h"

#include <VG/vgu.h>

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace
{

// 4444 values of a w x h region of the surface as the GPU reads it back.
std::vector<uint16_t> readBack4444(int x, int y, int w, int h)
{
    const VGImage img = vgCreateImage(VG_sABGR_4444, w, h, VG_IMAGE_QUALITY_NONANTIALIASED);
    // This copy turns the surface's 565 pixels into 4444; the next one moves them to memory
    // unchanged. x and y name the lower left corner, so px[0] is that corner and later rows lie
    // further up.
    vgGetPixels(img, 0, 0, x, y, w, h);
    std::vector<uint16_t> px(static_cast<size_t>(w) * h);
    // Rows are packed without padding: two bytes a pixel make the stride w * 2, which has to match
    // the size given to px.
    vgGetImageSubData(img, px.data(), w * 2, VG_sABGR_4444, 0, 0, w, h);
    vgDestroyImage(img);
    return px;
}

// Makes a 4444 image from w * h tightly packed values. The caller owns the handle and has to
// destroy it; px is no longer needed after the return, because vgImageSubData copies it.
VGImage image4444(int w, int h, const std::vector<uint16_t>& px)
{
    const VGImage img = vgCreateImage(VG_sABGR_4444, w, h, VG_IMAGE_QUALITY_NONANTIALIASED);
    vgImageSubData(img, px.data(), w * 2, VG_sABGR_4444, 0, 0, w, h);
    return img;
}

TEST(VgStandIn, ClearColourReadsBackAsTheSixteenBitScreenHoldsIt)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    struct Case {
        const char* name;
        float rgba[4];
        // From the top nibble down: alpha, blue, green, red. Opaque red is therefore 0xF00F and
        // opaque blue 0xFF00.
        uint16_t abgr4444;
        // Red is in the top five bits here, the reverse of the 4444 order. Mid grey 128 keeps 128
        // >> 3 = 16 in red and blue and 128 >> 2 = 32 in green, and each of these reads back as
        // nibble 8.
        uint16_t onScreen565;
    } cases[] = {
        // Alpha is not kept by a surface without alpha: the pixel reads back opaque.
        {"key green, alpha 0", {0, 1, 0, 0}, 0xF0F0, 0x07E0},
        {"white", {1, 1, 1, 1}, 0xFFFF, 0xFFFF},
        {"black, alpha 0", {0, 0, 0, 0}, 0xF000, 0x0000},
        {"red", {1, 0, 0, 1}, 0xF00F, 0xF800},
        {"blue, half alpha", {0, 0, 1, 0.5f}, 0xFF00, 0x001F},
        {"mid grey", {0.5f, 0.5f, 0.5f, 1}, 0xF888, rgb565(128, 128, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _set_clear_color(c.rgba);
        vgClear(0, 0, 800, 480);
        // Read before the swap, so this checks the surface being drawn on; the screen itself is
        // checked after ovg_swap_buffer.
        const std::vector<uint16_t> px = readBack4444(100, 100, 2, 2);
        EXPECT_EQ(px[0], c.abgr4444);
        // Index 3 is the opposite corner of the 2 x 2 block, which shows that the second row was
        // filled and read with the right stride.
        EXPECT_EQ(px[3], c.abgr4444);
        ovg_swap_buffer();
        EXPECT_EQ(screen.pixel(5, 7), c.onScreen565);
    }
}

TEST(VgStandIn, ImageOverKeyGreenReadsBackOpaque)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    struct Case {
        const char* name;
        uint16_t drawn;
        // Half blue has alpha 8/15. Blue becomes 15 * 8/15 = 8 and the green below keeps 15 * 7/15
        // = 7, which with full alpha gives 0xF870. The transparent case has white colour bits, so
        // any leak of colour at alpha 0 would show.
        uint16_t readBack;
    } cases[] = {
        {"opaque red", 0xF00F, 0xF00F},
        {"opaque grey", 0xF777, 0xF777},
        {"fully transparent", 0x0FFF, 0xF0F0},
        // Half-transparent blue over key green: both show, and the result is opaque.
        {"half blue", 0x8F00, 0xF870},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs fresh key green below it, since the blended results depend on what was
        // there before.
        _clear_screen();
        const VGImage img = image4444(1, 1, {c.drawn});
        setup_matrix_draw_image();
        draw_image(10, 10, img);
        // The handle goes before the pixel is read, so the drawing must not depend on the image
        // still having one.
        vgDestroyImage(img);
        // Screen (10, 10) is surface (10, 469).
        EXPECT_EQ(readBack4444(10, 469, 1, 1)[0], c.readBack);
    }
}

// Draws a one-coloured 4 x 2 image through a translation and a scale, then checks each pixel in
// and around the target area. Looking outside as well as inside catches an image that is one row
// or column too large or shifted.
TEST(VgStandIn, ImagesUnderAnyMatrixCoverWhereTheMatrixPutsThem)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    struct Case {
        const char* name;
        VGImageFormat format;
        uint16_t pixel; // every pixel of a 4 x 2 image
        VGbitfield quality;
        float tx, ty, sx, sy;
        uint16_t expected; // on screen inside the covered area
        // Half-open ranges: the image moved to (10, 20) covers columns 10 to 13 and rows 20 to 21.
        // With a scale of -1 in y it hangs below its origin instead and covers rows 18 and 19.
        int left, bottom, right, top; // covered surface pixels: [left, right) x [bottom, top)
        // The filtered image really spans 300 to 320 by 300 to 310. Its checked inside is drawn in
        // by 3 on each side, and the band skips those same 3 pixels, so checking resumes just
        // outside the true edge.
        int band; // pixels around them left unchecked (filtered edges fade)
    } cases[] = {
        {"whole-pixel move", VG_sABGR_4444, 0xF00F, VG_IMAGE_QUALITY_NONANTIALIASED, 10, 20, 1, 1,
            0xF800, 10, 20, 14, 22, 0},
        {"upside down", VG_sRGB_565, 0x001F, VG_IMAGE_QUALITY_NONANTIALIASED, 10, 20, 1, -1, 0x001F,
            10, 18, 14, 20, 0},
        {"scaled up", VG_sABGR_4444, 0xF00F, VG_IMAGE_QUALITY_NONANTIALIASED, 100, 100, 10, 10,
            0xF800, 100, 100, 140, 120, 0},
        {"scaled, filtered", VG_sRGB_565, 0xF800, VG_IMAGE_QUALITY_BETTER, 300, 300, 5, 5, 0xF800,
            303, 303, 317, 307, 3},
        // Pixel centres 50.5 to 53.5 fall on the image: four columns, as wide as the image.
        {"part-pixel move", VG_sABGR_4444, 0xFF00, VG_IMAGE_QUALITY_NONANTIALIASED, 50.25f, 60, 1,
            1, 0x001F, 50, 60, 54, 62, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _clear_screen();
        const VGImage img = vgCreateImage(c.format, 4, 2, c.quality);
        const std::vector<uint16_t> px(8, c.pixel);
        // The stride of 8 bytes is four pixels of two bytes; both formats used here are 16 bits
        // wide.
        vgImageSubData(img, px.data(), 8, c.format, 0, 0, 4, 2);
        _set_matrix_mode(VG_MATRIX_IMAGE_USER_TO_SURFACE);
        vgLoadIdentity();
        // OpenVG multiplies each new transform on the right, so the scale acts on the image first
        // and the translation is not scaled. In the scaled-up case the corner (4, 2) goes to (40,
        // 20) and then to (140, 120).
        vgTranslate(c.tx, c.ty);
        vgScale(c.sx, c.sy);
        vgDrawImage(img);
        vgDestroyImage(img);
        // Asked before the swap, so an error here comes from building or drawing the image.
        EXPECT_EQ(vgGetError(), VG_NO_ERROR);
        ovg_swap_buffer();
        const std::vector<uint16_t> f = screen.frame();
        // Goes two pixels beyond the band on each side. The whole-pixel move thus checks columns 8
        // to 15 and rows 18 to 23, and cases near an edge of the screen would need a smaller
        // margin to stay inside the frame.
        for (int y = c.bottom - c.band - 2; y < c.top + c.band + 2; ++y)
            for (int x = c.left - c.band - 2; x < c.right + c.band + 2; ++x) {
                const bool inside = x >= c.left && x < c.right && y >= c.bottom && y < c.top;
                const bool inBand = !inside && x >= c.left - c.band && x < c.right + c.band
                    && y >= c.bottom - c.band && y < c.top + c.band;
                if (inBand)
                    continue;
                // The frame is stored from the top row down while y counts up from the bottom:
                // surface row 20 is frame row 459.
                const uint16_t got = f[(479 - y) * 800 + x];
                EXPECT_EQ(got, inside ? c.expected : kKeyGreen565) << "at " << x << "," << y;
            }
    }
}

// Writes four pixels in the image's own format and reads them back in the same or the other
// format. Equal formats must return the exact bits, even colour under zero or low alpha, so
// nothing may be premultiplied on the way.
TEST(VgStandIn, SubDataKeepsPixelsAndConvertsBetweenFormats)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    const std::vector<uint16_t> in4444 = {0x1234, 0xF00F, 0x0000, 0x8222};
    struct Case {
        const char* name;
        VGImageFormat imageFormat;
        VGImageFormat readFormat;
        std::vector<uint16_t> written; // in the image's format
        // Nibbles widen by repeating: 8 becomes 0x88 = 136, which is 17 in five bits and 34 in
        // six, so grey 0xF888 reads as 0x8C51. Going to 4444, a 565 pixel gains alpha 15.
        std::vector<uint16_t> expected;
    } cases[] = {
        {"4444 round trip, low alpha kept", VG_sABGR_4444, VG_sABGR_4444, in4444, in4444},
        {"565 round trip", VG_sRGB_565, VG_sRGB_565, {0x07E0, 0xF800, 0x001F, 0x1234},
            {0x07E0, 0xF800, 0x001F, 0x1234}},
        {"565 read as 4444 is opaque", VG_sRGB_565, VG_sABGR_4444, {0x07E0, 0xF800, 0x001F, 0xFFFF},
            {0xF0F0, 0xF00F, 0xFF00, 0xFFFF}},
        {"4444 read as 565 drops alpha", VG_sABGR_4444, VG_sRGB_565,
            {0x00F0, 0xF00F, 0x8F00, 0xF888}, {0x07E0, 0xF800, 0x001F, 0x8C51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VGImage img = vgCreateImage(c.imageFormat, 2, 2, VG_IMAGE_QUALITY_NONANTIALIASED);
        vgImageSubData(img, c.written.data(), 4, c.imageFormat, 0, 0, 2, 2);
        // Filled with a value that no case expects, so a pixel the read skips makes the comparison
        // fail.
        std::vector<uint16_t> out(4, 0xDEAD);
        vgGetImageSubData(img, out.data(), 4, c.readFormat, 0, 0, 2, 2);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(vgGetError(), VG_NO_ERROR);
        vgDestroyImage(img);
    }
}

// Copies a 2 x 2 block to places partly or wholly outside a 3 x 2 image. Clipping has to move the
// starting point in the source too, not just shorten the copy.
TEST(VgStandIn, RegionsReachingOutsideAnImageTouchOnlyTheOverlap)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    struct Case {
        const char* name;
        int x, y;
        // At (-1, -1) only source pixel (1, 1) lands inside, at (0, 0), and its value is 5. At (2,
        // 1) only source pixel (0, 0), value 1, lands inside, at the last index.
        std::vector<uint16_t> expected; // the 3 x 2 image afterwards, bottom row first
    } cases[] = {
        {"inside", 0, 0, {1, 2, 0, 4, 5, 0}},
        {"left and below", -1, -1, {5, 0, 0, 0, 0, 0}},
        {"right and above", 2, 1, {0, 0, 0, 0, 0, 1}},
        {"wholly outside", 5, 5, {0, 0, 0, 0, 0, 0}},
    };
    // The rows are one pixel longer than the block copied from them. The 3 at the end of the first
    // row must be stepped over, so the second row starts with 4.
    const std::vector<uint16_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // 3 x 3, stride 6 bytes
    const std::vector<uint16_t> zeros(6, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VGImage img = vgCreateImage(VG_sRGB_565, 3, 2, VG_IMAGE_QUALITY_NONANTIALIASED);
        // Gives the image known contents first, so that pixels outside the overlap can be checked
        // for being left alone.
        vgImageSubData(img, zeros.data(), 6, VG_sRGB_565, 0, 0, 3, 2);
        vgImageSubData(img, data.data(), 6, VG_sRGB_565, c.x, c.y, 2, 2);
        std::vector<uint16_t> out(6);
        vgGetImageSubData(img, out.data(), 6, VG_sRGB_565, 0, 0, 3, 2);
        EXPECT_EQ(out, c.expected);
        vgDestroyImage(img);
    }
}

// Makes one bad call per case and compares the error it leaves. The error is sticky: the first one
// stays until vgGetError returns it, and that call resets it.
TEST(VgStandIn, MisuseIsReportedAsTheFirstErrorAndChangesNothing)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    uint16_t px[4] = {};
    // A segment byte that the path code has to refuse; pt only supplies coordinates so that the
    // data pointer is not the reason.
    const VGubyte bad[] = {0x7F};
    const float pt[2] = {0, 0};
    const float colour[4] = {1, 0, 0, 1};
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture anything. The test's local
        // buffers reach them as arguments, in the order pixels, segment, point, colour.
        void (*call)(uint16_t*, const VGubyte*, const float*, const float*);
        VGErrorCode expected;
    } cases[] = {
        {"draw a destroyed image",
            [](uint16_t*, const VGubyte*, const float*, const float*) {
                const VGImage i = vgCreateImage(VG_sRGB_565, 1, 1, VG_IMAGE_QUALITY_NONANTIALIASED);
                vgDestroyImage(i);
                vgDrawImage(i);
            },
            VG_BAD_HANDLE_ERROR},
        {"a path handle as paint",
            [](uint16_t*, const VGubyte*, const float*, const float* c) {
                const VGPath p = vgCreatePath(VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1, 0, 0,
                    0, VG_PATH_CAPABILITY_ALL);
                // The handle is valid but belongs to a path, and a paint parameter does not exist
                // there. The expected error is therefore about the argument, not the handle.
                vgSetParameterfv(p, VG_PAINT_COLOR, 4, c);
                vgDestroyPath(p);
            },
            VG_ILLEGAL_ARGUMENT_ERROR},
        {"an unknown image format",
            [](uint16_t*, const VGubyte*, const float*, const float*) {
                vgCreateImage(
                    static_cast<VGImageFormat>(0x1234), 4, 4, VG_IMAGE_QUALITY_NONANTIALIASED);
            },
            VG_UNSUPPORTED_IMAGE_FORMAT_ERROR},
        {"an image of no size",
            [](uint16_t*, const VGubyte*, const float*, const float*) {
                vgCreateImage(VG_sRGB_565, 0, 4, VG_IMAGE_QUALITY_NONANTIALIASED);
            },
            VG_ILLEGAL_ARGUMENT_ERROR},
        {"sub-data without pixels",
            [](uint16_t*, const VGubyte*, const float*, const float*) {
                vgImageSubData(vellumState().vgImage4444, nullptr, 2, VG_sABGR_4444, 0, 0, 1, 1);
            },
            VG_ILLEGAL_ARGUMENT_ERROR},
        {"an unknown segment",
            [](uint16_t*, const VGubyte* b, const float* p, const float*) {
                const VGPath path = vgCreatePath(VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1, 0,
                    0, 0, VG_PATH_CAPABILITY_ALL);
                vgAppendPathData(path, 1, b, p);
                vgDestroyPath(path);
            },
            VG_ILLEGAL_ARGUMENT_ERROR},
        {"appending to a path that does not allow it",
            [](uint16_t*, const VGubyte*, const float* p, const float*) {
                const VGubyte move[] = {VG_MOVE_TO_ABS};
                const VGPath path
                    = vgCreatePath(VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1, 0, 0, 0, 0);
                // The path was created with no capabilities, so even a valid move segment is
                // refused.
                vgAppendPathData(path, 1, move, p);
                vgDestroyPath(path);
            },
            VG_PATH_CAPABILITY_ERROR},
        {"an unknown matrix mode",
            [](uint16_t*, const VGubyte*, const float*, const float*) {
                vgSeti(VG_MATRIX_MODE, 77);
            },
            VG_ILLEGAL_ARGUMENT_ERROR},
        {"two errors: the first is kept",
            [](uint16_t* d, const VGubyte*, const float*, const float*) {
                // This leaves the bad-handle error. The call after it has real pixels and fails
                // for its format alone, and that second error must not replace the first.
                vgDrawImage(VG_INVALID_HANDLE);
                vgImageSubData(
                    vellumState().vgImage4444, d, 2, static_cast<VGImageFormat>(9), 0, 0, 1, 1);
            },
            VG_BAD_HANDLE_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An error left by the previous case would hide this case's own, so the test stops here
        // instead of reporting misleading results.
        ASSERT_EQ(vgGetError(), VG_NO_ERROR);
        c.call(px, bad, pt, colour);
        EXPECT_EQ(vgGetError(), c.expected);
        EXPECT_EQ(vgGetError(), VG_NO_ERROR); // reading the error clears it
    }
}

// Only a TestRoot is made, with no EGL context. Calls that return a handle give VG_INVALID_HANDLE,
// and the drawing calls must return without touching a surface.
TEST(VgStandIn, CallsWithoutACurrentContextDoNothing)
{
    TestRoot root;
    EXPECT_EQ(vgGetError(), VG_NO_CONTEXT_ERROR);
    EXPECT_EQ(vgCreateImage(VG_sRGB_565, 4, 4, VG_IMAGE_QUALITY_NONANTIALIASED), VG_INVALID_HANDLE);
    EXPECT_EQ(vgCreatePaint(), VG_INVALID_HANDLE);
    vgClear(0, 0, 800, 480);
    vgDrawImage(1);
    // Asked a second time on purpose: without a context this answer is not cleared by reading it,
    // unlike an error stored in a context.
    EXPECT_EQ(vgGetError(), VG_NO_CONTEXT_ERROR);
}

// Releasing a handle must not free a paint that is still installed. If it did, the rectangle would
// lose its red fill.
TEST(VgStandIn, ThePaintInstalledStaysInUseAfterItsHandleIsReleased)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    const float red[4] = {1, 0, 0, 1};
    set_fill_color(red); // creates, installs and releases the paint
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    const VGPath p = vgCreatePath(
        VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1, 0, 0, 0, VG_PATH_CAPABILITY_ALL);
    vguRect(p, 0, 0, 50, 50);
    vgDrawPath(p, VG_FILL_PATH);
    vgDestroyPath(p);
    EXPECT_EQ(vgGetError(), VG_NO_ERROR);
    ovg_swap_buffer();
    // Screen row 470 is surface row 9, inside the 50 x 50 square at the surface's lower left
    // corner.
    EXPECT_EQ(screen.pixel(10, 470), 0xF800);
}

// The red square is drawn for the first frame only, the blue one for the second. Finding both
// after the second swap shows that the drawing buffer was not emptied or exchanged for an older
// one.
TEST(VgStandIn, SwapKeepsTheBackBufferForTheNextFrame)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    draw_rect(0, 0, 100, 100, red, nullptr);
    ovg_swap_buffer();
    draw_rect(200, 0, 100, 100, blue, nullptr);
    ovg_swap_buffer();
    // Screen row 430 is surface row 49, within both squares. Column 150 lies in the gap between
    // them, where the key green of the first clear must still be.
    EXPECT_EQ(screen.pixel(50, 430), 0xF800);
    EXPECT_EQ(screen.pixel(250, 430), 0x001F);
    EXPECT_EQ(screen.pixel(150, 430), kKeyGreen565);
}

// A full screen of varied opaque 565 pixels, so that blending shows what it was done over.
void drawBusyBackground()
{
    std::vector<uint16_t> px(800 * 480);
    // Takes bits 16 to 31 of the product, so neighbouring pixels differ widely but each run gives
    // the same picture: 0 gives 0x0000, 1 gives 0x9E37 and 2 gives 0x3C6E.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    const VGImage img = vgCreateImage(VG_sRGB_565, 800, 480, VG_IMAGE_QUALITY_NONANTIALIASED);
    vgImageSubData(img, px.data(), 1600, VG_sRGB_565, 0, 0, 800, 480);
    setup_matrix_draw_image();
    // Covers the whole surface with opaque pixels, so nothing from an earlier case shows through.
    draw_image(0, 0, img);
    vgDestroyImage(img);
}

// Three rows: alpha changing from pixel to pixel, alpha changing every 16
// pixels (opaque, transparent and half runs), and all opaque.
std::vector<uint16_t> mixedAlphaRows(int w)
{
    std::vector<uint16_t> px(static_cast<size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        // Stays within the lower 12 bits, which leaves the alpha nibble free for the three rows to
        // set.
        const uint16_t colour = static_cast<uint16_t>((x * 37) & 0x0FFF);
        const unsigned runAlpha[3] = {15, 0, 8};
        // As 7 is odd, the alphas 0, 7, 14, 5, 12 and so on pass through all 16 values before they
        // repeat.
        px[x] = static_cast<uint16_t>(((x * 7) & 15) << 12 | colour);
        // Columns 0 to 15 are opaque, 16 to 31 transparent, 32 to 47 half covered, and column 48
        // starts again with opaque.
        px[w + x] = static_cast<uint16_t>(runAlpha[(x / 16) % 3] << 12 | colour);
        px[2 * w + x] = static_cast<uint16_t>(0xF000 | colour);
    }
    return px;
}

// Images are drawn a block of pixels at a time with shortcuts for opaque and
// transparent blocks, and a clear that an image covers whole is never written
// but blended over: the screen must come out exactly as drawing each pixel on
// its own over a cleared screen.
// A new image reads as transparent black wherever nothing was written, and a
// call that fills it whole leaves none of those zeros behind.
TEST(VgStandIn, NewImagesAreTransparentBlackUntilWritten)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    struct Case {
        const char* name;
        int w, h;
        int x, y, fw, fh; // the region filled with 0x7777 (none when fw is 0)
    } cases[] = {
        {"never written", 4, 3, 0, 0, 0, 0},
        {"written in part", 4, 3, 1, 1, 2, 2},
        {"written whole", 4, 3, 0, 0, 4, 3},
        {"odd width written whole", 3, 2, 0, 0, 3, 2},
        {"written past its edges", 4, 3, -1, -1, 6, 5},
    };
    // Eight values a row by eight rows, matching the stride of 16 bytes below. That is enough for
    // the largest region, 6 x 5.
    const std::vector<uint16_t> fill(64, 0x7777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VGImage img = vgCreateImage(VG_sABGR_4444, c.w, c.h, VG_IMAGE_QUALITY_NONANTIALIASED);
        if (c.fw > 0)
            vgImageSubData(img, fill.data(), 16, VG_sABGR_4444, c.x, c.y, c.fw, c.fh);
        // The marker differs from both 0x7777 and 0, so a pixel that was never read cannot pass
        // for either.
        std::vector<uint16_t> out(static_cast<size_t>(c.w) * c.h, 0xABCD);
        vgGetImageSubData(img, out.data(), c.w * 2, VG_sABGR_4444, 0, 0, c.w, c.h);
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i) {
                // The region may start below zero or end past the image. Filling 6 x 5 from (-1,
                // -1) covers all of the 4 x 3 image, so each pixel counts as filled.
                const bool filled
                    = c.fw > 0 && i >= c.x && i < c.x + c.fw && j >= c.y && j < c.y + c.fh;
                EXPECT_EQ(out[static_cast<size_t>(j) * c.w + i], filled ? 0x7777 : 0)
                    << "pixel " << i << ", " << j;
            }
        vgDestroyImage(img);
    }
    // Drawn before anything is written, an image changes nothing on the screen.
    drawBusyBackground();
    // Surface rows 0 to 19 are screen rows 460 to 479, exactly where the blank 40 x 20 image is
    // drawn next.
    const std::vector<uint16_t> before = readBack4444(0, 0, 40, 20);
    const VGImage blank = vgCreateImage(VG_sABGR_4444, 40, 20, VG_IMAGE_QUALITY_NONANTIALIASED);
    setup_matrix_draw_image();
    draw_image(0, 460, blank);
    vgDestroyImage(blank);
    EXPECT_EQ(readBack4444(0, 0, 40, 20), before);
}

// Draws the same picture twice, once as a whole image and once as separate 1 x 1 images, and
// requires identical frames. The second way is the reference, as it leaves no room for handling
// pixels in blocks.
TEST(VgStandIn, ImagesOverAClearComeOutAsDrawnPixelByPixel)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    const float grey[4] = {0.3f, 0.6f, 0.2f, 1};
    struct Clear {
        const char* name;
        bool on;
        // Added to the image's own place and size. Offsets -4, -2 with 9 and 5 more in size clear
        // from 4 pixels left of the image to 5 right of it, and from 2 rows below to 3 above.
        int x, y, w, h; // relative to the image's place, in surface coordinates
    };
    const Clear clears[] = {
        {"no clear", false, 0, 0, 0, 0},
        {"clear of the image's own area", true, 0, 0, 0, 0},
        {"clear inside the image", true, 1, 1, -2, -1},
        {"clear reaching past the image", true, -4, -2, 9, 5},
        {"clear of the whole screen", true, -1000, -1000, 3000, 3000},
    };
    // 15, 16, 17 and 31 lie around multiples of 16, where a block is just short, full or followed
    // by a remainder.
    const int widths[] = {1, 15, 16, 17, 31, 120, 203};
    // At -3 the left part of the image is cut off by the screen edge, so the first visible pixel
    // is not the first of its row.
    const int xs[] = {5, -3};
    for (const Clear& c : clears)
        for (int w : widths)
            for (int x : xs) {
                SCOPED_TRACE(testing::Message() << c.name << ", width " << w << " at x " << x);
                const int y = 40; // screen row of the image's top
                const std::vector<uint16_t> px = mixedAlphaRows(w);
                // Surface rows of the image: 480 - y - 3 up to 480 - y.
                auto clear = [&] {
                    if (!c.on)
                        return;
                    _set_clear_color(grey);
                    // vgClear counts rows from the bottom: with y = 40 the image's lowest row is
                    // 480 - 40 - 3 = 437.
                    vgClear(x + c.x, 480 - y - 3 + c.y, w + c.w, 3 + c.h);
                };
                drawBusyBackground();
                clear();
                const VGImage img = image4444(w, 3, px);
                setup_matrix_draw_image();
                draw_image(float(x), float(y), img);
                vgDestroyImage(img);
                ovg_swap_buffer();
                const std::vector<uint16_t> whole = screen.frame();

                // The swap keeps the back buffer, so the full background has to be painted again
                // to remove the first picture.
                drawBusyBackground();
                clear();
                uint16_t settle;
                // Reading one pixel makes a pending clear get written, so the single pixels below
                // are drawn over real cleared pixels. The value read is not used.
                vgReadPixels(&settle, 2, VG_sRGB_565, 0, 0, 1, 1);
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < w; ++i) {
                        const VGImage one = image4444(1, 1, {px[static_cast<size_t>(j) * w + i]});
                        setup_matrix_draw_image();
                        // Data row j goes to screen row y + j. The comparison therefore also
                        // relies on draw_image putting an image's first row at the top.
                        draw_image(float(x + i), float(y + j), one);
                        vgDestroyImage(one);
                    }
                ovg_swap_buffer();
                const std::vector<uint16_t> byPixel = screen.frame();
                // Has to stop the test if it fails, because the loop below uses one index for both
                // frames.
                ASSERT_EQ(whole.size(), byPixel.size());
                size_t differ = 0;
                // Counting gives one message per case instead of up to 384000.
                for (size_t k = 0; k < whole.size(); ++k)
                    differ += whole[k] != byPixel[k];
                EXPECT_EQ(differ, 0u);
            }
}

// Reading the screen into memory gives what reading it into an image and
// that image into memory gives, clipped the same way at the surface's edges.
TEST(VgStandIn, ReadPixelsMatchesReadingThroughAnImage)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    drawBusyBackground();
    struct Case {
        const char* name;
        // The second region overlaps the surface in 7 columns and 4 rows, the third in 10 columns
        // and 5 rows; the rest of each must stay unset.
        int x, y, w, h;
    } cases[] = {
        {"inside", 10, 20, 30, 4},
        {"past the left and bottom edges", -5, -2, 12, 6},
        {"past the right and top edges", 790, 475, 16, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Its alpha nibble is 1, while pixels of this surface read back with alpha 15, so an
        // untouched value cannot be mistaken for a real one.
        const uint16_t unset = 0x1234;
        std::vector<uint16_t> direct(static_cast<size_t>(c.w) * c.h, unset);
        vgReadPixels(direct.data(), c.w * 2, VG_sABGR_4444, c.x, c.y, c.w, c.h);
        std::vector<uint16_t> viaImage(direct.size(), unset);
        const VGImage img = vgCreateImage(VG_sABGR_4444, c.w, c.h, VG_IMAGE_QUALITY_NONANTIALIASED);
        // Puts the marker into the image first. vgGetPixels leaves the part outside the surface
        // alone, so the marker comes back there just as it stays in direct.
        vgImageSubData(img, viaImage.data(), c.w * 2, VG_sABGR_4444, 0, 0, c.w, c.h);
        vgGetPixels(img, 0, 0, c.x, c.y, c.w, c.h);
        vgGetImageSubData(img, viaImage.data(), c.w * 2, VG_sABGR_4444, 0, 0, c.w, c.h);
        vgDestroyImage(img);
        EXPECT_EQ(direct, viaImage);
        EXPECT_EQ(vgGetError(), VG_NO_ERROR);
    }
    // A pending clear is what is read.
    const float red[4] = {1, 0, 0, 1};
    _set_clear_color(red);
    vgClear(0, 0, 800, 480);
    uint16_t p = 0;
    // No drawing or swap comes between the clear and this read, so the read itself has to take the
    // clear into account.
    vgReadPixels(&p, 2, VG_sRGB_565, 400, 200, 1, 1);
    EXPECT_EQ(p, 0xF800);
}

// Scissoring that is switched on with an empty list of rectangles lets nothing through. Both ways
// of painting are tried, since a clear obeys the scissor as well as a path does.
TEST(VgStandIn, ScissoringWithoutRectanglesKeepsEverythingOut)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    // Must come before scissoring is switched on, or this clear would be kept out too and there
    // would be no known colour to compare with.
    _clear_screen();
    _set_scissoring(1);
    const float white[4] = {1, 1, 1, 1};
    _set_clear_color(white);
    vgClear(0, 0, 800, 480);
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    draw_rect(0, 0, 800, 480, white, nullptr);
    _set_scissoring(0);
    ovg_swap_buffer();
    EXPECT_EQ(screen.pixel(400, 240), kKeyGreen565);
}

TEST(VgStandIn, PlainFrameBufferFileIsAnsweredAsAnEightHundredByFourEightyScreen)
{
    TestRoot root;
    const QByteArray path = root.path("/dev/fb0").toLocal8Bit();
    const int fd = open(path.constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    fb_var_screeninfo info{};
    EXPECT_EQ(hxFbGetVarScreenInfo(fd, &info), 0);
    EXPECT_EQ(info.xres, 800u);
    EXPECT_EQ(info.yres, 480u);
    EXPECT_EQ(info.bits_per_pixel, 16u);
    // Six bits of green tell 565 from other 16-bit layouts.
    EXPECT_EQ(info.green.length, 6u);
    // A period of one millisecond keeps the wait short. The setting is not tied to the descriptor,
    // so the usual 16667 microseconds are put back afterwards for later tests.
    hxFbSetFramePeriodUs(1000);
    EXPECT_EQ(hxFbWaitVsync(fd), 0);
    hxFbSetFramePeriodUs(16667);
    close(fd);
}

TEST(VgStandIn, OtherFilesAreNotTakenForAFrameBuffer)
{
    // A character device that knows neither request, and a pipe.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int devNull = open("/dev/null", O_RDWR);
    ASSERT_GE(devNull, 0);
    // Both descriptors are open and valid, so the -1 has to come from recognising what kind of
    // file they are.
    for (int fd : {devNull, pipeFds[0]}) {
        SCOPED_TRACE(fd);
        fb_var_screeninfo info{};
        EXPECT_EQ(hxFbGetVarScreenInfo(fd, &info), -1);
        EXPECT_EQ(hxFbWaitVsync(fd), -1);
    }
    close(devNull);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

// Goes through the EGL set-up in order and tries a refused request at the stages on the way.
// eglGetError reports on the latest call, so each error is read straight after the call that
// caused it.
TEST(VgStandIn, EglRefusesWhatTheSixteenBitWindowCannotBe)
{
    TestRoot root;
    const EGLNativeDisplayType nd = hxOpenNativeDisplay();
    EXPECT_EQ(hxCreateNativeWindow(nd, 0, 0, 800, 480, 32), nullptr);
    const EGLNativeWindowType win = hxCreateNativeWindow(nd, 0, 0, 800, 480, 16);
    ASSERT_NE(win, nullptr);
    const EGLDisplay dpy = eglGetDisplay(nd);
    EGLConfig config = nullptr;
    // Starts at -1 so that a count of 0 can only come from eglChooseConfig itself.
    EGLint n = -1;

    EXPECT_EQ(eglChooseConfig(dpy, nullptr, &config, 1, &n), EGL_FALSE);
    EXPECT_EQ(eglGetError(), EGL_NOT_INITIALIZED);
    ASSERT_EQ(eglInitialize(dpy, nullptr, nullptr), EGL_TRUE);

    // A 32-bit config does not exist: no config, and no context from it.
    const EGLint want32[] = {EGL_CONFIG_ID, 8, EGL_NONE};
    // Finding no match is not an error in EGL: the call succeeds and only the count says that
    // config cannot be used.
    EXPECT_EQ(eglChooseConfig(dpy, want32, &config, 1, &n), EGL_TRUE);
    EXPECT_EQ(n, 0);
    const EGLint want16[] = {EGL_CONFIG_ID, 1, EGL_NONE};
    ASSERT_EQ(eglChooseConfig(dpy, want16, &config, 1, &n), EGL_TRUE);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(eglBindAPI(0x1234), EGL_FALSE);
    EXPECT_EQ(eglGetError(), EGL_BAD_PARAMETER);
    ASSERT_EQ(eglBindAPI(EGL_OPENVG_API), EGL_TRUE);

    const EGLint unknown[] = {0x7777, 1, EGL_NONE};
    // The refused attempt must not claim the window, since the same window is used for the surface
    // created next.
    EXPECT_EQ(eglCreateWindowSurface(dpy, config, win, unknown), EGL_NO_SURFACE);
    EXPECT_EQ(eglGetError(), EGL_BAD_ATTRIBUTE);
    const EGLSurface surface = eglCreateWindowSurface(dpy, config, win, nullptr);
    ASSERT_NE(surface, EGL_NO_SURFACE);
    // The window already has a surface and can carry only one, hence the allocation error.
    EXPECT_EQ(eglCreateWindowSurface(dpy, config, win, nullptr), EGL_NO_SURFACE);
    EXPECT_EQ(eglGetError(), EGL_BAD_ALLOC);

    // Swapping a surface that is not current is refused.
    EXPECT_EQ(eglSwapBuffers(dpy, surface), EGL_FALSE);
    EXPECT_EQ(eglGetError(), EGL_BAD_SURFACE);

    // The display goes first, while the window its surface belongs to still exists.
    eglTerminate(dpy);
    hxDestroyNativeWindow(win);
}

} // namespace
