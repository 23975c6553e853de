// The service end to end: the staged program, the simulated reader and the
// application's end of the card socket.
#include "CardMessage.h"
#include "NfcwatchProgram.h"

#include <ostream>

using namespace nfcwatch_test;

namespace {

// A card number as the service's log shows it: its last four digits.
QString shown(const char* id)
{
    return QString::fromStdString(CardMessage::maskedNumber(std::string(id)));
}

const QString kMessageA = felicaMessage(QString::fromLatin1(kIdmA));
const QString kMessageB = felicaMessage(QString::fromLatin1(kIdmB));

TEST(NfcwatchCards, FelicaCardPresentedSendsOneMessage)
{
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));

    ASSERT_TRUE(nfc.waitForMessages(1)) << nfc.output().toStdString();
    EXPECT_EQ(nfc.messages.first(), kMessageA);
    EXPECT_TRUE(nfc.output().contains(QStringLiteral("Catch FeliCa Card\n  IDm %1\n  PMM %2\n")
                                          .arg(shown(kIdmA), QLatin1String(kPmmA))))
        << nfc.output().toStdString();
    EXPECT_FALSE(nfc.output().contains(QLatin1String(kIdmA)));
}

TEST(NfcwatchCards, CardHeldOnTheReaderIsNotReportedAgain)
{
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));
    ASSERT_TRUE(nfc.waitForMessages(1));
    // The card stays for many more polls, then another one comes: its
    // message is the next event, and nothing may have come before it.
    ASSERT_TRUE(nfc.reader().waitPolls(20));
    ASSERT_TRUE(nfc.reader().remove(2));
    ASSERT_TRUE(nfc.reader().then(std::string("felica ") + kIdmB + " " + kPmmB));

    ASSERT_TRUE(nfc.waitForMessages(2));
    EXPECT_EQ(nfc.messages, QStringList({kMessageA, kMessageB}));
}

TEST(NfcwatchCards, CardPresentedAgainAfterRemovalIsReportedAgain)
{
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));
    ASSERT_TRUE(nfc.waitForMessages(1));
    ASSERT_TRUE(nfc.reader().remove(2));
    ASSERT_TRUE(nfc.reader().then(std::string("felica ") + kIdmA + " " + kPmmA));
    ASSERT_TRUE(nfc.waitForMessages(2));
    // Another card after it shows that the second presentation brought one message.
    ASSERT_TRUE(nfc.reader().remove(2));
    ASSERT_TRUE(nfc.reader().then(std::string("felica ") + kIdmB + " " + kPmmB));

    ASSERT_TRUE(nfc.waitForMessages(3));
    EXPECT_EQ(nfc.messages, QStringList({kMessageA, kMessageA, kMessageB}));
}

struct TypeACase {
    const char* name;
    const char* uid;
    int length;
    const char* id;  // as the message carries it
};
void PrintTo(const TypeACase& c, std::ostream* os) { *os << c.name; }

class NfcwatchTypeACards : public ::testing::TestWithParam<TypeACase> {};

TEST_P(NfcwatchTypeACards, MessageCarriesTheWholeUidAndItsLength)
{
    const TypeACase& c = GetParam();
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().presentTypeA(c.uid));

    ASSERT_TRUE(nfc.waitForMessages(1)) << nfc.output().toStdString();
    EXPECT_EQ(nfc.messages.first(), typeAMessage(c.length, QString::fromLatin1(c.id)));
    EXPECT_TRUE(nfc.output().contains(
        QStringLiteral("Catch TypeA Card\n  ID(%1) %2\n").arg(c.length).arg(shown(c.id))))
        << nfc.output().toStdString();
    EXPECT_FALSE(nfc.output().contains(QLatin1String(c.id)));
}

INSTANTIATE_TEST_SUITE_P(
    Uids, NfcwatchTypeACards,
    ::testing::Values(
        // Shorter UIDs are padded with zero bytes to the 8 bytes of a FeliCa IDm.
        TypeACase{"FourBytes", "a1b2c3d4", 4, "a1b2c3d400000000"},
        TypeACase{"SevenBytes", "04a1b2c3d4e5f6", 7, "04a1b2c3d4e5f600"},
        // Longer ones are sent whole, not cut to 8 bytes.
        TypeACase{"TenBytes", "04a1b2c3d4e5f6071829", 10, "04a1b2c3d4e5f6071829"}),
    [](const ::testing::TestParamInfo<TypeACase>& info) { return std::string(info.param.name); });

TEST(NfcwatchCards, DifferentFelicaCardsInConsecutiveReadsAreNotReported)
{
    NfcwatchProgram nfc;
    nfc.startPolling();
    // A answers one poll only, B takes its place at once.
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA, 1));
    ASSERT_TRUE(nfc.reader().then(std::string("felica ") + kIdmB + " " + kPmmB));

    // B, read twice after the disagreement, is the first card reported.
    ASSERT_TRUE(nfc.waitForMessages(1));
    EXPECT_EQ(nfc.messages, QStringList({kMessageB}));
    EXPECT_TRUE(nfc.output().contains(
        QStringLiteral("Discord FeliCa ID's!!\n  IDm %1, %2\n  PMM %3, %4\n")
            .arg(shown(kIdmA), shown(kIdmB), QLatin1String(kPmmA), QLatin1String(kPmmB))))
        << nfc.output().toStdString();
}

TEST(NfcwatchCards, TypeAUidsThatDifferOnlyPastTheirEighthByteAreDifferentCards)
{
    const char first[] = "04a1b2c3d4e5f6071829";
    const char second[] = "04a1b2c3d4e5f607aabb";
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().presentTypeA(first, 1));
    ASSERT_TRUE(nfc.reader().then(std::string("typea ") + second));

    ASSERT_TRUE(nfc.waitForMessages(1));
    EXPECT_EQ(nfc.messages, QStringList({typeAMessage(10, QString::fromLatin1(second))}));
    EXPECT_TRUE(nfc.output().contains(QStringLiteral("Discord TypeA ID's!!\n  ID(10, 10) %1, %2\n")
                                          .arg(shown(first), shown(second))))
        << nfc.output().toStdString();
}

// Which polls the reader sees for a card that lies on it from the first
// poll on: between the two reads of a card only its own kind is polled, and a
// card that stays is polled by its kind alone.
struct PollOrderCase {
    const char* name;
    const char* request;
    const char* trace;  // F FeliCa poll, A Type A poll, | field off
};
void PrintTo(const PollOrderCase& c, std::ostream* os) { *os << c.name; }

class NfcwatchPollOrder : public ::testing::TestWithParam<PollOrderCase> {};

TEST_P(NfcwatchPollOrder, OnlyTheCardsOwnKindIsPolledWhileItLies)
{
    const PollOrderCase& c = GetParam();
    NfcwatchProgram nfc;
    nfc.start();
    nfc.connectReader();
    std::string reply;
    ASSERT_TRUE(nfc.reader().request(c.request, &reply)) << reply;
    nfc.applicationStarted();
    ASSERT_TRUE(nfc.waitForMessages(1));
    ASSERT_TRUE(nfc.reader().waitPolls(3));

    const std::string trace = nfc.reader().trace();
    EXPECT_EQ(trace.substr(0, std::string(c.trace).size()), c.trace) << trace;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, NfcwatchPollOrder,
    ::testing::Values(PollOrderCase{"FeliCa", "felica 0123456789abcdef 00f1000000014300", "F|F|F|F|"},
                      // The first pass looks for FeliCa before it finds the Type A card.
                      PollOrderCase{"TypeA", "typea a1b2c3d4", "FA|A|A|A|"}),
    [](const ::testing::TestParamInfo<PollOrderCase>& info) { return std::string(info.param.name); });

TEST(NfcwatchCards, MessageGoesToTheSocketGivenOnTheCommandLine)
{
    NfcwatchProgram nfc(QStringLiteral("/tmp/other.uds"));
    nfc.startPolling({QStringLiteral("-a"), QStringLiteral("/tmp/other.uds")});
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));

    ASSERT_TRUE(nfc.waitForMessages(1)) << nfc.output().toStdString();
    EXPECT_EQ(nfc.messages.first(), kMessageA);
}

TEST(NfcwatchCards, ReaderIsOpenedOnThePortGivenOnTheCommandLine)
{
    NfcwatchProgram nfc;
    nfc.applicationStarted();
    nfc.start({QStringLiteral("c"), QStringLiteral("/dev/ttyS2")});
    nfc.connectReader(QStringLiteral("/dev/ttyS2"));
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));

    ASSERT_TRUE(nfc.waitForMessages(1)) << nfc.output().toStdString();
    EXPECT_EQ(nfc.messages.first(), kMessageA);
}

}  // namespace
