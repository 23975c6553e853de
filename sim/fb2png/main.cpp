// hx_fb2png OUT.png [FRAMEBUFFER]
// Writes what the screen shows as a PNG: the 800 x 480 RGB565 frame-buffer
// file, by default $HX_ROOT/dev/fb0.

#include "HxRoot.h"
#include "hx_fb.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUT.png [FRAMEBUFFER]\n", argv[0]);
        return 2;
    }
    const QByteArray fb
        = argc == 3 ? QByteArray(argv[2]) : hxPath(QStringLiteral("/dev/fb0")).toLocal8Bit();
    if (hxFbToPng(fb.constData(), argv[1], HX_FB_WIDTH, HX_FB_HEIGHT) != 0) {
        std::fprintf(stderr, "%s: cannot turn %s into %s\n", argv[0], fb.constData(), argv[1]);
        return 1;
    }
    return 0;
}
