// The communication settings list (page 36) on the screen test bed: what the
// stored choices and the platform's status files make of its bars, the
// moves its touches ask for, and its refresh.
#include "Form4Settei6Tsusin.h"
#include "CommScreenSupport.h"
#include "ModeGuard.h"
#include "TsusinRules.h"

#include <QFile>
#include <QTimer>

using namespace comm_test;

namespace
{

// One expected bar: its entry id, whether it takes touches, and the value text. Captions are
// compared with TsusinRules::entries instead.
struct Row {
    const char* id;
    bool enabled;
    const char* text;
};

} // namespace

// Owns the screen under test through board.screen. A test stores its settings and status files
// before it opens the list, because the list reads the stored choices only once.
class Form4Settei6TsusinTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        delete board.screen;
        ScreenTest::TearDown();
    }

    // Replaces the open list with a new one. The old screen is deleted before the new one is
    // built, and the moves are cleared last, so a test sees only those its own touches ask for.
    Form4Settei6Tsusin* open(MenuModes::MenuMode mode = MenuModes::Normal)
    {
        delete board.screen;
        auto* s = new Form4Settei6Tsusin(&board, mode);
        board.screen = s;
        board.moves.clear();
        return s;
    }
    // Opens the list and takes its first request. An empty request is reported without stopping
    // the test, and parsing goes on with the empty string.
    SentRequest openAndRead(MenuModes::MenuMode mode = MenuModes::Normal)
    {
        open(mode);
        const QString r = vellum.nextRequest();
        EXPECT_FALSE(r.isEmpty());
        return parseRequest(r);
    }
    // Removes the old file first, so nullopt means that no status file exists, as before the
    // platform has written one, and not that the previous case's file stays.
    void setStatus(const std::optional<QByteArray>& status)
    {
        QFile::remove(root.path(QStringLiteral("/var/tmp/network.status")));
        if (status)
            root.writeFile(QStringLiteral("/var/tmp/network.status"), *status);
    }
    // Does for the name servers what setStatus does for the status.
    void setResolv(const std::optional<QByteArray>& resolv)
    {
        QFile::remove(root.path(QStringLiteral("/etc/resolv.conf")));
        if (resolv)
            root.writeFile(QStringLiteral("/etc/resolv.conf"), *resolv);
    }
    // A touch on the screen, once the move it asks for is recorded.
    void touchAndWait(const QString& id)
    {
        // Counted before the touch, so earlier moves cannot end the wait. If no move comes, the
        // wait ends after kPatienceMs without a failure, and the caller's comparison of
        // board.moves reports it.
        const int before = board.moves.size();
        vellum.touch(id);
        (void)QTest::qWaitFor([&] { return board.moves.size() > before; }, kPatienceMs);
    }

    RecordingSwitchboard board;
    // Written before a case's own rows, which then overwrite them by name. Settings stay stored
    // between the passes of a loop, so without these the 無線LAN 1 of a wireless case would still
    // hold in a later case that does not set it.
    const SettingRowList shipped = {{"無線LAN", 0}, {"DHCP", 1}, {"DHCP(無線)", 1},
        {"DNSの設定", 1}, {"プロキシ設定", 0}, {"プロキシ認証", 0}, {"回線切替機能", 0},
        {"回線切替時間帯(開始)", -1}, {"回線切替時間帯(終了)", -1}, {"着信切替", 0}};
};

// Each case sets the mode, the choices and both status files, then compares the whole list, bar by
// bar and in order.
TEST_F(Form4Settei6TsusinTest, StoredChoicesAndStatusFilesMakeTheBars)
{
    const QByteArray resolv = "nameserver 192.168.10.1 # eth0\nnameserver 10.0.5.1 # wlan0\n";
    const QByteArray eth = ethUp("192.168.10.23", "255.255.255.0", "192.168.10.1");
    const struct {
        const char* name;
        XSystem::_xmode mode;
        SettingRowList rows;
        std::optional<QByteArray> status;
        std::optional<QByteArray> resolv;
        QList<Row> bars; // every bar of the list, in order
    } cases[] = {
        {"cloud, wired, DHCP and DNS from DHCP: the live eth0 values", XSystem::Cloud,
            {{"無線LAN", 0}, {"DHCP", 1}, {"DNSの設定", 1}}, eth, resolv,
            {{"00", false, "192.168.10.23"}, {"01", false, "255.255.255.0"},
                {"02", false, "192.168.10.1"}, {"03", true, "自動"}, {"04", false, "192.168.10.1"},
                {"14", true, "自動(DHCP)"}, {"20", true, "無効"}, {"05", false, "---.---.---.---"},
                {"06", false, "---.---.---.---"}, {"07", false, "---.---.---.---"},
                {"08", false, "自動"}, {"09", true, "使用しない"}, {"10", false, "無効"}}},
        {"cloud, wired, fixed: the stored addresses, DNS stored as auto shows 手動", XSystem::Cloud,
            {{"無線LAN", 0}, {"DHCP", 0}, {"DNSの設定", 1}}, eth, resolv,
            {{"00", true, "192.168.1.100"}, {"01", true, "255.255.255.0"},
                {"02", true, "192.168.1.1"}, {"03", true, "手動"}, {"04", true, "192.168.1.1"},
                {"14", false, "手動"}, {"20", true, "無効"}, {"05", false, "---.---.---.---"},
                {"06", false, "---.---.---.---"}, {"07", false, "---.---.---.---"},
                {"08", false, "自動"}, {"09", true, "使用しない"}, {"10", false, "無効"}}},
        {"velto, wireless DHCP, no access point heard", XSystem::Velto,
            {{"無線LAN", 1}, {"DHCP(無線)", 1}, {"DNSの設定", 1}, {"プロキシ設定", 1}},
            wlanUp("10.0.5.31", "255.255.255.0", "10.0.5.1", ""), resolv,
            {{"00", false, "192.168.1.100"}, {"01", false, "255.255.255.0"},
                {"02", false, "192.168.1.1"}, {"03", false, "自動"}, {"04", false, "10.0.5.1"},
                {"14", true, "自動(DHCP)"}, {"20", true, "有効"}, {"05", false, "10.0.5.31"},
                {"06", false, "255.255.255.0"}, {"07", false, "10.0.5.1"}, {"08", true, "自動"},
                {"09", true, "使用する"}, {"10", true, "無効"}}},
        {"cloud, wireless DHCP before the platform wrote its status", XSystem::Cloud,
            {{"無線LAN", 1}, {"DHCP(無線)", 1}, {"DNSの設定", 1}, {"プロキシ設定", 1},
                {"プロキシ認証", 1}},
            std::nullopt, std::nullopt,
            {{"00", false, "192.168.1.100"}, {"01", false, "255.255.255.0"},
                {"02", false, "192.168.1.1"}, {"03", false, "自動"}, {"04", false, "初期化中..."},
                {"14", true, "自動(DHCP)"}, {"20", true, "有効＋認証"},
                {"05", false, "初期化中..."}, {"06", false, "初期化中..."},
                {"07", false, "初期化中..."}, {"08", true, "自動"}, {"09", true, "使用する"},
                {"10", true, "無効"}}},
        {"cloud, wireless fixed with an access point heard", XSystem::Cloud,
            {{"無線LAN", 1}, {"DHCP(無線)", 0}, {"DNSの設定", 1}},
            wlanUp("10.0.5.31", "255.255.255.0", "10.0.5.1", "-58"), resolv,
            {{"00", false, "192.168.1.100"}, {"01", false, "255.255.255.0"},
                {"02", false, "192.168.1.1"}, {"03", false, "自動"}, {"04", true, "192.168.1.1"},
                {"14", false, "手動"}, {"20", true, "無効"}, {"05", true, "---.---.---.---"},
                {"06", true, "---.---.---.---"}, {"07", true, "---.---.---.---"},
                {"08", true, "手動"}, {"09", true, "使用する"}, {"10", true, "有効"}}},
        {"basic, line switching off: no DHCP whatever is stored", XSystem::Basic,
            {{"無線LAN", 0}, {"DHCP", 1}, {"回線切替機能", 0}}, eth, resolv,
            {{"00", true, "192.168.1.100"}, {"01", true, "255.255.255.0"},
                {"02", true, "192.168.1.1"}, {"11", true, "無効"}, {"12", false, "--:--～--:--"},
                {"13", false, "しない"}, {"05", false, "---.---.---.---"},
                {"06", false, "---.---.---.---"}, {"07", false, "---.---.---.---"},
                {"09", true, "使用しない"}, {"10", false, "無効"}}},
        {"basic, line switching on with its window", XSystem::Basic,
            {{"無線LAN", 0}, {"回線切替機能", 1}, {"回線切替時間帯(開始)", 540},
                {"回線切替時間帯(終了)", 1080}, {"着信切替", 1}},
            eth, resolv,
            {{"00", true, "192.168.1.100"}, {"01", true, "255.255.255.0"},
                {"02", true, "192.168.1.1"}, {"11", true, "有効"}, {"12", true, "09:00～18:00"},
                {"13", true, "する"}, {"05", false, "---.---.---.---"},
                {"06", false, "---.---.---.---"}, {"07", false, "---.---.---.---"},
                {"09", true, "使用しない"}, {"10", false, "無効"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.mode);
        // The shipped choices, then the case's.
        for (const auto& r : shipped)
            setSettingRow(r.first, r.second);
        for (const auto& r : c.rows)
            setSettingRow(r.first, r.second);
        setStatus(c.status);
        setResolv(c.resolv);
        const SentRequest r = openAndRead();
        // The mode decides the entries: 13 outside Basic, and 11 in Basic, where the line
        // switching entries 11 to 13 appear and 03, 04, 14, 20 and 08 do not.
        const QList<TsusinRules::Entry> entries = TsusinRules::entries(c.mode != XSystem::Basic);
        // Has to stop the test on a mismatch, because the loop uses the same index for both lists
        // and could run past the end of c.bars.
        ASSERT_EQ(entries.size(), c.bars.size());
        for (int i = 0; i < entries.size(); ++i) {
            const Row& want = c.bars.at(i);
            SCOPED_TRACE(want.id);
            ASSERT_EQ(QLatin1String(entries.at(i).id), QLatin1String(want.id));
            const DrawnBar bar = barAt(r, entries.at(i).x, entries.at(i).y);
            ASSERT_TRUE(bar.found);
            EXPECT_EQ(bar.caption.label.text, U(entries.at(i).title));
            EXPECT_EQ(bar.value.label.text, U(want.text));
            // A greyed entry has no touch areas and a grey caption; its value
            // stays white.
            EXPECT_EQ(bar.touchable(), want.enabled);
            // mid(1) drops the one-character prefix of a drawn id, leaving Bar03 on a caption and
            // 03 on its value. Greyed bars have no touch areas, so their ids are not compared.
            if (want.enabled) {
                EXPECT_EQ(bar.caption.id.mid(1), QStringLiteral("Bar") + QLatin1String(want.id));
                EXPECT_EQ(bar.value.id.mid(1), QLatin1String(want.id));
            }
            EXPECT_EQ(bar.caption.label.r, want.enabled ? "0" : "133");
            EXPECT_EQ(bar.value.label.r, "255");
            EXPECT_EQ(bar.value.label.g, "255");
            // The value is set smaller from 10 characters on.
            const bool longText = U(want.text).size() >= 10;
            EXPECT_EQ(bar.value.label.px, longText ? "14" : "20");
            EXPECT_EQ(bar.value.label.y, entries.at(i).y + (longText ? 11 : 8));
            EXPECT_EQ(bar.value.label.x, entries.at(i).x + 280);
            EXPECT_EQ(bar.value.label.margin, "1");
        }
    }
}

// Tries both sides of the limit on entry 00: ten characters give size 14 at y 81, nine give size
// 20 at y 78.
TEST_F(Form4Settei6TsusinTest, ValueTextSizeChangesAtTenCharacters)
{
    // Nine and ten characters in the same entry: 1.2.3.456 and 1.2.3.4567 is
    // not an address, so two addresses of those lengths.
    const struct {
        QList<int> octets;
        const char* text;
        const char* px;
        int dy;
    } cases[] = {
        {{10, 1, 1, 100}, "10.1.1.100", "14", 11},
        {{10, 1, 1, 10}, "10.1.1.10", "20", 8},
    };
    // In Basic mode entry 00 shows the stored address whatever DHCP says, so the text comes from
    // setAddress and not from a status file.
    ModeGuard mode(XSystem::Basic);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        setAddress(U("IPアドレス"), c.octets);
        const DrawnBar bar = barAt(openAndRead(), 40, 70);
        EXPECT_EQ(bar.value.label.text, QLatin1String(c.text));
        EXPECT_EQ(bar.value.label.px, QLatin1String(c.px));
        EXPECT_EQ(bar.value.label.y, 70 + c.dy);
    }
}

TEST_F(Form4Settei6TsusinTest, TouchesAskForTheirMoves)
{
    const struct {
        const char* name;
        XSystem::_xmode mode;
        // Choices that leave the touched bar enabled. Entry 10 is greyed while 無線LAN is 0, and
        // entry 00 in Cloud while DHCP is 1, so with the shipped rows alone neither would have a
        // touch area.
        SettingRowList rows;
        const char* id;
        // The call and its arguments as the board records them. The list is opened in Master mode,
        // which shows as mode 1 in the menu moves.
        const char* move;
    } cases[] = {
        {"Wi-Fi settings", XSystem::Cloud, {{"無線LAN", 1}}, "10", "moveToShosai 38 10"},
        {"proxy settings", XSystem::Velto, {}, "20", "moveToShosai 39 20"},
        {"an address", XSystem::Cloud, {{"無線LAN", 0}, {"DHCP", 0}}, "00", "moveToShosai 37 00"},
        {"a switch", XSystem::Basic, {}, "09", "moveToShosai 37 09"},
        {"DNS choice", XSystem::Cloud, {{"無線LAN", 0}, {"DHCP", 1}}, "14", "moveToShosai 37 14"},
        {"the previous list", XSystem::Basic, {}, "Prev", "moveToMenu 34 mode 1"},
        {"the next list", XSystem::Basic, {}, "Next", "moveToMenu 40 mode 1"},
        {"the top menu", XSystem::Cloud, {}, "Back", "moveToMenu 24 mode 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModeGuard mode(c.mode);
        for (const auto& r : shipped + c.rows)
            setSettingRow(r.first, r.second);
        (void)openAndRead(MenuModes::Master);
        touchAndWait(QLatin1String(c.id));
        EXPECT_EQ(board.moves, QStringList{QLatin1String(c.move)});
        // Asking for a move also ends the list: the board holds no screen afterwards, and the next
        // pass opens a new one.
        EXPECT_EQ(board.screen, nullptr);
    }
}

TEST_F(Form4Settei6TsusinTest, OtherIdsAndTheScreenRefreshLeaveTheListOpen)
{
    ModeGuard mode(XSystem::Basic);
    Form4Settei6Tsusin* s = open();
    (void)vellum.nextRequest();
    // The opening request was taken before this loop, so it cannot be mistaken for something these
    // touches drew.
    for (const char* id : {"Pop_Err", "Exit", "Enter", "Cancel"})
        vellum.touch(QLatin1String(id));
    // The marker comes after whatever those touches drew: nothing.
    EXPECT_EQ(vellum.strayBeforeMarker(label), QString());
    EXPECT_TRUE(board.moves.isEmpty());
    EXPECT_EQ(board.screen, s);
}

// One list goes through a selection, two refreshes and an unselecting touch. Each step takes its
// own request before the next begins, otherwise nextRequest would return the drawing of an earlier
// step.
TEST_F(Form4Settei6TsusinTest, RefreshShowsTheNewStatusAndKeepsTheSelection)
{
    ModeGuard mode(XSystem::Cloud);
    setSettingRow(U("無線LAN"), 0);
    setSettingRow(U("DHCP"), 1);
    setStatus(ethUp("192.168.10.23", "255.255.255.0", "192.168.10.1"));
    Form4Settei6Tsusin* s = open();
    (void)vellum.nextRequest();

    // The timer is found as a child of the screen. Its interval is checked here, and the refreshes
    // below are called directly instead of being waited for.
    auto* timer = s->findChild<QTimer*>();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), Form4Settei6Tsusin::RefreshMs);
    EXPECT_EQ(Form4Settei6Tsusin::RefreshMs, 5000);

    // Selecting DHCP: a partial redraw with its bar red and its help picture.
    vellum.touch(QStringLiteral("Bar03"));
    SentRequest r = parseRequest(vellum.nextRequest());
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"Clear", "Past"}));
    EXPECT_EQ(barAt(r, 40, 193).caption.filename, U("../Parts/設定系/説明付/バー選択赤.png"));

    // The address DHCP gave changes between two refreshes.
    setStatus(ethUp("192.168.10.77", "255.255.255.0", "192.168.10.1"));
    // Calls the slot by name, which runs it at once in this thread. A false result means no such
    // slot could be called, and the test stops before waiting for a request.
    ASSERT_TRUE(QMetaObject::invokeMethod(s, "timeout"));
    r = parseRequest(vellum.nextRequest());
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
    EXPECT_EQ(barAt(r, 40, 70).value.label.text, QStringLiteral("192.168.10.77"));
    // The refresh draws everything anew, so the red bar, its button and the help picture must come
    // from the remembered selection.
    EXPECT_EQ(barAt(r, 40, 193).caption.filename, U("../Parts/設定系/説明付/バー選択赤.png"));
    EXPECT_EQ(barAt(r, 40, 193).value.filename, U("../Parts/設定系/説明付/バーボタン選択.png"));
    bool help = false;
    for (const SentItem& i : r.images())
        help = help
            || (i.filename == U("../Parts/設定系/ネットワーク/説明_DHCP.png") && i.x == 20
                && i.y == 360);
    EXPECT_TRUE(help);
    EXPECT_EQ(s->getSelectedId(), QStringLiteral("03"));

    // The stored choices are read once: a stored change shows only in a new list.
    setSettingRow(U("DHCP"), 0);
    ASSERT_TRUE(QMetaObject::invokeMethod(s, "timeout"));
    r = parseRequest(vellum.nextRequest());
    // Had the refresh read DHCP again, the 0 just stored would make entry 00 touchable and show
    // the stored address. It stays greyed and keeps the live one.
    EXPECT_FALSE(barAt(r, 40, 70).touchable());
    EXPECT_EQ(barAt(r, 40, 70).value.label.text, QStringLiteral("192.168.10.77"));

    // Touching the selected bar again unselects it, although the last refresh
    // saved it selected.
    vellum.touch(QStringLiteral("Bar03"));
    r = parseRequest(vellum.nextRequest());
    EXPECT_EQ(barAt(r, 40, 193).caption.filename, U("../Parts/設定系/説明付/バー通常白.png"));
    EXPECT_EQ(s->getSelectedId(), QString());
}
