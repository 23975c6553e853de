/*
 * Makes windows that are rectangles on a 16-bit frame buffer and copies their back buffers into
 * it. hxCreateNativeWindow opens the frame buffer, reads its layout and maps it if it can; present
 * then copies through the mapping or, without one, writes at file offsets. The set of live windows
 * tells valid handles from stale ones, which lets the EGL side notice that a surface's window is
 * gone.
 */
#include "NativeWindow.h"
#include "hx_fb.h"

#include "HxRoot.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

namespace hxvg
{

namespace
{
std::set<const HxNativeWindow*>& windows()
{
    static std::set<const HxNativeWindow*> w;
    return w;
}

// pwrite may write less than asked, so the loop advances by k until n reaches 0. A result of 0
// counts as failure, as the loop might otherwise never end.
bool writeAll(int fd, const void* data, size_t n, off_t at)
{
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t k = pwrite(fd, p, n, at);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<size_t>(k);
        at += k;
    }
    return true;
}
} // namespace

HxNativeDisplay* defaultNativeDisplay()
{
    static HxNativeDisplay d;
    return &d;
}

bool isNativeDisplay(const HxNativeDisplay* d)
{
    return d == defaultNativeDisplay();
}

bool isNativeWindow(const HxNativeWindow* w)
{
    return windows().count(w) != 0;
}

bool present(const HxNativeWindow& w, Surface& back)
{
    back.settle();
    if (back.shown)
        return true;
    // Completes pending Cairo drawing before the pixels are read directly.
    cairo_surface_flush(back.cairo);
    // Clips the window to the screen. With x = -10 and a back buffer 100 wide on an 800 wide
    // screen, x0 is 0 and x1 is 90, and copying starts at source column x0 - w.x = 10.
    const int x0 = std::max(w.x, 0), x1 = std::min(w.x + back.width, w.fbWidth);
    const int y0 = std::max(w.y, 0), y1 = std::min(w.y + back.height, w.fbHeight);
    // A window wholly off the screen counts as success, but shown stays false because nothing was
    // copied.
    if (x0 >= x1 || y0 >= y1)
        return true;
    const size_t fbStride = static_cast<size_t>(w.fbWidth) * 2;
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * 2;
    const bool wholeRows = x0 == 0 && x1 == w.fbWidth && x1 - w.x == back.width;
    if (w.mapped) {
        auto* fb = reinterpret_cast<unsigned char*>(w.mapped);
        if (wholeRows) {
            std::memcpy(fb + y0 * fbStride, back.deviceRow(y0 - w.y),
                static_cast<size_t>(y1 - y0) * fbStride);
        } else {
            for (int row = y0; row < y1; ++row)
                std::memcpy(fb + row * fbStride + static_cast<size_t>(x0) * 2,
                    back.deviceRow(row - w.y) + (x0 - w.x), rowBytes);
        }
        back.shown = true;
        return true;
    }
    if (wholeRows) {
        back.shown = writeAll(w.fd, back.deviceRow(y0 - w.y),
            static_cast<size_t>(y1 - y0) * fbStride, static_cast<off_t>(y0 * fbStride));
        return back.shown;
    }
    // If a row fails, shown is not set, so the next present starts again with the first row.
    for (int row = y0; row < y1; ++row)
        if (!writeAll(w.fd, back.deviceRow(row - w.y) + (x0 - w.x), rowBytes,
                static_cast<off_t>(row * fbStride + static_cast<size_t>(x0) * 2)))
            return false;
    back.shown = true;
    return true;
}

} // namespace hxvg

extern "C" {

EGLNativeDisplayType hxOpenNativeDisplay(void)
{
    return hxvg::defaultNativeDisplay();
}

void hxCloseNativeDisplay(EGLNativeDisplayType) { }

EGLNativeWindowType hxCreateNativeWindow(
    EGLNativeDisplayType display, int x, int y, int width, int height, int depth)
{
    if (!hxvg::isNativeDisplay(display) || depth != 16 || width <= 0 || height <= 0 || width > 4096
        || height > 4096)
        return nullptr;
    const QByteArray path = hxPath(QStringLiteral("/dev/fb0")).toLocal8Bit();
    const int fd = open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    fb_var_screeninfo info{};
    if (hxFbGetVarScreenInfo(fd, &info) != 0 || info.bits_per_pixel != 16) {
        close(fd);
        return nullptr;
    }
    auto w = std::make_unique<HxNativeWindow>();
    w->display = display;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    w->fd = fd;
    // Rows in memory are as long as the virtual width, which may exceed the visible one; xres
    // serves when no virtual width is given.
    w->fbWidth = static_cast<int>(info.xres_virtual ? info.xres_virtual : info.xres);
    w->fbHeight = static_cast<int>(info.yres);
    // Mapped like the frame buffer's memory; a file too short for the screen
    // is written to instead.
    const size_t bytes = static_cast<size_t>(w->fbWidth) * 2 * static_cast<size_t>(w->fbHeight);
    struct stat st;
    // The size test applies to files only, as a character device has no meaningful st_size. An 800
    // x 480 screen needs 768000 bytes.
    if (fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || static_cast<size_t>(st.st_size) >= bytes)) {
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (m != MAP_FAILED) {
            w->mapped = static_cast<uint16_t*>(m);
            w->mappedBytes = bytes;
        }
    }
    hxvg::windows().insert(w.get());
    return w.release();
}

void hxDestroyNativeWindow(EGLNativeWindowType window)
{
    if (!hxvg::isNativeWindow(window))
        return;
    // The handle leaves the set before its memory is freed, so isNativeWindow turns false and a
    // surface still pointing here leaves the window alone.
    hxvg::windows().erase(window);
    if (window->mapped)
        munmap(window->mapped, window->mappedBytes);
    close(window->fd);
    delete window;
}

} // extern "C"
