/*
 * Paints catalogue entries into Cairo surfaces by interpreting their drawing lines. paint creates
 * the context and passes the body to run, which calls runLine for each line; a "use" line leads
 * back into run with the define's body, its arguments and a shifted origin. The drawing helpers
 * share the context m_cr, which exists only while paint is running the body, and m_line, which
 * tells fail what line to report. Mistakes surface as CatalogueError, and the finished pixels are
 * checked before the surface goes to the caller.
 */
#include "Painter.h"

#include <cairo-ft.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Decodes one UTF-8 sequence; returns its length (at least 1) and the code point.
size_t decodeUtf8(const std::string& s, size_t i, unsigned* cp)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = 1;
    unsigned v = c;
    if (c >= 0xF0) {
        len = 4;
        v = c & 0x07;
    } else if (c >= 0xE0) {
        len = 3;
        v = c & 0x0F;
    } else if (c >= 0xC0) {
        len = 2;
        v = c & 0x1F;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (cc & 0x3F);
    }
    *cp = v;
    return len;
}

// "A|B" gives two lines and "A|" gives "A" and an empty one. Even an empty caption yields one
// line, so callers may divide by the count or subtract one from it.
std::vector<std::string> splitCaption(const std::string& caption)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t bar = caption.find('|', start);
        lines.push_back(
            caption.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return lines;
}

struct ButtonStyle {
    int face[3];
    int border[3];
    int ink[3];
};

// The table is built on the first call and kept, so references into it stay valid.
const std::map<std::string, ButtonStyle>& buttonStyles()
{
    // Captions are white on the dark faces and black on the light ones.
    static const std::map<std::string, ButtonStyle> styles = {
        {"blue", {{47, 109, 181}, {26, 68, 124}, {255, 255, 255}}},
        {"navy", {{30, 56, 96}, {14, 30, 58}, {255, 255, 255}}},
        {"red", {{200, 40, 60}, {138, 20, 36}, {255, 255, 255}}},
        {"orange", {{206, 112, 24}, {146, 76, 10}, {255, 255, 255}}},
        {"green", {{34, 128, 78}, {18, 84, 48}, {255, 255, 255}}},
        {"grey", {{118, 124, 134}, {78, 84, 94}, {255, 255, 255}}},
        {"dark", {{22, 36, 60}, {10, 18, 34}, {255, 255, 255}}},
        {"silver", {{206, 209, 215}, {138, 144, 156}, {0, 0, 0}}},
        {"light", {{250, 251, 252}, {118, 128, 144}, {0, 0, 0}}},
        {"white", {{255, 255, 255}, {150, 158, 172}, {0, 0, 0}}},
        {"yellow", {{255, 222, 96}, {190, 156, 36}, {0, 0, 0}}},
    };
    return styles;
}

} // namespace

bool isKeyGreen(unsigned argb)
{
    const unsigned a = argb >> 24;
    // A fully clear pixel has no colour, and the divisions below need a non-zero alpha.
    if (a == 0)
        return false;
    // Cairo keeps premultiplied colour; the GUI server sees straight colour.
    const unsigned r = ((argb >> 16) & 0xFF) * 255 / a;
    const unsigned g = ((argb >> 8) & 0xFF) * 255 / a;
    const unsigned b = (argb & 0xFF) * 255 / a;
    // Compares the top four bits of each channel, so near greens count too: 0xFF08F50A matches.
    // The division matters here: alpha 0xF0 with a stored green of 0xE2 becomes 226 * 255 / 240 =
    // 240, which is 0xF0 and matches, though the stored value would not.
    return (a >> 4) == 0xF && (r >> 4) == 0 && (g >> 4) == 0xF && (b >> 4) == 0;
}

Painter::Painter(const Catalogue& catalogue, const std::string& fontFile)
    : m_cat(catalogue)
{
    if (FT_Init_FreeType(&m_lib) != 0)
        throw CatalogueError("FreeType cannot be initialised");
    if (FT_New_Face(m_lib, fontFile.c_str(), 0, &m_face) != 0)
        throw CatalogueError(fontFile + ": the font cannot be opened");
    // The Cairo font refers to m_face, which therefore has to outlive it. checkGlyphs asks the
    // same face, so what it accepts is what gets drawn.
    m_font = cairo_ft_font_face_create_for_ft_face(m_face, 0);
}

Painter::~Painter()
{
    // Released in the reverse order of creation, since the Cairo font uses the face and the face
    // belongs to the library.
    if (m_font)
        cairo_font_face_destroy(m_font);
    if (m_face)
        FT_Done_Face(m_face);
    if (m_lib)
        FT_Done_FreeType(m_lib);
}

void Painter::fail(const std::string& what) const
{
    throw CatalogueError(m_cat.file + ":" + std::to_string(m_line) + ": " + what);
}

// The caller owns the returned surface and has to destroy it. When anything fails, the surface is
// destroyed here and the exception carries on.
cairo_surface_t* Painter::paint(const ImageEntry& image)
{
    cairo_surface_t* surface
        = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    m_cr = cairo_create(surface);
    m_line = image.line;
    try {
        // A picture has no arguments of its own, so a "$1" directly in an image body is reported
        // as missing.
        run(image.body, {}, 0);
    } catch (...) {
        cairo_destroy(m_cr);
        m_cr = nullptr;
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_destroy(m_cr);
    m_cr = nullptr;
    // Cairo may still hold pending drawing; the pixels may be read directly only after a flush.
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y) {
        // The stride is in bytes and may exceed width * 4, so each row is located from it. ARGB32
        // pixels are 32-bit values in native byte order, which lets isKeyGreen find the channels
        // by shifting.
        const auto* row = reinterpret_cast<const unsigned*>(data + y * stride);
        for (int x = 0; x < image.width; ++x) {
            const unsigned px = row[x];
            std::string what;
            // Key green is refused in transparent images too; the opacity test applies only to the
            // others.
            if (isKeyGreen(px))
                what = "key green";
            else if (!image.transparent && (px >> 24) != 0xFF)
                what = "a pixel that is not opaque (mark the image transparent or paint it)";
            if (!what.empty()) {
                cairo_surface_destroy(surface);
                // run left m_line at the last line drawn. A bad pixel cannot be traced to one
                // command, so the image's own line is reported. The surface is destroyed first
                // because fail throws.
                m_line = image.line;
                fail(image.path + " has " + what + " at " + std::to_string(x) + ","
                    + std::to_string(y));
            }
        }
    }
    return surface;
}

void Painter::run(
    const std::vector<DrawLine>& lines, const std::vector<std::string>& args, int depth)
{
    // Image bodies run at depth 0 and each "use" adds one, so eight nested levels pass and the
    // ninth fails. This also stops a define that uses itself. No line of the inner body has run
    // yet, so m_line still names the "use".
    if (depth > 8)
        fail("defines nest too deeply");
    for (const DrawLine& l : lines)
        runLine(l, args, depth);
}

Painter::Rgb Painter::colour(const std::string& name) const
{
    static const std::map<std::string, Rgb> named = {
        {"white", {255, 255, 255}},
        {"black", {0, 0, 0}},
        {"ink", {0, 0, 0}},
        {"body", {238, 241, 245}},
        {"panel", {255, 255, 255}},
        {"shade", {224, 229, 237}},
        {"line", {150, 158, 172}},
        {"header", {27, 53, 92}},
        {"value", {22, 36, 60}},
        {"magenta", {170, 35, 95}},
        {"blue", {47, 109, 181}},
        {"red", {200, 40, 60}},
        {"darkred", {160, 28, 40}},
        {"orange", {206, 112, 24}},
        {"yellow", {255, 222, 96}},
        {"paleyellow", {255, 244, 190}},
        {"pink", {248, 200, 214}},
        {"grey", {118, 124, 134}},
        {"silver", {206, 209, 215}},
        {"clock", {34, 50, 74}},
        {"dial", {14, 26, 46}},
        {"ok", {34, 140, 80}},
        {"sky", {70, 130, 200}},
        {"mid", {112, 140, 178}},
        {"navy", {30, 56, 96}},
    };
    // Takes "#RRGGBB" or "#RRGGBBAA": "#FF800080" becomes 255, 128, 0 with alpha 128. The digits
    // are checked first, so stoul cannot throw here. A malformed code falls through to the name
    // lookup and is reported as unknown.
    if ((name.size() == 7 || name.size() == 9) && name[0] == '#'
        && name.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        const unsigned v = static_cast<unsigned>(std::stoul(name.substr(1, 6), nullptr, 16));
        const double a = name.size() == 9 ? std::stoul(name.substr(7, 2), nullptr, 16) : 255;
        return {double((v >> 16) & 0xFF), double((v >> 8) & 0xFF), double(v & 0xFF), a};
    }
    const auto it = named.find(name);
    if (it == named.end())
        fail("unknown colour \"" + name + "\"");
    return it->second;
}

double Painter::number(const std::string& word) const
{
    try {
        size_t used = 0;
        const double v = std::stod(word, &used);
        // The whole word has to be a number: "12px" stops after two characters and goes on to
        // fail. Exceptions from stod end up there as well, so the message carries the catalogue
        // line.
        if (used == word.size())
            return v;
    } catch (const std::exception&) {
    }
    fail("expected a number, found \"" + word + "\"");
}

// Run before text is measured or drawn. FreeType answers 0 for a character the font lacks, which
// would otherwise be painted as a missing-glyph mark without any error.
void Painter::checkGlyphs(const std::string& text) const
{
    for (size_t i = 0; i < text.size();) {
        unsigned cp = 0;
        const size_t len = decodeUtf8(text, i, &cp);
        if (len == 0)
            fail("text is not UTF-8: \"" + text + "\"");
        if (FT_Get_Char_Index(m_face, cp) == 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", cp);
            fail(std::string("the font has no glyph for ") + hex + " in \"" + text + "\"");
        }
        i += len;
    }
}

void Painter::setFont(double px)
{
    cairo_set_font_face(m_cr, m_font);
    cairo_set_font_size(m_cr, px);
}

// Measures with the font last given to setFont, so that call has to come first. The advance is
// used rather than the inked width, so blanks at the ends count.
double Painter::textWidth(const std::string& text)
{
    cairo_text_extents_t ext;
    cairo_text_extents(m_cr, text.c_str(), &ext);
    return ext.x_advance;
}

void Painter::drawTextLine(const std::string& text, double x, double baseline, double px)
{
    setFont(px);
    cairo_move_to(m_cr, x, baseline);
    cairo_show_text(m_cr, text.c_str());
    // cairo_show_text leaves a current point behind the text; an arc drawn next would be joined to
    // it by a line.
    cairo_new_path(m_cr);
}

// Centres a caption in a box. An empty caption or "-" draws nothing, "@up" and the like draw an
// arrow, and "|" breaks lines. A px of zero or less asks for an automatic size; a given px is
// still reduced when the widest line does not fit.
void Painter::drawCentred(
    const std::string& caption, double x, double y, double w, double h, double px, const Rgb& ink)
{
    if (caption.empty() || caption == "-")
        return;
    if (caption[0] == '@') {
        // The arrow is a square of half the shorter side: in an 80 x 60 box it is 30 wide, 25 from
        // the left and 15 from the top.
        const double s = std::min(w, h) * 0.5;
        drawArrow(caption.substr(1), x + (w - s) / 2, y + (h - s) / 2, s, s, ink);
        return;
    }
    // A leading backslash takes the rest literally ("\-", "\|", "\@", "\\").
    const bool literal = caption[0] == '\\';
    const std::vector<std::string> lines
        = literal ? std::vector<std::string>{caption.substr(1)} : splitCaption(caption);
    for (const std::string& l : lines)
        checkGlyphs(l);
    const double lineGap = 1.18;
    // For a 50 high box, one line gets min(30, 23, 33.9) = 23 and two lines get 40 / 2.36 = 16.9.
    // The limits are a fixed maximum, a share of the height, and the height all lines need
    // together.
    if (px <= 0)
        px = std::min(30.0, std::min(h * 0.46, h * 0.8 / (lines.size() * lineGap)));
    setFont(px);
    double widest = 0;
    for (const std::string& l : lines)
        widest = std::max(widest, textWidth(l));
    const double room = w - std::min(12.0, w * 0.12);
    if (widest > room)
        px *= room / widest;
    // The limit applies to automatic sizes too. A box under about 17.4 high gives less than 8 from
    // h * 0.46, so a caption in it is an error however short it is.
    if (px < 8)
        fail("caption \"" + caption + "\" does not fit its " + std::to_string(int(w)) + " x "
            + std::to_string(int(h)) + " box");
    setFont(px);
    cairo_font_extents_t fe;
    cairo_font_extents(m_cr, &fe);
    // The visible body of Japanese glyphs sits between the baseline and about
    // 0.8 em above it; centre that band.
    const double band = px * 0.8;
    // With px 20, two lines and a 60 high box, the block is 16 + 23.6 = 39.6. The first baseline
    // is then 10.2 + 16 = 26.2 below the top and the second 49.8.
    const double block = band + (lines.size() - 1) * px * lineGap;
    double baseline = y + (h - block) / 2 + band;
    cairo_set_source_rgb(m_cr, ink.r / 255, ink.g / 255, ink.b / 255);
    for (const std::string& l : lines) {
        // Measured again because px may have shrunk since the first pass; each line is centred by
        // itself.
        const double tw = textWidth(l);
        drawTextLine(l, x + (w - tw) / 2, baseline, px);
        baseline += px * lineGap;
    }
}

// Leaves a closed path for the caller to fill or stroke. The radius is held to half the shorter
// side, so 20 in a 30 x 24 box becomes 12 and the corner arcs do not overlap. cairo_arc joins each
// arc to the one before with a straight edge, and the new sub-path keeps the first from being
// joined to an older point.
void Painter::roundedRect(double x, double y, double w, double h, double r)
{
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(m_cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(m_cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(m_cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(m_cr);
}

// The rounded corners leave pixels uncovered, so an image not marked transparent needs a
// background painted beneath its buttons, or paint refuses it.
void Painter::drawButton(const std::string& styleName, double x, double y, double w, double h,
    const std::string& caption)
{
    const auto it = buttonStyles().find(styleName);
    if (it == buttonStyles().end())
        fail("unknown button style \"" + styleName + "\"");
    const ButtonStyle& s = it->second;
    const double r = std::min(8.0, h / 4);
    // A slightly lighter top half gives the face some depth.
    cairo_pattern_t* face = cairo_pattern_create_linear(0, y, 0, y + h);
    // Moves a channel part of the way to white and scales it to 0..1: 47 lifted by 0.14 is 47 +
    // 208 * 0.14 = 76.1, or about 0.30.
    auto lift = [](int c, double by) { return std::min(255.0, c + (255 - c) * by) / 255; };
    cairo_pattern_add_color_stop_rgb(
        face, 0, lift(s.face[0], 0.14), lift(s.face[1], 0.14), lift(s.face[2], 0.14));
    cairo_pattern_add_color_stop_rgb(
        face, 1, s.face[0] / 255.0, s.face[1] / 255.0, s.face[2] / 255.0);
    // The path lies 1 inside the box because the border is 2 wide and centred on it, so its outer
    // edge meets the box. The fill keeps the path for the stroke.
    roundedRect(x + 1, y + 1, w - 2, h - 2, r);
    cairo_set_source(m_cr, face);
    cairo_fill_preserve(m_cr);
    // Gives up our reference only; the context holds its own while the pattern is its source.
    cairo_pattern_destroy(face);
    cairo_set_source_rgb(m_cr, s.border[0] / 255.0, s.border[1] / 255.0, s.border[2] / 255.0);
    cairo_set_line_width(m_cr, 2);
    cairo_stroke(m_cr);
    drawCentred(caption, x, y, w, h, 0, {double(s.ink[0]), double(s.ink[1]), double(s.ink[2])});
}

// Draws a triangle that touches all four sides of the box. dir is also what follows "@" in a
// caption, so a caption such as "@x" ends in the error below. The alpha of the colour is not used.
void Painter::drawArrow(
    const std::string& dir, double x, double y, double w, double h, const Rgb& c)
{
    cairo_new_path(m_cr);
    if (dir == "up") {
        cairo_move_to(m_cr, x + w / 2, y);
        cairo_line_to(m_cr, x + w, y + h);
        cairo_line_to(m_cr, x, y + h);
    } else if (dir == "down") {
        cairo_move_to(m_cr, x, y);
        cairo_line_to(m_cr, x + w, y);
        cairo_line_to(m_cr, x + w / 2, y + h);
    } else if (dir == "left") {
        cairo_move_to(m_cr, x + w, y);
        cairo_line_to(m_cr, x + w, y + h);
        cairo_line_to(m_cr, x, y + h / 2);
    } else if (dir == "right") {
        cairo_move_to(m_cr, x, y);
        cairo_line_to(m_cr, x + w, y + h / 2);
        cairo_line_to(m_cr, x, y + h);
    } else {
        fail("unknown arrow direction \"" + dir + "\"");
    }
    cairo_close_path(m_cr);
    cairo_set_source_rgb(m_cr, c.r / 255, c.g / 255, c.b / 255);
    cairo_fill(m_cr);
}

// Draws into a square of the given size with positions as fractions of it, so an icon scales as a
// whole. Line widths have a lower limit that keeps the strokes visible in small icons.
void Painter::drawIcon(const std::string& kind, double x, double y, double size)
{
    const double cx = x + size / 2, cy = y + size / 2;
    if (kind == "ok") {
        cairo_arc(m_cr, cx, cy, size / 2 - 1, 0, 2 * kPi);
        cairo_set_source_rgb(m_cr, 34 / 255.0, 140 / 255.0, 80 / 255.0);
        cairo_fill(m_cr);
        cairo_move_to(m_cr, x + size * 0.26, y + size * 0.52);
        cairo_line_to(m_cr, x + size * 0.44, y + size * 0.70);
        cairo_line_to(m_cr, x + size * 0.76, y + size * 0.32);
        cairo_set_source_rgb(m_cr, 1, 1, 1);
        cairo_set_line_width(m_cr, std::max(2.0, size / 8));
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(m_cr);
    } else if (kind == "warn") {
        cairo_move_to(m_cr, cx, y + 1);
        cairo_line_to(m_cr, x + size - 1, y + size - 2);
        cairo_line_to(m_cr, x + 1, y + size - 2);
        cairo_close_path(m_cr);
        cairo_set_source_rgb(m_cr, 226 / 255.0, 128 / 255.0, 20 / 255.0);
        cairo_fill(m_cr);
        cairo_set_source_rgb(m_cr, 1, 1, 1);
        cairo_set_line_width(m_cr, std::max(2.0, size / 9));
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(m_cr, cx, y + size * 0.36);
        cairo_line_to(m_cr, cx, y + size * 0.64);
        cairo_stroke(m_cr);
        cairo_arc(m_cr, cx, y + size * 0.80, std::max(1.2, size / 14), 0, 2 * kPi);
        cairo_fill(m_cr);
    } else if (kind == "comm") {
        roundedRect(x + 1, y + 1, size - 2, size - 2, size / 5);
        cairo_set_source_rgb(m_cr, 47 / 255.0, 109 / 255.0, 181 / 255.0);
        cairo_fill(m_cr);
        const Rgb white{255, 255, 255};
        // The heads are 0.3 wide from 0.14 and 0.56, so their middles lie at 0.29 and 0.71, where
        // the shafts below are drawn. Each shaft runs 0.02 into its head, which leaves no gap
        // between them.
        const double aw = size * 0.3, ah = size * 0.34;
        drawArrow("up", x + size * 0.14, y + size * 0.18, aw, ah, white);
        drawArrow("down", x + size * 0.56, y + size * 0.48, aw, ah, white);
        cairo_set_source_rgb(m_cr, 1, 1, 1);
        cairo_set_line_width(m_cr, std::max(1.5, size / 12));
        cairo_move_to(m_cr, x + size * 0.29, y + size * 0.5);
        cairo_line_to(m_cr, x + size * 0.29, y + size * 0.82);
        cairo_move_to(m_cr, x + size * 0.71, y + size * 0.18);
        cairo_line_to(m_cr, x + size * 0.71, y + size * 0.5);
        cairo_stroke(m_cr);
    } else if (kind == "line") {
        roundedRect(x + 1, y + 1, size - 2, size - 2, size / 5);
        cairo_set_source_rgb(m_cr, 206 / 255.0, 112 / 255.0, 24 / 255.0);
        cairo_fill(m_cr);
        // The explicit size must reach the minimum of 8 in drawCentred, so this icon needs a size
        // of at least about 19.1; a smaller one is reported as a caption that does not fit.
        drawCentred("回線", x, y, size, size, size * 0.42, {255, 255, 255});
    } else {
        fail("unknown icon \"" + kind + "\"");
    }
    cairo_new_path(m_cr);
}

// Lights the first level bars from the left: 0 or less lights none, 3 or more all. For w 50 and h
// 40 the gap is 4, the bars are 11.3 wide and 12, 24 and 36 high. They stand 4 above the bottom,
// and the tallest reaches the top edge exactly.
void Painter::drawAntenna(double x, double y, double w, double h, int level, const Rgb& lit)
{
    const double gap = w * 0.08;
    const double bw = (w - 4 * gap) / 3;
    for (int i = 0; i < 3; ++i) {
        const double bh = h * (0.4 + 0.3 * i) - gap;
        const double bx = x + gap + i * (bw + gap);
        const double by = y + h - gap - bh;
        cairo_rectangle(m_cr, bx, by, bw, bh);
        if (i < level)
            cairo_set_source_rgb(m_cr, lit.r / 255, lit.g / 255, lit.b / 255);
        else
            cairo_set_source_rgb(m_cr, 92 / 255.0, 102 / 255.0, 118 / 255.0);
        cairo_fill(m_cr);
    }
}

void Painter::drawPhoto(double x, double y, double w, double h)
{
    // A landscape with soft gradients: a check for banding and colour depth.
    cairo_rectangle(m_cr, x, y, w, h);
    // The base colour covers the whole area first because the horizon can fall inside a pixel row.
    // At h 240 it lies at 148.8: sky covering 0.8 of that row and ground 0.2 over it would reach
    // an opacity of only 0.84, and paint refuses that in an opaque image.
    cairo_set_source_rgb(m_cr, 0.30, 0.58, 0.26);
    cairo_fill(m_cr);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, y, 0, y + h * 0.62);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.22, 0.45, 0.80);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.80, 0.90, 0.98);
    cairo_rectangle(m_cr, x, y, w, h * 0.62);
    cairo_set_source(m_cr, sky);
    cairo_fill(m_cr);
    cairo_pattern_destroy(sky);
    cairo_arc(m_cr, x + w * 0.78, y + h * 0.2, h * 0.08, 0, 2 * kPi);
    cairo_set_source_rgb(m_cr, 1.0, 0.84, 0.35);
    cairo_fill(m_cr);
    // Both mountains are one path with its foot on the horizon. It is painted after the sky and
    // the sun, so it covers whatever it overlaps.
    cairo_move_to(m_cr, x, y + h * 0.62);
    cairo_line_to(m_cr, x + w * 0.25, y + h * 0.3);
    cairo_line_to(m_cr, x + w * 0.45, y + h * 0.62);
    cairo_line_to(m_cr, x + w * 0.62, y + h * 0.38);
    cairo_line_to(m_cr, x + w, y + h * 0.62);
    cairo_close_path(m_cr);
    cairo_set_source_rgb(m_cr, 0.42, 0.48, 0.58);
    cairo_fill(m_cr);
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, y + h * 0.62, 0, y + h);
    cairo_pattern_add_color_stop_rgb(ground, 0, 0.30, 0.58, 0.26);
    cairo_pattern_add_color_stop_rgb(ground, 1, 0.14, 0.34, 0.12);
    cairo_rectangle(m_cr, x, y + h * 0.62, w, h * 0.38);
    cairo_set_source(m_cr, ground);
    cairo_fill(m_cr);
    cairo_pattern_destroy(ground);
    // One row of red, green and blue per house; the loop below indexes it, so both counts have to
    // change together.
    const double roofs[][3] = {{0.12, 0.86, 0.72}, {0.32, 0.72, 0.26}, {0.58, 0.2, 0.22}};
    for (int i = 0; i < 3; ++i) {
        // The houses start at 0.10, 0.38 and 0.66 of the width. Their walls are 0.12 wide, and the
        // roof stands out by 0.01 on either side.
        const double hx = x + w * (0.1 + 0.28 * i), hy = y + h * 0.66;
        cairo_rectangle(m_cr, hx, hy, w * 0.12, h * 0.16);
        cairo_set_source_rgb(m_cr, 0.95, 0.93, 0.88);
        cairo_fill(m_cr);
        cairo_move_to(m_cr, hx - w * 0.01, hy);
        cairo_line_to(m_cr, hx + w * 0.06, hy - h * 0.08);
        cairo_line_to(m_cr, hx + w * 0.13, hy);
        cairo_close_path(m_cr);
        cairo_set_source_rgb(m_cr, roofs[i][0], roofs[i][1], roofs[i][2]);
        cairo_fill(m_cr);
    }
}

void Painter::runLine(const DrawLine& line, const std::vector<std::string>& args, int depth)
{
    // Set before anything can fail. Inside a define this is the define's own line, not that of the
    // "use" which led there.
    m_line = line.line;
    std::string text;
    try {
        // Arguments go in before the line is split, so one that holds blanks becomes several
        // words. In a caption at the end of the line that does no harm; a nested "use" has to put
        // quotes around "$1" to pass it on whole.
        text = substituteArguments(line.text, args);
    } catch (const std::out_of_range& e) {
        fail(e.what());
    }
    const std::string cmd = splitWords(text, 1)[0];
    // The counts include the command itself. Where fixed equals maximum, surplus values gather in
    // one extra word and are refused; where it is one less, that last word is the caption with its
    // blanks.
    auto words = [&](size_t fixed, size_t minimum, size_t maximum) {
        std::vector<std::string> w = splitWords(text, fixed);
        if (w.size() < minimum || w.size() > maximum)
            fail("wrong number of values for \"" + cmd + "\"");
        return w;
    };
    // The alpha of a colour takes effect only through here, that is for fill, box, rect, line and
    // text. The other commands pass on just red, green and blue.
    auto setColour = [&](const Rgb& c) {
        cairo_set_source_rgba(m_cr, c.r / 255, c.g / 255, c.b / 255, c.a / 255);
    };

    if (cmd == "fill") {
        const auto w = words(6, 6, 6);
        cairo_rectangle(m_cr, number(w[1]), number(w[2]), number(w[3]), number(w[4]));
        setColour(colour(w[5]));
        cairo_fill(m_cr);
    } else if (cmd == "gradient") {
        const auto w = words(7, 7, 7);
        const double y = number(w[2]), h = number(w[4]);
        const Rgb a = colour(w[5]), b = colour(w[6]);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
        cairo_pattern_add_color_stop_rgb(p, 0, a.r / 255, a.g / 255, a.b / 255);
        cairo_pattern_add_color_stop_rgb(p, 1, b.r / 255, b.g / 255, b.b / 255);
        cairo_rectangle(m_cr, number(w[1]), y, number(w[3]), h);
        cairo_set_source(m_cr, p);
        cairo_fill(m_cr);
        cairo_pattern_destroy(p);
    } else if (cmd == "box") {
        const auto w = words(8, 8, 8);
        const double x = number(w[1]), y = number(w[2]), bw = number(w[3]), bh = number(w[4]);
        const double r = number(w[5]);
        // "-" as the last value means no border, and the fill then takes the full box. With a
        // border the path moves in by 1, so that the 2 wide line ends at the box edge.
        const bool border = w[7] != "-";
        const double inset = border ? 1 : 0;
        roundedRect(x + inset, y + inset, bw - 2 * inset, bh - 2 * inset, r);
        setColour(colour(w[6]));
        if (border) {
            cairo_fill_preserve(m_cr);
            setColour(colour(w[7]));
            cairo_set_line_width(m_cr, 2);
            cairo_stroke(m_cr);
        } else {
            cairo_fill(m_cr);
        }
    } else if (cmd == "rect") {
        const auto w = words(7, 7, 7);
        const double lw = number(w[6]);
        cairo_rectangle(m_cr, number(w[1]) + lw / 2, number(w[2]) + lw / 2, number(w[3]) - lw,
            number(w[4]) - lw);
        setColour(colour(w[5]));
        cairo_set_line_width(m_cr, lw);
        cairo_stroke(m_cr);
    } else if (cmd == "line") {
        const auto w = words(7, 7, 7);
        cairo_move_to(m_cr, number(w[1]), number(w[2]));
        cairo_line_to(m_cr, number(w[3]), number(w[4]));
        setColour(colour(w[5]));
        cairo_set_line_width(m_cr, number(w[6]));
        cairo_stroke(m_cr);
    } else if (cmd == "text") {
        // text x y width px colour align caption: y is the top of the text.
        const auto w = words(7, 8, 8);
        const std::string& caption = w[7];
        if (caption == "-")
            return; // an empty line of a define
        checkGlyphs(caption);
        double px = number(w[4]);
        const double x = number(w[1]), y = number(w[2]), width = number(w[3]);
        setFont(px);
        double tw = textWidth(caption);
        // Text is shrunk to fit but not enlarged: 125 wide at px 20 in a width of 100 becomes px
        // 16. A width of 0 sets no limit.
        if (width > 0 && tw > width) {
            px *= width / tw;
            setFont(px);
            tw = textWidth(caption);
        }
        if (px < 8)
            fail("text \"" + caption + "\" does not fit its width");
        double left = x;
        // With a width, the text is aligned inside x..x + width. Without one, x itself is the
        // centre or the right end of the text.
        if (w[6] == "c")
            left = width > 0 ? x + (width - tw) / 2 : x - tw / 2;
        else if (w[6] == "r")
            left = width > 0 ? x + width - tw : x - tw;
        else if (w[6] != "l")
            fail("alignment must be l, c or r");
        setColour(colour(w[5]));
        // Puts the baseline 0.88 px below the given top: y 10 at px 20 gives 27.6.
        drawTextLine(caption, left, y + px * 0.88, px);
    } else if (cmd == "label") {
        // label x y w h px colour caption: centred in the box ("|" breaks lines).
        const auto w = words(7, 8, 8);
        // A px of 0 in the catalogue asks drawCentred for the automatic size that buttons get.
        drawCentred(w[7], number(w[1]), number(w[2]), number(w[3]), number(w[4]), number(w[5]),
            colour(w[6]));
    } else if (cmd == "button") {
        const auto w = words(6, 7, 7);
        drawButton(w[1], number(w[2]), number(w[3]), number(w[4]), number(w[5]), w[6]);
    } else if (cmd == "arrow") {
        const auto w = words(7, 7, 7);
        drawArrow(w[1], number(w[2]), number(w[3]), number(w[4]), number(w[5]), colour(w[6]));
    } else if (cmd == "icon") {
        const auto w = words(5, 5, 5);
        drawIcon(w[1], number(w[2]), number(w[3]), number(w[4]));
    } else if (cmd == "antenna") {
        const auto w = words(7, 7, 7);
        // The level is cut to a whole number, so 2.9 lights two bars.
        drawAntenna(number(w[1]), number(w[2]), number(w[3]), number(w[4]),
            static_cast<int>(number(w[5])), colour(w[6]));
    } else if (cmd == "photo") {
        const auto w = words(5, 5, 5);
        drawPhoto(number(w[1]), number(w[2]), number(w[3]), number(w[4]));
    } else if (cmd == "use") {
        std::vector<std::string> w;
        try {
            w = splitArguments(text);
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
        if (w.size() < 4)
            fail("expected: use <define> <x> <y> [arguments]");
        // Looked up while painting, so a define may stand below the image that uses it. A wrong
        // name is noticed only when the line is run.
        const auto it = m_cat.defines.find(w[1]);
        if (it == m_cat.defines.end())
            fail("no define named \"" + w[1] + "\"");
        // The words after the position become "$1" onwards. Surplus ones are ignored; a missing
        // one is reported at the line of the define that asks for it.
        const std::vector<std::string> inner(w.begin() + 4, w.end());
        // A define draws from its own 0,0, and the offsets of nested ones add up. The restore
        // undoes the shift along with colour, font and line width, so the caller's drawing goes on
        // as before. If run throws, the restore is skipped, but paint then destroys the whole
        // context.
        cairo_save(m_cr);
        cairo_translate(m_cr, number(w[2]), number(w[3]));
        run(it->second.body, inner, depth + 1);
        cairo_restore(m_cr);
    } else {
        fail("unknown drawing command \"" + cmd + "\"");
    }
}
