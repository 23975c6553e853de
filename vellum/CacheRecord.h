#pragma once

// The content of an image cache file (".4444" beside its PNG): the LZ stream of
// the record
//   width (32 bits LE), height (32 bits LE),
//   width x height pixels, rows top first, each a 16-bit LE ABGR 4444 value.
// Plain functions without Qt or the drawing library, so that the fuzz harness
// can build them alone.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace CacheRecord
{

// The decoding buffer of a whole screen (800 x 480 x 2 bytes, with room to
// spare): the largest record, 8 + 2 x width x height bytes, that may be made or
// read.
constexpr size_t kImageBufferSize = 768032;
constexpr size_t kHeaderSize = 8;

// ABGR 4444 from 8-bit channels: alpha, blue, green, red from the top nibble
// down to the bottom one.
inline uint16_t pixel4444(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint16_t((a >> 4) << 12 | (b >> 4) << 8 | (g >> 4) << 4 | (r >> 4));
}

// Record size of an image, 0 when it does not fit the buffer (or is empty).
size_t recordSize(uint32_t width, uint32_t height);

// Builds the uncompressed record of 8-bit RGBA pixels (rows top first) into
// record, which holds recordSize(width, height) bytes.
void buildRecord(uint32_t width, uint32_t height, const uint8_t* rgba, uint8_t* record);

// The bytes of a cache file for 8-bit RGBA pixels; empty when the image does not
// fit the buffer.
std::vector<uint8_t> encodeFile(uint32_t width, uint32_t height, const uint8_t* rgba);

// Decodes the bytes of a cache file into buffer (capacity bytes) and checks
// them: the stream must be undamaged and the record exactly as long as its
// header says, with a non-empty picture. On success width and height are set
// and the pixels follow the header in buffer.
bool decodeFile(const uint8_t* file, size_t size, uint8_t* buffer, size_t capacity, uint32_t* width,
    uint32_t* height);

} // namespace CacheRecord
