/*
 * Drives a timer's tick by hand on a settable clock and checks which deadlines fire, in what
 * order, and what each is armed to afterwards. A test places the clock with startAt, arms
 * deadlines directly or derives them from setting rows, and then steps the clock in ticks that are
 * usually 300 ms apart. Results are read from a recorder or signal spy, from log lines, from the
 * calls made to external programs and from the deadlines themselves. The recorder has to be
 * attached before the tick under test, since it only sees what is emitted after that. The clock,
 * the log and the setting rows outlive a timer object, so tests that loop over cases replace the
 * timer and reset what they count.
 */
#include "BackgroundPrograms.h"
#include "DB.h"
#include "DBBento.h"
#include "SchedulerTestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <cstdint>

namespace
{

using D = MyTimer::Deadline;

// Arms every deadline to the same instant, so the sequence of events can only come from the order
// in which the tick handles them. The time synchronisation emits nothing the recorder sees, so the
// log is checked for it instead.
TEST_F(SchedulerTest, TickFiresDueDeadlinesInTheirFixedOrder)
{
    setSettingRow("NTPサーバーを使用", 1);
    setSettingRow("NTPサーバーの同期時刻", 12 * 60);
    const QDateTime t = today(12, 0);
    startAt(t.addMSecs(-300));
    for (int d = 0; d < MyTimer::DeadlineCount; ++d)
        timer->arm(D(d), t);
    // The close signal carries the day of the window as well as the page, so each window needs its
    // date before the tick. Windows count from 1 here, while the emitted page counts from 0:
    // window 1 appears as BentoClose(0,...).
    for (int n = 1; n <= 4; ++n)
        timer->setBentoCloseDate(n, today(0, 0));
    Recorder rec(timer.get(), &root);

    tickAt(t);

    // The update flags are all false here because every partner deadline lies in the same second.
    // Both reboot deadlines emit the same signal, hence the two equal entries at the end.
    const QStringList expected = {
        "UraMenu",
        "HvxLock",
        "run:hvx_backlight off",
        "ClockModori",
        "DaiichiModori(false)",
        "CardValidTime(false)",
        "TouchYusen",
        "FukusuKubun",
        "ShukinMukou(true)",
        "ShukinMukou(false)",
        "ShukinMode(true,false)",
        "ShukinMode(false,false)",
        "TaikinMode(true)",
        "TaikinMode(false)",
        "DataRequest(false)",
        "BentoClose(0,03-10 00:00:00)",
        "BentoClose(1,03-10 00:00:00)",
        "BentoClose(2,03-10 00:00:00)",
        "BentoClose(3,03-10 00:00:00)",
        "Reboot",
        "Reboot",
    };
    EXPECT_EQ(rec.events, expected);
    EXPECT_EQ(logLinesWith("SNTP同期！！"), 1);
    EXPECT_EQ(logLinesWith("NTP同期 不可（ALL 0）"), 1); // asked, with no server set

    // One-shots are disarmed, daily ones move on by a day, the time
    // synchronisation is armed anew for tomorrow.
    struct After {
        D which;
        QDateTime expected;
    } after[] = {
        {MyTimer::UraMenu, QDateTime()},
        {MyTimer::HvxLock, QDateTime()},
        {MyTimer::BacklightOff, QDateTime()},
        {MyTimer::ClockModori, QDateTime()},
        {MyTimer::DaiichiModori, QDateTime()},
        {MyTimer::CardValidTime, QDateTime()},
        {MyTimer::TouchYusen, QDateTime()},
        {MyTimer::FukusuKubun, QDateTime()},
        {MyTimer::ShukinMukouStart, t.addDays(1)},
        {MyTimer::ShukinMukouEnd, t.addDays(1)},
        {MyTimer::ShukinModeStart, t.addDays(1)},
        {MyTimer::ShukinModeEnd, t.addDays(1)},
        {MyTimer::TaikinModeStart, t.addDays(1)},
        {MyTimer::TaikinModeEnd, t.addDays(1)},
        {MyTimer::DataRequest, QDateTime()},
        {MyTimer::BentoClose1, t.addDays(1)},
        {MyTimer::BentoClose2, t.addDays(1)},
        {MyTimer::BentoClose3, t.addDays(1)},
        {MyTimer::BentoClose4, t.addDays(1)},
        {MyTimer::SntpSync, tomorrow(12, 0)},
        {MyTimer::Reboot, QDateTime()},
        {MyTimer::Reboot2, QDateTime()},
    };
    // An invalid time in the table only means "disarmed". Such rows go through isArmed, so the
    // test does not depend on which value the timer stores for a disarmed deadline.
    for (const After& a : after) {
        SCOPED_TRACE(a.which);
        if (a.expected.isValid())
            EXPECT_EQ(timer->deadline(a.which), a.expected);
        else
            EXPECT_FALSE(MyTimer::isArmed(timer->deadline(a.which)));
    }
    // The stored day has to move together with the close deadline; otherwise tomorrow's signal
    // would name today's window.
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(timer->bentoCloseDate(n), tomorrow(0, 0));
    EXPECT_EQ(backlightLine(), 0);

    // At 12:00:00.300 the clock is still in the second that was just handled. A deadline that had
    // not been disarmed or moved on would fire a second time here.
    rec.events.clear();
    tickAfter(300);
    EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(' ').toStdString();
}

// The update flag tells the clock screen that a related signal follows in the
// same tick: it is false exactly when the partner deadline lies in the same second.
TEST_F(SchedulerTest, UpdateFlagIsFalseOnlyWhenThePartnerIsInTheSameSecond)
{
    struct Pair {
        const char* name;
        D fired;
        D partner;
    };
    // In each pair the fired deadline comes before its partner in the tick's fixed order. That is
    // why the first recorded event is the one to examine, even when both are due in the same tick.
    const Pair pairs[] = {
        {"first page and touch priority", MyTimer::DaiichiModori, MyTimer::TouchYusen},
        {"card validity and touch priority", MyTimer::CardValidTime, MyTimer::TouchYusen},
        {"clock-in mode start and clock-out mode end", MyTimer::ShukinModeStart,
            MyTimer::TaikinModeEnd},
        {"clock-in mode end and clock-out mode start", MyTimer::ShukinModeEnd,
            MyTimer::TaikinModeStart},
    };
    struct Offset {
        const char* name;
        qint64 partnerMs; // partner relative to the fired deadline; INT64_MIN = disarmed
        bool update;
    };
    const Offset offsets[] = {
        {"same instant", 0, false},
        {"later in the same second", 700, false},
        {"next second", 1000, true},
        {"previous second", -1000, true},
        {"partner disarmed", INT64_MIN, true},
    };
    // The 200 ms fraction makes the offsets tell a shared second from mere closeness: 700 ms later
    // is 12:00:05.900, still the same second, while 1000 ms later is 12:00:06.200, the next one. A
    // partner 700 ms ahead is not yet due in this tick, but the flag must already be false.
    const QDateTime t = today(12, 0, 5, 200);
    for (const Pair& p : pairs) {
        for (const Offset& o : offsets) {
            SCOPED_TRACE(std::string(p.name) + ", " + o.name);
            // A fresh timer for each combination keeps deadlines left by the previous one, such as
            // a partner that never came due, out of this tick.
            timer = std::make_unique<ProbeTimer>();
            startAt(t.addMSecs(-300));
            timer->arm(p.fired, t);
            timer->arm(p.partner,
                o.partnerMs == INT64_MIN ? QDateTime::fromSecsSinceEpoch(0)
                                         : t.addMSecs(o.partnerMs));
            Recorder rec(timer.get());
            tickAt(t);
            ASSERT_FALSE(rec.events.isEmpty());
            // The update flag is the last argument in the recorded text, whether the signal has
            // one argument or two, so comparing the ending works for all pairs.
            const QString first = rec.events.first();
            const QString flag = o.update ? QStringLiteral("true") : QStringLiteral("false");
            EXPECT_TRUE(first.endsWith(flag + QLatin1Char(')')))
                << first.toStdString() << " expected update " << flag.toStdString();
        }
    }
}

// A daily deadline moves on by exactly one day per firing and does not skip to the next future
// time. Armed for 8:00 three days ago, it fires on four ticks in a row and then rests at 8:00
// tomorrow, so the fifth tick changes nothing and the count stays at 4.
TEST_F(SchedulerTest, DailyDeadlineLongPastCatchesUpOneDayPerTick)
{
    const QDateTime now = today(12, 0, 0, 100);
    startAt(now.addMSecs(-300));
    timer->arm(MyTimer::TaikinModeStart, today(8, 0).addDays(-3));
    QSignalSpy spy(timer.get(), &MyTimer::timeoutTaikinMode);

    const QDateTime expectedAfter[] = {today(8, 0).addDays(-2), today(8, 0).addDays(-1),
        today(8, 0), tomorrow(8, 0), tomorrow(8, 0)};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        tickAt(now.addMSecs(300 * i));
        EXPECT_EQ(timer->deadline(MyTimer::TaikinModeStart), expectedAfter[i]);
    }
    EXPECT_EQ(spy.count(), 4);
}

// Checks both sides of the limit: a gap of exactly 10 s is an ordinary tick, anything larger in
// either direction stops all firing for 21 ticks. Only the 22nd tick, if the gap is still too
// large, derives the daily deadlines from the settings again.
TEST_F(SchedulerTest, JumpOfMoreThanTenSecondsPausesTwentyOneTicksAndResynchronises)
{
    struct Case {
        const char* name;
        qint64 jumpMs;
        bool pauses;
    } cases[] = {
        {"forward exactly 10 s", 10000, false},
        {"back exactly 10 s", -10000, false},
        {"forward 11 s", 11000, true},
        // Going back, the ticks of the pause themselves close the gap: 20 s
        // still lies more than 10 s behind after the 21 ticks.
        {"back 20 s", -20000, true},
        {"forward an hour", 3600 * 1000, true},
        {"back a day", -86400 * 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSettingRows();
        setSettingRow("出勤モード(開始)", 6 * 60);
        setSettingRow("バックライト点灯時間", 5);
        timer = std::make_unique<ProbeTimer>();
        const QDateTime t = today(12, 0, 0, 100);
        startAt(t);
        // A one-shot long due, and a daily deadline at a time the settings do not give.
        timer->arm(MyTimer::UraMenu, t.addDays(-2));
        // Two days back keeps both deadlines overdue even in the case that moves the clock back a
        // day. The time of day, 12:00, differs from the 6:00 in the settings, so a deadline that
        // was derived anew can be told from one merely moved on by a day.
        timer->arm(MyTimer::ShukinModeStart, t.addDays(-2));
        // The screen starts dark so that switching it on during the resynchronisation shows up as
        // a program call. Calls and log are emptied because both are counted per case.
        setBacklightLine(0);
        root.clearCalls();
        log.clear();
        Recorder rec(timer.get());

        // The clock jumps without a tick, and the direct tickerTask call is then the first tick to
        // see the gap. With the 20 ticks of the loop that makes 21. For the 20 s backward jump the
        // 22nd tick comes 6.3 s later, so the gap is still 13.7 s.
        HxClock::advanceMs(c.jumpMs);
        if (!c.pauses) {
            timer->tickerTask();
            // Only membership is checked, because the overdue daily deadline fires in this same
            // tick as well.
            EXPECT_TRUE(rec.events.contains("UraMenu"));
            EXPECT_EQ(logLinesWith("タイマー復帰？"), 0);
            continue;
        }
        timer->tickerTask();
        for (int i = 2; i <= 21; ++i)
            tickAfter(300);
        EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(' ').toStdString();
        EXPECT_EQ(logLinesWith("タイマー復帰？"), 0);

        tickAfter(300); // the 22nd: derive anew, fire nothing
        EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(' ').toStdString();
        EXPECT_EQ(logLinesWith("タイマー復帰？"), 1);
        const QDateTime now = HxClock::now();
        const QDateTime sixToday(now.date(), QTime(6, 0));
        // The overdue mode start was replaced, not fired: the new time is the next 6:00 after the
        // clock as it now stands, whichever day the jump led to.
        EXPECT_EQ(timer->deadline(MyTimer::ShukinModeStart),
            now >= sixToday ? sixToday.addDays(1) : sixToday);
        EXPECT_TRUE(MyTimer::isArmed(timer->deadline(MyTimer::HvxLock)));
        // The backlight comes on, with no off-time running.
        EXPECT_EQ(root.calls(), QStringList{"hvx_backlight on"});
        EXPECT_FALSE(MyTimer::isArmed(timer->deadline(MyTimer::BacklightOff)));

        tickAfter(300); // one-shots keep their times and fire now
        EXPECT_EQ(rec.events, QStringList{"UraMenu"});
    }
}

// The gap is measured from the last tick that was handled, not from the previous paused one. The
// paused ticks run up to 66.3 s after t, yet a tick at t + 5 s counts as normal because the last
// handled time is still t.
TEST_F(SchedulerTest, ClockSetBackDuringThePauseResumesWithoutResynchronising)
{
    const QDateTime t = today(12, 0, 0, 100);
    startAt(t);
    Recorder rec(timer.get());

    HxClock::set(t.addSecs(60));
    for (int i = 1; i <= 21; ++i)
        tickAfter(300);
    timer->arm(MyTimer::UraMenu, t);
    tickAt(t.addSecs(5)); // within 10 s of the last handled tick
    EXPECT_EQ(rec.events, QStringList{"UraMenu"});
    EXPECT_EQ(logLinesWith("タイマー復帰？"), 0);

    // The count starts again: a new jump waits its full 21 ticks.
    HxClock::set(t.addSecs(120));
    // If the 21 ticks counted earlier were kept, the resynchronisation would come on the first of
    // these ticks instead of the 22nd.
    for (int i = 1; i <= 21; ++i)
        tickAfter(300);
    EXPECT_EQ(logLinesWith("タイマー復帰？"), 0);
    tickAfter(300);
    EXPECT_EQ(logLinesWith("タイマー復帰？"), 1);
}

TEST_F(SchedulerTest, NothingFiresWhileLocked)
{
    const QDateTime t = today(12, 0, 0, 100);
    startAt(t);
    timer->arm(MyTimer::UraMenu, t);
    timer->arm(MyTimer::Reboot, t);
    timer->arm(MyTimer::BacklightOff, t);
    Recorder rec(timer.get(), &root);
    // The counter is read as a difference because it may already hold ticks from before. 30 s in
    // steps of 300 ms are 100 ticks.
    const int heartbeat = selftick.load();

    timer->lock();
    runUntil(t.addSecs(30));
    EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(' ').toStdString();
    EXPECT_TRUE(root.calls().isEmpty());
    EXPECT_EQ(backlightLine(), 1);
    EXPECT_EQ(selftick.load() - heartbeat, 100); // the heartbeat goes on regardless

    timer->unlock();
    tickAfter(300); // time spent locked is no clock jump
    // Deadlines that came due under the lock are kept, not dropped, and all fire in the first tick
    // after the release, in the usual order. The time of the last tick must be kept up while
    // locked, or these 30 s would look like a jump and start the pause.
    EXPECT_EQ(rec.events, (QStringList{"UraMenu", "run:hvx_backlight off", "Reboot"}));
    EXPECT_EQ(logLinesWith("タイマー復帰？"), 0);
}

// The lock holds back firing but not the jump handling: the 22 ticks still lead to one
// resynchronisation, and the owner's hold survives it.
TEST_F(SchedulerTest, JumpWhileLockedIsHandledAndLeavesTheLock)
{
    const QDateTime t = today(12, 0, 0, 100);
    startAt(t);
    timer->lock();
    HxClock::set(t.addSecs(3600));
    for (int i = 1; i <= 22; ++i)
        tickAfter(300);
    EXPECT_EQ(logLinesWith("タイマー復帰？"), 1);
    EXPECT_TRUE(timer->isLocked());
}

// A hold whose owner never lets go ends by itself, so the terminal still returns
// to the clock screen, sends its stamps and reboots.
TEST_F(SchedulerTest, HoldEndsByItselfAfterItsLimit)
{
    struct Case {
        const char* name;
        qint64 renewAfterMs; // a second lock() this long after the first; 0 = none
        qint64 releasedAfterMs;
    } cases[] = {
        {"never released", 0, MyTimer::LockLimitMs},
        {"renewed by a new placement", 30000, 30000 + MyTimer::LockLimitMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timer = std::make_unique<ProbeTimer>();
        const QDateTime t = today(12, 0);
        startAt(t);
        timer->arm(MyTimer::ClockModori, t);
        Recorder rec(timer.get());
        log.clear();

        timer->lock();
        if (c.renewAfterMs) {
            runUntil(t.addMSecs(c.renewAfterMs));
            timer->lock();
        }
        // One tick before the limit the hold must still be in force. The next tick both ends it
        // and fires the waiting deadline, so no extra tick is lost in between.
        runUntil(t.addMSecs(c.releasedAfterMs - 300));
        EXPECT_TRUE(rec.events.isEmpty());
        EXPECT_TRUE(timer->isLocked());

        tickAfter(300);
        EXPECT_EQ(rec.events, QStringList{"ClockModori"});
        EXPECT_FALSE(timer->isLocked());
        EXPECT_EQ(logLinesWith("上限超過"), 1);
    }
}

// This hold concerns the return to the clock screen and is separate from the general lock. With 2
// minutes set, the deadline passes at 120 s without firing; the release at 150 s starts a full new
// 120 s, so the signal comes at 270 s and not at once.
TEST_F(SchedulerTest, HeldReturnToClockScreenWaitsAndRestartsFromTheRelease)
{
    setSettingRow("時計画面に戻る時間", 2);
    const QDateTime t = today(12, 0);
    startAt(t);
    timer->setClockModori();
    timer->lockClockModori();
    Recorder rec(timer.get());

    runUntil(t.addSecs(150));
    EXPECT_TRUE(rec.events.isEmpty());

    timer->unlockClockModori();
    EXPECT_EQ(timer->deadline(MyTimer::ClockModori), HxClock::now().addSecs(120));
    runUntil(t.addSecs(150 + 119));
    EXPECT_TRUE(rec.events.isEmpty());
    runUntil(t.addSecs(150 + 120));
    EXPECT_EQ(rec.events, QStringList{"ClockModori"});
}

TEST_F(SchedulerTest, BentoCloseComesOneMinuteAfterTheWindowWithItsDay)
{
    // The end setting names the last minute in which the window is still open, so 13:00 stays open
    // through 13:00:59 and the close falls at 13:01:00. The signal names window 2 as page 1.
    setSettingRow("弁当受付時間帯2(終了)", 13 * 60); // last minute of window 2: 13:00
    startAt(today(12, 59));
    timer->setBentoClose();
    EXPECT_EQ(timer->deadline(MyTimer::BentoClose2), today(13, 1));
    EXPECT_EQ(timer->bentoCloseDate(2), today(0, 0));
    QSignalSpy spy(timer.get(), &MyTimer::timeoutBentoClose);

    runUntil(today(13, 0, 59, 700));
    EXPECT_EQ(spy.count(), 0);
    tickAt(today(13, 1));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(0).at(1).toDateTime(), today(0, 0));
    EXPECT_EQ(timer->deadline(MyTimer::BentoClose2), tomorrow(13, 1));
    EXPECT_EQ(timer->bentoCloseDate(2), tomorrow(0, 0));
}

TEST_F(SchedulerTest, TimeSynchronisationStartsAtItsTimeAndWaitsForTomorrow)
{
    setSettingRow("NTPサーバーを使用", 1);
    setSettingRow("NTPサーバーの同期時刻", 3 * 60);
    const int address[] = {10, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        setSettingRow(QByteArray("NTPサーバー" + QByteArray::number(i)).constData(), address[i]);
    startAt(today(2, 59, 59, 400));
    timer->setSntpSync();
    EXPECT_EQ(timer->deadline(MyTimer::SntpSync), today(3, 0));

    // The program runs in the background: whether a tick started it shows at
    // once, its record comes later.
    EXPECT_FALSE(startsABackgroundProgram([&] { tickAfter(300); }));
    EXPECT_TRUE(startsABackgroundProgram([&] { tickAfter(300); }));
    // The program runs in real time, not on the settable clock, so the test has to wait for its
    // record with a generous limit.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(root.path("/sim/hvx_sync_ntp.args")); }, 30000));
    // The length of 9 takes in the zero byte that ends the literal: the address has eight
    // characters, and the recorded argument is followed by a zero.
    EXPECT_EQ(root.readFile("/sim/hvx_sync_ntp.args"), QByteArray("10.0.0.1", 9));
    EXPECT_EQ(timer->deadline(MyTimer::SntpSync), tomorrow(3, 0));
}

// The return value of setBacklight tells the caller whether the touch should only wake the screen
// (true) or be acted on (false). In both cases the off time starts again from now; with 1 minute
// set, that is 60 s ahead.
TEST_F(SchedulerTest, BacklightGoesOffAfterItsTimeAndATouchLightsIt)
{
    setSettingRow("バックライト点灯時間", 1);
    const QDateTime t = today(12, 0);
    startAt(t);
    EXPECT_FALSE(timer->setBacklight()); // lit already: the touch counts
    EXPECT_TRUE(root.calls().isEmpty());
    EXPECT_EQ(timer->deadline(MyTimer::BacklightOff), t.addSecs(60));

    runUntil(t.addMSecs(59700));
    EXPECT_TRUE(root.calls().isEmpty());
    tickAt(t.addSecs(60));
    EXPECT_EQ(root.calls(), QStringList{"hvx_backlight off"});
    EXPECT_EQ(backlightLine(), 0);
    EXPECT_FALSE(MyTimer::isArmed(timer->deadline(MyTimer::BacklightOff)));
    EXPECT_FALSE(MyTimer::isArmed(timer->backlightLitAt()));

    EXPECT_TRUE(timer->setBacklight()); // dark: the touch only wakes the screen
    EXPECT_EQ(root.calls(), (QStringList{"hvx_backlight off", "hvx_backlight on"}));
    EXPECT_EQ(backlightLine(), 1);
    EXPECT_EQ(timer->deadline(MyTimer::BacklightOff), HxClock::now().addSecs(60));
}

} // namespace

namespace
{

// After a jump over a window's end, the close signal's moment has been skipped, so the
// resynchronisation itself has to close the orders. The clock goes from 10:30 to 11:30, past the
// end of window 1 at 11:00.
TEST_F(SchedulerTest, ResynchronisationClosesTheLunchBoxWindowsTheJumpPassed)
{
    clearSettingRows();
    setSettingRow("弁当締切前データ送信", 0);
    for (int w = 1; w <= 4; ++w) {
        setSettingRow(QStringLiteral("弁当受付時間帯%1(開始)").arg(w).toUtf8().constData(), -1);
        setSettingRow(QStringLiteral("弁当受付時間帯%1(終了)").arg(w).toUtf8().constData(), -1);
    }
    setSettingRow("弁当受付時間帯1(開始)", 10 * 60);
    setSettingRow("弁当受付時間帯1(終了)", 11 * 60);
    timer = std::make_unique<ProbeTimer>();
    const QDateTime t = today(10, 30);
    startAt(t);
    const int date = int(t.date().startOfDay().toSecsSinceEpoch());
    ASSERT_TRUE(DBBento::setOrder(
        QStringLiteral("2001"), date, uint(date + 3600), 0, 1, 7, 501, false, false, false));
    auto closeTime = [&] {
        // Starts at -1 so that a query which delivers nothing is not mistaken for 0, the value of
        // an order that is still open.
        int close = -1;
        EXPECT_TRUE(DB::getInstance()->execQuery(QStringLiteral("../DB/bento.db"),
            QStringLiteral("SELECT timestamp_close FROM [order] WHERE user_id = 7"), {}, &close));
        return close;
    };

    HxClock::advanceMs(3600 * 1000); // the clock is set past the window's end
    timer->tickerTask();
    for (int i = 2; i <= 21; ++i)
        tickAfter(300);
    EXPECT_EQ(closeTime(), 0) << "nothing happens while the scheduler waits";
    tickAfter(300);
    // The order gets the window's end, 11:00, as its close time, not the 11:30 at which the
    // resynchronisation ran, nor the 11:01 at which the signal would have come.
    EXPECT_EQ(closeTime(), date + 11 * 60 * 60);
}

} // namespace
