/*
 * Copies font settings from the command line into the shared VellumState record and prints them.
 * Each setter checks its value before storing it, so a refused one leaves the earlier setting in
 * place.
 */
#include "VellumOptions.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>

namespace
{

const char kFontPath[] = "-fontpath:";
const char kFontSpace[] = "-fontspace:";
const char kFontStroke[] = "-fontstroke:";

void setPath(const char* value)
{
    // A reference to the array keeps sizeof at 64 bytes; a pointer would give the pointer's size.
    char(&path)[kFontPathSize] = vellumState().argvFontPath;
    const size_t n = std::strlen(value);
    // The terminating zero needs a byte too: 63 bytes fit, 64 are refused.
    if (n >= sizeof path) {
        std::fprintf(stderr, "font path too long: %zu bytes\n", n);
        return;
    }
    std::memcpy(path, value, n + 1);
}

void setSpace(const char* value)
{
    bool ok = false;
    const int v = QByteArray(value).toInt(&ok, 10);
    // A failed conversion returns 0, which is also a valid space, so only ok tells them apart; an
    // empty value fails too.
    if (!ok) {
        std::fprintf(stderr, "font space is not a number: %s\n", value);
        return;
    }
    vellumState().argvFontSpace = v;
}

void setStroke(const char* value)
{
    // Read the C way whatever the locale: "2.5".
    bool ok = false;
    const float v = QByteArray(value).toFloat(&ok);
    if (!ok) {
        std::fprintf(stderr, "font stroke is not a number: %s\n", value);
        return;
    }
    vellumState().argvFontStroke = v;
}

} // namespace

void parseVellumOptions(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strstr(arg, kFontPath))
            setPath(arg + sizeof kFontPath - 1);
        else if (std::strstr(arg, kFontSpace))
            setSpace(arg + sizeof kFontSpace - 1);
        else if (std::strstr(arg, kFontStroke))
            setStroke(arg + sizeof kFontStroke - 1);
    }
}

void printVellumOptions()
{
    const VellumState& s = vellumState();
    std::printf("FontPath: %s, FontSpace: %d, FontStroke:%f\n\n", s.argvFontPath, s.argvFontSpace,
        double(s.argvFontStroke));
}
