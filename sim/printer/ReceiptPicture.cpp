/*
 * Draws one receipt on an in-memory Cairo surface and saves it as a PNG. write() opens the font,
 * adds up the line heights to size the surface, then goes through the lines again and places each
 * character in its cell. Both passes take a line's height from lineHeight(), so the drawing fits
 * the surface. The FreeType library and the lock around making and releasing faces are shared by
 * the whole process.
 */
#include "ReceiptPicture.h"

#include <QFile>

#include <mutex>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{

constexpr int kCellW = 12;
constexpr int kCellH = 24;
constexpr int kLineGap = 6; // the printer's default line spacing is 30 dots

// The high four bits of the size double the width and the low four the height: 0x11 gives 2 and 2,
// 0x01 gives 1 and 2. Any value other than zero counts as double.
int widthScale(int size)
{
    return (size & 0xF0) ? 2 : 1;
}

int heightScale(int size)
{
    return (size & 0x0F) ? 2 : 1;
}

// One FreeType library for the process; each face is released by Cairo when
// it lets go of the font face made from it (Cairo may keep that in its cache).
FT_Library freeType()
{
    static FT_Library lib = nullptr;
    static std::once_flag once;
    // Runs once per process. If it fails, the null stays and every later write() returns false.
    std::call_once(once, [] {
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
    });
    return lib;
}

// Faces of one FreeType library are made and released one at a time.
std::mutex faceMutex;

const cairo_user_data_key_t kFaceKey{};

// Cairo may call this long after write() has returned. It takes faceMutex itself, so the caller
// must not hold it.
void releaseFace(void* face)
{
    std::lock_guard<std::mutex> lock(faceMutex);
    FT_Done_Face(static_cast<FT_Face>(face));
}

// A 0x11 line with a feed of 24 takes 24 * 2 + 6 + 24 = 78 dots.
int lineHeight(const PrintedLine& l)
{
    return kCellH * heightScale(l.size) + kLineGap + l.feed;
}

// Half-width cells of one character as the printer laid it out.
int cellsOf(QChar c)
{
    // The yen sign and the overline stand outside ASCII but come from single bytes, so they take
    // one cell like the half-width katakana.
    const ushort u = c.unicode();
    if (u < 0x80 || u == 0x00A5 || u == 0x203E || (u >= 0xFF61 && u <= 0xFF9F))
        return 1;
    return 2;
}

} // namespace

bool ReceiptPicture::write(const Receipt& receipt, const QString& pngPath, const QString& fontFile)
{
    FT_Face face = nullptr;
    {
        std::lock_guard<std::mutex> lock(faceMutex);
        FT_Library lib = freeType();
        if (!lib || FT_New_Face(lib, QFile::encodeName(fontFile).constData(), 0, &face) != 0)
            return false;
    }
    cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
    // From here the face lives as long as the font. If the callback could not be attached, nobody
    // else would release the face, so it is done by hand.
    if (cairo_font_face_set_user_data(font, &kFaceKey, face, releaseFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(font);
        releaseFace(face);
        return false;
    }

    // The extra 24 dots are blank paper before the cut. A single normal line without feeds gives
    // 32 + 24 + 30 = 86.
    int height = 2 * Margin + receipt.feedBefore + 24;
    for (const PrintedLine& l : receipt.lines)
        height += lineHeight(l);
    const int width = PaperDots + 2 * Margin;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);

    // Paper.
    cairo_set_source_rgb(cr, 0.99, 0.99, 0.97);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
    cairo_set_font_face(cr, font);

    double y = Margin + receipt.feedBefore;
    for (const PrintedLine& l : receipt.lines) {
        const int sx = widthScale(l.size);
        const int sy = heightScale(l.size);
        // The width must be known before the first glyph is placed. Nine half-width characters at
        // double width take 9 * 12 * 2 = 216 dots, so a centred line starts at 16 + (576 - 216) /
        // 2 = 196. A surrogate pair counts once, by its high half.
        int cells = 0;
        for (QChar c : l.text)
            if (!c.isLowSurrogate())
                cells += cellsOf(c);
        const double lineW = double(cells * kCellW * sx);
        double x = Margin;
        if (l.align == 1)
            x = Margin + (PaperDots - lineW) / 2;
        else if (l.align == 2)
            x = Margin + PaperDots - lineW;
        // Glyphs sit on a baseline about 0.86 em below the top of their cell.
        const double baseline = y + kCellH * sy * 0.86;
        for (int i = 0; i < l.text.size(); ++i) {
            QString ch(l.text.at(i));
            if (l.text.at(i).isHighSurrogate() && i + 1 < l.text.size())
                ch += l.text.at(++i);
            const QByteArray utf8 = ch.toUtf8();
            const int w = cellsOf(ch.at(0)) * kCellW * sx;
            cairo_save(cr);
            // Moving the origin to the baseline before scaling stretches the glyph from that point
            // without shifting its place on the paper.
            cairo_translate(cr, x, baseline);
            cairo_scale(cr, sx, sy);
            cairo_set_font_size(cr, kCellH);
            // Bold is the same glyph drawn again one unit to the right, which is two pixels at
            // double width.
            for (int pass = 0; pass < (l.bold ? 2 : 1); ++pass) {
                cairo_move_to(cr, pass, 0);
                cairo_show_text(cr, utf8.constData());
            }
            cairo_restore(cr);
            // The step is the cell width, not the font's own advance, so columns line up whatever
            // the font.
            x += w;
        }
        y += lineHeight(l);
    }

    // The cut.
    const double dash[] = {8, 6};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    // The half pixel centres the one-pixel line on a pixel row, which keeps it from blurring over
    // two.
    cairo_move_to(cr, 0, height - Margin + 0.5);
    cairo_line_to(cr, width, height - Margin + 0.5);
    cairo_stroke(cr);

    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Drawing on a surface that could not be made does nothing, and its error comes back here.
    const bool ok = cairo_surface_write_to_png(surface, QFile::encodeName(pngPath).constData())
        == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(font);
    return ok;
}
