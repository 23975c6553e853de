#pragma once

// Executes what the request reader reads: actions on the drawing surface and
// the touch tables, items drawn at once and their rectangles added to the
// pending touch table, and the ready reply after every presentation.

#include "DisplayBackend.h"
#include "GuiRecords.h"
#include "RequestReader.h"
#include "gui_event.h"

#include <functional>

// The callback of every touch area the list makes (defined with the request
// server): a press or a long press is sent to the client; the end of a touch
// (release or slide-out) activates the pending table.
void gui_prop_func(const gui_prop_s* area, GUI_EV_t event);

class DisplayList : public RequestReader::Target
{
public:
    // Sends one reply; -1 when it could not go out.
    using Send = std::function<int(const QString&)>;

    // The text continuation cursor lives with the caller, across requests.
    DisplayList(DisplayBackend& backend, Send send, float* offsetx, float* offsety);

    void executeAction(const QString& name) override;
    void executeItem(const GuiRecords::LabelItemList& item) override;
    // Reports the areas a full table turned away in the request, in one line.
    void requestEnded() override;

    // "<gui><status>ready</status></gui>".
    void sendReady();

    // Adds the item's rectangle to the pending table, unless its id is empty,
    // a coordinate or size is negative, the id (as stored, at most 15 bytes)
    // is there already (the first rectangle of an id wins) or the table is
    // full. False only in the last case.
    static bool addAtariTable(const GuiRecords::LabelItemList& item);
    // Empties the pending table and adds the full-screen background area.
    static void clearAtariTable();

    static const char* const BackgroundId; // "@@@_BG_@@@"

private:
    void drawText(const GuiRecords::FontStyle& style);

    DisplayBackend& m_backend;
    Send m_send;
    float* m_offsetx;
    float* m_offsety;
    // Areas of the current request that found the table full.
    int m_refused = 0;
};
