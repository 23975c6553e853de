#pragma once

// Touch areas and the touch event system: the active and pending tables of
// areas, and the state machine that turns the queued touch samples into
// focus-on, focus-off, focus-out and long-press events of the active areas.
// Main thread only.

#include <tslib.h>

enum GUI_EV_t {
    GUI_EV_FOCUS_ON = 0, // the finger lands on the area
    GUI_EV_FOCUS_OFF = 1, // the finger is lifted from it
    GUI_EV_FOCUS_OUT = 2, // the finger slides off it
    GUI_EV_LONG_PRESS = 3, // the finger stays on it past its long-press time
};

struct gui_prop_s;
using gui_prop_callback = void (*)(const gui_prop_s* area, GUI_EV_t event);

// One touch area.
struct gui_prop_s {
    char name[16]; // at most 15 bytes of text and a terminating zero
    int x;
    int y;
    int w;
    int h;
    int longPressMs; // 0: no long press
    int reserved;
    gui_prop_callback callback;
};

constexpr int kGuiPropMax = 160;
constexpr int kGuiPropActive = 0;
constexpr int kGuiPropPending = 1;

// The tables themselves are VellumState::gui_prop_sheet1 and
// gui_prop_sheet1_num, indexed by these.
struct gui_xy_s {
    int x;
    int y;
};

struct gui_event_work_s {
    int x; // the current sample
    int y;
    int pen; // 1 while the pressure is not 0
    int pressed; // the pen went down with this sample
    int released; // the pen went up with this sample
    gui_xy_s anchor; // where the pen went down, moved along with the finger
    int moved; // the anchor moved with this sample
    const gui_prop_s* areas; // the installed table, its first used slot
    int count;
    int hit; // the area under the pen, -1 for none
    int state; // 0 idle, 1 pressing an area, 2 consumed until the pen goes up
    unsigned pressTime; // millisecond clock at the press
    int focus; // the pressed area, -1 for none
    int focusOn; // areas that get an event from the current sample, -1 for none
    int focusOff;
    int focusOut;
    int longPress;
};
// The process's record is VellumState::gui_event_work.

// Zeroes the record; no area is focused and no event is due.
void guiInitEventSys();
// Installs a table (none with count 0). State, focus and press time stay, so
// a table installed mid-touch keeps the touch going.
void guiSetProps(const gui_prop_s* areas, int count);
// One tick: every queued sample through the state machine. 0.
int guiEventSys();
// The pending table becomes the active one and is installed.
void gui_proc_atari_set();
// Calls the area's callback, or prints a line for an area without one.
void gui_user_func(const gui_prop_s* area, GUI_EV_t event);

// Distance of two points, 0 when either is missing.
float ab_dist(const gui_xy_s* a, const gui_xy_s* b);
// Milliseconds of the time of day, wrapping at 32 bits.
unsigned get_ms_now();

int guiUtyFocus();
int guiUtyFocusOn();
int guiUtyFocusOff();
int guiUtyFocusOut();
int guiUtyLongPress();
const gui_event_work_s* guiUtyGuiEventWork();
