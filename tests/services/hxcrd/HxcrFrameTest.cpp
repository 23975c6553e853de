// hxcrd's frame assembler over the characters the card reader delivers, one
// poll at a time, and its byte queue and message text.
#include "HxcrFrame.h"
#include "HxcrQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<int>;
using Outcome = std::pair<int, std::string>; // a poll's result, the text after it

// A frame as a card gives it: 7F, data, 7F, then the check character (the
// exclusive or of the data and the end sentinel).
Bytes frame(const std::string& data, int checkFlip = 0)
{
    Bytes b{0x7F};
    int check = 0x7F;
    for (unsigned char c : data) {
        b.push_back(c);
        check ^= c;
    }
    b.push_back(0x7F);
    b.push_back(check ^ checkFlip);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs the assembler: before each poll its bytes are queued; afterwards it
// keeps polling (40 polls, longer than any frame's time-out) so whatever is
// left over shows. Every poll that completed a frame gives an outcome.
std::vector<Outcome> poll(const std::vector<Bytes>& polls, std::string text = std::string())
{
    hxcr_queue queue(1024);
    user_hxcr hxcr;
    hxcrInit(hxcr, HxcrPollMs);
    std::vector<Outcome> outcomes;
    auto once = [&] {
        const int r = hxcrMain(hxcr, queue, text);
        if (r != -1)
            outcomes.emplace_back(r, text);
    };
    for (const Bytes& bytes : polls) {
        for (int b : bytes)
            hxcrQueuePut(queue, static_cast<unsigned char>(b));
        once();
    }
    for (int i = 0; i < 40; ++i)
        once();
    return outcomes;
}

std::vector<Bytes> silence(int polls)
{
    return std::vector<Bytes>(size_t(polls));
}

std::vector<Bytes> operator+(std::vector<Bytes> a, const std::vector<Bytes>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(HxcrFrame, FramesGiveTheirResultAndIdText)
{
    const struct Case {
        const char* name;
        std::vector<Bytes> polls;
        std::vector<Outcome> outcomes;
    } cases[] = {
        {"good frame: 7F 31 32 33 7F 4F", {{0x7F, 0x31, 0x32, 0x33, 0x7F, 0x4F}}, {{0, "123"}}},
        {"wrong check character", {frame("123", 0x01)}, {{-2, ""}}},
        {"non-digits become blanks", {frame("12A4")}, {{0, "12 4"}}},
        {"every non-digit, control characters too", {frame(std::string("0/:9 \x01", 6) + "~")},
            {{0, "0  9   "}}},
        {"empty track", {frame("")}, {{0, ""}}},
        {"bytes before the start sentinel are ignored",
            {Bytes{0x31, 0x32, 0x00, 0x7E} + frame("5")}, {{0, "5"}}},
        {"a frame spread over polls", {{0x7F, 0x31}, {0x32}, {0x33, 0x7F}, {0x4F}}, {{0, "123"}}},
        {"two frames waiting together both count", {frame("123") + frame("9")},
            {{0, "123"}, {0, "9"}}},
        {"a byte above 0x7E abandons the frame",
            {Bytes{0x7F, 0x31, 0x80, 0x32} + Bytes{0x7F, 0x4D}}, {}},
        {"after an abandoned frame the next one counts", {Bytes{0x7F, 0x31, 0xFF}, frame("77")},
            {{0, "77"}}},
        {"127 data characters", {frame(std::string(127, '1'))}, {{0, std::string(127, '1')}}},
        {"128 data characters are given up", {frame(std::string(128, '1'))}, {}},
        {"a good frame after one given up for length",
            std::vector<Bytes>{frame(std::string(200, '1'))} + silence(30)
                + std::vector<Bytes>{frame("42")},
            {{0, "42"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(poll(c.polls), c.outcomes);
    }
}

TEST(HxcrFrame, FailedCheckLeavesTheLastGoodText)
{
    EXPECT_EQ(
        poll({frame("123"), frame("456", 0x10)}), (std::vector<Outcome>{{0, "123"}, {-2, "123"}}));
}

TEST(HxcrFrame, SilenceOfHalfASecondInsideAFrameGivesItUp)
{
    // The poll that brings 7F 31 finds the queue empty at its end too: that
    // is the first poll of the silence. 25 polls of 20 ms are 500 ms.
    const struct {
        int silentPolls; // further polls without a byte
        std::vector<Outcome> outcomes;
    } cases[] = {
        {0, {{0, "123"}}}, {23, {{0, "123"}}}, // 24 silent polls in all: still waiting
        {24, {}}, // 25: given up
        {30, {}}, // 600 ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.silentPolls);
        const std::vector<Bytes> polls = std::vector<Bytes>{{0x7F, 0x31}} + silence(c.silentPolls)
            + std::vector<Bytes>{{0x32, 0x33, 0x7F, 0x4F}};
        EXPECT_EQ(poll(polls), c.outcomes);
    }
}

TEST(HxcrFrame, IdleLimitFollowsThePollPeriod)
{
    const struct {
        int pollMs;
        int idleLimit;
    } cases[] = {{20, 25}, {30, 17}, {500, 1}, {1000, 1}, {7, 72}, {0, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pollMs);
        user_hxcr hxcr;
        hxcrInit(hxcr, c.pollMs);
        EXPECT_EQ(hxcr.idleLimit, c.idleLimit);
    }
}

TEST(HxcrQueue, FullQueueDropsTheOldestByte)
{
    const struct {
        int writes;
        int first;
        int kept;
    } cases[] = {{0, -1, 0}, {1, 0, 1}, {1023, 0, 1023}, {1024, 1, 1023}, {3000, 1977, 1023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writes);
        hxcr_queue queue(1024);
        for (int i = 0; i < c.writes; ++i)
            hxcrQueuePut(queue, static_cast<unsigned char>(i % 251));
        const int first = read_hxcr_drv(queue);
        EXPECT_EQ(first, c.first < 0 ? -1 : c.first % 251);
        int kept = first < 0 ? 0 : 1;
        while (read_hxcr_drv(queue) >= 0)
            ++kept;
        EXPECT_EQ(kept, c.kept);
    }
}

