/*
 * Draws PNG files with gui_image_button() on an off-screen OpenVG screen and reads the swapped
 * frame back as 16-bit pixels. The fixture paints the screen white and writes pictures into the
 * Parts folder under the screen's own root, and the tests then check position and colour, reuse of
 * the .4444 cache file, and the message printed when a picture cannot be loaded. Expected colours
 * go through shown(), because the cache keeps only 4 bits per channel.
 */
#include "GuiImage.h"
#include "OvgScreen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>
#include <vector>

namespace
{

constexpr int W = kOvgScreenWidth;
constexpr int H = kOvgScreenHeight;
const float kWhite[4] = {1, 1, 1, 1};

// The colour a PNG pixel shows with after the cache's 4-bit channels: each
// nibble widened back to 8 bits, then the 16-bit screen.
uint16_t shown(uint8_t r, uint8_t g, uint8_t b)
{
    // Multiplying by 17 repeats the nibble: 0xC0 becomes 12 * 17 = 204, or 0xCC.
    return rgb565((r >> 4) * 17, (g >> 4) * 17, (b >> 4) * 17);
}

// Widening 4 bits to the screen's 5 and 6 may round either way: one 8-bit
// step of 4 either side, far below the 17 between two 4-bit values.
MATCHER_P(ShownAs, expected, "")
{
    return channelDistance(arg, expected) <= 4;
}

class GuiImageTest : public ::testing::Test
{
protected:
    // `screen` is a member and so is ready before this body makes its first drawing calls.
    GuiImageTest()
    {
        QDir().mkpath(parts());
        _set_clear_color(kWhite);
        vgClear(0, 0, W, H);
    }

    QString parts() { return screen.root().path("/HVX/app/Parts"); }

    // The name is relative to Parts and may climb out of it with "..", so the folder is made
    // first. A failed ASSERT leaves only this helper, not the test that called it.
    void writePng(const QString& name, int w, int h, const std::vector<uint8_t>& rgba)
    {
        const QString path = parts() + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(
            stbi_write_png(QFile::encodeName(path).constData(), w, h, 4, rgba.data(), w * 4));
    }

    std::vector<uint16_t> drawAndShow(int x, int y, const char* name)
    {
        gui_image_button(x, y, name);
        // The frame is read after the swap, which brings the drawing to the screen.
        ovg_swap_buffer();
        return screen.frame();
    }

    OvgScreen screen;
};

// Four opaque quadrants and a transparent column on the right.
std::vector<uint8_t> quadrants(int w, int h)
{
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            // For a 9 by 7 picture the right half starts at column 4 and the lower half at row 3;
            // column 8 is transparent, so the tests sample the right half at w - 2, column 7.
            const bool right = x >= w / 2;
            const bool low = y >= h / 2;
            p[0] = right ? 0xF0 : 0x20;
            p[1] = low ? 0xC0 : 0x10;
            p[2] = right && low ? 0x80 : 0x30;
            p[3] = x == w - 1 ? 0 : 255;
        }
    return rgba;
}

TEST_F(GuiImageTest, PngLandsWithItsTopLeftCornerAtThePosition)
{
    const struct {
        const char* name;
        int x, y, w, h;
    } cases[] = {
        {"../Parts/small.png", 100, 50, 40, 20},
        {"../Parts/edge.png", 0, 0, 9, 7},
        {"../Parts/full.png", 0, 0, W, H},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture of the case before is still on the screen and would spoil the checks for
        // white around this one.
        _set_clear_color(kWhite);
        vgClear(0, 0, W, H);
        // mid(9) cuts off "../Parts/", since writePng() starts from that folder.
        writePng(QString(c.name).mid(9), c.w, c.h, quadrants(c.w, c.h));
        const std::vector<uint16_t> f = drawAndShow(c.x, c.y, c.name);
        ASSERT_FALSE(f.empty());
        auto at = [&](int x, int y) { return f[size_t(y) * W + x]; };
        EXPECT_THAT(at(c.x, c.y), ShownAs(shown(0x20, 0x10, 0x30)));
        EXPECT_THAT(at(c.x + c.w - 2, c.y), ShownAs(shown(0xF0, 0x10, 0x30)));
        EXPECT_THAT(at(c.x, c.y + c.h - 1), ShownAs(shown(0x20, 0xC0, 0x30)));
        EXPECT_THAT(at(c.x + c.w - 2, c.y + c.h - 1), ShownAs(shown(0xF0, 0xC0, 0x80)));
        // The transparent column keeps what was beneath.
        EXPECT_EQ(at(c.x + c.w - 1, c.y), 0xFFFF);
        if (c.x > 0) {
            EXPECT_EQ(at(c.x - 1, c.y), 0xFFFF);
        }
        // The full-size picture ends at the last row, and one row further would read past the
        // frame.
        if (c.y + c.h < H) {
            EXPECT_EQ(at(c.x, c.y + c.h), 0xFFFF);
        }
    }
}

TEST_F(GuiImageTest, SamePngDrawnTwiceWritesItsCacheOnce)
{
    writePng("twice.png", 30, 30, quadrants(30, 30));
    const std::vector<uint16_t> first = drawAndShow(10, 10, "../Parts/twice.png");
    struct stat made;
    ASSERT_EQ(::stat(QFile::encodeName(parts() + "/twice.png.4444").constData(), &made), 0);
    const std::vector<uint16_t> second = drawAndShow(10, 10, "../Parts/twice.png");
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(parts() + "/twice.png.4444").constData(), &after), 0);
    // A rewrite would bring a new file under the name.
    EXPECT_EQ(after.st_ino, made.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, made.st_mtim.tv_nsec);
    EXPECT_EQ(first, second);
}

TEST_F(GuiImageTest, ImagesThatCannotBeHadDrawNothing)
{
    // A valid picture, so only its place outside Parts can be the reason it is not drawn.
    writePng("../App/outside.png", 10, 10, quadrants(10, 10));
    screen.root().writeFile("/HVX/app/Parts/broken.png", "not a picture");
    // Drawn before the capture starts, so its own failure message stays out of the text compared
    // below.
    const std::vector<uint16_t> blank = drawAndShow(0, 0, "../Parts/none.png");
    for (const char* name : {"../App/outside.png", "../Parts/broken.png", "../Parts/none.png"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(drawAndShow(5, 5, name), blank);
        // The whole output is compared, so a second message or a missing one fails as well.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("Failed load image(") + name + ")\n");
    }
}

} // namespace
