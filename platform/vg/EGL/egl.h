/* The EGL calls with which Vellum sets up its OpenVG window surface.
 *
 * Served on a development machine by hx_vg: one display, one 16-bit 565
 * window config (id 1), OpenVG contexts, and window surfaces whose back buffer
 * is kept across swaps (preserved buffer). Values are this stand-in's own. */
#ifndef HX_VG_EGL_H
#define HX_VG_EGL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t EGLint;
typedef unsigned int EGLBoolean;
typedef unsigned int EGLenum;

typedef struct HxEglDisplay* EGLDisplay;
typedef struct HxEglConfig* EGLConfig;
typedef struct HxEglContext* EGLContext;
typedef struct HxEglSurface* EGLSurface;

/* The platform's native window layer (see hx_native_window.h). */
typedef struct HxNativeDisplay* EGLNativeDisplayType;
typedef struct HxNativeWindow* EGLNativeWindowType;

#define EGL_FALSE 0u
#define EGL_TRUE 1u

#define EGL_DEFAULT_DISPLAY ((EGLNativeDisplayType)0)
#define EGL_NO_DISPLAY ((EGLDisplay)0)
#define EGL_NO_CONTEXT ((EGLContext)0)
#define EGL_NO_SURFACE ((EGLSurface)0)

/* Error codes returned by eglGetError. */
#define EGL_SUCCESS 0x5000
#define EGL_NOT_INITIALIZED 0x5001
#define EGL_BAD_ACCESS 0x5002
#define EGL_BAD_ALLOC 0x5003
#define EGL_BAD_ATTRIBUTE 0x5004
#define EGL_BAD_CONFIG 0x5005
#define EGL_BAD_CONTEXT 0x5006
#define EGL_BAD_DISPLAY 0x5007
#define EGL_BAD_MATCH 0x5008
#define EGL_BAD_NATIVE_WINDOW 0x5009
#define EGL_BAD_PARAMETER 0x500a
#define EGL_BAD_SURFACE 0x500b

/* Attribute names and values. */
#define EGL_NONE 0x5100
#define EGL_CONFIG_ID 0x5101
#define EGL_VG_ALPHA_FORMAT 0x5102
#define EGL_VG_ALPHA_FORMAT_NONPRE 0x5103
#define EGL_VG_ALPHA_FORMAT_PRE 0x5104
#define EGL_VG_COLORSPACE 0x5105
#define EGL_VG_COLORSPACE_sRGB 0x5106
#define EGL_VG_COLORSPACE_LINEAR 0x5107

#define EGL_OPENVG_API 0x5200

EGLint eglGetError(void);

EGLDisplay eglGetDisplay(EGLNativeDisplayType nativeDisplay);
EGLBoolean eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor);
EGLBoolean eglTerminate(EGLDisplay dpy);

EGLBoolean eglChooseConfig(EGLDisplay dpy, const EGLint* attribList, EGLConfig* configs,
    EGLint configSize, EGLint* numConfig);
EGLBoolean eglBindAPI(EGLenum api);

EGLContext eglCreateContext(
    EGLDisplay dpy, EGLConfig config, EGLContext shareContext, const EGLint* attribList);
EGLBoolean eglDestroyContext(EGLDisplay dpy, EGLContext ctx);

EGLSurface eglCreateWindowSurface(
    EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win, const EGLint* attribList);
EGLBoolean eglDestroySurface(EGLDisplay dpy, EGLSurface surface);

EGLBoolean eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx);
EGLBoolean eglSwapBuffers(EGLDisplay dpy, EGLSurface surface);

#ifdef __cplusplus
}
#endif

#endif
