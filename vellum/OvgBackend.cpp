/*
 * Forwards each drawing or touch request straight to the drawing and touch reader functions,
 * keeping no state of its own. Both fades pair their own init call with a matching argument to
 * ovg_fade_exec.
 */
#include "OvgBackend.h"

#include "ovg.h"
#include "ts_drv.h"

// Provided by the image and text drawing.
void gui_parts_init();
void gui_image_button(int x, int y, const char* path);
int font_init();
void gui_text(
    int x, int y, float* rgba, char* text, int px, int mode, float* offsetx, float* offsety);

void OvgBackend::prepare()
{
    gui_parts_init();
    font_init();
}

void OvgBackend::clear()
{
    _clear_screen();
}

void OvgBackend::copy()
{
    ovg_copy_temp();
}

void OvgBackend::past()
{
    ovg_past_temp();
}

void OvgBackend::flash()
{
    ovg_swap_buffer();
}

void OvgBackend::fadeIn()
{
    ovg_fadein_init();
    ovg_fade_exec(0);
}

void OvgBackend::fadeOut()
{
    ovg_fadeout_init();
    ovg_fade_exec(1);
}

void OvgBackend::image(int x, int y, const QByteArray& path)
{
    gui_image_button(x, y, path.constData());
}

void OvgBackend::text(int x, int y, const float rgba[4], const QByteArray& text, int px, int mode,
    float* offsetx, float* offsety)
{
    // gui_text takes writable pointers, so it gets copies; data() detaches the byte array, leaving
    // the caller's text untouched.
    float colour[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
    QByteArray bytes = text;
    gui_text(x, y, colour, bytes.data(), px, mode, offsetx, offsety);
}

void OvgBackend::reinitTouch()
{
    // The reader must be stopped first, because its device and pipe may change only while its
    // thread is not running.
    fin_ts_drv();
    init_ts_drv();
}
