/*
 * Keeps the EGL objects that tie an OpenVG context to a window's back buffer and pushes finished
 * frames to the frame buffer. A caller gets a display, initialises it, binds the OpenVG API,
 * creates a context and a surface, makes them current, then draws and swaps. Handles are plain
 * pointers, looked up among the live objects before they are dereferenced. The last error, the
 * bound API and the current context belong to the calling thread, while displays, contexts and
 * surfaces are shared by the whole process.
 */
#include "NativeWindow.h"
#include "VgContext.h"

#include <EGL/egl.h>

#include <map>
#include <memory>
#include <set>

struct HxEglDisplay {
    HxNativeDisplay* native = nullptr;
    bool initialized = false;
};

// The one config there is: a 16-bit 565 window surface for OpenVG.
struct HxEglConfig {
    EGLint id;
    int depth;
};

struct HxEglSurface {
    HxEglDisplay* display = nullptr;
    HxNativeWindow* window = nullptr;
    std::unique_ptr<hxvg::Surface> back;
};

struct HxEglContext {
    HxEglDisplay* display = nullptr;
    // While the context is current the drawing layer holds this member's address, so the context
    // must be unbound before it is deleted.
    hxvg::Context vg;
    HxEglSurface* surface = nullptr;
};

namespace
{

// A config handle is this object's address, so the calls validate it by comparing pointers.
HxEglConfig g_config565{1, 16};

thread_local EGLint t_error = EGL_SUCCESS;
thread_local EGLenum t_api = EGL_NONE;
thread_local HxEglContext* t_context = nullptr;

// Entries are not removed, not even by eglTerminate, so a display handle stays valid and can be
// initialised again.
std::map<HxNativeDisplay*, std::unique_ptr<HxEglDisplay>>& displays()
{
    static std::map<HxNativeDisplay*, std::unique_ptr<HxEglDisplay>> d;
    return d;
}
std::set<HxEglContext*>& contexts()
{
    static std::set<HxEglContext*> c;
    return c;
}
std::set<HxEglSurface*>& surfaces()
{
    static std::set<HxEglSurface*> s;
    return s;
}

// Every call leaves its outcome for eglGetError.
template <typename T> T fail(EGLint code, T result)
{
    t_error = code;
    return result;
}
EGLBoolean ok()
{
    t_error = EGL_SUCCESS;
    return EGL_TRUE;
}

bool isDisplay(EGLDisplay dpy)
{
    for (auto& [native, d] : displays())
        if (d.get() == dpy)
            return true;
    return false;
}

// Checks a display for a call that needs it initialised; sets the error.
bool usable(EGLDisplay dpy)
{
    if (!isDisplay(dpy)) {
        t_error = EGL_BAD_DISPLAY;
        return false;
    }
    if (!dpy->initialized) {
        t_error = EGL_NOT_INITIALIZED;
        return false;
    }
    return true;
}

// Clears both surface pointers in the old context too, so that it keeps no reference to a back
// buffer that may be freed before it is bound again.
void unbindCurrent()
{
    if (t_context) {
        t_context->surface = nullptr;
        t_context->vg.surface = nullptr;
    }
    t_context = nullptr;
    hxvg::makeCurrent(nullptr);
}

void destroySurface(HxEglSurface* s)
{
    if (t_context && t_context->surface == s)
        unbindCurrent();
    // Contexts bound by other threads may refer to this surface too; unbindCurrent reaches only
    // the calling thread's.
    for (HxEglContext* c : contexts())
        if (c->surface == s) {
            c->surface = nullptr;
            c->vg.surface = nullptr;
        }
    // The window may have been destroyed before its surface, so it is touched only while still
    // registered. Clearing the flag lets a new surface be made for it.
    if (hxvg::isNativeWindow(s->window))
        s->window->hasSurface = false;
    surfaces().erase(s);
    delete s;
}

void destroyContext(HxEglContext* c)
{
    if (t_context == c)
        unbindCurrent();
    contexts().erase(c);
    delete c;
}

} // namespace

extern "C" {

EGLint eglGetError(void)
{
    const EGLint e = t_error;
    // Reading the error resets it, so a second call in a row returns EGL_SUCCESS.
    t_error = EGL_SUCCESS;
    return e;
}

EGLDisplay eglGetDisplay(EGLNativeDisplayType nativeDisplay)
{
    if (nativeDisplay == EGL_DEFAULT_DISPLAY)
        nativeDisplay = hxvg::defaultNativeDisplay();
    if (!hxvg::isNativeDisplay(nativeDisplay))
        return fail(EGL_BAD_PARAMETER, EGL_NO_DISPLAY);
    // The map entry starts empty and is filled on first use; later calls for the same native
    // display get the same handle.
    auto& d = displays()[nativeDisplay];
    if (!d) {
        d = std::make_unique<HxEglDisplay>();
        d->native = nativeDisplay;
    }
    ok();
    return d.get();
}

EGLBoolean eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor)
{
    if (!isDisplay(dpy))
        return fail(EGL_BAD_DISPLAY, EGL_FALSE);
    dpy->initialized = true;
    if (major)
        *major = 1;
    if (minor)
        *minor = 4;
    return ok();
}

EGLBoolean eglTerminate(EGLDisplay dpy)
{
    if (!isDisplay(dpy))
        return fail(EGL_BAD_DISPLAY, EGL_FALSE);
    // destroySurface erases from the live set, which would invalidate the iterator of a loop over
    // it, so the loop walks a copy.
    std::set<HxEglSurface*> ss = surfaces();
    for (HxEglSurface* s : ss)
        if (s->display == dpy)
            destroySurface(s);
    std::set<HxEglContext*> cs = contexts();
    for (HxEglContext* c : cs)
        if (c->display == dpy)
            destroyContext(c);
    dpy->initialized = false;
    return ok();
}

EGLBoolean eglChooseConfig(EGLDisplay dpy, const EGLint* attribList, EGLConfig* configs,
    EGLint configSize, EGLint* numConfig)
{
    if (!usable(dpy))
        return EGL_FALSE;
    if (!numConfig)
        return fail(EGL_BAD_PARAMETER, EGL_FALSE);
    bool match = true;
    // Attributes come as name and value pairs up to EGL_NONE. The list {EGL_CONFIG_ID, 2,
    // EGL_NONE} is well formed but 2 is not the config's id 1, so the call succeeds with a count
    // of 0.
    for (const EGLint* a = attribList; a && *a != EGL_NONE; a += 2) {
        if (a[0] != EGL_CONFIG_ID)
            return fail(EGL_BAD_ATTRIBUTE, EGL_FALSE);
        match = match && a[1] == g_config565.id;
    }
    // No matching config is an empty answer, not an error.
    *numConfig = 0;
    if (match) {
        // A null configs asks only for the count. With an array of size 0 nothing is stored and
        // the count stays 0.
        if (!configs)
            *numConfig = 1;
        else if (configSize > 0) {
            configs[0] = &g_config565;
            *numConfig = 1;
        }
    }
    return ok();
}

EGLBoolean eglBindAPI(EGLenum api)
{
    if (api != EGL_OPENVG_API)
        return fail(EGL_BAD_PARAMETER, EGL_FALSE);
    t_api = api;
    return ok();
}

EGLContext eglCreateContext(
    EGLDisplay dpy, EGLConfig config, EGLContext shareContext, const EGLint* attribList)
{
    if (!usable(dpy))
        return EGL_NO_CONTEXT;
    if (config != &g_config565)
        return fail(EGL_BAD_CONFIG, EGL_NO_CONTEXT);
    // t_api starts as EGL_NONE on each thread, so eglBindAPI must have succeeded on this same
    // thread first.
    if (t_api != EGL_OPENVG_API)
        return fail(EGL_BAD_MATCH, EGL_NO_CONTEXT);
    if (shareContext != EGL_NO_CONTEXT && !contexts().count(shareContext))
        return fail(EGL_BAD_CONTEXT, EGL_NO_CONTEXT);
    if (attribList && *attribList != EGL_NONE)
        return fail(EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT);
    auto* c = new HxEglContext;
    c->display = dpy;
    contexts().insert(c);
    ok();
    return c;
}

EGLBoolean eglDestroyContext(EGLDisplay dpy, EGLContext ctx)
{
    if (!usable(dpy))
        return EGL_FALSE;
    if (!contexts().count(ctx) || ctx->display != dpy)
        return fail(EGL_BAD_CONTEXT, EGL_FALSE);
    destroyContext(ctx);
    return ok();
}

EGLSurface eglCreateWindowSurface(
    EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win, const EGLint* attribList)
{
    if (!usable(dpy))
        return EGL_NO_SURFACE;
    if (config != &g_config565)
        return fail(EGL_BAD_CONFIG, EGL_NO_SURFACE);
    if (!hxvg::isNativeWindow(win))
        return fail(EGL_BAD_NATIVE_WINDOW, EGL_NO_SURFACE);
    // A window carries at most one surface at a time; destroySurface clears the flag again.
    if (win->hasSurface)
        return fail(EGL_BAD_ALLOC, EGL_NO_SURFACE);
    for (const EGLint* a = attribList; a && *a != EGL_NONE; a += 2) {
        const bool known
            = (a[0] == EGL_VG_ALPHA_FORMAT
                  && (a[1] == EGL_VG_ALPHA_FORMAT_NONPRE || a[1] == EGL_VG_ALPHA_FORMAT_PRE))
            || (a[0] == EGL_VG_COLORSPACE
                && (a[1] == EGL_VG_COLORSPACE_sRGB || a[1] == EGL_VG_COLORSPACE_LINEAR));
        if (!known)
            return fail(EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE);
    }
    auto* s = new HxEglSurface;
    s->display = dpy;
    s->window = win;
    s->back = std::make_unique<hxvg::Surface>(win->width, win->height);
    win->hasSurface = true;
    surfaces().insert(s);
    ok();
    return s;
}

EGLBoolean eglDestroySurface(EGLDisplay dpy, EGLSurface surface)
{
    if (!usable(dpy))
        return EGL_FALSE;
    if (!surfaces().count(surface) || surface->display != dpy)
        return fail(EGL_BAD_SURFACE, EGL_FALSE);
    destroySurface(surface);
    return ok();
}

EGLBoolean eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx)
{
    // Releasing the binding needs no initialised display, and EGL_NO_DISPLAY is accepted as well.
    if (ctx == EGL_NO_CONTEXT && draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE) {
        if (!isDisplay(dpy) && dpy != EGL_NO_DISPLAY)
            return fail(EGL_BAD_DISPLAY, EGL_FALSE);
        unbindCurrent();
        return ok();
    }
    if (!usable(dpy))
        return EGL_FALSE;
    if (!contexts().count(ctx) || ctx->display != dpy)
        return fail(EGL_BAD_CONTEXT, EGL_FALSE);
    // The display of read needs no test of its own, because the next check demands that it equals
    // draw.
    if (!surfaces().count(draw) || !surfaces().count(read) || draw->display != dpy)
        return fail(EGL_BAD_SURFACE, EGL_FALSE);
    // OpenVG draws and reads the same surface.
    if (draw != read)
        return fail(EGL_BAD_MATCH, EGL_FALSE);
    // The checks come first, so a refused call leaves the old binding in place. If ctx is already
    // current, it is cleared here and filled in again below.
    unbindCurrent();
    ctx->surface = draw;
    ctx->vg.surface = draw->back.get();
    t_context = ctx;
    hxvg::makeCurrent(&ctx->vg);
    return ok();
}

EGLBoolean eglSwapBuffers(EGLDisplay dpy, EGLSurface surface)
{
    if (!usable(dpy))
        return EGL_FALSE;
    if (!surfaces().count(surface) || surface->display != dpy)
        return fail(EGL_BAD_SURFACE, EGL_FALSE);
    // Only the surface bound on the calling thread can be swapped.
    if (!t_context || t_context->surface != surface)
        return fail(EGL_BAD_SURFACE, EGL_FALSE);
    // The back buffer is preserved: the next frame starts from this one.
    if (!hxvg::isNativeWindow(surface->window) || !hxvg::present(*surface->window, *surface->back))
        return fail(EGL_BAD_NATIVE_WINDOW, EGL_FALSE);
    return ok();
}

} // extern "C"
