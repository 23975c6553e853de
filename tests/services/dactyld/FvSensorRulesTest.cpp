// How the service reads the sensor's replies and lines: error texts, the
// identification results, template ids, and the line bits and touch events
// from the GPIO value files.
#include "FvErrorText.h"
#include "FvGpio.h"
#include "FvMessage.h"
#include "FvSensor.h"
#include "TestRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Passes the real size of the reply, so short and empty replies reach the length checks of
// fv_get_error_string.
std::string errorTextOf(const Bytes& reply)
{
    char text[256];
    fv_get_error_string(text, sizeof text, int(reply.size()), reply.data());
    return text;
}

// Writes the value file as the GPIO driver shows it, one digit and a line feed. A level other than
// 0 counts as high.
void setLine(const TestRoot& root, int line, int level)
{
    root.writeFile(QStringLiteral("/sys/class/gpio/gpio%1/value").arg(line), level ? "1\n" : "0\n");
}

} // namespace

TEST(FvSensorRulesTest, ErrorRepliesAreNamedByTheirCode)
{
    struct Case {
        Bytes reply;
        std::string text;
    };
    // A code with a known text gives "code: text"; another code gives the general text with its
    // two hex digits. Replies without a usable code, by size, by length field or because they
    // report success, give FvUnknownErrorText.
    const Case cases[] = {
        {{0x01, 0x00, 0x01, 0x78}, "78: チェックサム不一致"},
        {{0x01, 0x00, 0x01, 0x0B}, "0B: 認証失敗(1:N)"},
        {{0x01, 0x00, 0x01, 0x06}, "06: 時間内に指を検出できなかった"},
        {{0x01, 0x00, 0x01, 0x83}, "83: FlashROMがフォーマットされていない"},
        {{0x01, 0x00, 0x01, 0x0C}, "エラーコード: 0C"},
        {{0x01, 0x00, 0x01, 0xFF}, "エラーコード: FF"},
        {{0x01, 0x00, 0x00}, FvUnknownErrorText}, // too short
        {{0x01, 0x00, 0x00, 0x78}, FvUnknownErrorText}, // length 0
        {{0x00, 0x00, 0x01, 0x78}, FvUnknownErrorText}, // a success
        {{}, FvUnknownErrorText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorTextOf(c.reply), c.text);
    }
}

TEST(FvSensorRulesTest, ErrorTextsAreCutToTheCallersRoom)
{
    const Bytes reply = {0x01, 0x00, 0x01, 0x78};
    // Filled with x so that a missing end of string would show. Room for 4 bytes leaves 3 for
    // text, "78:", and one for the terminating zero.
    char text[4] = {'x', 'x', 'x', 'x'};
    fv_get_error_string(text, sizeof text, int(reply.size()), reply.data());
    EXPECT_STREQ(text, "78:");
}

TEST(FvSensorRulesTest, SequentialIdentificationResultsGiveTheTemplateOrNothing)
{
    struct Case {
        const char* name;
        Bytes reply;
        int id;
    };
    // A match needs at least seven bytes, a success code and 00 in byte 3. The bank follows high
    // byte first in bytes 4 and 5, the slot in byte 6: 80 03 07 is bank 0x8003 = 32771, slot 7.
    const Case cases[] = {
        {"match in bank 3 slot 12", {0x00, 0x00, 0x04, 0x00, 0x00, 0x03, 12}, FvSensor::to_fvid(3, 12)},
        {"match in a second-template bank", {0x00, 0x00, 0x04, 0x00, 0x80, 0x03, 7}, FvSensor::to_fvid(32771, 7)},
        {"no result yet", {0x00, 0x00, 0x01, 0x01}, -1},
        {"step answered but not matched", {0x00, 0x00, 0x04, 0x01, 0x00, 0x03, 12}, -1},
        {"error reply", {0x01, 0x00, 0x01, 0x0B}, -1},
        {"six bytes are not enough", {0x00, 0x00, 0x03, 0x00, 0x00, 0x03}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FvSensor::fv_seq_result(int(c.reply.size()), c.reply.data()), c.id);
    }
}

TEST(FvSensorRulesTest, TemplateIdsSplitIntoBankAndSlot)
{
    struct Case {
        int bank;
        int slot;
    };
    // Covers both sides of 32768, where the top bit of a 16-bit bank number comes in, and the
    // largest bank and slot.
    const Case cases[] = {{0, 0}, {3, 12}, {32767, 0}, {32768, 99}, {65535, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bank) + ":" + std::to_string(c.slot));
        int bank = -1, slot = -1;
        FvSensor::from_fvid(FvSensor::to_fvid(c.bank, c.slot), &bank, &slot);
        EXPECT_EQ(bank, c.bank);
        EXPECT_EQ(slot, c.slot);
    }
    // -1, the value for no match, still splits into a bank and a slot, 65534 and 0. Callers must
    // test for -1 before they split an id.
    int bank = -1, slot = -1;
    FvSensor::from_fvid(-1, &bank, &slot);
    EXPECT_EQ(bank, 65534);
    EXPECT_EQ(slot, 0);
}

TEST(FvSensorRulesTest, ErrorCheckMatchesTheLowByteOfTheCode)
{
    const Bytes notThere = {0x01, 0x00, 0x01, 0x09};
    EXPECT_EQ(FvSensor::fv_error_check(4, notThere.data(), 0x09), 1);
    // 0x109 & 0xFF is 0x09, so the higher bits of the code asked for play no part.
    EXPECT_EQ(FvSensor::fv_error_check(4, notThere.data(), 0x109), 1);
    EXPECT_EQ(FvSensor::fv_error_check(4, notThere.data(), 0x0A), 0);
    const Bytes success = {0x00, 0x00, 0x01, 0x09};
    // The same last byte in a success reply is data, not an error code.
    EXPECT_EQ(FvSensor::fv_error_check(4, success.data(), 0x09), 0);
}

TEST(FvSensorRulesTest, LineBitsFollowTheRememberedLevels)
{
    struct Case {
        int busy, touch, pass;
        int bits;
    };
    // Each line sets one of two bits, so three bits are set in each value: busy 0x2000 high or
    // 0x1000 low, pass 0x0100 or 0x0200, touch 0x01 or 0x02. All high gives 0x2000 + 0x0100 + 0x01
    // = 0x2101.
    const Case cases[] = {
        {1, 1, 1, 0x2101},
        {0, 0, 0, 0x1202},
        {0, 1, 1, 0x1101},
        {1, 0, 1, 0x2102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // The levels are set by hand and no value file is written, as fv_get_gpio works on the
        // remembered levels.
        FvGpio gpio;
        gpio.busy = std::uint8_t(c.busy);
        gpio.touch = std::uint8_t(c.touch);
        gpio.pass = std::uint8_t(c.pass);
        EXPECT_EQ(gpio.fv_get_gpio(), c.bits);
    }
}

TEST(FvSensorRulesTest, APollReportsEveryLineThatChangedIncludingTheFinger)
{
    struct Case {
        const char* name;
        int busy, touch, pass; // new levels; all start high but busy (low)
        int result;
    };
    const Case cases[] = {
        {"nothing changed", 0, 1, 1, 0},
        {"finger placed", 0, 0, 1, FvGpioTouchLow},
        {"finger placed while busy rose", 1, 0, 1, FvGpioTouchLow | FvGpioBusyHigh},
        {"finger placed while the pass line fell", 0, 0, 0, FvGpioTouchLow | FvGpioPassLow},
        {"pass line alone", 0, 1, 0, FvGpioPassLow},
        {"busy alone", 1, 1, 1, FvGpioBusyHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        setLine(root, 224, 0);
        setLine(root, 225, 1);
        setLine(root, 226, 1);
        FvGpio gpio;
        // Takes the starting levels as the remembered ones. Without it the poll would compare with
        // whatever a new FvGpio holds.
        gpio.readInputs();
        setLine(root, 224, c.busy);
        setLine(root, 225, c.touch);
        setLine(root, 226, c.pass);
        // The result combines one bit for each changed line, named after its new level, so a
        // finger is still reported when another line changes in the same poll.
        EXPECT_EQ(gpio.fv_gpio_task(), c.result);
        // Remembered: the next poll reports nothing.
        EXPECT_EQ(gpio.fv_gpio_task(), 0);
    }
}

TEST(FvSensorRulesTest, AnUnreadableLineCountsAsHigh)
{
    TestRoot root;
    // Only the touch file is removed; the other two lines are set low, so the high bit expected
    // below can only come from the failed read.
    QFile::remove(root.path(QStringLiteral("/sys/class/gpio/gpio225/value")));
    EXPECT_EQ(FvGpio::gpio_read("225"), -1);
    setLine(root, 224, 0);
    setLine(root, 226, 0);
    FvGpio gpio;
    // gpio_read gives -1 for the missing file and the line is remembered as high. For touch that
    // means no finger, so a failed read does not look like one being placed.
    gpio.readInputs();
    EXPECT_EQ(gpio.fv_get_gpio(), FvGpioPassLow | FvGpioTouchHigh | FvGpioBusyLow);
}
