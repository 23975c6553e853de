// The item-list request parser on any bytes a client could write, read whole
// and in pieces as the socket may deliver them: it must stay inside the touch
// tables, keep their names terminated and unique, and hold no complete
// request back.
//
// An input is a byte that chooses how the rest is read (its lowest bit: whole
// or in pieces), then the bytes. Under libFuzzer each input is read the way
// it chooses: every request read builds a Qt XML reader, whose allocations
// cost, under the address sanitizer, more than the parsing, and reading in
// pieces builds one per request. The corpus replay reads every input both
// ways.
#include "DisplayList.h"
#include "LocalSocketText.h"
#include "RequestReader.h"
#include "VellumState.h"
#include "gui_event.h"

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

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

// Puts back what a request can change: the two touch tables and the event
// record. The rest of Vellum's state (768 KB of it the image buffer) is never
// reached from here, and clearing it twice per input cost more than the
// parsing.
void reset()
{
    VellumState& s = vellumState();
    std::memset(s.gui_prop_sheet1, 0, sizeof s.gui_prop_sheet1);
    std::memset(s.gui_prop_sheet1_num, 0, sizeof s.gui_prop_sheet1_num);
    guiInitEventSys();
}

void checkTable(int table)
{
    const VellumState& s = vellumState();
    const int n = s.gui_prop_sheet1_num[table];
    if (n < 0 || n > kGuiPropMax)
        std::abort();
    const gui_prop_s* areas = s.gui_prop_sheet1[table];
    // A name as two words: comparing them calls no memcmp, which libFuzzer
    // would trace on every call.
    std::array<std::pair<uint64_t, uint64_t>, kGuiPropMax> names;
    for (int i = kGuiPropMax - n; i < kGuiPropMax; ++i) {
        const gui_prop_s& a = areas[i];
        if (a.name[sizeof a.name - 1] != '\0' || a.name[0] == '\0')
            std::abort();
        if (a.x < 0 || a.y < 0 || a.w < 0 || a.h < 0 || a.callback != gui_prop_func)
            std::abort();
        static_assert(sizeof a.name == 16, "a name is two words");
        auto& name = names[size_t(i - (kGuiPropMax - n))];
        std::memcpy(&name.first, a.name, 8);
        std::memcpy(&name.second, a.name + 8, 8);
    }
    // Sorted, equal names stand side by side.
    if (table == kGuiPropPending) {
        std::sort(names.begin(), names.begin() + n);
        if (std::adjacent_find(names.begin(), names.begin() + n) != names.begin() + n)
            std::abort();
    }
}

// The display list as the reader's target, counting what reaches it: only
// through it do the touch tables change.
class CountingTarget : public RequestReader::Target
{
public:
    explicit CountingTarget(RequestReader::Target& inner)
        : m_inner(inner)
    {
    }
    void executeAction(const QString& name) override
    {
        ++calls;
        m_inner.executeAction(name);
    }
    void executeItem(const GuiRecords::LabelItemList& item) override
    {
        ++calls;
        m_inner.executeItem(item);
    }
    void requestEnded() override
    {
        ++calls;
        m_inner.requestEnded();
    }
    long calls = 0;

private:
    RequestReader::Target& m_inner;
};

const QLatin1String kEndTag("</items>");

void run(const uint8_t* data, size_t size, bool pieces)
{
    reset();
    NullBackend backend;
    float ox = 0;
    float oy = 0;
    DisplayList list(
        backend, [](const QString&) { return -1; }, &ox, &oy);
    CountingTarget target(list);
    RequestReader reader(target);
    long checkedCalls = 0;
    size_t at = 0;
    while (at < size) {
        // Piece lengths come from the bytes themselves, so that every input
        // splits the same way each time it is replayed: 1 to 64 bytes. Tags
        // are still split often and every length is a byte value away, while
        // the work of a read (a text, an append, a search, often a request
        // read of its own) comes a few times per request, not dozens.
        const size_t n = pieces ? std::min(size - at, size_t(1 + data[at] % 64)) : size;
        const QString text = localSocketText(
            QByteArray::fromRawData(reinterpret_cast<const char*>(data + at), int(n)));
        const int heldBefore = reader.held().size();
        reader.messageReceived(text);
        at += n;
        // The held text is what was held and this read, less what was
        // executed: it never grows by more than the read, and an end tag in it
        // would end in the read's part. The whole text is looked through at the
        // end of the input, so a long request that arrives in small reads is not
        // searched again after every one.
        const QString& held = reader.held();
        if (held.size() > heldBefore + text.size())
            std::abort();
        const int tail = std::min(held.size(), text.size() + kEndTag.size() - 1);
        if (QStringView(held).right(tail).contains(kEndTag))
            std::abort();
#ifdef HX_FUZZ_REPLAY
        // The checked-in inputs are few: the replay looks through all of it.
        if (held.contains(kEndTag))
            std::abort();
#endif
        if (target.calls != checkedCalls) {
            checkTable(kGuiPropActive);
            checkTable(kGuiPropPending);
            checkedCalls = target.calls;
        }
    }
    if (reader.held().contains(kEndTag))
        std::abort();
}

} // namespace

#ifndef HX_FUZZ_REPLAY
#include "FuzzDefaults.h"

// Inputs of up to 512 bytes by default, with the requests' words as a
// dictionary: every element and action the reader knows, nested, repeated and
// split across reads, fits in that many bytes, and the parsing grows with the
// length. Only the full touch table (160 areas, some 10 KB of request) needs
// more: the checked-in request of 170 areas brings it to the corpus replay, and
// -max_len on the command line to a long run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    hxFuzzDefaults(argc, argv, {"-max_len=512", "-dict=" HX_FUZZ_DICT});
    return 0;
}
#endif

// Touches are not fed here; the areas only need a callback to point at.
void gui_prop_func(const gui_prop_s*, GUI_EV_t) { }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    if (size < 1)
        return 0;
    const bool inPieces = data[0] & 1;
    ++data;
    --size;
#ifdef HX_FUZZ_REPLAY
    (void)inPieces;
    run(data, size, false);
    run(data, size, true);
#else
    run(data, size, inPieces);
#endif
    return 0;
}
