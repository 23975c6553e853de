// hx_panel DEVICE_FILE SNAPSHOT.png [--headless]
//
// The terminal's screen and touch panel on a desktop. Opens the touch panel's
// pseudo-terminal and writes its device path into DEVICE_FILE, for the GUI
// server's TSLIB_TSDEVICE. With a display, a window shows the frame-buffer file
// $HX_ROOT/dev/fb0 live and the mouse plays the finger: a held button is a
// finger resting on the panel. Headless, or when no window can be opened, the
// screen is saved as SNAPSHOT.png every two seconds instead.
// Runs until closed, or ended by SIGINT or SIGTERM.

#include "HxRoot.h"
#include "TouchkitPanel.h"
#include "hx_fb.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kWidth = HX_FB_WIDTH;
constexpr int kHeight = HX_FB_HEIGHT;
constexpr int kFrameBytes = kWidth * kHeight * 2;
// How often the window reads the frame buffer, and how often a resting finger
// is reported (a controller keeps reporting it while touched).
constexpr Uint32 kRefreshMs = 30;
constexpr Uint32 kRestingReportMs = 10;
constexpr unsigned kSnapshotSeconds = 2;

std::atomic<bool> g_stop{false};

void onStopSignal(int)
{
    g_stop = true;
}

bool writeDeviceFile(const char* file, const QString& device)
{
    QSaveFile out(QFile::decodeName(file));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(device.toLocal8Bit() + '\n');
    return out.commit();
}

// The whole frame buffer, or false while it is missing or short.
bool readFrame(const QByteArray& path, std::vector<uint8_t>& pixels)
{
    FILE* f = std::fopen(path.constData(), "rb");
    if (!f)
        return false;
    pixels.resize(kFrameBytes);
    const size_t n = std::fread(pixels.data(), 1, pixels.size(), f);
    std::fclose(f);
    return n == pixels.size();
}

int runHeadless(const QByteArray& fb, const char* snapshot)
{
    std::printf(
        "hx_panel: no window; the screen is saved to %s every %u s\n", snapshot, kSnapshotSeconds);
    std::fflush(stdout);
    bool failing = false;
    while (!g_stop) {
        // Written beside the snapshot and renamed, so a viewer never sees half a picture.
        const QByteArray part = QByteArray(snapshot) + ".part";
        const bool ok = hxFbToPng(fb.constData(), part.constData(), kWidth, kHeight) == 0
            && std::rename(part.constData(), snapshot) == 0;
        if (!ok && !failing)
            std::fprintf(stderr, "hx_panel: cannot save %s from %s\n", snapshot, fb.constData());
        failing = !ok;
        for (unsigned i = 0; i < kSnapshotSeconds * 10 && !g_stop; ++i)
            usleep(100000);
    }
    return 0;
}

struct Finger {
    bool down = false;
    int x = 0;
    int y = 0;
    Uint32 lastReport = 0;
};

void clampToScreen(int& x, int& y)
{
    x = std::clamp(x, 0, kWidth - 1);
    y = std::clamp(y, 0, kHeight - 1);
}

void handleMouse(const SDL_Event& e, TouchkitPanel& panel, Finger& finger)
{
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT)
            return;
        finger.down = true;
        finger.x = e.button.x;
        finger.y = e.button.y;
        clampToScreen(finger.x, finger.y);
        panel.press(finger.x, finger.y);
        finger.lastReport = SDL_GetTicks();
        return;
    case SDL_MOUSEMOTION:
        if (!finger.down)
            return;
        finger.x = e.motion.x;
        finger.y = e.motion.y;
        clampToScreen(finger.x, finger.y);
        panel.press(finger.x, finger.y);
        finger.lastReport = SDL_GetTicks();
        return;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || !finger.down)
            return;
        finger.down = false;
        finger.x = e.button.x;
        finger.y = e.button.y;
        clampToScreen(finger.x, finger.y);
        panel.release(finger.x, finger.y);
        return;
    default:
        return;
    }
}

int runWindow(SDL_Window* window, const QByteArray& fb, TouchkitPanel& panel)
{
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                               SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                                    : nullptr;
    if (!texture) {
        std::fprintf(stderr, "hx_panel: %s\n", SDL_GetError());
        return 1;
    }
    // Mouse positions arrive in screen pixels whatever the window's size.
    SDL_RenderSetLogicalSize(renderer, kWidth, kHeight);

    // The frame shown, and the one just read: the window is drawn again only
    // when the screen changed or the window needs it (exposed, resized), so an
    // idle terminal costs a file read and a compare per refresh.
    std::vector<uint8_t> shown(kFrameBytes, 0);
    std::vector<uint8_t> pixels(kFrameBytes, 0);
    bool redraw = true;
    Finger finger;
    while (!g_stop) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                g_stop = true;
            else if (e.type == SDL_WINDOWEVENT)
                redraw = true;
            else
                handleMouse(e, panel, finger);
        }
        const Uint32 now = SDL_GetTicks();
        if (finger.down && now - finger.lastReport >= kRestingReportMs) {
            panel.press(finger.x, finger.y);
            finger.lastReport = now;
        }
        if (readFrame(fb, pixels) && pixels != shown) {
            shown.swap(pixels);
            SDL_UpdateTexture(texture, nullptr, shown.data(), kWidth * 2);
            redraw = true;
        }
        if (redraw) {
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            redraw = false;
        }
        // Short waits while a finger rests, so its reports keep their pace.
        SDL_WaitEventTimeout(nullptr, int(finger.down ? kRestingReportMs : kRefreshMs));
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    return 0;
}

// A real display only: left to itself SDL settles for its off-screen driver
// when the named display cannot be reached, and the window would show nobody
// anything. Says which display failed.
bool openDisplay()
{
    if (SDL_Init(0) != 0)
        return false;
    const struct {
        const char* variable;
        const char* driver;
    } displays[] = {{"WAYLAND_DISPLAY", "wayland"}, {"DISPLAY", "x11"}};
    for (const auto& d : displays) {
        const char* value = std::getenv(d.variable);
        if (!value || !*value)
            continue;
        if (SDL_VideoInit(d.driver) == 0)
            return true;
        std::fprintf(stderr, "hx_panel: display %s=%s is not usable (%s)\n", d.variable, value,
            SDL_GetError());
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const bool headless = argc == 4 && std::strcmp(argv[3], "--headless") == 0;
    if (argc != 3 && !headless) {
        std::fprintf(stderr, "usage: %s DEVICE_FILE SNAPSHOT.png [--headless]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    TouchkitPanel panel;
    if (!panel.ok()) {
        std::perror("hx_panel: touch panel");
        return 1;
    }
    if (!writeDeviceFile(argv[1], panel.devicePath())) {
        std::fprintf(stderr, "hx_panel: cannot write %s\n", argv[1]);
        return 1;
    }
    const QByteArray fb = hxPath(QStringLiteral("/dev/fb0")).toLocal8Bit();
    if (headless)
        return runHeadless(fb, argv[2]);

    // Our own handlers stay: SDL would turn the signals into a quit event anyway.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_Window* window = nullptr;
    if (openDisplay())
        window = SDL_CreateWindow("HalvernX terminal", SDL_WINDOWPOS_UNDEFINED,
            SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "hx_panel: no window (%s)\n", SDL_GetError());
        SDL_Quit();
        return runHeadless(fb, argv[2]);
    }
    const int rc = runWindow(window, fb, panel);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return rc;
}
