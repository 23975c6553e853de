// The touch event system driven by tables of pen samples.

#include "TouchFixture.h"

#include <gtest/gtest.h>

namespace
{

// Times count from the start of the case, not from the sample before, so a table lists them in
// rising order.
struct Pen {
    int atMs;
    int x, y;
    bool down;
};

// `events` is the whole expected record as "name:number". In these tables 0 is a press, 1 a
// release, 2 a slide off the area and 3 a long press.
struct EventCase {
    const char* name;
    std::vector<TouchArea> areas; // in the order they were added
    std::vector<Pen> pens;
    QStringList events;
};

// Covers x 100 to 199 and y 100 to 149. kB begins at x 300, so x 200 to 299 belongs to neither
// area.
const TouchArea kA{"A", 100, 100, 100, 50, 3000};
const TouchArea kB{"B", 300, 100, 100, 50, 3000};

void runCases(const std::vector<EventCase>& cases)
{
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case empties the record and resets the touch state. It must come
        // before the areas are installed, since its constructor sets the event system up afresh.
        TouchFixture touch;
        installRecordedAreas(c.areas);
        for (const Pen& p : c.pens)
            touch.sample(p.atMs, p.x, p.y, p.down);
        // The full lists are compared, so a surplus event or a wrong order fails as well as a
        // missing one.
        EXPECT_EQ(recordedEvents(), c.events);
    }
}

TEST(TouchEvents, PressAndReleaseInsideAnArea)
{
    // The far edges are exclusive: the last pixel inside kA is x 100 + 100 - 1 = 199 and y 100 +
    // 50 - 1 = 149.
    runCases({
        {"tap", {kA, kB}, {{0, 150, 120, true}, {100, 150, 120, false}}, {"A:0", "A:1"}},
        {"finger moving inside the area", {kA},
            {{0, 101, 101, true}, {80, 150, 120, true}, {160, 199, 149, true},
                {240, 199, 149, false}},
            {"A:0", "A:1"}},
        {"edges: first and last pixel row and column", {kA},
            {{0, 100, 100, true}, {50, 100, 100, false}, {100, 199, 149, true},
                {150, 199, 149, false}},
            {"A:0", "A:1", "A:0", "A:1"}},
        {"steady samples while pressed give nothing more", {kA},
            {{0, 150, 120, true}, {500, 150, 120, true}, {1000, 150, 120, true},
                {1100, 150, 120, false}},
            {"A:0", "A:1"}},
        {"a second tap is a second press", {kA},
            {{0, 150, 120, true}, {100, 150, 120, false}, {200, 150, 120, true},
                {300, 150, 120, false}},
            {"A:0", "A:1", "A:0", "A:1"}},
    });
}

TEST(TouchEvents, HoldingAnAreaPastItsTimeIsOneLongPressAndNoRelease)
{
    // The limit is strict and is checked only on pen-down samples. With kA's 3000 ms, a sample at
    // 3000 gives nothing and one at 3001 gives A:3. A lift at 4000 after a last pen-down at 2900
    // is still a plain release. Once A:3 has come, the lift adds no A:1.
    runCases({
        {"held 3.5 s with samples", {kA},
            {{0, 150, 120, true}, {1500, 150, 120, true}, {3001, 150, 120, true},
                {3500, 150, 120, true}, {3600, 150, 120, false}},
            {"A:0", "A:3"}},
        {"exactly the long-press time is not yet long", {kA},
            {{0, 150, 120, true}, {3000, 150, 120, true}, {3100, 150, 120, false}}, {"A:0", "A:1"}},
        {"the long press needs a sample after the time", {kA},
            {{0, 150, 120, true}, {2900, 150, 120, true}, {4000, 150, 120, false}}, {"A:0", "A:1"}},
        {"an area without long-press time never has one", {{"N", 100, 100, 100, 50, 0}},
            {{0, 150, 120, true}, {9000, 150, 120, true}, {9100, 150, 120, false}}, {"N:0", "N:1"}},
        {"after a long press the next touch starts afresh", {kA},
            {{0, 150, 120, true}, {3200, 150, 120, true}, {3300, 150, 120, false},
                {3400, 150, 120, true}, {3500, 150, 120, false}},
            {"A:0", "A:3", "A:0", "A:1"}},
    });
}

TEST(TouchEvents, SlidingOffAnAreaIsFocusOutAndTheTouchIsSpent)
{
    // x 350 lies inside kB, yet no B:0 follows because the pen never lifted. Returning to kA gives
    // neither a second A:0 nor an A:1, and staying down until 3500 ms gives no A:3.
    runCases({
        {"into a neighbour", {kA, kB},
            {{0, 150, 120, true}, {80, 350, 120, true}, {160, 350, 120, false}}, {"A:0", "A:2"}},
        {"out to nowhere and back", {kA},
            {{0, 150, 120, true}, {80, 50, 50, true}, {160, 150, 120, true},
                {240, 150, 120, false}},
            {"A:0", "A:2"}},
        {"no long press after sliding out", {kA, kB},
            {{0, 150, 120, true}, {80, 350, 120, true}, {3500, 350, 120, true}}, {"A:0", "A:2"}},
    });
}

TEST(TouchEvents, APressOutsideEveryAreaIsIgnoredUntilThePenLifts)
{
    // The landing sample decides the whole touch. (10, 10) hits nothing, so reaching (150, 120)
    // with the pen still down stays silent; with a lift in between, the same point gives A:0.
    runCases({
        {"slides into an area", {kA},
            {{0, 10, 10, true}, {80, 150, 120, true}, {160, 150, 120, false}}, {}},
        {"then a new press counts", {kA},
            {{0, 10, 10, true}, {80, 10, 10, false}, {160, 150, 120, true}}, {"A:0"}},
    });
}

TEST(TouchEvents, TheAreaAddedLastWinsWhereAreasOverlap)
{
    // C covers x 120 to 139 and y 110 to 129, wholly inside kA. The third case presses the same
    // point as the first with the order swapped, which shows that order decides and not size.
    const TouchArea inner{"C", 120, 110, 20, 20, 3000};
    runCases({
        {"inside both", {kA, inner}, {{0, 125, 115, true}, {80, 125, 115, false}}, {"C:0", "C:1"}},
        {"inside the older only", {kA, inner}, {{0, 190, 140, true}, {80, 190, 140, false}},
            {"A:0", "A:1"}},
        {"older added last covers the newer", {inner, kA},
            {{0, 125, 115, true}, {80, 125, 115, false}}, {"A:0", "A:1"}},
    });
}

TEST(TouchEvents, AnAreaWithoutWidthOrHeightIsNeverHit)
{
    // Each press lands on the area's own edge, where a test that counted the far edge as inside,
    // such as 500 <= x <= 500 + 0, would report a hit.
    runCases({
        {"width 0", {{"Z", 500, 300, 0, 40, 3000}}, {{0, 500, 300, true}, {80, 500, 300, false}},
            {}},
        {"height 0", {{"Z", 500, 300, 40, 0, 3000}}, {{0, 510, 300, true}, {80, 510, 300, false}},
            {}},
    });
}

TEST(TouchEvents, WithoutATableSamplesHaveNoEffect)
{
    runCases({
        {"no areas", {}, {{0, 150, 120, true}, {80, 150, 120, false}}, {}},
    });
}

// A table installed mid-touch keeps the touch; an index that the new table
// does not hold gives no event.
TEST(TouchEvents, ATableInstalledMidTouchKeepsTheTouchWithinItsBounds)
{
    struct Case {
        const char* name;
        std::vector<TouchArea> second;
        QStringList events;
    };
    // The pressed area is remembered by its index. A was pressed at index 1: the same table still
    // has A there, so the lift gives A:1. The one-entry table ends at index 0, so the lift gives
    // nothing, not even for D, which covers the point but was never pressed.
    const std::vector<Case> cases = {
        {"same areas: the release still counts", {kA, kB}, {"A:0", "A:1"}},
        {"fewer areas: the pressed index is gone", {{"D", 0, 0, 800, 480, 3000}}, {"A:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchFixture touch;
        // A is added first, so B sits at index 0 and A at index 1.
        installRecordedAreas({kA, kB});
        touch.sample(0, 150, 120, true);
        // The pen is still down here. Both installs fill the same array, so the first table's
        // entries are gone before the lift is sampled.
        installRecordedAreas(c.second);
        touch.sample(80, 150, 120, false);
        EXPECT_EQ(recordedEvents(), c.events);
    }
}

TEST(TouchEvents, TheAnchorFollowsTheFingerOnlyBeyondFourPixels)
{
    struct Step {
        int x, y;
        int anchorX, anchorY;
        int moved;
    };
    // Distance is measured in a straight line from the anchor, not from the previous sample. (103,
    // 103) is 3 pixels off on each axis but 4.24 away, so the anchor jumps there. (105, 104) is
    // then only 2.24 from the new anchor, and `moved` falls back to 0.
    const std::vector<Step> steps = {
        {100, 100, 100, 100, 0}, // press: the anchor is set
        {103, 100, 100, 100, 0},
        {104, 100, 100, 100, 0}, // exactly 4 pixels away
        {103, 103, 103, 103, 1}, // 4.24 pixels
        {105, 104, 103, 103, 0},
        {120, 100, 120, 100, 1},
    };
    TouchFixture touch;
    installRecordedAreas({kA});
    int at = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        // The pen stays down inside kA for all steps, so they form one touch, far shorter than a
        // long press.
        touch.sample(at += 10, s.x, s.y, true);
        const gui_event_work_s* w = guiUtyGuiEventWork();
        EXPECT_EQ(w->anchor.x, s.anchorX);
        EXPECT_EQ(w->anchor.y, s.anchorY);
        EXPECT_EQ(w->moved, s.moved);
    }
}

} // namespace
