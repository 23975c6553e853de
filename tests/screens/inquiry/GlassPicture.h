/*
 * Turns the framebuffer of a running Vellum into a PNG and holds it against a stored reference.
 * expectGlassLike() grabs repeatedly until differingPixels() is within allowedDiff(), or until the
 * picture settles in update mode, and then hands the last grab to compareWithGolden() for the
 * verdict.
 */
#pragma once
// The real Vellum's glass against the inquiry screens' reference pictures.

#include "GoldenPicture.h"
#include "VellumProgram.h"
#include "hx_fb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <cairo.h>
#include <cstdint>
#include <cstdlib>

namespace inquiry
{

constexpr int W = 800;
constexpr int H = 480;

inline long allowedDiff(long)
{
    // Half a percent of the glass: 0.005 * 800 * 480 = 1920 pixels. The argument is ignored; it is
    // there for the callback that compareWithGolden() takes.
    return long(0.005 * W * H);
}

inline QString grab(VellumProgram& vellum, const QString& name)
{
    const QString png = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(name));
    EXPECT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    // The path is returned even when the conversion failed; the failure is recorded above without
    // stopping the test.
    return png;
}

// Pixels of the glass that differ from a reference by more than 16 in a channel.
inline long differingPixels(const QString& png, const QString& name)
{
    const QString reference = QStringLiteral(HX_GOLDEN_DIR "/") + name + QStringLiteral(".png");
    cairo_surface_t* a = cairo_image_surface_create_from_png(png.toLocal8Bit().constData());
    cairo_surface_t* b = cairo_image_surface_create_from_png(reference.toLocal8Bit().constData());
    // -1 means no comparison was possible, because a picture did not load or is not 800 wide.
    long n = -1;
    if (cairo_surface_status(a) == CAIRO_STATUS_SUCCESS
        && cairo_surface_status(b) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(a) == W
        && cairo_image_surface_get_width(b) == W) {
        n = 0;
        for (int y = 0; y < H; ++y) {
            // Rows are found by stride, since cairo may pad them.
            const auto* ra = reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
            const auto* rb = reinterpret_cast<const uint32_t*>(
                cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
            for (int x = 0; x < W; ++x)
                for (int shift : {0, 8, 16})
                    if (std::abs(int((ra[x] >> shift) & 255) - int((rb[x] >> shift) & 255)) > 16) {
                        ++n;
                        // Leaves the channel loop, so a pixel counts once however many channels
                        // differ.
                        break;
                    }
        }
    }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return n;
}

// Waits until the glass shows the reference picture, then compares for the
// record. With HX_UPDATE_GOLDEN set the glass becomes the reference once it
// has stopped changing.
inline void expectGlassLike(VellumProgram& vellum, const QString& name)
{
    QString png;
    if (qEnvironmentVariableIsSet("HX_UPDATE_GOLDEN")) {
        QByteArray previous;
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                png = grab(vellum, name);
                QFile f(png);
                const QByteArray now = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                // Two grabs in a row must match, and not before two seconds have passed.
                const bool same = now == previous;
                previous = now;
                return same && t.elapsed() > 2000;
            },
            20000));
    } else {
        (void)QTest::qWaitFor(
            [&] {
                png = grab(vellum, name);
                const long n = differingPixels(png, name);
                // The test for -1 is needed, as -1 would otherwise count as within the limit.
                return n >= 0 && n <= allowedDiff(0);
            },
            20000);
    }
    compareWithGolden(png, name, W, H, 16, allowedDiff);
}

} // namespace inquiry
