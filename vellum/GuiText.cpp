/*
 * Turns UTF-8 text into scaled OpenVG paths and draws them at a pen position worked out from a
 * placement mode. Measuring comes first: font_set decodes the text, finds or builds a path for
 * each character and fills the glyph table in VellumState, and font_draw then walks that table and
 * empties it. The table borrows its path handles from the glyph cache, so the cache must outlive
 * whatever is still waiting to be drawn. font_init must have succeeded before anything becomes
 * visible, and the cached paths belong to one face and one EGL context.
 */
#include "GuiText.h"

#include "HxRoot.h"
#include "VellumState.h"
#include "ovg.h"

#include FT_OUTLINE_H

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// Outline coordinates come in 1/64 pixel at the 36-pixel master size.
constexpr float kMasterUnits = 36.0f * 64.0f;
// Must stay the same number as the 36 in kMasterUnits: glyphs are loaded at this size and scaled
// by that one.
constexpr FT_UInt kMasterPixels = 36;
// GETA MARK, drawn for characters the font lacks and bytes that are no UTF-8.
constexpr FT_ULong kReplacement = 0x3013;

// Passed through FreeType's user pointer to the four callbacks below, which add one segment each
// to path.
struct PathBuilder {
    VGPath path;
    float scale;
};

void path_append(PathBuilder* b, VGubyte segment, const FT_Vector* points, int count)
{
    // Room for three points, the most a segment needs (a cubic curve). Both libraries let y grow
    // upwards, so the outline is scaled but not flipped.
    VGfloat coords[6];
    for (int i = 0; i < count; ++i) {
        coords[2 * i] = float(points[i].x) * b->scale;
        coords[2 * i + 1] = float(points[i].y) * b->scale;
    }
    vgAppendPathData(b->path, 1, &segment, coords);
}

// Like the other callbacks, returns 0 to let FreeType go on; any other value would end the
// decomposition as an error.
int decompose_move_to(const FT_Vector* to, void* user)
{
    path_append(static_cast<PathBuilder*>(user), VG_MOVE_TO_ABS, to, 1);
    return 0;
}

int decompose_line_to(const FT_Vector* to, void* user)
{
    path_append(static_cast<PathBuilder*>(user), VG_LINE_TO_ABS, to, 1);
    return 0;
}

int decompose_conic_to(const FT_Vector* control, const FT_Vector* to, void* user)
{
    const FT_Vector points[2] = {*control, *to};
    path_append(static_cast<PathBuilder*>(user), VG_QUAD_TO_ABS, points, 2);
    return 0;
}

int decompose_cubic_to(
    const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    const FT_Vector points[3] = {*control1, *control2, *to};
    path_append(static_cast<PathBuilder*>(user), VG_CUBIC_TO_ABS, points, 3);
    return 0;
}

// One UTF-8 sequence at text[i] of a text of len bytes: its character and its
// length, never reaching past the text's end. Lead bytes decide the length
// whatever follows them; a sequence cut off by the end keeps the bits it has.
FT_ULong decodeUtf8(const unsigned char* text, size_t len, size_t i, size_t* length)
{
    // Reads as 0 beyond the end, so a text ending in E3 81 gives 0x3040 with a length of 2.
    auto at = [&](size_t k) -> unsigned char { return i + k < len ? text[i + k] : 0; };
    const unsigned char lead = text[i];
    FT_ULong c;
    size_t n;
    if (lead < 0x80) {
        c = lead;
        n = 1;
    } else if ((lead & 0xE0) == 0xC0) {
        c = FT_ULong(lead & 0x1F) << 6 | (at(1) & 0x3F);
        n = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        // E3 81 82 gives 0x3000 | 0x40 | 0x02 = 0x3042.
        c = FT_ULong(lead & 0x0F) << 12 | FT_ULong(at(1) & 0x3F) << 6 | (at(2) & 0x3F);
        n = 3;
    } else if ((lead & 0xF8) == 0xF0 && (at(1) & 0xC0) == 0x80 && (at(2) & 0xC0) == 0x80
        && (at(3) & 0xC0) == 0x80) {
        // The one form whose continuation bytes are checked. F0 9F 98 80 gives 0x1F000 | 0x600 =
        // 0x1F600.
        c = FT_ULong(lead & 0x07) << 18 | FT_ULong(at(1) & 0x3F) << 12 | FT_ULong(at(2) & 0x3F) << 6
            | (at(3) & 0x3F);
        n = 4;
    } else {
        // Bytes past the end are shown as 00 rather than read.
        std::printf("ここに来るのは変？ 0x%02x,0x%02x,0x%02x,0x%02x,0x%02x,0x%02x\n", lead, at(1),
            at(2), at(3), at(4), at(5));
        c = kReplacement;
        // The caller steps over four bytes, or to the end of the text, so one mark stands for the
        // whole group.
        n = 4;
    }
    *length = std::min(n, len - i);
    return c;
}

// The glyph table only lends the cache's paths.
void releaseGlyphs(VellumState& s)
{
    for (int i = 0; i < s.glyph_string_len; ++i)
        s.glyph_string[i] = GlyphEntry();
    s.glyph_string_len = 0;
}

// Paths kept at most, a few screens' worth of characters; when it is full
// the cache starts again.
constexpr size_t kGlyphCacheSize = 512;

GlyphCache& glyphCache()
{
    return vellumState().glyphCache;
}

// Destroying a path acts on the current EGL context, so handles are given back only while the
// cache's context is still the one in use. Clearing face and context makes the next
// currentGlyphCache adopt the new ones.
void dropGlyphCache()
{
    GlyphCache& cache = glyphCache();
    // Paths of a context that is gone went with it.
    if (cache.context == vellumState().ovg_priv.context && cache.context != EGL_NO_CONTEXT)
        for (const auto& g : cache.glyphs)
            if (g.second.path != VG_INVALID_HANDLE)
                vgDestroyPath(g.second.path);
    cache.glyphs.clear();
    cache.face = nullptr;
    cache.context = EGL_NO_CONTEXT;
}

// The cache for the face and context now in use, emptied when either changed
// or (between texts) when it is full.
GlyphCache& currentGlyphCache(const VellumState& s)
{
    GlyphCache& cache = glyphCache();
    // A full cache is kept while the table has entries, since emptying it would destroy paths
    // still to be drawn. The size is checked once per font_set, so a long text can take the cache
    // past the limit.
    if (cache.face != s.ftface || cache.context != s.ovg_priv.context
        || (cache.glyphs.size() >= kGlyphCacheSize && s.glyph_string_len == 0)) {
        dropGlyphCache();
        cache.face = s.ftface;
        cache.context = s.ovg_priv.context;
    }
    return cache;
}

// Adds a glyph to the table of the text being prepared, if there is room.
void addGlyph(VellumState& s, const CachedGlyph& g)
{
    if (s.glyph_string_len >= kGlyphStringSize)
        return; // measured, not kept: the table is full
    GlyphEntry& e = s.glyph_string[s.glyph_string_len++];
    e.kind = 1;
    e.handle = g.path;
    e.ox = 0;
    e.oy = 0;
    e.advx = g.advx;
    e.advy = g.advy;
}

} // namespace

int font_init()
{
    VellumState& s = vellumState();
    s.glyph_string_len = 0;
    s.ftsize = -1;
    const char* failure = nullptr;
    if (FT_Init_FreeType(&s.ftlib) != 0) {
        s.ftlib = nullptr;
        failure = "failed to initialize freetype";
    } else if (FT_New_Face(s.ftlib,
                   QFile::encodeName(hxPath(QFile::decodeName(s.argvFontPath))).constData(), 0,
                   &s.ftface)
        != 0) {
        s.ftface = nullptr;
        failure = "failed to load ";
    } else if (FT_Select_Charmap(s.ftface, FT_ENCODING_UNICODE) != 0) {
        failure = "failed to select an unicode charmap";
    } else if (FT_Set_Pixel_Sizes(s.ftface, kMasterPixels, kMasterPixels) != 0) {
        failure = "failed to set pixel sizes";
    }
    if (!failure)
        return 0;
    std::printf("%s\n", failure);
    std::fflush(stdout);
    // Also undoes a half-finished start, such as a face that opened but has no Unicode charmap;
    // the handles set to null above are skipped.
    font_fin();
    return -1;
}

void font_fin()
{
    VellumState& s = vellumState();
    // The borrowed handles go before the cache that owns them, and the face before the library,
    // because closing the library frees its faces too.
    releaseGlyphs(s);
    dropGlyphCache();
    if (s.ftface)
        FT_Done_Face(s.ftface);
    s.ftface = nullptr;
    if (s.ftlib)
        FT_Done_FreeType(s.ftlib);
    s.ftlib = nullptr;
}

// Adds to the table without clearing it: two calls before a font_draw are drawn as one run.
// Without a face the loop stops at the first character and the width is 0.
void font_set(int px, float* width, const char* text)
{
    VellumState& s = vellumState();
    const FT_Face ftface = s.ftface;
    const float space = float(s.argvFontSpace);
    s.ftsize = px;
    // At px 18 the scale is 18 / 2304, so an advance of 1152 units (18 master pixels) becomes 9
    // pixels.
    const float scale = float(px) / kMasterUnits;
    float w = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t len = std::strlen(text);

    static const FT_Outline_Funcs funcs
        = {decompose_move_to, decompose_line_to, decompose_conic_to, decompose_cubic_to, 0, 0};
    GlyphCache& cache = currentGlyphCache(s);
    size_t i = 0;
    while (i < len) {
        size_t length = 1;
        FT_ULong c = decodeUtf8(bytes, len, i, &length);
        const unsigned char first = bytes[i];
        // A missing one-byte character, such as a control code, becomes a space; longer ones
        // become the mark.
        if (!ftface || FT_Get_Char_Index(ftface, c) == 0)
            c = length == 1 ? 0x20 : kReplacement;
        // Built after the substitution, so missing characters share one entry. Size 24 and 'A'
        // give 0x0000001800000041.
        const uint64_t key = uint64_t(uint32_t(px)) << 32 | uint32_t(c);
        const auto cached = cache.glyphs.find(key);
        if (cached != cache.glyphs.end()) {
            addGlyph(s, cached->second);
            w += cached->second.advx + space;
            if (cached->second.path == VG_INVALID_HANDLE)
                std::printf("failed to add glyph '%c'\n", first);
            i += length;
            continue;
        }
        if (!ftface || FT_Load_Char(ftface, c, FT_LOAD_DEFAULT) != 0) {
            std::printf("failed to load glyph '%c'\n", first);
            // Ends the text here; the glyphs and width gathered so far still count.
            break;
        }
        const FT_GlyphSlot slot = ftface->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            PathBuilder b{vgCreatePath(VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1.0f, 0.0f, 0,
                              slot->outline.n_points, VG_PATH_CAPABILITY_ALL),
                scale};
            if (FT_Outline_Decompose(&slot->outline, &funcs, &b) != 0) {
                vgDestroyPath(b.path);
                b.path = VG_INVALID_HANDLE;
            }
            // A failed conversion is stored as well, with an invalid handle, so it is not tried
            // again at each redraw.
            CachedGlyph& g = cache.glyphs[key];
            g.path = b.path;
            g.advx = float(slot->advance.x) * scale;
            g.advy = float(slot->advance.y) * scale;
            addGlyph(s, g);
            w += float(slot->advance.x) * scale + space;
            if (b.path == VG_INVALID_HANDLE)
                std::printf("failed to add glyph '%c'\n", first);
        } else if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
            std::printf("unsupported format for glyph '%c'\n", first);
        }
        i += length;
    }
    std::fflush(stdout);
    *width = w;
}

void font_draw(float x, float y, float* /*ox*/, float* /*oy*/)
{
    VellumState& s = vellumState();
    const float stroke = s.argvFontStroke;
    for (int i = 0; i < s.glyph_string_len; ++i) {
        const GlyphEntry& g = s.glyph_string[i];
        if (g.handle == VG_INVALID_HANDLE)
            continue;
        _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
        // The matrix is rebuilt for each glyph from the absolute pen position, so translations do
        // not add up.
        vgLoadIdentity();
        vgTranslate(x, y);
        vgSetf(VG_STROKE_LINE_WIDTH, stroke);
        vgDrawPath(g.handle, VG_FILL_PATH | VG_STROKE_PATH);
        x += g.advx;
        y += g.advy;
    }
    vgFlush();
    releaseGlyphs(s);
}

// Mode 1 with x 100, y 20, px 24 and width 60 gives pen 70, baseline 44 and cursor 130. In modes 3
// to 5 x and y count from the cursor: after (130, 20), mode 3 at (5, 0) starts at pen 135 on
// baseline 44.
TextPlacement placeText(int mode, int x, int y, int px, float width, float ox, float oy)
{
    const float fx = float(x);
    const float base = float(y + px);
    switch (mode) {
    case 0:
        return {fx, base, fx + width};
    case 1:
        return {fx - width / 2, base, fx + width / 2};
    case 2:
        return {fx - width, base, fx - width};
    case 3:
        return {fx + ox, base + oy, ox + fx + width};
    case 4:
        return {fx - width / 2 + ox, base + oy, ox + fx + width / 2};
    case 5:
        return {fx - width + ox, base + oy, ox + fx - width};
    default:
        return {fx, base, ox};
    }
}

void gui_text(
    int x, int y, float* rgba, char* text, int px, int mode, float* offsetx, float* offsety)
{
    setup_matrix_draw_path();
    set_fill_color(rgba);
    // The outline is stroked as well as filled, so both paints need the same colour.
    set_stroke_color(rgba);
    float width = 0;
    font_set(px, &width, text);
    const TextPlacement at = placeText(mode, x, y, px, width, *offsetx, *offsety);
    // Placement counts y from the top and OpenVG from the bottom, hence the subtraction. The
    // cursor is overwritten only afterwards, as placeText needs its old value.
    font_draw(at.penX, float(kOvgScreenHeight) - at.baseline, offsetx, offsety);
    *offsetx = at.cursorX;
    *offsety = float(y);
}
