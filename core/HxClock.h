#pragma once

#include <QDateTime>

// The one clock of the application. On the terminal it is the system clock;
// tests freeze it at a chosen time and move it forward (or back) themselves.
// The monotonic time only ever advances: setting the wall time (a clock jump)
// leaves it alone, advancing moves both.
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
};
