// Vellum's drawing surface against the floor of a bare full-screen memcpy
// (768000 bytes). Floor and subject are timed in pairs, in alternation
// (bench/Paired.h): each pair's floor is the median of a short block of
// copies, its subject the median of a short block of the figure's work, and
// a goal is judged on the median of the per-pair ratios.
// Goals: a full-screen present at most 10x the floor, a FadeIn at most 20x,
// and a clock redraw at most 1 ms of Vellum's CPU.
//
// FadeIn is timed without its two vertical-sync waits (the stand-in's frame
// clock is set to 0): they are a fixed pacing of two frame periods by design,
// not work.
//
//   build/bench/hx_vellum_bench [pairs]   (301 pairs a figure unless given)

#include "GuiText.h"
#include "VellumState.h"
#include "hx_fb.h"
#include "ovg.h"

#include <QFile>
#include <QTemporaryDir>

#include "Paired.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr size_t kScreenBytes = 800 * 480 * 2;

std::vector<unsigned char> g_src(kScreenBytes, 0x5A), g_dst(kScreenBytes);

// One pair's floor: the median of a block of copies, back to back as the
// floor has always been taken.
constexpr int kFloorBlock = 16;

double memcpyFloorNs()
{
    return bench::medianNs(kFloorBlock, [] {
        std::memcpy(g_dst.data(), g_src.data(), kScreenBytes);
        asm volatile("" : : "r"(g_dst.data()) : "memory");
    });
}

// A screen background: opaque, with some variety so nothing is a trivial fill.
std::vector<uint16_t> background()
{
    std::vector<uint16_t> px(800 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 800; ++x)
            px[y * 800 + x] = static_cast<uint16_t>(
                0xF000 | ((y / 30) & 15) << 8 | ((x / 50) & 15) << 4 | ((x + y) / 70 & 15));
    return px;
}

// A button image: opaque with transparent corners and a soft edge.
std::vector<uint16_t> button(int w, int h)
{
    std::vector<uint16_t> px(static_cast<size_t>(w) * h, 0xF48C);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            if (edge < 2)
                px[y * w + x] = static_cast<uint16_t>((edge * 7) << 12 | 0x48C);
        }
    return px;
}

const std::vector<uint16_t> g_background = background();
const std::vector<uint16_t> g_button = button(120, 48);

// As the image drawing does: full-screen images through vgImage4444, others
// through an image made for the draw.
void drawFullScreenImage()
{
    const VGImage overlay = vellumState().vgImage4444;
    vgImageSubData(overlay, g_background.data(), 1600, VG_sABGR_4444, 0, 0, 800, 480);
    setup_matrix_draw_image();
    draw_image(0, 0, overlay);
}

void drawButton(int x, int y)
{
    const VGImage img = vgCreateImage(VG_sABGR_4444, 120, 48, VG_IMAGE_QUALITY_NONANTIALIASED);
    vgImageSubData(img, g_button.data(), 240, VG_sABGR_4444, 0, 0, 120, 48);
    setup_matrix_draw_image();
    draw_image(x, y, img);
    vgDestroyImage(img);
}

void drawScreen()
{
    _clear_screen();
    drawFullScreenImage();
    for (int i = 0; i < 40; ++i)
        drawButton(20 + (i % 5) * 155, 20 + (i / 5) * 56);
}

void drawPopUp()
{
    _clear_screen();
    for (int i = 0; i < 6; ++i)
        drawButton(200 + (i % 3) * 130, 150 + (i / 3) * 60);
}

// Iterations of a figure's work in one pair.
constexpr int kBlock = 8;

// Clear, one 800 x 480 image, 40 small images, Copy, present.
double presentNs()
{
    return bench::medianNs(kBlock, [] {
        drawScreen();
        ovg_copy_temp();
        ovg_swap_buffer();
    });
}

// A pop-up over the saved screen: read-back, veil pass, upload and three
// presentations. Drawing the pop-up is the request's work, not the FadeIn's.
double fadeInNs()
{
    std::vector<double> t(kBlock);
    for (double& v : t) {
        drawPopUp();
        const auto t0 = bench::Clock::now();
        ovg_fadein_init();
        ovg_fade_exec(0);
        v = bench::nsSince(t0);
    }
    return bench::spreadOf(t).median;
}

double threadCpuNs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The clock screen's per-second redraw as Vellum receives it: the date and
// the prompt line as texts, the digits, colon and message frame as images,
// then Copy, Flash and Past. Measured as this thread's CPU time.
double clockRedrawCpuNs()
{
    static int second = 0;
    float rgbaDate[4] = {1, 1, 1, 1};
    float rgbaInfo[4] = {132 / 255.0f, 27 / 255.0f, 74 / 255.0f, 1};
    char date[] = "2026年12月17日(木)";
    char info[] = "カードをタッチしてください";
    std::vector<double> t(kBlock);
    for (double& v : t) {
        const double t0 = threadCpuNs();
        for (int i = 0; i < 5; ++i)
            drawButton(60 + i * 130, 150 + (second + i) % 3);
        float ox = 0, oy = 0;
        gui_text(40, 40, rgbaDate, date, 18, 0, &ox, &oy);
        gui_text(150, 400, rgbaInfo, info, 18, 0, &ox, &oy);
        ovg_copy_temp();
        ovg_swap_buffer();
        ovg_past_temp();
        v = threadCpuNs() - t0;
        ++second;
    }
    return bench::spreadOf(t).median;
}

// The saved screen the FadeIn and the clock redraw start from.
void savedScreen()
{
    drawScreen();
    ovg_copy_temp();
}

} // namespace

int main(int argc, char** argv)
{
    // A root of its own with a frame-buffer file.
    QTemporaryDir root;
    if (!root.isValid() || mkdir((root.path() + "/dev").toLocal8Bit().constData(), 0755) != 0)
        return 1;
    const QByteArray fb = (root.path() + "/dev/fb0").toLocal8Bit();
    const int fd = open(fb.constData(), O_CREAT | O_RDWR, 0644);
    if (fd < 0 || ftruncate(fd, kScreenBytes) != 0)
        return 1;
    close(fd);
    setenv("HX_ROOT", root.path().toLocal8Bit().constData(), 1);
    hxFbSetFramePeriodUs(0);
    if (init_ovg() != 0)
        return 1;
    // The installed font, copied below the root.
    if (mkdir((root.path() + "/Font").toLocal8Bit().constData(), 0755) != 0
        || !QFile::copy(QStringLiteral(HX_BENCH_FONT), root.path() + "/Font/ipag.ttf"))
        return 1;
    std::strcpy(vellumState().argvFontPath, "/Font/ipag.ttf");
    if (font_init() != 0)
        return 1;

    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 301;
    using bench::Ratio;
    // One untimed round first: caches, the font's glyphs and the kept coverage.
    memcpyFloorNs();
    presentNs();
    savedScreen();
    fadeInNs();
    clockRedrawCpuNs();
    auto us = [](double ns) { return ns / 1000; };
    const bench::Pairs present = bench::alternate(pairs, Ratio::TimesFloor,
        [&] { return us(memcpyFloorNs()); }, [&] { return us(presentNs()); });
    savedScreen();
    const bench::Pairs fade = bench::alternate(pairs, Ratio::TimesFloor,
        [&] { return us(memcpyFloorNs()); }, [&] { return us(fadeInNs()); });
    savedScreen();
    const bench::Pairs clock = bench::alternate(pairs, Ratio::TimesFloor,
        [&] { return us(memcpyFloorNs()); }, [&] { return us(clockRedrawCpuNs()); });

    bench::printPairs("a full-screen present at most 10x a memcpy of one frame",
        "full-screen present", "floor: memcpy of a frame", "us", present,
        Ratio::TimesFloor, 10);
    bench::printPairs("FadeIn at most 20x a memcpy of one frame", "FadeIn, no vsync",
        "floor: memcpy of a frame", "us", fade, Ratio::TimesFloor, 20);
    // The clock redraw's goal is its own time; its ratio is shown for comparing machines.
    const bench::Spread cpu = bench::spreadOf(clock.subject);
    std::printf("goal: Vellum's CPU for a clock redraw at most 1000 us\n");
    bench::printSpreadHeader();
    bench::printSpread("clock redraw, CPU", cpu, "us");
    bench::printSpread("floor: memcpy of a frame", bench::spreadOf(clock.floor), "us");
    bench::printSpread("ratio, pair by pair", bench::spreadOf(clock.ratio), "x");
    std::printf("  median %.1f us over %zu pairs: %s the goal of 1000 us\n", cpu.median,
        clock.size(), cpu.median <= 1000 ? "meets" : "DOES NOT meet");
    return 0;
}
