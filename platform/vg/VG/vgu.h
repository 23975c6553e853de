/* The two shapes of the OpenVG utility library that the drawing layer offers. */
#ifndef HX_VG_VGU_H
#define HX_VG_VGU_H

#include <VG/openvg.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    VGU_NO_ERROR = 0,
    VGU_BAD_HANDLE_ERROR = 0x2f01,
    VGU_ILLEGAL_ARGUMENT_ERROR,
    VGU_OUT_OF_MEMORY_ERROR,
    VGU_PATH_CAPABILITY_ERROR
} VGUErrorCode;

/* Appends a closed rectangle with its lower-left corner at (x, y). */
VGUErrorCode vguRect(VGPath path, VGfloat x, VGfloat y, VGfloat width, VGfloat height);

/* Appends a closed rectangle whose corners are quarter ellipses of the given
 * width and height (clamped to the rectangle's own size). */
VGUErrorCode vguRoundRect(VGPath path, VGfloat x, VGfloat y, VGfloat width, VGfloat height,
    VGfloat arcWidth, VGfloat arcHeight);

#ifdef __cplusplus
}
#endif

#endif
