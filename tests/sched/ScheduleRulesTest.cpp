/*
 * Checks the pure time arithmetic behind the schedule: the next daily occurrence, the next data
 * request and the close of a lunch-box window. Each function receives the current time as an
 * argument, so no clock, timer or setting is involved and a case is just a row of inputs and
 * expected results. The three data request tests share one row type; the others define their own.
 * Most rows sit on or next to a boundary, since whether "exactly now" counts as passed decides
 * between today and tomorrow.
 */
#include "ScheduleRules.h"
#include "XSystem.h"

#include <gtest/gtest.h>

namespace
{

const QDate kDay(2026, 3, 10);

QDateTime at(const QDate& day, int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(day, QTime(h, m, s, ms));
}

QDateTime today(int h, int m, int s = 0, int ms = 0)
{
    return at(kDay, h, m, s, ms);
}

QDateTime tomorrow(int h, int m, int s = 0)
{
    return at(kDay.addDays(1), h, m, s);
}

// The result is always later than now. At exactly 10:00:00.000 the minute 10:00 counts as begun
// and gives tomorrow, while one millisecond earlier still gives today.
TEST(ScheduleRules, NextOccurrenceOfAMinuteAlreadyBegunIsTomorrow)
{
    struct Case {
        const char* name;
        QDateTime now;
        int minute;
        QDateTime expected;
    } cases[] = {
        {"later today", today(10, 0), 11 * 60, today(11, 0)},
        {"one millisecond before", today(9, 59, 59, 999), 10 * 60, today(10, 0)},
        {"at its first second", today(10, 0), 10 * 60, tomorrow(10, 0)},
        {"seconds into the minute", today(10, 0, 30), 10 * 60, tomorrow(10, 0)},
        {"earlier today", today(18, 0), 9 * 60, tomorrow(9, 0)},
        {"midnight from late evening", today(23, 59, 30), 0, tomorrow(0, 0)},
        {"across a month end", at(QDate(2026, 1, 31), 23, 0), 1, at(QDate(2026, 2, 1), 0, 1)},
        {"across a year end", at(QDate(2025, 12, 31), 12, 0), 6 * 60, at(QDate(2026, 1, 1), 6, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function takes seconds since midnight, whereas the settings and this table use
        // minutes, hence the factor of 60.
        EXPECT_EQ(ScheduleRules::nextOccurrence(c.now, qint64(c.minute) * 60), c.expected);
    }
}

// startSec counts from the beginning of the current hour and cycleSec is the step from there.
// shotBefore is the flag before the call; whether it is kept, cleared or set depends on the mode.
struct RequestCase {
    const char* name;
    int mode;
    QDateTime now;
    int startSec;
    int cycleSec;
    bool shotBefore;
    QDateTime expected;
    bool expectedShot;
};

// The first candidate is the start second of the current hour; once it has been reached, a cycle
// is added. At 10:07 with start 300, 10:05 has passed, so the result is 11:05. The start is not
// reduced to the hour: 4000 s from 10:00 give 11:06:40. A cycle of 5400 s from 10:00 gives 11:30.
TEST(ScheduleRules, DataRequestFollowsTheStartSecondAndCycle)
{
    const RequestCase cases[] = {
        {"start 300 after its time", XSystem::Cloud, today(10, 7), 300, 3600, false, today(11, 5),
            false},
        {"start 300 before its time", XSystem::Cloud, today(10, 4), 300, 3600, false, today(10, 5),
            false},
        {"exactly at the start second", XSystem::Cloud, today(10, 5), 300, 3600, false,
            today(11, 5), false},
        {"within the start second", XSystem::Cloud, today(10, 5, 0, 400), 300, 3600, false,
            today(11, 5), false},
        {"cycle longer than an hour", XSystem::Cloud, today(10, 30), 0, 5400, false, today(11, 30),
            false},
        {"start beyond the hour", XSystem::Cloud, today(10, 30), 4000, 3600, false,
            today(11, 6, 40), false},
        {"last hour of the day", XSystem::Cloud, today(23, 50), 0, 3600, false, tomorrow(0, 0),
            false},
        {"Cloud clears a shot flag", XSystem::Cloud, today(10, 4), 300, 3600, true, today(10, 5),
            false},
        {"Basic keeps the flag as it was", XSystem::Basic, today(10, 4), 300, 3600, true,
            today(10, 5), true},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleRules::DataRequest r
            = ScheduleRules::dataRequest(c.now, c.startSec, c.cycleSec, c.mode, c.shotBefore);
        EXPECT_EQ(r.at, c.expected);
        EXPECT_EQ(r.shotFlag, c.expectedShot);
    }
}

// A cycle shorter than an hour: the next request lies on the cycle grid ahead of
// now, never in the past, so a request that has just ended is not due again at once.
TEST(ScheduleRules, ShortCycleNextRequestIsNeverInThePast)
{
    // Here one cycle may not be enough, so steps are taken until the result is ahead of now. With
    // start 300 and cycle 600 at 10:31, the grid is 10:05, 10:15, 10:25, 10:35, and 10:35 is
    // taken. A cycle of zero or less would never advance, so it is treated as 3600.
    const RequestCase cases[] = {
        {"half past with a ten-minute cycle", XSystem::Cloud, today(10, 30), 0, 600, false,
            today(10, 40), false},
        {"just after a grid point", XSystem::Cloud, today(10, 40, 0, 200), 0, 600, false,
            today(10, 50), false},
        {"start second within the grid", XSystem::Cloud, today(10, 31), 300, 600, false,
            today(10, 35), false},
        {"grid runs into the next hour", XSystem::Cloud, today(10, 55), 0, 600, false, today(11, 0),
            false},
        {"one-second cycle", XSystem::Cloud, today(10, 30, 0, 500), 0, 1, false, today(10, 30, 1),
            false},
        {"zero cycle counts as an hour", XSystem::Cloud, today(10, 30), 0, 0, false, today(11, 0),
            false},
        {"negative cycle counts as an hour", XSystem::Cloud, today(10, 30), 0, -5, false,
            today(11, 0), false},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleRules::DataRequest r
            = ScheduleRules::dataRequest(c.now, c.startSec, c.cycleSec, c.mode, c.shotBefore);
        EXPECT_EQ(r.at, c.expected);
        // Compared in whole seconds, because a request in the current second would be due again at
        // once. At 10:40:00.200 the grid point 10:40:00 is therefore not good enough and 10:50 is
        // expected.
        EXPECT_GT(r.at.toSecsSinceEpoch(), c.now.toSecsSinceEpoch());
        EXPECT_EQ(r.shotFlag, c.expectedShot);
    }
}

// In this mode a regular request more than 180 s away is replaced by one at now + 180 s, marked as
// a shot. At 10:50 a start of 3180 s means 10:53:00, exactly 180 s away, and stays regular; 3181 s
// is one second too far and becomes a shot at 10:53:00. The flag is set afresh each time, so a
// regular result clears an earlier true.
TEST(ScheduleRules, VeltoAsksAtLeastEveryThreeMinutes)
{
    const RequestCase cases[] = {
        {"regular request far off becomes a shot", XSystem::Velto, today(10, 50), 3540, 3600, false,
            today(10, 53), true},
        {"regular request near stays", XSystem::Velto, today(10, 50), 3120, 3600, true,
            today(10, 52), false},
        {"exactly 180 s away stays", XSystem::Velto, today(10, 50), 3180, 3600, true, today(10, 53),
            false},
        {"181 s away becomes a shot", XSystem::Velto, today(10, 50), 3181, 3600, false,
            today(10, 53), true},
        // The grid point ahead is what counts: a short cycle's point already
        // passed must not make every request a shot.
        {"short cycle near its next point", XSystem::Velto, today(10, 38, 30), 0, 600, true,
            today(10, 40), false},
        {"short cycle far from its next point", XSystem::Velto, today(10, 30), 0, 600, false,
            today(10, 33), true},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleRules::DataRequest r
            = ScheduleRules::dataRequest(c.now, c.startSec, c.cycleSec, c.mode, c.shotBefore);
        EXPECT_EQ(r.at, c.expected);
        EXPECT_EQ(r.shotFlag, c.expectedShot);
    }
}

// The close lies at the end minute plus one, and the date is the midnight of the day the window
// belongs to. Both move to the next day together once the close has been reached.
TEST(ScheduleRules, BentoCloseComesOneMinuteAfterTheWindow)
{
    const QDateTime midnight = today(0, 0);
    const QDateTime nextMidnight = tomorrow(0, 0);
    struct Case {
        const char* name;
        QDateTime now;
        int endMinute;
        QDateTime close;
        QDateTime date;
    } cases[] = {
        {"before the window ends", today(10, 0), 660, today(11, 1), midnight},
        {"in the last minute of the window", today(11, 0, 59), 660, today(11, 1), midnight},
        {"at the close", today(11, 1), 660, tomorrow(11, 1), nextMidnight},
        {"after the close", today(15, 0), 660, tomorrow(11, 1), nextMidnight},
        {"window ending at the last minute of the day", today(23, 59, 30), 1439, nextMidnight,
            midnight},
        {"window ending at midnight", today(0, 0, 30), 0, today(0, 1), midnight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScheduleRules::BentoClose b = ScheduleRules::bentoClose(c.now, c.endMinute);
        EXPECT_EQ(b.close, c.close);
        EXPECT_EQ(b.date, c.date);
    }
}

} // namespace
