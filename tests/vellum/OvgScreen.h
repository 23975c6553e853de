#pragma once

#include "TestRoot.h"
#include "VellumState.h"
#include "ovg.h"

#include <QString>
#include <cstdint>
#include <vector>

// A fresh root with its frame-buffer file and Vellum's drawing surface set up
// on it, Vellum's state at its start-up values before; everything is taken
// down again and the state reset when the object goes.
class OvgScreen
{
public:
    OvgScreen();
    ~OvgScreen();
    OvgScreen(const OvgScreen&) = delete;
    OvgScreen& operator=(const OvgScreen&) = delete;

    bool ready() const { return m_init == 0; }
    TestRoot& root() { return m_root; }

    // The frame-buffer file as it is now: 800 x 480 565 pixels, rows top first.
    std::vector<uint16_t> frame() const;
    // One pixel of it, (x, y) from the top left.
    uint16_t pixel(int x, int y) const;

private:
    TestRoot m_root;
    int m_init;
};

// Screen takedown, then the state reset; shared with tests that set the
// surface up themselves.
void releaseOvg();

constexpr uint16_t kKeyGreen565 = 0x07E0;

// 565 from 8-bit channels, rounded as the GPU does.
uint16_t rgb565(int r, int g, int b);
// Channels of a 565 pixel widened to 8 bits.
void rgb8(uint16_t p, int* r, int* g, int* b);
// Largest channel difference of two 565 pixels, in 8-bit steps.
int channelDistance(uint16_t a, uint16_t b);
