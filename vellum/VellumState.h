#pragma once

// Everything Vellum changes while it runs, in one record: the font settings of
// the command line, the text drawing's FreeType handles and glyphs, the touch
// tables and the event record, the job sequencer, the drawing surface, the
// touch reader and the request server. The process has exactly one, in static
// storage, reached through vellumState(); tests put it back to its start-up
// values with resetVellumState().
//
// Fields keep the names the rest of the system knows them by. Unless a comment
// says otherwise a field belongs to the main thread.

#include "GuiText.h"
#include "gui_event.h"
#include "ovg.h"
#include "sssys.h"
#include "ts_drv.h"

#include <QString>

class GuiModule;
namespace vellum
{
class LocalSocketIpcServer;
}

constexpr int kFontPathSize = 64;
constexpr int kJobsWorkSize = 128;

struct VellumState {
    // --- Font settings, from the command line ("-fontpath:", "-fontspace:",
    // "-fontstroke:").
    // The TrueType font file the text drawing opens.
    char argvFontPath[kFontPathSize] = "./Font/ipag.ttf";
    // Pixels added per glyph to a measured text width.
    int argvFontSpace = 0;
    // Stroke width of the glyph outlines.
    float argvFontStroke = 1.0f;

    // --- Text drawing.
    FT_Library ftlib = nullptr;
    FT_Face ftface = nullptr;
    // Size in pixels of the text being prepared; -1 after set-up.
    int ftsize = -1;
    GlyphEntry glyph_string[kGlyphStringSize];
    int glyph_string_len = 0;
    GlyphCache glyphCache;

    // --- Touch areas and events.
    // The active table, then the pending one. A table of n areas keeps them in
    // its last n slots, the area added last at slot kGuiPropMax - n, so that a
    // search in slot order meets the newest area first.
    gui_prop_s gui_prop_sheet1[2][kGuiPropMax] = {};
    int gui_prop_sheet1_num[2] = {};
    gui_event_work_s gui_event_work = {};

    // --- Jobs.
    sssys_s ss_jobs = {};
    // The work area handed to the jobs.
    unsigned char jobsWork[kJobsWorkSize] = {};

    // --- Drawing surface.
    OvgPriv ovg_priv;
    // Filled from attr_list_tmpl before use.
    EGLint attr_list[3] = {};
    // The snapshot (Copy, Past, the fades) and the FadeIn overlay, which also
    // carries full-screen images.
    VGImage vgImage565 = VG_INVALID_HANDLE;
    VGImage vgImage4444 = VG_INVALID_HANDLE;

    // --- Touch reader. The reader thread reads ts and stopPipe; both change
    // only while it is not running.
    ts_q_s* ts_q = nullptr;
    tsdev* ts = nullptr;
    pthread_t ts_pid = {};
    // The last sample taken from the queue.
    ts_sample last_ts = {};
    bool readerRunning = false;
    // Written to end the reader: it waits on the device and on this pipe.
    int stopPipe[2] = {-1, -1};

    // --- Request server.
    // The instance getInstance() made or the first one constructed; none
    // after it is destroyed.
    GuiModule* guiModule = nullptr;
    vellum::LocalSocketIpcServer* serverSocket = nullptr;
    QString socketPath;
    // The text continuation cursor, kept across items and requests.
    float offsetx = 0;
    float offsety = 0;

    // --- Last, being large: 16-bit pixels of a whole screen with room to
    // spare, the FadeIn pixel pass and the image decoding buffer. No
    // initialiser: static storage starts it zeroed and the reset zeroes it, so
    // constructing the record never writes it twice.
    alignas(4) unsigned short shortImageBuffer[kShortImageBufferBytes / 2];
};

// The process's one state record.
VellumState& vellumState();

// Puts every field back to its start-up value, the big buffer included (it is
// zeroed in place, never copied through the stack). Handles are forgotten,
// not released: stop the touch reader and free its queue (fin_ts_drv,
// free_ts_q), release the font (font_fin) and take the surface down first.
// No thread may be using the state meanwhile.
void resetVellumState();
