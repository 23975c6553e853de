/*
 * Checks how MyTimer turns settings, operating mode and current time into deadlines, and when
 * those deadlines fire. A case usually writes its settings rows, creates a new ProbeTimer, sets
 * the simulated clock with startAt, calls a setter and then reads the deadline back. A deadline is
 * either a point in time or disarmed, and the tests often arm one beforehand to show that the
 * setter replaces or clears it. Where firing matters, the clock is moved on by runUntil or
 * tickAfter and the signals are counted.
 */
#include "SchedulerTestSupport.h"

#include <QSignalSpy>
#include <functional>

namespace
{

using D = MyTimer::Deadline;

// One settings row. A row that is left out of a case's list is missing, which is not the same as a
// row holding 0 or -1.
struct Setting {
    const char* jname;
    int value;
};

// Expected deadline: an offset from now in seconds, or disarmed.
struct Expect {
    // With armed false the offset is ignored. An offset of 0 with armed true is a real deadline
    // that is due at once.
    D which;
    qint64 offsetSecs;
    bool armed;
};

TEST_F(SchedulerTest, ShortTimeLimitsAreArmedFromNowAndTheirSettings)
{
    struct Case {
        const char* name;
        QList<Setting> settings;
        std::function<void(MyTimer*)> arm;
        Expect expect;
    };
    // Reads the stored seconds into the timer. It stands before the setter in the cases that use
    // it, and the comma operator guarantees that order. The clock-screen cases do without it and
    // still follow their row.
    const auto loadAll = [](MyTimer* t) {
        t->loadTouchYusen();
        t->loadDaiichiModori();
        t->loadFukusuKubun();
    };
    // Zero has two meanings here. For the clock screen and the first page it means no return, so
    // nothing is armed. For touch priority and multi-category choice it is a period of no length,
    // so the deadline equals the current time. Multi-category choice switched off gives that same
    // zero, whatever its seconds row says: 30 is stored and 0 is expected. The clock-screen row
    // counts minutes, so 3 gives 180 seconds.
    const QList<Case> cases = {
        {"hidden menu step", {}, [](MyTimer* t) { t->setUraMenu(); }, {MyTimer::UraMenu, 8, true}},
        {"transfer lock poll", {}, [](MyTimer* t) { t->setHvxLock(); },
            {MyTimer::HvxLock, 5, true}},
        {"return to clock screen after 3 min", {{"時計画面に戻る時間", 3}},
            [](MyTimer* t) { t->setClockModori(); }, {MyTimer::ClockModori, 180, true}},
        {"return to clock screen 0: none", {{"時計画面に戻る時間", 0}},
            [](MyTimer* t) { t->setClockModori(); }, {MyTimer::ClockModori, 0, false}},
        {"return to clock screen missing: none", {}, [](MyTimer* t) { t->setClockModori(); },
            {MyTimer::ClockModori, 0, false}},
        {"touch priority 15 s", {{"タッチ選択優先秒数", 15}},
            [&](MyTimer* t) { loadAll(t), t->setTouchYusen(); }, {MyTimer::TouchYusen, 15, true}},
        {"touch priority 0 s fires at once", {{"タッチ選択優先秒数", 0}},
            [&](MyTimer* t) { loadAll(t), t->setTouchYusen(); }, {MyTimer::TouchYusen, 0, true}},
        {"touch priority missing counts as 0", {},
            [&](MyTimer* t) { loadAll(t), t->setTouchYusen(); }, {MyTimer::TouchYusen, 0, true}},
        {"first page 20 s", {{"第1画面に戻る秒数", 20}},
            [&](MyTimer* t) { loadAll(t), t->setDaiichiModori(); },
            {MyTimer::DaiichiModori, 20, true}},
        {"first page 0 s: none", {{"第1画面に戻る秒数", 0}},
            [&](MyTimer* t) { loadAll(t), t->setDaiichiModori(); },
            {MyTimer::DaiichiModori, 0, false}},
        {"multi-category on, 30 s", {{"複数区分選択", 1}, {"複数区分選択有効秒数", 30}},
            [&](MyTimer* t) { loadAll(t), t->setFukusuKubun(); }, {MyTimer::FukusuKubun, 30, true}},
        {"multi-category off ignores its seconds",
            {{"複数区分選択", 0}, {"複数区分選択有効秒数", 30}},
            [&](MyTimer* t) { loadAll(t), t->setFukusuKubun(); }, {MyTimer::FukusuKubun, 0, true}},
        {"card validity takes the touch-priority seconds", {{"タッチ選択優先秒数", 7}},
            [&](MyTimer* t) { loadAll(t), t->setCardVlidTime(); },
            {MyTimer::CardValidTime, 7, true}},
    };
    // The 250 ms show that these limits run from the exact moment of the call; a deadline rounded
    // to the full second would not match.
    const QDateTime now = today(10, 0, 0, 250);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSettingRows();
        for (const Setting& s : c.settings)
            setSettingRow(s.jname, s.value);
        // A new timer for each case, so neither deadlines nor loaded seconds carry over from the
        // one before.
        timer = std::make_unique<ProbeTimer>();
        startAt(now);
        c.arm(timer.get());
        const QDateTime got = timer->deadline(c.expect.which);
        if (c.expect.armed)
            EXPECT_EQ(got, now.addSecs(c.expect.offsetSecs));
        else
            EXPECT_FALSE(MyTimer::isArmed(got));
    }
}

TEST_F(SchedulerTest, DailyBandsAreArmedAtTheNextOccurrenceOfTheirMinute)
{
    struct Case {
        const char* name;
        const char* jname;
        // Minutes since midnight: 600 is 10:00 and 1439 is 23:59. A value of -1 is a stored
        // "unset"; both that and a missing row leave the deadline disarmed.
        int value; // INT_MIN = row missing
        D which;
        QDateTime expected; // invalid = disarmed
    };
    // Thirty seconds into the minute 600, so a band at 600 has already begun and moves to
    // tomorrow, while 601 is still ahead today.
    const QDateTime now = today(10, 0, 30);
    const Case cases[] = {
        {"minute already begun goes to tomorrow", "出勤モード(開始)", 600, MyTimer::ShukinModeStart,
            tomorrow(10, 0)},
        {"next minute is today", "出勤モード(終了)", 601, MyTimer::ShukinModeEnd, today(10, 1)},
        {"earlier minute is tomorrow", "退勤モード(開始)", 9 * 60, MyTimer::TaikinModeStart,
            tomorrow(9, 0)},
        {"midnight", "退勤モード(終了)", 0, MyTimer::TaikinModeEnd, tomorrow(0, 0)},
        {"last minute of the day", "出勤無効時間帯(開始)", 1439, MyTimer::ShukinMukouStart,
            today(23, 59)},
        {"unset", "出勤無効時間帯(終了)", -1, MyTimer::ShukinMukouEnd, QDateTime()},
        {"row missing", "出勤無効時間帯(終了)", INT_MIN, MyTimer::ShukinMukouEnd, QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSettingRows();
        if (c.value != INT_MIN)
            setSettingRow(c.jname, c.value);
        timer = std::make_unique<ProbeTimer>();
        startAt(now);
        // Whatever was armed before is replaced.
        timer->arm(c.which, today(3, 0));
        // Both setters run in every pass, so a row of the table need not say which of them arms
        // its deadline.
        timer->setShukinMukou();
        timer->setKinmuMode();
        if (c.expected.isValid())
            EXPECT_EQ(timer->deadline(c.which), c.expected);
        else
            EXPECT_FALSE(MyTimer::isArmed(timer->deadline(c.which)));
    }
}

TEST_F(SchedulerTest, LunchBoxClosesAreArmedPerWindow)
{
    // The stored minute is the last one of the window, so the close comes a minute later: 660 is
    // 11:00 and closes at 11:01. At 10:00 the second window, ending at 9:00, has passed and closes
    // tomorrow at 9:01.
    setSettingRow("弁当受付時間帯1(終了)", 660);
    setSettingRow("弁当受付時間帯2(終了)", 9 * 60);
    setSettingRow("弁当受付時間帯3(終了)", -1);
    startAt(today(10, 0));
    // The fourth window has no settings row; arming it first shows that setBentoClose clears an
    // old deadline and does not just skip the window.
    timer->arm(MyTimer::BentoClose4, today(3, 0));
    timer->setBentoClose();

    struct Case {
        int n;
        QDateTime close; // invalid = disarmed
        // Midnight of the day the window belongs to, kept next to the deadline. It moves to
        // tomorrow together with the deadline and is unset when there is none.
        QDateTime date;
    } cases[] = {
        {1, today(11, 1), today(0, 0)}, {2, tomorrow(9, 1), tomorrow(0, 0)},
        {3, QDateTime(), QDateTime()}, {4, QDateTime(), QDateTime()}, // row missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Relies on BentoClose1 to BentoClose4 being consecutive enumerators: n = 3 gives
        // BentoClose1 + 2.
        const QDateTime close = timer->deadline(D(MyTimer::BentoClose1 + c.n - 1));
        if (c.close.isValid()) {
            EXPECT_EQ(close, c.close);
            EXPECT_EQ(timer->bentoCloseDate(c.n), c.date);
        } else {
            EXPECT_FALSE(MyTimer::isArmed(close));
            EXPECT_FALSE(MyTimer::isArmed(timer->bentoCloseDate(c.n)));
        }
    }
}

TEST_F(SchedulerTest, DataRequestIsArmedFromItsSettingsAndMode)
{
    struct Case {
        const char* name;
        XSystem::_xmode mode;
        QList<Setting> settings;
        QDateTime now;
        QDateTime expected;
        bool shotFlag;
    };
    // The start value is a number of seconds past the hour and the cycle repeats from there, so
    // 300 with 3600 means five past each hour. A point equal to the current time does not count:
    // at 10:30 with a ten-minute cycle the next one is 10:40. In Velto mode a point that is far
    // off gets a short request three minutes from now instead. At 10:50 the point 10:59 is nine
    // minutes away, which gives 10:53 and the shot flag; 10:52 is two minutes away and stays
    // regular.
    const QList<Case> cases = {
        {"start 300, hourly, after the start", XSystem::Cloud,
            {{"通信開始秒", 300}, {"通信周期", 3600}}, today(10, 7), today(11, 5), false},
        {"start 300, hourly, before the start", XSystem::Cloud,
            {{"通信開始秒", 300}, {"通信周期", 3600}}, today(10, 4), today(10, 5), false},
        {"rows missing: on the hour, hourly", XSystem::Cloud, {}, today(10, 30), today(11, 0),
            false},
        {"ten-minute cycle lands ahead, never behind", XSystem::Cloud,
            {{"通信開始秒", 0}, {"通信周期", 600}}, today(10, 30), today(10, 40), false},
        {"Velto request far off becomes a shot", XSystem::Velto,
            {{"通信開始秒", 3540}, {"通信周期", 3600}}, today(10, 50), today(10, 53), true},
        {"Velto request near stays regular", XSystem::Velto,
            {{"通信開始秒", 3120}, {"通信周期", 3600}}, today(10, 50), today(10, 52), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XSystem::setMode(c.mode);
        clearSettingRows();
        for (const Setting& s : c.settings)
            setSettingRow(s.jname, s.value);
        timer = std::make_unique<ProbeTimer>();
        startAt(c.now);
        timer->setDataRequest();
        EXPECT_EQ(timer->deadline(MyTimer::DataRequest), c.expected);
        EXPECT_EQ(timer->shotFlag(), c.shotFlag);

        // The signal's argument must carry the same flag as shotFlag() did after arming, because
        // the receiver learns the kind of request from it.
        QSignalSpy spy(timer.get(), &MyTimer::timeoutDataRequest);
        runUntil(c.expected);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toBool(), c.shotFlag);
    }
}

// The clock screen re-arms the request each time one ends. Over an hour the
// requests must follow the cycle: never two back to back, and in Velto mode a
// regular request at every point of the cycle with short ones in between.
TEST_F(SchedulerTest, RequestsFollowTheCycleWithoutFiringBackToBack)
{
    struct Request {
        QDateTime at;
        bool shot;
    };
    struct Case {
        const char* name;
        XSystem::_xmode mode;
        int startSec;
        int cycleSec;
        QList<QTime> regular; // the regular requests expected between 10:30 and 11:30
        QList<QTime> shots;
    };
    // Minutes counted from 10:00, so 40 to 90 gives 10:40, 10:50 and so on up to 11:30. The last
    // one is due exactly when the run ends and is still expected.
    QList<QTime> everyTen;
    for (int m = 40; m <= 90; m += 10)
        everyTen << QTime(10 + m / 60, m % 60);
    // Three short requests follow each regular point, at 3, 6 and 9 minutes: 10:33, 10:36 and
    // 10:39, then the regular one at 10:40. After the third the next point is a minute away, which
    // is too near for another short request.
    QList<QTime> veltoShots;
    for (int m = 30; m < 90; m += 10)
        for (int k = 3; k <= 9; k += 3)
            veltoShots << QTime(10 + (m + k) / 60, (m + k) % 60);
    const QList<Case> cases = {
        {"Cloud, ten-minute cycle", XSystem::Cloud, 0, 600, everyTen, {}},
        {"Cloud, hourly at five past", XSystem::Cloud, 300, 3600, {QTime(11, 5)}, {}},
        {"Velto, ten-minute cycle", XSystem::Velto, 0, 600, everyTen, veltoShots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XSystem::setMode(c.mode);
        clearSettingRows();
        setSettingRow("通信開始秒", c.startSec);
        setSettingRow("通信周期", c.cycleSec);
        timer = std::make_unique<ProbeTimer>();
        startAt(today(10, 30, 0, 100));
        QList<Request> requests;
        // Ties the connection to this pass. It is declared after requests and so destroyed before
        // it, which ends the connection before the list the callback writes to is gone; the timer
        // itself lives on into the next pass.
        QObject context;
        QObject::connect(timer.get(), &MyTimer::timeoutDataRequest, &context, [&](bool shot) {
            requests << Request{HxClock::now(), shot};
            // Re-arms from inside the signal, the tightest case: if the point that has just fired
            // were chosen again, the next request would follow at once.
            timer->setDataRequest();
        });
        timer->setDataRequest();
        runUntil(today(11, 30));

        QList<QTime> regular, shots;
        for (int i = 0; i < requests.size(); ++i) {
            const QTime at = requests[i].at.time();
            (requests[i].shot ? shots : regular) << QTime(at.hour(), at.minute(), at.second());
            if (i > 0) {
                // Sixty seconds is the smallest gap that occurs in the expected times, from the
                // short request at 10:39 to the regular one at 10:40.
                EXPECT_GE(requests[i - 1].at.secsTo(requests[i].at), 60)
                    << "back to back at " << at.toString().toStdString();
            }
        }
        EXPECT_EQ(regular, c.regular);
        EXPECT_EQ(shots, c.shots);
    }
}

// Velto mode puts short requests in front of a regular point. One that is
// still running when the point passes is followed by the regular request at
// once, not a cycle later; a request disarmed on purpose is not caught up.
TEST_F(SchedulerTest, AShortRequestRunningPastTheRegularPointIsFollowedByTheRegularOne)
{
    struct Case {
        const char* name;
        XSystem::_xmode mode;
        bool stopInBetween; // the deadline is disarmed before the re-arming
        QDateTime rearmedAt; // when the request that fired ended
        QDateTime expected;
        bool shotFlag;
    };
    // In Velto mode the first arming at 10:36:31 gives a short request at 10:39:31, ahead of the
    // point 10:40. If it ends at 10:41:05, the point has been passed over, so the regular request
    // is due at that very moment. If it ends at 10:39:50, the point is still ahead. After a
    // deliberate stop the passed point is forgotten and the normal rule applies: 10:50 is almost
    // nine minutes away, so a short request comes at 10:44:05.
    const QList<Case> cases = {
        {"ended after the point", XSystem::Velto, false, today(10, 41, 5), today(10, 41, 5),
            false},
        {"ended before the point", XSystem::Velto, false, today(10, 39, 50), today(10, 40),
            false},
        {"disarmed in between", XSystem::Velto, true, today(10, 41, 5), today(10, 44, 5), true},
        {"Cloud mode has no short requests", XSystem::Cloud, false, today(10, 41, 5),
            today(10, 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XSystem::setMode(c.mode);
        clearSettingRows();
        setSettingRow("通信開始秒", 0);
        setSettingRow("通信周期", 600);
        timer = std::make_unique<ProbeTimer>();
        startAt(today(10, 36, 31));
        timer->setDataRequest();
        QSignalSpy spy(timer.get(), &MyTimer::timeoutDataRequest);
        // Runs one second past the deadline, so the request has fired before the clock is moved
        // on.
        runUntil(timer->deadline(MyTimer::DataRequest).addSecs(1));
        ASSERT_EQ(spy.count(), 1);
        if (c.stopInBetween)
            timer->stopDataRequest();
        // Moves the clock but keeps the same timer object. A new one would know nothing of the
        // point that was passed, and the first case would then get a short request.
        startAt(c.rearmedAt);
        timer->setDataRequest();
        EXPECT_EQ(timer->deadline(MyTimer::DataRequest), c.expected);
        EXPECT_EQ(timer->shotFlag(), c.shotFlag);
    }
}

// The time is in minutes since midnight: 180 is 03:00, already past at 10:00 and so tomorrow,
// while 720 is noon today. The use setting is looked at before the time, so without it the log
// says that no synchronisation is needed, even though a time is stored. In use with a time of -1
// or no time row is logged as a time error instead.
TEST_F(SchedulerTest, TimeSynchronisationIsArmedDailyWhenInUse)
{
    struct Case {
        const char* name;
        QList<Setting> settings;
        QDateTime expected; // invalid = disarmed
        const char* logLine;
    };
    const QList<Case> cases = {
        {"in use at 03:00", {{"NTPサーバーを使用", 1}, {"NTPサーバーの同期時刻", 180}},
            tomorrow(3, 0), "SNTP->"},
        {"in use later today", {{"NTPサーバーを使用", 1}, {"NTPサーバーの同期時刻", 720}},
            today(12, 0), "SNTP->"},
        {"not in use", {{"NTPサーバーを使用", 0}, {"NTPサーバーの同期時刻", 180}}, QDateTime(),
            "SNTP同期不要"},
        {"use row missing", {{"NTPサーバーの同期時刻", 180}}, QDateTime(), "SNTP同期不要"},
        {"time unset", {{"NTPサーバーを使用", 1}, {"NTPサーバーの同期時刻", -1}}, QDateTime(),
            "SNTP時刻エラー"},
        {"time row missing", {{"NTPサーバーを使用", 1}}, QDateTime(), "SNTP時刻エラー"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSettingRows();
        for (const Setting& s : c.settings)
            setSettingRow(s.jname, s.value);
        timer = std::make_unique<ProbeTimer>();
        startAt(today(10, 0));
        // An old deadline at 11:00 must go in the cases that end disarmed, so switching the
        // function off also stops a synchronisation that was already planned.
        timer->arm(MyTimer::SntpSync, today(11, 0));
        // Cleared after the set-up, so the count of one covers just the lines of setSntpSync.
        log.clear();
        timer->setSntpSync();
        if (c.expected.isValid())
            EXPECT_EQ(timer->deadline(MyTimer::SntpSync), c.expected);
        else
            EXPECT_FALSE(MyTimer::isArmed(timer->deadline(MyTimer::SntpSync)));
        EXPECT_EQ(logLinesWith(QString::fromUtf8(c.logLine)), 1);
    }
}

TEST_F(SchedulerTest, BacklightSwitchesOnlyWhenItsStateChanges)
{
    struct Case {
        const char* name;
        int lineBefore;
        int minutes; // INT_MIN = row missing
        // The reload path needs a period that is already running, so these cases call two setters,
        // with 30 seconds between them.
        bool second; // setBacklight2 after a setBacklight 30 s earlier
        bool result;
        QStringList calls;
        qint64 offSecs; // off-deadline from now; -1 = none
    };
    // setBacklight returns true when it had to switch the light on and false when it was lit
    // already; setBacklight2 returns true in both of its cases, with or without a switch. Zero
    // minutes means always on, so no off-time is armed. In the reload case the light was lit at
    // 10:00:00 for two minutes and the reload comes at 10:00:30, which leaves 120 - 30 = 90
    // seconds.
    const Case cases[] = {
        {"lit, touch restarts the off-time", 1, 2, false, false, {}, 120},
        {"dark, touch lights it", 0, 2, false, true, {"hvx_backlight on"}, 120},
        {"always on, lit", 1, 0, false, false, {}, -1},
        {"always on, dark", 0, 0, false, true, {"hvx_backlight on"}, -1},
        {"setting missing counts as always on", 0, INT_MIN, false, true, {"hvx_backlight on"}, -1},
        // A reload keeps the running period: the off-time counts from when it was lit.
        {"reload during a period", 1, 2, true, true, {}, 90},
        {"reload with always on", 0, 0, true, true, {"hvx_backlight on"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSettingRows();
        if (c.minutes != INT_MIN)
            setSettingRow("バックライト点灯時間", c.minutes);
        timer = std::make_unique<ProbeTimer>();
        startAt(today(10, 0));
        if (c.second) {
            // The first call runs with two minutes; the case's own value is stored afterwards, as
            // if the setting had been changed during the period.
            setSettingRow("バックライト点灯時間", 2);
            timer->setBacklight();
            HxClock::advanceMs(30000);
            clearSettingRows();
            setSettingRow("バックライト点灯時間", c.minutes);
        }
        // Set after the preparing call, which may itself have switched the light on. The recorded
        // calls and the log are cleared for the same reason, so the checks see the second call
        // alone.
        setBacklightLine(c.lineBefore);
        root.clearCalls();
        log.clear();

        const bool result = c.second ? timer->setBacklight2() : timer->setBacklight();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(root.calls(), c.calls);
        // With no call the line must keep its old state; with one it must end up lit.
        EXPECT_EQ(backlightLine(), c.calls.isEmpty() ? c.lineBefore : 1);
        const QDateTime off = timer->deadline(MyTimer::BacklightOff);
        if (c.offSecs < 0)
            EXPECT_FALSE(MyTimer::isArmed(off));
        else
            EXPECT_EQ(off, HxClock::now().addSecs(c.offSecs));
        EXPECT_EQ(logLinesWith("バックライト点灯時間取得NG"), c.minutes == INT_MIN ? 1 : 0);
    }
}

TEST_F(SchedulerTest, StopBacklightLightsItAndLeavesNoOffTime)
{
    setSettingRow("バックライト点灯時間", 1);
    startAt(today(10, 0));
    timer->setBacklight();
    // Makes the line dark while the off-time is still armed, so stopBacklight has to switch. The
    // single recorded call also shows that setBacklight before it found the light on and started
    // nothing.
    setBacklightLine(0);
    timer->stopBacklight();
    EXPECT_EQ(root.calls(), QStringList{"hvx_backlight on"});
    EXPECT_FALSE(MyTimer::isArmed(timer->deadline(MyTimer::BacklightOff)));
    EXPECT_EQ(timer->backlightLitAt(), today(10, 0));
}

TEST_F(SchedulerTest, DailyRebootIsArmedAtTheTerminalsRebootTime)
{
    setSettingRow("リブート機能", 1);
    setSettingRow("リブート時間帯", 3 * 60);
    startAt(today(10, 0));
    timer->setReboot();
    // Read after arming; the deadline must use this same time. The setting of 180 minutes is
    // 03:00, so the result lies from 03:00 up to but not including 04:00, and at 10:00 that means
    // tomorrow.
    const QTime r = XSystem::rebootTime();
    // The terminal's own offset spreads reboots over the hour after the setting.
    EXPECT_GE(r, QTime(3, 0));
    EXPECT_LT(r, QTime(4, 0));
    EXPECT_EQ(timer->deadline(MyTimer::Reboot), QDateTime(day().addDays(1), r));

    QSignalSpy spy(timer.get(), &MyTimer::timeoutReboot);
    // Jumps to 600 ms before the reboot. The first tick is 300 ms early and must not fire, the
    // second lands exactly on the deadline and must, and the third shows that it does not fire
    // again.
    startAt(QDateTime(day().addDays(1), r).addMSecs(-600));
    tickAfter(300);
    EXPECT_EQ(spy.count(), 0);
    tickAfter(300);
    EXPECT_EQ(spy.count(), 1);
    tickAfter(300);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SchedulerTest, PostponedRebootComesOneToFiveMinutesLater)
{
    setSettingRow("リブート機能", 1);
    const QDateTime now = today(4, 0);
    startAt(now);
    // The delay may differ from call to call, so a range is checked, and repeated to make a value
    // outside it more likely to show. Both ends are allowed: 60 and 299 seconds.
    for (int i = 0; i < 50; ++i) {
        timer->setReboot2();
        const qint64 delay = now.secsTo(timer->deadline(MyTimer::Reboot2));
        EXPECT_GE(delay, 60);
        EXPECT_LE(delay, 299);
    }
}

// The function is on only for the value 1; 2 counts as off, just like 0 or a missing row.
TEST_F(SchedulerTest, RebootOffDisarmsBothReboots)
{
    struct Case {
        const char* name;
        int value; // INT_MIN = row missing
        bool postponed;
    } cases[] = {
        {"function 0", 0, false},
        {"function 2 is not on", 2, false},
        {"row missing", INT_MIN, false},
        {"function 2 when postponing", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearSettingRows();
        if (c.value != INT_MIN)
            setSettingRow("リブート機能", c.value);
        timer = std::make_unique<ProbeTimer>();
        startAt(today(10, 0));
        // Both deadlines are armed first, because either setter must clear both: setReboot also
        // drops a postponed reboot, and setReboot2 also drops the daily one.
        timer->arm(MyTimer::Reboot, today(11, 0));
        timer->arm(MyTimer::Reboot2, today(10, 2));
        log.clear();
        if (c.postponed)
            timer->setReboot2();
        else
            timer->setReboot();
        EXPECT_FALSE(MyTimer::isArmed(timer->deadline(MyTimer::Reboot)));
        EXPECT_FALSE(MyTimer::isArmed(timer->deadline(MyTimer::Reboot2)));
        EXPECT_EQ(logLinesWith("リブート不要"), 1);
    }
}

} // namespace
