/*
 * Checks two mappings by table: the first program argument to a mode, and a build date with a mode
 * number to a version text.
 */
#include "StartupMode.h"
#include "XSystem.h"

#include <gtest/gtest.h>

namespace {

TEST(StartupMode, FirstArgumentsFirstSixCharactersChooseTheMode)
{
    struct Case {
        const char* arg;  // nullptr: no argument at all
        XSystem::_xmode mode;
    } cases[] = {
        {nullptr, XSystem::Basic},   {"-Basic", XSystem::Basic}, {"-Cloud", XSystem::Cloud},
        {"-Velto", XSystem::Velto},  {"-Cloudy", XSystem::Cloud}, {"-CloudX", XSystem::Cloud},
        {"-velto", XSystem::Basic},  {"-basic", XSystem::Basic}, {"-Basi", XSystem::Basic},
        {"-Clou", XSystem::Basic},   {"", XSystem::Basic},       {"Cloud", XSystem::Basic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg ? c.arg : "(none)");
        // Without an argument the count is 1. "-Cloudy" is cut to "-Cloud" and matches, while
        // "-Clou" is too short and falls back to Basic.
        const char* argv[] = {"HalvernX", c.arg, nullptr};
        EXPECT_EQ(modeFromArguments(c.arg ? 2 : 1, argv), c.mode);
    }
}

TEST(Version, BuildDateGivesYearDigitMonthCodeAndDay)
{
    // "Oct  3 2026" becomes 6 for the year's last digit, X for the tenth month and 03 for the
    // blank-padded day. Modes 1 and 2 add a suffix.
    struct Case {
        const char* date;
        int mode;
        const char* version;
    } cases[] = {
        {"Jan  7 2025", 0, "X02-5107"}, {"Jan  7 2025", 1, "X02-5107-C"},
        {"Jan  7 2025", 2, "X02-5107-V"}, {"Oct  3 2026", 0, "X02-6X03"},
        {"Nov 30 2029", 0, "X02-9Y30"}, {"Dec 31 2030", 0, "X02-0Z31"},
        {"Sep 15 2024", 0, "X02-4915"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(XSystem::versionFromBuildDate(c.date, c.mode), QString::fromLatin1(c.version));
    }
}

}  // namespace
