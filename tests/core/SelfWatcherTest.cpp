#include "Heartbeat.h"
#include "SelfWatcher.h"
#include "TestRoot.h"

#include <QTest>
#include <QThread>
#include <climits>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>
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
    bool suspended;  // whether a hold existed at this check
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
            // A blocked main thread with no hold; nothing beats.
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

// A thread of its own that runs one step at a time, on request, and reports
// when the step is done: the worker thread of a service client.
class StepThread
{
public:
    StepThread()
        : m_thread([this] { loop(); })
    {
    }
    ~StepThread()
    {
        run(nullptr);
        m_thread.join();
    }
    // Runs `step` in the thread and returns once it has run; null ends the thread.
    void run(std::function<void()> step)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_step = std::move(step);
        m_pending = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_pending; });
    }

private:
    void loop()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_pending; });
            std::function<void()> step = std::move(m_step);
            const bool last = !step;
            if (step)
                step();
            m_pending = false;
            m_changed.notify_all();
            if (last)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_step;
    bool m_pending = false;
    std::thread m_thread;
};

// What happens at one step: a request's hold taken or given back in the
// worker thread, a query's in the main thread.
enum class Step { RequestStarts, RequestEnds, QueryStarts, QueryEnds };

struct Interleaving {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> suspendedAfter; // the watchdog's view of a still heartbeat after each step
};

// Each holder ends only its own hold, whatever the other thread holds, and
// the watchdog is suspended exactly while a hold exists.
TEST(HeartbeatHold, TheWatchdogIsSuspendedExactlyWhileAHoldExists)
{
    using S = Step;
    const Interleaving cases[] = {
        {"reply ending inside a query",
            {S::RequestStarts, S::QueryStarts, S::RequestEnds, S::QueryEnds},
            {true, true, true, false}},
        {"query ending inside a request",
            {S::QueryStarts, S::RequestStarts, S::QueryEnds, S::RequestEnds},
            {true, true, true, false}},
        {"query inside a request",
            {S::RequestStarts, S::QueryStarts, S::QueryEnds, S::RequestEnds},
            {true, true, true, false}},
        {"request inside a query",
            {S::QueryStarts, S::RequestStarts, S::RequestEnds, S::QueryEnds},
            {true, true, true, false}},
        {"one after the other",
            {S::QueryStarts, S::QueryEnds, S::RequestStarts, S::RequestEnds},
            {true, false, true, false}},
    };
    for (const Interleaving& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(heartbeatHolds(), 0);
        StepThread worker;
        std::unique_ptr<HeartbeatHold> request;
        std::optional<HeartbeatPass> query;
        worker.run([&] { request = std::make_unique<HeartbeatHold>(); });
        int remembered = selftick.load();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "after step " << i);
            switch (c.steps[i]) {
            case S::RequestStarts:
                worker.run([&] { request->take(); });
                break;
            case S::RequestEnds:
                worker.run([&] { request->release(); });
                break;
            case S::QueryStarts:
                query.emplace();
                break;
            case S::QueryEnds:
                query.reset();
                break;
            }
            EXPECT_EQ(heartbeatHeld(), c.suspendedAfter[i]);
            // No one beat: the watchdog's check, as its thread makes it, passes
            // only while it is suspended.
            const bool suspended = heartbeatHeld();
            const int now = suspended ? ++selftick : selftick.load();
            const SelfWatchStep step = selfWatchStep(remembered, now, suspended);
            EXPECT_EQ(step.verdict,
                c.suspendedAfter[i] ? SelfWatchVerdict::Suspended : SelfWatchVerdict::Stalled);
            remembered = step.remembered;
        }
        worker.run([&] { request.reset(); });
        EXPECT_EQ(heartbeatHolds(), 0);
    }
}

TEST(HeartbeatHold, TakingOrGivingBackTwiceCountsOnceAndNestingCountsEach)
{
    HeartbeatHold a;
    a.take();
    a.take();
    EXPECT_EQ(heartbeatHolds(), 1);
    {
        HeartbeatPass nested;
        EXPECT_EQ(heartbeatHolds(), 2);
        {
            HeartbeatPass inner;
            EXPECT_EQ(heartbeatHolds(), 3);
        }
        EXPECT_EQ(heartbeatHolds(), 2);
    }
    a.release();
    a.release();
    EXPECT_EQ(heartbeatHolds(), 0);
    {
        HeartbeatHold goesWithItsObject;
        goesWithItsObject.take();
        EXPECT_TRUE(heartbeatHeld());
    }
    EXPECT_FALSE(heartbeatHeld());
}

}  // namespace
