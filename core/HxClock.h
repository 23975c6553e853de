#pragma once

#include <QDateTime>

// The one clock of the application. On the terminal it is the system clock;
// tests freeze it at a chosen time and move it forward (or back) themselves.
// The monotonic time only ever advances: setting the wall time (a clock jump)
// leaves it alone, advancing moves both.
//
// End-to-end tests freeze the wall time of a whole program the same way from
// outside: under a platform root only (HX_ROOT set), the environment variable
// HX_TEST_CLOCK names a file below the root ("/sim/clock") holding the time to
// show as local "yyyy-MM-ddThh:mm:ss[.zzz]"; the test moves the clock by
// rewriting the file, which is looked at again at most every 20 ms. A missing
// or unreadable file means the system clock. The terminal, which has no root,
// never reads the variable.
class HxClock {
public:
    static QDateTime now();          // local time
    static qint64 currentSecs();     // seconds since 1970-01-01 00:00 UTC
    static qint64 currentMSecs();
    static qint64 monotonicMs();     // milliseconds since an arbitrary start

    // Test controls.
    static void set(const QDateTime& wallTime);   // freezes the clock there
    static void advanceMs(qint64 ms);             // freezes if needed, moves both times
    static void useSystemClock();
    static bool isFrozen();

    // The environment variable named above.
    static constexpr const char* TestClockVariable = "HX_TEST_CLOCK";
};
