#pragma once

// What the request handling asks of the screen and the touch panel. Vellum
// uses the OpenVG surface and the touch reader (OvgBackend); tests and fuzz
// harnesses put in their own.

#include <QByteArray>

class DisplayBackend
{
public:
    virtual ~DisplayBackend() = default;

    // Once, when the request server is created, before any request.
    virtual void prepare() = 0;

    virtual void clear() = 0; // the whole surface to transparent key green
    virtual void copy() = 0; // save the surface as the snapshot
    virtual void past() = 0; // draw the snapshot over the surface
    virtual void flash() = 0; // present the drawing
    virtual void fadeIn() = 0; // present the drawing veiled over the snapshot
    virtual void fadeOut() = 0; // present the snapshot and save it again

    // The PNG at `path` (UTF-8) with its top-left corner at (x, y).
    virtual void image(int x, int y, const QByteArray& path) = 0;
    // A UTF-8 text with its top at y, colour rgba (0 to 1), size px, placement
    // mode; the continuation cursor is read and moved.
    virtual void text(int x, int y, const float rgba[4], const QByteArray& text, int px, int mode,
        float* offsetx, float* offsety)
        = 0;

    // Closes the touch device and opens it again.
    virtual void reinitTouch() = 0;
};
