/* The part of the GPU's OpenVG 1.1 interface that Vellum draws with.
 *
 * On a development machine these calls are served by hx_vg, which draws with
 * Cairo into a 16-bit 565 window surface. Only the calls, types and values the
 * GUI server uses are declared; the numeric values are this stand-in's own and
 * mean nothing outside it. */
#ifndef HX_VG_OPENVG_H
#define HX_VG_OPENVG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef float VGfloat;
typedef int8_t VGbyte;
typedef uint8_t VGubyte;
typedef int16_t VGshort;
typedef int32_t VGint;
typedef uint32_t VGuint;
typedef uint32_t VGbitfield;

typedef enum { VG_FALSE = 0, VG_TRUE = 1 } VGboolean;

typedef VGuint VGHandle;
typedef VGHandle VGPath;
typedef VGHandle VGImage;
typedef VGHandle VGPaint;

#define VG_INVALID_HANDLE ((VGHandle)0)

typedef enum {
    VG_NO_ERROR = 0,
    VG_BAD_HANDLE_ERROR = 0x2001,
    VG_ILLEGAL_ARGUMENT_ERROR,
    VG_OUT_OF_MEMORY_ERROR,
    VG_PATH_CAPABILITY_ERROR,
    VG_UNSUPPORTED_IMAGE_FORMAT_ERROR,
    VG_UNSUPPORTED_PATH_FORMAT_ERROR,
    VG_IMAGE_IN_USE_ERROR,
    VG_NO_CONTEXT_ERROR
} VGErrorCode;

/* Context parameters (vgSeti, vgSetf, vgSetfv). */
typedef enum {
    VG_MATRIX_MODE = 0x2101,
    VG_SCISSORING,
    VG_CLEAR_COLOR,
    VG_STROKE_LINE_WIDTH
} VGParamType;

typedef enum {
    VG_MATRIX_PATH_USER_TO_SURFACE = 0x2201,
    VG_MATRIX_IMAGE_USER_TO_SURFACE
} VGMatrixMode;

/* Pixel formats. VG_sABGR_4444 keeps alpha in bits 15..12, blue 11..8,
 * green 7..4 and red 3..0; VG_sRGB_565 red 15..11, green 10..5, blue 4..0.
 * Neither is premultiplied. */
typedef enum { VG_sRGB_565 = 0x2301, VG_sABGR_4444 } VGImageFormat;

typedef enum {
    VG_IMAGE_QUALITY_NONANTIALIASED = 1 << 0,
    VG_IMAGE_QUALITY_FASTER = 1 << 1,
    VG_IMAGE_QUALITY_BETTER = 1 << 2
} VGImageQuality;

typedef enum { VG_STROKE_PATH = 1 << 0, VG_FILL_PATH = 1 << 1 } VGPaintMode;

typedef enum { VG_PAINT_TYPE = 0x2401, VG_PAINT_COLOR } VGPaintParamType;

typedef enum { VG_PAINT_TYPE_COLOR = 0x2501 } VGPaintType;

#define VG_PATH_FORMAT_STANDARD 0

typedef enum { VG_PATH_DATATYPE_F = 0x2601 } VGPathDatatype;

typedef enum {
    VG_PATH_CAPABILITY_APPEND_TO = 1 << 0,
    VG_PATH_CAPABILITY_ALL = (1 << 1) - 1
} VGPathCapabilities;

/* One byte per segment in vgAppendPathData; each absolute segment is followed
 * by its points in the data array: move and line 1, quadratic 2, cubic 3,
 * close none. */
typedef enum {
    VG_CLOSE_PATH = 0x10,
    VG_MOVE_TO_ABS = 0x11,
    VG_LINE_TO_ABS = 0x12,
    VG_QUAD_TO_ABS = 0x13,
    VG_CUBIC_TO_ABS = 0x14
} VGPathCommand;

VGErrorCode vgGetError(void);
void vgFlush(void);

void vgSeti(VGParamType type, VGint value);
void vgSetf(VGParamType type, VGfloat value);
void vgSetfv(VGParamType type, VGint count, const VGfloat* values);

/* Matrices are 3 x 3, given column by column:
 * { sx, shy, w0,  shx, sy, w1,  tx, ty, w2 }; the stand-in keeps them affine. */
void vgLoadIdentity(void);
void vgLoadMatrix(const VGfloat* m);
void vgGetMatrix(VGfloat* m);
void vgTranslate(VGfloat tx, VGfloat ty);
void vgScale(VGfloat sx, VGfloat sy);

void vgClear(VGint x, VGint y, VGint width, VGint height);

VGPaint vgCreatePaint(void);
void vgDestroyPaint(VGPaint paint);
void vgSetPaint(VGPaint paint, VGbitfield paintModes);
void vgSetParameteri(VGHandle object, VGint paramType, VGint value);
void vgSetParameterfv(VGHandle object, VGint paramType, VGint count, const VGfloat* values);

VGPath vgCreatePath(VGint pathFormat, VGPathDatatype datatype, VGfloat scale, VGfloat bias,
    VGint segmentCapacityHint, VGint coordCapacityHint, VGbitfield capabilities);
void vgDestroyPath(VGPath path);
void vgAppendPathData(
    VGPath dstPath, VGint numSegments, const VGubyte* pathSegments, const void* pathData);
void vgDrawPath(VGPath path, VGbitfield paintModes);

VGImage vgCreateImage(VGImageFormat format, VGint width, VGint height, VGbitfield allowedQuality);
void vgDestroyImage(VGImage image);
void vgImageSubData(VGImage image, const void* data, VGint dataStride, VGImageFormat dataFormat,
    VGint x, VGint y, VGint width, VGint height);
void vgGetImageSubData(VGImage image, void* data, VGint dataStride, VGImageFormat dataFormat,
    VGint x, VGint y, VGint width, VGint height);
void vgGetPixels(VGImage dst, VGint dx, VGint dy, VGint sx, VGint sy, VGint width, VGint height);
void vgReadPixels(void* data, VGint dataStride, VGImageFormat dataFormat, VGint sx, VGint sy,
    VGint width, VGint height);
void vgDrawImage(VGImage image);

#ifdef __cplusplus
}
#endif

#endif
