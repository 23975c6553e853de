#pragma once

#include <atomic>

// The heartbeat the freeze watchdog reads. Any thread that proves the
// application alive adds one to selftick.
extern std::atomic<int> selftick;

// The watchdog does not count a still heartbeat while a hold exists. A thread
// about to block the usual advance (a database query, an HTTP request, a long
// outside program) takes a hold and gives it back when done. Holds are counted,
// never a shared flag: each holder ends only its own hold, on any thread, so
// one holder's end never ends another's suspension.
int heartbeatHolds();
bool heartbeatHeld();

// One hold, given back at the latest when the object goes. take() and release()
// may be called again and again; the object holds at most one.
class HeartbeatHold
{
public:
    HeartbeatHold() = default;
    ~HeartbeatHold() { release(); }
    HeartbeatHold(const HeartbeatHold&) = delete;
    HeartbeatHold& operator=(const HeartbeatHold&) = delete;

    void take();
    void release();
    bool held() const { return m_held; }

private:
    bool m_held = false;
};

// A hold for the life of a scope.
class HeartbeatPass
{
public:
    HeartbeatPass() { m_hold.take(); }
    HeartbeatPass(const HeartbeatPass&) = delete;
    HeartbeatPass& operator=(const HeartbeatPass&) = delete;

private:
    HeartbeatHold m_hold;
};
