/*
 * Drains the queued touch samples and runs each through a small state machine over the installed
 * table of areas. A sample first updates position, pen edges and anchor; then penDown or penUp
 * picks the areas due an event, and fire delivers it to their callbacks. Everything works on the
 * one gui_event_work record, which a callback may change by installing another table between two
 * events. Until guiInitEventSys has run, the zeroed indexes read as area 0 rather than none.
 */
#include "gui_event.h"

#include "HxClock.h"
#include "VellumState.h"
#include "ts_drv.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// The finger counts as travelling once it is this far from its anchor.
constexpr float kAnchorTravel = 4.0f;

// The far edges are exclusive: x 10 with w 5 covers 10 to 14, and an area of zero width or height
// contains no point.
bool inside(const gui_prop_s& a, int x, int y)
{
    const int dx = x - a.x;
    const int dy = y - a.y;
    return dx >= 0 && dx <= a.w - 1 && dy >= 0 && dy <= a.h - 1;
}

int hitTest(const gui_event_work_s& w, int x, int y)
{
    // Where areas overlap the lowest slot wins, which in the active table is the area added last.
    for (int i = 0; i < w.count; ++i) {
        if (inside(w.areas[i], x, y))
            return i;
    }
    return -1;
}

// An index is used only while it lies within the installed table: a callback
// may have installed another one.
void fire(const gui_event_work_s& w, int index, GUI_EV_t event)
{
    if (w.areas && index >= 0 && index < w.count)
        gui_user_func(&w.areas[index], event);
}

void penDown(gui_event_work_s& w, unsigned now)
{
    w.hit = hitTest(w, w.x, w.y);
    switch (w.state) {
    case 0:
        w.focus = w.hit;
        w.pressTime = now;
        if (w.hit < 0) {
            w.state = 2;
            w.focusOn = -1;
        } else {
            w.state = 1;
            w.focusOn = w.hit;
        }
        w.focusOut = -1;
        w.longPress = -1;
        break;
    case 1:
        w.focusOut = -1;
        w.longPress = -1;
        // Sliding onto another area or onto none ends the press: the old area gets focus-out, and
        // state 2 keeps the new one silent until the pen goes up.
        if (w.hit != w.focus) {
            w.state = 2;
            w.focusOut = w.focus;
            w.focus = -1;
        } else if (w.hit >= 0 && w.areas[w.hit].longPressMs != 0
            && now - w.pressTime > unsigned(w.areas[w.hit].longPressMs)) {
            // State 2 makes the long press fire once per touch and suppresses the focus-off at
            // release. The unsigned difference tested above survives a clock wrap: pressed at
            // 0xFFFFFF00 and now 0x100 gives 512 ms.
            w.state = 2;
            w.longPress = w.hit;
        }
        w.focusOn = -1;
        break;
    default:
        w.focusOn = -1;
        w.focusOut = -1;
        w.longPress = -1;
        break;
    }
    w.focusOff = -1;
    // Fired last, once the record is complete. If the callback installs a table, guiSetProps
    // clears the due indexes, so the later fire calls for this sample find none.
    fire(w, w.focusOn, GUI_EV_FOCUS_ON);
}

void penUp(gui_event_work_s& w)
{
    // Must be read before state and focus are cleared below.
    w.focusOff = w.state == 1 ? w.focus : -1;
    w.focus = -1;
    w.focusOn = -1;
    w.focusOut = -1;
    w.longPress = -1;
    w.state = 0;
}

void eventOfSample(gui_event_work_s& w, const ts_sample& s)
{
    const int wasPen = w.pen;
    w.x = s.x;
    w.y = s.y;
    w.pen = s.pressure != 0 ? 1 : 0;
    w.pressed = w.pen && !wasPen;
    w.released = wasPen && !w.pen;
    w.moved = 0;
    if (w.pen) {
        const gui_xy_s here{w.x, w.y};
        if (w.pressed) {
            w.anchor = here;
        } else if (ab_dist(&w.anchor, &here) > kAnchorTravel) {
            // With the anchor at (100,100), a sample at (104,100) is exactly 4 away and leaves it;
            // (103,103) is about 4.24 away and moves it.
            w.anchor = here;
            w.moved = 1;
        }
    }

    const unsigned now = get_ms_now();
    if (!w.areas || w.count == 0)
        return;
    if (w.pen)
        penDown(w, now);
    else
        penUp(w);
    fire(w, w.focusOff, GUI_EV_FOCUS_OFF);
    fire(w, w.focusOut, GUI_EV_FOCUS_OUT);
    fire(w, w.longPress, GUI_EV_LONG_PRESS);
}

} // namespace

void guiInitEventSys()
{
    gui_event_work_s& w = vellumState().gui_event_work;
    w = gui_event_work_s();
    w.hit = -1;
    w.focus = -1;
    w.focusOn = -1;
    w.focusOff = -1;
    w.focusOut = -1;
    w.longPress = -1;
}

void guiSetProps(const gui_prop_s* areas, int count)
{
    gui_event_work_s& w = vellumState().gui_event_work;
    if (!areas || count <= 0) {
        w.areas = nullptr;
        w.count = 0;
    } else {
        w.areas = areas;
        w.count = count;
    }
    w.focusOn = -1;
    w.focusOff = -1;
    w.focusOut = -1;
    w.longPress = -1;
}

int guiEventSys()
{
    gui_event_work_s& w = vellumState().gui_event_work;
    ts_sample s;
    while (get_data_ts_drv(&s) != -1)
        eventOfSample(w, s);
    return 0;
}

void gui_proc_atari_set()
{
    VellumState& s = vellumState();
    const int n = s.gui_prop_sheet1_num[kGuiPropPending];
    s.gui_prop_sheet1_num[kGuiPropActive] = n;
    std::memcpy(s.gui_prop_sheet1[kGuiPropActive], s.gui_prop_sheet1[kGuiPropPending],
        sizeof s.gui_prop_sheet1[kGuiPropPending]);
    // With 3 areas the first used slot is 157. With none the address is one past the table, and
    // guiSetProps stores a null table instead.
    guiSetProps(&s.gui_prop_sheet1[kGuiPropActive][kGuiPropMax - n], n);
}

void gui_user_func(const gui_prop_s* area, GUI_EV_t event)
{
    if (area->callback) {
        area->callback(area, event);
        return;
    }
    std::printf("%s :: ev = %d\n", "dummy_parts", int(event));
}

float ab_dist(const gui_xy_s* a, const gui_xy_s* b)
{
    if (!a || !b)
        return 0.0f;
    const float dx = float(a->x - b->x);
    const float dy = float(a->y - b->y);
    return std::sqrt(dx * dx + dy * dy);
}

unsigned get_ms_now()
{
    return unsigned(HxClock::currentMSecs());
}

int guiUtyFocus()
{
    return vellumState().gui_event_work.focus;
}

int guiUtyFocusOn()
{
    return vellumState().gui_event_work.focusOn;
}

int guiUtyFocusOff()
{
    return vellumState().gui_event_work.focusOff;
}

int guiUtyFocusOut()
{
    return vellumState().gui_event_work.focusOut;
}

int guiUtyLongPress()
{
    return vellumState().gui_event_work.longPress;
}

const gui_event_work_s* guiUtyGuiEventWork()
{
    return &vellumState().gui_event_work;
}
