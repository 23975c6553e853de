#pragma once

#include "QtPrinters.h"
#include "VellumState.h"
#include "gui_event.h"
#include "ts_drv.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

// Vellum's state reset, with the event system set up and a fresh sample queue,
// for one test; the clock frozen so that long presses are timed by the test.
class TouchFixture
{
public:
    TouchFixture();
    ~TouchFixture();
    TouchFixture(const TouchFixture&) = delete;
    TouchFixture& operator=(const TouchFixture&) = delete;

    // A pen sample at `atMs` after the start of the test, taken by one tick.
    void sample(int atMs, int x, int y, bool pen);
    // Queues a sample without a tick.
    static void queue(int x, int y, bool pen, long sec = 1000, long usec = 1);
};

struct TouchArea {
    const char* name;
    int x, y, w, h;
    int longPressMs;
};

// Installs `areas` as the active table, in the order they were added (the
// last one is hit first); their events are recorded as "name:event".
void installRecordedAreas(const std::vector<TouchArea>& areas);
QStringList& recordedEvents();
