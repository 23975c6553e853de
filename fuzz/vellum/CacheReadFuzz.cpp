// The cache file reader on any bytes, as a damaged or forged ".4444" file
// would give it: it must stay inside the decoding buffer and accept only a
// whole record that its header describes.
#include "CacheRecord.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    // One buffer of the decoder's size for every run, as Vellum has.
    static std::vector<uint8_t> buffer(CacheRecord::kImageBufferSize);
    uint32_t w = 0;
    uint32_t h = 0;
    if (CacheRecord::decodeFile(file.data(), file.size(), buffer.data(), buffer.size(), &w, &h)) {
        if (CacheRecord::recordSize(w, h) == 0)
            std::abort();
        const uint32_t hw = uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8
            | uint32_t(buffer[2]) << 16 | uint32_t(buffer[3]) << 24;
        if (hw != w)
            std::abort();
    }
    return 0;
}
