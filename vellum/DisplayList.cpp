/*
 * Carries out a request step by step: items draw on the surface and collect their rectangles in
 * the pending touch table, and a presenting action shows the drawing, activates that table and
 * replies ready. New touches start from an emptied pending table that holds just the background.
 * The tables live in the shared VellumState, while the count of refused areas is kept here until
 * the request ends.
 */
#include "DisplayList.h"

#include "SrvLog.h"
#include "VellumState.h"
#include "gui_event.h"

#include <cstring>

const char* const DisplayList::BackgroundId = "@@@_BG_@@@";

namespace
{

constexpr int kLongPressMs = 3000;
// The 16th byte stays zero, so a stored name is terminated.
constexpr int kNameBytes = int(sizeof(gui_prop_s::name)) - 1;

// The id as a table stores it: at most 15 bytes, zero-filled to 16.
void storedName(const QString& id, char (&name)[16])
{
    // Clearing all 16 bytes lets names be compared with memcmp. The cut counts UTF-8 bytes, so two
    // ids that agree in their first 15 bytes are the same area.
    std::memset(name, 0, sizeof name);
    const QByteArray bytes = id.toUtf8().left(kNameBytes);
    std::memcpy(name, bytes.constData(), size_t(bytes.size()));
}

} // namespace

DisplayList::DisplayList(DisplayBackend& backend, Send send, float* offsetx, float* offsety)
    : m_backend(backend)
    , m_send(std::move(send))
    , m_offsetx(offsetx)
    , m_offsety(offsety)
{
}

void DisplayList::executeAction(const QString& name)
{
    // New resets the pending touch table and leaves the surface as it is; wiping the drawing takes
    // a Clear.
    if (name == QLatin1String("New")) {
        clearAtariTable();
    } else if (name == QLatin1String("Clear")) {
        m_backend.clear();
    } else if (name == QLatin1String("Copy")) {
        m_backend.copy();
    } else if (name == QLatin1String("Past")) {
        m_backend.past();
    } else if (name == QLatin1String("Flash")) {
        // The order matters: the picture is presented before its touch areas are activated, and
        // ready goes out last, when both are done.
        m_backend.flash();
        gui_proc_atari_set();
        sendReady();
    } else if (name == QLatin1String("FadeIn")) {
        m_backend.fadeIn();
        gui_proc_atari_set();
        sendReady();
    } else if (name == QLatin1String("FadeOut")) {
        m_backend.fadeOut();
        m_backend.copy();
        gui_proc_atari_set();
        sendReady();
    } else if (name == QLatin1String("Reinit")) {
        m_backend.reinitTouch();
    }
    // "SlideRight", "SlideLeft" and unknown names: nothing.
}

void DisplayList::executeItem(const GuiRecords::LabelItemList& item)
{
    // Image, label and sublabel are drawn in this order, so the texts lie over the image, and the
    // sublabel finds the continuation cursor where the label left it.
    if (!item.back.filename.isEmpty())
        m_backend.image(item.back.pos.x(), item.back.pos.y(), item.back.filename.toUtf8());
    if (!item.label.text.isEmpty())
        drawText(item.label);
    if (!item.sublabel.text.isEmpty())
        drawText(item.sublabel);
    // A zero width or height marks an item that is drawn but takes no touches.
    if (item.back.size.width() != 0 && item.back.size.height() != 0 && !addAtariTable(item))
        ++m_refused;
}

void DisplayList::requestEnded()
{
    // A request of thousands of areas would otherwise write a line for each.
    if (m_refused > 0)
        SRV_ERR_LOG << "touch table full:" << m_refused << "areas left out";
    m_refused = 0;
}

void DisplayList::drawText(const GuiRecords::FontStyle& style)
{
    // Channels go from 0..255 to 0..1, so 51 becomes 0.2.
    const float rgba[4] = {style.color.r / 255.0f, style.color.g / 255.0f, style.color.b / 255.0f,
        style.color.a / 255.0f};
    m_backend.text(style.pos.x(), style.pos.y(), rgba, style.text.toUtf8(), int(style.px),
        int(style.margin), m_offsetx, m_offsety);
}

void DisplayList::sendReady()
{
    if (m_send)
        m_send(QStringLiteral("<gui><status>ready</status></gui>"));
}

bool DisplayList::addAtariTable(const GuiRecords::LabelItemList& item)
{
    const GuiRecords::BackStyle& b = item.back;
    // An unusable area returns true as well, because false is counted as a full table.
    if (item.id.isEmpty() || b.pos.x() < 0 || b.pos.y() < 0 || b.size.height() < 0
        || b.size.width() < 0)
        return true;

    char name[16];
    storedName(item.id, name);
    VellumState& s = vellumState();
    gui_prop_s* pending = s.gui_prop_sheet1[kGuiPropPending];
    int& count = s.gui_prop_sheet1_num[kGuiPropPending];
    // The table fills from its end downwards: with a count of 3 the used entries are kGuiPropMax -
    // 3 to kGuiPropMax - 1. The search for duplicates comes before the check for room, so a
    // repeated id in a full table is not counted as refused.
    for (int i = kGuiPropMax - count; i < kGuiPropMax; ++i) {
        if (std::memcmp(pending[i].name, name, sizeof name) == 0)
            return true;
    }
    if (count >= kGuiPropMax)
        return false;
    // The count is raised first, so that the first area lands in the last entry, kGuiPropMax - 1,
    // and not one past the array.
    ++count;
    gui_prop_s& area = pending[kGuiPropMax - count];
    std::memcpy(area.name, name, sizeof name);
    area.x = b.pos.x();
    area.y = b.pos.y();
    area.w = b.size.width();
    area.h = b.size.height();
    area.longPressMs = kLongPressMs;
    area.reserved = 0;
    area.callback = gui_prop_func;
    return true;
}

void DisplayList::clearAtariTable()
{
    VellumState& s = vellumState();
    s.gui_prop_sheet1_num[kGuiPropPending] = 0;
    std::memset(s.gui_prop_sheet1[kGuiPropPending], 0, sizeof s.gui_prop_sheet1[kGuiPropPending]);
    GuiRecords::LabelItemList background;
    background.id = QString::fromLatin1(BackgroundId);
    background.back.size = QSize(800, 480);
    // Added to an empty table, the background takes the last entry, and each later area gets a
    // lower index.
    addAtariTable(background);
}
