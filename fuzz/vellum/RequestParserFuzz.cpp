// The item-list request parser on any bytes a client could write, read whole
// and in pieces as the socket may deliver them: it must stay inside the touch
// tables, keep their names terminated and unique, and hold no complete
// request back.
#include "DisplayList.h"
#include "LocalSocketText.h"
#include "RequestReader.h"
#include "VellumState.h"
#include "gui_event.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

class NullBackend : public DisplayBackend
{
public:
    void prepare() override { }
    void clear() override { }
    void copy() override { }
    void past() override { }
    void flash() override { }
    void fadeIn() override { }
    void fadeOut() override { }
    void image(int, int, const QByteArray& path) override { bytes += path.size(); }
    void text(
        int, int, const float*, const QByteArray& text, int, int, float* ox, float* oy) override
    {
        bytes += text.size();
        *ox = *oy = 0;
    }
    void reinitTouch() override { }
    long bytes = 0;
};

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

void reset()
{
    resetVellumState();
    guiInitEventSys();
}

void checkTable(int table)
{
    const VellumState& s = vellumState();
    const int n = s.gui_prop_sheet1_num[table];
    if (n < 0 || n > kGuiPropMax)
        std::abort();
    const gui_prop_s* areas = s.gui_prop_sheet1[table];
    for (int i = kGuiPropMax - n; i < kGuiPropMax; ++i) {
        const gui_prop_s& a = areas[i];
        if (a.name[sizeof a.name - 1] != '\0' || a.name[0] == '\0')
            std::abort();
        if (a.x < 0 || a.y < 0 || a.w < 0 || a.h < 0 || a.callback != gui_prop_func)
            std::abort();
        if (table == kGuiPropPending) {
            for (int j = i + 1; j < kGuiPropMax; ++j) {
                if (std::memcmp(a.name, areas[j].name, sizeof a.name) == 0)
                    std::abort();
            }
        }
    }
}

void run(const uint8_t* data, size_t size, bool pieces)
{
    reset();
    NullBackend backend;
    float ox = 0;
    float oy = 0;
    DisplayList list(
        backend, [](const QString&) { return -1; }, &ox, &oy);
    RequestReader reader(list);
    size_t at = 0;
    while (at < size) {
        // Piece lengths come from the bytes themselves, so that every input
        // splits the same way each time it is replayed.
        const size_t n = pieces ? std::min(size - at, size_t(1 + data[at] % 23)) : size;
        reader.messageReceived(
            localSocketText(QByteArray(reinterpret_cast<const char*>(data + at), int(n))));
        at += n;
        if (reader.held().contains(QLatin1String("</items>")))
            std::abort();
        checkTable(kGuiPropActive);
        checkTable(kGuiPropPending);
    }
}

} // namespace

// Touches are not fed here; the areas only need a callback to point at.
void gui_prop_func(const gui_prop_s*, GUI_EV_t) { }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    run(data, size, false);
    run(data, size, true);
    return 0;
}
