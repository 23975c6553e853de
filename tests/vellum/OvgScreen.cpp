/*
 * Gives a test its own drawing surface and reads back what was presented from the frame-buffer
 * file under the test root. The constructor resets the global Vellum state before init_ovg fills
 * it, and the destructor releases what that state holds. Since the state is shared, two screens
 * must not exist at once. The free functions at the end convert and compare 565 pixels.
 */
#include "OvgScreen.h"

#include "hx_fb.h"
#include "hx_native_window.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <unistd.h>

OvgScreen::OvgScreen()
{
    // Tests are not paced by a display.
    hxFbSetFramePeriodUs(0);
    resetVellumState();
    m_init = init_ovg();
}

OvgScreen::~OvgScreen()
{
    releaseOvg();
    hxFbSetFramePeriodUs(16667);
}

void releaseOvg()
{
    // This refers to the live state, so the reset has to come last: it would wipe the handles
    // still needed here.
    const OvgPriv& ovg_priv = vellumState().ovg_priv;
    if (ovg_priv.display != EGL_NO_DISPLAY) {
        eglMakeCurrent(ovg_priv.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(ovg_priv.display);
    }
    if (ovg_priv.nativeWindow)
        hxDestroyNativeWindow(ovg_priv.nativeWindow);
    if (ovg_priv.fd >= 0)
        close(ovg_priv.fd);
    resetVellumState();
}

std::vector<uint16_t> OvgScreen::frame() const
{
    std::vector<uint16_t> px(static_cast<size_t>(kOvgScreenWidth) * kOvgScreenHeight);
    QFile f(m_root.path(QStringLiteral("/dev/fb0")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    // A short file gives an empty frame, for which pixel() returns 0.
    if (bytes.size() < static_cast<int>(px.size() * 2))
        return {};
    std::copy_n(reinterpret_cast<const uint16_t*>(bytes.constData()), px.size(), px.begin());
    return px;
}

uint16_t OvgScreen::pixel(int x, int y) const
{
    const std::vector<uint16_t> f = frame();
    return f.empty() ? 0 : f[static_cast<size_t>(y) * kOvgScreenWidth + x];
}

uint16_t rgb565(int r, int g, int b)
{
    // Adding half the divisor rounds to the nearest step: 136 of 255 on a 31-step channel is 16.5
    // and becomes 17.
    auto q = [](int v, int max) { return (v * max * 2 + 255) / 510; };
    return static_cast<uint16_t>(q(r, 31) << 11 | q(g, 63) << 5 | q(b, 31));
}

void rgb8(uint16_t p, int* r, int* g, int* b)
{
    *r = (((p >> 11) & 31) * 255 * 2 + 31) / 62;
    *g = (((p >> 5) & 63) * 255 * 2 + 63) / 126;
    *b = ((p & 31) * 255 * 2 + 31) / 62;
}

int channelDistance(uint16_t a, uint16_t b)
{
    int r1, g1, b1, r2, g2, b2;
    rgb8(a, &r1, &g1, &b1);
    rgb8(b, &r2, &g2, &b2);
    return std::max({std::abs(r1 - r2), std::abs(g1 - g2), std::abs(b1 - b2)});
}
