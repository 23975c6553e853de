// A message box end to end: a screen and a yes / no box drawn through the
// screen client by the real Vellum process, read back from its frame buffer,
// and a finger on the box's touch panel coming back to the screen.

#include "Form3Popup.h"
#include "MyLabel.h"
#include "ScreenTestSupport.h"
#include "VellumProgram.h"

#include <QFile>
#include <QObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stb/stb_image.h>
#include <vector>

namespace
{

const QString kScreenPicture = QStringLiteral("../Parts/時計/時計1/背景.png");
const QString kBoxPicture = QStringLiteral("/HVX/app/Parts/ポップアップ/枠確認.png");

// Where the yes / no box puts its picture (700 x 250) and its two buttons.
constexpr int kBoxX = 50, kBoxY = 120, kBoxW = 700, kBoxH = 250;
struct Rect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
constexpr Rect kBox{kBoxX, kBoxY, kBoxW, kBoxH};
// The title and the one message line, centred on x 400: kept out of the
// comparison with the bare picture.
constexpr Rect kTexts{280, 118, 240, 102};

const QString kLine = QStringLiteral("変更しますか？");

void rgb8(uint16_t p, int* r, int* g, int* b)
{
    *r = ((p >> 11) & 0x1F) * 255 / 31;
    *g = ((p >> 5) & 0x3F) * 255 / 63;
    *b = (p & 0x1F) * 255 / 31;
}

// Largest channel difference, in 8-bit units, of a 565 pixel and a colour.
int distance(uint16_t p, int r, int g, int b)
{
    int pr, pg, pb;
    rgb8(p, &pr, &pg, &pb);
    return std::max({std::abs(pr - r), std::abs(pg - g), std::abs(pb - b)});
}

// The translucent grey (34 at alpha 8/15) the box lays over the screen
// around itself.
void veiled(uint16_t under, int* r, int* g, int* b)
{
    int ur, ug, ub;
    rgb8(under, &ur, &ug, &ub);
    auto v = [](int c) { return int(std::lround(34 * 8 / 15.0 + c * 7 / 15.0)); };
    *r = v(ur);
    *g = v(ug);
    *b = v(ub);
}

// One step of a 5-bit channel, and a little for rounding.
constexpr int kOne565Step = 9;
// The box reaches the screen through 4 bits a channel: one such step.
constexpr int kOne4BitStep = 17;

bool dark(uint16_t p)
{
    int r, g, b;
    rgb8(p, &r, &g, &b);
    return r < 64 && g < 64 && b < 64;
}

// The calling screen: what its slot receives from the screen client.
class Screen : public QObject
{
public:
    explicit Screen(MyLabel* label)
    {
        QObject::connect(label, &MyLabel::clicked, this,
            [this](MyLabel*, const QString& id) { clickedIds << id; });
    }
    QStringList clickedIds;
};

} // namespace

class MessageBoxOnVellum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The backlight is on, so a touch is a touch and not only a wake-up.
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        (void)QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs);
        ASSERT_TRUE(MyLabelTestAccess::client()->isConnected());
    }
    void TearDown() override { MyLabelTestAccess::restart(); }

    // The clock screen's picture, and a button of its own where the box's
    // yes button will come.
    void drawScreen()
    {
        QSignalSpy ready(label, &MyLabel::ready);
        label->setNew();
        label->setClear();
        LabelItemList item;
        label->initItem(&item);
        item.filename = kScreenPicture;
        label->setItem(&item);
        label->initItem(&item);
        item.id = QStringLiteral("Exit");
        item.x = 250;
        item.y = 280;
        item.w = 200;
        item.h = 80;
        label->setItem(&item);
        label->setCopy();
        label->setFlash();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    }

    void showBox()
    {
        QSignalSpy ready(label, &MyLabel::ready);
        Form3Popup::showYesNo(kLine, QString(), QString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    }

    VellumProgram vellum;
    MyLabel* label = nullptr;
};

TEST_F(MessageBoxOnVellum, BoxPictureCoversItsAreaAndTheVeiledScreenShowsAroundIt)
{
    drawScreen();
    const std::vector<uint16_t> beneath = vellum.frame();
    ASSERT_EQ(beneath.size(), size_t(800 * 480));
    showBox();
    const std::vector<uint16_t> shown = vellum.frame();
    ASSERT_EQ(shown.size(), beneath.size());

    int w = 0, h = 0, channels = 0;
    unsigned char* box = stbi_load(
        QFile::encodeName(vellum.root().path(kBoxPicture)).constData(), &w, &h, &channels, 3);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(w, kBoxW);
    ASSERT_EQ(h, kBoxH);

    // The screen beneath is not the picture: the comparison tells them apart.
    int unlikeBeneath = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 800; ++x) {
            const uint16_t p = frameAt(shown, x, y);
            if (!kBox.contains(x, y)) {
                int r, g, b;
                veiled(frameAt(beneath, x, y), &r, &g, &b);
                ASSERT_LE(distance(p, r, g, b), kOne565Step)
                    << "around the box at " << x << ',' << y;
            } else if (!kTexts.contains(x, y)) {
                const unsigned char* c = box + 3 * (size_t(y - kBoxY) * kBoxW + size_t(x - kBoxX));
                ASSERT_LE(distance(p, c[0], c[1], c[2]), kOne4BitStep)
                    << "in the box at " << x << ',' << y;
                int r, g, b;
                rgb8(frameAt(beneath, x, y), &r, &g, &b);
                unlikeBeneath += distance(p, r, g, b) > kOne4BitStep ? 1 : 0;
            }
        }
    }
    stbi_image_free(box);
    EXPECT_GT(unlikeBeneath, kBoxW * kBoxH / 2);

    // The message line stands in black on the box's white panel.
    int inked = 0;
    for (int y = 180; y < 215; ++y)
        for (int x = kTexts.x; x < kTexts.x + kTexts.w; ++x)
            inked += dark(frameAt(shown, x, y)) ? 1 : 0;
    EXPECT_GT(inked, 200);
}

TEST_F(MessageBoxOnVellum, TouchOnAButtonOfTheBoxReachesTheScreensSlotAsItsResult)
{
    drawScreen();
    showBox();
    Screen screen(label);
    const struct {
        const char* name;
        int x, y;
        const char* id;
    } cases[] = {
        // The screen's own button lies beneath: the box's area is hit first.
        {"yes, over the screen's button", 335, 321, "Pop_Yes"},
        {"yes, near its top left corner", 273, 302, "Pop_Yes"},
        {"no", 455, 321, "Pop_No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen.clickedIds.clear();
        vellum.tap(c.x, c.y);
        // Only the press comes as a click; the release brings no second one.
        // A tap on the other button follows through the same panel: once its
        // click has come, whatever the first release would bring has come too.
        const bool yes = QLatin1String(c.id) == QLatin1String("Pop_Yes");
        const QString other = yes ? QStringLiteral("Pop_No") : QStringLiteral("Pop_Yes");
        vellum.tap(yes ? 455 : 335, 321);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return screen.clickedIds.contains(other); }, kPatienceMs));
        EXPECT_EQ(screen.clickedIds, (QStringList{QLatin1String(c.id), other}));
    }
}
