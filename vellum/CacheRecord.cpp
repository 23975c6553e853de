/*
 * Converts pictures between 8-bit RGBA and the compressed cache format, in memory only. Encoding
 * sizes the record, builds it and compresses it; decoding reverses the compression and then holds
 * the header against the decoded length. Both directions take their size limit from recordSize.
 */
#include "CacheRecord.h"

#include "LzCoder.h"

namespace CacheRecord
{

namespace
{
void put32(uint8_t* out, uint32_t v)
{
    out[0] = uint8_t(v);
    out[1] = uint8_t(v >> 8);
    out[2] = uint8_t(v >> 16);
    out[3] = uint8_t(v >> 24);
}

uint32_t get32(const uint8_t* in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}
} // namespace

size_t recordSize(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return 0;
    // 800 x 480 gives 8 + 768000 = 768008 bytes and fits; 800 x 481 gives 769608 and returns 0.
    const uint64_t size = kHeaderSize + 2 * uint64_t(width) * uint64_t(height);
    return size <= kImageBufferSize ? size_t(size) : 0;
}

void buildRecord(uint32_t width, uint32_t height, const uint8_t* rgba, uint8_t* record)
{
    put32(record, width);
    put32(record + 4, height);
    uint8_t* out = record + kHeaderSize;
    const size_t pixels = size_t(width) * height;
    for (size_t i = 0; i < pixels; ++i, rgba += 4, out += 2) {
        // Opaque red (255, 0, 0, 255) becomes 0xF00F, stored as 0F F0 whatever the host's byte
        // order.
        const uint16_t v = pixel4444(rgba[0], rgba[1], rgba[2], rgba[3]);
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
    }
}

std::vector<uint8_t> encodeFile(uint32_t width, uint32_t height, const uint8_t* rgba)
{
    const size_t size = recordSize(width, height);
    if (size == 0)
        return {};
    std::vector<uint8_t> record(size);
    buildRecord(width, height, rgba, record.data());
    std::vector<uint8_t> file(LZ_CompressBound(unsigned(size)));
    // The vector starts at the compression bound and is then cut to the length actually written.
    file.resize(LZ_Compress(record.data(), file.data(), unsigned(size)));
    return file;
}

bool decodeFile(const uint8_t* file, size_t size, uint8_t* buffer, size_t capacity, uint32_t* width,
    uint32_t* height)
{
    // The sizes are passed on as unsigned, so larger ones would be silently truncated.
    if (size == 0 || size > 0xFFFFFFFFu || capacity > 0xFFFFFFFFu)
        return false;
    const long decoded = LZ_Uncompress(file, buffer, unsigned(size), unsigned(capacity));
    // The signed comparison also catches a negative result, and the header is not read until its 8
    // bytes are there.
    if (decoded < long(kHeaderSize))
        return false;
    const uint32_t w = get32(buffer);
    const uint32_t h = get32(buffer + 4);
    const size_t expected = recordSize(w, h);
    // A header of 10 x 10 demands exactly 208 bytes; a shorter or longer record is refused, with
    // width and height left unset.
    if (expected == 0 || expected > capacity || size_t(decoded) != expected)
        return false;
    *width = w;
    *height = h;
    return true;
}

} // namespace CacheRecord
