// Failed reader commands: counted while they come in a row, and more than ten
// of them power the terminal off.
#include "NfcwatchProgram.h"

#include <ostream>

using namespace nfcwatch_test;

namespace {

const QString kPowerOffCall = QStringLiteral("hvx_force_power_off");

TEST(NfcwatchErrors, TenConsecutiveErrorsKeepPolling)
{
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().failTimeout(10));

    // Had the tenth error ended the service, no eleventh poll would come.
    ASSERT_TRUE(nfc.reader().waitPolls(11)) << nfc.output().toStdString();
    EXPECT_EQ(nfc.process().state(), QProcess::Running);
    EXPECT_FALSE(nfc.root().calls().contains(kPowerOffCall));
}

struct EleventhErrorCase {
    const char* name;
    bool timeout;
    const char* text;  // as each failed poll shows it, with the system error number
};
void PrintTo(const EleventhErrorCase& c, std::ostream* os) { *os << c.name; }

class NfcwatchEleventhError : public ::testing::TestWithParam<EleventhErrorCase> {};

TEST_P(NfcwatchEleventhError, EleventhConsecutiveErrorPowersOff)
{
    const EleventhErrorCase& c = GetParam();
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(c.timeout ? nfc.reader().failTimeout(11) : nfc.reader().failOther(11));

    ASSERT_TRUE(nfc.waitForCall(kPowerOffCall)) << nfc.output().toStdString();
    EXPECT_EQ(nfc.exitStatus(), 1);
    EXPECT_TRUE(nfc.root().calls().contains(QStringLiteral("logger RCS956 エラー検知")));
    EXPECT_EQ(nfc.output().count(QString::fromUtf8(c.text)), 11) << nfc.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, NfcwatchEleventhError,
    ::testing::Values(EleventhErrorCase{"Timeouts", true, "RSC956 タイムアウト 110"},
                      EleventhErrorCase{"OtherErrors", false, "RSC956 その他エラー 5"}),
    [](const ::testing::TestParamInfo<EleventhErrorCase>& info) { return std::string(info.param.name); });

// With a card lying on the reader only its own kind is polled, so each kind's
// success must start the count again by itself.
struct LyingCardCase {
    const char* name;
    const char* request;  // empty: nothing on the reader
};
void PrintTo(const LyingCardCase& c, std::ostream* os) { *os << c.name; }

class NfcwatchErrorCount : public ::testing::TestWithParam<LyingCardCase> {};

TEST_P(NfcwatchErrorCount, SuccessBetweenErrorsStartsTheCountAgain)
{
    const LyingCardCase& c = GetParam();
    NfcwatchProgram nfc;
    nfc.startPolling();
    if (*c.request) {
        ASSERT_TRUE(nfc.reader().request(c.request));
        ASSERT_TRUE(nfc.waitForMessages(1));
    }
    ASSERT_TRUE(nfc.reader().failTimeout(10));
    ASSERT_TRUE(nfc.reader().pass(1));
    ASSERT_TRUE(nfc.reader().failOther(10));

    // Twenty errors with one success among them: polling goes on past them all.
    ASSERT_TRUE(nfc.reader().waitPolls(22)) << nfc.output().toStdString();
    EXPECT_EQ(nfc.process().state(), QProcess::Running);
    EXPECT_FALSE(nfc.root().calls().contains(kPowerOffCall));
}

INSTANTIATE_TEST_SUITE_P(
    Reader, NfcwatchErrorCount,
    ::testing::Values(LyingCardCase{"Empty", ""},
                      LyingCardCase{"FeliCaCard", "felica 0123456789abcdef 00f1000000014300"},
                      LyingCardCase{"TypeACard", "typea a1b2c3d4"}),
    [](const ::testing::TestParamInfo<LyingCardCase>& info) { return std::string(info.param.name); });

TEST(NfcwatchErrors, ErrorsDoNotDisturbACardRead)
{
    NfcwatchProgram nfc;
    nfc.startPolling();
    ASSERT_TRUE(nfc.reader().failTimeout(10));
    ASSERT_TRUE(nfc.reader().presentFelica(kIdmA, kPmmA));

    ASSERT_TRUE(nfc.waitForMessages(1)) << nfc.output().toStdString();
    EXPECT_EQ(nfc.messages.first(), felicaMessage(QString::fromLatin1(kIdmA)));
}

}  // namespace
