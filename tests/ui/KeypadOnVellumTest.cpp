// A keypad end to end: drawn by the real Vellum, a finger on one of its
// digit keys, and the digit standing in the value box of the frame buffer.
#include "Keypad.h"
#include "MyLabel.h"
#include "ScreenTestSupport.h"
#include "VellumProgram.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

constexpr int kKeypadX = 270, kKeypadY = 81;
// The value box of the keypad's picture, where the typed digits stand.
constexpr int kBoxX = kKeypadX + 4, kBoxY = kKeypadY + 8, kBoxW = 248, kBoxH = 70;

// Near-white pixels: the value text is drawn white on the dark box.
int whiteIn(const std::vector<uint16_t>& frame, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint16_t p = frameAt(frame, x, y);
            const int r = ((p >> 11) & 0x1F) * 255 / 31;
            const int g = ((p >> 5) & 0x3F) * 255 / 63;
            const int b = (p & 0x1F) * 255 / 31;
            n += (r > 200 && g > 200 && b > 200) ? 1 : 0;
        }
    return n;
}

} // namespace

class KeypadOnVellum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        (void)QTest::qWaitFor(
            [] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs);
        ASSERT_TRUE(MyLabelTestAccess::client()->isConnected());
    }
    void TearDown() override { MyLabelTestAccess::restart(); }

    VellumProgram vellum;
    MyLabel* label = nullptr;
};

TEST_F(KeypadOnVellum, TouchedDigitKeyShowsItsDigitInTheValueBox)
{
    Keypad keypad(nullptr, kKeypadX, kKeypadY, QStringLiteral("ID"), {-1}, true);
    QSignalSpy ready(label, &MyLabel::ready);
    label->setNew();
    label->setClear();
    keypad.setBackground();
    label->setCopy();
    keypad.setForeground();
    label->setFlash();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    const std::vector<uint16_t> before = vellum.frame();
    ASSERT_EQ(before.size(), size_t(800 * 480));
    // The empty entry leaves the box dark.
    EXPECT_EQ(whiteIn(before, kBoxX, kBoxY, kBoxW, kBoxH), 0);

    // The key "5": second row, middle column of the grid.
    vellum.tap(kKeypadX + 70 + 28, kKeypadY + 146 + 28);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    EXPECT_EQ(keypad.value, QStringLiteral("5"));
    const std::vector<uint16_t> after = vellum.frame();
    // The digit stands centred on the box: white ink around x 400 and none
    // at the box's far ends.
    EXPECT_GT(whiteIn(after, kKeypadX + 110, kBoxY, 40, kBoxH), 60);
    EXPECT_EQ(whiteIn(after, kBoxX, kBoxY, 80, kBoxH), 0);
    EXPECT_EQ(whiteIn(after, kBoxX + kBoxW - 80, kBoxY, 80, kBoxH), 0);
}
