// Making and reading the cache file of a full 800 x 480 screen.
//
// Goals, printed as ratios at the end of the run:
// - the run-time encoder makes the same bytes at least 100 times faster than
//   the plain reference search;
// - decoding runs at least a third as fast as a memcpy of the same size.
//
// Run by hand: build/bench/hx_imagecache_bench
// A PNG given as the first argument replaces the drawn screen (any size that
// fits the decoding buffer).

#include "CacheRecord.h"
#include "LzCoder.h"
#include "SyntheticScreen.h"

#include <benchmark/benchmark.h>
#include <cstdio>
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

void BM_EncodeReference(benchmark::State& state)
{
    std::vector<uint8_t> out(LZ_CompressBound(unsigned(g_screen.record.size())));
    for (auto _ : state) {
        const unsigned n = LZ_CompressReference(
            g_screen.record.data(), out.data(), unsigned(g_screen.record.size()));
        out.resize(n);
    }
    if (out != g_screen.stream)
        state.SkipWithError("the reference and the fast encoder disagree");
    state.SetBytesProcessed(int64_t(state.iterations() * g_screen.record.size()));
}

void BM_EncodeFast(benchmark::State& state)
{
    std::vector<uint8_t> out(LZ_CompressBound(unsigned(g_screen.record.size())));
    for (auto _ : state) {
        const unsigned n
            = LZ_Compress(g_screen.record.data(), out.data(), unsigned(g_screen.record.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * g_screen.record.size()));
    state.counters["ratio"] = double(g_screen.stream.size()) / double(g_screen.record.size());
}

void BM_Decode(benchmark::State& state)
{
    std::vector<uint8_t> out(CacheRecord::kImageBufferSize);
    for (auto _ : state) {
        const long n = LZ_Uncompress(g_screen.stream.data(), out.data(),
            unsigned(g_screen.stream.size()), unsigned(out.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    if (std::memcmp(out.data(), g_screen.record.data(), g_screen.record.size()) != 0)
        state.SkipWithError("decoding does not restore the record");
    state.SetBytesProcessed(int64_t(state.iterations() * g_screen.record.size()));
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> out(CacheRecord::kImageBufferSize);
    for (auto _ : state) {
        std::memcpy(out.data(), g_screen.record.data(), g_screen.record.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * g_screen.record.size()));
}

// Keeps the time per iteration of every benchmark for the ratios.
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (!r.error_occurred && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        }
    }
    std::map<std::string, double> seconds;
};

} // namespace

BENCHMARK(BM_EncodeReference)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_EncodeFast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    prepare(argc > 1 ? argv[1] : nullptr);
    std::printf("image %ux%u, record %zu bytes, cache file %zu bytes\n", g_screen.width,
        g_screen.height, g_screen.record.size(), g_screen.stream.size());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    const auto& s = collector.seconds;
    auto has = [&](const char* n) { return s.count(n) > 0; };
    if (has("BM_EncodeReference/iterations:1/real_time") && has("BM_EncodeFast/real_time"))
        std::printf("fast encoder: %.0fx the reference speed (goal: at least 100x)\n",
            s.at("BM_EncodeReference/iterations:1/real_time") / s.at("BM_EncodeFast/real_time"));
    if (has("BM_Decode/real_time") && has("BM_Memcpy/real_time"))
        std::printf("decoding: %.2f of memcpy speed (goal: at least 0.33)\n",
            s.at("BM_Memcpy/real_time") / s.at("BM_Decode/real_time"));
    benchmark::Shutdown();
    return 0;
}
