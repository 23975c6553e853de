#include "OvgScreen.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

constexpr int W = kOvgScreenWidth;
constexpr int H = kOvgScreenHeight;

// A filled rectangle given from the top left of the screen, as clients place things.
void fillScreenRect(int x, int y, int w, int h, const float* rgba)
{
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    draw_rect(x, H - y - h, w, h, rgba, nullptr);
}

// A w x h 4444 image, rows given top first as the image cache stores them,
// drawn through the image matrix with its top-left corner at (x, y).
void drawImage4444(int x, int y, int w, int h, const std::vector<uint16_t>& rowsTopFirst)
{
    const VGImage img = vgCreateImage(VG_sABGR_4444, w, h, VG_IMAGE_QUALITY_NONANTIALIASED);
    vgImageSubData(img, rowsTopFirst.data(), w * 2, VG_sABGR_4444, 0, 0, w, h);
    setup_matrix_draw_image();
    draw_image(x, y, img);
    vgDestroyImage(img);
}

// A screen with something in every part: two coloured halves, a band and an image.
void drawSavedScreen()
{
    const float white[4] = {1, 1, 1, 1}, brick[4] = {0.8f, 0.2f, 0.2f, 1};
    const float navy[4] = {0.1f, 0.1f, 0.5f, 1};
    fillScreenRect(0, 0, W / 2, H, white);
    fillScreenRect(W / 2, 0, W / 2, H, brick);
    fillScreenRect(0, 400, W, 40, navy);
    drawImage4444(20, 20, 3, 2, {0xF00F, 0xF0F0, 0xFF00, 0xF888, 0xFFFF, 0xF000});
}

void fadeIn()
{
    ovg_fadein_init();
    ovg_fade_exec(0);
}

void fadeOut()
{
    ovg_fadeout_init();
    ovg_fade_exec(1);
}

// The veil (4444 0x8222: grey 34 at alpha 8/15) over a pixel of the saved screen.
uint16_t veiled(uint16_t under)
{
    int r, g, b;
    rgb8(under, &r, &g, &b);
    auto v = [](int c) { return static_cast<int>(std::lround(34 * 8 / 15.0 + c * 7 / 15.0)); };
    return rgb565(v(r), v(g), v(b));
}

// One step of a 5-bit channel, in 8-bit units, and a little for rounding.
constexpr int kOne565Step = 9;

TEST(OvgSurface, InitReportsTheScreenSizeAndConfigOfASixteenBitFrameBuffer)
{
    testing::internal::CaptureStdout();
    OvgScreen screen;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(screen.ready());
    EXPECT_EQ(out, "init_ovg,::w = 800, h = 480 egl_config_id = 1\n");
    const OvgPriv& ovg_priv = vellumState().ovg_priv;
    EXPECT_EQ(ovg_priv.width, 800);
    EXPECT_EQ(ovg_priv.height, 480);
    EXPECT_GE(ovg_priv.fd, 0);
    EXPECT_EQ(ovg_priv.numConfigs, 1);
}

TEST(OvgSurface, InitFailsWithoutAFrameBufferAndLaterActionsDoNothing)
{
    struct Case {
        const char* name;
        void (*prepare)(TestRoot&);
    } cases[] = {
        {"no fb0", [](TestRoot& r) { QFile::remove(r.path("/dev/fb0")); }},
        {"fb0 is a folder",
            [](TestRoot& r) {
                QFile::remove(r.path("/dev/fb0"));
                QDir().mkpath(r.path("/dev/fb0"));
            }},
        {"fb0 is a device that answers no screen information",
            [](TestRoot& r) {
                QFile::remove(r.path("/dev/fb0"));
                QFile::link("/dev/null", r.path("/dev/fb0"));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        c.prepare(root);
        testing::internal::CaptureStderr();
        const int rc = init_ovg();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(rc, -1);
        EXPECT_NE(err.find("init_ovg"), std::string::npos);
        EXPECT_EQ(vellumState().ovg_priv.fd, -1);
        // Vellum goes on without a surface: the actions find nothing to draw on.
        _clear_screen();
        ovg_copy_temp();
        fadeIn();
        fadeOut();
        ovg_swap_buffer();
        releaseOvg();
    }
}

TEST(OvgSurface, NothingDrawnIsVisibleBeforeThePresentation)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    ovg_swap_buffer();
    const float red[4] = {1, 0, 0, 1};
    fillScreenRect(100, 100, 50, 50, red);
    EXPECT_EQ(screen.pixel(120, 120), kKeyGreen565);
    ovg_swap_buffer();
    EXPECT_EQ(screen.pixel(120, 120), 0xF800);
}

TEST(OvgSurface, CopyThenPastRestoresTheSavedScreenUnderNewDrawing)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    drawSavedScreen();
    ovg_copy_temp();
    ovg_swap_buffer();
    const std::vector<uint16_t> saved = screen.frame();

    // Next screen: clear, something that Past must cover, Past, then a mark on top.
    _clear_screen();
    const float black[4] = {0, 0, 0, 1}, yellow[4] = {1, 1, 0, 1};
    fillScreenRect(0, 0, W, H, black);
    ovg_past_temp();
    fillScreenRect(700, 10, 20, 20, yellow);
    ovg_swap_buffer();
    const std::vector<uint16_t> now = screen.frame();
    ASSERT_EQ(now.size(), saved.size());
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool mark = x >= 700 && x < 720 && y >= 10 && y < 30;
            const uint16_t want = mark ? 0xFFE0 : saved[y * W + x];
            wrong += now[y * W + x] != want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(saved[0], kKeyGreen565);
}

TEST(OvgSurface, FadeInVeilsOnlyKeyGreenPixelsOverTheSavedScreen)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    drawSavedScreen();
    ovg_copy_temp();
    ovg_swap_buffer();
    const std::vector<uint16_t> saved = screen.frame();

    // The pop-up: an opaque body across both halves, and one pixel of another
    // green as an image edge leaves it (half-transparent grey over key green).
    _clear_screen();
    std::vector<uint16_t> body(200 * 100, 0xF4C8);
    drawImage4444(300, 190, 200, 100, body);
    drawImage4444(600, 50, 1, 1, {0x8888});
    fadeIn();
    const std::vector<uint16_t> shown = screen.frame();
    ASSERT_EQ(shown.size(), saved.size());

    struct Case {
        const char* name;
        int x, y;
        bool isPopUp;
    } cases[] = {
        {"key green over the white half", 50, 50, false},
        {"key green over the brick half", 700, 300, false},
        {"key green over the band", 100, 420, false},
        {"key green over the saved image", 21, 20, false},
        {"pop-up body over white", 310, 200, true},
        {"pop-up body over brick", 490, 280, true},
        {"other green over brick", 600, 50, true},
    };
    const uint16_t bodyOverWhite = shown[200 * W + 310];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t under = saved[c.y * W + c.x];
        const uint16_t got = shown[c.y * W + c.x];
        if (c.isPopUp) {
            // Opaque: what lies beneath does not show through.
            EXPECT_GT(channelDistance(got, veiled(under)), kOne565Step);
        } else {
            EXPECT_LE(channelDistance(got, veiled(under)), kOne565Step)
                << std::hex << got << " over " << under;
        }
    }
    // The body is the same colour over both halves, its own 4444 colour.
    EXPECT_EQ(shown[280 * W + 490], bodyOverWhite);
    EXPECT_LE(channelDistance(bodyOverWhite, rgb565(0x88, 0xCC, 0x44)), kOne565Step);
    // The other green keeps the colour it was drawn with over key green.
    EXPECT_LE(channelDistance(shown[50 * W + 600], rgb565(0x44, 0xC3, 0x44)), 2 * kOne565Step);

    // Every key-green pixel was veiled: nothing of key green is left.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kKeyGreen565), 0);
}

TEST(OvgSurface, FadeInLeavesBothBuffersWithTheVeiledScreen)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    drawSavedScreen();
    ovg_copy_temp();
    _clear_screen();
    drawImage4444(300, 190, 4, 4, std::vector<uint16_t>(16, 0xF00F));
    fadeIn();
    const std::vector<uint16_t> shown = screen.frame();
    // The next presentation without drawing shows the same screen.
    ovg_swap_buffer();
    EXPECT_EQ(screen.frame(), shown);
}

TEST(OvgSurface, FadeOutBringsBackTheSavedScreenExactlyAndKeepsItSaved)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    drawSavedScreen();
    ovg_copy_temp();
    ovg_swap_buffer();
    const std::vector<uint16_t> saved = screen.frame();

    _clear_screen();
    drawImage4444(300, 190, 200, 100, std::vector<uint16_t>(200 * 100, 0xF0AF));
    fadeIn();
    // A request that draws images before its FadeOut.
    drawImage4444(0, 0, 50, 50, std::vector<uint16_t>(50 * 50, 0xFF0F));
    fadeOut();
    EXPECT_EQ(screen.frame(), saved);

    _clear_screen();
    ovg_swap_buffer();
    ovg_past_temp();
    ovg_swap_buffer();
    EXPECT_EQ(screen.frame(), saved);
}

// The surface as the GPU reads it back, rows from the top of the screen as
// the frame buffer holds them.
std::vector<uint16_t> surfaceFrame()
{
    std::vector<uint16_t> px(W * H);
    for (int y = 0; y < H; ++y)
        vgReadPixels(px.data() + static_cast<size_t>(H - 1 - y) * W, W * 2, VG_sRGB_565, 0, y, W, 1);
    return px;
}

// The saved screen is copied only when the surface is about to change while
// the copy is still wanted, or the storage is handed over on a whole clear:
// whatever changes the surface after Copy, Past brings the saved screen back.
TEST(OvgSurface, PastBringsBackTheSavedScreenWhateverChangedTheSurfaceSince)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    struct Case {
        const char* name;
        void (*change)();
    } cases[] = {
        {"nothing", [] {}},
        {"a clear of the whole screen", [] { _clear_screen(); }},
        {"a clear of part of it", [] { vgClear(10, 10, 100, 50); }},
        {"a rectangle", [] {
             const float navy[4] = {0.1f, 0.1f, 0.5f, 1};
             fillScreenRect(5, 5, 300, 200, navy);
         }},
        {"a small image", [] { drawImage4444(40, 40, 3, 1, {0xF00F, 0x80F0, 0x0FFF}); }},
        {"an image drawn scaled", [] {
             const VGImage img = vgCreateImage(VG_sABGR_4444, 2, 2, VG_IMAGE_QUALITY_BETTER);
             const uint16_t px[4] = {0xF00F, 0xFF00, 0xF0F0, 0xFFFF};
             vgImageSubData(img, px, 4, VG_sABGR_4444, 0, 0, 2, 2);
             setup_matrix_draw_image();
             vgScale(30, 30);
             draw_image(3, 3, img);
             vgDestroyImage(img);
         }},
        {"a whole-screen image over it", [] {
             drawImage4444(0, 0, W, H, std::vector<uint16_t>(W * H, 0x8222));
         }},
        {"the saved screen put back, then a mark over it", [] {
             const float yellow[4] = {1, 1, 0, 1};
             ovg_past_temp();
             fillScreenRect(700, 10, 20, 20, yellow);
         }},
        {"the saved screen read back", [] {
             std::vector<uint16_t> px(W * H);
             vgGetImageSubData(vellumState().vgImage565, px.data(), W * 2, VG_sRGB_565, 0, 0, W, H);
         }},
        {"a whole-screen 565 image put over it", [] {
             const VGImage img = vgCreateImage(VG_sRGB_565, W, H, VG_IMAGE_QUALITY_NONANTIALIASED);
             const std::vector<uint16_t> px(W * H, 0x1234);
             vgImageSubData(img, px.data(), W * 2, VG_sRGB_565, 0, 0, W, H);
             _set_matrix_mode(VG_MATRIX_IMAGE_USER_TO_SURFACE);
             vgLoadIdentity();
             draw_image(0, 0, img);
             vgDestroyImage(img);
         }},
    };
    for (const Case& c : cases) {
        for (const bool clearFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (clearFirst ? ", then a clear" : ""));
            _clear_screen();
            drawSavedScreen();
            ovg_copy_temp();
            ovg_swap_buffer();
            const std::vector<uint16_t> saved = screen.frame();
            c.change();
            // A present after the change shows it: an unchanged surface is
            // not copied again, a changed one always is.
            ovg_swap_buffer();
            EXPECT_EQ(screen.frame(), surfaceFrame());
            if (clearFirst)
                _clear_screen();
            ovg_past_temp();
            ovg_swap_buffer();
            EXPECT_EQ(screen.frame(), saved);
        }
    }
}

// A whole-screen image over the saved screen blends with the saved pixels
// whether or not their copy was made before.
TEST(OvgSurface, AWholeScreenImageOverTheSavedScreenBlendsTheSameEitherWay)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    std::vector<uint16_t> overlay(W * H);
    for (int i = 0; i < W * H; ++i)
        overlay[i] = static_cast<uint16_t>((i % 16) << 12 | ((i / W) % 256) << 4 | (i % 7));
    std::vector<uint16_t> frames[2];
    for (const bool copiedFirst : {false, true}) {
        _clear_screen();
        drawSavedScreen();
        ovg_copy_temp();
        if (copiedFirst) {
            // Reading the saved image makes its copy.
            uint16_t px[4];
            vgGetImageSubData(vellumState().vgImage565, px, 4, VG_sRGB_565, 0, 0, 2, 2);
        }
        drawImage4444(0, 0, W, H, overlay);
        ovg_swap_buffer();
        frames[copiedFirst] = screen.frame();
    }
    EXPECT_EQ(frames[0], frames[1]);
    // And the saved screen is still whole under it.
    ovg_past_temp();
    ovg_swap_buffer();
    const std::vector<uint16_t> back = screen.frame();
    _clear_screen();
    drawSavedScreen();
    ovg_swap_buffer();
    EXPECT_EQ(back, screen.frame());
}

TEST(OvgSurface, FourFourFourFourImageThroughTheImageMatrixLandsTopRowFirst)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    // Rows as stored: red, olive, blue (top first); two pixels each.
    const std::vector<uint16_t> rows = {0xF00F, 0xF00F, 0xF0AA, 0xF0AA, 0xFF00, 0xFF00};
    const uint16_t onScreen[3] = {0xF800, rgb565(0xAA, 0xAA, 0), 0x001F};
    struct Case {
        const char* name;
        int x, y;
    } cases[] = {
        {"inside", 10, 20},
        {"top-left corner", 0, 0},
        {"partly off the bottom right", 799, 478},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _clear_screen();
        drawImage4444(c.x, c.y, 2, 3, rows);
        ovg_swap_buffer();
        const std::vector<uint16_t> f = screen.frame();
        for (int j = -1; j <= 3; ++j)
            for (int i = 0; i < 2; ++i) {
                const int x = c.x + i, y = c.y + j;
                if (x >= W || y < 0 || y >= H)
                    continue;
                const uint16_t want = (j >= 0 && j < 3) ? onScreen[j] : kKeyGreen565;
                EXPECT_EQ(f[y * W + x], want) << "at " << x << "," << y;
            }
    }
}

// Surface coordinates (origin bottom left) of the path tests.
uint16_t atSurface(const OvgScreen& s, int x, int y)
{
    return s.pixel(x, H - 1 - y);
}

void drawPath(const std::vector<VGubyte>& segs, const std::vector<float>& coords, VGbitfield modes,
    const float* fill, const float* stroke, float width)
{
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    if (fill)
        set_fill_color(fill);
    if (stroke)
        set_stroke_color(stroke);
    vgSetf(VG_STROKE_LINE_WIDTH, width);
    const VGPath p = vgCreatePath(VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1, 0, 0,
        static_cast<VGint>(coords.size()), VG_PATH_CAPABILITY_ALL);
    vgAppendPathData(p, static_cast<VGint>(segs.size()), segs.data(), coords.data());
    vgDrawPath(p, modes);
    vgDestroyPath(p);
}

struct Probe {
    int x, y;
    bool covered;
};

TEST(OvgSurface, FilledPathWithQuadraticAndCubicSegmentsCoversItsInside)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    const float red[4] = {1, 0, 0, 1};
    // A quadratic bulging towards (300, 300), and a cubic dome peaking at (500, 250).
    drawPath({VG_MOVE_TO_ABS, VG_LINE_TO_ABS, VG_QUAD_TO_ABS, VG_CLOSE_PATH, VG_MOVE_TO_ABS,
                 VG_CUBIC_TO_ABS, VG_CLOSE_PATH},
        {100, 100, 300, 100, 300, 300, 100, 300, 400, 100, 400, 300, 600, 300, 600, 100},
        VG_FILL_PATH, red, nullptr, 1);
    ovg_swap_buffer();
    const Probe probes[] = {
        {150, 150, true}, {230, 200, true}, {110, 290, true}, // beside the quadratic
        {240, 215, true}, // just inside its midpoint (250, 225)
        {285, 285, false}, {260, 240, false}, {90, 200, false}, // beyond it
        {500, 240, true}, {420, 120, true}, {580, 110, true}, // under the dome
        {500, 260, false}, {410, 250, false}, {500, 95, false}, // above and below it
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(atSurface(screen, p.x, p.y), p.covered ? 0xF800 : kKeyGreen565);
    }
}

TEST(OvgSurface, StrokedPathCoversItsOutlineAndNotItsInside)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    _clear_screen();
    const float blue[4] = {0, 0, 1, 1};
    drawPath({VG_MOVE_TO_ABS, VG_CUBIC_TO_ABS, VG_MOVE_TO_ABS, VG_QUAD_TO_ABS},
        {400, 100, 400, 300, 600, 300, 600, 100, 100, 400, 300, 460, 500, 400}, VG_STROKE_PATH,
        nullptr, blue, 8);
    ovg_swap_buffer();
    const Probe probes[] = {
        {500, 250, true}, {500, 253, true}, {500, 247, true}, // the dome's top, 8 wide
        {500, 258, false}, {500, 242, false}, // just off the line
        {500, 200, false}, {450, 150, false}, // the inside stays clear
        {401, 100, true}, // the start of the open curve
        {500, 90, false}, // no closing line
        {300, 430, true}, {300, 440, false}, // the quadratic's top at y 430
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(atSurface(screen, p.x, p.y), p.covered ? 0x001F : kKeyGreen565);
    }
}

TEST(OvgSurface, RectanglesAreFilledStrokedOrLeftOutByTheColoursGiven)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    struct Case {
        const char* name;
        bool round;
        const float* fill;
        const float* stroke;
        std::vector<std::pair<Probe, uint16_t>> probes;
    } cases[] = {
        {"filled", false, red, nullptr,
            {{{100, 100, true}, 0xF800}, {{299, 199, true}, 0xF800}, {{300, 150, false}, 0}}},
        {"stroked", false, nullptr, blue,
            {{{200, 100, true}, 0x001F}, {{200, 150, false}, 0}, {{100, 150, true}, 0x001F}}},
        {"filled and stroked", false, red, blue,
            {{{200, 100, true}, 0x001F}, {{200, 150, true}, 0xF800}}},
        {"neither", false, nullptr, nullptr, {{{200, 150, false}, 0}, {{100, 100, false}, 0}}},
        {"round, corners left out", true, red, nullptr,
            {{{101, 101, false}, 0}, {{298, 198, false}, 0}, {{200, 100, true}, 0xF800},
                {{100, 150, true}, 0xF800}, {{115, 115, true}, 0xF800}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _clear_screen();
        _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
        vgLoadIdentity();
        vgSetf(VG_STROKE_LINE_WIDTH, 4);
        if (c.round)
            draw_round_rect(100, 100, 200, 100, 60, 60, c.fill, c.stroke);
        else
            draw_rect(100, 100, 200, 100, c.fill, c.stroke);
        ovg_swap_buffer();
        for (const auto& [p, colour] : c.probes) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_EQ(atSurface(screen, p.x, p.y), p.covered ? colour : kKeyGreen565);
        }
    }
}

} // namespace
