// The self-diagnosis and system information rules as tables.
#include "SelfTestRules.h"
#include "SystemInfoRules.h"

#include <gtest/gtest.h>

// An address is given only for exactly four values, each from 0 to 255; anything else gives an
// empty string. Zero is a real octet, while -1 marks one not entered, so {0, 0, 0, 0} passes and
// {192, -1, 1, 10} does not.
TEST(SelfTestRules, OnlyAWholeAddressIsPinged)
{
    struct Case {
        QList<int> values;
        const char* address;
    };
    const Case cases[] = {
        {{192, 168, 1, 10}, "192.168.1.10"},
        {{0, 0, 0, 0}, "0.0.0.0"},
        {{255, 255, 255, 255}, "255.255.255.255"},
        {{-1, -1, -1, -1}, ""},
        {{192, -1, 1, 10}, ""},
        {{192, 168, 1, -1}, ""},
        {{192, 168, 1, 256}, ""},
        {{192, 168, 1}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SelfTestRules::pingAddress(c.values), QString::fromLatin1(c.address));
    }
}

// Text without four dot-separated parts leaves all four octets at -1. With four parts, one that is
// no number counts as 0: the three dots of "初期化中..." make four such parts, hence four zeros.
TEST(SelfTestRules, TheTerminalsAddressStartsTheKeypad)
{
    struct Case {
        const char* address;
        QList<int> values;
    };
    const Case cases[] = {
        {"192.168.1.10", {192, 168, 1, 10}},
        {"", {-1, -1, -1, -1}},
        {"初期化中...", {0, 0, 0, 0}},
        {"10.0.x.1", {10, 0, 0, 1}},
        {"10.0", {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(SelfTestRules::addressValues(QString::fromUtf8(c.address)), c.values);
    }
}

// The input is active low, so level 0 reads ON; the two outputs are plain flags, true for ON.
TEST(SelfTestRules, TheInputReadsOnAtLevelZero)
{
    EXPECT_EQ(SelfTestRules::gpioLines(0, false, true),
        (QStringList{"入力 ：ON", "出力1：OFF", "出力2：ON"}));
    EXPECT_EQ(SelfTestRules::gpioLines(1, true, false),
        (QStringList{"入力 ：OFF", "出力1：ON", "出力2：OFF"}));
}

// Ten characters become six asterisks and the last four. A key of four characters or fewer is
// shown whole, with no padding.
TEST(SystemInfoRules, KeysShowOnlyTheirLastFourCharacters)
{
    struct Case {
        const char* key;
        const char* shown;
    };
    const Case cases[] = {
        {"HXTEST0001", "******0001"},
        {"QM7RWPLAN4", "******LAN4"},
        {"ABCD", "ABCD"},
        {"AB", "AB"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(
            SystemInfoRules::maskedKey(QString::fromLatin1(c.key)), QString::fromLatin1(c.shown));
    }
}
