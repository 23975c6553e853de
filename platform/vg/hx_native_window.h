/* The GPU driver's native window layer: the display and the window on the
 * frame buffer that an EGL window surface presents into.
 *
 * On a development machine the window is $HX_ROOT/dev/fb0 (a plain file of
 * 800 x 480 x 2 bytes, or a real frame-buffer device); every swap copies the
 * 16-bit back buffer into it at the window's origin. */
#ifndef HX_VG_NATIVE_WINDOW_H
#define HX_VG_NATIVE_WINDOW_H

#include <EGL/egl.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The default display; never null. */
EGLNativeDisplayType hxOpenNativeDisplay(void);
void hxCloseNativeDisplay(EGLNativeDisplayType display);

/* A window of width x height pixels at (x, y) of the frame buffer. Only depth
 * 16 exists; null when the depth is another, the size is not positive or the
 * frame buffer cannot be opened. */
EGLNativeWindowType hxCreateNativeWindow(
    EGLNativeDisplayType display, int x, int y, int width, int height, int depth);
void hxDestroyNativeWindow(EGLNativeWindowType window);

#ifdef __cplusplus
}
#endif

#endif
