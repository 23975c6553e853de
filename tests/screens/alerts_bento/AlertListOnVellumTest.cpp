// The alert lists as people see them: drawn by the real GUI server, and used
// in the real HalvernX from the clock screen's menu (the person's list after
// the identification popup, the group's through the group choice), down to
// the printout.
#include "AlertScreenSupport.h"
#include "DBMaster.h"
#include "GlassSupport.h"
#include "GoldenPicture.h"
#include "HalvernXProgram.h"
#include "PrinterTestSupport.h"
#include "TouchOnGlass.h"
#include "VellumProgram.h"
#include "hx_fb.h"

using namespace alerttest;

namespace
{

constexpr int W = 800;
constexpr int H = 480;

// Turns the server's frame buffer into a PNG inside its own root and compares that with the
// reference of the same name. A failed ASSERT leaves only this helper, so the calling test still
// goes on to its next step.
void expectLooksAs(VellumProgram& vellum, const QString& name)
{
    const QString png = vellum.root().path(QStringLiteral("/tmp/%1.png").arg(name));
    ASSERT_EQ(hxFbToPng(vellum.root().path(QStringLiteral("/dev/fb0")).toLocal8Bit().constData(),
                  png.toLocal8Bit().constData(), W, H),
        0);
    // The lambda ignores its argument and returns 0.005 * 800 * 480 = 1920.
    compareWithGolden(png, name, W, H, 16, [](long) { return long(0.005 * W * H); });
}

// Alerts of both kinds for two employees of two groups.
void addDemoAlerts()
{
    masterrows::addGroup(1, U("総務部"));
    masterrows::addGroup(2, U("製造部"));
    masterrows::addEmployee(7, U("山田 太郎"), 1, QStringLiteral("0102030405060708"));
    masterrows::addEmployee(8, U("佐藤 花子"), 2, QStringLiteral("0102030405060709"));
    const char* const messages[] = {"打刻漏れがあります", "残業時間が上限に近づいています",
        "休憩時間が不足しています", "連続勤務が6日を超えました", "深夜勤務が続いています"};
    // Even i goes to employee 7 and odd i to employee 8, six alerts each, and the printout test
    // counts on those six. The kind is 0 for i = 0, 3, 6 and 9 and 1 otherwise, so each employee
    // gets both kinds.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(DBAlert::setAlert(i % 2 ? 8 : 7, 100 + i, 1, 1, i % 3 == 0 ? 0 : 1,
            U(messages[i % 5]), received(i)));
}

} // namespace

// The screens run in the test's own process and draw through MyLabel to a real server.
class AlertListOnVellum : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is moved first, because unlockTimer takes the current time as the scheduler's
        // last tick.
        HxClock::set(QDateTime(QDate(2026, 3, 30), QTime(9, 0)));
        MyTimer::getInstance()->unlockTimer();
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        addDemoAlerts();
        MyLabelTestAccess::restart();
        label = MyLabel::getInstance();
        ASSERT_TRUE(QTest::qWaitFor([] { return MyLabelTestAccess::client()->isConnected(); }, kPatienceMs));
    }
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        MyLabelTestAccess::restart();
        // The scheduler is shared by the whole process, so its last tick is moved back to real
        // time once the clock is.
        HxClock::useSystemClock();
        MyTimer::getInstance()->unlockTimer();
    }
    // Runs `step` and waits until its `requests` drawings are on the glass.
    void drawn(const std::function<void()>& step, int requests)
    {
        // The spy is attached before the step runs, so a drawing reported during the step counts
        // too. Only a lower bound is checked, so extra drawings do not fail the wait.
        QSignalSpy ready(label, &MyLabel::ready);
        step();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= requests; }, kPatienceMs));
    }

    VellumProgram vellum;
    XSystemReadsSettingTable settingsReader;
    MyLabel* label = nullptr;
    RecordingSwitchboard board;
};

TEST_F(AlertListOnVellum, BothListsLookAsTheirReferences)
{
    // Group -1 stands for all groups. Opening a list causes two drawings, and a picture taken
    // after the first could miss part of it.
    drawn([&] { board.screen = new Form2AlertGroup(&board, QStringLiteral("-1")); }, 2);
    expectLooksAs(vellum, QStringLiteral("alert-group"));
    delete board.screen;
    board.screen = nullptr;
    drawn([&] { board.screen = new Form2AlertKojin(&board, QStringLiteral("7")); }, 2);
    expectLooksAs(vellum, QStringLiteral("alert-person"));
}

// Here the screens run in a separate program, so the tests see them only through the glass, the
// program's log and the printer.
class AlertsInHalvernX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HxClock::set(QDateTime(QDate(2026, 3, 30), QTime(9, 0)));
        MyTimer::getInstance()->unlockTimer();
        vellum.root().writeFile(QStringLiteral("/sys/class/gpio/gpio40/value"), "1\n");
        vellum.start();
        ASSERT_TRUE(vellum.waitForSocket());
        addDemoAlerts();
        // The settings are in place before the program starts. Menu values 8 and 9 give the
        // buttons アラート個人 and アラートグループ that the tests look for at y 20 and y 67.
        setSettingRow(U("アラート照会"), 1);
        setSettingRow(U("アラート照会印刷"), 1);
        setSettingRow(U("時計画面メニュー0"), 8);
        setSettingRow(U("時計画面メニュー1"), 9);
        setSettingRow(U("時計画面メニュー2"), 1);
        setSettingRow(U("時計画面"), 0);
        halvernx.setClock(QDateTime(QDate(2026, 3, 30), QTime(9, 0)));
        halvernx.start({QStringLiteral("-Basic")});
        ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("アクティブ化"), 20000))
            << halvernx.log().right(3000).toStdString();
    }
    void TearDown() override
    {
        HxClock::useSystemClock();
        MyTimer::getInstance()->unlockTimer();
    }
    // Reads the first receipt without its blank texts. With nothing printed, value(0) yields an
    // empty receipt, so the caller's size check fails cleanly.
    QStringList printed()
    {
        QStringList out;
        for (const QString& t : printer.receipts().value(0).texts())
            if (!t.isEmpty())
                out << t;
        return out;
    }

    // The server comes first because the other two take their paths from its root while being
    // constructed; it is also destroyed last.
    VellumProgram vellum;
    HalvernXProgram halvernx{vellum.root()};
    ReceiptPrinter printer{vellum.root().path(QStringLiteral("/dev/usb/lp0"))};
};

TEST_F(AlertsInHalvernX, ThePersonsListOpensAfterTheCardAndPrints)
{
    // アラート個人, first in the menu column; then the employee's card.
    ASSERT_TRUE(glass::onGlass(vellum, U("時計/ボタン/アラート個人.png"), 575, 20));
    // The box that asks for the card, then the card.
    ASSERT_TRUE(tapThenScreen(
        vellum, halvernx, 677, 43, QStringLiteral("Form3PopAlart::setCancelButton")));
    // The log position is taken before the card is sent, so only a screen line written afterwards
    // can satisfy the wait.
    const int at = halvernx.log().size();
    ASSERT_TRUE(halvernx.sendIcCard(QStringLiteral("0102030405060708")));
    ASSERT_TRUE(halvernx.waitForScreen(QStringLiteral("Form2AlertKojin::Form2AlertKojin"), at))
        << halvernx.log().right(3000).toStdString();
    ASSERT_TRUE(glass::onGlass(vellum, U("右上ボタン/印刷終了.png"), 600, 14));
    // The question's box, then はい on it.
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 641, 39, QStringLiteral("印刷しますか？")));
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 335, 321, QStringLiteral("プリント開始")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.cuts() == 1; }, kPatienceMs))
        << halvernx.log().right(3000).toStdString();
    const QStringList texts = printed();
    // Two heading texts, then the six alerts with even i that addDemoAlerts gave employee 7.
    ASSERT_EQ(texts.size(), 2 + 6);
    EXPECT_TRUE(texts.at(0).startsWith(U("【アラート個人】")));
    EXPECT_TRUE(texts.at(1).startsWith(U("山田 太郎 ")));
    EXPECT_EQ(halvernx.countInLog(QStringLiteral("プリント開始")), 1) << "one printout";
    EXPECT_TRUE(halvernx.running());
}

TEST_F(AlertsInHalvernX, TheGroupsListOpensThroughTheGroupChoice)
{
    ASSERT_TRUE(glass::onGlass(vellum, U("時計/ボタン/アラートグループ.png"), 575, 67));
    ASSERT_TRUE(tapThenScreen(vellum, halvernx, 677, 90, QStringLiteral("Form2Group::Form2Group")));
    // 製造部, group 2's button, on the group choice.
    const int at = halvernx.log().size();
    ASSERT_TRUE(tapThenScreen(
        vellum, halvernx, 211 + 94, 126 + 22, QStringLiteral("Form2AlertGroup::Form2AlertGroup")));
    // The quoted 2 in the constructor's log line shows that the tapped group reached the list,
    // which the screen's name alone would not.
    ASSERT_TRUE(halvernx.waitForLog(QStringLiteral("ctor. \"2\""), 20000, at));
    ASSERT_TRUE(glass::onGlass(vellum, U("右上ボタン/印刷戻る.png"), 600, 14));
    // Back returns to the group choice.
    ASSERT_TRUE(tapThenLog(vellum, halvernx, 723, 39, QStringLiteral("Form2Group::Form2Group")));
}
