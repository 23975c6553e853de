// Vellum's process state record and its reset.

#include "VellumState.h"
#include "DisplayList.h"
#include "RecordingBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Compares raw bytes, so for a struct the padding has to be zero as well. A size of 0 gives true.
bool zeroed(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Turns a number into a pointer that can be compared and overwritten but must not be dereferenced.
template <typename T> T* fakeHandle(uintptr_t value)
{
    return reinterpret_cast<T*>(value);
}

// Every field away from its start-up value. The handles are made up: the
// reset forgets handles, it never uses them.
void dirty(VellumState& s)
{
    std::strcpy(s.argvFontPath, "/other.ttf");
    s.argvFontSpace = 3;
    s.argvFontStroke = 2.5f;
    s.ftlib = reinterpret_cast<FT_Library>(uintptr_t(0x10));
    s.ftface = reinterpret_cast<FT_Face>(uintptr_t(0x20));
    s.ftsize = 24;
    s.glyph_string[5].kind = 1;
    s.glyph_string[5].handle = 77;
    s.glyph_string[5].advx = 12;
    s.glyph_string_len = 6;
    // The last slot of one sheet and the first slot of the other are marked, so a reset that
    // clears only part of the array is noticed.
    std::strcpy(s.gui_prop_sheet1[kGuiPropPending][kGuiPropMax - 1].name, "OK");
    s.gui_prop_sheet1[kGuiPropActive][0].w = 100;
    s.gui_prop_sheet1_num[kGuiPropActive] = 4;
    s.gui_prop_sheet1_num[kGuiPropPending] = 1;
    s.gui_event_work.focus = 2;
    s.gui_event_work.state = 1;
    // Points into the record itself. The reset has to clear this pointer as well as the sheet it
    // refers to.
    s.gui_event_work.areas = &s.gui_prop_sheet1[kGuiPropActive][0];
    s.ss_jobs.current = 1;
    s.ss_jobs.requested = 5;
    s.jobsWork[kJobsWorkSize - 1] = 9;
    s.ovg_priv.fd = 99;
    s.ovg_priv.width = 800;
    s.ovg_priv.configId = 1;
    s.ovg_priv.display = reinterpret_cast<EGLDisplay>(uintptr_t(0x30));
    s.ovg_priv.surface = reinterpret_cast<EGLSurface>(uintptr_t(0x40));
    s.attr_list[1] = 8;
    s.vgImage565 = 7;
    s.vgImage4444 = 8;
    s.ts_q = fakeHandle<ts_q_s>(0x50);
    s.ts = fakeHandle<tsdev>(0x60);
    s.ts_pid = pthread_t(123);
    s.last_ts.x = 5;
    s.last_ts.tv.tv_sec = 1000;
    s.readerRunning = true;
    s.stopPipe[0] = 3;
    s.stopPipe[1] = 4;
    s.guiModule = fakeHandle<GuiModule>(0x70);
    s.serverSocket = fakeHandle<vellum::LocalSocketIpcServer>(0x80);
    s.socketPath = QStringLiteral("/tmp/elsewhere.uds");
    s.offsetx = 310;
    s.offsety = 42;
    s.shortImageBuffer[0] = 0xF0F0;
    // The constant counts bytes while the elements take two each, so half of it, less one, is the
    // last index.
    s.shortImageBuffer[kShortImageBufferBytes / 2 - 1] = 0x8222;
}

// Leaves the process's state as it found it, whatever the test did.
class VellumStateTest : public ::testing::Test
{
protected:
    // Resetting before and after each test keeps the made-up handles from dirty away from code
    // that would use them as real ones.
    VellumStateTest() { resetVellumState(); }
    ~VellumStateTest() override { resetVellumState(); }
};

TEST_F(VellumStateTest, ResetPutsEveryFieldBackToItsStartUpValue)
{
    struct Case {
        const char* field;
        std::function<bool(const VellumState&)> atStartUp;
    };
    // Fields whose start-up value is not zero, such as ftsize at -1 or argvFontStroke at 1, are
    // compared one by one. Those that start as all zero bytes can go through zeroed as a block.
    const std::vector<Case> cases = {
        {"argvFontPath",
            [](const VellumState& s) { return std::string(s.argvFontPath) == "./Font/ipag.ttf"; }},
        {"argvFontSpace", [](const VellumState& s) { return s.argvFontSpace == 0; }},
        {"argvFontStroke", [](const VellumState& s) { return s.argvFontStroke == 1.0f; }},
        {"ftlib, ftface",
            [](const VellumState& s) { return s.ftlib == nullptr && s.ftface == nullptr; }},
        {"ftsize", [](const VellumState& s) { return s.ftsize == -1; }},
        {"glyph_string",
            [](const VellumState& s) {
                // dirty changes entry 5 alone, but the whole array is checked, along with its
                // length.
                for (const GlyphEntry& g : s.glyph_string) {
                    if (g.kind != 0 || g.handle != VG_INVALID_HANDLE || g.advx != 0 || g.advy != 0)
                        return false;
                }
                return s.glyph_string_len == 0;
            }},
        {"gui_prop_sheet1",
            [](const VellumState& s) {
                // sizeof sees whole arrays here because they are members of s, so both sheets and
                // both counters are covered.
                return zeroed(s.gui_prop_sheet1, sizeof s.gui_prop_sheet1)
                    && zeroed(s.gui_prop_sheet1_num, sizeof s.gui_prop_sheet1_num);
            }},
        {"gui_event_work",
            [](const VellumState& s) {
                return zeroed(&s.gui_event_work, sizeof s.gui_event_work);
            }},
        {"ss_jobs",
            [](const VellumState& s) {
                return zeroed(&s.ss_jobs, sizeof s.ss_jobs)
                    && zeroed(s.jobsWork, sizeof s.jobsWork);
            }},
        {"ovg_priv",
            [](const VellumState& s) {
                const OvgPriv& p = s.ovg_priv;
                // The descriptor rests at -1, since 0 is a valid file descriptor. That rules out a
                // plain check for zero bytes over the whole struct.
                return p.fd == -1 && p.width == 0 && p.height == 0 && p.configId == 0
                    && p.nativeDisplay == nullptr && p.nativeWindow == nullptr
                    && p.display == EGL_NO_DISPLAY && p.config == nullptr
                    && p.context == EGL_NO_CONTEXT && p.surface == EGL_NO_SURFACE
                    && p.numConfigs == 0;
            }},
        {"attr_list", [](const VellumState& s) { return zeroed(s.attr_list, sizeof s.attr_list); }},
        {"vgImage565, vgImage4444",
            [](const VellumState& s) {
                return s.vgImage565 == VG_INVALID_HANDLE && s.vgImage4444 == VG_INVALID_HANDLE;
            }},
        {"touch reader",
            [](const VellumState& s) {
                // stopPipe rests at -1 for the same reason as the display's descriptor, and ts_pid
                // is compared with a value-initialised pthread_t.
                return s.ts_q == nullptr && s.ts == nullptr && s.ts_pid == pthread_t()
                    && zeroed(&s.last_ts, sizeof s.last_ts) && !s.readerRunning
                    && s.stopPipe[0] == -1 && s.stopPipe[1] == -1;
            }},
        {"request server",
            [](const VellumState& s) {
                // isNull is stricter than isEmpty: a path that was set to an empty string would
                // fail here.
                return s.guiModule == nullptr && s.serverSocket == nullptr && s.socketPath.isNull()
                    && s.offsetx == 0 && s.offsety == 0;
            }},
        {"shortImageBuffer",
            [](const VellumState& s) {
                return zeroed(s.shortImageBuffer, sizeof s.shortImageBuffer);
            }},
    };
    // The fixture has already reset the record, so without dirty the checks would pass even if the
    // reset below did nothing. One reset serves all cases, which only read the record.
    dirty(vellumState());
    resetVellumState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_TRUE(c.atStartUp(vellumState()));
    }
}

// The request server hands the display list pointers into the record (the
// text continuation cursor); a reset must leave them pointing at the live
// fields.
TEST_F(VellumStateTest, FieldsHeldByPointerStayLiveAcrossAReset)
{
    class CursorBackend : public RecordingBackend
    {
    public:
        // Stands in for drawing by moving the cursor: x is added to, y is set. The sum in x
        // therefore shows how many items were drawn since the cursor was last at 0.
        void text(
            int, int, const float*, const QByteArray&, int, int, float* ox, float* oy) override
        {
            *ox += 10;
            *oy = 7;
        }
    };
    CursorBackend backend;
    VellumState& s = vellumState();
    // The list keeps these two addresses for as long as it lives, and it is not told about the
    // reset below.
    DisplayList list(backend, nullptr, &s.offsetx, &s.offsety);
    GuiRecords::LabelItemList item;
    item.label.text = QStringLiteral("A");
    list.executeItem(item);
    list.executeItem(item);
    // Two items of 10 each, starting from 0, which shows that the list writes into the record.
    ASSERT_EQ(vellumState().offsetx, 20.0f);
    resetVellumState();
    ASSERT_EQ(vellumState().offsetx, 0.0f);
    list.executeItem(item);
    // 0 + 10 after the reset. Had the reset moved the record to new storage, the list would have
    // written to the old place and this would still read 0; had the cursor not been cleared, it
    // would read 30.
    EXPECT_EQ(vellumState().offsetx, 10.0f);
    EXPECT_EQ(vellumState().offsety, 7.0f);
}

} // namespace
