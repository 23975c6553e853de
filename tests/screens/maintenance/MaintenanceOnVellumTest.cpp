// The self-diagnosis and system information pages as people see them: drawn
// by the real GUI server, and opened in the real HalvernX from the settings
// top menu at their levels.
#include "Form1Clock.h"
#include "Form4Settei0MenuBase.h"
#include "Form5Kanri4Shosai.h"
#include "Form6Mainte1SystemInfo.h"
#include "HalvernXProgram.h"
#include "MaintenanceTestSupport.h"
#include "MasterRows.h"
#include "ModeGuard.h"
#include "OnVellumSupport.h"
#include "VellumProgram.h"

using namespace onvellum;

// Runs a ping on the network test page against prepared replies, waits until the page has finished
// and the drawing is at rest, and only then compares the picture.
TEST(MaintenanceOnVellum, TheNetworkTestAfterAPingLooksAsItsReferencePicture)
{
    OnVellum on;
    // Prepared before the page is made, so the picture shows fixed values and not those of the
    // machine running the test.
    on.vellum.root().writeFile(QStringLiteral("/var/tmp/network.status"),
        "eth0\n192.168.1.10\n255.255.255.0\nup\n\n\n\n-64\n192.168.1.1\n\n");
    // Five lines, as many as the dots awaited in the ping result below; the third differs from the
    // others.
    on.vellum.root().writeFile(QStringLiteral("/sim/ping.replies"), "0\n0\n1\n0\n0\n");
    setSettingRow(QStringLiteral("無線LAN"), 0);
    Form5Kanri4Shosai::setPauseMs(20);
    Form4Settei0MenuBase::StaticMenuMode = MenuModes::Master;
    // The spy has to exist before the page, or the page's first drawings would be missing from the
    // count.
    QSignalSpy ready(on.label, &MyLabel::ready);
    RecordingSwitchboard board;
    auto* page = new Form5Kanri4Shosai(&board, QStringLiteral("03"));
    board.screen = page;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    on.label->clicked(on.label, QStringLiteral("Ping"));
    // Both conditions are needed: five dots show that the result is complete, and isActive() that
    // the page is active again before the next click.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->isActive() && page->pingResult().count(QLatin1Char('.')) == 5; },
        kPatienceMs));
    const int drawn = ready.count();
    on.label->clicked(on.label, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= drawn; }, kPatienceMs));
    // Every request sent has been drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !on.label->isWaiting(); }, kPatienceMs));
    on.expectPicture(QStringLiteral("selftest-network-after-ping"));
    delete board.screen;
    // The pause is static and would otherwise stay at 20 ms for later tests.
    Form5Kanri4Shosai::setPauseMs(0);
}

TEST(MaintenanceOnVellum, TheSystemInformationInCloudModeLooksAsItsReferencePicture)
{
    // Declared first and so destroyed last: Cloud mode holds until the page, the client and the
    // GUI server connection are gone.
    ModeGuard mode(XSystem::Cloud);
    OnVellum on;
    TestRoot& root = on.vellum.root();
    root.writeFile(QStringLiteral("/HVX/var/cloud.param"),
        "https://127.0.0.1:9/hvcloud/WebService\nHXTEST0001\nHxSimTokenParam\n");
    root.writeFile(QStringLiteral("/tmp/iccard.status"), "01-0102\n");
    // An empty file: its presence is all it can tell.
    root.writeFile(QStringLiteral("/tmp/FINGER_OK"), "");
    root.writeFile(QStringLiteral("/tmp/wifi.version"), "4.8.4a");
    root.writeFile(QStringLiteral("/sys/class/net/eth0/address"), "00:10:a1:00:00:01\n");
    root.writeFile(QStringLiteral("/sys/class/net/wlan0/address"), "00:10:a1:00:00:02\n");
    // Made after cloud.param is written, since the client takes its settings from that file.
    TestCloudAPI client;
    // Only the client is installed; there is no proxy in this test.
    Form1Clock::setCloudClients(nullptr, &client);
    QSignalSpy ready(on.label, &MyLabel::ready);
    RecordingSwitchboard board;
    board.screen = new Form6Mainte1SystemInfo(&board, MenuModes::Maintenance);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    on.expectPicture(QStringLiteral("systeminfo-cloud"));
    delete board.screen;
    // `client` is a local object, so the controller must let go of it before the test returns; the
    // page that could use it is deleted just before.
    Form1Clock::setCloudClients(nullptr, nullptr);
}

TEST(MaintenanceOnVellum, TheSettingsTopMenuOpensTheTestsAtMasterAndTheInformationAtMaintenance)
{
    VellumProgram vellum;
    // Written before the GUI server and HalvernX start, so both find it from the beginning.
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    ASSERT_NO_FATAL_FAILURE(startHalvernX(halvernx));

    // The pop-up menu, the master card, X設定メニュー: the settings top menu.
    ASSERT_NO_FATAL_FAILURE(
        openFromPopUpMenu(vellum, halvernx, 522, 350, QStringLiteral("Mode: Normal")));
    // The master card: Master level, and 自己診断テスト in the second column.
    int at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0123456789ABCF00")));
    // `at` is the log's length before the card was sent, so an earlier "Mode: Master" cannot
    // satisfy the wait.
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Mode: Master"), at));
    // Row 3 of the second column: x is 289 + 107 = 396 and y is 126 + 114 + 20 = 260, a point
    // inside the entry.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 289 + 107, 126 + 38 * 3 + 20,
        QStringLiteral("Form5Kanri4Jikoshindan::Form5Kanri4Jikoshindan")));
    // ネットワーク: the test page, then Back to the menu and Back to the top menu.
    ASSERT_TRUE(tapThenScreen(
        vellum, halvernx, 183 + 100, 216 + 17, QStringLiteral("Form5Kanri4Shosai::Form5Kanri4Shosai")));
    // The two Back buttons sit at different places: x 722 on the test page, 741 on the menu page.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 680 + 42, 14 + 25,
        QStringLiteral("Form5Kanri4Jikoshindan::Form5Kanri4Jikoshindan")));
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 700 + 41, 14 + 25, QStringLiteral("Mode: Master")));
    // The data-entry card: Maintenance level, and システム情報 in the third column.
    at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendMagCard(QStringLiteral("537261548")));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Mode: Maintenance"), at))
        << halvernx.log().right(2000).toStdString();
    // Row 0 of the third column, so no 38-pixel steps are added: the touch lands at 646, 146.
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 539 + 107, 126 + 20,
        QStringLiteral("Form6Mainte1SystemInfo::Form6Mainte1SystemInfo")));
    // The log line is written as the page is constructed; this checks that HalvernX is still up
    // after it.
    EXPECT_TRUE(halvernx.running());
}
