// The hand-over between the service's threads and the serial worker, on the
// simulated sensor's line in the clear.
#include "DactyldTestSupport.h"

#include "FvLink.h"

using namespace dactyld_test;

namespace
{

// A simulated sensor with only the link on top of it, without FvSensor, so the tests choose each
// frame themselves. The members are declared in the order they depend on each other and destroyed
// in reverse.
struct LinkRig {
    LinkRig()
        : sim(options(root))
        , link(timings())
    {
    }
    ::testing::AssertionResult start()
    {
        // The port exists only once the simulator runs, and the worker is started last, when the
        // port is open and the timeout set.
        if (!sim.start())
            return ::testing::AssertionFailure() << sim.error();
        if (!link.openPort(FvSensorSim::portPath(root.root().toStdString())))
            return ::testing::AssertionFailure() << "port";
        link.setTimeout(timings().timeoutMs);
        if (!link.startWorker())
            return ::testing::AssertionFailure() << "worker";
        return ::testing::AssertionSuccess();
    }
    static FvSensorSim::Options options(const TestRoot& root)
    {
        FvSensorSim::Options o;
        o.root = root.root().toStdString();
        o.control = false;
        return o;
    }
    static FvTimings timings()
    {
        FvTimings t = fastTimings();
        // Bounds how long an unanswered command holds the line, and so how long the silence test
        // takes.
        t.timeoutMs = 300;
        return t;
    }

    TestRoot root;
    LogLines log;
    FvSensorSim sim;
    FvLink link;
};

} // namespace

TEST(FvLinkTest, ACommandWaitsForTheOneOnTheWireInsteadOfReplacingIt)
{
    LinkRig rig;
    ASSERT_TRUE(rig.start());
    // The simulator leaves one command unanswered, so the first one stays on the line until its
    // timeout of 300 ms.
    rig.sim.silence(1);
    const std::uint8_t select[] = {0x1C, 0x00, 0x02, 0x00, 0x01};
    const std::uint8_t touch[] = {0x28, 0x00, 0x01, 0x00};
    ASSERT_TRUE(rig.link.put_command(select, sizeof select));
    // Without this wait the second command could be handed over before the first is on the wire,
    // and the test would not show the case it is about.
    ASSERT_TRUE(rig.sim.waitFrames(1, kPatienceMs));
    // Its caller gave up; the next command goes once the first is over.
    std::uint8_t reply[16];
    // Blocks through the rest of the first command's timeout and then its own exchange. The 4
    // bytes are the touch reply: success, length 1, value 00.
    const int n = rig.link.cmd_resp(touch, sizeof touch, reply, sizeof reply);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(rig.sim.frameCodes(), (std::vector<std::string>{"1C", "28"}));
}

TEST(FvLinkTest, AReplyTooLongForTheCallerIsRefusedAndGone)
{
    LinkRig rig;
    ASSERT_TRUE(rig.start());
    // The version text makes an 18-byte reply.
    const std::uint8_t version[] = {0x14, 0x00, 0x01, 0x00};
    ASSERT_TRUE(rig.link.put_command(version, sizeof version));
    std::uint8_t reply[16];
    int n = 0;
    // 0 means that no reply is there yet, so polling goes on until the result is something else.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (n = rig.link.fv_get_response(reply, sizeof reply)) != 0; },
        kPatienceMs));
    EXPECT_EQ(n, -1);
    // The refused reply was used up by the poll that returned -1. If it stayed, each later poll
    // would fail again and the link would not become ready.
    EXPECT_EQ(rig.link.fv_get_response(reply, sizeof reply), 0);
    EXPECT_EQ(rig.link.fv_ready(), 1);
}

TEST(FvLinkTest, AClosedLinkAnswersEveryPollWithAnEmptySuccess)
{
    LogLines log;
    FvLink link(fastTimings());
    // Filled with FF so that the zeros expected below prove the call wrote them.
    std::uint8_t reply[8] = {0xFF, 0xFF, 0xFF};
    EXPECT_EQ(link.fv_get_response(reply, sizeof reply), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(reply, reply + 3), (std::vector<std::uint8_t>{0, 0, 0}));
    const std::uint8_t frame[] = {0x28, 0x00, 0x01, 0x00};
    EXPECT_EQ(link.cmd_resp(frame, sizeof frame, reply, sizeof reply), 0);
    EXPECT_EQ(link.fv_active(), 0);
    EXPECT_EQ(link.fv_ready(), 1);
}
