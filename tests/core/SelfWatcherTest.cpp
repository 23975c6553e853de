#include "Heartbeat.h"
#include "SelfWatcher.h"
#include "TestRoot.h"

#include <QTest>
#include <QThread>
#include <climits>
#include <gtest/gtest.h>
#include <ostream>
#include <pthread.h>
#include <unistd.h>

namespace {

const char* nameOf(SelfWatchVerdict v)
{
    switch (v) {
    case SelfWatchVerdict::Alive:
        return "alive";
    case SelfWatchVerdict::Suspended:
        return "suspended";
    case SelfWatchVerdict::Stalled:
        return "stalled";
    }
    return "?";
}

}  // namespace

void PrintTo(SelfWatchVerdict v, std::ostream* os)
{
    *os << nameOf(v);
}

namespace {

struct StepCase {
    const char* name;
    int remembered;  // the heartbeat kept from the previous check
    int current;     // selftick at this check (after the watchdog's own beat when suspended)
    bool suspended;  // selfcheckpass at this check
    SelfWatchVerdict verdict;
    int kept;  // what the next check compares against
};

// One check of the watchdog, case by case, without a thread or a clock.
TEST(SelfWatchStep, DecidesEachCheckFromTheHeartbeatAndTheFlag)
{
    using V = SelfWatchVerdict;
    const StepCase cases[] = {
        {"one beat since the last check", 4, 5, false, V::Alive, 5},
        {"many beats since the last check", 4, 300, false, V::Alive, 300},
        {"a counter that wrapped round moved too", INT_MAX, INT_MIN, false, V::Alive, INT_MIN},
        {"still beat", 4, 4, false, V::Stalled, 4},
        {"still beat from the start", 0, 0, false, V::Stalled, 0},
        {"suspension with a still beat besides the watchdog's", 4, 5, true, V::Suspended, 5},
        {"suspension with a moving beat", 4, 40, true, V::Suspended, 40},
        {"suspension going on", 5, 6, true, V::Suspended, 6},
        {"still beat after a suspension ended", 6, 6, false, V::Stalled, 6},
        {"beat after a suspension ended", 6, 7, false, V::Alive, 7},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SelfWatchStep step = selfWatchStep(c.remembered, c.current, c.suspended);
        EXPECT_EQ(step.verdict, c.verdict);
        EXPECT_EQ(step.remembered, c.kept);
    }
}

// The whole thread once: a stall ends the process. The margins are wide so a
// loaded machine or a sanitizer's slow start and exit cannot decide the outcome:
// the watchdog has a minute to act, and ending the child is its work alone.
TEST(SelfWatcherDeathTest, StalledHeartbeatPowersOffAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's root
    TestRoot root;
    EXPECT_EXIT(
        {
            setSelfWatcherPeriodMs(50);
            pthread_t t;
            if (pthread_create(&t, nullptr, self_watcher, nullptr) != 0)
                _exit(2);
            // A blocked main thread with the flag clear; nothing beats.
            for (int i = 0; i < 600; ++i)
                QThread::msleep(100);
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "アプリフリーズ？:.*\n.*exit");
    // The power-off program runs in the background and records itself after
    // the watchdog has gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root.calls().isEmpty(); }, 60000));
    EXPECT_EQ(root.calls(), QStringList{"hvx_force_power_off"});
}

TEST(HeartbeatPass, RestoresThePreviousFlag)
{
    selfcheckpass = true;
    {
        HeartbeatPass pass;
        EXPECT_TRUE(selfcheckpass);
    }
    EXPECT_TRUE(selfcheckpass) << "a nested user must not end the outer suspension";
    selfcheckpass = false;
    {
        HeartbeatPass pass;
        EXPECT_TRUE(selfcheckpass);
    }
    EXPECT_FALSE(selfcheckpass);
}

}  // namespace
