/*
 * Answers wall and monotonic time under one mutex, from frozen values or from running clocks.
 * While not frozen, wall time comes from the clock file if it gives one, otherwise from the
 * system. set() and advanceMs() freeze both times together; useSystemClock() lets them run again,
 * with an offset keeping monotonic time continuous.
 */
#include "HxClock.h"

#include "HxRoot.h"

#include <QElapsedTimer>
#include <QFile>
#include <mutex>
#include <sys/stat.h>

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

// The clock file of an end-to-end test (see the header), read again when it
// changes. Called with g_mutex held.
struct FileClock {
    QByteArray path;  // empty: no clock file
    // Far enough back that the first call passes the 20 ms test even when the monotonic time is 0.
    qint64 checkedAt = -1000;
    qint64 mtimeNs = -1;
    qint64 valueMs = -1;  // -1: the file gave no time
};

FileClock* fileClock()
{
    static FileClock* clock = [] {
        auto* c = new FileClock;
        const QByteArray name = qgetenv(HxClock::TestClockVariable);
        const QString root = HxRoot::root();
        // Decided once per process: without both the variable and a platform root, the path stays
        // empty and the file is ignored.
        if (!name.isEmpty() && !root.isEmpty())
            c->path = QFile::encodeName(hxPath(QFile::decodeName(name)));
        return c;
    }();
    return clock->path.isEmpty() ? nullptr : clock;
}

qint64 fileClockMs(FileClock* c)
{
    const qint64 mono = realMonotonic();
    // Looks at the file at most once per 20 ms; calls in between reuse the last value.
    if (mono - c->checkedAt >= 20) {
        c->checkedAt = mono;
        struct stat st {};
        if (::stat(c->path.constData(), &st) != 0) {
            c->mtimeNs = -1;
            c->valueMs = -1;
        } else {
            const qint64 m = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
            if (m != c->mtimeNs) {
                c->mtimeNs = m;
                QFile f(QFile::decodeName(c->path));
                QDateTime t;
                if (f.open(QIODevice::ReadOnly))
                    t = QDateTime::fromString(
                        QString::fromLatin1(f.read(64)).trimmed(), Qt::ISODateWithMs);
                c->valueMs = t.isValid() ? t.toMSecsSinceEpoch() : -1;
            }
        }
    }
    return c->valueMs;
}
}  // namespace

QDateTime HxClock::now()
{
    return QDateTime::fromMSecsSinceEpoch(currentMSecs());
}

qint64 HxClock::currentMSecs()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_frozen)
        return g_wallMs;
    if (FileClock* c = fileClock()) {
        const qint64 ms = fileClockMs(c);
        // A missing or unreadable time is -1 and falls through to the system clock.
        if (ms >= 0)
            return ms;
    }
    return QDateTime::currentMSecsSinceEpoch();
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
    // Only the first set() captures monotonic time, so later wall changes, even backwards, leave
    // it still.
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
    // Frozen at 5000 with the real timer at 3000, the offset becomes 2000, so monotonicMs()
    // resumes from 5000 instead of jumping back.
    if (g_frozen)
        g_monoOffset = g_monoFrozen - realMonotonic();
    g_frozen = false;
}

bool HxClock::isFrozen()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_frozen;
}
