#pragma once

// Text drawing: every text becomes OpenVG paths made from the outlines of one
// TrueType font, loaded with FreeType at a master size of 36 pixels and scaled
// to the size asked for. Its handles and glyphs are VellumState's; the
// glyphs' paths are kept by size and character for later texts (at most a
// few hundred). Main thread only.

#include <EGL/egl.h>
#include <VG/openvg.h>

#include <cstdint>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H

// One prepared glyph.
struct GlyphEntry {
    int kind = 0; // 1: a path (the only kind made)
    VGPath handle = VG_INVALID_HANDLE; // 0 when the outline could not be converted
    float ox = 0; // origin offsets, always 0
    float oy = 0;
    float advx = 0; // advance in pixels
    float advy = 0;
};

// The glyph table (VellumState::glyph_string) holds this many.
constexpr int kGlyphStringSize = 128;

// Glyph paths by size and character, for the loaded face: texts are mostly
// the same ones redrawn (the clock's date and prompt every second), and a
// path drawn again where it was drawn before is composited from the GPU's
// kept coverage instead of being loaded, converted and rasterised again.
struct CachedGlyph {
    VGPath path = VG_INVALID_HANDLE;
    float advx = 0;
    float advy = 0;
};

// VellumState::glyphCache; a reset of the state forgets it with the context.
struct GlyphCache {
    FT_Face face = nullptr;
    EGLContext context = EGL_NO_CONTEXT; // the paths' context
    std::unordered_map<uint64_t, CachedGlyph> glyphs; // px << 32 | character
};

// Loads the font of VellumState::argvFontPath: 0, or -1 after printing the
// failing step.
int font_init();
// Releases the face, the library, any prepared glyphs and the kept paths.
void font_fin();
// Prepares the glyphs of the UTF-8 text at px pixels; the measured width goes
// to *width.
void font_set(int px, float* width, const char* text);
// Draws the prepared glyphs with the pen starting at (x, y) in surface
// coordinates (origin bottom left), then releases them (their paths stay
// kept). ox and oy are not read.
void font_draw(float x, float y, float* ox, float* oy);

// Where a text goes: the pen's x, the baseline (screen y, from the top) and
// the continuation cursor's new x.
struct TextPlacement {
    float penX;
    float baseline;
    float cursorX;
};
// For placement mode 0 to 5 (left, centre, right; 3 to 5 the same after the
// cursor (ox, oy)); any other mode is placed as 0 and keeps the cursor.
TextPlacement placeText(int mode, int x, int y, int px, float width, float ox, float oy);

// Draws the UTF-8 text with its top at y, in colour rgba (0 to 1), size px and
// placement mode `mode`; reads and updates the continuation cursor.
void gui_text(
    int x, int y, float* rgba, char* text, int px, int mode, float* offsetx, float* offsety);
