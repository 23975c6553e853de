// The service's request and status handling, run in this process with short
// waits on the simulated sensor: every request answered once with its own
// cmd, templates reaching the sensor's banks, identification in two steps,
// finger events, and a sensor that stops answering.
#include "DactyldTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace dactyld_test;

namespace
{

// The copy takes FvTemplateSize bytes from the vein, so the vein must hold at least that many.
// stat stays 0.
FvMessage templateWrite(int bank, int slot, const FvSensorSim::Vein& vein)
{
    FvMessage m = QueueClient::request(FvCmdTmplWrite, 0, bank, slot);
    std::memcpy(m.buf, vein.data(), FvTemplateSize);
    return m;
}

} // namespace

// gtest constructs a new fixture for each test, so stored templates and log lines do not carry
// over. The ASSERT in SetUp matters: if the rig does not start, the test body is skipped and the
// reason from start() is printed, instead of a row of failed calls.
class DactyldServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(rig.start()); }
    ServiceRig rig;
};

// start() returns once the status thread has logged its beginning, so the start-up frames are
// already recorded and can be read without waiting.
TEST_F(DactyldServiceTest, StartUpLinksTheSensorAndLeavesTheMarker)
{
    EXPECT_TRUE(rig.sim.linked());
    EXPECT_TRUE(QFile::exists(rig.root.path(QStringLiteral("/tmp/FINGER_OK"))));
    // Version, serial, link set-up, flash check, restore, sub-template, level.
    const std::vector<std::string> expected = {"14", "14", "1F", "36", "33", "3A", "20"};
    const std::vector<std::string> codes = rig.sim.frameCodes();
    // More frames may follow the start-up sequence, so just the first seven codes are compared.
    // The size check is fatal because begin() + 7 would run past the end of a shorter list.
    ASSERT_GE(codes.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(codes.begin(), codes.begin() + long(expected.size())), expected);
}

TEST_F(DactyldServiceTest, QueuesAndKeyFilesAreTheOwnersOnly)
{
    for (int q : {rig.client.requestQueue(), rig.client.replyQueue()}) {
        struct msqid_ds ds;
        ASSERT_EQ(msgctl(q, IPC_STAT, &ds), 0);
        EXPECT_EQ(ds.msg_perm.mode & 0777, 0600u);
    }
    for (const char* file : {FvRequestKeyFile, FvReplyKeyFile}) {
        SCOPED_TRACE(file);
        struct stat st;
        ASSERT_EQ(stat(QFile::encodeName(rig.root.path(QString::fromLatin1(file))).constData(), &st), 0);
        // st_mode also holds the file type: a regular file with these rights reads 0100600, and
        // the mask takes that down to 0600.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// All twelve requests are queued before a reply is read, so the replies have to come back in
// sending order. An answer left out or given twice in between would shift the rest, and the cmd of
// a later case would no longer match.
TEST_F(DactyldServiceTest, EveryRequestIsAnsweredOnceWithItsOwnCommandInOrder)
{
    struct Case {
        int cmd;
        int stat;
        int res;
    };
    const Case cases[] = {
        {FvCmdInfo, 0, 0}, {FvCmdLedGreen, 1, 0}, {FvCmdBuzzer, 0, 0}, {FvCmdLevel, 2, 0}, {FvCmdPdClear, 0, 0},
        {FvCmdBankChg, 0, 0}, {FvCmdTmplStat, 0, 0}, {24, 0, 1}, {25, 0, 1}, {38, 0, 0}, {39, 0, 0}, {40, 0, 0},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(rig.client.send(QueueClient::request(c.cmd, c.stat)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        FvMessage reply;
        ASSERT_TRUE(rig.client.reply(&reply));
        EXPECT_EQ(reply.mtype, FvTypeToApp);
        EXPECT_EQ(reply.cmd, c.cmd);
        EXPECT_EQ(reply.res, c.res);
    }
}

TEST_F(DactyldServiceTest, InfoCarriesTheSensorsVersionAndSerial)
{
    FvMessage reply;
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdInfo), &reply));
    EXPECT_EQ(reply.res, 0);
    // Cut to the 16 bytes of its field.
    EXPECT_EQ(fvText(reply, FvVersionOffset, FvVersionTextMax), "H1EAX/ver/01/05");
    EXPECT_EQ(fvText(reply, FvSerialOffset, FvVersionTextMax), "SIMFV0001");
}

// The client is not opened again. It keeps the queue ids it got during the first service's run, so
// the second service has to serve those same queues.
TEST_F(DactyldServiceTest, AServiceStartedAgainOnTheSameSensorBringsItUp)
{
    // The service ends (a crash, a restart by the start-up scripts) while the
    // sensor stays: the next one finds the line as the last one left it.
    rig.service.stop();
    Dactyld again(fastTimings());
    ASSERT_EQ(again.start(), 0);
    FvMessage reply;
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdInfo), &reply));
    EXPECT_EQ(reply.res, 0);
    EXPECT_EQ(fvText(reply, FvSerialOffset, FvVersionTextMax), "SIMFV0001");
    again.stop();
}

// This test builds its rig itself, since the fixture passes no options and the flash file has to
// be named before the sensor is constructed.
TEST(DactyldSensorFlashTest, TemplatesOutliveTheSensorWhoseFlashKeepsThem)
{
    // Declared ahead of the rig and so destroyed after it: the directory with the flash file is
    // still there while the rig shuts down.
    QTemporaryDir flash;
    ASSERT_TRUE(flash.isValid());
    FvSensorSim::Options options;
    options.flashFile = flash.filePath(QStringLiteral("fvsensor-flash")).toStdString();
    ServiceRig rig(options);
    ASSERT_TRUE(rig.start());
    const FvSensorSim::Vein kept = FvSensorSim::veinOf(7);
    const FvSensorSim::Vein deleted = FvSensorSim::veinOf(8);
    FvMessage reply;
    ASSERT_TRUE(rig.client.call(templateWrite(3, 12, kept), &reply));
    ASSERT_EQ(reply.res, 0);
    ASSERT_TRUE(rig.client.call(templateWrite(32771, 5, deleted), &reply));
    ASSERT_EQ(reply.res, 0);
    // One template is written and then deleted, so the flash file has to follow deletions too. If
    // it kept writes alone, the second sensor would come up with two templates.
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdDelete, 0, 32771, 5), &reply));
    ASSERT_EQ(reply.res, 0);
    rig.service.stop();
    rig.sim.stop();

    // The sensor comes up again (a crash, a power cycle): what was stored
    // when it ended is there, and nothing else.
    options.root = rig.root.root().toStdString();
    // The rig put its root into its own copy of the options, so the path had to be set here as
    // well. The flash file is the same, and no service runs on this sensor.
    FvSensorSim again(options);
    ASSERT_TRUE(again.start()) << again.error();
    EXPECT_EQ(again.templateCount(), 1);
    EXPECT_EQ(again.templateAt(3, 12), kept);
    EXPECT_FALSE(again.hasTemplate(32771, 5));
    again.stop();
}

// Four messages that deserve no answer are followed by a valid one. Had one of them been answered,
// that answer would arrive first and its cmd would differ, so the test need not sit out a timeout
// to prove silence.
TEST_F(DactyldServiceTest, InvalidCommandsAndForeignTypesGetNoAnswer)
{
    ASSERT_TRUE(rig.client.send(QueueClient::request(0)));
    ASSERT_TRUE(rig.client.send(QueueClient::request(41)));
    FvMessage foreign = QueueClient::request(FvCmdInfo);
    foreign.mtype = FvTypeToApp;
    ASSERT_TRUE(rig.client.send(foreign));
    ASSERT_TRUE(rig.client.sendRaw(FvTypeToService, QByteArray(100, '\1')));
    // The next valid request's answer is the first to come.
    ASSERT_TRUE(rig.client.send(QueueClient::request(FvCmdTmplStat)));
    FvMessage reply;
    ASSERT_TRUE(rig.client.reply(&reply));
    EXPECT_EQ(reply.cmd, FvCmdTmplStat);
    // has() is enough without waitFor(), because the bad messages were taken off the queue before
    // the valid one was answered.
    EXPECT_TRUE(rig.log.has("Command Code Error."));
    EXPECT_TRUE(rig.log.has("Other type."));
}

TEST_F(DactyldServiceTest, TemplatesLandInTheirBankAndSlot)
{
    struct Case {
        int bank;
        int slot;
        int seed;
    };
    // 32771 is 32768 + 3 and shares slot 12 with bank 3: if the top bit of a 16-bit bank number
    // were lost, the template would land in bank 3 and templateAt(32771, 12) would not return it.
    // 32767 is the largest number with that bit clear, tried here with slot 0.
    const Case cases[] = {{0, 1, 1}, {3, 12, 2}, {32771, 12, 3}, {32767, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bank) + ":" + std::to_string(c.slot));
        const FvSensorSim::Vein vein = FvSensorSim::veinOf(c.seed);
        FvMessage reply;
        ASSERT_TRUE(rig.client.call(templateWrite(c.bank, c.slot, vein), &reply));
        EXPECT_EQ(reply.cmd, FvCmdTmplWrite);
        EXPECT_EQ(reply.res, 0);
        EXPECT_EQ(reply.bank, c.bank);
        EXPECT_EQ(reply.mem, c.slot);
        EXPECT_EQ(rig.sim.templateAt(c.bank, c.slot), vein);
    }
}

TEST_F(DactyldServiceTest, ATemplateReadsBackAsItWasWritten)
{
    const FvSensorSim::Vein vein = FvSensorSim::veinOf(9);
    FvMessage reply;
    ASSERT_TRUE(rig.client.call(templateWrite(5, 7, vein), &reply));
    ASSERT_EQ(reply.res, 0);
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdTmplRead, 0, 5, 7), &reply));
    EXPECT_EQ(reply.res, 0);
    EXPECT_EQ(veinBytes(reply), vein);
    // Slot 8 sits beside the one just written but holds nothing, so the read fails with -1 and the
    // record carries an error text instead of a template.
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdTmplRead, 0, 5, 8), &reply));
    EXPECT_EQ(reply.res, -1);
    EXPECT_EQ(fvErrorText(reply), FvUnknownErrorText);
}

// In a delete request stat picks the extent: 0 removes the template at bank and slot, 1 removes
// them all. Slots 1 and 3 survive the single deletes, so the final count of 0 is the work of the
// clearing request.
TEST_F(DactyldServiceTest, DeletingRemovesOneTemplateOrAll)
{
    FvMessage reply;
    for (int slot : {1, 2, 3})
        ASSERT_TRUE(rig.client.call(templateWrite(4, slot, FvSensorSim::veinOf(slot)), &reply));
    ASSERT_EQ(rig.sim.templateCount(), 3);
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdDelete, 0, 4, 2), &reply));
    EXPECT_EQ(reply.res, 0);
    EXPECT_FALSE(rig.sim.hasTemplate(4, 2));
    // A template that is not there counts as deleted.
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdDelete, 0, 4, 2), &reply));
    EXPECT_EQ(reply.res, 0);
    // Clearing all, whatever bank and slot say.
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdDelete, 1, 99, 99), &reply));
    EXPECT_EQ(reply.res, 0);
    EXPECT_EQ(rig.sim.templateCount(), 0);
}

// Step one goes out with stat 0 and step two with stat 1. Success at step one is res 0 with bank
// and mem still at -1, so the template's place comes from the second reply.
TEST_F(DactyldServiceTest, IdentificationTakesTwoStepsAndNamesTheMatchingTemplate)
{
    FvMessage reply;
    ASSERT_TRUE(rig.client.call(templateWrite(2, 5, FvSensorSim::veinOf(21)), &reply));
    ASSERT_TRUE(rig.client.call(templateWrite(7, 1, FvSensorSim::veinOf(22)), &reply));
    struct Case {
        const char* name;
        bool known;
        int seed;
        int res, bank, mem;
    };
    // The template stored last is looked for first, then the one stored first, so an answer that
    // names a fixed entry would fail. For the unknown finger the bank and mem columns are not
    // compared.
    const Case cases[] = {
        {"second employee's finger", true, 22, 0, 7, 1},
        {"first employee's finger", true, 21, 0, 2, 5},
        {"a finger the sensor does not know", false, 0, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.known)
            rig.sim.placeFinger(FvSensorSim::veinOf(c.seed));
        else
            rig.sim.placeUnknownFinger();
        ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdConfirm, 0, -1, -1), &reply));
        EXPECT_EQ(reply.cmd, FvCmdConfirm);
        ASSERT_EQ(reply.res, 0);
        EXPECT_EQ(reply.bank, -1); // next step
        EXPECT_EQ(reply.mem, -1);
        ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdConfirm, 1, -1, -1), &reply));
        EXPECT_EQ(reply.res, c.res);
        if (c.res == 0) {
            EXPECT_EQ(reply.bank, c.bank);
            EXPECT_EQ(reply.mem, c.mem);
        } else {
            EXPECT_EQ(fvErrorText(reply), "0B: 認証失敗(1:N)");
        }
        rig.sim.liftFinger();
    }
}

TEST_F(DactyldServiceTest, ACaptureReturnsTheFingersTemplateOrTheUnknownError)
{
    const FvSensorSim::Vein vein = FvSensorSim::veinOf(31);
    rig.sim.placeFinger(vein);
    FvMessage reply;
    // On success res carries the quality, here 3 and not 0, so a caller has to tell failure by -1.
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdRecvData, 3), &reply));
    EXPECT_EQ(reply.res, 3); // the sensor's quality
    EXPECT_EQ(veinBytes(reply), vein);

    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    // The faults are functions so that each takes effect just before its own request. Applied
    // while the table is built, both would already be in force for the first case.
    const Case cases[] = {
        {"no finger in time", [&] { rig.sim.liftFinger(); }},
        {"sensor error", [&] { rig.sim.failNext(0x0F, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdRecvData, 3), &reply));
        EXPECT_EQ(reply.res, -1);
        EXPECT_EQ(fvErrorText(reply), FvUnknownErrorText);
    }
}

TEST_F(DactyldServiceTest, LedCommandsSwitchTheSensorsLeds)
{
    struct Case {
        int cmd;
        int mode;
        int led;
    };
    // The rows run on one rig, so each starts from the LED the row before left on: green has to
    // replace red, and red with mode 0 has to darken the orange one. Mode 2 also shows as the
    // green LED.
    const Case cases[] = {
        {FvCmdLedRed, 1, 1}, {FvCmdLedGreen, 1, 2}, {FvCmdLedOrange, 1, 3}, {FvCmdLedRed, 0, 0},
        {FvCmdLedGreen, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cmd) + " mode " + std::to_string(c.mode));
        FvMessage reply;
        ASSERT_TRUE(rig.client.call(QueueClient::request(c.cmd, c.mode), &reply));
        EXPECT_EQ(reply.res, 0);
        EXPECT_EQ(rig.sim.led(), c.led);
    }
}

TEST_F(DactyldServiceTest, SwitchingAnLedToItsStateSendsNothing)
{
    FvMessage reply;
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdLedGreen, 1), &reply));
    const int frames = rig.sim.frameCount();
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdLedGreen, 1), &reply));
    EXPECT_EQ(rig.sim.frameCount(), frames);
    // Red to green: red off, green on.
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdLedRed, 1), &reply));
    const int before = rig.sim.frameCount();
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdLedGreen, 1), &reply));
    EXPECT_EQ(rig.sim.frameCount(), before + 2);
}

// receive() is used because reply() would throw away these very messages. In a status message stat
// is 2 for a finger placed and 1 for a finger lifted.
TEST_F(DactyldServiceTest, PlacingAndLiftingAFingerAreReported)
{
    rig.sim.placeFinger(FvSensorSim::veinOf(1));
    FvMessage m;
    ASSERT_TRUE(rig.client.receive(&m));
    EXPECT_EQ(m.cmd, FvCmdStatus);
    EXPECT_EQ(m.stat, 2);
    EXPECT_EQ(m.bank, -1);
    EXPECT_EQ(m.mem, -1);
    rig.sim.liftFinger();
    ASSERT_TRUE(rig.client.receive(&m));
    EXPECT_EQ(m.cmd, FvCmdStatus);
    EXPECT_EQ(m.stat, 1);
}

TEST_F(DactyldServiceTest, AFingerPlacedWhileAnotherLineMovesIsStillReported)
{
    struct Case {
        const char* line;
        int level;
    };
    const Case cases[] = {{"pass", 0}, {"busy", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Both written before the service's next poll could see one alone:
        // the service is held by a request meanwhile.
        rig.sim.silence(1);
        // The count is read before the request goes out. Once one more frame has arrived, the
        // service is waiting for an answer the sensor will not give, and the line and the finger
        // can both change in that time.
        const int frames = rig.sim.frameCount();
        ASSERT_TRUE(rig.client.send(QueueClient::request(FvCmdTouch)));
        ASSERT_TRUE(rig.sim.waitFrames(frames + 1, kPatienceMs));
        rig.sim.setLine(c.line, c.level);
        rig.sim.placeFinger(FvSensorSim::veinOf(2));
        FvMessage m;
        ASSERT_TRUE(rig.client.receive(&m));
        EXPECT_EQ(m.cmd, FvCmdTouch);
        ASSERT_TRUE(rig.client.receive(&m));
        EXPECT_EQ(m.cmd, FvCmdStatus);
        EXPECT_EQ(m.stat, 2);
        rig.sim.liftFinger();
        // The line returns to the opposite of its tested level, 1 for pass and 0 for busy,
        // together with the finger, so the lift is checked under the same double change.
        rig.sim.setLine(c.line, c.level ? 0 : 1);
        ASSERT_TRUE(rig.client.receive(&m));
        EXPECT_EQ(m.stat, 1);
    }
}

TEST_F(DactyldServiceTest, ASilentSensorGetsAnErrorReplyAndTheNextRequestIsServed)
{
    struct Case {
        const char* name;
        FvMessage request;
        int res;
    };
    // The result for a lost answer depends on the command: 1 for identification and the touch
    // check, -1 for the template write and the capture.
    const Case cases[] = {
        {"identification", QueueClient::request(FvCmdConfirm, 0, -1, -1), 1},
        {"template write", templateWrite(1, 1, FvSensorSim::veinOf(5)), -1},
        {"capture", QueueClient::request(FvCmdRecvData, 3), -1},
        {"touch check", QueueClient::request(FvCmdTouch), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.sim.silence(1);
        FvMessage reply;
        ASSERT_TRUE(rig.client.call(c.request, &reply));
        EXPECT_EQ(reply.cmd, c.request.cmd);
        EXPECT_EQ(reply.res, c.res);
        // The sensor answers again, and so does the service.
        const FvSensorSim::Vein vein = FvSensorSim::veinOf(6);
        ASSERT_TRUE(rig.client.call(templateWrite(2, 2, vein), &reply));
        EXPECT_EQ(reply.cmd, FvCmdTmplWrite);
        EXPECT_EQ(reply.res, 0);
        EXPECT_EQ(rig.sim.templateAt(2, 2), vein);
    }
}

TEST_F(DactyldServiceTest, AFailedBankSelectEndsTheWriteAndFreesTheService)
{
    const int before = int(rig.sim.frameCodes().size());
    rig.sim.failNext(0x33, 1);
    FvMessage reply;
    ASSERT_TRUE(rig.client.call(templateWrite(3, 3, FvSensorSim::veinOf(7)), &reply));
    EXPECT_EQ(reply.res, -1);
    EXPECT_EQ(fvErrorText(reply), FvUnknownErrorText);
    // Only the bank select went to the sensor.
    const std::vector<std::string> codes = rig.sim.frameCodes();
    // The write's own frame, code 12, must not follow, since the bank it was meant for was not
    // selected. Slicing from the earlier count leaves out the start-up frames.
    EXPECT_EQ(std::vector<std::string>(codes.begin() + before, codes.end()), std::vector<std::string>{"1C"});
    ASSERT_TRUE(rig.client.call(QueueClient::request(FvCmdInfo), &reply));
    EXPECT_EQ(reply.res, 0);
}

TEST_F(DactyldServiceTest, CommandsWithoutAnyReplyNeverPassForSuccess)
{
    struct Case {
        const char* name;
        int cmd;
    };
    const Case cases[] = {
        {"touch check", FvCmdTouch},
        {"template restore", FvCmdTmplRestore},
        {"flash check", FvCmdFlashStat},
        {"bank select", FvCmdBankChg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.sim.silence(1);
        FvMessage reply;
        ASSERT_TRUE(rig.client.call(QueueClient::request(c.cmd), &reply));
        // Compared with 0 and not with one error value, because commands report a missing answer
        // differently: the touch check gives 1 where a template write gives -1.
        EXPECT_NE(reply.res, 0);
        EXPECT_EQ(fvErrorText(reply), FvUnknownErrorText);
    }
}
