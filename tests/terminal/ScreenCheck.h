#pragma once

// The frame buffer of a run of the simulated terminal, and the clock
// screen's information line in it.

#include "hx_fb.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace terminal_test
{

struct Region {
    int x, y, w, h;
};

// The information line of the clock screen's first design (the demo data's):
// its frame picture at (29, 188), 523 x 36.
constexpr Region kInfoLine{29, 188, 523, 36};
// Its pictures below the root's application folder: the plain line, and the
// blue one that confirms a stamp.
const QString kInfoLinePlain = QStringLiteral("/HVX/app/Parts/時計/時計1/メッセージ.png");
const QString kInfoLineStamped = QStringLiteral("/HVX/app/Parts/時計/時計1/メッセージ青.png");

constexpr int kFrameBytes = HX_FB_WIDTH * HX_FB_HEIGHT * 2;
// Pictures reach the screen through 16-bit ABGR 4444 cache files and a 565
// frame buffer: each 8-bit channel may be off by what those two roundings
// lose, and no more.
constexpr int kChannelTolerance = 24;

// The whole frame buffer of the root (565 pixels, rows top first), or
// nothing while it is missing or short.
inline QByteArray readFrameBuffer(const QString& root)
{
    QFile fb(root + QStringLiteral("/dev/fb0"));
    if (!fb.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = fb.readAll();
    return bytes.size() == kFrameBytes ? bytes : QByteArray();
}

inline uint16_t pixelAt(const QByteArray& frame, int x, int y)
{
    uint16_t p;
    std::memcpy(&p, frame.constData() + (size_t(y) * HX_FB_WIDTH + size_t(x)) * 2, 2);
    return p;
}

// The region's pixels, to tell one drawing of it from another.
inline QByteArray regionBytes(const QByteArray& frame, const Region& r)
{
    QByteArray out;
    for (int y = r.y; y < r.y + r.h; ++y)
        out += frame.mid((y * HX_FB_WIDTH + r.x) * 2, r.w * 2);
    return out;
}

// The share (0 to 1) of the region's pixels that show the picture `png` (of
// the region's size) at the same place; 0 when the picture cannot be read.
// Text drawn over the picture lowers the share a little.
inline double pictureShare(const QByteArray& frame, const Region& r, const QString& png)
{
    if (frame.size() != kFrameBytes)
        return 0;
    cairo_surface_t* picture
        = cairo_image_surface_create_from_png(QFile::encodeName(png).constData());
    double share = 0;
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS
        && cairo_image_surface_get_width(picture) == r.w
        && cairo_image_surface_get_height(picture) == r.h) {
        cairo_surface_flush(picture);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        long same = 0;
        for (int y = 0; y < r.h; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < r.w; ++x) {
                const uint16_t p = pixelAt(frame, r.x + x, r.y + y);
                const int r5 = p >> 11, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
                const int got[3]
                    = {(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)};
                const int want[3]
                    = {int((row[x] >> 16) & 255), int((row[x] >> 8) & 255), int(row[x] & 255)};
                bool close = true;
                for (int c = 0; c < 3; ++c)
                    close = close && std::abs(got[c] - want[c]) <= kChannelTolerance;
                same += close ? 1 : 0;
            }
        }
        share = double(same) / double(r.w * r.h);
    }
    cairo_surface_destroy(picture);
    return share;
}

// Shows the region `picture`, most of it (the rest is the text on it)?
inline bool shows(const QByteArray& frame, const Region& r, const QString& picture)
{
    return pictureShare(frame, r, picture) >= 0.6;
}

// Saves a frame as a PNG that a person can look at.
inline bool saveFramePng(const QByteArray& frame, const QString& png)
{
    QDir().mkpath(QFileInfo(png).absolutePath());
    const QString raw = png + QStringLiteral(".fb");
    QFile out(raw);
    if (!out.open(QIODevice::WriteOnly) || out.write(frame) != frame.size())
        return false;
    out.close();
    const bool ok = hxFbToPng(QFile::encodeName(raw).constData(),
                        QFile::encodeName(png).constData(), HX_FB_WIDTH, HX_FB_HEIGHT)
        == 0;
    QFile::remove(raw);
    return ok;
}

} // namespace terminal_test
