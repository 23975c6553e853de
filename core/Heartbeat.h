#pragma once

#include <atomic>

// The heartbeat the freeze watchdog reads. Any thread that proves the
// application alive adds one to selftick; a thread about to block the usual
// advance (a database query, an HTTP request, a long outside program) sets
// selfcheckpass and clears it when done. One flag, not a counter.
extern std::atomic<int> selftick;
extern std::atomic<bool> selfcheckpass;

// Sets selfcheckpass for the life of the object and restores the value it had
// before, so a nested user does not end an outer suspension early.
class HeartbeatPass {
public:
    HeartbeatPass() : m_previous(selfcheckpass.exchange(true)) {}
    ~HeartbeatPass() { selfcheckpass.store(m_previous); }
    HeartbeatPass(const HeartbeatPass&) = delete;
    HeartbeatPass& operator=(const HeartbeatPass&) = delete;

private:
    bool m_previous;
};
