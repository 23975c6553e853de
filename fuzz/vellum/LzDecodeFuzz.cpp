// The LZ decoder on any bytes. The first two bytes choose the size of the
// output buffer, so streams meet both roomy and cramped outputs; the decoder
// must stay inside both buffers (the sanitizers watch) and whatever it decodes
// must come back the same through the encoder.
#include "LzCoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Under libFuzzer the output buffer holds at most 16384 bytes. Every path of
// the decoder shows in outputs that small (literal runs past 16 bytes, the
// 16-byte chunk copies, plain and overlapping copies, three-byte varints that
// fit, each refusal), while encoding again what a 64 KB buffer took cost
// several times the rest of a run. The corpus replay keeps every size the two
// bytes choose.
#ifdef HX_FUZZ_REPLAY
constexpr size_t kOutputLimit = 65535;
#else
constexpr size_t kOutputLimit = 16384;
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t outSize = std::min(size_t(data[0]) << 8 | data[1], kOutputLimit);
    data += 2;
    size -= 2;
    // Exactly sized heap buffers, so that a stray byte is seen at once.
    std::vector<uint8_t> in(data, data + size);
    std::vector<uint8_t> out(outSize);
    const long n = LZ_Uncompress(in.data(), out.data(), unsigned(in.size()), unsigned(out.size()));
    if (n < -1 || n > long(outSize))
        std::abort();
    if (n > 0) {
        std::vector<uint8_t> again(LZ_CompressBound(unsigned(n)));
        again.resize(LZ_Compress(out.data(), again.data(), unsigned(n)));
        std::vector<uint8_t> back(static_cast<size_t>(n));
        if (LZ_Uncompress(again.data(), back.data(), unsigned(again.size()), unsigned(back.size()))
                != n
            || std::memcmp(back.data(), out.data(), size_t(n)) != 0)
            std::abort();
    }
    return 0;
}
