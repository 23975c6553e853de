#pragma once

#include "HxClock.h"
#include "LogCapture.h"
#include "SettingRows.h"
#include "XSystem.h"

#include <QDateTime>
#include <QString>
#include <memory>

// Builds facades of our own, one per test and its root, so construction can be
// watched and no state leaks from one test into the next.
class XSystemTestAccess
{
public:
    static std::unique_ptr<XSystem> make() { return std::unique_ptr<XSystem>(new XSystem); }
    // The card model as found, or -1 to have it found again.
    static int& model() { return XSystem::sysmodel; }
};

// Freezes the clock for a test and lets it run again afterwards.
class FrozenClock
{
public:
    explicit FrozenClock(const QDateTime& at) { HxClock::set(at); }
    ~FrozenClock() { HxClock::useSystemClock(); }
    FrozenClock(const FrozenClock&) = delete;
    FrozenClock& operator=(const FrozenClock&) = delete;
    void set(const QDateTime& at) { HxClock::set(at); }
    void advanceMs(qint64 ms) { HxClock::advanceMs(ms); }
};

inline bool stderrContains(const LogCapture& log, const QString& text)
{
    for (const QString& l : log.stderrLines())
        if (l.contains(text))
            return true;
    return false;
}
