/*
 * Turns a text list of tone sequences into complete WAV images in memory. readSoundList checks
 * each entry and throws CatalogueError, with file and line, at the first fault. renderWav relies
 * on those checks, above all on the step length, and repeats none of them. Header fields and
 * samples are appended to one byte vector, so the order of the put calls is the file layout.
 */
#include "Sounds.h"

#include "Catalogue.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

namespace
{

constexpr int kRate = 16000;

// WAV numbers are little-endian, so the low byte goes first: 16000 (0x3E80) becomes 80 3E.
void put16(std::vector<char>& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::vector<char>& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

void putTag(std::vector<char>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

std::vector<SoundEntry> readSoundList(const std::string& file)
{
    std::ifstream in(file);
    if (!in)
        throw CatalogueError(file + ": cannot be read");
    std::vector<SoundEntry> list;
    std::set<std::string> paths;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::vector<std::string> w = splitWords(raw, 16);
        if (w.empty() || w[0][0] == '#')
            continue;
        auto fail = [&](const std::string& what) {
            throw CatalogueError(file + ":" + std::to_string(lineNo) + ": " + what);
        };
        if (w.size() != 3)
            fail("expected: <path> <tones> <step ms>");
        SoundEntry e;
        e.line = lineNo;
        e.path = w[0];
        if (e.path.size() < 5 || e.path.compare(e.path.size() - 4, 4, ".wav") != 0)
            fail("sound path must end in .wav");
        if (e.path.find("..") != std::string::npos || e.path[0] == '/')
            fail("sound path must stay below the Sound folder");
        // The set only detects repeats; the returned list keeps the order of the file.
        if (!paths.insert(e.path).second)
            fail("sound listed twice: " + e.path);
        std::stringstream tones(w[1]);
        std::string tone;
        // std::stoi throws on an empty or non-numeric entry, as in "880,,660", and on one too
        // large for int; the handler turns either into an error that names the line.
        try {
            while (std::getline(tones, tone, ','))
                e.tones.push_back(std::stoi(tone));
            e.stepMs = std::stoi(w[2]);
        } catch (const std::exception&) {
            fail("tones and step must be whole numbers");
        }
        if (e.tones.empty() || e.stepMs <= 0 || e.stepMs > 2000)
            fail("a sound needs tones and a step of 1 to 2000 ms");
        // The limit is 8000 Hz, half the sample rate; a higher tone would alias to a lower one.
        for (int t : e.tones)
            if (t < 0 || t > kRate / 2)
                fail("tone out of range: " + std::to_string(t));
        list.push_back(e);
    }
    return list;
}

std::vector<char> renderWav(const SoundEntry& sound)
{
    const int stepSamples = kRate * sound.stepMs / 1000;
    // At most 80 samples (5 ms), or a quarter of a short step: 100 ms gives 1600 samples and a
    // fade of 80, 1 ms gives 16 and 4. The minimum step of 1 ms keeps this above zero, so the
    // divisions by it are defined.
    const int fade = std::min(stepSamples / 4, kRate / 200);
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(stepSamples) * sound.tones.size());
    for (int hz : sound.tones) {
        for (int i = 0; i < stepSamples; ++i) {
            double v = 0;
            if (hz > 0) {
                double env = 1.0;
                if (i < fade)
                    env = double(i) / fade;
                else if (i >= stepSamples - fade)
                    env = double(stepSamples - 1 - i) / fade;
                v = 0.4 * env * std::sin(2 * 3.14159265358979323846 * hz * i / kRate);
            }
            samples.push_back(static_cast<int16_t>(std::lround(v * 32767)));
        }
    }
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // This size leaves out the first 8 bytes of the file. "880,0,660" at 100 ms makes 4800 samples
    // and 9600 data bytes, so 9636 stands here and the file has 9644.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));
    return out;
}
