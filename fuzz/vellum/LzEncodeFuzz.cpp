// The run-time encoder against the plain reference search on any input: the
// two must write the same bytes, and the stream must decode to the input.
#include "LzCoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reference search costs the square of the input; keep runs brisk.
    if (size > 65536)
        return 0;
    const std::vector<uint8_t> in(data, data + size);
    std::vector<uint8_t> fast(LZ_CompressBound(unsigned(size)));
    std::vector<uint8_t> reference(fast.size());
    fast.resize(LZ_Compress(in.data(), fast.data(), unsigned(size)));
    reference.resize(LZ_CompressReference(in.data(), reference.data(), unsigned(size)));
    if (fast != reference)
        std::abort();
    std::vector<uint8_t> back(size);
    if (LZ_Uncompress(fast.data(), back.data(), unsigned(fast.size()), unsigned(size)) != long(size)
        || back != in)
        std::abort();
    return 0;
}
