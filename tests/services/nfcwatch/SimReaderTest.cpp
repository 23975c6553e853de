// The simulated reader behind the reader library: what the polling service
// and the tests rely on.
#include "NfcReaderControl.h"
#include "rcs956.h"
#include "rcs956_sim.h"

#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The fourth byte tells the two polls apart: 01 for FeliCa, 00 for Type A. The 01 next to the end
// of this frame asks for the system code, which is why a FeliCa reply below ends in 88 B4.
const Bytes kFelicaPoll = {0xD4, 0x4A, 0x01, 0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00};
const Bytes kTypeAPoll = {0xD4, 0x4A, 0x01, 0x00};
// A poll that finds no card still succeeds: the reply is complete and its target count is 0.
const Bytes kNoCard = {0xD5, 0x4B, 0x00};

class SimReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opening the reader creates the control socket at this path, so the control can connect
        // only after it. A fatal failure here skips the test body.
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(rcs956_uart_open(&dev, path.c_str()), 0u);
        ASSERT_TRUE(control.connectTo(path));
    }
    void TearDown() override
    {
        control.close();
        // TearDown runs even when SetUp failed. The zeroed dev then has a null impl and there is
        // nothing to close.
        if (dev.impl)
            rcs956_close(&dev);
    }

    unsigned execute(const Bytes& frame, Bytes* reply)
    {
        uint8_t buf[128];
        uint32_t length = 0;
        const unsigned rc = rcs956_execute_command(&dev, frame.data(), uint32_t(frame.size()), sizeof buf,
                                                   buf, &length, 100);
        // On an error the reply becomes empty, whatever the call left in length.
        reply->assign(buf, buf + (rc == 0 ? length : 0));
        return rc;
    }
    Bytes poll(const Bytes& frame)
    {
        Bytes reply;
        // ASSERT macros work only in functions returning void, so a failed command is recorded
        // here and an empty reply goes back to the caller.
        EXPECT_EQ(execute(frame, &reply), 0u);
        return reply;
    }

    // The path is built from dir, so dir has to be declared first. Members are destroyed in
    // reverse order, which removes the directory last.
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/ttyS0";
    rcs956_dev dev{};
    NfcReaderControl control;
};

struct CardCase {
    const char* name;
    std::string request;
    Bytes felicaReply;
    Bytes typeAReply;
};
// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// bytes of the struct.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

class SimReaderCards : public SimReader, public ::testing::WithParamInterface<CardCase> {};

TEST_P(SimReaderCards, PollsAnswerWithTheCardInTheField)
{
    const CardCase& c = GetParam();
    std::string reply;
    // The card is presented without a number of polls, so it is still in the field for the second
    // poll.
    ASSERT_TRUE(control.request(c.request, &reply)) << reply;
    EXPECT_EQ(poll(kFelicaPoll), c.felicaReply);
    EXPECT_EQ(poll(kTypeAPoll), c.typeAReply);
}

// The 20 in the FeliCa reply counts itself: 1 length byte, 1 response code, 8 bytes IDm, 8 PMm and
// 2 system code. Four bytes before it make 24. The names become part of the test names, so they
// hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Field, SimReaderCards,
    ::testing::Values(
        CardCase{"Empty", "remove", kNoCard, kNoCard},
        // Asked for the system code, a FeliCa card sends it after IDm and PMm.
        CardCase{"FeliCa", "felica 0123456789abcdef 00f1000000014300",
                 {0xD5, 0x4B, 1, 1, 20, 1, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                  0x00, 0xF1, 0x00, 0x00, 0x00, 0x01, 0x43, 0x00, 0x88, 0xB4},
                 kNoCard},
        CardCase{"TypeAFourBytes", "typea a1b2c3d4", kNoCard,
                 {0xD5, 0x4B, 1, 1, 0x00, 0x04, 0x08, 4, 0xA1, 0xB2, 0xC3, 0xD4}},
        CardCase{"TypeASevenBytes", "typea 04a1b2c3d4e5f6", kNoCard,
                 {0xD5, 0x4B, 1, 1, 0x00, 0x44, 0x00, 7, 0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

TEST_F(SimReader, CardWithANumberOfPollsMakesWayForTheNext)
{
    // The last argument lets the card answer one poll. The Type A card waits behind it and has no
    // number, so it stays.
    ASSERT_TRUE(control.presentFelica("0123456789abcdef", "00f1000000014300", 1));
    ASSERT_TRUE(control.then("typea a1b2c3d4"));

    // A Type A poll passes the FeliCa card by without using up its poll.
    EXPECT_EQ(poll(kTypeAPoll), kNoCard);
    EXPECT_EQ(poll(kFelicaPoll).size(), 24u);
    // The FeliCa card has left after its one poll, and the Type A card now in the field does not
    // answer this kind.
    EXPECT_EQ(poll(kFelicaPoll), kNoCard);
    EXPECT_EQ(poll(kTypeAPoll).size(), 12u);
    EXPECT_EQ(poll(kTypeAPoll).size(), 12u);
}

TEST_F(SimReader, RequestsThatMakeNoSenseAreRefused)
{
    // Among these are an IDm that is too short, a missing PMm, a digit that is not hexadecimal, an
    // odd number of digits and a UID of 17 bytes.
    for (const char* request : {"felica 0123", "felica 0123456789abcdef", "typea", "typea 0g", "typea abc",
                                "typea " "000102030405060708090a0b0c0d0e0f10", "remove 0", "remove x",
                                "fail sometimes 3", "pass", "polls -1", "shake"}) {
        SCOPED_TRACE(request);
        std::string reply;
        EXPECT_FALSE(control.request(request, &reply));
        // Searching backwards from position 0 can match at the start only, so this tests for a
        // prefix.
        EXPECT_EQ(reply.rfind("error ", 0), 0u) << reply;
    }
    // "then" needs something in the field that will leave.
    ASSERT_TRUE(control.presentFelica("0123456789abcdef", "00f1000000014300"));
    EXPECT_FALSE(control.then("remove"));
}

TEST_F(SimReader, QueuedResultsComeInTheirOrder)
{
    ASSERT_TRUE(control.failTimeout(1));
    ASSERT_TRUE(control.pass(1));
    ASSERT_TRUE(control.failOther(1));

    struct Step {
        unsigned result;
        int error;
    };
    // Three results are queued and four commands sent: the last one finds the queue empty and
    // succeeds.
    for (const Step& s : {Step{RCS956_TIMEOUT, ETIMEDOUT}, Step{0, 0}, Step{RCS956_SIM_ERROR, EIO}, Step{0, 0}}) {
        SCOPED_TRACE(s.result);
        Bytes reply;
        // A successful call need not touch errno, so it is cleared first and compared only after a
        // failure.
        errno = 0;
        EXPECT_EQ(execute(kFelicaPoll, &reply), s.result);
        if (s.result != 0) {
            EXPECT_EQ(errno, s.error);
        }
    }
    // Each failed command leaves an x and each FeliCa poll that got through an F.
    EXPECT_EQ(control.trace(), "xFxF");
}

TEST_F(SimReader, PollsRequestIsAnsweredOnceThatManyPollsCame)
{
    std::atomic<int> answered{0};
    // The thread stores 1 or -1, never 0, so a refused request ends the polling loop as well.
    std::thread waiter([&] { answered = control.waitPolls(3) ? 1 : -1; });
    // Polls go on until the waiter has its answer; it counts from its request on.
    int polls = 0;
    while (answered == 0 && polls < 100000) {
        poll(kTypeAPoll);
        ++polls;
    }
    waiter.join();
    EXPECT_EQ(answered, 1);
    // Polls sent before the request arrived do not count, so the total may be above three.
    EXPECT_GE(polls, 3);
}

TEST_F(SimReader, SpeedsTheLineLacksAreRefused)
{
    for (unsigned speed : {9600u, 19200u, 38400u, 57600u, 115200u, 230400u, 460800u})
        EXPECT_EQ(rcs956_set_speed(&dev, speed), 0u) << speed;
    // 115201 is one above a valid speed: the value has to match exactly and is not rounded.
    for (unsigned speed : {0u, 1234u, 115201u})
        EXPECT_EQ(rcs956_set_speed(&dev, speed), unsigned(RCS956_SIM_BAD_SPEED)) << speed;
}

TEST_F(SimReader, ControlChannelIsForItsOwnerOnly)
{
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask keeps the bits of group and others: mode 0600 gives 0, while 0755 would give 0055.
    EXPECT_EQ(st.st_mode & 0077, 0u) << std::oct << (st.st_mode & 0777);
}

TEST_F(SimReader, OpenReaderIsNotOpenedTwice)
{
    rcs956_dev second{};
    // The open call returns the errno value itself, and a null impl means that second needs no
    // close.
    EXPECT_EQ(rcs956_uart_open(&second, path.c_str()), unsigned(EADDRINUSE));
    EXPECT_EQ(second.impl, nullptr);
}

TEST_F(SimReader, ChannelLeftByAnEndedReaderIsReplaced)
{
    rcs956_close(&dev);
    // A socket file nobody listens on, as a killed program leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), addr.sun_path);
    // bind fails on a path that exists, so its success also shows that closing the reader removed
    // its socket file.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing the descriptor does not remove the file, which leaves the stale socket the test
    // needs.
    close(fd);

    ASSERT_EQ(rcs956_uart_open(&dev, path.c_str()), 0u);
    // The fixture's control was connected to the reader closed above, so a new one is used.
    NfcReaderControl again;
    ASSERT_TRUE(again.connectTo(path));
    EXPECT_TRUE(again.presentFelica("0123456789abcdef", "00f1000000014300"));
}

TEST_F(SimReader, VersionIsTheSimulatedReaders)
{
    uint8_t ic = 0;
    uint16_t fw = 0;
    ASSERT_EQ(rcs956_get_firmware_version(&dev, &ic, &fw, 100), 0u);
    EXPECT_EQ(ic, RCS956_SIM_IC_TYPE);
    EXPECT_EQ(fw, RCS956_SIM_FIRMWARE_VERSION);
}

}  // namespace
