#pragma once

#include <functional>
#include <string>

// Dactyld's log lines: "FV: " + the source module right-aligned in 7 columns
// + " L:" + the source line left-aligned in 5 columns + blank + function +
// ": " + text + blank. Each line is printed on standard output and handed to
// the system logger as one argument (never through a shell: texts can hold
// what the sensor sent).
//
// FV_LOG("text %d", n) in a source that defines FV_MODULE before including
// this header.

// The formatted line, as the logger gets it.
std::string fvLogLine(const char* module, unsigned line, const char* function, const std::string& text);

void fvLog(const char* module, unsigned line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Where lines go. The default prints them and hands them to the system
// logger from a thread of its own, so a slow logger never holds up the
// sensor; a test installs its own sink. An empty function restores the default.
using FvLogSink = std::function<void(const std::string& line)>;
void fvSetLogSink(FvLogSink sink);

// Waits (bounded) until the logger has taken every line handed to it so far.
void fvLogFlush();

#define FV_LOG(...) fvLog(FV_MODULE, __LINE__, __func__, __VA_ARGS__)
