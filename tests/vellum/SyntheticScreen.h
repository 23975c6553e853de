#pragma once

// A full screen of the kind the terminal shows, drawn without any assets: a
// vertical gradient background, panels with borders, rows of buttons,
// anti-aliased round shapes, a block of soft noise like a photo and scattered
// fine detail like text. Deterministic for a seed. Used by the coder tests and
// the benchmarks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace SyntheticScreen
{

struct Rgba {
    uint8_t r, g, b, a;
};

class Canvas
{
public:
    Canvas(int w, int h)
        : width(w)
        , height(h)
        , pixels(size_t(w) * h * 4, 0)
    {
    }

    void put(int x, int y, Rgba c, float cover = 1.0f)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || cover <= 0.0f)
            return;
        uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        const float k = std::min(cover, 1.0f);
        p[0] = uint8_t(p[0] + (c.r - p[0]) * k);
        p[1] = uint8_t(p[1] + (c.g - p[1]) * k);
        p[2] = uint8_t(p[2] + (c.b - p[2]) * k);
        p[3] = uint8_t(std::max<float>(p[3], c.a * k));
    }

    void fillRect(int x, int y, int w, int h, Rgba c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                put(i, j, c);
    }

    void frameRect(int x, int y, int w, int h, Rgba c)
    {
        fillRect(x, y, w, 2, c);
        fillRect(x, y + h - 2, w, 2, c);
        fillRect(x, y, 2, h, c);
        fillRect(x + w - 2, y, 2, h, c);
    }

    void disc(float cx, float cy, float r, Rgba c)
    {
        for (int j = int(cy - r - 1); j <= int(cy + r + 1); ++j)
            for (int i = int(cx - r - 1); i <= int(cx + r + 1); ++i) {
                const float d = std::hypot(i + 0.5f - cx, j + 0.5f - cy);
                put(i, j, c, r + 0.5f - d);
            }
    }

    int width, height;
    std::vector<uint8_t> pixels; // RGBA, rows top first
};

inline std::vector<uint8_t> make(int width, int height, unsigned seed)
{
    std::mt19937 rng(seed);
    Canvas c(width, height);
    for (int y = 0; y < height; ++y) {
        const float t = float(y) / float(height);
        c.fillRect(0, y, width, 1,
            {uint8_t(40 + 120 * t), uint8_t(90 + 60 * t), uint8_t(200 - 80 * t), 255});
    }
    // Panels with borders and a row of buttons in each.
    const Rgba panel{240, 240, 236, 255};
    const Rgba border{120, 120, 130, 255};
    for (int k = 0; k < 3; ++k) {
        const int x = 20 + k * (width / 3);
        const int w = width / 3 - 40;
        c.fillRect(x, 40, w, height - 80, panel);
        c.frameRect(x, 40, w, height - 80, border);
        for (int b = 0; b < 4; ++b) {
            const Rgba face{uint8_t(60 + 40 * b), 120, uint8_t(180 - 30 * k), 255};
            c.fillRect(x + 10, 60 + b * 90, w - 20, 70, face);
            c.frameRect(x + 10, 60 + b * 90, w - 20, 70, border);
            // "Caption": fine strokes of dark pixels, like small text.
            std::uniform_int_distribution<int> len(3, 12);
            for (int s = 0; s < 18; ++s) {
                const int sx = x + 20 + s * ((w - 40) / 18);
                const int sy = 60 + b * 90 + 25;
                const int l = len(rng);
                for (int i = 0; i < l; ++i) {
                    c.put(sx + (i % 3), sy + i, {20, 20, 20, 255}, 0.5f + 0.5f * (i % 2));
                    c.put(sx + 4, sy + l - i, {20, 20, 20, 255}, 0.8f);
                }
            }
        }
    }
    // Round icons with anti-aliased edges.
    std::uniform_real_distribution<float> ux(0.0f, float(width));
    std::uniform_real_distribution<float> uy(0.0f, float(height));
    for (int k = 0; k < 12; ++k)
        c.disc(ux(rng), uy(rng), 8.0f + k * 2.0f, {250, uint8_t(20 * k), 40, 255});
    // A photo-like block: smooth noise.
    const int px = width / 2 - 80;
    const int py = height / 2 - 60;
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (int j = 0; j < 120; ++j)
        for (int i = 0; i < 160; ++i) {
            const float v = 128 + 60 * std::sin(i * 0.07f) * std::cos(j * 0.05f) + noise(rng);
            const uint8_t g = uint8_t(std::clamp(v, 0.0f, 255.0f));
            c.put(px + i, py + j, {g, uint8_t(g / 2 + 60), uint8_t(255 - g), 255});
        }
    return c.pixels;
}

} // namespace SyntheticScreen
