#pragma once

// The request handling's screen and panel on the terminal: the OpenVG drawing
// surface, images through the image cache, texts through the font outlines,
// and the touch reader.

#include "DisplayBackend.h"

class OvgBackend : public DisplayBackend
{
public:
    void prepare() override;
    void clear() override;
    void copy() override;
    void past() override;
    void flash() override;
    void fadeIn() override;
    void fadeOut() override;
    void image(int x, int y, const QByteArray& path) override;
    void text(int x, int y, const float rgba[4], const QByteArray& text, int px, int mode,
        float* offsetx, float* offsety) override;
    void reinitTouch() override;
};
