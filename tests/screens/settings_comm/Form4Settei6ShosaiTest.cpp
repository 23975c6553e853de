// The communication settings editor (page 37) on the screen test bed: where
// its keypad stands, and what a save sets going: the telephone relay, or the
// network restart with its programs in order, under the watchdog's pass,
// and a network that cannot be set up, which is only logged.
#include "Form4Settei6Shosai.h"
#include "CommScreenSupport.h"
#include "DBWifi.h"
#include "Form4Settei0MenuBase.h"
#include "Heartbeat.h"
#include "HeldPrograms.h"
#include "HxClock.h"
#include "Keypad.h"
#include "LogCapture.h"
#include "ModeGuard.h"

#include <QDateTime>
#include <QFile>

using namespace comm_test;

namespace
{

// Puts an id into the reply form the screen reads as a touch. The label counter must already be in
// front of it, which tap() sees to.
QByteArray touchBytes(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

// Serves both as the filter for the recorded calls and as the expected order: watcher stopped,
// network down, watcher started. The entries must match the recorded calls to the letter,
// arguments included.
const QStringList kNetworkPrograms
    = {"killall hvx_netif_watch", "net_down.sh", "hvx_netif_watch_starter"};

} // namespace

// The tests open the editor for one setting by its two-digit id, save through its keypad, and
// follow the results in the recorded programs, the files under root, the log and the board's
// moves. Part of the restart can finish after the save has returned, which is why some checks
// wait.
class Form4Settei6ShosaiTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Ten o'clock is minute 600 of the day. The relay cases depend on it, since they put this
        // time inside or outside the line window.
        HxClock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Normal;
    }
    void TearDown() override
    {
        delete board.screen;
        // The set time holds beyond this object, so it is given back before other tests run.
        HxClock::useSystemClock();
        ScreenTest::TearDown();
    }

    Form4Settei6Shosai* open(const QString& id)
    {
        delete board.screen;
        auto* s = new Form4Settei6Shosai(&board, id);
        board.screen = s;
        // Moves, drawings and calls of the opening are dropped, so the tests see just what their
        // own touches cause.
        board.moves.clear();
        (void)vellum.strayBeforeMarker(label);
        root.clearCalls();
        return s;
    }
    void tap(const QString& id)
    {
        replyAndSettle(touchBytes(QString::number(MyLabelTestAccess::counter()) + id));
    }
    void type(const char* digits)
    {
        for (const char* k = digits; *k; ++k)
            tap(QStringLiteral("Sel3x4_") + QLatin1Char(*k));
    }
    // The texts of everything drawn since the last look.
    QStringList shownTexts()
    {
        // Each piece gets back the closing tag that the split removed, so that it parses as a
        // complete request. Reading empties the queue, and a second call returns only newer texts.
        const QString all = vellum.strayBeforeMarker(label);
        QStringList out;
        for (const QString& one : all.split(QStringLiteral("</items>"), Qt::SkipEmptyParts))
            for (const SentItem& i : parseRequest(one + QStringLiteral("</items>")).texts())
                out << i.label.text;
        return out;
    }
    // The calls of the network and the relay, in order.
    QStringList lineAndNetworkCalls() const
    {
        // Beeps and other programs are left out, so that a whole list can be compared without
        // depending on them.
        QStringList out;
        for (const QString& c : root.calls())
            if (kNetworkPrograms.contains(c) || c.startsWith(QStringLiteral("hvx_gpio_value 44")))
                out << c;
        return out;
    }
    bool waitForCall(const QString& call)
    {
        // Keeps the event loop running while it waits, and returns false when the call has not
        // come within kPatienceMs.
        return QTest::qWaitFor([&] { return root.calls().contains(call); }, kPatienceMs);
    }

    XSystemReadsSettingTable settingReader;
    RecordingSwitchboard board;
};

TEST_F(Form4Settei6ShosaiTest, TheAddressKeypadStandsLeftOfTheOthers)
{
    // The address keypad and those of a switch and a time band.
    const struct {
        const char* id;
        // The address keypad stands 30 further left than the others, at the same height.
        int x;
    } cases[] = {{"00", 463}, {"04", 463}, {"09", 493}, {"12", 493}, {"13", 493}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Form4Settei6Shosai* s = open(QLatin1String(c.id));
        ASSERT_TRUE(s->getKeypad());
        EXPECT_EQ(s->getKeypad()->getX(), c.x);
        EXPECT_EQ(s->getKeypad()->getY(), 81);
    }
}

TEST_F(Form4Settei6ShosaiTest, ASavedValueTakesEffectOnTheRelayOrTheNetwork)
{
    DBWifi::setWifiSsid(U("無線LAN設定"), QStringLiteral("hx-office"));
    DBWifi::setWifiPassword(U("無線LAN設定"), QStringLiteral("s3cret-pass"));
    DBWifi::setWifiSecurity(U("無線LAN設定"), QStringLiteral("WPA2"));
    const struct {
        const char* name;
        XSystem::_xmode mode;
        const char* id;
        QStringList keys;
        const char* setting;
        int stored;
        QStringList calls;
    } cases[] = {
        {"ring switch: the relay again, no network program", XSystem::Basic, "13", {"Sel2_1"},
            "着信切替", 1, {"hvx_gpio_value 44 1"}},
        {"line window: the relay by the new window", XSystem::Basic, "12",
            {"Sel3x4_1", "Sel3x4_1", "Sel3x4_0", "Sel3x4_0", "Sel3x4_1", "Sel3x4_2", "Sel3x4_0",
                "Sel3x4_0"},
            "回線切替時間帯(開始)", 660, {"hvx_gpio_value 44 0"}},
        {"wireless on: down, set up, watcher", XSystem::Cloud, "09", {"Sel2_1"}, "無線LAN", 1,
            kNetworkPrograms},
        {"wired address: down, set up, watcher", XSystem::Basic, "00",
            {"Sel3x4_1", "Sel3x4_0", "Sel3x4_F", "Sel3x4_0", "Sel3x4_F", "Sel3x4_0", "Sel3x4_F",
                "Sel3x4_7"},
            "IPアドレス3", 7, kNetworkPrograms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.mode);
        // Set anew for each case. The window of 540 to 1080 is 9:00 to 18:00 and holds the test's
        // ten o'clock, so the relay gets 1; the typed window from 11:00 leaves it out, and the
        // relay gets 0.
        setSettingRow(U("無線LAN"), 0);
        setSettingRow(U("回線切替機能"), 1);
        setSettingRow(U("回線切替時間帯(開始)"), 540);
        setSettingRow(U("回線切替時間帯(終了)"), 1080);
        open(QLatin1String(c.id));
        for (const QString& k : c.keys)
            tap(k);
        tap(QStringLiteral("Enter"));
        EXPECT_EQ(settingValue(U(c.setting)), c.stored);
        // The new settings are announced before the list opens.
        EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 36 mode 0"}));
        // The starter is the last of the network programs, so once it has been called the list
        // below is complete. The relay cases have nothing to wait for.
        if (c.calls.contains(QStringLiteral("hvx_netif_watch_starter"))) {
            EXPECT_TRUE(waitForCall(QStringLiteral("hvx_netif_watch_starter")));
        }
        EXPECT_EQ(lineAndNetworkCalls(), c.calls);
        board.screen = nullptr;
    }
}

TEST_F(Form4Settei6ShosaiTest, TheRestartTakesTheNetworkDownThenSetsItUpFromTheNewSettings)
{
    ModeGuard mode(XSystem::Cloud);
    DBWifi::setWifiSsid(U("無線LAN設定"), QStringLiteral("hx-office"));
    DBWifi::setWifiPassword(U("無線LAN設定"), QStringLiteral("s3cret-pass"));
    DBWifi::setWifiSecurity(U("無線LAN設定"), QStringLiteral("WPA2"));
    setSettingRow(U("無線LAN"), 0);
    // With DHCP on, the wireless side needs no stored addresses to be set up.
    setSettingRow(U("DHCP(無線)"), 1);
    // The wired interface was up; its status goes with the network down.
    root.writeFile(QStringLiteral("/var/tmp/network.status"),
        ethUp("192.168.10.23", "255.255.255.0", "192.168.10.1"));
    // Marked as the wired interface's entry, so that a leftover of it can be told from the
    // wireless one at the end.
    root.writeFile(QStringLiteral("/etc/resolv.conf"), "nameserver 192.168.10.1 # eth0\n");
    open(QStringLiteral("09"));
    tap(QStringLiteral("Sel2_1"));
    tap(QStringLiteral("Enter"));
    ASSERT_TRUE(waitForCall(QStringLiteral("hvx_netif_watch_starter")));
    EXPECT_EQ(lineAndNetworkCalls(), kNetworkPrograms);
    const QString config = QStringLiteral("/HVX/etc/network/config");
    // The save has moved the configuration from the wired to the wireless interface.
    EXPECT_EQ(root.readFile(config + QStringLiteral("/interface.sh")), "IFACE=wlan0\n");
    EXPECT_EQ(root.readFile(config + QStringLiteral("/wlan0/amode.sh")), "AMODE=dhcp\n");
    EXPECT_TRUE(root.readFile(config + QStringLiteral("/wlan0/wifi.sh")).contains("hx-office"));
    // The watcher's stand-in reports what the fragments say: they were
    // written before it started.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return root.readFile(QStringLiteral("/var/tmp/network.status")).startsWith("wlan0\n");
        },
        kPatienceMs));
    // Compared as a whole: the name server of eth0 must be gone, not just joined by the new one.
    EXPECT_EQ(root.readFile(QStringLiteral("/etc/resolv.conf")), "nameserver 10.0.5.1 # wlan0\n");
}

TEST_F(Form4Settei6ShosaiTest, TheWatchdogIsToldToWaitWhileTheNetworkGoesDown)
{
    ModeGuard mode(XSystem::Basic);
    open(QStringLiteral("09"));
    // Without this check, a pass left over from before would look like one given by the save.
    EXPECT_FALSE(heartbeatHeld());
    {
        // Its thread runs until it goes, so that no finished thread is left
        // unjoined while the page starts programs (by a double fork, whose
        // middle process the thread sanitizer would blame for it).
        HeldPrograms held(root, {"net_down.sh"});
        // Saving "off" while wireless is already off still restarts the network, so net_down.sh
        // runs here too.
        tap(QStringLiteral("Sel2_0"));
        tap(QStringLiteral("Enter"));
        // The pass has to be there while net_down.sh is still running; one given after it would
        // come too late for a slow program.
        EXPECT_EQ(held.flagWhileHeld(), (QMap<QString, bool>{{"net_down.sh", true}}));
    }
    // The pass must be taken back, or the watchdog would go on waiting after the restart.
    EXPECT_FALSE(heartbeatHeld());
    EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 36 mode 0"}));
}

TEST_F(Form4Settei6ShosaiTest, AFailedNetworkSetUpIsLoggedOnlyAndTheEditorReturnsToTheList)
{
    const struct {
        const char* name;
        XSystem::_xmode mode;
        const char* id;
        // Delete stores -1 at once, so the last case has no Enter.
        QStringList keys;
        const char* setting;
        int stored;
        bool profile; // a Wi-Fi profile to join
    } cases[] = {
        {"cloud DHCP with an unset manual name server", XSystem::Cloud, "03", {"Sel2_1", "Enter"},
            "DHCP", 1, true},
        {"wireless on with its addresses unset", XSystem::Basic, "09", {"Sel2_1", "Enter"},
            "無線LAN", 1, true},
        {"wireless on without an SSID", XSystem::Cloud, "09", {"Sel2_1", "Enter"}, "無線LAN", 1,
            false},
        {"fixed address deleted", XSystem::Basic, "00", {"Delete"}, "IPアドレス0", -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.mode);
        // An empty SSID stands for no profile to join; the other cases have one, so that they fail
        // for their own reason.
        DBWifi::setWifiSsid(U("無線LAN設定"), c.profile ? QStringLiteral("hx-office") : QString());
        DBWifi::setWifiPassword(U("無線LAN設定"), QStringLiteral("s3cret-pass"));
        DBWifi::setWifiSecurity(U("無線LAN設定"), QStringLiteral("WPA2"));
        setSettingRow(U("無線LAN"), 0);
        setSettingRow(U("DHCP"), 0);
        setSettingRow(U("DHCP(無線)"), 0);
        setSettingRow(U("DNSの設定"), 0);
        // The name server is unset, which is what stops the DHCP case. The wired addresses below
        // are complete, so the last case fails through its deleted address alone.
        setAddress(U("DNS(共通)"), {-1, -1, -1, -1});
        setAddress(U("IPアドレス"), {192, 168, 1, 100});
        setAddress(U("サブネットマスク"), {255, 255, 255, 0});
        setAddress(U("ゲートウェイ"), {192, 168, 1, 1});
        // Unset for the case that turns wireless on in Basic mode with DHCP off.
        setAddress(U("IPアドレス(無線)"), {-1, -1, -1, -1});
        setAddress(U("サブネットマスク(無線)"), {-1, -1, -1, -1});
        setAddress(U("ゲートウェイ(無線)"), {-1, -1, -1, -1});
        LogCapture log;
        open(QLatin1String(c.id));
        for (const QString& k : c.keys)
            tap(k);
        // The value stays stored although the network could not be set up with it.
        EXPECT_EQ(settingValue(U(c.setting)), c.stored);
        EXPECT_TRUE(root.calls().contains(QStringLiteral("net_down.sh")));
        // The restart stops between its programs: the network has been taken down, but the watcher
        // is not started on a failed set-up.
        EXPECT_FALSE(root.calls().contains(QStringLiteral("hvx_netif_watch_starter")));
        EXPECT_TRUE(log.syslogContains(U("ネットワーク設定失敗")));
        // No box and no NG beep: the editor is done and the list opens.
        EXPECT_FALSE(shownTexts().contains(U("ネットワークを設定できませんでした。")));
        EXPECT_EQ(root.calls().filter(QStringLiteral("Chirpd 4 ")).size(), 0);
        EXPECT_EQ(board.moves, (QStringList{"changeSettings", "moveToMenu 36 mode 0"}));
        // The editor is gone just as after a successful save.
        EXPECT_EQ(board.screen, nullptr);
    }
}
