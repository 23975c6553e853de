#include "GoldenPicture.h"
#include "OvgScreen.h"

#include "hx_fb.h"

#include <QDir>
#include <QFile>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int W = kOvgScreenWidth;
constexpr int H = kOvgScreenHeight;

// A pixel counts as different when a channel is off by more than two 565
// steps; the picture matches while at most 0.5 % of its pixels differ. That
// absorbs anti-aliasing differences between Cairo versions at path edges,
// while a misplaced image, a wrong colour or a missing veil changes far more.
constexpr int kChannelTolerance = 16;
constexpr double kDifferingShare = 0.005;

void drawImage(
    VGImageFormat format, int x, int y, int w, int h, const std::vector<uint16_t>& rowsTopFirst)
{
    const VGImage img = vgCreateImage(format, w, h, VG_IMAGE_QUALITY_NONANTIALIASED);
    vgImageSubData(img, rowsTopFirst.data(), w * 2, format, 0, 0, w, h);
    setup_matrix_draw_image();
    draw_image(x, y, img);
    vgDestroyImage(img);
}

uint16_t abgr(int a, int b, int g, int r)
{
    return static_cast<uint16_t>(a << 12 | b << 8 | g << 4 | r);
}

void drawPath(const std::vector<VGubyte>& segs, const std::vector<float>& coords, const float* fill,
    const float* stroke, float width)
{
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    VGbitfield modes = 0;
    if (fill) {
        set_fill_color(fill);
        modes |= VG_FILL_PATH;
    }
    if (stroke) {
        set_stroke_color(stroke);
        modes |= VG_STROKE_PATH;
    }
    vgSetf(VG_STROKE_LINE_WIDTH, width);
    const VGPath p = vgCreatePath(
        VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1, 0, 0, 0, VG_PATH_CAPABILITY_ALL);
    vgAppendPathData(p, static_cast<VGint>(segs.size()), segs.data(), coords.data());
    vgDrawPath(p, modes);
    vgDestroyPath(p);
}

// A screen of images, paths and colours, saved, with a pop-up faded in over it.
void drawScene()
{
    _clear_screen();
    // Background: a 565 gradient, red across and blue down.
    std::vector<uint16_t> bg(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            bg[y * W + x]
                = static_cast<uint16_t>((x * 31 / (W - 1)) << 11 | 24 << 5 | (y * 31 / (H - 1)));
    drawImage(VG_sRGB_565, 0, 0, W, H, bg);

    // 4444 images: a checkerboard with holes, a soft red disc, an alpha ramp.
    std::vector<uint16_t> checker(96 * 96);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            checker[y * 96 + x] = ((x / 12 + y / 12) % 2) ? abgr(15, 15, 15, 15) : abgr(0, 0, 0, 0);
    drawImage(VG_sABGR_4444, 40, 40, 96, 96, checker);
    std::vector<uint16_t> disc(80 * 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const double d = std::hypot(x - 39.5, y - 39.5) / 40.0;
            disc[y * 80 + x] = abgr(std::clamp(static_cast<int>(15 * (1 - d)), 0, 15), 2, 3, 15);
        }
    drawImage(VG_sABGR_4444, 180, 48, 80, 80, disc);
    std::vector<uint16_t> ramp(240 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 240; ++x)
            ramp[y * 240 + x] = abgr(x * 16 / 240, 0, 12, 15);
    drawImage(VG_sABGR_4444, 40, 170, 240, 32, ramp);

    // Paths, in surface coordinates (origin bottom left).
    const float yellow[4] = {1, 0.9f, 0.1f, 1}, blue[4] = {0.1f, 0.3f, 0.9f, 0.6f};
    const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1}, green[4] = {0.2f, 0.7f, 0.3f, 1};
    std::vector<float> star;
    for (int i = 0; i < 5; ++i) {
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back(static_cast<float>(420 + 90 * std::cos(a)));
        star.push_back(static_cast<float>(330 + 90 * std::sin(a)));
    }
    drawPath({VG_MOVE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_ABS, VG_LINE_TO_ABS,
                 VG_CLOSE_PATH},
        star, yellow, black, 2);
    drawPath({VG_MOVE_TO_ABS, VG_CUBIC_TO_ABS, VG_CLOSE_PATH},
        {540, 250, 560, 470, 760, 470, 780, 250}, blue, nullptr, 1);
    drawPath({VG_MOVE_TO_ABS, VG_QUAD_TO_ABS, VG_QUAD_TO_ABS, VG_QUAD_TO_ABS},
        {40, 120, 120, 200, 200, 120, 280, 40, 360, 120, 440, 200, 520, 120}, nullptr, yellow, 4);
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    vgSetf(VG_STROKE_LINE_WIDTH, 3);
    draw_round_rect(560, 40, 200, 120, 40, 40, green, white);
    draw_rect(600, 70, 40, 40, black, nullptr);
    ovg_copy_temp();

    // The pop-up over key green, shown with FadeIn.
    _clear_screen();
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    vgSetf(VG_STROKE_LINE_WIDTH, 4);
    draw_round_rect(250, 140, 300, 200, 30, 30, white, black);
    std::vector<uint16_t> button(160 * 48, abgr(15, 3, 8, 14));
    drawImage(VG_sABGR_4444, 320, 250, 160, 48, button);
    ovg_fadein_init();
    ovg_fade_exec(0);
}

TEST(GoldenScene, ImagesPathsColoursAndVeilMatchTheReferencePicture)
{
    OvgScreen screen;
    ASSERT_TRUE(screen.ready());
    drawScene();
    const QString actualPng = screen.root().path("/tmp/scene.png");
    ASSERT_EQ(hxFbToPng(screen.root().path("/dev/fb0").toLocal8Bit().constData(),
                  actualPng.toLocal8Bit().constData(), W, H),
        0);

    compareWithGolden(actualPng, QStringLiteral("scene"), W, H, kChannelTolerance,
        [](long) { return static_cast<long>(kDifferingShare * W * H); });
}

} // namespace
