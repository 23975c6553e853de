// The communication screens as people see them: drawn by the real GUI
// server, touched by coordinates, and opened in the real HalvernX.
#include "CommScreenSupport.h"
#include "DBProxy.h"
#include "DBWifi.h"
#include "Form4Settei6Proxy.h"
#include "Form4Settei6Tsusin.h"
#include "Form4Settei6Wifi.h"
#include "Form4Settei7ChimeSound.h"
#include "Form4Settei7ChimeTime.h"
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "KeyboardOwner.h"
#include "TouchOnGlass.h"
#include "ModeGuard.h"
#include "VellumProgram.h"
#include "hx_fb.h"

#include <QPoint>
#include <cstring>

using namespace comm_test;

namespace
{

constexpr int W = 800;
constexpr int H = 480;

// A client of its own connected to the program's server.
MyLabel* connectedLabel()
{
    MyLabelTestAccess::restart();
    MyLabel* label = MyLabel::getInstance();
    EXPECT_TRUE(
        QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    return label;
}

void compareScreen(VellumProgram& vellum, const QString& name)
{
    const QString png = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(name));
    ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    compareWithGolden(png, name, W, H, 16, [](long) { return long(0.005 * W * H); });
}

// The hidden gesture of the clock screen: hold the top-left corner, then the
// top-right one, each past the long press.
void openSettingsMenu(VellumProgram& vellum, HalvernXProgram& halvernx)
{
    const int at = halvernx.log().size();
    ASSERT_TRUE(longPressOnGlass(vellum, halvernx, 30, 30));
    // Right of the menu column and above its first button.
    ASSERT_TRUE(longPressOnGlass(vellum, halvernx, 790, 10));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Form3SetteiMenu::"), at))
        << halvernx.log().mid(at).toStdString();
}

// The centre of a key of the ten-key pad whose origin is the keypad's at
// (493, 81): 7 8 9 / 4 5 6 / 1 2 3 / 0 F C from (10, 86), 60 px apart.
QPoint tenKey(char digit)
{
    static const char keys[] = "7894561230";
    const int i = int(strchr(keys, digit) - keys);
    return QPoint(493 + 10 + 60 * (i % 3) + 28, 81 + 86 + 60 * (i / 3) + 28);
}

// The schedule editor's places: an entry, its keys, the picker's buttons.
QPoint entryAt(int slot)
{
    return QPoint(33 + 116 * (slot % 5) + 57, 138 + 40 * (slot / 5) + 19);
}
const QPoint kSave(640 + 57, 211 + 30);
const QPoint kEnter(493 + 189 + 28, 81 + 206 + 58);
QPoint soundAt(int n)
{
    return QPoint(34 + 147 * (n % 4) + 70, 92 + 48 * (n / 4) + 20);
}
const QPoint kSoundEnter(640 + 57, 170 + 27);

} // namespace

TEST(CommOnVellum, TheListLooksAsItsReferencePicture)
{
    VellumProgram vellum;
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    ModeGuard mode(XSystem::Cloud);
    setSettingRow(U("DHCP"), 1);
    setSettingRow(U("DNSの設定"), 1);
    setSettingRow(U("プロキシ設定"), 1);
    vellum.root().writeFile(QStringLiteral("/var/tmp/network.status"),
        ethUp("192.168.10.23", "255.255.255.0", "192.168.10.1"));
    vellum.root().writeFile(QStringLiteral("/etc/resolv.conf"), "nameserver 192.168.10.1 # eth0\n");
    MyLabel* label = connectedLabel();
    QSignalSpy ready(label, &MyLabel::ready);
    RecordingSwitchboard board;
    board.screen = new Form4Settei6Tsusin(&board, MenuModes::Normal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    compareScreen(vellum, QStringLiteral("comm-list-cloud"));
    delete board.screen;
    MyLabelTestAccess::restart();
}

TEST(CommOnVellum, TheProxyAndWifiViewsLookAsTheirReferencePictures)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    setSettingRow(U("プロキシ設定"), 1);
    setSettingRow(U("プロキシ認証"), 1);
    setAddress(U("プロキシアドレス"), {172, 16, 1, 9});
    setSettingRow(U("プロキシポート番号"), 8080);
    DBProxy::setId(U("プロキシ認証"), QStringLiteral("o'Brien"));
    DBProxy::setPass(U("プロキシ認証"), QStringLiteral("secret"));
    DBWifi::setWifiSsid(U("無線LAN設定"), QStringLiteral("hx-office"));
    DBWifi::setWifiPassword(U("無線LAN設定"), QStringLiteral("s3cret-pass"));
    DBWifi::setWifiSecurity(U("無線LAN設定"), QStringLiteral("WPA2"));
    vellum.root().writeFile(QStringLiteral("/sim/iwlist.out"),
        "wlan0 Scan completed :\n"
        "  ESSID:\"hx-office\"\n  ESSID:\"hx-guest\"\n"
        "  ESSID:\"Lab's AP\"\n");
    MyLabel* label = connectedLabel();
    QSignalSpy ready(label, &MyLabel::ready);
    RecordingSwitchboard board;

    board.screen = new Form4Settei6Proxy(&board, QStringLiteral("20"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    compareScreen(vellum, QStringLiteral("proxy-main"));
    delete board.screen;

    // The antenna as the check found it: three bars.
    auto* wifi = new Form4Settei6Wifi(&board, QStringLiteral("10"));
    board.screen = wifi;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 4; }, kPatienceMs));
    // Each redraws the whole screen, then its foreground: two answers.
    int drawn = ready.count();
    vellum.tap(545 + 83, 110 + 18);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= drawn + 2; }, kPatienceMs));
    EXPECT_EQ(wifi->getAntennaLevel(), 3);
    compareScreen(vellum, QStringLiteral("wifi-main"));

    drawn = ready.count();
    vellum.tap(631 + 40, 154 + 18);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= drawn + 2; }, kPatienceMs));
    EXPECT_EQ(wifi->getScreenMode(), 1);
    compareScreen(vellum, QStringLiteral("wifi-ssid-list"));
    delete board.screen;
    MyLabelTestAccess::restart();
}

TEST(CommOnVellum, TheSpaceBarTypesASpaceAndTheBracesOverItTypeThemselves)
{
    VellumProgram vellum;
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    // The backlight is on: the first touch is not taken for waking the screen.
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    MyLabel* label = connectedLabel();
    QSignalSpy ready(label, &MyLabel::ready);
    RecordingSwitchboard board;
    auto* owner = new KeyboardOwner(&board, QStringLiteral("ab"), FullKeyboard::IdLength, false);
    board.screen = owner;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    const int x0 = FullKeyboard::OriginX;
    const int y0 = FullKeyboard::OriginY;

    // The symbols key, then a touch at each layer position.
    vellum.tap(x0 + 622 + 57, y0 + 195 + 27);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return owner->keyboard.layer() == FullKeyboardKeys::Symbols; }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 4; }, kPatienceMs));
    const struct {
        int x, y;
        const char* text;
    } touches[]
        = {{450, 270, "ab{"}, {420, 270, "ab{ "}, {510, 270, "ab{ }"}, {200, 270, "ab{ } "}};
    for (const auto& t : touches) {
        SCOPED_TRACE(t.text);
        vellum.tap(x0 + t.x, y0 + t.y);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return owner->keyboard.typedText() == QLatin1String(t.text); }, kPatienceMs))
            << owner->keyboard.typedText().toStdString();
    }
    // The last entry line on the glass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !label->isWaiting(); }, kPatienceMs));
    compareScreen(vellum, QStringLiteral("keyboard-symbols"));
    delete board.screen;
    MyLabelTestAccess::restart();
}

TEST(CommOnVellum, TheScheduleWithItsKeypadAndThePickerLookAsTheirReferencePictures)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    execSettingDb(QStringLiteral("UPDATE chime SET value = -1"));
    const struct {
        int slot, time, sound;
    } entries[] = {{0, 540, 1}, {1, 720, 12}, {2, 1050, 10}, {6, 465, 0}};
    for (const auto& e : entries)
        ASSERT_TRUE(DBSetting::setChime(U("毎日"), e.slot, e.time, e.sound));
    MyLabel* label = connectedLabel();
    QSignalSpy ready(label, &MyLabel::ready);
    RecordingSwitchboard board;
    auto* editor = new Form4Settei7ChimeTime(&board, QStringLiteral("00"));
    board.screen = editor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));

    // An entry, then its time on the keypad over the list.
    int drawn = ready.count();
    vellum.tap(entryAt(1).x(), entryAt(1).y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= drawn + 1; }, kPatienceMs));
    drawn = ready.count();
    vellum.tap(kSave.x(), kSave.y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= drawn + 3; }, kPatienceMs));
    for (char d : {'1', '2', '4', '5'}) {
        drawn = ready.count();
        vellum.tap(tenKey(d).x(), tenKey(d).y());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= drawn + 1; }, kPatienceMs)) << d;
    }
    EXPECT_EQ(editor->getKeypad()->value, QStringLiteral("1245"));
    compareScreen(vellum, QStringLiteral("chime-schedule-keypad"));

    // Enter: the picker, with the entry's sound chosen.
    drawn = ready.count();
    vellum.tap(kEnter.x(), kEnter.y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= drawn + 2; }, kPatienceMs));
    ASSERT_TRUE(editor->getSoundForm());
    EXPECT_EQ(editor->getSoundForm()->getSelected(), 12);
    compareScreen(vellum, QStringLiteral("chime-sound-picker"));

    // Another sound, chosen: the entry is stored.
    drawn = ready.count();
    vellum.tap(soundAt(5).x(), soundAt(5).y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= drawn + 1; }, kPatienceMs));
    vellum.tap(kSoundEnter.x(), kSoundEnter.y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->getSoundForm(); }, kPatienceMs));
    int time = -1, sound = -1;
    ASSERT_TRUE(DBSetting::getChimeEntry(U("毎日"), 1, &time, &sound));
    EXPECT_EQ(time, 12 * 60 + 45);
    EXPECT_EQ(sound, 5);
    delete board.screen;
    MyLabelTestAccess::restart();
}

TEST(CommOnVellum, AChimeSetThroughTheScreensRingsInHalvernX)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    // The frozen clock stands a few seconds before 10:00 while the entry is
    // set; a step of more than 10 s would be taken for a clock jump.
    halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(9, 59, 55)));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化")))
        << halvernx.log().right(2000).toStdString();
    openSettingsMenu(vellum, halvernx);

    // チャイムと時刻合わせ, the last entry of the first column; its schedule.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 140, 126 + 38 * 7 + 20,
        QStringLiteral("Form4Settei7ChimeDateNtp::Form4Settei7ChimeDateNtp")));
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 40 + 219 + 60, 70 + 20,
        QStringLiteral("Form4Settei7ChimeTime::Form4Settei7ChimeTime")));

    // The first entry at 10:00 with the sound チャイム1. Every live keypad
    // logs each touch it sees ("ID: ...") and each digit it takes.
    const struct {
        QPoint at;
        const char* logged;
    } steps[] = {
        {entryAt(0), "ID: 0\n"},
        {kSave, "ID: Save\n"},
        {tenKey('1'), "Value: 1"},
        {tenKey('0'), "Value: 0"},
        {tenKey('0'), "Value: 0"},
        {tenKey('0'), "Value: 0"},
        {kEnter, "Form4Settei7ChimeSound::Form4Settei7ChimeSound"},
        {soundAt(1), "ID: Snd_01\n"},
        // Stored, and the chime module armed anew.
        {kSoundEnter, "playDatetime2"},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.logged);
        ASSERT_TRUE(tapThenLog(vellum, halvernx, st.at.x(), st.at.y(), QString::fromUtf8(st.logged)));
    }
    QString path;
    ASSERT_TRUE(DBSetting::getSoundPath(1, &path));
    const QString rung = QStringLiteral("hvx_play_chime ") + path;
    EXPECT_FALSE(vellum.root().calls().contains(rung));
    halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(10, 0, 1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return vellum.root().calls().contains(rung); }, 20000))
        << halvernx.log().right(3000).toStdString();
    EXPECT_TRUE(halvernx.running());
}

TEST(CommOnVellum, TheWifiAndProxyScreensOpenInHalvernXFromTheList)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    setSettingRow(U("無線LAN"), 1);
    setSettingRow(U("プロキシ設定"), 1);
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    halvernx.start({QStringLiteral("-Cloud")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化")))
        << halvernx.log().right(2000).toStdString();
    openSettingsMenu(vellum, halvernx);
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 140, 126 + 38 * 5 + 20,
        QStringLiteral("Form4Settei6Tsusin::Form4Settei6Tsusin")));

    // 無線LAN設定's value: the Wi-Fi screen, the network down; its back button.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 422 + 219 + 60, 275 + 20,
        QStringLiteral("Form4Settei6Wifi::Form4Settei6Wifi")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return vellum.root().calls().contains(QStringLiteral("net_down.sh")); }, 20000));
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 680 + 42, 14 + 25,
        QStringLiteral("Form4Settei6Tsusin::Form4Settei6Tsusin")));

    // プロキシ設定's value: the proxy screen; its 無効 bar stores at once.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 40 + 219 + 60, 316 + 20,
        QStringLiteral("Form4Settei6Proxy::Form4Settei6Proxy")));
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 258 + 60, 94 + 16, QStringLiteral("プロキシ設定: 0 OK")));
    EXPECT_TRUE(halvernx.running());
}

TEST(CommOnVellum, TheListAndItsEditorOpenInHalvernXFromTheSettingsMenu)
{
    VellumProgram vellum;
    vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
    vellum.start();
    ASSERT_TRUE(vellum.waitForSocket());
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化")))
        << halvernx.log().right(2000).toStdString();
    openSettingsMenu(vellum, halvernx);

    // 通信設定, the seventh entry of the first column.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 140, 126 + 38 * 6 + 20,
        QStringLiteral("Form4Settei6Tsusin::Form4Settei6Tsusin")));

    // The value of IPアドレス opens its editor; its Cancel comes back.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 40 + 219 + 60, 70 + 20,
        QStringLiteral("Form4Settei6Shosai::Form4Settei6Shosai")));
    // The address keypad's Cancel at (463 + 192, 81 + 146).
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 463 + 192 + 58, 81 + 146 + 28,
        QStringLiteral("Form4Settei6Tsusin::Form4Settei6Tsusin")));
    EXPECT_TRUE(halvernx.running());
}
