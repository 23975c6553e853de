// Making and reading the cache file of a full 800 x 480 screen, each figure
// against its floor in pairs, in alternation (bench/Paired.h); a goal is
// judged on the median of the per-pair ratios.
//
// Goals, printed with min / median / max over the pairs:
// - the run-time encoder makes the same bytes at least 500 times faster than
//   the plain reference search (its floor); a pair is one reference encoding
//   bracketed by fast ones, half before and half after;
// - decoding runs at least half as fast as a memcpy of the same size; a pair
//   is a block of decodings and a block of copies into the same buffer, each
//   taken as its median.
//
// Run by hand: build/bench/hx_imagecache_bench [pairs] [png]   (5 encoder
// pairs unless given, and 60 decoder pairs for each of them). A PNG replaces
// the drawn screen (any size that fits the decoding buffer).

#include "CacheRecord.h"
#include "LzCoder.h"
#include "SyntheticScreen.h"

#include "Paired.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace
{

struct Screen {
    uint32_t width = 800;
    uint32_t height = 480;
    std::vector<uint8_t> record;
    std::vector<uint8_t> stream;
};

Screen g_screen;

void prepare(const char* png)
{
    std::vector<uint8_t> rgba;
    if (png) {
        int w = 0, h = 0, c = 0;
        unsigned char* p = stbi_load(png, &w, &h, &c, 4);
        if (!p || CacheRecord::recordSize(uint32_t(w), uint32_t(h)) == 0) {
            std::fprintf(stderr, "cannot use %s\n", png);
            std::exit(2);
        }
        rgba.assign(p, p + size_t(w) * h * 4);
        stbi_image_free(p);
        g_screen.width = uint32_t(w);
        g_screen.height = uint32_t(h);
    } else {
        rgba = SyntheticScreen::make(800, 480, 1);
    }
    g_screen.record.resize(CacheRecord::recordSize(g_screen.width, g_screen.height));
    CacheRecord::buildRecord(g_screen.width, g_screen.height, rgba.data(), g_screen.record.data());
    g_screen.stream.resize(LZ_CompressBound(unsigned(g_screen.record.size())));
    g_screen.stream.resize(LZ_Compress(
        g_screen.record.data(), g_screen.stream.data(), unsigned(g_screen.record.size())));
}

using bench::Clock;

double sinceS(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void keep(const void* p)
{
    asm volatile("" : : "r"(p) : "memory");
}

// Seconds of one reference encoding; false when its bytes differ from the fast encoder's.
bool encodeReference(double* seconds)
{
    std::vector<uint8_t> out(LZ_CompressBound(unsigned(g_screen.record.size())));
    const auto t0 = Clock::now();
    const unsigned n = LZ_CompressReference(
        g_screen.record.data(), out.data(), unsigned(g_screen.record.size()));
    *seconds = sinceS(t0);
    out.resize(n);
    return out == g_screen.stream;
}

// Mean seconds of the fast encoder over `iterations`; false when a result differs.
bool encodeFast(int iterations, double* seconds)
{
    std::vector<uint8_t> out(LZ_CompressBound(unsigned(g_screen.record.size())));
    bool same = true;
    const auto t0 = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        const unsigned n
            = LZ_Compress(g_screen.record.data(), out.data(), unsigned(g_screen.record.size()));
        same = same && n == g_screen.stream.size()
            && std::memcmp(out.data(), g_screen.stream.data(), n) == 0;
        keep(out.data());
    }
    *seconds = sinceS(t0) / iterations;
    return same;
}

// Decodings and copies a pair times, each half taken as its median.
constexpr int kDecodeBlock = 25;

// One pair's decoding half, in microseconds.
double decodeUs(std::vector<uint8_t>& out)
{
    return bench::medianNs(kDecodeBlock, [&] {
        const long n = LZ_Uncompress(g_screen.stream.data(), out.data(),
            unsigned(g_screen.stream.size()), unsigned(out.size()));
        keep(&n);
        keep(out.data());
    }) / 1000;
}

// One pair's floor: the record copied into the same buffer, in microseconds.
double copyUs(std::vector<uint8_t>& out)
{
    return bench::medianNs(kDecodeBlock, [&] {
        std::memcpy(out.data(), g_screen.record.data(), g_screen.record.size());
        keep(out.data());
    }) / 1000;
}

bool decodesRight(std::vector<uint8_t>& out)
{
    const long n = LZ_Uncompress(
        g_screen.stream.data(), out.data(), unsigned(g_screen.stream.size()), unsigned(out.size()));
    return n == long(g_screen.record.size())
        && std::memcmp(out.data(), g_screen.record.data(), g_screen.record.size()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    prepare(argc > 2 ? argv[2] : nullptr);
    std::printf("image %ux%u, record %zu bytes, cache file %zu bytes\n", g_screen.width,
        g_screen.height, g_screen.record.size(), g_screen.stream.size());
    using bench::Ratio;
    bench::Pairs enc, dec;
    std::vector<uint8_t> out(CacheRecord::kImageBufferSize);
    if (!decodesRight(out)) {
        std::fprintf(stderr, "decoding does not restore the record\n");
        return 1;
    }
    for (int r = 0; r < pairs; ++r) {
        // The fast encoder's runs bracket the reference's, half before and
        // half after, so that both figures of a ratio see the same machine.
        double ref = 0, fastBefore = 0, fastAfter = 0;
        if (!encodeFast(10, &fastBefore) || !encodeReference(&ref)
            || !encodeFast(10, &fastAfter)) {
            std::fprintf(stderr, "the reference and the fast encoder disagree\n");
            return 1;
        }
        const double fast = (fastBefore + fastAfter) / 2;
        enc.add(ref * 1e3, fast * 1e3, ref / fast);
        // Then the decoder's pairs; a block's median leaves out its first,
        // cold call after the reference's long run.
        const bench::Pairs d = bench::alternate(60, Ratio::FractionOfFloorSpeed,
            [&] { return copyUs(out); }, [&] { return decodeUs(out); });
        for (size_t i = 0; i < d.size(); ++i)
            dec.add(d.floor[i], d.subject[i], d.ratio[i]);
    }
    if (!decodesRight(out)) {
        std::fprintf(stderr, "decoding does not restore the record\n");
        return 1;
    }
    bench::printPairs("the fast encoder at least 500x the reference's speed, same bytes",
        "fast encoder", "floor: reference encoder", "ms", enc, Ratio::FractionOfFloorSpeed, 500);
    bench::printPairs("decoding at least 0.5 of a memcpy's speed", "decoding",
        "floor: memcpy of the record", "us", dec, Ratio::FractionOfFloorSpeed, 0.5, " of memcpy");
    return 0;
}
