// The communication menu and the card check as people see them: drawn by the
// real GUI server, and opened in the real HalvernX from the pop-up menu.
#include "CardSocket.h"
#include "DBSetting.h"
#include "FakeAttendance.h"
#include "Form2CardKakunin.h"
#include "Form2Tsushin.h"
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "MasterRows.h"
#include "ModeGuard.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "VellumProgram.h"
#include "hx_fb.h"

#include <QDateTime>

namespace
{

constexpr int W = 800;
constexpr int H = 480;

// The frame buffer as a PNG compared with the reference picture `name`.
void expectPicture(VellumProgram& vellum, const QString& name)
{
    const QString png = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(name));
    ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    compareWithGolden(png, name, W, H, 16, [](long) { return long(0.005 * W * H); });
}

// A client of the real Vellum for the screens made in this process.
struct VellumClientRig {
    VellumProgram vellum;
    MyLabel* label = nullptr;
    explicit VellumClientRig()
    {
        // The backlight is on: a tap is a touch, not a wake-up.
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        EXPECT_TRUE(vellum.waitForSocket());
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    }
    ~VellumClientRig() { MyLabelTestAccess::restart(); }
    // Waits until `n` drawings are on the glass in all.
    bool waitForReady(QSignalSpy& ready, int n)
    {
        return QTest::qWaitFor([&] { return ready.count() >= n; }, kPatienceMs);
    }
};

// The pop-up menu's items, by their place in its grid.
constexpr int kMenuButtonX = 677, kMenuButtonY = 325;
constexpr int kCardCheckX = 522, kCardCheckY = 110;
constexpr int kTsushinX = 522, kTsushinY = 158;
constexpr int kMaintenanceX = 522, kMaintenanceY = 254;

// HalvernX in the mode with the master card registered, on the clock screen.
void startHalvernX(VellumProgram& vellum, HalvernXProgram& halvernx,
    const QString& mode = QStringLiteral("-Basic"))
{
    masterrows::exec(QStringLiteral("INSERT INTO card_auth (card_id, card_type, id_length, "
                                    "reg_datetime, auth) VALUES (?, 'FeliCa', 8, 0, 2)"),
        {QStringLiteral("0123456789ABCF00")});
    halvernx.setClock(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    halvernx.start({mode});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 60000))
        << halvernx.log().right(2000).toStdString();
    (void)vellum;
}

// メニュー, the master card, then the item at (x, y); waits for `logged`.
void openFromPopUpMenu(
    VellumProgram& vellum, HalvernXProgram& halvernx, int x, int y, const QString& logged)
{
    int at = halvernx.log().size();
    vellum.tap(kMenuButtonX, kMenuButtonY);
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form3PopMenu::readyVellum"), 20000, at))
        << halvernx.log().right(2000).toStdString();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABCF00")));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form3PopMenu::changeMode"), 20000, at))
        << halvernx.log().right(2000).toStdString();
    // The menu redraws for the master mode; a tap that comes before the new
    // drawing is on the glass finds the item still disabled, so tap again.
    at = halvernx.log().size();
    bool opened = false;
    for (int i = 0; i < 5 && !opened; ++i) {
        vellum.tap(x, y);
        opened = halvernx.waitForLog(logged, 4000, at);
    }
    ASSERT_TRUE(opened) << halvernx.log().right(2000).toStdString();
}

} // namespace

TEST(MenusOnVellum, TheBasicCommunicationMenuWithASelectionLooksAsItsReferencePicture)
{
    ModeGuard mode(XSystem::Basic);
    VellumClientRig rig;
    ASSERT_TRUE(DBSetting::setTsushin(QStringLiteral("時刻同期"),
        int(QDateTime(QDate(2026, 12, 14), QTime(8, 30)).toSecsSinceEpoch())));
    QSignalSpy ready(rig.label, &MyLabel::ready);
    RecordingSwitchboard board;
    board.screen = new Form2Tsushin(&board);
    ASSERT_TRUE(rig.waitForReady(ready, 1));
    // The bar of 全打刻データの書込み (row 03).
    rig.vellum.tap(30 + 100, 193 + 20);
    ASSERT_TRUE(rig.waitForReady(ready, 2));
    expectPicture(rig.vellum, QStringLiteral("tsushin-basic-selected"));
    delete board.screen;
}

TEST(MenusOnVellum, TheCardCheckAfterACardLooksAsItsReferencePicture)
{
    VellumClientRig rig;
    rig.vellum.root().writeFile(QStringLiteral("/tmp/iccard.status"), "01-0102\n");
    QSignalSpy ready(rig.label, &MyLabel::ready);
    RecordingSwitchboard board;
    auto* screen = new Form2CardKakunin(&board);
    board.screen = screen;
    ASSERT_TRUE(rig.waitForReady(ready, 1));
    screen->onCardTouchRaw(
        QStringLiteral("04A1B2C3D4E5F600"), QStringLiteral("TypeA"), QStringLiteral("7"));
    ASSERT_TRUE(rig.waitForReady(ready, 2));
    expectPicture(rig.vellum, QStringLiteral("cardcheck-typea7"));
    delete board.screen;
}

TEST(MenusOnVellum, TheCardCheckOpensInHalvernXFromThePopUpMenuAndBeepsForACard)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    startHalvernX(vellum, halvernx);
    openFromPopUpMenu(vellum, halvernx, kCardCheckX, kCardCheckY,
        QStringLiteral("Form2CardKakunin::Form2CardKakunin"));
    vellum.root().clearCalls();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABC001")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return vellum.root().calls().join('\n').contains(QStringLiteral("Chirpd 1 ")); },
        20000))
        << vellum.root().calls().join('\n').toStdString() << "\n"
        << halvernx.log().right(3000).toStdString();
    // Back, on the clock screen again.
    const int at = halvernx.log().size();
    vellum.tap(680 + 42, 14 + 25);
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
    startHalvernX(vellum, halvernx);
    openFromPopUpMenu(
        vellum, halvernx, kTsushinX, kTsushinY, QStringLiteral("Form2Tsushin::getValue"));
    // Row 05 (リストア): its value box opens the USB exchange screen, whose
    // Back returns to this menu.
    int at = halvernx.log().size();
    vellum.tap(30 + 219 + 100, 275 + 20);
    ASSERT_TRUE(
        halvernx.waitForLog(QStringLiteral("Form2TsushinShosai::Form2TsushinShosai"), 20000, at))
        << halvernx.log().right(2000).toStdString();
    at = halvernx.log().size();
    vellum.tap(680 + 42, 14 + 25);
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2Tsushin::getValue"), 20000, at));
    EXPECT_TRUE(halvernx.running());
}

TEST(MenusOnVellum, TheMaintenanceMenuOpensInHalvernXInCloudMode)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    FakeAttendance fake(vellum.root().path(QStringLiteral("/sim/attendance")));
    ASSERT_TRUE(fake.isReady());
    vellum.root().writeFile(QStringLiteral("/HVX/var/cloud.param"),
        QStringLiteral("%1\nHXTEST0001\nHxSimTokenParam\n").arg(fake.cloudUrl()).toUtf8());
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    startHalvernX(vellum, halvernx, QStringLiteral("-Cloud"));
    openFromPopUpMenu(vellum, halvernx, kMaintenanceX, kMaintenanceY,
        QStringLiteral("Form2Maintenance::getValue"));
    // Row 00 (USBへ打刻の書込み): its value box opens the USB exchange
    // screen, whose Back returns to this menu.
    int at = halvernx.log().size();
    vellum.tap(30 + 219 + 100, 70 + 20);
    ASSERT_TRUE(
        halvernx.waitForLog(QStringLiteral("Form2TsushinShosai::Form2TsushinShosai"), 20000, at))
        << halvernx.log().right(2000).toStdString();
    at = halvernx.log().size();
    vellum.tap(680 + 42, 14 + 25);
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("Form2Maintenance::getValue"), 20000, at));
    EXPECT_TRUE(halvernx.running());
}
