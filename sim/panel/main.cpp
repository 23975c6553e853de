// hx_panel DEVICE_FILE SNAPSHOT.png [--headless] [--mode MODE]
//
// The terminal's screen and touch panel on a desktop. Opens the touch panel's
// pseudo-terminal and writes its device path into DEVICE_FILE, for the GUI
// server's TSLIB_TSDEVICE. With a display, a window shows the frame-buffer file
// $HX_ROOT/dev/fb0 live and the mouse plays the finger: a held button is a
// finger resting on the panel. Headless, or when no window can be opened, the
// screen is saved as SNAPSHOT.png every two seconds instead. The window's
// title names the operating mode (MODE, as the run was started) and the
// platform root, so that two runs on one display can be told apart.
// Runs until closed, or ended by SIGINT or SIGTERM.
//
// The buzzer: the panel reads the buzzer's I2C device $HX_ROOT/dev/i2c-0 (a
// FIFO, made by the run) and records each beep in $HX_ROOT/sim/calls.log as
// "buzzer beep <volume>". With a window, the desktop's sound plays the beeps
// and the sound files that the sound players are asked for (their calls in
// sim/calls.log), at the mixer's volume.
//
// In the window, keys present the demo employees' identifications (the demo
// data of the root, sim/demo.json) to the simulated devices:
//   1 to 9         the IC card of employee 1 to 9, touched to the reader
//   Shift+1 to 9   the magnetic card of employee 1 to 9, swiped
//   F1 to F9       the finger of employee 1 to 9, two seconds on the sensor
//   M              the IC master card, touched
//   0              the card leaves the reader and the finger the sensor

#include "BuzzerDevice.h"
#include "DemoData.h"
#include "HxRoot.h"
#include "PanelAudio.h"
#include "Presenter.h"
#include "SoundCalls.h"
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
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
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
// A finger from a function key rests this long, as `present finger` leaves it.
constexpr Uint32 kFingerRestMs = 2000;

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

// The frame buffer file, mapped for reading once it is there and long enough:
// looking for a change is then a compare in memory, with no copy of the whole
// screen through a file read at every refresh.
class FrameSource
{
public:
    explicit FrameSource(QByteArray path) : m_path(std::move(path)) { }
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;
    ~FrameSource()
    {
        if (m_frame)
            munmap(const_cast<uint8_t*>(m_frame), kFrameBytes);
    }

    // The current screen, or null while the file is missing or short.
    const uint8_t* frame()
    {
        if (!m_frame) {
            const int fd = open(m_path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return nullptr;
            struct stat st;
            if (fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kFrameBytes)) {
                void* m = mmap(nullptr, kFrameBytes, PROT_READ, MAP_SHARED, fd, 0);
                if (m != MAP_FAILED)
                    m_frame = static_cast<const uint8_t*>(m);
            }
            close(fd);
        }
        return m_frame;
    }

private:
    QByteArray m_path;
    const uint8_t* m_frame = nullptr;
};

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

// The demo employees' identifications on the keys. Each key reaches its
// simulated device at once; what happened is printed on the console.
class DemoKeys
{
public:
    void keyDown(const SDL_KeyboardEvent& key)
    {
        if (key.repeat)
            return;
        const SDL_Scancode code = key.keysym.scancode;
        if (code == SDL_SCANCODE_0) {
            removeAll();
        } else if (code == SDL_SCANCODE_M) {
            masterCard();
        } else if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
            const int n = int(code - SDL_SCANCODE_1) + 1;
            if (key.keysym.mod & KMOD_SHIFT)
                swipe(n);
            else
                card(n);
        } else if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F9) {
            finger(int(code - SDL_SCANCODE_F1) + 1);
        }
    }

    // Lifts a resting finger once its time is up.
    void tick(Uint32 now)
    {
        if (m_fingerDown && int(now - m_fingerSince) >= int(kFingerRestMs)) {
            m_fingerDown = false;
            report(m_presenter.liftFinger(), QStringLiteral("finger lifted"));
        }
    }
    bool fingerDown() const { return m_fingerDown; }

private:
    const DemoEmployee* employee(int n)
    {
        QString why;
        if (!m_demo.load(DemoData::pathIn(HxRoot::root()), &why)) {
            std::fprintf(stderr, "hx_panel: no demo data: %s\n", qPrintable(why));
            return nullptr;
        }
        const DemoEmployee* e = m_demo.find(QString::number(n));
        if (!e)
            std::fprintf(stderr, "hx_panel: the demo data has no employee %d\n", n);
        return e;
    }
    static QString who(const DemoEmployee& e)
    {
        return QStringLiteral("%1 (%2)").arg(e.name).arg(e.id);
    }

    void report(bool ok, const QString& done)
    {
        if (ok)
            std::printf("hx_panel: %s\n", qPrintable(done));
        else
            std::fprintf(stderr, "hx_panel: %s\n", qPrintable(m_presenter.error()));
    }

    void card(int n)
    {
        if (const DemoEmployee* e = employee(n))
            report(m_presenter.touchCard(e->idm, m_demo.pmm(), false),
                QStringLiteral("IC card of %1 touched").arg(who(*e)));
    }
    void masterCard()
    {
        QString why;
        if (!m_demo.load(DemoData::pathIn(HxRoot::root()), &why)) {
            std::fprintf(stderr, "hx_panel: no demo data: %s\n", qPrintable(why));
            return;
        }
        report(m_presenter.touchCard(m_demo.masterCardIdm(), m_demo.pmm(), false),
            QStringLiteral("IC master card touched"));
    }
    void swipe(int n)
    {
        if (const DemoEmployee* e = employee(n))
            report(m_presenter.swipe(e->track, false),
                QStringLiteral("magnetic card of %1 swiped").arg(who(*e)));
    }
    void finger(int n)
    {
        if (m_fingerDown) {
            std::fprintf(stderr, "hx_panel: a finger is still on the sensor\n");
            return;
        }
        const DemoEmployee* e = employee(n);
        if (!e)
            return;
        m_fingerDown = m_presenter.placeFinger(e->fingerSeed);
        m_fingerSince = SDL_GetTicks();
        report(m_fingerDown, QStringLiteral("finger of %1 on the sensor").arg(who(*e)));
    }
    void removeAll()
    {
        m_fingerDown = false;
        report(m_presenter.removeCard(), QStringLiteral("card removed"));
        report(m_presenter.liftFinger(), QStringLiteral("finger lifted"));
    }

    DemoData m_demo;
    Presenter m_presenter{HxRoot::root()};
    bool m_fingerDown = false;
    Uint32 m_fingerSince = 0;
};

// What the sound players were asked for, played through the desktop.
class SoundFollower
{
public:
    explicit SoundFollower(PanelAudio& audio)
        : m_audio(audio)
        , m_calls(hxPath(QStringLiteral("/sim/calls.log")))
    {
    }
    void tick()
    {
        for (const QString& line : m_calls.newLines()) {
            const SoundCall call = parseSoundCall(line);
            switch (call.kind) {
            case SoundCall::Play:
                if (!m_audio.play(soundFileOf(HxRoot::root(), call.path)))
                    std::fprintf(stderr, "hx_panel: cannot play %s\n", m_audio.error().c_str());
                break;
            case SoundCall::Stop:
                m_audio.stop();
                break;
            case SoundCall::Volume:
                m_audio.setMixer(call.volume);
                break;
            case SoundCall::None:
                break;
            }
        }
    }

private:
    PanelAudio& m_audio;
    LogFollower m_calls;
};

int runWindow(
    SDL_Window* window, const QByteArray& fb, TouchkitPanel& panel, PanelAudio& audio, SoundFollower& sounds)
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
    // idle terminal costs a compare with the mapped frame buffer per refresh.
    std::vector<uint8_t> shown(kFrameBytes, 0);
    FrameSource source(fb);
    bool redraw = true;
    Finger finger;
    DemoKeys keys;
    while (!g_stop) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT)
                g_stop = true;
            else if (e.type == SDL_WINDOWEVENT)
                redraw = true;
            else if (e.type == SDL_KEYDOWN)
                keys.keyDown(e.key);
            else
                handleMouse(e, panel, finger);
        }
        const Uint32 now = SDL_GetTicks();
        keys.tick(now);
        if (audio.isOpen())
            sounds.tick();
        if (finger.down && now - finger.lastReport >= kRestingReportMs) {
            panel.press(finger.x, finger.y);
            finger.lastReport = now;
        }
        const uint8_t* frame = source.frame();
        if (frame && std::memcmp(frame, shown.data(), kFrameBytes) != 0) {
            std::memcpy(shown.data(), frame, kFrameBytes);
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
    bool headless = false;
    std::string mode = "Basic";
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            headless = true;
        else if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc)
            mode = argv[++i];
        else
            files.push_back(argv[i]);
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: %s DEVICE_FILE SNAPSHOT.png [--headless] [--mode MODE]\n",
            argv[0]);
        return 2;
    }
    const char* deviceFile = files[0];
    const char* snapshot = files[1];
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);

    TouchkitPanel panel;
    if (!panel.ok()) {
        std::perror("hx_panel: touch panel");
        return 1;
    }
    if (!writeDeviceFile(deviceFile, panel.devicePath())) {
        std::fprintf(stderr, "hx_panel: cannot write %s\n", deviceFile);
        return 1;
    }
    const QByteArray fb = hxPath(QStringLiteral("/dev/fb0")).toLocal8Bit();
    const std::string callsLog = hxPath(QStringLiteral("/sim/calls.log")).toStdString();
    const std::string buzzerPath = hxPath(QStringLiteral("/dev/i2c-0")).toStdString();
    if (headless) {
        BuzzerDevice buzzer(buzzerPath, callsLog);
        if (!buzzer.start())
            std::fprintf(stderr, "hx_panel: no buzzer: %s\n", buzzer.error().c_str());
        return runHeadless(fb, snapshot);
    }

    // Our own handlers stay: SDL would turn the signals into a quit event anyway.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_Window* window = nullptr;
    const std::string title = "HalvernX terminal, " + mode + " mode, root "
        + HxRoot::root().toStdString()
        + " - keys 1-9 card, Shift+1-9 swipe, F1-F9 finger, M master card, 0 remove";
    if (openDisplay())
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
            kWidth, kHeight, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "hx_panel: no window (%s)\n", SDL_GetError());
        SDL_Quit();
        BuzzerDevice buzzer(buzzerPath, callsLog);
        if (!buzzer.start())
            std::fprintf(stderr, "hx_panel: no buzzer: %s\n", buzzer.error().c_str());
        return runHeadless(fb, snapshot);
    }
    int rc = 0;
    {
        PanelAudio audio;
        // Followed from before the sound is announced: a sound asked for
        // while the window is still being set up plays too.
        SoundFollower sounds(audio);
        if (audio.open())
            std::printf("hx_panel: the buzzer and the speaker play through %s\n",
                audio.driver().c_str());
        else
            std::fprintf(stderr, "hx_panel: no sound (%s); beeps are still recorded\n",
                audio.error().c_str());
        // The buzzer's thread hands beeps to the sound: it stops first.
        BuzzerDevice buzzer(buzzerPath, callsLog, [&audio](int volume) { audio.beep(volume); });
        if (!buzzer.start())
            std::fprintf(stderr, "hx_panel: no buzzer: %s\n", buzzer.error().c_str());
        rc = runWindow(window, fb, panel, audio, sounds);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return rc;
}
