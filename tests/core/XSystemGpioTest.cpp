/*
 * Drives the GPIO side of XSystem against value files under a TestRoot and a clock that moves only
 * when a test moves it. A test sets a line's level in its file, calls the facade or runs
 * tickerTask(), then reads back the file, the recorded program calls or the log. The tick does the
 * work that depends on time: it ends timed outputs, reports input changes and switches the
 * telephone relay at the edges of a daily window. That window comes from three setting rows, which
 * have to be in place before initTelephoneLine() reads them.
 */
#include "LogCapture.h"
#include "TestRoot.h"
#include "XSystem.h"
#include "XSystemFixture.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace
{

// All times fall on one fixed day; a test that runs past midnight builds the next day's date
// itself.
QDateTime at(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2025, 1, 7), QTime(h, m, s, ms));
}

QString valueFile(int line)
{
    return QStringLiteral("/sys/class/gpio/gpio%1/value").arg(line);
}

// Changes the file directly and so leaves no entry in root.calls(), unlike a write through
// XSystem::gpio(). Tests use it to play the outside world.
void setLevel(const TestRoot& root, int line, int level)
{
    root.writeFile(valueFile(line), QByteArray::number(level) + '\n');
}

// Text that is not a number also reads as 0, so a 0 alone does not prove that the file holds one.
int levelOf(const TestRoot& root, int line)
{
    return root.readFile(valueFile(line)).trimmed().toInt();
}

// A facade in its own root, built at a time away from any minute's second 0,
// reading an emptied settings table: a setting the test does not write fails.
struct Rig {
    // The order of the members matters: the facade comes last, so it is destroyed first, while its
    // root and the frozen clock still exist.
    TestRoot root;
    FrozenClock clock{at(10, 0, 30)};
    XSystemReadsSettingTable settingReader;
    std::unique_ptr<XSystem> sys;
    Rig()
    {
        // The rows are emptied before the facade is built, and the calls after it, so a test sees
        // only the program calls it causes itself.
        clearSettingRows();
        sys = XSystemTestAccess::make();
        root.clearCalls();
    }
    // Start and end are minutes of the day: 1320 is 22:00 and 360 is 06:00. A start later than the
    // end makes a window across midnight. Only function 1 turns the switching on.
    void window(int start, int end, int function)
    {
        setSettingRow(QStringLiteral("回線切替時間帯(開始)"), start);
        setSettingRow(QStringLiteral("回線切替時間帯(終了)"), end);
        setSettingRow(QStringLiteral("回線切替機能"), function);
    }
};

TEST(XSystemGpio, ReadGivesTheLeadingNumberOfTheValueFile)
{
    // A missing file and an empty one both read as 0 and log an error that names the path, whereas
    // text without a number reads as 0 silently.
    struct Case {
        const char* name;
        const char* content; // nullptr: no value file
        int level;
        const char* error; // expected error text, or nullptr
    } cases[] = {
        {"one", "1\n", 1, nullptr},
        {"zero", "0\n", 0, nullptr},
        {"no line end", "1", 1, nullptr},
        {"leading blank", " 1\n", 1, nullptr},
        {"not a number", "x\n", 0, nullptr},
        {"empty file", "", 0, "fread failed"},
        {"line not exported", nullptr, 0, "fopen failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        if (c.content)
            root.writeFile(valueFile(248), c.content);
        else
            ASSERT_TRUE(QDir(root.path("/sys/class/gpio/gpio248")).removeRecursively());
        LogCapture log;
        EXPECT_EQ(XSystem::gpio(XSystem::Gpio248), c.level);
        if (c.error) {
            EXPECT_TRUE(
                log.syslogContains(QStringLiteral("GPIO 248 %1 \"%2\"")
                                       .arg(QLatin1String(c.error), root.path(valueFile(248)))));
        } else {
            EXPECT_TRUE(log.syslogLines().isEmpty());
        }
    }
}

TEST(XSystemGpio, WriteRunsTheValueProgramAndReadsTheLineBack)
{
    // The starting level matters in the third row: the line is already at 1, and the program must
    // run all the same.
    struct Case {
        int before;
        int level;
        const char* call;
        int after;
    } cases[] = {
        {0, 1, "hvx_gpio_value 249 1", 1}, {1, 0, "hvx_gpio_value 249 0", 0},
        {1, 1, "hvx_gpio_value 249 1", 1}, // written even when already there
        {0, 7, "hvx_gpio_value 249 1", 1}, // any non-zero level means 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        TestRoot root;
        setLevel(root, 249, c.before);
        XSystem::gpio(XSystem::Gpio249, c.level);
        // Exactly one call is expected, because the first read back already shows the wanted level
        // and nothing has to be repeated.
        EXPECT_EQ(root.calls(), QStringList{QString::fromLatin1(c.call)});
        EXPECT_EQ(levelOf(root, 249), c.after);
        EXPECT_EQ(XSystem::gpio(XSystem::Gpio249), c.after);
    }
}

TEST(XSystemGpio, WriteThatNeverReadsBackGivesUpAndSaysSo)
{
    TestRoot root;
    // Without the line's directory the read back cannot give 1, so every attempt counts as failed.
    ASSERT_TRUE(QDir(root.path("/sys/class/gpio/gpio250")).removeRecursively());
    LogCapture log;
    XSystem::gpio(XSystem::Gpio250, 1); // must come back at all
    const QStringList calls = root.calls();
    // The number of attempts is left open on purpose of the check: more than one, and each with
    // the same arguments.
    EXPECT_GT(calls.size(), 1); // it did try again
    for (const QString& call : calls)
        EXPECT_EQ(call, QStringLiteral("hvx_gpio_value 250 1"));
    EXPECT_TRUE(log.syslogContains(QStringLiteral("GPIO 250 write failed 1")));
}

TEST(XSystemGpio, TelephoneLineReadsTheRelayLine)
{
    struct Case {
        int level;
        bool modem;
    } cases[] = {{1, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TestRoot root;
        setLevel(root, 44, c.level);
        EXPECT_EQ(XSystem::getTelephoneLine(), c.modem);
    }
}

TEST(XSystemGpio, TimedOutputIsInvertedOnTheFirstTickAfterItsSeconds)
{
    struct Case {
        XSystem::GpioCh line;
        int level;
        const char* text;
    } cases[] = {
        {XSystem::Gpio249, 1, "GPIO1 タイムアウト！！"},
        {XSystem::Gpio250, 1, "GPIO2 タイムアウト！！"},
        {XSystem::Gpio44, 1, "TEL OUT タイムアウト！！"},
        {XSystem::Gpio249, 0, "GPIO1 タイムアウト！！"}, // a pulse the other way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Rig rig;
        // The line starts at the opposite level, so the write that begins the pulse can be seen in
        // the file.
        setLevel(rig.root, c.line, 1 - c.level);
        rig.sys->gpio(c.line, c.level, 5);
        EXPECT_EQ(levelOf(rig.root, c.line), c.level);

        // The two ticks, at 4.9 and 5.2 seconds, enclose the 5 second limit. The line changes back
        // only inside tickerTask(), not when the clock moves.
        rig.clock.advanceMs(4900);
        rig.sys->tickerTask();
        EXPECT_EQ(levelOf(rig.root, c.line), c.level);

        LogCapture log;
        rig.clock.advanceMs(300);
        rig.sys->tickerTask();
        EXPECT_EQ(levelOf(rig.root, c.line), 1 - c.level);
        // The number in the message is the level the pulse had, not the one the line returns to.
        EXPECT_TRUE(log.syslogContains(QStringLiteral("%1 %2").arg(c.text).arg(c.level)));

        // Disarmed: a later tick leaves the line alone.
        setLevel(rig.root, c.line, c.level);
        // The line was put back to the pulse level by hand, so a timer that was still armed would
        // invert it again here.
        rig.clock.advanceMs(5000);
        rig.sys->tickerTask();
        EXPECT_EQ(levelOf(rig.root, c.line), c.level);
    }
}

TEST(XSystemGpio, SecondTimedCallReplacesTheSwitchBackTime)
{
    Rig rig;
    // The clock starts at 10:00:30, so this call would end at 10:00:35. The second call, at
    // 10:00:33, moves the end to 10:00:38.
    rig.sys->gpio(XSystem::Gpio249, 1, 5);
    rig.clock.advanceMs(3000);
    rig.sys->gpio(XSystem::Gpio249, 1, 5);

    rig.clock.advanceMs(2500); // past the first call's time
    rig.sys->tickerTask();
    EXPECT_EQ(levelOf(rig.root, 249), 1);

    // This tick comes at 10:00:38.0, exactly 5 seconds after the second call, so reaching the time
    // is enough to switch back.
    rig.clock.advanceMs(2500); // past the second's
    rig.sys->tickerTask();
    EXPECT_EQ(levelOf(rig.root, 249), 0);
}

TEST(XSystemGpio, TimedCallOnAnyOtherLineDoesNothing)
{
    const XSystem::GpioCh lines[]
        = {XSystem::Gpio3, XSystem::Gpio192, XSystem::Gpio248, XSystem::Gpio247};
    for (XSystem::GpioCh line : lines) {
        SCOPED_TRACE(int(line));
        Rig rig;
        rig.sys->gpio(line, 1, 5);
        EXPECT_TRUE(rig.root.calls().isEmpty());
        EXPECT_EQ(levelOf(rig.root, line), 0);
        // Going beyond the 5 seconds shows that the ignored call did not arm a timer either.
        rig.clock.advanceMs(6000);
        rig.sys->tickerTask();
        EXPECT_TRUE(rig.root.calls().isEmpty());
    }
}

TEST(XSystemGpio, InputChangeEmitsTheLevelBeforeIt)
{
    Rig rig;
    // The signal carries the previous level: a change from 0 to 1 emits 0, and one from 1 to 0
    // emits 1. A tick without a change emits nothing.
    QSignalSpy spy(rig.sys.get(), &XSystem::trigerEvent);
    rig.sys->tickerTask();
    EXPECT_EQ(spy.count(), 0);

    struct Step {
        int level; // written to line 248 before the tick
        int emitted; // expected argument, -1 for no signal
    } steps[] = {{1, 0}, {1, -1}, {0, 1}, {0, -1}, {1, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        LogCapture log;
        // Cleared at each step, so the count below belongs to this step's tick alone.
        spy.clear();
        setLevel(rig.root, 248, s.level);
        rig.sys->tickerTask();
        if (s.emitted < 0) {
            EXPECT_EQ(spy.count(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toInt(), s.emitted);
            EXPECT_TRUE(log.syslogContains(QStringLiteral("GPIO イベント %1").arg(s.emitted)));
        }
    }
}

TEST(XSystemGpio, InputLevelAtConstructionIsTheFirstReference)
{
    TestRoot root;
    FrozenClock clock(at(10, 0, 30));
    // The level has to be set before the facade is built, which is why Rig, whose constructor
    // builds it, is not used. If the facade assumed 0 as its reference, the first tick would emit
    // a signal.
    setLevel(root, 248, 1);
    auto sys = XSystemTestAccess::make();
    QSignalSpy spy(sys.get(), &XSystem::trigerEvent);
    sys->tickerTask();
    EXPECT_EQ(spy.count(), 0);
}

TEST(XSystemGpio, FirstCheckSetsTheRelayFromTheWindow)
{
    // The start minute belongs to the window and the end minute does not. For 1320 to 360, 05:59
    // is minute 359 and gives 1, while 06:00 is minute 360 and gives 0. The expected text lists
    // the current minute, the start and the end.
    struct Case {
        int start, end;
        QTime now;
        int relay;
        const char* text;
    } cases[] = {
        {1320, 360, QTime(23, 30), 1, "初回 回線ON 1410 1320 360"},
        {1320, 360, QTime(5, 59), 1, "初回 回線ON 359 1320 360"},
        {1320, 360, QTime(22, 0), 1, "初回 回線ON 1320 1320 360"},
        {1320, 360, QTime(6, 0), 0, "初回 回線OFF 360 1320 360"},
        {1320, 360, QTime(12, 0), 0, "初回 回線OFF 720 1320 360"},
        {1320, 360, QTime(21, 59), 0, "初回 回線OFF 1319 1320 360"},
        {540, 1020, QTime(9, 0), 1, "初回 回線ON 540 540 1020"},
        {540, 1020, QTime(16, 59), 1, "初回 回線ON 1019 540 1020"},
        {540, 1020, QTime(17, 0), 0, "初回 回線OFF 1020 540 1020"},
        {540, 1020, QTime(8, 59), 0, "初回 回線OFF 539 540 1020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Rig rig;
        rig.window(c.start, c.end, 1);
        // The 17 extra seconds keep the time off second 0, so the relay can only be set by the
        // first check and not by a minute edge.
        rig.clock.set(QDateTime(QDate(2025, 1, 7), c.now.addSecs(17)));
        // Starting from the opposite level makes the check prove a real switch in both directions.
        setLevel(rig.root, 44, 1 - c.relay);
        LogCapture log;
        rig.sys->initTelephoneLine(true);
        EXPECT_EQ(levelOf(rig.root, 44), c.relay);
        EXPECT_TRUE(stderrContains(log, QString::fromUtf8(c.text)));
    }
}

TEST(XSystemGpio, MinuteTickSwitchesOnlyAtTheWindowEdges)
{
    // The tick acts on the edge itself, not on being inside the window: at 23:00:00 a relay that
    // is off stays off. Any moment within second 0 of the edge minute counts, but one second later
    // the edge has passed.
    struct Case {
        const char* name;
        QDateTime now;
        int before, after;
    } cases[] = {
        {"start of a midnight window", at(22, 0, 0, 0), 0, 1},
        {"later tick in the start second", at(22, 0, 0, 900), 0, 1},
        {"end of the window", at(6, 0, 0, 200), 1, 0},
        {"inside, relay left off", at(23, 0, 0), 0, 0},
        {"outside, relay left on", at(12, 0, 0), 1, 1},
        {"start minute but not second 0", at(22, 0, 1), 0, 0},
        {"end minute but not second 0", at(6, 0, 59, 700), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.window(1320, 360, 1);
        rig.sys->initTelephoneLine(false); // configure without touching the relay
        // The clock moves to the case's time only after the configuration, so the tick alone meets
        // the edge.
        rig.clock.set(c.now);
        setLevel(rig.root, 44, c.before);
        rig.sys->tickerTask();
        EXPECT_EQ(levelOf(rig.root, 44), c.after);
    }
}

TEST(XSystemGpio, MinuteTicksFollowTheWindowThroughTheNight)
{
    Rig rig;
    rig.window(1320, 360, 1);
    rig.clock.set(at(12, 0, 30));
    rig.sys->initTelephoneLine(true);
    EXPECT_EQ(levelOf(rig.root, 44), 0);

    // The relay is not reset between steps, so each level is what the earlier ticks left. Midnight
    // lies inside the window and must not disturb it.
    struct Step {
        QDateTime now;
        int relay;
    } steps[] = {
        {at(21, 59, 0), 0},
        {at(22, 0, 0, 100), 1},
        {QDateTime(QDate(2025, 1, 8), QTime(0, 0, 0)), 1},
        {QDateTime(QDate(2025, 1, 8), QTime(5, 59, 0)), 1},
        {QDateTime(QDate(2025, 1, 8), QTime(6, 0, 0, 200)), 0},
        {QDateTime(QDate(2025, 1, 8), QTime(6, 1, 0)), 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.now.toString(Qt::ISODateWithMs).toStdString());
        rig.clock.set(s.now);
        rig.sys->tickerTask();
        EXPECT_EQ(levelOf(rig.root, 44), s.relay);
    }
}

TEST(XSystemGpio, LineSwitchSettingsThatDisableTheFunctionPutTheRelayOnFax)
{
    // Equal times are judged before the function flag: the row with 0, 0 and function 0 reports
    // the equal times, not the plain switch-off.
    struct Case {
        const char* name;
        int start, end, function;
        const char* missing; // a setting without its row, or nullptr
        const char* text;
    } cases[] = {
        {"equal times", 600, 600, 1, nullptr, "同一時間のため無効"},
        {"equal times, function off", 0, 0, 0, nullptr, "同一時間のため無効"},
        {"no start", 540, 1020, 1, "回線切替時間帯(開始)", "読み込み失敗のため無効"},
        {"no end", 540, 1020, 1, "回線切替時間帯(終了)", "読み込み失敗のため無効"},
        {"no function", 540, 1020, 1, "回線切替機能", "読み込み失敗のため無効"},
        {"function off", 540, 1020, 0, nullptr, "初回 回線OFF"},
        {"function 2 is not on", 540, 1020, 2, nullptr, "初回 回線OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.window(c.start, c.end, c.function);
        // All three rows were written above, so exactly one is missing here and each setting is
        // tested on its own.
        if (c.missing)
            dropSettingRow(QString::fromUtf8(c.missing));
        rig.clock.set(at(10, 0, 30)); // inside 540 to 1020
        // Starting at 1 shows that disabling the function actively switches the relay to 0.
        setLevel(rig.root, 44, 1);
        LogCapture log;
        rig.sys->initTelephoneLine(true);
        EXPECT_EQ(levelOf(rig.root, 44), 0);
        EXPECT_TRUE(stderrContains(log, QString::fromUtf8(c.text)));
        EXPECT_TRUE(log.syslogContains(QStringLiteral("回線切替:")));

        // A disabled function ignores the window's edges.
        rig.clock.set(at(9, 0, 0));
        // For the rows that start at 540, 09:00:00 is the start edge, where a function that is on
        // would set the relay to 1.
        rig.sys->tickerTask();
        EXPECT_EQ(levelOf(rig.root, 44), 0);
    }
}

TEST(XSystemGpio, ForcedModemLineHoldsAgainstTheWindow)
{
    Rig rig;
    rig.window(540, 1020, 1);
    rig.sys->initTelephoneLine(true); // 10:00:30, inside
    EXPECT_EQ(levelOf(rig.root, 44), 1);

    // The force leaves the relay at its present level and only keeps later window edges from
    // changing it.
    rig.sys->forceModemLine(true);
    EXPECT_EQ(levelOf(rig.root, 44), 1);
    LogCapture log;
    rig.clock.set(at(17, 0, 0)); // the window's end
    rig.sys->tickerTask();
    EXPECT_EQ(levelOf(rig.root, 44), 1);
    EXPECT_TRUE(stderrContains(log, QStringLiteral("モデム着信中")));

    // Ending the modem line switches to fax but keeps the force.
    XSystem::endModemLine();
    // The relay drops at once, without a tick.
    EXPECT_EQ(levelOf(rig.root, 44), 0);
    EXPECT_TRUE(stderrContains(log, QStringLiteral("回線OFF")));
    rig.clock.set(QDateTime(QDate(2025, 1, 8), QTime(9, 0, 0))); // the window's start
    rig.sys->tickerTask();
    EXPECT_EQ(levelOf(rig.root, 44), 0);

    // Lifting the force does not touch the relay either. The clock still stands at 09:00:00, so
    // the next tick meets the start edge again and switches on; the tick that the force held back
    // did not use the edge up.
    rig.sys->forceModemLine(false);
    EXPECT_EQ(levelOf(rig.root, 44), 0);
    rig.sys->tickerTask();
    EXPECT_EQ(levelOf(rig.root, 44), 1);
}

TEST(XSystemGpio, ReloadingTheSettingsEndsAForce)
{
    struct Case {
        const char* name;
        bool readable;
        int relay; // after the reload and a tick at the window start
    } cases[] = {{"settings read", true, 1}, {"settings unreadable", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.window(540, 1020, 1);
        // The force is set before the settings are loaded, so the call to initTelephoneLine()
        // below is what may end it.
        rig.sys->forceModemLine(true);
        if (!c.readable)
            dropSettingRow(QStringLiteral("回線切替機能"));
        // 08:00:30 is outside the window, so both cases leave the load with the relay at 0, one by
        // the window and one by the failed read.
        rig.clock.set(at(8, 0, 30));
        rig.sys->initTelephoneLine(true);
        EXPECT_EQ(levelOf(rig.root, 44), 0);

        LogCapture log;
        setLevel(rig.root, 44, 0);
        rig.clock.set(at(9, 0, 0));
        rig.sys->tickerTask();
        // With the force gone, the start edge sets the relay to 1. After a failed read it stays at
        // 0.
        EXPECT_EQ(levelOf(rig.root, 44), c.relay);
        // An unreadable reload leaves the force in place.
        EXPECT_EQ(stderrContains(log, QStringLiteral("モデム着信中")), !c.readable);
    }
}

TEST(XSystemGpio, UnconfiguredFunctionLeavesTheRelayAtTheMinuteTick)
{
    Rig rig;
    // The relay starts at 1 so that a wrong switch to 0 would show.
    setLevel(rig.root, 44, 1);
    rig.clock.set(at(0, 0, 0)); // window 0 to 0 before any configuration
    rig.sys->tickerTask();
    EXPECT_EQ(levelOf(rig.root, 44), 1);
    // The empty call list also rules out a write that merely repeats the present level.
    EXPECT_TRUE(rig.root.calls().isEmpty());
}

} // namespace
