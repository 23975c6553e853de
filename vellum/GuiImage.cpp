/*
 * Draws a picture by loading its cached pixels into the shared decoding buffer, copying them into
 * an OpenVG image and drawing that image. The buffer is reused for each picture, so its pixels
 * count only until the next load.
 */
#include "GuiImage.h"

#include "CacheRecord.h"
#include "ImageCache.h"
#include "VellumState.h"
#include "ovg.h"

static_assert(sizeof VellumState::shortImageBuffer == CacheRecord::kImageBufferSize,
    "the decoding buffer is the surface's");

void gui_parts_init() { }

void gui_image_button(int x, int y, const char* path)
{
    VellumState& s = vellumState();
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ImageCache::load(QByteArray(path), reinterpret_cast<uint8_t*>(s.shortImageBuffer),
            sizeof s.shortImageBuffer, &width, &height))
        return;
    // The pixels follow the two 32-bit sizes.
    const unsigned short* pixels = s.shortImageBuffer + CacheRecord::kHeaderSize / 2;
    const VGint w = VGint(width);
    const VGint h = VGint(height);
    const bool fullScreen = w == kOvgScreenWidth && h == kOvgScreenHeight;
    // Full screens reuse the overlay image instead of making one each time.
    const VGImage image = fullScreen
        ? s.vgImage4444
        : vgCreateImage(VG_sABGR_4444, w, h, VG_IMAGE_QUALITY_NONANTIALIASED);
    // Each pixel takes two bytes, hence a row stride of w * 2. OpenVG copies the pixels during
    // this call.
    vgImageSubData(image, pixels, w * 2, VG_sABGR_4444, 0, 0, w, h);
    setup_matrix_draw_image();
    draw_image(float(x), float(y), image);
    // The shared full-screen image must survive for the next picture; one created above is
    // released here.
    if (!fullScreen)
        vgDestroyImage(image);
}
