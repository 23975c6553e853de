#include "SelfWatcher.h"

#include "CommandRunner.h"
#include "Heartbeat.h"
#include "MyDebug.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {
std::atomic<int> g_periodMs{15000};
int _selftick = 0;

// Sleeps one whole period; a sleep cut short by a signal starts again in full.
void sleepPeriod()
{
    const int ms = g_periodMs.load();
    const timespec full{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&full, nullptr) != 0 && errno == EINTR) {
    }
}
}  // namespace

void setSelfWatcherPeriodMs(int ms)
{
    g_periodMs.store(ms > 0 ? ms : 1);
}

int selfWatcherPeriodMs()
{
    return g_periodMs.load();
}

SelfWatchStep selfWatchStep(int remembered, int current, bool suspended)
{
    if (suspended)
        return {SelfWatchVerdict::Suspended, current};
    // Only a change counts, never the value: a counter that wrapped round moved too.
    if (current != remembered)
        return {SelfWatchVerdict::Alive, current};
    return {SelfWatchVerdict::Stalled, remembered};
}

void* self_watcher(void*)
{
    _selftick = 0;
    selftick = 0;
    while (true) {
        sleepPeriod();
        // The holds are read before the heartbeat; while one exists the
        // watchdog beats itself and remembers that beat.
        const bool suspended = heartbeatHeld();
        const int now = suspended ? ++selftick : selftick.load();
        const SelfWatchStep step = selfWatchStep(_selftick, now, suspended);
        if (step.verdict != SelfWatchVerdict::Stalled) {
            _selftick = step.remembered;
            continue;
        }
        ERR_LOG << "アプリフリーズ？:" << now << _selftick;
        CommandRunner::runShell(QStringLiteral("/HVX/bin/hvx_force_power_off &"), 5000);
        ERR_LOG << "exit";
        // The main thread is still running: exit() would run static destructors
        // (the database, the facade) under its feet. End without them.
        std::fflush(nullptr);
        _exit(1);
    }
    return nullptr;
}
