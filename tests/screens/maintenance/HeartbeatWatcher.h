#pragma once

// A thread beside the test that watches the freeze watchdog's two values, as
// the watchdog does: whether the heartbeat pass was ever set, and how far the
// heartbeat moved.

#include "Heartbeat.h"

#include <atomic>
#include <chrono>
#include <thread>

class HeartbeatWatcher
{
public:
    HeartbeatWatcher()
        : m_startTick(selftick.load())
        , m_thread([this] {
            while (!m_stop.load()) {
                if (heartbeatHeld())
                    m_sawPass.store(true);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        })
    {
    }
    ~HeartbeatWatcher()
    {
        m_stop.store(true);
        m_thread.join();
    }
    HeartbeatWatcher(const HeartbeatWatcher&) = delete;
    HeartbeatWatcher& operator=(const HeartbeatWatcher&) = delete;

    // Forgets what was seen so far.
    void reset()
    {
        m_sawPass.store(false);
        m_startTick = selftick.load();
    }
    bool sawPass() const { return m_sawPass.load(); }
    int ticks() const { return selftick.load() - m_startTick; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sawPass{false};
    int m_startTick;
    std::thread m_thread;
};
