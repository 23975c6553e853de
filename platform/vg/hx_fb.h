/* Requests on the frame-buffer device, answered by the stand-in itself when
 * the frame buffer is a plain file (a development machine). */
#ifndef HX_VG_FB_H
#define HX_VG_FB_H

#include <linux/fb.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The screen of a development machine. */
enum { HX_FB_WIDTH = 800, HX_FB_HEIGHT = 480, HX_FB_BPP = 16 };

/* The GPU driver's wait-for-vertical-sync request (no argument). */
#define HX_FB_WAIT_VSYNC 0x40047643u

/* FBIOGET_VSCREENINFO. 0, or -1 with errno set. */
int hxFbGetVarScreenInfo(int fd, struct fb_var_screeninfo* info);

/* Blocks until the next vertical sync. On a plain file the next frame
 * boundary of a steady frame clock is awaited instead. 0, or -1 with errno. */
int hxFbWaitVsync(int fd);

/* Frame period of the stand-in's frame clock in microseconds (16667, 60 Hz,
 * unless changed); 0 makes the waits return at once. */
void hxFbSetFramePeriodUs(unsigned periodUs);
unsigned hxFbFramePeriodUs(void);

/* Writes a PNG of a 16-bit 565 frame-buffer file of width x height pixels
 * (rows top first, no padding). 0, or -1 when the file is missing, too short
 * or the PNG cannot be written. */
int hxFbToPng(const char* fbPath, const char* pngPath, int width, int height);

#ifdef __cplusplus
}
#endif

#endif
