/*
 * Builds reader replies byte by byte, feeds them to takeFelicaReply and takeTypeAReply, and checks
 * the outcome and what the CardLatch then holds. A first well-formed reply is latched; a second is
 * caught if it agrees with the first and is a discord if it differs. After a catch a further read
 * is not taken until a reply with no card empties the latch. The reply structs start out
 * well-formed, so each refused row departs from that in one respect or is written out as raw
 * bytes. Order matters throughout, because successive reads act on the same latch.
 */
#include "CardLatch.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kIdm = {0x01, 0x2E, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const Bytes kPmm = {0x00, 0xF1, 0x00, 0x00, 0x00, 0x01, 0x43, 0x00};

// The defaults give a reply that is taken. A test changes a field to get one particular deviation.
struct FelicaReply {
    Bytes idm = kIdm;
    Bytes pmm = kPmm;
    uint8_t cards = 1;
    uint8_t target = 1;
    uint8_t responseLength = 20;
    uint8_t responseCode = 1;
    int cut = 0;  // bytes taken off the end

    Bytes bytes() const
    {
        Bytes r = {0xD5, 0x4B, cards, target, responseLength, responseCode};
        r.insert(r.end(), idm.begin(), idm.end());
        r.insert(r.end(), pmm.begin(), pmm.end());
        // The length byte sits at index 4 and counts itself, so a whole reply has responseLength +
        // 4 bytes. The fields above fill 22: a length of 18 needs no padding, while 20 adds two
        // zero bytes to reach 24. The reply is never shortened here.
        r.resize(size_t(responseLength) + 4 > r.size() ? size_t(responseLength) + 4 : r.size(), 0);
        // Cut after padding, so the length byte stays as it was: with cut = 1 it still calls for
        // 24 bytes but 23 arrive.
        r.resize(r.size() - size_t(cut));
        return r;
    }
};

// Eight bytes come before the UID, so the default four-byte UID makes a reply of 12 bytes.
struct TypeAReply {
    Bytes uid = {0xA1, 0xB2, 0xC3, 0xD4};
    uint8_t cards = 1;
    uint8_t target = 1;
    Bytes atqa = {0x00, 0x04};
    int uidLengthByte = -1;  // the UID's own length unless set
    int extra = 0;           // bytes added at the end

    Bytes bytes() const
    {
        // An override changes only the stated length, not the bytes sent: 5 with a four-byte UID
        // announces 13 bytes in a reply of 12.
        Bytes r = {0xD5, 0x4B, cards, target, atqa[0], atqa[1], 0x08,
                   uint8_t(uidLengthByte >= 0 ? uidLengthByte : int(uid.size()))};
        r.insert(r.end(), uid.begin(), uid.end());
        r.insert(r.end(), size_t(extra), 0);
        return r;
    }
};

ReadOutcome feedFelica(CardLatch& latch, const Bytes& reply)
{
    // For an empty reply the size is 0 and data() may be null.
    return takeFelicaReply(latch, reply.data(), uint32_t(reply.size()));
}
ReadOutcome feedTypeA(CardLatch& latch, const Bytes& reply)
{
    return takeTypeAReply(latch, reply.data(), uint32_t(reply.size()));
}

// Takes a plain function pointer, so the lambdas passed in must not capture anything.
FelicaReply felica(void (*change)(FelicaReply&))
{
    FelicaReply r;
    change(r);
    return r;
}
TypeAReply typeA(void (*change)(TypeAReply&))
{
    TypeAReply r;
    change(r);
    return r;
}

struct FirstReadCase {
    const char* name;
    Bytes reply;
    ReadOutcome outcome;
};
// googletest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const FirstReadCase& c, std::ostream* os) { *os << c.name; }

class FelicaFirstRead : public ::testing::TestWithParam<FirstReadCase> {};

TEST_P(FelicaFirstRead, IsTakenOnlyWhenWellFormed)
{
    CardLatch latch;
    EXPECT_EQ(feedFelica(latch, GetParam().reply), GetParam().outcome);
    // A refused reply must leave the latch untouched, not just return another outcome.
    EXPECT_EQ(latch.count, GetParam().outcome == ReadOutcome::Latched ? 1 : 0);
}

// The row names become part of the test names, so within a suite they must be unique and made of
// letters and digits. NoCard and Empty differ: a reply whose third byte is zero reports an empty
// reader, while no bytes at all are merely not taken.
INSTANTIATE_TEST_SUITE_P(
    Replies, FelicaFirstRead,
    ::testing::Values(
        FirstReadCase{"WithSystemCode", FelicaReply().bytes(), ReadOutcome::Latched},
        FirstReadCase{"WithoutSystemCode", felica([](FelicaReply& r) { r.responseLength = 18; }).bytes(),
                      ReadOutcome::Latched},
        FirstReadCase{"NoCard", {0xD5, 0x4B, 0x00}, ReadOutcome::NoCard},
        FirstReadCase{"TwoCards", felica([](FelicaReply& r) { r.cards = 2; }).bytes(), ReadOutcome::NotTaken},
        FirstReadCase{"OtherTarget", felica([](FelicaReply& r) { r.target = 2; }).bytes(), ReadOutcome::NotTaken},
        FirstReadCase{"OddResponseLength", felica([](FelicaReply& r) { r.responseLength = 19; }).bytes(),
                      ReadOutcome::NotTaken},
        FirstReadCase{"ReplyShorterThanItsResponse", felica([](FelicaReply& r) { r.cut = 1; }).bytes(),
                      ReadOutcome::NotTaken},
        FirstReadCase{"OtherResponseCode", felica([](FelicaReply& r) { r.responseCode = 0; }).bytes(),
                      ReadOutcome::NotTaken},
        FirstReadCase{"HeaderOnly", {0xD5, 0x4B, 0x01, 0x01, 0x14}, ReadOutcome::NotTaken},
        FirstReadCase{"Empty", {}, ReadOutcome::NotTaken}),
    [](const ::testing::TestParamInfo<FirstReadCase>& info) { return std::string(info.param.name); });

class TypeAFirstRead : public ::testing::TestWithParam<FirstReadCase> {};

TEST_P(TypeAFirstRead, IsTakenOnlyWhenWellFormed)
{
    CardLatch latch;
    EXPECT_EQ(feedTypeA(latch, GetParam().reply), GetParam().outcome);
    EXPECT_EQ(latch.count, GetParam().outcome == ReadOutcome::Latched ? 1 : 0);
}

// The 16 and 17 byte rows fix the longest UID accepted. A reply must also have exactly the length
// its UID length byte announces: one byte more or less is refused.
INSTANTIATE_TEST_SUITE_P(
    Replies, TypeAFirstRead,
    ::testing::Values(
        FirstReadCase{"FourByteUid", TypeAReply().bytes(), ReadOutcome::Latched},
        FirstReadCase{"TenByteUid", typeA([](TypeAReply& r) { r.uid = Bytes(10, 0x5A); }).bytes(),
                      ReadOutcome::Latched},
        FirstReadCase{"SixteenByteUid", typeA([](TypeAReply& r) { r.uid = Bytes(16, 0x5A); }).bytes(),
                      ReadOutcome::Latched},
        FirstReadCase{"SeventeenByteUid", typeA([](TypeAReply& r) { r.uid = Bytes(17, 0x5A); }).bytes(),
                      ReadOutcome::NotTaken},
        FirstReadCase{"NoCard", {0xD5, 0x4B, 0x00}, ReadOutcome::NoCard},
        FirstReadCase{"NoAnswerToRequest", typeA([](TypeAReply& r) { r.atqa = {0x00, 0x00}; }).bytes(),
                      ReadOutcome::NotTaken},
        FirstReadCase{"OtherTarget", typeA([](TypeAReply& r) { r.target = 2; }).bytes(), ReadOutcome::NotTaken},
        FirstReadCase{"LongerThanItsUid", typeA([](TypeAReply& r) { r.extra = 1; }).bytes(), ReadOutcome::NotTaken},
        FirstReadCase{"ShorterThanItsUid", typeA([](TypeAReply& r) { r.uidLengthByte = 5; }).bytes(),
                      ReadOutcome::NotTaken},
        FirstReadCase{"HeaderOnly", {0xD5, 0x4B, 0x01, 0x01, 0x00, 0x04, 0x08}, ReadOutcome::NotTaken}),
    [](const ::testing::TestParamInfo<FirstReadCase>& info) { return std::string(info.param.name); });

// Two reads of a card, and what they make of the latch.
struct SecondReadCase {
    const char* name;
    bool felica;
    Bytes first;
    Bytes second;
    ReadOutcome outcome;
};
void PrintTo(const SecondReadCase& c, std::ostream* os) { *os << c.name; }

class CardLatchSecondRead : public ::testing::TestWithParam<SecondReadCase> {};

TEST_P(CardLatchSecondRead, ReportsOnlyAgreeingReads)
{
    const SecondReadCase& c = GetParam();
    CardLatch latch;
    // Both feeders have the same signature, so either fits one function pointer. Both reads of a
    // row go through the same one.
    auto feed = c.felica ? feedFelica : feedTypeA;
    ASSERT_EQ(feed(latch, c.first), ReadOutcome::Latched);
    EXPECT_EQ(feed(latch, c.second), c.outcome);
    // The second read is counted even when it disagrees, so a count of 2 alone does not mean that
    // a card was caught.
    EXPECT_EQ(latch.count, 2);
}

// The discord rows change as little as possible: the last IDm byte goes from EF to EE, and the
// first PMm byte from 00 to 01. A comparison that leaves out either field or stops early fails a
// row.
INSTANTIATE_TEST_SUITE_P(
    Reads, CardLatchSecondRead,
    ::testing::Values(
        SecondReadCase{"FelicaSameCard", true, FelicaReply().bytes(), FelicaReply().bytes(), ReadOutcome::Caught},
        SecondReadCase{"FelicaOtherIdm", true, FelicaReply().bytes(),
                       felica([](FelicaReply& r) { r.idm[7] ^= 1; }).bytes(), ReadOutcome::Discord},
        SecondReadCase{"FelicaOtherPmm", true, FelicaReply().bytes(),
                       felica([](FelicaReply& r) { r.pmm[0] ^= 1; }).bytes(), ReadOutcome::Discord},
        SecondReadCase{"TypeASameCard", false, TypeAReply().bytes(), TypeAReply().bytes(), ReadOutcome::Caught},
        SecondReadCase{"TypeAOtherUid", false, TypeAReply().bytes(),
                       typeA([](TypeAReply& r) { r.uid[0] ^= 1; }).bytes(), ReadOutcome::Discord},
        // 10-byte UIDs that agree in their first 8 bytes are still different cards.
        SecondReadCase{"TypeAOtherTail", false,
                       typeA([](TypeAReply& r) { r.uid = Bytes(10, 0x5A); }).bytes(),
                       typeA([](TypeAReply& r) { r.uid = Bytes(10, 0x5A); r.uid[9] = 0; }).bytes(),
                       ReadOutcome::Discord},
        // So are a 7-byte UID and the 8-byte one it pads to.
        SecondReadCase{"TypeAOtherLength", false,
                       typeA([](TypeAReply& r) { r.uid = Bytes(7, 0x5A); }).bytes(),
                       typeA([](TypeAReply& r) { r.uid = Bytes(7, 0x5A); r.uid.push_back(0); }).bytes(),
                       ReadOutcome::Discord}),
    [](const ::testing::TestParamInfo<SecondReadCase>& info) { return std::string(info.param.name); });

TEST(CardLatch, CardStayingOnTheReaderIsNotTakenAgain)
{
    CardLatch latch;
    ASSERT_EQ(feedFelica(latch, FelicaReply().bytes()), ReadOutcome::Latched);
    ASSERT_EQ(feedFelica(latch, FelicaReply().bytes()), ReadOutcome::Caught);
    // The third identical read is refused and the count stays at 2, so a card left lying on the
    // reader is reported once.
    EXPECT_EQ(feedFelica(latch, FelicaReply().bytes()), ReadOutcome::NotTaken);
    EXPECT_EQ(latch.count, 2);
}

TEST(CardLatch, EmptyReaderResetsTheLatch)
{
    struct Case {
        const char* name;
        bool felica;
    };
    // The latch is filled by FeliCa reads in both cases, so the second one shows that a Type A
    // poll finding no card empties it too.
    for (const Case& c : {Case{"FeliCa poll", true}, Case{"Type A poll", false}}) {
        SCOPED_TRACE(c.name);
        CardLatch latch;
        ASSERT_EQ(feedFelica(latch, FelicaReply().bytes()), ReadOutcome::Latched);
        ASSERT_EQ(feedFelica(latch, FelicaReply().bytes()), ReadOutcome::Caught);
        const Bytes none = {0xD5, 0x4B, 0x00};
        EXPECT_EQ(c.felica ? feedFelica(latch, none) : feedTypeA(latch, none), ReadOutcome::NoCard);
        EXPECT_TRUE(latch.empty());
        // After the reset the same card starts over as a first read.
        EXPECT_EQ(feedFelica(latch, FelicaReply().bytes()), ReadOutcome::Latched);
    }
}

TEST(CardLatch, TypeAReadKeepsTheUidAndItsLength)
{
    CardLatch latch;
    const TypeAReply reply = typeA([](TypeAReply& r) { r.uid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; });
    ASSERT_EQ(feedTypeA(latch, reply.bytes()), ReadOutcome::Latched);
    EXPECT_EQ(latch.type, CardLatch::TypeA);
    EXPECT_EQ(latch.idLength(), 10u);
    // The first read is stored in id[0] from its first byte on. Ten bytes are compared, so a UID
    // shortened to eight would fail.
    EXPECT_EQ(Bytes(latch.id[0], latch.id[0] + 10), reply.uid);
}

}  // namespace
