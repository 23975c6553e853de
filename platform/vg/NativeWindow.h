#pragma once

// Inner side of the native window layer, shared with the EGL stand-in.

#include "VgContext.h"
#include "hx_native_window.h"

#include <cstddef>
#include <cstdint>

struct HxNativeDisplay {
    int unused = 0;
};

struct HxNativeWindow {
    HxNativeDisplay* display = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int fd = -1; // the frame buffer
    uint16_t* mapped = nullptr; // its memory, when it can be mapped
    size_t mappedBytes = 0;
    int fbWidth = 0;
    int fbHeight = 0;
    bool hasSurface = false;
};

namespace hxvg
{

HxNativeDisplay* defaultNativeDisplay();
bool isNativeDisplay(const HxNativeDisplay* d);
bool isNativeWindow(const HxNativeWindow* w);

// Copies the back buffer into the frame buffer at the window's place.
bool present(const HxNativeWindow& w, Surface& back);

} // namespace hxvg
