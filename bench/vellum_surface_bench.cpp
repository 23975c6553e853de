// Vellum's drawing surface against the floor of a bare full-screen memcpy
// (768000 bytes), the floor measured again in every run beside the figures.
// Goals: a full-screen present at most 10x the floor, a FadeIn at most 20x,
// and a clock redraw at most 1 ms of Vellum's CPU.
//
// FadeIn is timed without its two vertical-sync waits (the stand-in's frame
// clock is set to 0): they are a fixed pacing of two frame periods by design,
// not work.
//
//   build/bench/hx_vellum_bench [runs]   (7 runs unless given)

#include "GuiText.h"
#include "VellumState.h"
#include "hx_fb.h"
#include "ovg.h"

#include <QFile>
#include <QTemporaryDir>

#include "vellum/BenchSpread.h"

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

using Clock = std::chrono::steady_clock;

constexpr size_t kScreenBytes = 800 * 480 * 2;

std::vector<unsigned char> g_src(kScreenBytes, 0x5A), g_dst(kScreenBytes);

double memcpyOnceNs()
{
    const auto t0 = Clock::now();
    std::memcpy(g_dst.data(), g_src.data(), kScreenBytes);
    asm volatile("" : : "r"(g_dst.data()) : "memory");
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// The median of many copies: the floor the other figures are divided by.
double measureFloorNs()
{
    std::vector<double> t(2000);
    for (double& v : t)
        v = memcpyOnceNs();
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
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

// Iterations a run takes the mean of.
constexpr int kIterations = 1000;

double sinceNs(Clock::time_point t0)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// Clear, one 800 x 480 image, 40 small images, Copy, present.
double presentNs()
{
    double total = 0;
    for (int i = 0; i < kIterations; ++i) {
        const auto t0 = Clock::now();
        drawScreen();
        ovg_copy_temp();
        ovg_swap_buffer();
        total += sinceNs(t0);
    }
    return total / kIterations;
}

// A pop-up over the saved screen: read-back, veil pass, upload and three presentations.
double fadeInNs()
{
    drawScreen();
    ovg_copy_temp();
    double total = 0;
    for (int i = 0; i < kIterations; ++i) {
        drawPopUp(); // not timed: drawing the pop-up is the request's work
        const auto t0 = Clock::now();
        ovg_fadein_init();
        ovg_fade_exec(0);
        total += sinceNs(t0);
    }
    return total / kIterations;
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
    drawScreen();
    ovg_copy_temp();
    float rgbaDate[4] = {1, 1, 1, 1};
    float rgbaInfo[4] = {132 / 255.0f, 27 / 255.0f, 74 / 255.0f, 1};
    char date[] = "2026年12月17日(木)";
    char info[] = "カードをタッチしてください";
    double total = 0;
    for (int second = 0; second < kIterations; ++second) {
        const double t0 = threadCpuNs();
        for (int i = 0; i < 5; ++i)
            drawButton(60 + i * 130, 150 + (second + i) % 3);
        float ox = 0, oy = 0;
        gui_text(40, 40, rgbaDate, date, 18, 0, &ox, &oy);
        gui_text(150, 400, rgbaInfo, info, 18, 0, &ox, &oy);
        ovg_copy_temp();
        ovg_swap_buffer();
        ovg_past_temp();
        total += threadCpuNs() - t0;
    }
    return total / kIterations;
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

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // One untimed round first: caches, the font's glyphs and the kept coverage.
    presentNs();
    fadeInNs();
    clockRedrawCpuNs();
    std::vector<double> floorUs, presentUs, fadeUs, clockUs, presentX, fadeX, clockX;
    for (int r = 0; r < runs; ++r) {
        const double floorNs = measureFloorNs();
        const double p = presentNs(), f = fadeInNs(), c = clockRedrawCpuNs();
        floorUs.push_back(floorNs / 1000);
        presentUs.push_back(p / 1000);
        fadeUs.push_back(f / 1000);
        clockUs.push_back(c / 1000);
        presentX.push_back(p / floorNs);
        fadeX.push_back(f / floorNs);
        clockX.push_back(c / floorNs);
    }
    using benchspread::printFigure;
    printFigure("full-screen present", "a full-screen present at most 10x a memcpy of one frame",
        "us", presentUs, "floor: memcpy of a frame", floorUs, presentX, 10, true);
    printFigure("FadeIn (no vsync)", "FadeIn at most 20x a memcpy of one frame", "us", fadeUs,
        "floor: memcpy of a frame", floorUs, fadeX, 20, true);
    benchspread::printAbsolute("clock redraw, CPU",
        "Vellum's CPU for a clock redraw at most 1000 us", "us", clockUs,
        "floor: memcpy of a frame", floorUs, clockX, 1000);
    return 0;
}
