// The Wi-Fi settings (page 38) on the screen test bed: the network down
// while it is open and up again when it goes, the scan and its pages, the
// keyboard's texts, the security kind, the antenna check, and the watchdog's
// pass around every long program.
#include "Form4Settei6Wifi.h"
#include "CommScreenSupport.h"
#include "DBWifi.h"
#include "Form4Settei0MenuBase.h"
#include "HeldPrograms.h"
#include "LogCapture.h"
#include "ModeGuard.h"
#include "WifiRules.h"

#include <QFile>

using namespace comm_test;

namespace
{

// Builds the raw message of a touch as it is sent to the screen, with the id already carrying its
// prefix.
QByteArray touchBytes(const QString& id)
{
    return QStringLiteral("<gui><id>%1</id><event>0</event></gui>").arg(id).toUtf8();
}

struct Profile {
    QString ssid, password, security;
};

// Reads the profile back from the database, so checks made with it show what was saved and not
// what the screen remembers.
Profile stored()
{
    Profile p;
    DBWifi::getWifi(U("無線LAN設定"), &p.ssid, &p.password, &p.security);
    return p;
}

// Writes a scan result in the layout of iwlist, one cell for each name in the given order. An
// empty list gives the heading line alone.
QByteArray scanOf(const QStringList& names)
{
    QByteArray out = "wlan0     Scan completed :\n";
    int cell = 0;
    for (const QString& n : names) {
        ++cell;
        // The cell number is padded to two digits, so the seventh cell is Cell 07 with an address
        // ending in 07. The name is filled in last, so a % in it could not be taken for a
        // placeholder.
        out += QStringLiteral("          Cell %1 - Address: 02:11:22:33:44:%2\n"
                              "                    ESSID:\"%3\"\n"
                              "                    Quality=40/70  Signal level=-70 dBm\n")
                   .arg(cell, 2, 10, QLatin1Char('0'))
                   .arg(cell, 2, 10, QLatin1Char('0'))
                   .arg(n)
                   .toUtf8();
    }
    return out;
}

const QString kConfig = QStringLiteral("/HVX/etc/network/config");

} // namespace

class Form4Settei6WifiTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A static member that would keep its value from one test to the next. Normal is what
        // makes leaving the page ask for mode 0.
        Form4Settei0MenuBase::StaticMenuMode = MenuModes::Normal;
        setProfile({QStringLiteral("hx-office"), QStringLiteral("s3cret"), QStringLiteral("WPA2")});
        setSettingRow(U("無線LAN"), 1);
    }
    void TearDown() override
    {
        delete board.screen;
        ScreenTest::TearDown();
    }
    // Stores the three parts with separate writes. A failed ASSERT leaves only this helper, so the
    // calling test is marked failed but goes on.
    static void setProfile(const Profile& p)
    {
        ASSERT_TRUE(DBWifi::setWifiSsid(U("無線LAN設定"), p.ssid));
        ASSERT_TRUE(DBWifi::setWifiPassword(U("無線LAN設定"), p.password));
        ASSERT_TRUE(DBWifi::setWifiSecurity(U("無線LAN設定"), p.security));
    }
    // Opens the page for entry 10 of the settings list. Building the screen already takes the
    // network down, so settings and profile have to be stored before this call.
    Form4Settei6Wifi* open()
    {
        delete board.screen;
        auto* s = new Form4Settei6Wifi(&board, QStringLiteral("10"));
        board.screen = s;
        board.moves.clear();
        return s;
    }
    // Adds the current label counter in front of the bare id, since drawn ids carry that prefix,
    // and lets the screen settle. Checks can therefore follow a tap directly, except for programs
    // that are started without being waited for.
    void tap(const QString& id)
    {
        replyAndSettle(touchBytes(QString::number(MyLabelTestAccess::counter()) + id));
    }
    void tapAll(const QStringList& ids)
    {
        for (const QString& id : ids)
            tap(id);
    }
    // Takes everything drawn since the last read. A bare call to it throws away earlier drawings,
    // so that the next read starts with the step being tested.
    QString drawn() { return vellum.strayBeforeMarker(label); }
    // Counts the refusal beeps among the recorded calls; the space after the 4 keeps a number such
    // as 40 from matching. The count grows until clearCalls, so tests clear first or compare two
    // counts.
    int ngBeeps() const { return root.calls().filter(QStringLiteral("Chirpd 4 ")).size(); }
    // The calls of the network's programs, in order.
    QStringList networkCalls() const
    {
        // The beeps are left out because touches add them between the network programs, which
        // would upset comparisons of the whole list.
        QStringList out;
        for (const QString& c : root.calls())
            if (!c.startsWith(QStringLiteral("Chirpd")))
                out << c;
        return out;
    }
    // Polls until the exact call, arguments included, is recorded, for a program that may start
    // after the tap has returned. Gives false after kPatienceMs.
    bool waitForCall(const QString& call)
    {
        return QTest::qWaitFor([&] { return root.calls().contains(call); }, kPatienceMs);
    }

    RecordingSwitchboard board;
};

TEST_F(Form4Settei6WifiTest, TheNetworkIsDownWhileOpenAndComesUpWithTheStoredProfile)
{
    ModeGuard mode(XSystem::Cloud);
    Form4Settei6Wifi* s = open();
    // Taken down once the screen was drawn.
    EXPECT_EQ(networkCalls(), (QStringList{"killall hvx_netif_watch", "net_down.sh"}));
    // The screen draws two requests on opening, the background first and then the foreground. This
    // one is the background, whose first image is the page's picture.
    const SentRequest first = parseRequest(vellum.nextRequest());
    ASSERT_FALSE(first.images().isEmpty());
    EXPECT_EQ(
        first.images().first().filename, U("../Parts/設定系/ネットワーク/背景_無線LAN設定.png"));
    EXPECT_EQ(s->getScreenMode(), 0);
    root.clearCalls();
    // The profile was stored with WPA2, so the WPA in wifi.sh below shows that the kind chosen on
    // the page is used when the network comes up.
    tap(QStringLiteral("Sec_WPA"));
    tap(QStringLiteral("_BG_Back"));
    EXPECT_EQ(board.moves, (QStringList{"moveToMenu 36 mode 0", "changeSettings"}));
    ASSERT_TRUE(waitForCall(QStringLiteral("hvx_netif_watch_starter")));
    EXPECT_EQ(networkCalls(), QStringList{"hvx_netif_watch_starter"});
    EXPECT_EQ(root.readFile(kConfig + QStringLiteral("/interface.sh")), "IFACE=wlan0\n");
    EXPECT_EQ(root.readFile(kConfig + QStringLiteral("/wlan0/wifi.sh")),
        "WLAN_SMODE=WPA\nWLAN_PASS=s:s3cret\nWLAN_ESSID=hx-office\n");
}

TEST_F(Form4Settei6WifiTest, TheBackButtonActsOnlyInTheMainView)
{
    Form4Settei6Wifi* s = open();
    root.writeFile(QStringLiteral("/sim/iwlist.out"), scanOf({"a", "b"}));
    for (const char* opener : {"Mode_ID_SRCH", "Mode_ID_INP", "Mode_PW_INP"}) {
        SCOPED_TRACE(opener);
        tap(QLatin1String(opener));
        EXPECT_NE(s->getScreenMode(), 0);
        tap(QStringLiteral("_BG_Back"));
        EXPECT_TRUE(board.moves.isEmpty());
        // The list and the keyboard have different cancel ids. The view is asked at this point
        // because the first opener leads to the list and the other two to the keyboard.
        tap(s->getScreenMode() == WifiRules::List ? QStringLiteral("Ssid_C")
                                                  : QStringLiteral("Full_Cancel"));
        EXPECT_EQ(s->getScreenMode(), 0);
    }
    // Cancelling stored nothing.
    EXPECT_EQ(stored().ssid, QStringLiteral("hx-office"));
    EXPECT_EQ(stored().password, QStringLiteral("s3cret"));
}

TEST_F(Form4Settei6WifiTest, AScanOfSevenNamesIsPagedAndAPickIsStoredAtOnce)
{
    const QStringList seven = {"net-1", "net-2", "net-3", "net-4", "net-5", "net-6", "net-7"};
    root.writeFile(QStringLiteral("/sim/iwlist.out"), scanOf(seven));
    Form4Settei6Wifi* s = open();
    (void)drawn();
    root.clearCalls();
    tap(QStringLiteral("Mode_ID_SRCH"));
    EXPECT_EQ(networkCalls(), QStringList{"iwlist wlan0 scanning"});
    EXPECT_EQ(s->getSsidList(), seven);
    EXPECT_EQ(s->getScreenMode(), WifiRules::List);
    QStringList shown = textsOf(drawn());
    EXPECT_EQ(shown.mid(shown.size() - 5), seven.mid(0, 5));

    // The offset is the index of the first name shown, in steps of five. With seven names, offset
    // 5 shows net-6 and net-7; a further step to 10 would pass the end and is refused. Ssid_3 at
    // offset 5 means index 5 + 2 = 7, beyond the last index 6, so it is an empty row.
    const struct {
        const char* id;
        bool ng;
        int offset;
    } steps[] = {
        {"Ssid_U", true, 0}, // no page before the first
        {"Ssid_D", false, 5},
        {"Ssid_D", true, 5}, // no page after the last
        {"Ssid_3", true, 5}, // an empty row
        {"Ssid_U", false, 0},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.id);
        const int before = ngBeeps();
        tap(QLatin1String(st.id));
        EXPECT_EQ(ngBeeps() - before, st.ng ? 1 : 0);
        EXPECT_EQ(s->getPageOffset(), st.offset);
        EXPECT_EQ(s->getScreenMode(), WifiRules::List);
        if (QLatin1String(st.id) == QLatin1String("Ssid_D") && !st.ng) {
            shown = textsOf(drawn());
            EXPECT_EQ(shown.mid(shown.size() - 2), seven.mid(5));
        }
    }
    EXPECT_EQ(stored().ssid, QStringLiteral("hx-office"));
    // Back at offset 0, row 2 is index 1, net-2. The pick is saved and the list closed with no
    // further confirmation.
    tap(QStringLiteral("Ssid_2"));
    EXPECT_EQ(stored().ssid, QStringLiteral("net-2"));
    EXPECT_EQ(s->getSsid(), QStringLiteral("net-2"));
    EXPECT_EQ(s->getScreenMode(), 0);
    EXPECT_TRUE(textsOf(drawn()).contains(QStringLiteral("net-2")));
}

TEST_F(Form4Settei6WifiTest, AScanThatFindsNothingRefusesEveryRow)
{
    root.writeFile(QStringLiteral("/sim/iwlist.out"), "wlan0     No scan results\n");
    Form4Settei6Wifi* s = open();
    tap(QStringLiteral("Mode_ID_SRCH"));
    // Cleared after the scan, so the count below holds only the four refused taps.
    root.clearCalls();
    tapAll({"Ssid_1", "Ssid_5", "Ssid_U", "Ssid_D"});
    EXPECT_EQ(ngBeeps(), 4);
    EXPECT_EQ(s->getScreenMode(), WifiRules::List);
    EXPECT_EQ(stored().ssid, QStringLiteral("hx-office"));
}

TEST_F(Form4Settei6WifiTest, TypedTextsAreStoredWithinTheirLimits)
{
    Form4Settei6Wifi* s = open();
    // The cases share one screen and one profile and depend on their order: the 32 letters stored
    // by the second case are the SSID the passphrase cases expect. Both texts are compared every
    // time, so saving one must leave the other alone.
    const struct {
        const char* name;
        const char* open;
        QString typed; // after the stored text is deleted
        int limit;
        bool secret;
        QString ssid;
        QString password;
    } cases[] = {
        {"SSID", "Mode_ID_INP", QStringLiteral("Lab's AP"), 32, false, "Lab's AP", "s3cret"},
        {"SSID stops at 32", "Mode_ID_INP", QString(33, QLatin1Char('s')), 32, false,
            QString(32, QLatin1Char('s')), "s3cret"},
        {"passphrase", "Mode_PW_INP", QStringLiteral("p'ss \\word"), 64, true,
            QString(32, QLatin1Char('s')), "p'ss \\word"},
        {"passphrase stops at 64", "Mode_PW_INP", QString(65, QLatin1Char('x')), 64, true,
            QString(32, QLatin1Char('s')), QString(64, QLatin1Char('x'))},
        {"an empty passphrase is stored", "Mode_PW_INP", QString(), 64, true,
            QString(32, QLatin1Char('s')), QString()},
        {"an empty SSID is stored", "Mode_ID_INP", QString(), 32, false, QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tap(QLatin1String(c.open));
        EXPECT_EQ(s->getKeyboard().maxLength(), c.limit);
        EXPECT_EQ(s->getKeyboard().isSecret(), c.secret);
        EXPECT_EQ(s->getScreenMode(), WifiRules::KeyboardLower);
        // The keyboard opens with the stored text in it. The length is read once, before the first
        // deletion, so hx-office takes nine taps and an empty text none.
        for (int i = s->getKeyboard().typedText().size(); i > 0; --i)
            tap(QStringLiteral("Full_Del"));
        tapAll(keyboardKeys(c.typed));
        tap(QStringLiteral("Full_Enter"));
        EXPECT_EQ(stored().ssid, c.ssid);
        EXPECT_EQ(stored().password, c.password);
        EXPECT_EQ(s->getScreenMode(), 0);
    }
}

TEST_F(Form4Settei6WifiTest, TheSecurityKindIsStoredWhenChosenAndSurvivesOtherSaves)
{
    Form4Settei6Wifi* s = open();
    tap(QStringLiteral("Sec_OPEN"));
    EXPECT_EQ(stored().security, QStringLiteral("OPEN"));
    const QString bars = drawn();
    // A foreground redraw with the chosen bar red.
    EXPECT_TRUE(bars.contains(QStringLiteral("<action>Past</action>")));
    // The 9 is typed after the stored s3cret, giving s3cret9. Saving the passphrase must not put
    // back the WPA2 the page was opened with.
    tap(QStringLiteral("Mode_PW_INP"));
    tapAll(keyboardKeys(QStringLiteral("9")));
    tap(QStringLiteral("Full_Enter"));
    EXPECT_EQ(stored().password, QStringLiteral("s3cret9"));
    EXPECT_EQ(stored().security, QStringLiteral("OPEN"));
    EXPECT_EQ(s->getSecurity(), QStringLiteral("OPEN"));

    // A refused choice: the box, then the stored kind once it is read.
    refuseWrites(QStringLiteral("wifi"), U("無線LAN設定"));
    (void)drawn();
    tap(QStringLiteral("Sec_WPA"));
    // Writes are refused only for the one touch. The stored kind must still be OPEN, and the page
    // can work normally once the box is closed.
    allowWrites(QStringLiteral("wifi"));
    EXPECT_EQ(stored().security, QStringLiteral("OPEN"));
    EXPECT_TRUE(textsOf(drawn()).contains(U("保存できませんでした。")));
    // The page is inactive while the error box is open. Pop_Err closes the box, and the page
    // returns to the stored OPEN.
    EXPECT_FALSE(s->isActive());
    tap(QStringLiteral("Pop_Err"));
    EXPECT_EQ(s->getSecurity(), QStringLiteral("OPEN"));
    EXPECT_TRUE(s->isActive());
}

TEST_F(Form4Settei6WifiTest, TheAntennaCheckStoresTheSecurityThenShowsTheBarsItRead)
{
    const struct {
        const char* name;
        std::optional<QByteArray> iwconfig; // none: the stand-in's own (-58 dBm)
        int bars;
        QStringList calls;
    } cases[] = {
        {"-58 dBm", std::nullopt, 3, {"net_up.sh", "iwconfig wlan0", "net_down.sh"}},
        {"-70 dBm", QByteArray("wlan0  Link Quality=40/70  Link Signal level:-70 dBm\n"), 2,
            {"net_up.sh", "iwconfig wlan0", "net_down.sh"}},
        {"-80 dBm", QByteArray("wlan0  Link Quality=20/70  Link Signal level:-80 dBm\n"), 1,
            {"net_up.sh", "iwconfig wlan0", "net_down.sh"}},
        {"no level: the interface stays as it was", QByteArray("wlan0  unassociated\n"), 0,
            {"net_up.sh", "iwconfig wlan0"}},
    };
    Form4Settei6Wifi* s = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the output of the previous case, since a case without its own relies on there
        // being no such file.
        QFile::remove(root.path(QStringLiteral("/sim/iwconfig.out")));
        if (c.iwconfig)
            root.writeFile(QStringLiteral("/sim/iwconfig.out"), *c.iwconfig);
        // Stored behind the open screen with WPA, so that only the tap on Sec_WPA2 can bring WPA2
        // into the file written for the check.
        setProfile({QStringLiteral("hx-office"), QStringLiteral("s3cret"), QStringLiteral("WPA")});
        // The kind chosen is the one the access point is tried with.
        tap(QStringLiteral("Sec_WPA2"));
        (void)drawn();
        root.clearCalls();
        tap(QStringLiteral("Check_AP"));
        EXPECT_EQ(networkCalls(), c.calls);
        EXPECT_EQ(s->getAntennaLevel(), c.bars);
        EXPECT_EQ(root.readFile(kConfig + QStringLiteral("/wlan0/wifi.sh")),
            "WLAN_SMODE=WPA2\nWLAN_PASS=s:s3cret\nWLAN_ESSID=hx-office\n");
        // The check draws a background and then a foreground. Section 1 is the text between the
        // first and second closing tags, which is the foreground; the closing tag that section
        // leaves out is put back for the parser.
        const SentRequest fg = parseRequest(
            drawn().section(QStringLiteral("</items>"), 1, 1) + QStringLiteral("</items>"));
        bool antenna = false;
        for (const SentItem& i : fg.images())
            antenna = antenna
                || i.filename == U("../Parts/設定系/ネットワーク/アンテナ%1.png").arg(c.bars);
        EXPECT_EQ(antenna, c.bars > 0);
        bool word = false;
        for (const SentItem& t : fg.texts())
            if (t.label.x == 300 && t.label.y == 115)
                word = t.label.text == (c.bars > 0 ? U("有効") : U("無効"));
        EXPECT_TRUE(word);
    }
}

TEST_F(Form4Settei6WifiTest, EveryLongProgramRunsUnderTheWatchdogsPass)
{
    root.writeFile(QStringLiteral("/sim/iwlist.out"), scanOf({"a", "b"}));
    EXPECT_FALSE(heartbeatHeld());
    Form4Settei6Wifi* s = nullptr;
    {
        // Holds the named programs while they run and notes whether the heartbeat was held at that
        // time. Comparing the whole map shows that both ran and both were covered; their order is
        // not checked, as a QMap sorts its keys.
        HeldPrograms held(root, {"killall", "net_down.sh"});
        s = open();
        EXPECT_EQ(
            held.flagWhileHeld(), (QMap<QString, bool>{{"killall", true}, {"net_down.sh", true}}));
    }
    EXPECT_FALSE(heartbeatHeld());
    {
        HeldPrograms held(root, {"iwlist"});
        tap(QStringLiteral("Mode_ID_SRCH"));
        EXPECT_EQ(held.flagWhileHeld(), (QMap<QString, bool>{{"iwlist", true}}));
    }
    EXPECT_FALSE(heartbeatHeld());
    // Leaves the list first, so that the antenna check is touched in the main view.
    tap(QStringLiteral("Ssid_C"));
    {
        HeldPrograms held(root, {"net_up.sh", "iwconfig", "net_down.sh"});
        tap(QStringLiteral("Check_AP"));
        EXPECT_EQ(held.flagWhileHeld(),
            (QMap<QString, bool>{{"net_up.sh", true}, {"iwconfig", true}, {"net_down.sh", true}}));
    }
    EXPECT_FALSE(heartbeatHeld());
    EXPECT_EQ(s->getAntennaLevel(), 3);
}

TEST_F(Form4Settei6WifiTest, ANetworkThatCannotComeUpOnLeavingIsLogged)
{
    // With an empty SSID the network cannot be set up, so leaving must log the failure and not
    // call the starter.
    setProfile({QString(), QStringLiteral("s3cret"), QStringLiteral("WPA2")});
    open();
    LogCapture log;
    tap(QStringLiteral("_BG_Back"));
    EXPECT_TRUE(log.syslogContains(U("ネットワーク設定失敗")));
    EXPECT_FALSE(root.calls().contains(QStringLiteral("hvx_netif_watch_starter")));
}

TEST_F(Form4Settei6WifiTest, LongTextsAreSetSmallAndTheSecurityOfTheProfileIsHighlighted)
{
    const QString ssid(21, QLatin1Char('n'));
    const struct {
        const char* name;
        Profile p;
        int bar; // -1: none
    } cases[] = {
        {"WPA", {ssid, QString(45, QLatin1Char('x')), "WPA"}, 1},
        {"an unknown kind highlights nothing", {ssid, QString(45, QLatin1Char('x')), "WEP"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setProfile(c.p);
        open();
        const SentRequest bg = parseRequest(vellum.nextRequest());
        const SentRequest fg = parseRequest(vellum.nextRequest());
        bool ssidShown = false, passShown = false;
        for (const SentItem& t : bg.texts()) {
            if (t.label.text == ssid)
                ssidShown = t.label.x == 240 && t.label.y == 165 && t.label.px == "12";
            if (t.label.text == QString(40, QLatin1Char('*')) + QStringLiteral("..."))
                passShown = t.label.x == 240 && t.label.y == 210 && t.label.px == "12";
        }
        EXPECT_TRUE(ssidShown);
        EXPECT_TRUE(passShown);
        // The red bar's x gives its number: bars start at 240 and are 125 apart, so x 365 is bar
        // 1, WPA. Without a red bar the value stays -1, as expected for WEP.
        int red = -1;
        for (const SentItem& i : fg.images())
            if (i.filename.endsWith(U("バー選択赤WIFI.png")))
                red = (i.x - 240) / 125;
        EXPECT_EQ(red, c.bar);
        // The screen is deleted here so that its last drawings can be thrown away before the next
        // case reads its two requests. The pointer is cleared because open deletes board.screen
        // again.
        delete board.screen;
        board.screen = nullptr;
        (void)drawn();
    }
}
