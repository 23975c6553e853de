#include "ovg.h"

#include "HotLoop.h"
#include "HxRoot.h"
#include "VellumState.h"
#include "hx_fb.h"
#include "hx_native_window.h"

#include <VG/vgu.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

const EGLint attr_list_tmpl[3] = {EGL_CONFIG_ID, 0, EGL_NONE};
const EGLint surface_attribute[5] = {EGL_VG_ALPHA_FORMAT, EGL_VG_ALPHA_FORMAT_NONPRE,
    EGL_VG_COLORSPACE, EGL_VG_COLORSPACE_sRGB, EGL_NONE};

const float col_alpha[4] = {0.0f, 1.0f, 0.0f, 0.0f};

namespace
{

constexpr int kScreenStride = kOvgScreenWidth * 2;

// Closes the frame buffer after a failed set-up; later vsync waits then do nothing.
int initFailed(OvgPriv& ovg_priv)
{
    close(ovg_priv.fd);
    ovg_priv.fd = -1;
    return -1;
}

bool eglOk()
{
    return eglGetError() == EGL_SUCCESS;
}

// Rows of the screen the FadeIn reads back at a time.
constexpr int kFadeBand = 16;
static_assert(kOvgScreenHeight % kFadeBand == 0, "whole bands");

// Key green, where the pop-up left the screen clear, becomes the veil: a
// band of a fixed size, so the loop needs no remainder and vectorises.
HX_HOT_LOOP void veilKeyGreen(unsigned short* band)
{
    for (int i = 0; i < kOvgScreenWidth * kFadeBand; ++i) {
        const unsigned short p = band[i];
        band[i] = p == kOvgKeyGreen4444 ? kOvgVeil4444 : p;
    }
}

// The overlay is stored as the screen is read back (bottom row first), so
// it goes back with the identity image matrix.
void drawOverlay(const VellumState& s)
{
    _set_matrix_mode(VG_MATRIX_IMAGE_USER_TO_SURFACE);
    vgLoadIdentity();
    draw_image(0, 0, s.vgImage4444);
}

void setPaint(const float* rgba, VGbitfield mode)
{
    const VGPaint paint = vgCreatePaint();
    vgSetParameteri(paint, VG_PAINT_TYPE, VG_PAINT_TYPE_COLOR);
    vgSetParameterfv(paint, VG_PAINT_COLOR, 4, rgba);
    vgSetPaint(paint, mode);
    // The context keeps the paint it was given.
    vgDestroyPaint(paint);
}

template <typename Shape> void drawShape(const float* fill, const float* stroke, Shape appendShape)
{
    if (!fill && !stroke)
        return;
    const VGPath path = vgCreatePath(
        VG_PATH_FORMAT_STANDARD, VG_PATH_DATATYPE_F, 1.0f, 0.0f, 0, 0, VG_PATH_CAPABILITY_ALL);
    appendShape(path);
    VGbitfield modes = 0;
    if (fill) {
        set_fill_color(fill);
        modes |= VG_FILL_PATH;
    }
    if (stroke) {
        set_stroke_color(stroke);
        modes |= VG_STROKE_PATH;
    }
    vgDrawPath(path, modes);
    vgDestroyPath(path);
    vgFlush();
}

} // namespace

int init_ovg()
{
    VellumState& s = vellumState();
    OvgPriv& ovg_priv = s.ovg_priv;
    ovg_priv = OvgPriv();
    const QByteArray fbPath = hxPath(QStringLiteral("/dev/fb0")).toLocal8Bit();
    ovg_priv.fd = open(fbPath.constData(), O_RDWR | O_CLOEXEC);
    if (ovg_priv.fd < 0) {
        perror("init_ovg");
        return -1;
    }
    fb_var_screeninfo info{};
    if (hxFbGetVarScreenInfo(ovg_priv.fd, &info) != 0) {
        perror("init_ovg");
        return initFailed(ovg_priv);
    }
    ovg_priv.width = static_cast<int>(info.xres);
    ovg_priv.height = static_cast<int>(info.yres);
    ovg_priv.configId = info.bits_per_pixel == 16 ? 1 : info.bits_per_pixel == 32 ? 8 : 2;
    std::printf("%s,::w = %d, h = %d egl_config_id = %d\n", "init_ovg", ovg_priv.width,
        ovg_priv.height, ovg_priv.configId);
    std::fflush(stdout);

    ovg_priv.nativeDisplay = hxOpenNativeDisplay();
    ovg_priv.display = eglGetDisplay(ovg_priv.nativeDisplay);
    ovg_priv.nativeWindow = hxCreateNativeWindow(
        ovg_priv.nativeDisplay, ovg_priv.x, ovg_priv.y, ovg_priv.width, ovg_priv.height, 16);
    eglInitialize(ovg_priv.display, nullptr, nullptr);

    for (int i = 0; i < 3; ++i)
        s.attr_list[i] = attr_list_tmpl[i];
    s.attr_list[1] = ovg_priv.configId;
    eglChooseConfig(ovg_priv.display, s.attr_list, &ovg_priv.config, 1, &ovg_priv.numConfigs);
    if (!eglOk())
        return initFailed(ovg_priv);
    eglBindAPI(EGL_OPENVG_API);
    if (!eglOk())
        return initFailed(ovg_priv);
    ovg_priv.context = eglCreateContext(ovg_priv.display, ovg_priv.config, EGL_NO_CONTEXT, nullptr);
    if (!eglOk())
        return initFailed(ovg_priv);
    ovg_priv.surface = eglCreateWindowSurface(
        ovg_priv.display, ovg_priv.config, ovg_priv.nativeWindow, surface_attribute);
    if (!eglOk())
        return initFailed(ovg_priv);
    eglMakeCurrent(ovg_priv.display, ovg_priv.surface, ovg_priv.surface, ovg_priv.context);
    if (!eglOk())
        return initFailed(ovg_priv);

    s.vgImage565 = vgCreateImage(
        VG_sRGB_565, kOvgScreenWidth, kOvgScreenHeight, VG_IMAGE_QUALITY_NONANTIALIASED);
    s.vgImage4444 = vgCreateImage(
        VG_sABGR_4444, kOvgScreenWidth, kOvgScreenHeight, VG_IMAGE_QUALITY_NONANTIALIASED);
    return 0;
}

void _clear_screen()
{
    _set_clear_color(col_alpha);
    vgClear(0, 0, kOvgScreenWidth, kOvgScreenHeight);
}

void _set_clear_color(const float* rgba)
{
    vgSetfv(VG_CLEAR_COLOR, 4, rgba);
}

void _set_matrix_mode(VGMatrixMode mode)
{
    vgSeti(VG_MATRIX_MODE, mode);
}

void _set_scissoring(int on)
{
    vgSeti(VG_SCISSORING, on ? VG_TRUE : VG_FALSE);
}

void set_fill_color(const float* rgba)
{
    setPaint(rgba, VG_FILL_PATH);
}

void set_stroke_color(const float* rgba)
{
    setPaint(rgba, VG_STROKE_PATH);
}

void setup_matrix_draw_image()
{
    _set_matrix_mode(VG_MATRIX_IMAGE_USER_TO_SURFACE);
    vgLoadIdentity();
    vgTranslate(0, kOvgScreenHeight);
    vgScale(1, -1);
}

void setup_matrix_draw_path()
{
    _set_matrix_mode(VG_MATRIX_PATH_USER_TO_SURFACE);
    vgLoadIdentity();
    vgTranslate(0, kOvgScreenHeight);
}

int draw_image(float x, float y, VGImage image)
{
    VGfloat saved[9];
    vgGetMatrix(saved);
    vgTranslate(x, y);
    vgDrawImage(image);
    vgLoadMatrix(saved);
    return 0;
}

void draw_rect(float x, float y, float w, float h, const float* fill, const float* stroke)
{
    drawShape(fill, stroke, [&](VGPath p) { vguRect(p, x, y, w, h); });
}

void draw_round_rect(float x, float y, float w, float h, float arcWidth, float arcHeight,
    const float* fill, const float* stroke)
{
    drawShape(fill, stroke, [&](VGPath p) { vguRoundRect(p, x, y, w, h, arcWidth, arcHeight); });
}

void ovg_wait_vsync(int n)
{
    const OvgPriv& ovg_priv = vellumState().ovg_priv;
    for (int i = 0; i < n && ovg_priv.fd >= 0; ++i)
        hxFbWaitVsync(ovg_priv.fd);
}

void ovg_swap_buffer()
{
    const OvgPriv& ovg_priv = vellumState().ovg_priv;
    // Without a surface (set-up failed) nothing is ever shown.
    if (ovg_priv.surface == EGL_NO_SURFACE)
        return;
    // A drawing error must not keep the screen from changing: present anyway.
    const VGErrorCode vgErr = vgGetError();
    if (vgErr != VG_NO_ERROR && vgErr != VG_NO_CONTEXT_ERROR)
        std::fprintf(stderr, "ovg_swap_buffer: OpenVG error 0x%x\n", static_cast<unsigned>(vgErr));
    if (eglSwapBuffers(ovg_priv.display, ovg_priv.surface) != EGL_TRUE)
        std::fprintf(stderr, "ovg_swap_buffer: eglSwapBuffers failed, EGL error 0x%x\n",
            static_cast<unsigned>(eglGetError()));
}

void ovg_copy_temp()
{
    vgGetPixels(vellumState().vgImage565, 0, 0, 0, 0, kOvgScreenWidth, kOvgScreenHeight);
}

void ovg_past_temp()
{
    _set_matrix_mode(VG_MATRIX_IMAGE_USER_TO_SURFACE);
    vgLoadIdentity();
    vgTranslate(0, 0);
    vgScale(1, 1);
    draw_image(0, 0, vellumState().vgImage565);
}

void ovg_fadein_init()
{
    VellumState& s = vellumState();
    const VGImage overlay = s.vgImage4444;
    unsigned short* const pixels = s.shortImageBuffer;
    // The pop-up just drawn over key green, as the 16-bit screen holds it,
    // read straight into the buffer a band of rows at a time, so that the
    // veiling and the upload find the band still in the cache.
    for (int y = 0; y < kOvgScreenHeight; y += kFadeBand) {
        unsigned short* const band = pixels + y * kOvgScreenWidth;
        vgReadPixels(band, kScreenStride, VG_sABGR_4444, 0, y, kOvgScreenWidth, kFadeBand);
        veilKeyGreen(band);
        vgImageSubData(
            overlay, band, kScreenStride, VG_sABGR_4444, 0, y, kOvgScreenWidth, kFadeBand);
    }
}

void ovg_fadeout_init() { }

void ovg_fade_exec(int out)
{
    if (out) {
        // Back to the saved screen, in both buffers, and saved again.
        ovg_wait_vsync(1);
        ovg_past_temp();
        ovg_swap_buffer();
        ovg_wait_vsync(1);
        ovg_past_temp();
        ovg_swap_buffer();
        ovg_copy_temp();
        return;
    }
    // One frame of the saved screen, then the veiled pop-up over it at full
    // strength for two frames. The back buffer is kept across a swap: the
    // saved screen is still in it for the overlay to go over, and the frame
    // is composed once and shown twice.
    const VellumState& s = vellumState();
    ovg_past_temp();
    ovg_swap_buffer();
    ovg_wait_vsync(1);
    drawOverlay(s);
    ovg_swap_buffer();
    ovg_wait_vsync(1);
    ovg_swap_buffer();
}
