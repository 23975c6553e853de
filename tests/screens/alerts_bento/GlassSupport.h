#pragma once

// What the end-to-end tests see on the real GUI server's glass: whether a
// picture under ../Parts stands at a place. Vellum takes a request's touch
// areas with its pictures, so a tap waits for them.

#include "VellumProgram.h"

#include <QString>
#include <QTest>
#include <cstdlib>
#include <stb/stb_image.h>
#include <vector>

namespace glass
{

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    uint16_t at565(int x, int y) const
    {
        const unsigned char* p = &rgba[size_t(y * w + x) * 4];
        return uint16_t(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    }
};

inline Picture load(const QString& path)
{
    Picture pic;
    int n = 0;
    unsigned char* data = stbi_load(path.toLocal8Bit().constData(), &pic.w, &pic.h, &n, 4);
    if (data) {
        pic.rgba.assign(data, data + size_t(pic.w * pic.h * 4));
        stbi_image_free(data);
    }
    return pic;
}

// Channels of two 565 pixels within one or two steps.
inline bool near565(uint16_t a, uint16_t b)
{
    auto d = [](int x, int y) { return std::abs(x - y); };
    return d(a >> 11, b >> 11) <= 2 && d((a >> 5) & 63, (b >> 5) & 63) <= 4 && d(a & 31, b & 31) <= 2;
}

// True once the picture (below ../Parts) stands at (x, y), within 10 s.
inline bool onGlass(VellumProgram& vellum, const QString& part, int x, int y)
{
    const Picture pic = load(vellum.root().path(QStringLiteral("/HVX/app/Parts/") + part));
    if (pic.w < 8 || pic.h < 8)
        return false;
    const int probes[][2] = {{2, 2}, {pic.w / 2, pic.h / 2}, {pic.w - 3, pic.h - 3}};
    return QTest::qWaitFor(
        [&] {
            const std::vector<uint16_t> f = vellum.frame();
            for (const auto& p : probes)
                if (!near565(frameAt(f, x + p[0], y + p[1]), pic.at565(p[0], p[1])))
                    return false;
            return true;
        },
        10000);
}

} // namespace glass
