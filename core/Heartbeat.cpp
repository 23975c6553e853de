/*
 * Keeps one atomic count of holds; each object's own flag lets repeated takes or releases change
 * that count only once.
 */
#include "Heartbeat.h"

std::atomic<int> selftick{0};

namespace
{
std::atomic<int> g_holds{0};
} // namespace

int heartbeatHolds()
{
    return g_holds.load();
}

bool heartbeatHeld()
{
    return g_holds.load() > 0;
}

void HeartbeatHold::take()
{
    if (m_held)
        return;
    m_held = true;
    g_holds.fetch_add(1);
}

void HeartbeatHold::release()
{
    if (!m_held)
        return;
    m_held = false;
    g_holds.fetch_sub(1);
}
