#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Writes the cache file `path` for 8-bit RGBA pixels (4 bytes a pixel, rows top
// first). The bytes go to a temporary name beside it, reach the disk and are
// then renamed, so a crash never leaves half a cache file under its real name.
// False when the file cannot be written or the image does not fit the decoding
// buffer.
bool create4444files(const char* path, int width, int height, const unsigned char* rgba);

// The image cache on disk: every PNG a request names is drawn from the ".4444"
// file beside it, made from the PNG the first time.
namespace ImageCache
{

// The folder that holds the installed screen images; a request may name
// images below it only.
QString imageFolder();

// The image a request names (UTF-8 bytes), resolved inside the image folder;
// empty when the name leads out of it or its folder does not exist.
QByteArray confinedPath(const QByteArray& path);

// The uncompressed record of the PNG at `path` (as the request names it): read
// from its cache file, which is (re)made from the PNG when it is missing,
// damaged, truncated, too large for the buffer or older than the PNG. On
// success buffer (capacity bytes) holds the record: width, height, then the
// ABGR 4444 pixels. Failures print or log their line and return false.
bool load(
    const QByteArray& path, uint8_t* buffer, size_t capacity, uint32_t* width, uint32_t* height);

} // namespace ImageCache
