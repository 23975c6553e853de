/*
 * Feeds pen samples to the event system under a frozen clock and records what comes out. Each
 * sample sets the clock, enters the queue and is taken by one tick, during which an area's
 * callback may append to the record. The area table and the record are static and shared, so only
 * one fixture should live at a time, and areas are installed after it is built.
 */
#include "TouchFixture.h"

#include "HxClock.h"

#include <cstring>

namespace
{

const QDateTime kStart(QDate(2024, 4, 1), QTime(9, 0));
gui_prop_s installed[kGuiPropMax];

void record(const gui_prop_s* area, GUI_EV_t event)
{
    recordedEvents()
        << QStringLiteral("%1:%2").arg(QString::fromLatin1(area->name)).arg(int(event));
}

} // namespace

QStringList& recordedEvents()
{
    static QStringList events;
    return events;
}

TouchFixture::TouchFixture()
{
    HxClock::set(kStart);
    // The old queue is freed before the reset, while the state still refers to it.
    free_ts_q(vellumState().ts_q);
    resetVellumState();
    guiInitEventSys();
    vellumState().ts_q = build_ts_q(kTsQueueSize);
    recordedEvents().clear();
}

TouchFixture::~TouchFixture()
{
    free_ts_q(vellumState().ts_q);
    resetVellumState();
    HxClock::useSystemClock();
}

void TouchFixture::queue(int x, int y, bool pen, long sec, long usec)
{
    ts_sample s{};
    s.x = x;
    s.y = y;
    s.pressure = pen ? 200 : 0;
    s.tv.tv_sec = sec;
    s.tv.tv_usec = usec;
    put_ts_q(vellumState().ts_q, &s);
}

void TouchFixture::sample(int atMs, int x, int y, bool pen)
{
    // The clock must move before the tick, because holds are timed by it and not by the sample's
    // own time, which keeps its default.
    HxClock::set(kStart.addMSecs(atMs));
    queue(x, y, pen);
    guiEventSys();
}

void installRecordedAreas(const std::vector<TouchArea>& areas)
{
    const int n = int(areas.size());
    std::memset(installed, 0, sizeof installed);
    // For {A, B}, A goes to index 1 and B to index 0. `areas` may hold at most kGuiPropMax
    // entries.
    for (int i = 0; i < n; ++i) {
        // The area added last sits first.
        gui_prop_s& a = installed[n - 1 - i];
        std::strncpy(a.name, areas[size_t(i)].name, sizeof a.name - 1);
        a.x = areas[size_t(i)].x;
        a.y = areas[size_t(i)].y;
        a.w = areas[size_t(i)].w;
        a.h = areas[size_t(i)].h;
        a.longPressMs = areas[size_t(i)].longPressMs;
        a.callback = record;
    }
    guiSetProps(installed, n);
}
