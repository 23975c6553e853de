// The system settings as people see them: pictures drawn by the real GUI
// server, and the pages opened from the settings top menu in the real
// HalvernX and used with a finger.
#include "Form4Settei1Shosai.h"
#include "Form4Settei1System1.h"
#include "Form4Settei5TokeiMenu.h"
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"
#include "hx_fb.h"

namespace
{

constexpr int W = 800;
constexpr int H = 480;

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

class SystemSettingsOnVellum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
    }
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        MyLabelTestAccess::restart();
    }
    void connectLabel()
    {
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    }
    void compare(const char* name)
    {
        const QString png
            = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(QLatin1String(name)));
        ASSERT_EQ(
            hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                png.toLocal8Bit().constData(), W, H),
            0);
        compareWithGolden(
            png, QString::fromLatin1(name), W, H, 16, [](long) { return long(0.005 * W * H); });
    }

    VellumProgram vellum;
    MyLabel* label = nullptr;
    RecordingSwitchboard board;
};

TEST_F(SystemSettingsOnVellum, Page25WithAnEntrySelectedLooksAsItsReferencePicture)
{
    setSettingRow(U("出勤モード(開始)"), 480);
    setSettingRow(U("出勤モード(終了)"), 600);
    setSettingRow(U("退勤モード(開始)"), 1020);
    setSettingRow(U("退勤モード(終了)"), 1140);
    connectLabel();
    QSignalSpy ready(label, &MyLabel::ready);
    board.screen = new Form4Settei1System1(&board, MenuModes::Normal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    // The caption bar of 出勤モード, touched with a finger.
    vellum.tap(40 + 100, 234 + 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    EXPECT_EQ(
        static_cast<Form4Settei0MenuBase*>(board.screen)->getSelectedId(), QStringLiteral("04"));
    compare("system1-selected");
}

TEST_F(SystemSettingsOnVellum, TheOverlapRefusalLooksAsItsReferencePicture)
{
    setSettingRow(U("出勤モード(開始)"), 480);
    setSettingRow(U("出勤モード(終了)"), 600);
    setSettingRow(U("退勤モード(開始)"), 540);
    setSettingRow(U("退勤モード(終了)"), 720);
    connectLabel();
    QSignalSpy ready(label, &MyLabel::ready);
    auto* editor = new Form4Settei1Shosai(&board, QStringLiteral("05"));
    board.screen = editor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    // Enter of the keypad at (493, 81): the stored bands overlap.
    vellum.tap(493 + 189 + 28, 81 + 206 + 58);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->isActive(); }, kPatienceMs));
    // The redraw beneath the box, then the box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 4; }, kPatienceMs));
    compare("system1-overlap-refused");
    EXPECT_TRUE(board.moves.isEmpty());
    EXPECT_EQ(settingValue(U("退勤モード(開始)")), 540);
}

TEST_F(SystemSettingsOnVellum, ThePagesOpenFromTheSettingsTopMenuInHalvernX)
{
    setSettingRow(U("カード読取OK音"), -1);
    setSettingRow(U("リブート機能"), 1);
    setSettingRow(U("リブート時間帯"), 180);
    // A serial number whose reboot offset is 1062 s (17 min 42 s).
    vellum.root().writeFile(QStringLiteral("/sim/eeprom"), "SN=00002418\n");
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化")))
        << halvernx.log().right(2000).toStdString();
    // A page's constructor is logged before its drawing is on the glass: the
    // next touch waits for that drawing. `at` marks where the step began.
    auto tapFor = [&](int x, int y, const QString& logged, int* at) {
        *at = halvernx.log().size();
        const ::testing::AssertionResult opened = tapThenScreen(vellum, halvernx, x, y, logged);
        EXPECT_TRUE(opened);
        return bool(opened);
    };
    int at = halvernx.log().size();
    // The hidden gesture: hold the top-left corner, then the top-right one
    // (right of the menu column, which covers the corner's left part).
    ASSERT_TRUE(longPressOnGlass(vellum, halvernx, 30, 30));
    ASSERT_TRUE(longPressOnGlass(vellum, halvernx, 790, 30));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Form3SetteiMenu::setBgItems"), at));

    // システム初期設定1, then the value of 出勤モード and its Cancel.
    ASSERT_TRUE(tapFor(
        39 + 107, 126 + 20, QStringLiteral("Form4Settei1System1::Form4Settei1System1"), &at));
    ASSERT_TRUE(
        tapFor(40 + 280, 234 + 20, QStringLiteral("Form4Settei1Shosai::Form4Settei1Shosai"), &at));
    ASSERT_TRUE(tapFor(493 + 189 + 28, 81 + 86 + 58,
        QStringLiteral("Form4Settei1System1::Form4Settei1System1"), &at));

    // Next: システム初期設定2; カード読取OK音 opens the picker, sound 1 is stored.
    ASSERT_TRUE(
        tapFor(620 + 41, 14 + 25, QStringLiteral("Form4Settei2System2::Form4Settei2System2"), &at));
    ASSERT_TRUE(tapFor(40 + 280, 193 + 20,
        QStringLiteral("Form4Settei2SystemSound::Form4Settei2SystemSound"), &at));
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 181 + 70, 92 + 20, QStringLiteral("id:  \"1\"")));
    ASSERT_TRUE(tapFor(
        640 + 57, 170 + 27, QStringLiteral("Form4Settei2System2::Form4Settei2System2"), &at));
    EXPECT_EQ(settingValue(U("カード読取OK音")), 1);

    // Next: システム初期設定3; the reboot hour's editor shows the reboot time
    // in force, this terminal's offset included; its Cancel, then Back to the
    // settings top menu.
    ASSERT_TRUE(
        tapFor(620 + 41, 14 + 25, QStringLiteral("Form4Settei8System3::Form4Settei8System3"), &at));
    ASSERT_TRUE(
        tapFor(40 + 280, 234 + 20, QStringLiteral("Form4Settei8Shosai::Form4Settei8Shosai"), &at));
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("03:17:42"), 20000, at))
        << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(tapFor(493 + 189 + 28, 81 + 86 + 58,
        QStringLiteral("Form4Settei8System3::Form4Settei8System3"), &at));
    ASSERT_TRUE(tapFor(700 + 41, 14 + 25, QStringLiteral("Form3SetteiMenu::setBgItems"), &at));
    EXPECT_TRUE(halvernx.running());
}

TEST_F(SystemSettingsOnVellum, TheClockMenuEditorLooksAsItsReferencePicture)
{
    for (const char* name : {"個人別勤務照会", "個人別実績照会", "日別勤務照会", "シフト確認"})
        setSettingRow(U(name), 1);
    setSettingRow(U("アラート照会"), 0);
    const QList<int> stored = {8, 0, -1, -1, -1, -1, 1};
    for (int s = 0; s < 7; ++s)
        setSettingRow(QStringLiteral("時計画面メニュー%1").arg(s), stored.at(s));
    connectLabel();
    QSignalSpy ready(label, &MyLabel::ready);
    auto* editor = new Form4Settei5TokeiMenu(&board, MenuModes::Normal);
    board.screen = editor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kPatienceMs));
    // The log box marked in the preview; アラート個人 stays chosen while its
    // switch is off, greyed.
    vellum.tap(530 + 73, 114 + 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 2; }, kPatienceMs));
    EXPECT_EQ(editor->getSelectedMenuItem(), QStringLiteral("00"));
    compare("tokei-menu-preview");
}

TEST_F(SystemSettingsOnVellum, AMenuReorderedWithAFingerShowsOnTheClockScreen)
{
    for (const char* name : {"個人別勤務照会", "個人別実績照会", "日別勤務照会", "シフト確認",
             "アラート照会", "食券の印刷"})
        setSettingRow(U(name), 1);
    const QList<int> shipped = {2, 3, 4, 7, 1, -1, -1};
    for (int s = 0; s < 7; ++s)
        setSettingRow(QStringLiteral("時計画面メニュー%1").arg(s), shipped.at(s));
    HalvernXProgram halvernx(vellum.root());
    halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    halvernx.start({QStringLiteral("-Basic")});
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化")))
        << halvernx.log().right(2000).toStdString();
    const int at = halvernx.log().size();
    ASSERT_TRUE(longPressOnGlass(vellum, halvernx, 30, 30));
    ASSERT_TRUE(longPressOnGlass(vellum, halvernx, 790, 30));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Form3SetteiMenu::setBgItems"), at));

    // 弁当設定 (Basic mode), then Next twice: the inquiry and print
    // settings, the clock-screen menu editor.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 39 + 107, 126 + 38 * 3 + 20,
        QStringLiteral("Form4Settei3Bento::Form4Settei3Bento")));
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 620 + 41, 14 + 25,
        QStringLiteral("Form4Settei4SyokaiInsatsu::Form4Settei4SyokaiInsatsu")));
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 620 + 41, 14 + 25,
        QStringLiteral("Form4Settei5TokeiMenu::Form4Settei5TokeiMenu")));

    // Unchoose the four stored buttons, choose アラート個人 and 打刻履歴.
    const struct {
        int x, y;
    } bars[] = {{25, 100}, {25, 141}, {25, 182}, {245, 182}, {25, 223}, {245, 100}};
    for (const auto& b : bars)
        ASSERT_TRUE(tapThenLog(vellum, halvernx, b.x + 107, b.y + 17, QStringLiteral("targetID:")));
    // The arrow, then Exec once the new preview is on the glass.
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 467 + 22, 125 + 89, QStringLiteral("SelectedID:")));
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 708 + 27, 215 + 58, QStringLiteral("アクティブ化")));
    ASSERT_TRUE(halvernx.waitForGlass());
    QList<int> slots7;
    for (int s = 0; s < 7; ++s)
        slots7 << settingValue(QStringLiteral("時計画面メニュー%1").arg(s));
    EXPECT_EQ(slots7, (QList<int>{8, 0, -1, -1, -1, -1, 1}));
    compare("clock-menu-after-exec");
    EXPECT_TRUE(halvernx.running());
}
