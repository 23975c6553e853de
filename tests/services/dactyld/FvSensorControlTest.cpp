// The simulated sensor's control channel, as the finger tool and the
// simulated terminal use it.
#include "DactyldTestSupport.h"

#include "FvSensorControl.h"

#include <QByteArray>

using namespace dactyld_test;

// One simulator serves all requests, so the finger state carries over from each row of the table
// to the next.
TEST(FvSensorControlTest, RequestsPlaceAndLiftFingersAndReportTheSensor)
{
    TestRoot root;
    FvSensorSim::Options options;
    options.root = root.root().toStdString();
    FvSensorSim sim(options);
    ASSERT_TRUE(sim.start()) << sim.error();
    FvSensorControl control;
    ASSERT_TRUE(control.connectTo(FvSensorSim::controlPath(options.root), kPatienceMs));

    const FvSensorSim::Vein vein = FvSensorSim::veinOf(4);
    // A place request carries the vein as base64 text, since requests are lines of text.
    const std::string base64 = QByteArray(reinterpret_cast<const char*>(vein.data()), int(vein.size()))
                                   .toBase64()
                                   .toStdString();
    // An empty reply text accepts whatever came back, because only the start is compared; ok and
    // finger still have to match.
    struct Case {
        std::string request;
        bool ok;
        std::string reply; // start of the reply
        int finger; // the sensor's finger afterwards
    };
    // The order of the rows matters: status expects the finger placed by the row before it, and
    // the failing requests at the end follow a lift, so they also show that a refused request
    // places no finger.
    const Case cases[] = {
        {"place " + base64, true, "", 1},
        {"status", true, "commands=0 templates=0 finger=1 led=0 linked=0", 1},
        {"lift", true, "", 0},
        {"place", true, "", 1},
        {"lift", true, "", 0},
        {"place-id 105", false, "error no template for finger 105", 0},
        {"place AAAA", false, "error not a vein", 0},
        {"silence x", false, "error silence", 0},
        {"line touch 0", false, "error line", 0},
        {"sing", false, "error unknown request", 0},
    };
    for (const Case& c : cases) {
        // Shortened so that a failure message does not print the whole base64 text.
        SCOPED_TRACE(c.request.substr(0, 20));
        std::string reply;
        EXPECT_EQ(control.request(c.request, &reply), c.ok);
        // A reply shorter than the expected start compares unequal and fails.
        EXPECT_EQ(reply.compare(0, c.reply.size(), c.reply), 0) << reply;
        EXPECT_EQ(sim.fingerPlaced(), c.finger == 1);
    }
    // Control requests bypass the serial line: after all of them the sensor has still received no
    // command frame.
    EXPECT_EQ(sim.frameCount(), 0);
}

TEST(FvSensorControlTest, TheTouchLineFollowsTheFinger)
{
    TestRoot root;
    FvSensorSim::Options options;
    options.root = root.root().toStdString();
    options.control = false;
    FvSensorSim sim(options);
    ASSERT_TRUE(sim.start()) << sim.error();
    const QString touch = QStringLiteral("/sys/class/gpio/gpio225/value");
    // The line is active low: 1 without a finger, 0 while one is placed. The file changes within
    // the call, so the test reads it without waiting.
    EXPECT_EQ(root.readFile(touch), QByteArray("1\n"));
    sim.placeFinger(FvSensorSim::veinOf(1));
    EXPECT_EQ(root.readFile(touch), QByteArray("0\n"));
    sim.liftFinger();
    EXPECT_EQ(root.readFile(touch), QByteArray("1\n"));
}
