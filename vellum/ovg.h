#pragma once

// Vellum's drawing layer: the frame buffer, EGL and OpenVG set-up, and the
// surface operations behind the item-list actions (Clear, Copy, Past, Flash,
// FadeIn, FadeOut), plus the paint, matrix and image helpers that image and
// text drawing place their work with. Main thread only.

#include <EGL/egl.h>
#include <VG/openvg.h>

// The screen every fixed size below is made for.
constexpr int kOvgScreenWidth = 800;
constexpr int kOvgScreenHeight = 480;

struct OvgPriv {
    int fd = -1; // "/dev/fb0", kept open for the vertical-sync waits
    int x = 0;
    int y = 0;
    int width = 0; // from the frame buffer's screen information
    int height = 0;
    EGLint configId = 0; // 16 bits: 1, 32 bits: 8, other depths: 2
    EGLNativeDisplayType nativeDisplay = nullptr;
    EGLNativeWindowType nativeWindow = nullptr;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLint numConfigs = 0;
};
// The process's record, the attribute list made from the template, the two
// images and the pixel buffer are VellumState's (ovg_priv, attr_list,
// vgImage565, vgImage4444, shortImageBuffer).

// EGL attribute lists: VellumState::attr_list is filled from its template
// before use.
extern const EGLint attr_list_tmpl[3];
extern const EGLint surface_attribute[5];

// Size of VellumState::shortImageBuffer: 16-bit pixels of a whole screen with
// room to spare.
constexpr int kShortImageBufferBytes = 768032;

// The clear colour: key green with alpha 0, the colour FadeIn veils.
extern const float col_alpha[4];

// 4444 value of a key-green pixel read back from the 16-bit screen, and the
// translucent dark grey that replaces it.
constexpr unsigned short kOvgKeyGreen4444 = 0xF0F0;
constexpr unsigned short kOvgVeil4444 = 0x8222;

// Opens the frame buffer and sets up EGL, OpenVG and the two images.
// 0, or -1 (the frame buffer closed again).
int init_ovg();

void _clear_screen();
void _set_clear_color(const float* rgba);
void _set_matrix_mode(VGMatrixMode mode);
void _set_scissoring(int on);

void set_fill_color(const float* rgba);
void set_stroke_color(const float* rgba);

// Image matrix: top-left origin, rows stored top first drawn top first.
void setup_matrix_draw_image();
// Path matrix: identity moved up by the screen height.
void setup_matrix_draw_path();

// Draws the image at (x, y) of the current matrix, which is left as it was. 0.
int draw_image(float x, float y, VGImage image);
// Rectangles through the utility library: filled when `fill` is given,
// stroked when `stroke` is given, nothing when neither.
void draw_rect(float x, float y, float w, float h, const float* fill, const float* stroke);
void draw_round_rect(float x, float y, float w, float h, float arcWidth, float arcHeight,
    const float* fill, const float* stroke);

void ovg_wait_vsync(int n);
void ovg_swap_buffer();

void ovg_copy_temp();
void ovg_past_temp();
// FadeIn: ovg_fadein_init() then ovg_fade_exec(0); FadeOut: ovg_fadeout_init()
// then ovg_fade_exec(1).
void ovg_fadein_init();
void ovg_fadeout_init();
void ovg_fade_exec(int out);
