// The communication menu and the card check as people see them: drawn by the
// real GUI server, and opened in the real HalvernX from the pop-up menu.
#include "CardSocket.h"
#include "DBSetting.h"
#include "FakeAttendance.h"
#include "Form2CardKakunin.h"
#include "Form2Tsushin.h"
#include "HalvernXProgram.h"
#include "MasterRows.h"
#include "ModeGuard.h"
#include "OnVellumSupport.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "VellumProgram.h"

#include <QDateTime>

using namespace onvellum;

namespace
{

// The pop-up menu's items, by their place in its grid.
constexpr int kCardCheckX = 522, kCardCheckY = 110;
// The tap points lie 48 pixels apart down one column: 110 for the card check, 158 here, and 254,
// which is 110 + 3 * 48, for the maintenance menu. openFromPopUpMenu taps them as glass
// coordinates, so a change in the menu's grid must be followed here.
constexpr int kTsushinX = 522, kTsushinY = 158;
constexpr int kMaintenanceX = 522, kMaintenanceY = 254;

} // namespace

TEST(MenusOnVellum, TheBasicCommunicationMenuWithASelectionLooksAsItsReferencePicture)
{
    // Declared before the rig, so it is destroyed after it: the mode still holds while the rig
    // restarts the display client.
    ModeGuard mode(XSystem::Basic);
    OnVellum rig;
    // A fixed local time keeps the picture the same on every run. The cast to int holds for 2026,
    // but a date after January 2038 would no longer fit in 32 bits.
    ASSERT_TRUE(DBSetting::setTsushin(QStringLiteral("時刻同期"),
        int(QDateTime(QDate(2026, 12, 14), QTime(8, 30)).toSecsSinceEpoch())));
    // The spy must listen before the page is made, or its first drawing could be missed. Its count
    // is never reset, so 1 stands for the opening and 2 for the redraw after the tap.
    QSignalSpy ready(rig.label, &MyLabel::ready);
    RecordingSwitchboard board;
    board.screen = new Form2Tsushin(&board);
    ASSERT_TRUE(rig.waitForReady(ready, 1));
    // The bar of 全打刻データの書込み (row 03).
    rig.vellum.tap(30 + 100, 193 + 20);
    ASSERT_TRUE(rig.waitForReady(ready, 2));
    // A failed ASSERT inside this helper leaves only the helper, so the page below is still
    // deleted.
    expectPicture(rig.vellum, QStringLiteral("tsushin-basic-selected"));
    delete board.screen;
}

TEST(MenusOnVellum, TheCardCheckAfterACardLooksAsItsReferencePicture)
{
    OnVellum rig;
    // The status file has to be there before the page is constructed, so that its first drawing
    // can already depend on it.
    rig.vellum.root().writeFile(QStringLiteral("/tmp/iccard.status"), "01-0102\n");
    QSignalSpy ready(rig.label, &MyLabel::ready);
    RecordingSwitchboard board;
    auto* screen = new Form2CardKakunin(&board);
    board.screen = screen;
    ASSERT_TRUE(rig.waitForReady(ready, 1));
    // The card is handed straight to the page, with no reader or socket between; the second ready
    // is the drawing that this call causes.
    screen->onCardTouchRaw(
        QStringLiteral("04A1B2C3D4E5F600"), QStringLiteral("TypeA"), QStringLiteral("7"));
    ASSERT_TRUE(rig.waitForReady(ready, 2));
    expectPicture(rig.vellum, QStringLiteral("cardcheck-typea7"));
    delete board.screen;
}

TEST(MenusOnVellum, TheCardCheckOpensInHalvernXFromThePopUpMenuAndBeepsForACard)
{
    VellumProgram vellum;
    // As in OnVellum, the backlight must read 1 before Vellum starts, or the first tap would only
    // wake the screen.
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    startHalvernX(halvernx);
    openFromPopUpMenu(vellum, halvernx, kCardCheckX, kCardCheckY,
        QStringLiteral("Form2CardKakunin::Form2CardKakunin"));
    // Opening the menu and showing the master card may have left calls of their own; without
    // clearing them an earlier beep could pass for this card's.
    vellum.root().clearCalls();
    // The log position is taken before the card is sent, so the wait further down accepts only
    // lines written after it.
    int at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABC001")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return vellum.root().calls().join('\n').contains(QStringLiteral("Chirpd 1 ")); },
        20000))
        << vellum.root().calls().join('\n').toStdString() << "\n"
        << halvernx.log().right(3000).toStdString();
    // The page has drawn the card's fields anew by the time the reader's
    // module logs whose card it was.
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("ユーザ!!"), 20000, at));
    // Back, on the clock screen again.
    at = halvernx.log().size();
    // The Back button, written as its left and top edge plus an offset into it: the tap lands at
    // (722, 39).
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 680 + 42, 14 + 25));
    ASSERT_TRUE(
        halvernx.waitForLog(QStringLiteral("Form2CardKakunin::~Form2CardKakunin"), 20000, at));
    EXPECT_TRUE(halvernx.running());
}

TEST(MenusOnVellum, TheCommunicationMenuOpensInHalvernXAndItsRowsAskForTheDetailPage)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    startHalvernX(halvernx);
    openFromPopUpMenu(
        vellum, halvernx, kTsushinX, kTsushinY, QStringLiteral("Form2Tsushin::getValue"));
    // Row 05 (リストア): its value box opens the USB exchange screen, whose
    // Back returns to this menu.
    int at = halvernx.log().size();
    // The menu's rows are 41 pixels apart from y 70, so row 05 starts at 70 + 5 * 41 = 275. The x
    // of 349 lies beyond the label bar, in the value box.
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 30 + 219 + 100, 275 + 20));
    ASSERT_TRUE(
        halvernx.waitForScreen(QStringLiteral("Form2TsushinShosai::Form2TsushinShosai"), at))
        << halvernx.log().right(2000).toStdString();
    // Form2Tsushin::getValue was already logged when the menu opened. Only a fresh position makes
    // the wait below prove that Back built the menu again.
    at = halvernx.log().size();
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 680 + 42, 14 + 25));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2Tsushin::getValue"), 20000, at));
    EXPECT_TRUE(halvernx.running());
}

TEST(MenusOnVellum, TheMaintenanceMenuOpensInHalvernXInCloudMode)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    // Declared before halvernx, so the fake service outlives the program that talks to it.
    FakeAttendance fake(vellum.root().path(QStringLiteral("/sim/attendance")));
    ASSERT_TRUE(fake.isReady());
    // The first line of the file is the fake service's own URL. It is written before HalvernX
    // starts in cloud mode, so the program finds it at start-up.
    vellum.root().writeFile(QStringLiteral("/HVX/var/cloud.param"),
        QStringLiteral("%1\nHXTEST0001\nHxSimTokenParam\n").arg(fake.cloudUrl()).toUtf8());
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    startHalvernX(halvernx, QStringLiteral("-Cloud"));
    openFromPopUpMenu(vellum, halvernx, kMaintenanceX, kMaintenanceY,
        QStringLiteral("Form2Maintenance::getValue"));
    // Row 00 (USBへ打刻の書込み): its value box opens the USB exchange
    // screen, whose Back returns to this menu.
    int at = halvernx.log().size();
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 30 + 219 + 100, 70 + 20));
    ASSERT_TRUE(
        halvernx.waitForScreen(QStringLiteral("Form2TsushinShosai::Form2TsushinShosai"), at))
        << halvernx.log().right(2000).toStdString();
    at = halvernx.log().size();
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 680 + 42, 14 + 25));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2Maintenance::getValue"), 20000, at));
    EXPECT_TRUE(halvernx.running());
}
