#include "GoldenPicture.h"
#include "GuiText.h"
#include "OvgScreen.h"
#include "VellumState.h"
#include "hx_fb.h"

#include FT_OUTLINE_H

#include <QDir>
#include <QFile>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int W = kOvgScreenWidth;
constexpr int H = kOvgScreenHeight;
const float kWhite[4] = {1, 1, 1, 1};
const float kBlack[4] = {0, 0, 0, 1};
const uint16_t kWhite565 = 0xFFFF;

struct Box {
    int left = W, top = H, right = -1, bottom = -1; // right and bottom inclusive
    long pixels = 0;
    bool empty() const { return pixels == 0; }
    float centreX() const { return (left + right) / 2.0f; }
};

// The pixels that differ from the white background.
Box ink(const std::vector<uint16_t>& frame)
{
    Box b;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (frame[size_t(y) * W + x] == kWhite565)
                continue;
            ++b.pixels;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    return b;
}

// A drawing surface on a fresh root, cleared to white, with the installed font
// loaded and the font options at their defaults (the screen resets the state
// before it sets the surface up, and again once it is taken down).
class GuiTextTest : public ::testing::Test
{
protected:
    GuiTextTest()
    {
        fontLoaded = font_init() == 0;
        clear();
    }
    ~GuiTextTest() override { font_fin(); }

    void clear()
    {
        _set_clear_color(kWhite);
        vgClear(0, 0, W, H);
    }

    // Draws and presents; returns what the frame buffer then shows.
    std::vector<uint16_t> draw(
        const std::string& text, int x, int y, int px, int mode, const float* colour = kBlack)
    {
        std::vector<char> bytes(text.begin(), text.end());
        bytes.push_back(0);
        float rgba[4] = {colour[0], colour[1], colour[2], colour[3]};
        gui_text(x, y, rgba, bytes.data(), px, mode, &cursorX, &cursorY);
        ovg_swap_buffer();
        return screen.frame();
    }

    // The measured width of a text and the number of glyphs kept for it.
    float measure(const char* text, int px, int* glyphs = nullptr)
    {
        float w = -1;
        font_set(px, &w, text);
        if (glyphs)
            *glyphs = vellumState().glyph_string_len;
        font_draw(-1000, -1000, nullptr, nullptr); // releases the glyphs
        return w;
    }

    OvgScreen screen;
    bool fontLoaded = false;
    float cursorX = 0;
    float cursorY = 0;
};

TEST(TextPlacement, ModesPlaceThePenAndMoveTheCursor)
{
    // x 400, y 50, px 20, width 100, cursor (30, 7).
    const struct {
        int mode;
        float penX, baseline, cursorX;
    } cases[] = {
        {0, 400, 70, 500},
        {1, 350, 70, 450},
        {2, 300, 70, 300},
        {3, 430, 77, 530},
        {4, 380, 77, 480},
        {5, 330, 77, 330},
        {6, 400, 70, 30},
        {-1, 400, 70, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const TextPlacement at = placeText(c.mode, 400, 50, 20, 100.0f, 30.0f, 7.0f);
        EXPECT_FLOAT_EQ(at.penX, c.penX);
        EXPECT_FLOAT_EQ(at.baseline, c.baseline);
        EXPECT_FLOAT_EQ(at.cursorX, c.cursorX);
    }
}

TEST_F(GuiTextTest, FontLoadsFromTheInstalledFile)
{
    EXPECT_TRUE(fontLoaded);
    EXPECT_EQ(vellumState().ftsize, -1);
}

TEST_F(GuiTextTest, MeasuredWidthAddsTheFontSpacePerGlyph)
{
    // IPA Gothic: half-width Latin, full-width Japanese.
    const struct {
        const char* text;
        int px, glyphs;
        float width;
    } cases[] = {
        {"ABC", 36, 3, 54},
        {"日本語テキスト", 36, 7, 252},
        {"打刻しました", 24, 6, 144},
        {"a b", 20, 3, 30},
        {"", 36, 0, 0},
    };
    for (int space : {0, 2, -1}) {
        vellumState().argvFontSpace = space;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " space " + std::to_string(space));
            int glyphs = -1;
            EXPECT_FLOAT_EQ(measure(c.text, c.px, &glyphs), c.width + float(space * c.glyphs));
            EXPECT_EQ(glyphs, c.glyphs);
        }
    }
}

TEST_F(GuiTextTest, SizeScalesTheMasterOutlines)
{
    const struct {
        int px;
        float width; // of "日本"
    } cases[] = {{0, 0}, {18, 36}, {36, 72}, {72, 144}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.px);
        EXPECT_FLOAT_EQ(measure("日本", c.px), c.width);
    }
    const Box at36 = ink(draw("H", 100, 100, 36, 0));
    clear();
    const Box at72 = ink(draw("H", 100, 100, 72, 0));
    EXPECT_NEAR(at72.bottom - at72.top + 1, 2 * (at36.bottom - at36.top + 1), 2);
    EXPECT_NEAR(at72.right - at72.left + 1, 2 * (at36.right - at36.left + 1), 2);
}

TEST_F(GuiTextTest, SizeZeroDrawsNothingVisible)
{
    EXPECT_TRUE(ink(draw("見えない文字 ABC", 100, 100, 0, 0)).empty());
}

TEST_F(GuiTextTest, TextSitsOnItsBaselinePxBelowY)
{
    // The lowest point of "H" in the font, at the 36-pixel master size.
    const FT_Face face = vellumState().ftface;
    ASSERT_EQ(FT_Load_Char(face, 'H', FT_LOAD_DEFAULT), 0);
    FT_BBox bbox;
    FT_Outline_Get_CBox(&face->glyph->outline, &bbox);
    const struct {
        int y, px;
    } cases[] = {{20, 24}, {100, 36}, {300, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        clear();
        const Box box = ink(draw("H", 50, c.y, c.px, 0));
        ASSERT_FALSE(box.empty());
        const float lowest = float(c.y + c.px) - float(bbox.yMin) * float(c.px) / 2304.0f;
        // The stroke reaches half its width further; the last row may be partly covered.
        EXPECT_NEAR(float(box.bottom + 1), lowest + vellumState().argvFontStroke / 2, 1.0f);
        EXPECT_GE(box.left, 50);
        EXPECT_GT(box.top, c.y);
    }
}

TEST_F(GuiTextTest, CentredTextSitsOnTheMiddleColumn)
{
    const float w = measure("テスト", 30);
    cursorX = 0;
    const Box box = ink(draw("テスト", 400, 200, 30, 1));
    EXPECT_NEAR(box.centreX(), 400.0f, 2.0f);
    EXPECT_FLOAT_EQ(cursorX, 400 + w / 2);
    EXPECT_FLOAT_EQ(cursorY, 200);
}

TEST_F(GuiTextTest, ContinuedTextStartsAfterThePreviousOneOnItsBaseline)
{
    const float w = measure("HH", 24);
    const Box first = ink(draw("HH", 10, 20, 24, 0));
    EXPECT_FLOAT_EQ(cursorX, 10 + w);
    EXPECT_FLOAT_EQ(cursorY, 20);
    clear();
    const Box second = ink(draw("HH", 5, 0, 24, 3));
    EXPECT_NEAR(second.left - first.left, w + 5, 1);
    EXPECT_EQ(second.bottom, first.bottom);
    EXPECT_EQ(second.top, first.top);
    EXPECT_FLOAT_EQ(cursorX, 10 + w + 5 + w);
    // The cursor's y is the y given, whatever the mode.
    EXPECT_FLOAT_EQ(cursorY, 0);
}

TEST_F(GuiTextTest, FontSpaceMovesACentredTextLeftKeepingItsGlyphs)
{
    const char* text = "ABCDEF"; // 6 glyphs
    const Box plain = ink(draw(text, 400, 100, 36, 1));
    vellumState().argvFontSpace = 2;
    clear();
    const Box spaced = ink(draw(text, 400, 100, 36, 1));
    EXPECT_NEAR(spaced.left, plain.left - 6, 1);
    EXPECT_EQ(spaced.right - spaced.left, plain.right - plain.left);
}

TEST_F(GuiTextTest, GlyphTableKeepsTheFirst128AndMeasuresAll)
{
    const float one = measure("a", 36);
    const struct {
        int length, kept;
    } cases[] = {{127, 127}, {128, 128}, {129, 128}, {130, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(size_t(c.length), 'a');
        int glyphs = -1;
        EXPECT_FLOAT_EQ(measure(text.c_str(), 36, &glyphs), one * float(c.length));
        EXPECT_EQ(glyphs, c.kept);
    }
    // Drawn, the 130 glyphs of 4 pixels each end where the 128th ends.
    const Box drawn130 = ink(draw(std::string(130, 'l'), 0, 100, 8, 0));
    clear();
    const Box drawn128 = ink(draw(std::string(128, 'l'), 0, 100, 8, 0));
    EXPECT_EQ(drawn130.right, drawn128.right);
    EXPECT_EQ(drawn130.pixels, drawn128.pixels);
}

// A text placed at the very end of a readable page, followed by a page that
// may not be touched: reading a byte past the text's end faults.
class GuardedText
{
public:
    explicit GuardedText(const std::string& bytes)
    {
        const long page = sysconf(_SC_PAGESIZE);
        m_size = size_t(page) * 2;
        m_base = static_cast<char*>(
            mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_base + page, size_t(page), PROT_NONE);
        m_text = m_base + page - long(bytes.size()) - 1;
        std::memcpy(m_text, bytes.data(), bytes.size());
        m_text[bytes.size()] = 0;
    }
    ~GuardedText() { munmap(m_base, m_size); }
    char* text() const { return m_text; }

private:
    char* m_base;
    size_t m_size;
    char* m_text;
};

TEST_F(GuiTextTest, SequencesCutByTheEndStopThere)
{
    const struct {
        const char* name;
        std::string bytes;
        int glyphs;
        float width;
        std::string printed;
    } cases[] = {
        // A three-byte lead alone keeps its bits: U+3000, an ideographic space.
        {"lone lead byte E3", "AB\xE3", 3, 18 + 18 + 36, ""},
        {"two-byte lead alone", "A\xC3", 2, 18 + 18, ""},
        {"four-byte lead cut short", "\xF0\x9F", 1, 36,
            "ここに来るのは変？ 0xf0,0x9f,0x00,0x00,0x00,0x00\n"},
        {"byte that starts nothing", "\xFF", 1, 36,
            "ここに来るのは変？ 0xff,0x00,0x00,0x00,0x00,0x00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedText text(c.bytes);
        testing::internal::CaptureStdout();
        int glyphs = -1;
        EXPECT_FLOAT_EQ(measure(text.text(), 36, &glyphs), c.width);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(glyphs, c.glyphs);
    }
}

TEST_F(GuiTextTest, UndecodableBytesAreDrawnAsGetaAfterTheirLine)
{
    // Whatever starts no sequence is taken as U+3013 four bytes long.
    testing::internal::CaptureStdout();
    int glyphs = -1;
    const float w = measure("\xF0\x41\x42\x43Z", 36, &glyphs);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "ここに来るのは変？ 0xf0,0x41,0x42,0x43,0x5a,0x00\n");
    EXPECT_EQ(glyphs, 2);
    EXPECT_FLOAT_EQ(w, 36 + 18);

    testing::internal::CaptureStdout();
    const std::vector<uint16_t> bad = draw("\x80", 100, 100, 36, 0);
    testing::internal::GetCapturedStdout();
    clear();
    const std::vector<uint16_t> geta = draw("〓", 100, 100, 36, 0);
    EXPECT_EQ(bad, geta);
}

TEST_F(GuiTextTest, CharactersTheFontLacksAreReplaced)
{
    const struct {
        const char* name;
        const char* text;
        const char* replacement;
    } cases[] = {
        {"emoji", "😀", "〓"},
        {"symbol of the supplementary planes", "\xF0\x9D\x84\x9E", "〓"},
        {"one-byte control character", "\x01", " "},
        {"delete", "\x7F", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(measure(c.text, 36), measure(c.replacement, 36));
        clear();
        const std::vector<uint16_t> lacking = draw(c.text, 100, 100, 36, 0);
        clear();
        const std::vector<uint16_t> replaced = draw(c.replacement, 100, 100, 36, 0);
        EXPECT_EQ(lacking, replaced);
    }
}

TEST_F(GuiTextTest, StrokeWidthMakesGlyphsBolder)
{
    const Box thin = ink(draw("太字テスト", 100, 100, 36, 0));
    vellumState().argvFontStroke = 2.5f;
    clear();
    const Box bold = ink(draw("太字テスト", 100, 100, 36, 0));
    EXPECT_GT(bold.pixels, thin.pixels * 5 / 4);
    vellumState().argvFontStroke = 0.0f;
    clear();
    const Box bare = ink(draw("太字テスト", 100, 100, 36, 0));
    EXPECT_LT(bare.pixels, thin.pixels);
}

// Glyphs keep their paths, and a path drawn again at its place is
// composited from the coverage kept at its second draw: the first draw (drawn
// directly), the second (coverage kept) and the third (kept coverage reused)
// must give the same pixels, over a background that shows any difference in
// blending.
TEST_F(GuiTextTest, TextRedrawnAtItsPlaceLooksExactlyAsTheFirstTime)
{
    ASSERT_TRUE(fontLoaded);
    std::vector<uint16_t> busy(size_t(W) * H);
    for (size_t i = 0; i < busy.size(); ++i)
        busy[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    const VGImage background = vgCreateImage(VG_sRGB_565, W, H, VG_IMAGE_QUALITY_NONANTIALIASED);
    vgImageSubData(background, busy.data(), W * 2, VG_sRGB_565, 0, 0, W, H);
    const float halfRed[4] = {1, 0, 0, 0.5f}, teal[4] = {0.1f, 0.7f, 0.6f, 1};
    struct Case {
        const char* name;
        const char* text;
        int x, y, px, mode;
        const float* colour;
        float stroke;
    } cases[] = {
        {"digits, left", "12:34:56", 10, 20, 18, 0, kBlack, 1.0f},
        {"prompt, centred", "カードをタッチしてください", 400, 200, 18, 1, teal, 1.0f},
        {"date, right, translucent", "2026年12月17日(木)", 780, 300, 36, 2, halfRed, 1.0f},
        {"odd size, no stroke", "Ag&%", 55, 77, 23, 0, kBlack, 0.0f},
        {"bold, centred", "太字", 333, 401, 30, 1, teal, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vellumState().argvFontStroke = c.stroke;
        std::vector<uint16_t> frames[3];
        for (std::vector<uint16_t>& f : frames) {
            setup_matrix_draw_image();
            draw_image(0, 0, background);
            cursorX = cursorY = 0;
            f = draw(c.text, c.x, c.y, c.px, c.mode, c.colour);
        }
        EXPECT_NE(frames[0], busy) << "the text was not drawn";
        EXPECT_TRUE(frames[1] == frames[0]) << "second draw differs";
        EXPECT_TRUE(frames[2] == frames[0]) << "third draw differs";
    }
    vgDestroyImage(background);
}

TEST_F(GuiTextTest, FontThatCannotBeLoadedDrawsNothing)
{
    font_fin();
    std::strcpy(vellumState().argvFontPath, "./Font/missing.ttf");
    testing::internal::CaptureStdout();
    EXPECT_EQ(font_init(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed to load \n");

    testing::internal::CaptureStdout();
    const Box box = ink(draw("ABC", 100, 100, 36, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "failed to load glyph 'A'\n");
    EXPECT_TRUE(box.empty());
}

// The rendered text compared with a checked-in picture: a pixel differs when a
// channel is off by more than two 565 steps, and at most 2 % of the pixels
// that carry ink in either picture may differ. That absorbs anti-aliasing
// differences between rasteriser versions; a misplaced, missing or wrong
// glyph changes far more.
constexpr int kChannelTolerance = 16;
constexpr double kDifferingShareOfInk = 0.02;

void drawTextScene(float* cursorX, float* cursorY)
{
    struct Line {
        int x, y, px, mode;
        float r, g, b;
        const char* text;
    };
    const Line lines[] = {
        {20, 10, 36, 0, 0, 0, 0, "出勤 退勤 外出 再入"},
        {400, 60, 28, 1, 0.52f, 0.11f, 0.29f, "山田太郎「出勤」を打刻しました"},
        {780, 110, 20, 2, 0.1f, 0.3f, 0.8f, "Right aligned 12:34:56"},
        {20, 150, 24, 0, 0, 0.5f, 0, "ABC abc 0123456789 !?#%&"},
        {10, 0, 24, 3, 0.8f, 0.1f, 0.1f, "続けて"},
        {20, 200, 72, 0, 0, 0, 0, "漢字かなカナ"},
        {400, 300, 18, 1, 0.3f, 0.3f, 0.3f, "小さい文字 small text"},
        {20, 340, 48, 0, 0.9f, 0.6f, 0.0f, "〒😀\x01"},
        {200, 60, 40, 4, 0, 0, 0.6f, "中央に続く"},
    };
    for (const Line& l : lines) {
        float rgba[4] = {l.r, l.g, l.b, 1};
        std::vector<char> text(l.text, l.text + std::strlen(l.text) + 1);
        gui_text(l.x, l.y, rgba, text.data(), l.px, l.mode, cursorX, cursorY);
    }
    ovg_swap_buffer();
}

TEST_F(GuiTextTest, JapaneseAndLatinTextMatchTheReferencePicture)
{
    ASSERT_TRUE(fontLoaded);
    drawTextScene(&cursorX, &cursorY);
    const QString actualPng = screen.root().path("/tmp/text.png");
    ASSERT_EQ(hxFbToPng(screen.root().path("/dev/fb0").toLocal8Bit().constData(),
                  actualPng.toLocal8Bit().constData(), W, H),
        0);
    const long inked = compareWithGolden(actualPng, QStringLiteral("text"), W, H,
        kChannelTolerance, [](long inked) { return long(kDifferingShareOfInk * double(inked)); });
    if (inked >= 0) {
        EXPECT_GT(inked, 20000); // the scene is really drawn
    }
}

} // namespace
