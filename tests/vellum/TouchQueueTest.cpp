// The touch reader's sample queue and what it keeps of the panel's stream.

#include "TouchFixture.h"
#include "TouchSampleFilter.h"

#include <gtest/gtest.h>

namespace
{

TEST(TouchQueue, AFullQueueDropsItsOldestSamples)
{
    struct Case {
        int queued;
        int kept;
        int firstX;
    };
    // The queue holds at most 255 samples. Each x is its sample's sequence number, so after 300
    // puts the first 300 - 255 = 45 are gone and reading starts at x 45.
    const std::vector<Case> cases = {
        {10, 10, 0},
        {255, 255, 0},
        {256, 255, 1},
        {300, 255, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        TouchFixture touch;
        for (int i = 0; i < c.queued; ++i)
            TouchFixture::queue(i, 0, true);
        std::vector<int> xs;
        ts_sample s;
        // Any result other than 0 ends the drain, so every sample queued here needs a valid time;
        // the default one serves.
        while (get_data_ts_drv(&s) == 0)
            xs.push_back(s.x);
        ASSERT_EQ(int(xs.size()), c.kept);
        EXPECT_EQ(xs.front(), c.firstX);
        EXPECT_EQ(xs.back(), c.queued - 1);
    }
}

TEST(TouchQueue, ASampleWithoutATimeIsConsumedButNotHandedOut)
{
    struct Case {
        const char* name;
        long sec, usec;
        int result;
    };
    // The seconds alone decide: 0 s with 5000 microseconds is refused, while 0 microseconds with
    // real seconds passes.
    const std::vector<Case> cases = {
        {"ordinary time", 1700000000, 123456, 0},
        {"zero microseconds is an ordinary moment", 1700000000, 0, 0},
        {"no time at all", 0, 0, -1},
        {"no seconds", 0, 5000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchFixture touch;
        TouchFixture::queue(11, 22, true, c.sec, c.usec);
        TouchFixture::queue(33, 44, false);
        ts_sample s{};
        EXPECT_EQ(get_data_ts_drv(&s), c.result);
        // `last_ts` is updated even when the call returns -1, so a refused sample still leaves its
        // position there.
        EXPECT_EQ(vellumState().last_ts.x, 11);
        // The next sample follows either way.
        ASSERT_EQ(get_data_ts_drv(&s), 0);
        EXPECT_EQ(s.x, 33);
        EXPECT_EQ(get_data_ts_drv(&s), -1);
    }
}

TEST(TouchQueue, AnEmptyQueueOrNoRecordGivesNothing)
{
    TouchFixture touch;
    ts_sample s{};
    EXPECT_EQ(get_data_ts_drv(&s), -1);
    TouchFixture::queue(1, 2, true);
    // A sample is waiting here, so the -1 comes from the null record and not from an empty queue.
    EXPECT_EQ(get_data_ts_drv(nullptr), -1);
}

TEST(TouchReaderFilter, KeepsEveryPenChangeAndOneSteadySampleInTwentyTwo)
{
    struct Case {
        const char* name;
        std::vector<int> pressures;
        std::vector<int> keptAt;
    };
    // 45 samples in all: the first is the change to pressed, and the 44 after it are steady.
    std::vector<int> pressed(1, 200);
    pressed.insert(pressed.end(), 44, 200);
    std::vector<int> idle(44, 0);
    // A filter starts out as pen up. Pressed from the start, index 0 is kept as a change and the
    // 22nd steady sample after it is index 22. Idle from the start has no change to keep, so the
    // 22nd steady sample is index 21 and the next kept one is 43.
    const std::vector<Case> cases = {
        {"changes", {200, 0, 200, 0}, {0, 1, 2, 3}},
        {"a pen up at rest is no change", {0, 0, 200}, {2}},
        {"steady pressed", pressed, {0, 22, 44}},
        {"steady idle", idle, {21, 43}},
        {"a change restarts the count", {200, 200, 200, 0, 0}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter carries the last pen state and the steady count between calls, so each case
        // needs its own.
        TouchSampleFilter keep;
        std::vector<int> kept;
        for (size_t i = 0; i < c.pressures.size(); ++i) {
            ts_sample s{};
            s.pressure = unsigned(c.pressures[i]);
            if (keep.take(s))
                kept.push_back(int(i));
        }
        EXPECT_EQ(kept, c.keptAt);
    }
}

} // namespace
