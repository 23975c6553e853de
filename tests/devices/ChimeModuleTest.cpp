// The chime schedule on the settable clock: which slot is armed, when and how
// it rings, midnight, clock jumps either way, and the outputs.
#include "ChimeModule.h"
#include "DBSetting.h"
#include "DeviceTestSupport.h"
#include "HxClock.h"
#include "LogCapture.h"

#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QVector>
#include <ostream>

// Times in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << (t.isValid() ? t.toString(Qt::ISODateWithMs).toStdString() : std::string("(none)"));
}
QT_END_NAMESPACE

// The module's pending chime, and a start afresh for every case: the process
// keeps one module, whose ticker the cases hold still and tick by hand.
class ChimeModuleTestAccess
{
public:
    // The order matters: the ticker is stopped after init(), so a tick cannot come in between the
    // case's own, and lastRung is emptied because the one module would otherwise carry the last
    // case's rung chime into this one. No search is made here, so a case that wants a chime armed
    // calls setNextChime() itself, as startAt() does.
    static ChimeModule* fresh()
    {
        ChimeModule* m = ChimeModule::getInstance();
        m->init();
        holdTicker();
        m->lastRung = QDateTime();
        return m;
    }
    static void holdTicker()
    {
        // The ticker may not exist yet when this is called, hence the null test; stopping one that
        // is already stopped does no harm.
        if (ChimeModule::eventTicker)
            ChimeModule::eventTicker->stop();
    }
    static void runTicker()
    {
        if (ChimeModule::eventTicker)
            ChimeModule::eventTicker->start();
    }
    // Leaves nothing armed for the tests that come after.
    static void quiet()
    {
        // Held first, so that no tick can work on the fields while they are being emptied.
        holdTicker();
        ChimeModule* m = ChimeModule::getInstance();
        // The epoch is a valid time long past, not an invalid one; together with the empty sound
        // it stands for nothing armed.
        m->nextChime = QDateTime::fromSecsSinceEpoch(0);
        m->chimeSound.clear();
        m->lastRung = QDateTime();
    }
    static QDateTime nextChime() { return ChimeModule::getInstance()->nextChime; }
    static QString chimeSound() { return ChimeModule::getInstance()->chimeSound; }
};

namespace
{

// Category numbers: 0 every day, 1 Monday ... 7 Sunday.
enum { Everyday = 0, Monday = 1, Tuesday = 2, Wednesday = 3, Thursday = 4, Sunday = 7 };

// One row of the chime schedule. The minutes count from midnight, so 8 * 60 + 30 is 08:30 and 1439
// is 23:59; -1 as minutes or sound means that the slot has none.
struct Slot {
    int category;
    int slot;
    int minutes;
    int sound;
};

// Without an offset in the text the result is local time. Text that does not parse gives an
// invalid time, which is also what tickUntilRing() returns when nothing rang.
QDateTime at(const char* isoTime)
{
    return QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate);
}

// The player's call as the root records it: program name without its directory, then the argument.
// The number is not padded, so sound 2 gives /HVX/app/Sound/2.wav.
QString chimeCall(int sound)
{
    return QStringLiteral("hvx_play_chime /HVX/app/Sound/%1.wav").arg(sound);
}

// A case writes its slots with schedule(), starts the module with startAt() and then moves the
// clock and ticks by hand. Results are read from the calls recorded in the root and from the
// module's pending chime. Since the module outlives the case, whatever a case changes in it must
// be undone in TearDown().
class ChimeModuleTest : public DeviceTest
{
protected:
    void TearDown() override
    {
        // Comes before the clock is given back, so that no ticker left running can compare an
        // armed test time with the real time.
        ChimeModuleTestAccess::quiet();
        HxClock::useSystemClock();
        // The mute belongs to the process, not to the root, so the case that sets it would
        // otherwise silence later tests.
        BeepModule::setMute(false);
        DeviceTest::TearDown();
    }

    // Every slot empty, then these.
    static void schedule(const QVector<Slot>& entries)
    {
        // Clears times and sounds alike, so slots of an earlier pass through a case table cannot
        // ring in this one.
        setting_rows_detail::exec(QStringLiteral("UPDATE chime SET value = -1"));
        for (const Slot& s : entries) {
            const QString day = ChimeModule::categoryName(s.category);
            // ASSERT_TRUE returns from the function it stands in, which must therefore be void; a
            // failure here leaves schedule() and marks the test as failed.
            ASSERT_TRUE(DBSetting::setChimeTime(day, s.slot, s.minutes));
            ASSERT_TRUE(DBSetting::setChimeSound(day, s.slot, s.sound));
        }
    }

    // The module started at `start` with the schedule searched, as after a
    // settings load; nothing recorded yet.
    ChimeModule* startAt(const QDateTime& start)
    {
        // The facade's own start-up calls and a chime still playing from the
        // case before are not what a case looks at.
        XSystem::getInstance();
        CommandRunner::runShell(QStringLiteral("/HVX/bin/hvx_stop_sound"));
        // The clock must be set before the module starts and searches, because the search counts
        // from the current time.
        HxClock::set(start);
        ChimeModule* m = ChimeModuleTestAccess::fresh();
        m->setNextChime();
        // Last, because tickUntilRing() takes any recorded call for a ring: the stop command
        // above, if left in the record, would end its first tick.
        root.clearCalls();
        return m;
    }

    // Ticks on every whole multiple of `stepMs` until a tick starts a chime
    // (its first program is waited for, so it is recorded when the tick
    // returns) or `until` has passed. Returns the time of that tick, or an
    // invalid time.
    QDateTime tickUntilRing(ChimeModule* m, const QDateTime& until, int stepMs = 5000)
    {
        // The limit is tested before the step, so the last tick may land on `until` or past it.
        // From 00:09:55 with 5 s steps and a limit of 00:10:00, the tick at 00:10:00 is still made
        // and may ring. The record must be empty on entry, which is why cases clear it between two
        // rings.
        while (HxClock::now() < until) {
            const qint64 now = HxClock::currentMSecs();
            // Moves to the next multiple strictly after now, so each turn makes progress: with
            // 5000 ms steps, 12000 goes to 15000, and 15000 goes to 20000. The steps used here
            // divide a minute evenly, so a tick falls exactly on a slot's minute and the ring time
            // can be compared for equality.
            HxClock::advanceMs((now / stepMs + 1) * stepMs - now);
            m->tickerTask();
            if (!root.calls().isEmpty())
                return HxClock::now();
        }
        return QDateTime();
    }

    // The sound that a chime which has just rung plays.
    QString playedCall()
    {
        // A chime with sound makes four calls, the player's being the last, as the output table
        // below shows. Asking for fewer could return before the player is recorded.
        const QStringList calls = callsOnce(4);
        for (const QString& c : calls)
            if (c.startsWith(QLatin1String("hvx_play_chime")))
                return c;
        // An empty string equals no chimeCall(), so a chime that never reached the player fails
        // the caller's comparison.
        return QString();
    }

    // `n` ticks of the 300 ms ticker after a clock jump.
    static void jumpedTicks(ChimeModule* m, int n)
    {
        // The clock moves before each tick, so 22 ticks take 6.6 s: a jump to 11:58:00 ends at
        // 11:58:06.6. Cases that jump close to a slot have to allow for this.
        for (int i = 0; i < n; ++i) {
            HxClock::advanceMs(300);
            m->tickerTask();
        }
    }
};

} // namespace

TEST_F(ChimeModuleTest, SearchArmsTheNextSlotOfTheWeek)
{
    struct Case {
        const char* name;
        const char* now;
        QVector<Slot> entries;
        // The armed time. With no slot left today it is the coming midnight, armed even when it
        // has no sound, so that the new day gets searched.
        const char* due;
        // The sound number as text; empty for a midnight that only starts the next search.
        QString sound;
    };
    // 2024-05-05 is a Sunday, 2024-05-06 a Monday, 2024-05-08 a Wednesday.
    const Case cases[] = {
        {"the slot of the current minute is passed", "2024-05-08T08:30:10",
            {{Everyday, 0, 8 * 60 + 30, 1}, {Everyday, 1, 9 * 60, 2}}, "2024-05-08T09:00:00", "2"},
        {"earliest later time wins, whatever the slot order", "2024-05-08T08:00:00",
            {{Everyday, 0, 17 * 60, 1}, {Everyday, 5, 9 * 60, 2}, {Everyday, 9, 12 * 60, 3}},
            "2024-05-08T09:00:00", "2"},
        {"every day wins a tie with the weekday", "2024-05-06T11:00:00",
            {{Monday, 0, 12 * 60, 4}, {Everyday, 5, 12 * 60, 3}}, "2024-05-06T12:00:00", "3"},
        {"the lower slot wins a tie", "2024-05-06T11:00:00",
            {{Everyday, 7, 12 * 60, 6}, {Everyday, 3, 12 * 60, 5}}, "2024-05-06T12:00:00", "5"},
        {"a weekday slot rings on its day", "2024-05-08T09:00:00",
            {{Wednesday, 0, 10 * 60, 7}, {Thursday, 0, 9 * 60 + 30, 8}}, "2024-05-08T10:00:00",
            "7"},
        {"midnight of every day, the highest slot's sound", "2024-05-08T23:00:00",
            {{Everyday, 4, 0, 7}, {Everyday, 9, 0, 8}}, "2024-05-09T00:00:00", "8"},
        {"midnight of the next weekday, Sunday to Monday", "2024-05-05T17:30:00",
            {{Everyday, 0, 17 * 60, 1}, {Monday, 2, 0, 9}, {Tuesday, 2, 0, 10}},
            "2024-05-06T00:00:00", "9"},
        {"today's weekday midnight is not tomorrow's", "2024-05-08T17:30:00",
            {{Wednesday, 0, 0, 9}}, "2024-05-09T00:00:00", ""},
        {"no slot: tomorrow's midnight, silent", "2024-05-08T10:00:00", {}, "2024-05-09T00:00:00",
            ""},
        {"a slot without a time never rings", "2024-05-08T10:00:00", {{Everyday, 0, -1, 3}},
            "2024-05-09T00:00:00", ""},
        {"a slot without a sound never rings", "2024-05-08T10:00:00", {{Everyday, 0, 11 * 60, -1}},
            "2024-05-09T00:00:00", ""},
        {"23:59 is found", "2024-05-08T23:58:00", {{Everyday, 19, 1439, 11}}, "2024-05-08T23:59:00",
            "11"},
    };
    // No tick is made in this loop, so the values compared are purely those the search left
    // behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedule(c.entries);
        startAt(at(c.now));
        EXPECT_EQ(ChimeModuleTestAccess::nextChime(), at(c.due));
        EXPECT_EQ(ChimeModuleTestAccess::chimeSound(), c.sound);
    }
}

TEST_F(ChimeModuleTest, SlotWhoseSoundFileIsGoneIsLeftOut)
{
    schedule({{Everyday, 0, 9 * 60, 4}, {Everyday, 1, 10 * 60, 5}});
    // The file goes but its row in the sound table stays, so it is the missing file that rules out
    // 09:00. It has to go before startAt(), which makes the search.
    ASSERT_TRUE(QFile::remove(root.path(QStringLiteral("/HVX/app/Sound/4.wav"))));
    startAt(at("2024-05-08T08:00:00"));
    EXPECT_EQ(ChimeModuleTestAccess::nextChime(), at("2024-05-08T10:00:00"));
    EXPECT_EQ(ChimeModuleTestAccess::chimeSound(), QStringLiteral("5"));
}

TEST_F(ChimeModuleTest, ChimeRingsAtItsMomentOnTheChosenOutput)
{
    struct Case {
        const char* name;
        int output;
        QStringList calls;
    };
    // Outputs 0 to 2 differ only in the two pin values set between stopping the old sound and
    // starting the player. Output 3 neither stops nor plays anything and sets a single pin.
    const Case cases[] = {
        {"internal speaker", 0,
            {"hvx_stop_sound", "hvx_gpio_value 3 1", "hvx_gpio_value 192 0", chimeCall(2)}},
        {"external output", 1,
            {"hvx_stop_sound", "hvx_gpio_value 3 0", "hvx_gpio_value 192 1", chimeCall(2)}},
        {"both outputs", 2,
            {"hvx_stop_sound", "hvx_gpio_value 3 1", "hvx_gpio_value 192 1", chimeCall(2)}},
        {"relay contact, no sound", 3, {"hvx_gpio_value 249 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedule({{Everyday, 0, 12 * 60, 2}});
        setSettingRow(QStringLiteral("チャイム出力"), c.output);
        ChimeModule* m = startAt(at("2024-05-08T11:59:30"));
        bool background = false;
        QDateTime rang;
        // The ticking runs inside the probe, so a background start during the ringing tick is
        // noticed. The player is started that way; the relay's one call is not.
        background = startsABackgroundProgram(
            [&] { rang = tickUntilRing(m, at("2024-05-08T12:05:00"), 1000); });
        EXPECT_EQ(rang, at("2024-05-08T12:00:00"));
        EXPECT_EQ(background, c.output != 3);
        EXPECT_EQ(callsOnce(c.calls.size()), c.calls);
    }
}

TEST_F(ChimeModuleTest, RungChimeIsFollowedByTheNextAndNeverRepeated)
{
    // Every day and Monday at 12:00: one chime with the every-day sound, then
    // 13:00; the Monday slot of the same minute does not ring after it.
    schedule({{Everyday, 5, 12 * 60, 3}, {Monday, 0, 12 * 60, 4}, {Everyday, 6, 13 * 60, 6}});
    ChimeModule* m = startAt(at("2024-05-06T11:59:00"));
    EXPECT_EQ(tickUntilRing(m, at("2024-05-06T12:10:00")), at("2024-05-06T12:00:00"));
    EXPECT_EQ(playedCall(), chimeCall(3));
    root.clearCalls();
    // Ticking resumes at 12:00:05. Had the Monday slot been armed after the first ring, this would
    // return a time near 12:00 instead of 13:00.
    EXPECT_EQ(tickUntilRing(m, at("2024-05-06T14:00:00")), at("2024-05-06T13:00:00"));
    EXPECT_EQ(playedCall(), chimeCall(6));
}

TEST_F(ChimeModuleTest, MidnightSlotRingsAsTheDayTurns)
{
    schedule({{Everyday, 4, 0, 7}, {Everyday, 9, 0, 8}, {Everyday, 1, 23 * 60, 1}});
    ChimeModule* m = startAt(at("2024-05-08T23:30:00"));
    EXPECT_EQ(tickUntilRing(m, at("2024-05-09T00:05:00")), at("2024-05-09T00:00:00"));
    // Both slots are at 00:00, and at midnight the highest slot wins, so slot 9's sound 8 plays
    // and not slot 4's sound 7. At other times the lower slot wins.
    EXPECT_EQ(playedCall(), chimeCall(8));
    // The new day's search goes on from 00:00.
    root.clearCalls();
    // Steps of 10 s halve the ticks needed for the 23 hours and still hit 23:00:00 exactly.
    EXPECT_EQ(tickUntilRing(m, at("2024-05-10T00:00:00"), 10000), at("2024-05-09T23:00:00"));
    EXPECT_EQ(playedCall(), chimeCall(1));
}

TEST_F(ChimeModuleTest, SilentMidnightSearchesTheNewDay)
{
    // Nothing today: midnight is armed without a sound, and its search finds
    // Thursday's first slot.
    schedule({{Thursday, 0, 10, 5}});
    ChimeModule* m = startAt(at("2024-05-08T23:59:00"));
    EXPECT_EQ(ChimeModuleTestAccess::chimeSound(), QString());
    // Passing 00:00 must record no call, or the ticking would stop there; the first ring is ten
    // minutes into Thursday.
    EXPECT_EQ(tickUntilRing(m, at("2024-05-09T00:10:00")), at("2024-05-09T00:10:00"));
    EXPECT_EQ(playedCall(), chimeCall(5));
}

TEST_F(ChimeModuleTest, NothingRingsBeforeTheFirstSearch)
{
    schedule({{Everyday, 0, 12 * 60, 2}});
    HxClock::set(at("2024-05-08T11:59:00"));
    // fresh() rather than startAt(), because startAt() would make the search whose absence is
    // tested. The slot is in the database, yet nothing is armed from it.
    ChimeModule* m = ChimeModuleTestAccess::fresh();
    root.clearCalls();
    EXPECT_EQ(tickUntilRing(m, at("2024-05-08T12:05:00")), QDateTime());
}

TEST_F(ChimeModuleTest, ClockSetForwardNeverRingsThePassedSlot)
{
    struct Case {
        const char* name;
        const char* jumpTo;
        const char* nextRing;
    };
    const Case cases[] = {
        {"just past the pending chime", "2024-05-08T12:00:30", "2024-05-08T15:00:00"},
        {"hours past it", "2024-05-08T14:00:00", "2024-05-08T15:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedule({{Everyday, 0, 12 * 60, 2}, {Everyday, 1, 15 * 60, 3}});
        ChimeModule* m = startAt(at("2024-05-08T11:59:00"));
        // One tick at the old time, so that the jump falls between two ticks of a running module.
        m->tickerTask();
        HxClock::set(at(c.jumpTo));
        // 21 jumped ticks fire nothing; the 22nd starts afresh from the new
        // time, which has passed 12:00.
        jumpedTicks(m, 22);
        EXPECT_EQ(root.calls(), QStringList{});
        // Already 15:00 before any further ordinary tick: the fresh start searched from the new
        // time and dropped 12:00 without ringing it.
        EXPECT_EQ(ChimeModuleTestAccess::nextChime(), at("2024-05-08T15:00:00"));
        EXPECT_EQ(tickUntilRing(m, at("2024-05-08T16:00:00")), at(c.nextRing));
        EXPECT_EQ(playedCall(), chimeCall(3));
    }
}

TEST_F(ChimeModuleTest, JumpShortOfThePendingChimeStillRingsIt)
{
    schedule({{Everyday, 0, 12 * 60, 2}});
    ChimeModule* m = startAt(at("2024-05-08T11:00:00"));
    m->tickerTask();
    HxClock::set(at("2024-05-08T11:58:00"));
    jumpedTicks(m, 22);
    EXPECT_EQ(root.calls(), QStringList{});
    // Steps of 300 ms imitate the real ticker. The bounds below allow the ring up to a second
    // after noon but not before it.
    const QDateTime rang = tickUntilRing(m, at("2024-05-08T12:01:00"), 300);
    EXPECT_GE(rang, at("2024-05-08T12:00:00"));
    EXPECT_LT(rang, at("2024-05-08T12:00:01"));
    EXPECT_EQ(playedCall(), chimeCall(2));
}

TEST_F(ChimeModuleTest, ClockSetBackDoesNotRingAChimeAgain)
{
    struct Case {
        const char* name;
        const char* backTo;
        const char* nextRing;
        int sound;
    };
    // The 12:00 chime is the last one rung before the clock goes back. Going back less than a day,
    // slots up to that moment stay silent and 13:00 is next; after two days back, 11:30 of that
    // earlier day rings.
    const Case cases[] = {
        {"back a few seconds, an ordinary tick", "2024-05-08T11:59:55", "2024-05-08T13:00:00", 4},
        {"back an hour", "2024-05-08T11:00:00", "2024-05-08T13:00:00", 4},
        {"back to the evening before", "2024-05-07T23:50:00", "2024-05-08T13:00:00", 4},
        // More than a day back is a new day: its chimes ring as usual.
        {"back two days", "2024-05-06T11:00:00", "2024-05-06T11:30:00", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schedule(
            {{Everyday, 0, 11 * 60 + 30, 2}, {Everyday, 1, 12 * 60, 3}, {Everyday, 2, 13 * 60, 4}});
        ChimeModule* m = startAt(at("2024-05-08T11:29:00"));
        ASSERT_EQ(tickUntilRing(m, at("2024-05-08T11:31:00")), at("2024-05-08T11:30:00"));
        ASSERT_EQ(playedCall(), chimeCall(2));
        root.clearCalls();
        ASSERT_EQ(tickUntilRing(m, at("2024-05-08T12:01:00")), at("2024-05-08T12:00:00"));
        ASSERT_EQ(playedCall(), chimeCall(3));
        root.clearCalls();

        HxClock::set(at(c.backTo));
        // In the first case these ticks run from 11:59:55 to 12:00:01.6, so noon passes a second
        // time within them and must stay silent.
        jumpedTicks(m, 22);
        EXPECT_EQ(root.calls(), QStringList{});
        EXPECT_EQ(tickUntilRing(m, at("2024-05-08T14:00:00")), at(c.nextRing));
        EXPECT_EQ(playedCall(), chimeCall(c.sound));
    }
}

TEST_F(ChimeModuleTest, MidnightChimeDoesNotRingAgainAfterTheClockGoesBack)
{
    schedule({{Everyday, 0, 0, 7}, {Everyday, 1, 10, 8}});
    ChimeModule* m = startAt(at("2024-05-08T23:59:00"));
    ASSERT_EQ(tickUntilRing(m, at("2024-05-09T00:01:00")), at("2024-05-09T00:00:00"));
    ASSERT_EQ(playedCall(), chimeCall(7));
    root.clearCalls();
    HxClock::set(at("2024-05-08T23:58:00"));
    jumpedTicks(m, 22);
    // The clock goes through midnight again on the way. A repeated chime would stop the ticking at
    // 00:00, so reaching 00:10 shows that it was held back while the new day's later slot was
    // still found.
    EXPECT_EQ(tickUntilRing(m, at("2024-05-09T00:20:00")), at("2024-05-09T00:10:00"));
    EXPECT_EQ(playedCall(), chimeCall(8));
}

TEST_F(ChimeModuleTest, MutedBuzzerLeavesTheChimeRinging)
{
    schedule({{Everyday, 0, 12 * 60, 2}});
    BeepModule::setMute(true);
    ChimeModule* m = startAt(at("2024-05-08T11:59:30"));
    EXPECT_EQ(tickUntilRing(m, at("2024-05-08T12:01:00")), at("2024-05-08T12:00:00"));
    EXPECT_EQ(playedCall(), chimeCall(2));
}

TEST_F(ChimeModuleTest, SoundGoneBeforeItsMomentRingsNothingAndArmsTheNext)
{
    schedule({{Everyday, 0, 12 * 60, 2}, {Everyday, 1, 13 * 60, 3}});
    ChimeModule* m = startAt(at("2024-05-08T11:59:30"));
    ASSERT_EQ(ChimeModuleTestAccess::chimeSound(), QStringLiteral("2"));
    // Removed after the search, so the chime is armed with sound 2 and the path lookup fails only
    // when it is due.
    setting_rows_detail::exec(
        QStringLiteral("DELETE FROM sound WHERE jname = ?"), {QStringLiteral("音源パス02")});
    LogCapture log;
    // The invalid time means that no program at all was started, not even the one that stops a
    // playing sound.
    EXPECT_EQ(tickUntilRing(m, at("2024-05-08T12:01:00")), QDateTime());
    EXPECT_TRUE(log.syslogContains(QStringLiteral("チャイム音源パス 取得失敗")));
    // The failed chime does not stay pending; the module has moved on to the 13:00 slot.
    EXPECT_EQ(ChimeModuleTestAccess::nextChime(), at("2024-05-08T13:00:00"));
}

TEST_F(ChimeModuleTest, TickerRingsADueChimeByItself)
{
    schedule({{Everyday, 0, 12 * 60, 2}});
    startAt(at("2024-05-08T11:59:59"));
    ChimeModuleTestAccess::runTicker();
    HxClock::advanceMs(1000);
    // No tickerTask() call here: qWaitFor() runs the event loop, which the timer needs in order to
    // fire. The ring comes at some later tick, so the case waits for the call instead of comparing
    // a time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.calls().contains(chimeCall(2)); }, 10000));
    ChimeModuleTestAccess::holdTicker();
}
