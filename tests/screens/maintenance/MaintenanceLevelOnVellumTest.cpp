// The maintenance level's pages as people see them: drawn by the real GUI
// server, and run in the real HalvernX from the settings top menu.
#include "Form4Settei0MenuBase.h"
#include "Form6Mainte3Initialize.h"
#include "Form6Mainte4DemoMenu.h"
#include "HalvernXProgram.h"
#include "MasterRows.h"
#include "OnVellumSupport.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "VellumProgram.h"

using namespace onvellum;

namespace
{

// The settings top menu's third column, row i.
QPoint maintenanceEntry(int i)
{
    return QPoint(539 + 107, 126 + 38 * i + 20);
}

// The settings top menu at Maintenance level: the pop-up menu with the
// master card, X設定メニュー, then the master card and the data-entry card.
void openAtMaintenance(VellumProgram& vellum, HalvernXProgram& halvernx)
{
    openFromPopUpMenu(vellum, halvernx, 522, 350, QStringLiteral("Mode: Normal"));
    if (::testing::Test::HasFatalFailure())
        return;
    // Each card draws the menu anew at its level.
    int at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABCF00")));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Mode: Master"), at));
    at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendMagCard(QStringLiteral("537261548")));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Mode: Maintenance"), at));
}

// A touch on what HalvernX shows, and the page or box it opens on the glass.
::testing::AssertionResult tapForScreen(
    VellumProgram& vellum, HalvernXProgram& halvernx, QPoint p, const QString& logged)
{
    return tapThenScreen(vellum, halvernx, p.x(), p.y(), logged);
}

bool called(TestRoot& root, const QString& prefix)
{
    for (const QString& c : root.calls())
        if (c.startsWith(prefix))
            return true;
    return false;
}

} // namespace

TEST(MaintenanceLevelOnVellum, TheFactoryResetsQuestionLooksAsItsReferencePicture)
{
    OnVellum on;
    QSignalSpy ready(on.label, &MyLabel::ready);
    RecordingSwitchboard board;
    board.screen = new Form6Mainte3Initialize(&board, MenuModes::Maintenance);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    // The page again without touch areas, then the box over it.
    on.label->clicked(on.label, QStringLiteral("Start"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ready.count() >= 4 && !on.label->isWaiting(); }, kPatienceMs));
    on.expectPicture(QStringLiteral("factory-reset-question"));
    delete board.screen;
}

TEST(MaintenanceLevelOnVellum, TheDemoSettingsWithTheDemoModeOffLookAsTheirReferencePicture)
{
    OnVellum on;
    setSettingRowWithRange(QStringLiteral("デモモード"), 0, 0, 1);
    QSignalSpy ready(on.label, &MyLabel::ready);
    RecordingSwitchboard board;
    board.screen = new Form6Mainte4DemoMenu(&board, MenuModes::Maintenance);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ready.count() >= 1 && !on.label->isWaiting(); }, kPatienceMs));
    on.expectPicture(QStringLiteral("demo-settings-off"));
    delete board.screen;
}

TEST(MaintenanceLevelOnVellum, TheMaintenancePagesRunInHalvernXAndTheWirelessUpdateEndsIt)
{
    VellumProgram vellum;
    TestRoot& root = vellum.root();
    root.writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    root.writeFile(QStringLiteral("/tmp/wifi.version"), "4.8.3\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(root);
    ASSERT_NO_FATAL_FAILURE(startHalvernX(halvernx));
    openAtMaintenance(vellum, halvernx);

    // The calibration: Start runs the program, Back the top menu again.
    ASSERT_TRUE(tapForScreen(vellum, halvernx, maintenanceEntry(1),
        QStringLiteral("Form6Mainte2TouchPanel::Form6Mainte2TouchPanel")));
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 622, 225, QStringLiteral("logOutcome")));
    EXPECT_TRUE(called(root, QStringLiteral("ts_calibrate")));
    ASSERT_TRUE(tapForScreen(vellum, halvernx, QPoint(722, 39), QStringLiteral("Mode: Maintenance")));
    // The factory reset: the question, then No.
    ASSERT_TRUE(tapForScreen(vellum, halvernx, maintenanceEntry(2),
        QStringLiteral("Form6Mainte3Initialize::Form6Mainte3Initialize")));
    ASSERT_TRUE(tapForScreen(vellum, halvernx, QPoint(622, 225), QStringLiteral("id: \"Start\"")));
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 391 + 60, 300 + 25, QStringLiteral("id: \"Pop_No\"")));
    EXPECT_FALSE(called(root, QStringLiteral("hvx_restore")));
    ASSERT_TRUE(tapForScreen(vellum, halvernx, QPoint(722, 39), QStringLiteral("Mode: Maintenance")));

    // The demo settings: the demo mode and the intrusion alert demo on.
    ASSERT_TRUE(tapForScreen(vellum, halvernx, maintenanceEntry(3),
        QStringLiteral("Form6Mainte4DemoMenu::Form6Mainte4DemoMenu")));
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(tapForScreen(vellum, halvernx, QPoint(40 + 219 + 60, 70 + 41 * row + 20),
            QStringLiteral("Form6Mainte4DemoShosai::Form6Mainte4DemoShosai")));
        ASSERT_TRUE(
            tapThenLog(vellum, halvernx, 503 + 88, 167 + 57, QStringLiteral("Sel2_1")));
        ASSERT_TRUE(tapForScreen(vellum, halvernx, QPoint(493 + 189 + 28, 81 + 206 + 58),
            QStringLiteral("Form6Mainte4DemoMenu::Form6Mainte4DemoMenu")));
    }
    // Back to the clock screen, which takes the settings anew: the alarm area
    // at the bottom right plays the intrusion sound.
    ASSERT_TRUE(tapForScreen(vellum, halvernx, QPoint(722, 39), QStringLiteral("Mode: Maintenance")));
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 741, 39, QStringLiteral("アクティブ化")));
    root.clearCalls();
    ASSERT_TRUE(tapOnGlass(vellum, halvernx, 780, 460));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return root.calls().join('\n').contains(QStringLiteral("keepout.wav")); }, 20000))
        << root.calls().join('\n').toStdString();

    // The wireless update: its warning, then the updater starts and HalvernX ends with 0.
    openAtMaintenance(vellum, halvernx);
    ASSERT_TRUE(tapForScreen(vellum, halvernx, maintenanceEntry(4),
        QStringLiteral("Form6Mainte5SystemSettei::Form6Mainte5SystemSettei")));
    ASSERT_TRUE(tapForScreen(vellum, halvernx, QPoint(40 + 219 + 60, 70 + 20),
        QStringLiteral("Form6Mainte5Shosai::Form6Mainte5Shosai")));
    ASSERT_TRUE(tapForScreen(vellum, halvernx, QPoint(622, 225), QStringLiteral("id: Start")));
    // The box's button once the box is on the glass; HalvernX ends.
    ASSERT_TRUE(halvernx.waitForGlass());
    vellum.tap(336 + 60, 300 + 25);
    halvernx.process().waitForFinished(20000);
    ASSERT_FALSE(halvernx.running()) << halvernx.log().right(2000).toStdString();
    EXPECT_EQ(halvernx.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(halvernx.process().exitCode(), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return called(root, QStringLiteral("hvx_wifi_update")); }, 10000));
}
