// The pop-up main menu end to end: over a screen picture on the real Vellum,
// "管理" brings up the password keypad, a wrong password typed by finger
// shows the error text in the keypad's value box, which then clears again.
#include "Form3PopMenu.h"
#include "Keypad.h"
#include "MyLabel.h"
#include "ScreenTestSupport.h"
#include "SettingsScreenSupport.h"
#include "VellumProgram.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Keypad of the menu at (270, 81): its value box and some keys.
constexpr int kX = 270, kY = 81;
constexpr int kBoxX = kX + 4, kBoxY = kY + 8, kBoxW = 248, kBoxH = 70;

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

class PopMenuOnVellum : public ::testing::Test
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
    void TearDown() override
    {
        delete board.screen;
        MyLabelTestAccess::restart();
    }

    VellumProgram vellum;
    MyLabel* label = nullptr;
    RecordingSwitchboard board;
};

TEST_F(PopMenuOnVellum, WrongPasswordShowsTheErrorTextThenTheEmptyEntry)
{
    setSettingRow(QString::fromUtf8("管理者パスワード"), 123456);
    QSignalSpy ready(label, &MyLabel::ready);
    // The clock screen's picture beneath.
    label->setNew();
    label->setClear();
    LabelItemList bg;
    label->initItem(&bg);
    bg.filename = QStringLiteral("../Parts/時計/時計1/背景.png");
    label->setItem(&bg);
    label->setCopy();
    label->setFlash();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));

    auto* menu = new Form3PopMenu(&board, false);
    board.screen = menu;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));

    vellum.tap(467, 417); // "管理"
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->getKeypad()->active(); }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 4; }, kPatienceMs));
    // Six times the key "1" (third row, left), then "Enter".
    for (int i = 0; i < 6; ++i) {
        const int before = ready.count();
        vellum.tap(kX + 10 + 28, kY + 206 + 28);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() > before; }, kPatienceMs));
    }
    ASSERT_EQ(menu->getKeypad()->value.size(), 6);
    // Six asterisks, never the digits.
    EXPECT_GT(whiteIn(vellum.frame(), kBoxX, kBoxY, kBoxW, kBoxH), 50);
    const int beforeEnter = ready.count();
    vellum.tap(kX + 189 + 28, kY + 206 + 58);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isShowingError(); }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() > beforeEnter; }, kPatienceMs));
    const int errorInk = whiteIn(vellum.frame(), kBoxX, kBoxY, kBoxW, kBoxH);
    EXPECT_GT(errorInk, 100);
    EXPECT_FALSE(Form3PopMenu::IsMasterMode);

    // The error text goes and the empty entry comes back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isShowingError(); }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() > beforeEnter + 1; }, kPatienceMs));
    EXPECT_EQ(whiteIn(vellum.frame(), kBoxX, kBoxY, kBoxW, kBoxH), 0);
    EXPECT_TRUE(menu->getKeypad()->active());
}
