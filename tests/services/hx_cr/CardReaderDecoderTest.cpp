// The card reader module's bit assembler and queues, run in user space over
// bit streams as the interrupt samples them.
#include "mcr700t_decoder.h"
#include "mcr700t_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Chars = std::vector<int>;

// The module's two queues and its assembler, wired as the module's tasklet
// wires them (without the locks, which only matter between contexts).
class Reader
{
public:
    Reader()
        : m_bitData(MCR700T_BIT_QUEUE_SIZE)
        , m_charData(MCR700T_CHAR_QUEUE_SIZE)
    {
        init_q_dat(&bits, m_bitData.data(), int(m_bitData.size()));
        init_q_dat(&chars, m_charData.data(), int(m_charData.size()));
        mcr700t_decoder_init(&dec, 0);
    }

    // What the interrupt does for each falling strobe edge: "1" a low data
    // line. Blanks only group the bits for the reader of the test.
    void sample(const std::string& stream)
    {
        for (char c : stream) {
            if (c == '0' || c == '1') {
                if (write_q_dat(&bits, c == '1') < 0)
                    ++bitOverflows;
            }
        }
    }

    mcr700t_run run(unsigned long now)
    {
        const mcr700t_io io = {&Reader::takeBit, &Reader::putChar, this};
        mcr700t_run r{};
        mcr700t_tsklet_run(&dec, now, &io, &r);
        return r;
    }

    // The characters a reader of the device would get, in order.
    Chars take()
    {
        Chars out;
        for (int c; (c = read_q_dat(&chars)) >= 0;)
            out.push_back(c);
        return out;
    }

    q_dat bits{};
    q_dat chars{};
    mcr700t_decoder dec{};
    int bitOverflows = 0;

private:
    static int takeBit(void* ctx) { return read_q_dat(&static_cast<Reader*>(ctx)->bits); }
    static int putChar(void* ctx, unsigned char c)
    {
        return write_q_dat(&static_cast<Reader*>(ctx)->chars, c);
    }

    std::vector<unsigned char> m_bitData;
    std::vector<unsigned char> m_charData;
};

// One character on the wire: 7 data bits least significant first, then the
// bit that makes the count of ones even.
std::string wire(int c)
{
    std::string s;
    int ones = 0;
    for (int i = 0; i < 7; ++i) {
        const bool one = (c >> i) & 1;
        ones += one;
        s += one ? '1' : '0';
    }
    s += (ones & 1) ? '1' : '0';
    return s;
}

// A swipe recorded from a card with the track data 4980123456789012: clocking
// zeros, start sentinel, sixteen digits, end sentinel, check character 0x78,
// clocking zeros.
const char* const kRecordedTrack
    = "0000000000000000000000001111111100101101100111000001110100001100"
      "1000110101001101110011000010110110101100011011001110110100011101"
      "1001110000001100100011010100110111111111000111100000000000000000";
const Chars kRecordedChars = {0x7F, '4', '9', '8', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    '0', '1', '2', 0x7F, 0x78, 0x00, 0x00};

} // namespace

TEST(CardReaderDecoder, BitStreamsBecomeCharactersWithEvenParity)
{
    const struct Case {
        const char* name;
        std::string stream;
        Chars chars;
        int parityErrors;
    } cases[] = {
        {"recorded track", kRecordedTrack, kRecordedChars, 0},
        {"four ones: even, the character 0x31", "1 0 0 0 1 1 0 1", {0x31}, 0},
        {"leading zeros, then three ones: odd, dropped", "0 0 1 0 0 0 1 1 0 0", {}, 1},
        {"start sentinel alone", "11111111", {0x7F}, 0},
        {"a flipped bit drops that character only, the next stays aligned",
            "1111 1111  1000 1100  0100 1101", {0x7F, 0x32}, 1},
        {"two odd characters in a row", "10001100 01001100 11001100", {0x33}, 2},
        {"zeros after the start make 0x00 characters", "11111111 00000000 00000000",
            {0x7F, 0x00, 0x00}, 0},
        {"an unfinished character waits", "11111111 1000110", {0x7F}, 0},
        {"only zeros: nothing starts", std::string(300, '0'), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader;
        reader.sample(c.stream);
        const mcr700t_run r = reader.run(1);
        EXPECT_EQ(reader.take(), c.chars);
        EXPECT_EQ(r.queued, int(c.chars.size()));
        EXPECT_EQ(r.parity_errors, c.parityErrors);
        EXPECT_EQ(r.overflows, 0);
        EXPECT_EQ(reader.dec.total_byte, long(c.chars.size()));
    }
}

TEST(CardReaderDecoder, OneRunTakesEveryWaitingBitWhateverComesBeforeTheStart)
{
    // However many clocking zeros wait before the start sentinel, a single
    // run processes all of them and the track behind: nothing is left for a
    // run that only the next swipe would trigger.
    for (int zeros : {0, 1, 2, 7, 500, 5000}) {
        SCOPED_TRACE(zeros);
        Reader reader;
        reader.sample(std::string(size_t(zeros), '0') + wire(0x7F) + wire('5') + wire(0x7F));
        reader.run(1);
        EXPECT_EQ(get_q_dat_remain(&reader.bits), 0);
        EXPECT_EQ(reader.dec.task_bit_cnt, static_cast<unsigned long>(zeros + 24));
        EXPECT_EQ(reader.take(), (Chars{0x7F, '5', 0x7F}));
    }
}

TEST(CardReaderDecoder, LateStartSentinelInALaterRunStillAligns)
{
    // Clocking zeros in one run, the start sentinel in a later one: before
    // the start a pause changes nothing, long or short.
    const struct {
        unsigned long secondRunAt;
        int zeros;
    } cases[] = {{1, 30}, {50, 30}, {51, 30}, {400, 30}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "zeros " << c.zeros << ", second run at " << c.secondRunAt);
        Reader reader;
        reader.sample(std::string(size_t(c.zeros), '0'));
        reader.run(0);
        EXPECT_TRUE(reader.take().empty());
        reader.sample(wire(0x7F) + wire('1') + wire('2') + wire(0x7F));
        reader.run(c.secondRunAt);
        EXPECT_EQ(reader.take(), (Chars{0x7F, '1', '2', 0x7F}));
    }
}

TEST(CardReaderDecoder, PauseOfMoreThanFiftyTicksDiscardsAHalfCharacter)
{
    // The first half of 0x31 (1000), then a pause, then a whole 0x31.
    const struct {
        unsigned long pause;
        Chars chars;
    } cases[] = {
        {50, {0x11}}, // not more than 50: 1000 + 1000 continue one character (0x11)
        {51, {0x31}}, // more than 50: the half is gone, 0x31 comes whole
        {5000, {0x31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause);
        Reader reader;
        reader.sample("1000");
        reader.run(100);
        EXPECT_EQ(reader.dec.bitpos, 4);
        reader.sample(wire(0x31));
        reader.run(100 + c.pause);
        EXPECT_EQ(reader.take(), c.chars);
    }
}

TEST(CardReaderDecoder, TickCounterWrapIsNoPause)
{
    Reader reader;
    mcr700t_decoder_init(&reader.dec, static_cast<unsigned long>(-10));
    reader.sample("1000");
    reader.run(static_cast<unsigned long>(-10));
    reader.sample("1101");
    reader.run(20); // 30 ticks later, across the wrap
    EXPECT_EQ(reader.take(), (Chars{0x31}));
}

TEST(CardReaderDecoder, RestartDiscardsTheCharacterBeingAssembled)
{
    Reader reader;
    reader.sample("11111111 100");
    reader.run(1);
    mcr700t_decoder_restart(&reader.dec);
    EXPECT_EQ(reader.dec.bitpos, 0);
    reader.sample(wire('7'));
    reader.run(2);
    EXPECT_EQ(reader.take(), (Chars{0x7F, '7'}));
}

TEST(CardReaderDecoder, CountersFollowRunsBitsAndCharacters)
{
    Reader reader;
    reader.sample("000 11111111 10001100"); // one good, one odd character
    reader.run(1);
    reader.run(2); // nothing waits
    reader.sample(wire('9'));
    reader.run(3);
    EXPECT_EQ(reader.dec.task_cnt, 3ul);
    EXPECT_EQ(reader.dec.task_bit_cnt, 27ul);
    EXPECT_EQ(reader.dec.total_byte, 2);
}

TEST(CardReaderQueue, FullQueueDropsTheOldestAndReportsIt)
{
    for (int size : {MCR700T_BIT_QUEUE_SIZE, MCR700T_CHAR_QUEUE_SIZE, 4}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char> data(static_cast<size_t>(size));
        q_dat q{};
        ASSERT_EQ(init_q_dat(&q, data.data(), size), 0);
        for (int i = 0; i < size - 1; ++i)
            ASSERT_EQ(write_q_dat(&q, static_cast<unsigned char>(i)), 0) << i;
        EXPECT_EQ(get_q_dat_remain(&q), size - 1);
        EXPECT_EQ(write_q_dat(&q, 0xAB), -1);
        EXPECT_EQ(get_q_dat_remain(&q), size - 1);
        EXPECT_EQ(read_q_dat(&q), 1); // 0 was dropped
        int last = -1;
        for (int v; (v = read_q_dat(&q)) >= 0;)
            last = v;
        EXPECT_EQ(last, 0xAB);
        EXPECT_EQ(read_q_dat(&q), -1);
        EXPECT_EQ(get_q_dat_remain(&q), 0);
    }
}

TEST(CardReaderQueue, SizeMustBeAPowerOfTwo)
{
    const struct {
        int size;
        int result;
    } cases[] = {{16384, 0}, {1024, 0}, {2, 0}, {1000, -1}, {1, -1}, {0, -1}, {-8, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        unsigned char data[16] = {};
        q_dat q{};
        EXPECT_EQ(init_q_dat(&q, data, c.size), c.result);
    }
}

TEST(CardReaderDecoder, BitQueueOverflowKeepsTheNewestBitsOfTheSwipe)
{
    // The tasklet fell behind by more than the bit queue holds: the oldest
    // clocking zeros go, the track behind them is whole.
    Reader reader;
    reader.sample(std::string(MCR700T_BIT_QUEUE_SIZE, '0'));
    reader.sample(kRecordedTrack);
    EXPECT_EQ(reader.bitOverflows, int(std::string(kRecordedTrack).size()) + 1);
    EXPECT_EQ(get_q_dat_remain(&reader.bits), MCR700T_BIT_QUEUE_SIZE - 1);
    reader.run(1);
    EXPECT_EQ(reader.take(), kRecordedChars);
}

TEST(CardReaderDecoder, CharacterQueueOverflowKeepsTheNewest1023)
{
    // Characters 1, 2, ... 127, 1, 2, ...: none is 0x00, so each is told apart.
    const auto value = [](int i) { return i % 127 + 1; };
    const struct {
        int characters;
        int overflows;
    } cases[] = {{1023, 0}, {1024, 1}, {1030, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        Reader reader;
        std::string stream;
        for (int i = 0; i < c.characters; ++i)
            stream += wire(value(i));
        reader.sample(stream);
        const mcr700t_run r = reader.run(1);
        EXPECT_EQ(r.queued, c.characters);
        EXPECT_EQ(r.overflows, c.overflows);
        EXPECT_EQ(reader.dec.total_byte, c.characters);
        const Chars got = reader.take();
        ASSERT_EQ(int(got.size()), c.characters - c.overflows);
        EXPECT_EQ(got.front(), value(c.overflows));
        EXPECT_EQ(got.back(), value(c.characters - 1));
    }
}
