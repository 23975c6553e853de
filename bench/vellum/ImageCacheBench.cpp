// Making and reading the cache file of a full 800 x 480 screen, each figure
// against a floor measured in the same run.
//
// Goals, printed with min / median / max over the runs:
// - the run-time encoder makes the same bytes at least 500 times faster than
//   the plain reference search (its floor);
// - decoding runs at least half as fast as a memcpy of the same size.
//
// Run by hand: build/bench/hx_imagecache_bench [runs] [png]   (5 runs unless given)
// A PNG replaces the drawn screen (any size that fits the decoding buffer).

#include "CacheRecord.h"
#include "LzCoder.h"
#include "SyntheticScreen.h"

#include "BenchSpread.h"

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

using Clock = std::chrono::steady_clock;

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

// Mean seconds of decoding and of a memcpy of the record, alternated in
// blocks so that both see the same machine; false when decoding is wrong.
bool decodeAndCopy(int iterations, double* decodeS, double* copyS)
{
    std::vector<uint8_t> out(CacheRecord::kImageBufferSize);
    double dec = 0, cpy = 0;
    constexpr int kBlock = 50;
    for (int done = 0; done < iterations; done += kBlock) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            const long n = LZ_Uncompress(g_screen.stream.data(), out.data(),
                unsigned(g_screen.stream.size()), unsigned(out.size()));
            keep(&n);
            keep(out.data());
        }
        dec += sinceS(t0);
        t0 = Clock::now();
        for (int i = 0; i < kBlock; ++i) {
            std::memcpy(out.data(), g_screen.record.data(), g_screen.record.size());
            keep(out.data());
        }
        cpy += sinceS(t0);
    }
    const int n = (iterations + kBlock - 1) / kBlock * kBlock;
    *decodeS = dec / n;
    *copyS = cpy / n;
    const long n2 = LZ_Uncompress(
        g_screen.stream.data(), out.data(), unsigned(g_screen.stream.size()), unsigned(out.size()));
    return n2 >= 0 && std::memcmp(out.data(), g_screen.record.data(), g_screen.record.size()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    prepare(argc > 2 ? argv[2] : nullptr);
    std::printf("image %ux%u, record %zu bytes, cache file %zu bytes\n", g_screen.width,
        g_screen.height, g_screen.record.size(), g_screen.stream.size());
    std::vector<double> refMs, fastMs, encX, decUs, cpyUs, decFraction;
    for (int r = 0; r < runs; ++r) {
        // The fast encoder's runs bracket the reference's, half before and
        // half after, so that both figures of a ratio see the same machine.
        double ref = 0, fastBefore = 0, fastAfter = 0, dec = 0, cpy = 0;
        if (!encodeFast(10, &fastBefore) || !encodeReference(&ref)
            || !encodeFast(10, &fastAfter)) {
            std::fprintf(stderr, "the reference and the fast encoder disagree\n");
            return 1;
        }
        const double fast = (fastBefore + fastAfter) / 2;
        if (!decodeAndCopy(1000, &dec, &cpy)) {
            std::fprintf(stderr, "decoding does not restore the record\n");
            return 1;
        }
        refMs.push_back(ref * 1e3);
        fastMs.push_back(fast * 1e3);
        encX.push_back(ref / fast);
        decUs.push_back(dec * 1e6);
        cpyUs.push_back(cpy * 1e6);
        decFraction.push_back(cpy / dec);
    }
    using benchspread::printFigure;
    printFigure("fast encoder", "the fast encoder at least 500x the reference's speed, same bytes",
        "ms", fastMs, "floor: reference encoder", refMs, encX, 500, false);
    printFigure("decoding", "decoding at least 0.5 of a memcpy's speed", "us", decUs,
        "floor: memcpy of the record", cpyUs, decFraction, 0.5, false, " of memcpy");
    return 0;
}
