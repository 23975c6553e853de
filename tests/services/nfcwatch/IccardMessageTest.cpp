/*
 * Checks the exact XML text iccardMessage builds from a chip type, a firmware version and a card
 * latch. Each table entry gives a card type, the raw identifier bytes and the expected text;
 * latched() turns the entry into a CardLatch, and the parameterised test compares the two strings
 * whole.
 */
#include "IccardMessage.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct MessageCase {
    const char* name;
    CardLatch::Type type;
    std::vector<uint8_t> id;
    const char* expected;
};
// GoogleTest finds this by the argument's namespace and prints the case's name instead of its raw
// bytes.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

CardLatch latched(const MessageCase& c)
{
    CardLatch latch;
    latch.count = 2;
    latch.type = c.type;
    for (int slot = 0; slot < 2; ++slot) {
        // Copies without a bound, so an entry's identifier must fit one slot; the longest here has
        // 16 bytes.
        std::memcpy(latch.id[slot], c.id.data(), c.id.size());
        // Only Type A identifiers vary in length, so the length travels beside the bytes: a1b2c3d4
        // stores 4, which the message must show as its len. FeliCa expects 8 without it.
        if (c.type == CardLatch::TypeA)
            latch.extra[slot][0] = uint8_t(c.id.size());
    }
    return latch;
}

class IccardMessageText : public ::testing::TestWithParam<MessageCase> {};

TEST_P(IccardMessageText, CarriesReaderCardTypeLengthAndIdentifier)
{
    const MessageCase& c = GetParam();
    // The version's leading zero must survive: 0x0b1c is expected as 0b1c, not b1c.
    EXPECT_EQ(iccardMessage(0x3a, 0x0b1c, latched(c)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, IccardMessageText,
    ::testing::Values(
        MessageCase{"FeliCa", CardLatch::FeliCa, {0x01, 0x2E, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
                    "<iccard><ictype>3a</ictype><fwver>0b1c</fwver><type>FeliCa</type><len>8</len>"
                    "<id>012e456789abcdef</id></iccard>"},
        MessageCase{"TypeAFourBytes", CardLatch::TypeA, {0xA1, 0xB2, 0xC3, 0xD4},
                    "<iccard><ictype>3a</ictype><fwver>0b1c</fwver><type>TypeA</type><len>4</len>"
                    "<id>a1b2c3d400000000</id></iccard>"},
        MessageCase{"TypeASevenBytes", CardLatch::TypeA, {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6},
                    "<iccard><ictype>3a</ictype><fwver>0b1c</fwver><type>TypeA</type><len>7</len>"
                    "<id>04a1b2c3d4e5f600</id></iccard>"},
        MessageCase{"TypeATenBytes", CardLatch::TypeA, {0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18, 0x29},
                    "<iccard><ictype>3a</ictype><fwver>0b1c</fwver><type>TypeA</type><len>10</len>"
                    "<id>04a1b2c3d4e5f6071829</id></iccard>"},
        MessageCase{"TypeASixteenBytes", CardLatch::TypeA,
                    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF},
                    "<iccard><ictype>3a</ictype><fwver>0b1c</fwver><type>TypeA</type><len>16</len>"
                    "<id>000102030405060708090a0b0c0d0eff</id></iccard>"}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

}  // namespace
