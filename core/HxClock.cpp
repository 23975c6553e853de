#include "HxClock.h"

#include <QElapsedTimer>
#include <mutex>

namespace {
std::mutex g_mutex;
bool g_frozen = false;
qint64 g_wallMs = 0;     // frozen wall time, ms since the epoch
qint64 g_monoOffset = 0; // added to the real monotonic time while frozen
qint64 g_monoFrozen = 0;

qint64 realMonotonic()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
}  // namespace

QDateTime HxClock::now()
{
    return QDateTime::fromMSecsSinceEpoch(currentMSecs());
}

qint64 HxClock::currentMSecs()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_frozen ? g_wallMs : QDateTime::currentMSecsSinceEpoch();
}

qint64 HxClock::currentSecs()
{
    return currentMSecs() / 1000;
}

qint64 HxClock::monotonicMs()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_frozen ? g_monoFrozen : realMonotonic() + g_monoOffset;
}

void HxClock::set(const QDateTime& wallTime)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_frozen)
        g_monoFrozen = realMonotonic() + g_monoOffset;
    g_frozen = true;
    g_wallMs = wallTime.toMSecsSinceEpoch();
}

void HxClock::advanceMs(qint64 ms)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_frozen) {  // advancing a running clock freezes it where it stood
        g_monoFrozen = realMonotonic() + g_monoOffset;
        g_wallMs = QDateTime::currentMSecsSinceEpoch();
        g_frozen = true;
    }
    g_wallMs += ms;
    g_monoFrozen += ms;
}

void HxClock::useSystemClock()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_frozen)
        g_monoOffset = g_monoFrozen - realMonotonic();
    g_frozen = false;
}

bool HxClock::isFrozen()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_frozen;
}
