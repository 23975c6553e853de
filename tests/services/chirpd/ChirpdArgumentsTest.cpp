// The buzzer tool's pure rules: its command line, the volume steps of newer
// hardware and the hardware-version lines that choose them.
#include "ChirpdTool.h"

#include <gtest/gtest.h>

#include <vector>

// Each pair is handed over as a full argument vector and checked field by field. Only the volume
// is limited here: "300" comes back as 255.
TEST(ChirpdArguments, TwoNonNegativeDecimalsAreTakenAndTheVolumeCapped)
{
    // Leading zeros do not switch the base: "007" is 7 and "08" is 8, though 08 would be invalid
    // as octal. The limit itself, 255, passes unchanged.
    const struct {
        std::vector<const char*> args;
        int count;
        int volume;
    } cases[] = {
        {{"4", "128"}, 4, 128},
        {{"1", "300"}, 1, 255},
        {{"0", "50"}, 0, 50},
        {{"1", "0"}, 1, 0},
        {{"2", "255"}, 2, 255},
        {{"007", "08"}, 7, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args[0] << " " << c.args[1]);
        std::vector<const char*> argv{"Chirpd"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto parsed = parseChirpdArgs(int(argv.size()), argv.data());
        // An assertion that ends the test here keeps the lines below from dereferencing an empty
        // optional.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->count, c.count);
        EXPECT_EQ(parsed->volume, c.volume);
    }
}

TEST(ChirpdArguments, AnythingElseIsRefused)
{
    // A volume of 99999999999 does not fit a 32-bit int and is refused, while 300 is merely
    // capped. Blanks, signs, fractions and hex prefixes are refused too, so a number must be
    // digits from end to end.
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"4"},
        {"4", "128", "1"},
        {"-1", "50"},
        {"1", "-5"},
        {"x", "50"},
        {"4x", "50"},
        {"4", "1.5"},
        {"", "50"},
        {" 4", "50"},
        {"0x10", "50"},
        {"99999999999", "50"},
        {"1", "99999999999"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"Chirpd"};
        argv.insert(argv.end(), c.begin(), c.end());
        // The brackets make empty strings and blanks visible in a failure: {" 4", "50"} is traced
        // as "[ 4][50]".
        testing::Message m;
        for (const char* a : c)
            m << "[" << a << "]";
        SCOPED_TRACE(m);
        EXPECT_FALSE(parseChirpdArgs(int(argv.size()), argv.data()).has_value());
    }
}

TEST(ChirpdVolume, NewerHardwareMapsVolumesToLouderSteps)
{
    // The volumes stand on both sides of each step's edge: 69 gives 90 but 70 gives 100, and 89
    // gives 100 but 90 gives 140. Zero stays silent, and 255 comes down to 140.
    const struct {
        int volume;
        int level;
    } cases[] = {{0, 0}, {1, 90}, {69, 90}, {70, 100}, {89, 100}, {90, 140}, {128, 140}, {140, 140},
        {255, 140}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_EQ(mapVolumeOver11(c.volume), c.level);
    }
}

TEST(ChirpdVolume, OnlyTheThreeNewerVersionLinesCount)
{
    // The whole line must match once its line ending is gone: "2.10" fails although it begins with
    // "2.1", and so does a single blank before or after.
    const struct {
        const char* line;
        bool over11;
    } cases[] = {
        {"HwVer=2.1", true},
        {"HwVer=2.0\n", true},
        {"HwVer=1.1\r\n", true},
        {"HwVer=1.0", false},
        {"HwVer=2.10", false},
        {"HwVer=2.1 ", false},
        {" HwVer=2.1", false},
        {"hwver=2.1", false},
        {"SN=00012345", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(isOver11VersionLine(c.line), c.over11);
    }
}
