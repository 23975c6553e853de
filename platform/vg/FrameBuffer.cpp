/*
 * Passes frame buffer queries to the device through ioctl and falls back to simulated answers when
 * that fails on a plain file. The screen query then reports a fixed RGB565 layout, and the vsync
 * wait sleeps until the next tick of a clock whose period can be set. A separate helper turns a
 * raw RGB565 dump into a PNG.
 */
#include "hx_fb.h"

#include "VgPixels.h"

#include <cairo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace
{

std::atomic<unsigned> g_framePeriodUs{16667};

bool isPlainFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

extern "C" {

int hxFbGetVarScreenInfo(int fd, struct fb_var_screeninfo* info)
{
    if (!info) {
        errno = EINVAL;
        return -1;
    }
    if (ioctl(fd, FBIOGET_VSCREENINFO, info) == 0)
        return 0;
    // The fstat in isPlainFile may overwrite errno, so the ioctl's error is saved and restored for
    // the caller.
    const int err = errno;
    if (!isPlainFile(fd)) {
        errno = err;
        return -1;
    }
    // The frame buffer of a development machine: 800 x 480 RGB565.
    *info = fb_var_screeninfo{};
    info->xres = info->xres_virtual = HX_FB_WIDTH;
    info->yres = info->yres_virtual = HX_FB_HEIGHT;
    info->bits_per_pixel = HX_FB_BPP;
    info->red = {11, 5, 0};
    info->green = {5, 6, 0};
    info->blue = {0, 5, 0};
    return 0;
}

int hxFbWaitVsync(int fd)
{
    if (ioctl(fd, HX_FB_WAIT_VSYNC, 0) == 0)
        return 0;
    const int err = errno;
    if (!isPlainFile(fd)) {
        errno = err;
        return -1;
    }
    const unsigned long long period = g_framePeriodUs.load() * 1000ull;
    // A period of 0 turns the wait off; returning here also keeps the division below from dividing
    // by zero.
    if (period == 0)
        return 0;
    // The next boundary of a steady frame clock, as a display's refresh would be.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long long ns
        = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + now.tv_nsec;
    // With a period of 16667000 ns and a clock at 50000000, ns / period is 2 and next is 50001000.
    // A clock exactly on a boundary waits one full period.
    const unsigned long long next = (ns / period + 1) * period;
    timespec at{static_cast<time_t>(next / 1000000000ull), static_cast<long>(next % 1000000000ull)};
    // The deadline is absolute, so resuming after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) { }
    return 0;
}

void hxFbSetFramePeriodUs(unsigned periodUs)
{
    g_framePeriodUs = periodUs;
}

unsigned hxFbFramePeriodUs(void)
{
    return g_framePeriodUs.load();
}

int hxFbToPng(const char* fbPath, const char* pngPath, int width, int height)
{
    if (!fbPath || !pngPath || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return -1;
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint16_t> fb(pixels);
    FILE* f = std::fopen(fbPath, "rb");
    if (!f)
        return -1;
    const size_t got = std::fread(fb.data(), 2, pixels, f);
    std::fclose(f);
    // A file shorter than the picture is refused, while extra bytes are ignored: 800 x 480 needs
    // 384000 pixels, or 768000 bytes.
    if (got != pixels)
        return -1;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return -1;
    }
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            uint8_t r, g, b;
            hxvg::rgb565ToRgb8(fb[static_cast<size_t>(y) * width + x], &r, &g, &b);
            row[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        }
    }
    // Cairo has to be told that the pixels were changed directly before it reads the surface
    // again.
    cairo_surface_mark_dirty(s);
    const cairo_status_t st = cairo_surface_write_to_png(s, pngPath);
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS ? 0 : -1;
}

} // extern "C"
