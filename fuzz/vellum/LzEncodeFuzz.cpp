// The run-time encoder against the plain reference search on any input: the
// two must write the same bytes, and the stream must decode to the input.
#include "LzCoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The reference search costs the square of its input. Under libFuzzer it
// judges inputs up to 256 bytes only, so that mutations run by the thousand
// each second: runs, two-byte patterns, the byte after a run and the 127-byte
// reach of four-byte matches all show on inputs this long, and the farther
// limits (16383 bytes, the window) are the unit tests' golden and screen
// cases. The corpus replay judges every checked-in input. Longer inputs must
// still decode to themselves.
#ifdef HX_FUZZ_REPLAY
constexpr size_t kReferenceLimit = 65536;
#else
constexpr size_t kReferenceLimit = 256;
#endif

} // namespace

#ifndef HX_FUZZ_REPLAY
#include "FuzzDefaults.h"

// Inputs of up to 160 bytes by default: every branch of the encoder shows on
// them (a four-byte match one byte past its 127-byte reach, a match long
// enough for a two-byte length, hash buckets of eight bits), each is judged
// whole, and the instrumented search traces some ninety comparisons a byte.
// -max_len on the command line asks for more; up to 256 bytes the reference
// still judges every input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    hxFuzzDefaults(argc, argv, {"-max_len=160"});
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly sized heap buffers, so that a stray byte is seen at once.
    const std::vector<uint8_t> in(data, data + size);
    std::vector<uint8_t> fast(LZ_CompressBound(unsigned(size)));
    fast.resize(LZ_Compress(in.data(), fast.data(), unsigned(size)));
    if (size <= kReferenceLimit) {
        std::vector<uint8_t> reference(LZ_CompressBound(unsigned(size)));
        reference.resize(LZ_CompressReference(in.data(), reference.data(), unsigned(size)));
        if (fast != reference)
            std::abort();
    }
    std::vector<uint8_t> back(size);
    if (LZ_Uncompress(fast.data(), back.data(), unsigned(fast.size()), unsigned(size)) != long(size)
        || back != in)
        std::abort();
    return 0;
}
