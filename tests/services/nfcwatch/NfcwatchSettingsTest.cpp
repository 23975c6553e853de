/*
 * Checks how command-line words become the service's settings: which words are options, how their
 * numbers are read and where reading stops. Each table row gives the words, the expected result
 * and all five settings, so it also shows that options it does not name keep their defaults. Two
 * further tests cover the cut of an overlong server path and the usage text.
 */
#include "NfcwatchSettings.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> words;
    // Usage comes from a dashed word that is unknown or lacks its value. The same mistake in plain
    // form gives Start with the settings read so far.
    CommandLine result;
    std::string port;
    unsigned speed;
    unsigned timeout;
    std::string server;
    int wait;
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

const NfcwatchSettings kDefaults;

class NfcwatchCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(NfcwatchCommandLine, SetsWhatItsOptionsName)
{
    const CommandLineCase& c = GetParam();
    // A new object for each row, so every field starts from its default. The fields are compared
    // after a Usage result too, because options read before the bad word stay set: -t 7 -x leaves
    // a timeout of 7.
    NfcwatchSettings s;
    EXPECT_EQ(parseCommandLine(c.words, &s), c.result);
    EXPECT_EQ(s.s_port_name, c.port);
    EXPECT_EQ(s.s_speed, c.speed);
    EXPECT_EQ(s.s_timeout, c.timeout);
    EXPECT_EQ(s.s_server_path, c.server);
    EXPECT_EQ(s.s_wait, c.wait);
}

const std::string kPort = "/dev/ttyS0";
const std::string kServer = "/tmp/iccard.uds";

// Speed and timeout take their base from the prefix: 0x1C200 is 115200, 0700 is octal and gives 7
// * 64 = 448, and 0x10 is 16. The wait does not follow this rule.
INSTANTIATE_TEST_SUITE_P(
    Words, NfcwatchCommandLine,
    ::testing::Values(
        CommandLineCase{"None", {}, CommandLine::Start, kPort, 115200, 100, kServer, 0},
        CommandLineCase{"DashPort", {"-p", "/dev/ttyS1"}, CommandLine::Start, "/dev/ttyS1", 115200, 100, kServer, 0},
        // The port's plain form is "c", not "p".
        CommandLineCase{"PlainPort", {"c", "/dev/ttyS1"}, CommandLine::Start, "/dev/ttyS1", 115200, 100, kServer, 0},
        CommandLineCase{"PlainPIsNoOption", {"p", "/dev/ttyS1"}, CommandLine::Start, kPort, 115200, 100, kServer, 0},
        CommandLineCase{"HexSpeed", {"-b", "0x1C200"}, CommandLine::Start, kPort, 115200, 100, kServer, 0},
        CommandLineCase{"OctalSpeed", {"b", "0700"}, CommandLine::Start, kPort, 448, 100, kServer, 0},
        CommandLineCase{"Timeout", {"-t", "250"}, CommandLine::Start, kPort, 115200, 250, kServer, 0},
        CommandLineCase{"HexTimeout", {"t", "0x10"}, CommandLine::Start, kPort, 115200, 16, kServer, 0},
        CommandLineCase{"Server", {"-a", "/tmp/x.uds"}, CommandLine::Start, kPort, 115200, 100, "/tmp/x.uds", 0},
        CommandLineCase{"PlainServer", {"a", "/tmp/y.uds"}, CommandLine::Start, kPort, 115200, 100, "/tmp/y.uds", 0},
        CommandLineCase{"Wait", {"-w", "500"}, CommandLine::Start, kPort, 115200, 100, kServer, 500},
        // The wait is decimal even with a leading zero.
        CommandLineCase{"WaitIsDecimal", {"w", "010"}, CommandLine::Start, kPort, 115200, 100, kServer, 10},
        CommandLineCase{"All", {"-p", "/dev/ttyS2", "b", "9600", "-t", "50", "a", "/tmp/z.uds", "-w", "5"},
                        CommandLine::Start, "/dev/ttyS2", 9600, 50, "/tmp/z.uds", 5},
        CommandLineCase{"LaterOptionWins", {"-b", "9600", "b", "19200"}, CommandLine::Start, kPort, 19200, 100, kServer, 0},
        CommandLineCase{"DashedUnknown", {"-z", "1"}, CommandLine::Usage, kPort, 115200, 100, kServer, 0},
        CommandLineCase{"PlainUnknown", {"z", "1"}, CommandLine::Start, kPort, 115200, 100, kServer, 0},
        // What came before the stop stays set; what follows it is not read.
        CommandLineCase{"StopKeepsEarlier", {"-p", "/dev/ttyS1", "stop", "-b", "9600"}, CommandLine::Start,
                        "/dev/ttyS1", 115200, 100, kServer, 0},
        CommandLineCase{"UsageKeepsEarlier", {"-t", "7", "-x"}, CommandLine::Usage, kPort, 115200, 7, kServer, 0},
        CommandLineCase{"DashedOptionWithoutValue", {"-p"}, CommandLine::Usage, kPort, 115200, 100, kServer, 0},
        CommandLineCase{"PlainOptionWithoutValue", {"b"}, CommandLine::Start, kPort, 115200, 100, kServer, 0}),
    [](const ::testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(NfcwatchCommandLine, ServerPathIsCutToItsBuffer)
{
    NfcwatchSettings s;
    // 205 characters in all. The path must be longer than the buffer, or the cut would not show.
    const std::string longPath = "/tmp/" + std::string(200, 'x');
    // An overlong path is no usage error: parsing still answers Start and keeps the shortened
    // path.
    ASSERT_EQ(parseCommandLine({"-a", longPath}, &s), CommandLine::Start);
    // One place of the buffer is left for the terminating zero, hence the - 1.
    EXPECT_EQ(s.s_server_path, longPath.substr(0, NfcwatchSettings::ServerPathBuffer - 1));
}

TEST(NfcwatchCommandLine, UsageNamesTheProgramAndEveryOptionForm)
{
    // Compared character for character, with the plain forms indented one space deeper. The start
    // test of an unknown dashed option expects the same text from the running program, so a change
    // of wording must be made in both.
    EXPECT_EQ(usageText("./Nfcwatch"),
              "Usage: ./Nfcwatch [options]\n"
              "  -p port\n   c port\n  -b UART speed\n   b UART speed\n"
              "  -t timeout at controller\n   t timeout at controller\n"
              "  -a server addr\n   a server addr\n"
              "  -w initialize wait micro second\n   w initialize wait micro second\n");
}

}  // namespace
