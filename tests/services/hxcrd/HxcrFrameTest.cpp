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

TEST(HxcrFrame, ABurstIsReadFrameByFrame)
{
    // 0000001001 and 0000001002 are the demo cards' tracks; the first one's
    // check character is 0x7F, the sentinel.
    const Bytes card1001 = frame("0000001001");
    const Bytes card1002 = frame("0000001002");
    ASSERT_EQ(card1001.back(), 0x7F);
    auto without = [](Bytes b, size_t at) {
        b.erase(b.begin() + long(at));
        return b;
    };
    const struct Case {
        const char* name;
        Bytes burst;
        std::vector<Outcome> outcomes;
    } cases[] = {
        {"a check character of 0x7F among good frames", card1001 + card1002 + frame("123"),
            {{0, "0000001001"}, {0, "0000001002"}, {0, "123"}}},
        {"a frame that lost its check character: the sentinel in its place starts the next",
            without(card1002, card1002.size() - 1) + frame("123") + card1001,
            {{-2, ""}, {0, "123"}, {0, "0000001001"}}},
        {"a frame that lost its check character of 0x7F",
            without(card1001, card1001.size() - 1) + frame("123") + frame("456"),
            {{0, "0000001001"}, {0, "123"}, {0, "456"}}},
        {"a frame that lost its end sentinel", without(frame("123"), 4) + card1001 + frame("9"),
            {{-2, ""}, {0, "0000001001"}, {0, "9"}}},
        {"a frame that lost a character", without(frame("1234"), 3) + frame("55") + card1002,
            {{-2, ""}, {0, "55"}, {0, "0000001002"}}},
        {"an empty track after a failed frame", frame("123", 0x01) + frame("") + frame("7"),
            {{-2, ""}, {0, ""}, {0, "7"}}},
        {"a failed frame after a check character of 0x7F is reported",
            card1001 + frame("123", 0x01) + frame("8"),
            {{0, "0000001001"}, {-2, "0000001001"}, {0, "8"}}},
        {"trailing zeros after a check character of 0x7F", card1001 + Bytes{0, 0, 0} + frame("42"),
            {{0, "0000001001"}, {0, "42"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(poll({c.burst}), c.outcomes);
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

