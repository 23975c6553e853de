// The installed screen images as the terminal shows them: the real Vellum
// draws a request that places catalogue pictures by their ../Parts/ paths, and
// the frame buffer shows each one, whole, at its place and size.

#include "InstalledData.h"
#include "VellumProgram.h"

#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace
{

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 480;
// What Vellum's cleared screen shows where nothing is drawn: the key green,
// which no catalogue picture holds.
constexpr uint16_t kBackground = 0x07E0;
// Pictures reach the screen through 16-bit ABGR 4444 cache files and a 565
// frame buffer: each 8-bit channel may be off by what those two roundings
// lose, and no more.
constexpr int kChannelTolerance = 24;

struct Placed {
    const char* path; // below HVX/app/Parts
    int x, y;
};

// Buttons, frames, digits, icons and panels of several screens, apart from
// each other so that a ring of background shows around each.
const Placed kPlaced[] = {
    {"右上ボタン/前項次項戻る.png", 10, 10},
    {"右上ボタン/管理終了.png", 270, 10},
    {"右上ボタン/戻る.png", 450, 10},
    {"弁当/タブ選択.png", 550, 10},
    {"時計/時計3/ボタン出勤.png", 10, 80},
    {"時計/時計1/7.png", 280, 80},
    {"時計/時計1/コロン.png", 370, 80},
    {"ポップアップ/確認ボタン.png", 430, 80},
    {"時計/時計2/アンテナ3.png", 580, 80},
    {"弁当/枠数量.png", 620, 80},
    {"時計/時計2/pm.png", 680, 80},
    {"メニュー/枠.png", 10, 210},
    {"時計/ボタン/お弁当.png", 260, 210},
    {"時計/ボタン/ボタン通常時.png", 480, 210},
    {"カレンダー/背景黄.png", 600, 210},
    {"設定系/時計メニュー/枠ログ小.png", 10, 270},
};

CatalogueImage catalogued(const QString& path)
{
    const QVector<CatalogueImage> images = catalogueImages();
    const auto it = std::find_if(images.begin(), images.end(),
        [&path](const CatalogueImage& img) { return img.path == path; });
    return it == images.end() ? CatalogueImage() : *it;
}

QByteArray requestPlacing(const Placed* begin, const Placed* end)
{
    QByteArray items;
    for (const Placed* p = begin; p != end; ++p) {
        const QByteArray file
            = QUrl::toPercentEncoding(QStringLiteral("../Parts/") + QString::fromUtf8(p->path));
        items += "<item><backbround><pos><x>" + QByteArray::number(p->x) + "</x><y>"
            + QByteArray::number(p->y) + "</y></pos><filename>" + file
            + "</filename></backbround></item>";
    }
    return "<items><num>1</num><action>New</action><action>Clear</action>" + items
        + "<action>Copy</action><action>Flash</action></items>";
}

// Channels of a 565 pixel widened to 8 bits.
void channels(uint16_t p, int rgb[3])
{
    const int r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

int worstChannel(uint16_t shown, const uchar* rgba)
{
    int rgb[3];
    channels(shown, rgb);
    int worst = 0;
    for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(rgb[c] - int(rgba[c])));
    return worst;
}

TEST(ScreenImagesOnScreen, EachPlacedPictureIsShownWholeAtItsPlaceAndSize)
{
    VellumProgram vellum;
    vellum.start();
    VellumClient client;
    ASSERT_TRUE(vellum.connect(client));
    client.send(requestPlacing(std::begin(kPlaced), std::end(kPlaced)));
    // The first draw of a picture makes its cache file, which takes a while.
    ASSERT_TRUE(client.expect(kVellumReady, 20000));
    const std::vector<uint16_t> frame = vellum.frame();
    ASSERT_EQ(frame.size(), size_t(kScreenWidth * kScreenHeight));
    auto shown = [&frame](int x, int y) { return frame[size_t(y) * kScreenWidth + size_t(x)]; };

    for (const Placed& p : kPlaced) {
        SCOPED_TRACE(p.path);
        const QString path = QString::fromUtf8(p.path);
        const CatalogueImage img = catalogued(path);
        ASSERT_GT(img.width, 0) << "not in the catalogue";
        ASSERT_FALSE(img.transparent);
        const Picture pic = loadPicture(stagedApp() + QStringLiteral("/Parts/") + path);
        ASSERT_EQ(pic.width, img.width);
        ASSERT_EQ(pic.height, img.height);
        ASSERT_LE(p.x + img.width + 1, kScreenWidth);
        ASSERT_LE(p.y + img.height + 1, kScreenHeight);

        // Every pixel of the picture, where it was placed.
        int worst = 0, worstX = 0, worstY = 0;
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) {
                const int off = worstChannel(shown(p.x + x, p.y + y), pic.pixel(x, y));
                if (off > worst) {
                    worst = off;
                    worstX = x;
                    worstY = y;
                }
            }
        }
        EXPECT_LE(worst, kChannelTolerance) << "at (" << worstX << ", " << worstY << ")";

        // Nothing of it beyond its size: the ring just outside is background.
        int spilled = 0;
        for (int x = p.x - 1; x <= p.x + img.width; ++x) {
            spilled += shown(x, p.y - 1) != kBackground;
            spilled += shown(x, p.y + img.height) != kBackground;
        }
        for (int y = p.y; y < p.y + img.height; ++y) {
            spilled += shown(p.x - 1, y) != kBackground;
            spilled += shown(p.x + img.width, y) != kBackground;
        }
        EXPECT_EQ(spilled, 0);
    }
}

} // namespace
