#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>

// Compares a picture the test drew (a PNG of the frame buffer) with the
// checked-in reference golden/<name>.png. A pixel differs when a channel is off
// by more than `channelTolerance`; `allowed(inked)` says how many may differ,
// given the number of pixels that are not plain background in either picture.
// On failure the difference image (red over a dimmed copy) and the picture
// drawn are left in the build's golden-out folder. With HX_UPDATE_GOLDEN set
// the drawn picture becomes the new reference and the test is skipped.
// Returns the inked count, for tests that check the scene was really drawn.
inline long compareWithGolden(const QString& actualPng, const QString& name, int width, int height,
    int channelTolerance, const std::function<long(long inked)>& allowed,
    uint32_t background = 0xFFFFFF)
{
    const QString reference = QStringLiteral(HX_GOLDEN_DIR "/") + name + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("HX_UPDATE_GOLDEN")) {
        QFile::remove(reference);
        EXPECT_TRUE(QFile::copy(actualPng, reference));
        [&] { GTEST_SKIP() << "reference picture written: " << reference.toStdString(); }();
        return -1;
    }
    auto load = [](const QString& path) {
        return cairo_image_surface_create_from_png(path.toLocal8Bit().constData());
    };
    auto at = [](cairo_surface_t* s, int x, int y) {
        const unsigned char* d = cairo_image_surface_get_data(s);
        return reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x]
            & 0xFFFFFFu;
    };
    auto distance = [](uint32_t a, uint32_t b) {
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
        return worst;
    };

    cairo_surface_t* want = load(reference);
    cairo_surface_t* got = load(actualPng);
    long inked = -1;
    if (cairo_surface_status(want) != CAIRO_STATUS_SUCCESS
        || cairo_surface_status(got) != CAIRO_STATUS_SUCCESS
        || cairo_image_surface_get_width(want) != width
        || cairo_image_surface_get_height(want) != height
        || cairo_image_surface_get_width(got) != width
        || cairo_image_surface_get_height(got) != height) {
        ADD_FAILURE() << "cannot compare " << actualPng.toStdString() << " with "
                      << reference.toStdString();
    } else {
        cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        auto* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(diff));
        const int outStride = cairo_image_surface_get_stride(diff) / 4;
        long differing = 0;
        inked = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t a = at(want, x, y);
                const uint32_t b = at(got, x, y);
                if (a != background || b != background)
                    ++inked;
                const int d = distance(a, b);
                if (d > channelTolerance) {
                    ++differing;
                    out[y * outStride + x] = 0xFF000000u | uint32_t(128 + d / 2) << 16;
                } else {
                    const uint32_t grey
                        = (((b >> 16) & 255) + ((b >> 8) & 255) + (b & 255)) / 9 + 170;
                    out[y * outStride + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
                }
            }
        cairo_surface_mark_dirty(diff);
        const long limit = allowed(inked);
        if (differing > limit) {
            const QString outDir = QStringLiteral(HX_GOLDEN_OUT_DIR);
            QDir().mkpath(outDir);
            const QString diffPng = outDir + QLatin1Char('/') + name + QStringLiteral("-diff.png");
            const QString copy = outDir + QLatin1Char('/') + name + QStringLiteral("-actual.png");
            cairo_surface_write_to_png(diff, diffPng.toLocal8Bit().constData());
            QFile::remove(copy);
            QFile::copy(actualPng, copy);
            ADD_FAILURE() << differing << " pixels differ from " << reference.toStdString()
                          << " (at most " << limit
                          << " may); difference image: " << diffPng.toStdString();
        }
        cairo_surface_destroy(diff);
    }
    cairo_surface_destroy(got);
    cairo_surface_destroy(want);
    return inked;
}
