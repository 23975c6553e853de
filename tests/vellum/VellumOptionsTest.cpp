// Vellum's command-line font options.

#include "VellumOptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

TEST(VellumOptions, FontOptionsReplaceTheirDefaults)
{
    // The option name "-fontpath:" takes 10 characters and the path's leading slash one more byte:
    // 63 letters make a path of 64 bytes, 62 letters one of 63. That puts the two cases on either
    // side of the limit.
    const std::string longPath = "-fontpath:/" + std::string(63, 'p');
    const std::string fitting = "-fontpath:/" + std::string(62, 'p');
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string path;
        int space;
        float stroke;
    };
    // A refused or ignored argument must leave the default in place, so those rows expect the same
    // values as the row without arguments.
    const std::vector<Case> cases = {
        {"no arguments", {}, "./Font/ipag.ttf", 0, 1.0f},
        {"a shorter path is the whole path", {"-fontpath:/f.ttf"}, "/f.ttf", 0, 1.0f},
        {"space and stroke", {"-fontspace:2", "-fontstroke:2.5"}, "./Font/ipag.ttf", 2, 2.5f},
        {"negative space", {"-fontspace:-3"}, "./Font/ipag.ttf", -3, 1.0f},
        {"all three, any order", {"-fontstroke:0.5", "-fontpath:a.ttf", "-fontspace:1"}, "a.ttf", 1,
            0.5f},
        {"the last of the same option wins", {"-fontspace:1", "-fontspace:4"}, "./Font/ipag.ttf", 4,
            1.0f},
        {"other arguments are ignored", {"-Basic", "fontspace:9", "--verbose"}, "./Font/ipag.ttf",
            0, 1.0f},
        {"63 bytes of path fit", {fitting}, fitting.substr(10), 0, 1.0f},
        {"a path of 64 bytes is refused", {longPath}, "./Font/ipag.ttf", 0, 1.0f},
        {"a space that is no number is refused", {"-fontspace:wide"}, "./Font/ipag.ttf", 0, 1.0f},
        {"a stroke that is no number is refused", {"-fontstroke:thick"}, "./Font/ipag.ttf", 0,
            1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Options are written into the shared state record, so without this reset a value from the
        // previous case would pass for a default.
        resetVellumState();
        // The first entry stands for the program name. The others point into c.args, which
        // outlives the call.
        std::vector<const char*> argv{"Vellum"};
        for (const std::string& a : c.args)
            argv.push_back(a.c_str());
        parseVellumOptions(int(argv.size()), argv.data());
        const VellumState& s = vellumState();
        EXPECT_EQ(std::string(s.argvFontPath), c.path);
        EXPECT_EQ(s.argvFontSpace, c.space);
        EXPECT_FLOAT_EQ(s.argvFontStroke, c.stroke);
    }
    resetVellumState();
}

} // namespace
