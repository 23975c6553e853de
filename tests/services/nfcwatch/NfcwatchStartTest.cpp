// The service's start: its command line, the reader's start-up, the status
// file, the wait for the application and the check of waiting connections.
#include "NfcwatchProgram.h"

#include <ostream>

#include <QFile>
#include <QFileInfo>

using namespace nfcwatch_test;

namespace {

const QString kStatusFile = QStringLiteral("/tmp/iccard.status");

TEST(NfcwatchStart, StatusFileHoldsChipTypeAndFirmwareVersion)
{
    NfcwatchProgram nfc;
    nfc.startPolling();

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(nfc.root().path(kStatusFile)); },
                                kPatienceMs));
    // The simulated reader's chip type 33 and firmware 01b7, joined by a dash and closed by a
    // newline. The output shows the same two values on labelled lines.
    EXPECT_EQ(nfc.root().readFile(kStatusFile), QByteArray("33-01b7\n"));
    EXPECT_TRUE(nfc.output().contains(QStringLiteral("IC type:          33\nFirmware version: 01b7\n")))
        << nfc.output().toStdString();
}

TEST(NfcwatchStart, RfConfigurationCarriesTheRegisterValuesBack)
{
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().waitPolls(1));

    const auto status = nfc.reader().status();
    // Sixteen hex digits, two for each of the eight register bytes.
    ASSERT_EQ(status.at("registers").size(), 16u);
    const std::string config = status.at("rfconfig");
    // Its header, the eight register values, then the rest of the 128-byte reply buffer.
    EXPECT_EQ(config.size(), 2u * 129);
    // The first 6 digits are the three header bytes and the next 16 the registers just read from
    // the status, so the comparison holds for whatever values the reader reports.
    EXPECT_EQ(config.substr(0, 6 + 16), "d4320b" + status.at("registers"));
}

TEST(NfcwatchStart, NoMessageBeforeTheApplicationsStartFileExists)
{
    NfcwatchProgram nfc;
    // startPolling() would not do here: it creates the start-up file first and then waits for a
    // poll, which must not come yet.
    nfc.start();
    nfc.connectReader();
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));
    // This log line shows that the service has reached its wait for the file. Without it, the zero
    // polls below could just mean that the start-up was still under way.
    ASSERT_TRUE(nfc.waitForCall(QStringLiteral("logger RCS956 SyncFileCheck Start")));

    EXPECT_EQ(nfc.reader().status().at("polls"), "0");
    // Taken before the file is written, so a poll that the file set off cannot carry an earlier
    // time.
    const long long created = monotonicMs();
    nfc.applicationStarted();

    ASSERT_TRUE(nfc.waitForMessages(1));
    EXPECT_EQ(nfc.messages, QStringList({felicaMessage(QString::fromLatin1(kIdmA))}));
    // The reader was not polled before the file was there.
    EXPECT_GE(std::stoll(nfc.reader().status().at("firstpoll")), created);
    EXPECT_TRUE(nfc.root().calls().contains(QStringLiteral("logger RCS956 SyncFile OK!!")));
}

// A step of the reader's start-up fails: its text, its log line, the exit
// status -1, and a status file only once the version was read.
struct StartFailureCase {
    const char* name;
    QStringList args;
    // Names the start-up step to fail. When empty, the variable is not set and the arguments alone
    // must bring about the failure.
    const char* fail;  // HX_RCS956_FAIL
    const char* text;
    const char* log;
    bool statusFile;
};
void PrintTo(const StartFailureCase& c, std::ostream* os) { *os << c.name; }

class NfcwatchStartFailure : public ::testing::TestWithParam<StartFailureCase> {};

TEST_P(NfcwatchStartFailure, EndsWithItsTextAndNoPolling)
{
    const StartFailureCase& c = GetParam();
    NfcwatchProgram nfc;
    // The start-up file is there from the beginning, so its absence cannot be what keeps the
    // service from polling.
    nfc.applicationStarted();
    nfc.start(c.args, *c.fail ? QStringList{QStringLiteral("HX_RCS956_FAIL=") + QLatin1String(c.fail)}
                              : QStringList{});

    // The parent sees only the low eight bits of an exit status, so -1 arrives as 255.
    EXPECT_EQ(nfc.exitStatus(), 255);
    EXPECT_TRUE(nfc.output().contains(QString::fromUtf8(c.text))) << nfc.output().toStdString();
    EXPECT_TRUE(nfc.root().calls().contains(QStringLiteral("logger ") + QString::fromUtf8(c.log)))
        << nfc.root().calls().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QFileInfo::exists(nfc.root().path(kStatusFile)), c.statusFile);
    // The wait for the application follows the reader's start-up, so a failed step must end the
    // service before this line is logged.
    EXPECT_FALSE(nfc.root().calls().contains(QStringLiteral("logger RCS956 SyncFileCheck Start")));
}

// Rows with a named step expect error 5. The other two meet real conditions: a port path that does
// not exist gives 2, and 0x4d2, which is 1234, is a speed the line refuses with 22. The status
// file is written between the version and the register read, so only the last two rows expect it.
INSTANTIATE_TEST_SUITE_P(
    Steps, NfcwatchStartFailure,
    ::testing::Values(
        StartFailureCase{"Open", {}, "open", "Cannot open the device(/dev/ttyS0) (Error=5)\n",
                         "RCS956 オープン失敗", false},
        StartFailureCase{"PortMissing", {"-p", "/dev/missing/ttyS0"}, "",
                         "Cannot open the device(/dev/missing/ttyS0) (Error=2)\n", "RCS956 オープン失敗", false},
        StartFailureCase{"Speed", {}, "speed", "Cannot set speed(115200) (Error=5)\n",
                         "RCS956 ボーレート変更失敗", false},
        StartFailureCase{"SpeedTheLineLacks", {"-b", "0x4d2"}, "", "Cannot set speed(1234) (Error=22)\n",
                         "RCS956 ボーレート変更失敗", false},
        StartFailureCase{"Initialise", {}, "init", "Cannot initialize the device(/dev/ttyS0) (Error=5)\n",
                         "RCS956 初期化失敗", false},
        StartFailureCase{"Reset", {}, "reset", "Failure in rcs956_reset():5\n", "RCS956 リセット失敗", false},
        StartFailureCase{"Version", {}, "version", "Failure in rcs956_get_firmware_version():5\n",
                         "RCS956 バージョン取得失敗", false},
        StartFailureCase{"RegisterRead", {}, "regread", "Failed read register (Error=5)\n",
                         "RCS956 RF設定取得失敗", true},
        StartFailureCase{"RfConfiguration", {}, "rfconfig", "Failed RF config (Error=5)\n",
                         "RCS956 RF設定取得失敗 typeA", true}),
    [](const ::testing::TestParamInfo<StartFailureCase>& info) { return std::string(info.param.name); });

TEST(NfcwatchStart, UnknownDashedOptionPrintsTheUsage)
{
    NfcwatchProgram nfc;
    nfc.start({QStringLiteral("-z"), QStringLiteral("1")});

    EXPECT_EQ(nfc.exitStatus(), 255);
    const QString program = nfc.root().path(QStringLiteral("/HVX/app/Service/Nfcwatch"));
    // The whole output is compared, so nothing but the usage may be printed. The program is named
    // by the full path it was started with.
    EXPECT_EQ(nfc.output(), QStringLiteral("Usage: %1 [options]\n").arg(program)
                                + QLatin1String("  -p port\n   c port\n  -b UART speed\n   b UART speed\n"
                                                "  -t timeout at controller\n   t timeout at controller\n"
                                                "  -a server addr\n   a server addr\n"
                                                "  -w initialize wait micro second\n"
                                                "   w initialize wait micro second\n"));
}

TEST(NfcwatchStart, UnknownPlainWordStartsWithTheSettingsSoFar)
{
    NfcwatchProgram nfc;
    // The port before the word counts; the speed after it is never read.
    nfc.applicationStarted();
    // Speed 1234 would end the start-up with error 22, as in the failure table above, so a card
    // message proves that the words after z had no effect. The control channel's path is made from
    // the port, so reaching it under ttyS3 proves that -p did.
    nfc.start({QStringLiteral("-p"), QStringLiteral("/dev/ttyS3"), QStringLiteral("z"),
               QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("1234")});
    nfc.connectReader(QStringLiteral("/dev/ttyS3"));
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));

    ASSERT_TRUE(nfc.waitForMessages(1)) << nfc.output().toStdString();
}

TEST(NfcwatchStart, WaitBeforeInitialisingIsAnnounced)
{
    NfcwatchProgram nfc;
    nfc.startPolling({QStringLiteral("-w"), QStringLiteral("500")});

    ASSERT_TRUE(nfc.reader().waitPolls(1));
    // Only the announcement is checked, not how long the wait lasts.
    EXPECT_TRUE(nfc.output().contains(QStringLiteral("\n<<< Initialize wait 500 >>>\n")));
}

// The platform's script tells how many connections already wait at the
// application's socket; too many, and the card is dropped.
struct SocketCountCase {
    const char* name;
    int exitCode;  // -1: no script
    bool sent;
};
void PrintTo(const SocketCountCase& c, std::ostream* os) { *os << c.name; }

class NfcwatchSocketCount : public ::testing::TestWithParam<SocketCountCase> {};

// Also called while the service runs, to change the answer for the next card. The permissions are
// set after the write because the file must exist by then.
void writeSocketCountScript(TestRoot& root, int exitCode)
{
    const QString script = QStringLiteral("/HVX/app/Service/iccard_socket_count.sh");
    root.writeFile(script, QByteArray("#!/bin/sh\nexit ") + QByteArray::number(exitCode) + "\n");
    QFile::setPermissions(root.path(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_P(NfcwatchSocketCount, CardIsSentUnlessTooManyConnectionsWait)
{
    const SocketCountCase& c = GetParam();
    NfcwatchProgram nfc;
    if (c.exitCode >= 0)
        writeSocketCountScript(nfc.root(), c.exitCode);
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));
    // The output shows the raw wait status, with the exit code in its second byte: 10 appears as
    // 2560 and 11 as 2816. With no script the shell itself answers 127, which appears as 32512.
    const int raw = (c.exitCode >= 0 ? c.exitCode : 127) << 8;
    ASSERT_TRUE(nfc.waitForOutput(QStringLiteral("Socket check (%1)\n").arg(raw))) << nfc.output().toStdString();

    if (c.sent) {
        ASSERT_TRUE(nfc.waitForMessages(1));
        EXPECT_EQ(nfc.messages, QStringList({felicaMessage(QString::fromLatin1(kIdmA))}));
        return;
    }
    // This line shows the plain exit code, 11, not the shifted status.
    ASSERT_TRUE(nfc.waitForOutput(QStringLiteral("Over waitting sockets (%1)\n").arg(c.exitCode)));
    // Once fewer connections wait, the next card is the first message.
    writeSocketCountScript(nfc.root(), 0);
    // The new script must be in place before the cards change, or the second card could still be
    // checked against the old count. The final list holds only the second card, so the first was
    // dropped and not sent late.
    ASSERT_TRUE(nfc.reader().remove(2));
    ASSERT_TRUE(nfc.reader().then(std::string("felica ") + kIdmB + " " + kPmmB));
    ASSERT_TRUE(nfc.waitForMessages(1));
    EXPECT_EQ(nfc.messages, QStringList({felicaMessage(QString::fromLatin1(kIdmB))}));
}

// Ten is the highest count that still lets a card through. 127 is far above it but means that no
// program was found, so the card is sent just as without a script.
INSTANTIATE_TEST_SUITE_P(
    Scripts, NfcwatchSocketCount,
    ::testing::Values(SocketCountCase{"NoScript", -1, true}, SocketCountCase{"TenWaiting", 10, true},
                      SocketCountCase{"ElevenWaiting", 11, false},
                      SocketCountCase{"ShellFoundNoProgram", 127, true}),
    [](const ::testing::TestParamInfo<SocketCountCase>& info) { return std::string(info.param.name); });

TEST(NfcwatchStart, CardIsDroppedWhenNobodyListens)
{
    // An empty path means no server is created. The braces matter: with parentheses this line
    // would declare a function.
    NfcwatchProgram nfc{QString()};
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));

    // The text stops at the colon, so the test does not depend on which system error follows.
    ASSERT_TRUE(nfc.waitForOutput(QStringLiteral("Failed to connect (-1:")));
    // Polling goes on.
    ASSERT_TRUE(nfc.reader().waitPolls(2));
}

}  // namespace
