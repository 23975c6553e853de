#pragma once

#include "Catalogue.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

// Draws catalogue images with Cairo and the terminal's font. One Painter per
// thread: it owns its own FreeType face.
class Painter
{
public:
    Painter(const Catalogue& catalogue, const std::string& fontFile);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Paints one image into a new ARGB surface of its size; throws CatalogueError
    // for a faulty line, a glyph the font lacks or a pixel in the GUI server's
    // key green.
    cairo_surface_t* paint(const ImageEntry& image);

private:
    struct Rgb {
        double r, g, b;
        double a = 255;
    };

    void run(const std::vector<DrawLine>& lines, const std::vector<std::string>& args, int depth);
    void runLine(const DrawLine& line, const std::vector<std::string>& args, int depth);
    Rgb colour(const std::string& name) const;
    double number(const std::string& word) const;
    void checkGlyphs(const std::string& text) const;
    void setFont(double px);
    double textWidth(const std::string& text);
    void drawTextLine(const std::string& text, double x, double baseline, double px);
    void drawCentred(const std::string& caption, double x, double y, double w, double h, double px,
        const Rgb& ink);
    void roundedRect(double x, double y, double w, double h, double r);
    void drawButton(const std::string& style, double x, double y, double w, double h,
        const std::string& caption);
    void drawArrow(const std::string& dir, double x, double y, double w, double h, const Rgb& c);
    void drawIcon(const std::string& kind, double x, double y, double size);
    void drawAntenna(double x, double y, double w, double h, int level, const Rgb& lit);
    void drawPhoto(double x, double y, double w, double h);
    [[noreturn]] void fail(const std::string& what) const;

    const Catalogue& m_cat;
    FT_Library m_lib = nullptr;
    FT_Face m_face = nullptr;
    cairo_font_face_t* m_font = nullptr;
    cairo_t* m_cr = nullptr;
    int m_line = 0;
};

// Pixels that the GUI server would take for its transparent key colour once
// converted to its 16-bit form (opaque pure green, 0xF0F0 in 4444).
bool isKeyGreen(unsigned argbPremultiplied);
