/*
 * Checks the LZ coder in both directions. Small hand-worked inputs are compared with fixed
 * streams, which both encoders must produce and the decoder must turn back into the input. On
 * larger seeded inputs the reference encoder is the yardstick: the fast encoder has to give the
 * same bytes, not merely a stream that decodes. A stream starts with a marker byte, and other
 * bytes stand for themselves. A marker followed by 0 is the marker value itself, and a marker
 * followed by a length and an offset copies earlier output.
 */
#include "LzCoder.h"
#include "CacheRecord.h"
#include "SyntheticScreen.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes compressFast(const Bytes& in)
{
    // The encoder gets a buffer of the worst-case size and returns the number of bytes it used, to
    // which the buffer is then cut. LZ_CompressBound must therefore never be less than what the
    // encoder writes.
    Bytes out(LZ_CompressBound(unsigned(in.size())));
    out.resize(LZ_Compress(in.data(), out.data(), unsigned(in.size())));
    return out;
}

Bytes compressReference(const Bytes& in)
{
    Bytes out(LZ_CompressBound(unsigned(in.size())));
    out.resize(LZ_CompressReference(in.data(), out.data(), unsigned(in.size())));
    return out;
}

// Decodes into a buffer of exactly outSize bytes; the result's size is the
// decoder's return value when it is negative.
long decode(const Bytes& stream, size_t outSize, Bytes* out)
{
    // The 0xEE fill makes bytes the decoder did not write stand out when the result is compared.
    out->assign(outSize, 0xEE);
    const long n
        = LZ_Uncompress(stream.data(), out->data(), unsigned(stream.size()), unsigned(outSize));
    // A negative return value must not reach resize, where the cast to size_t would make it an
    // enormous size. After a failure the buffer keeps its full outSize bytes.
    if (n >= 0)
        out->resize(size_t(n));
    return n;
}

std::string hex(const Bytes& b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
        s += ' ';
    }
    return s;
}

// Bytes 0x80..0xFF in an order where no two neighbouring bytes repeat as a
// pair (a de Bruijn sequence of order 2 over 128 symbols): no 4 bytes of it
// occur twice, so it contains no match.
Bytes noMatchFiller(size_t length)
{
    const int k = 128;
    // Index 0 stays 0 and only starts the recursion; the current word of two symbols is in a[1]
    // and a[2].
    std::vector<int> a(3, 0);
    Bytes seq;
    std::function<void(int, int)> db = [&](int t, int p) {
        if (t > 2) {
            // Only words whose period p divides the order 2 are emitted, and just their first p
            // symbols. The sequence thus begins 0x80, then 0x80 0x81, then 0x80 0x82.
            if (2 % p == 0)
                for (int j = 1; j <= p; ++j)
                    seq.push_back(static_cast<unsigned char>(0x80 + a[j]));
        } else {
            // First repeats the symbol p places back, which keeps the period. The loop after it
            // tries each larger symbol, which makes the whole prefix of length t the new period.
            a[t] = a[t - p];
            db(t + 1, p);
            for (int j = a[t - p] + 1; j < k; ++j) {
                a[t] = j;
                db(t + 1, t);
            }
        }
    };
    db(1, 1);
    // The sequence is cyclic, so its first byte is repeated to include the pair that spans the
    // end. This gives 128 * 128 + 1 = 16385 bytes. A greater length would be padded with zeros by
    // the resize, and those would contain matches.
    seq.push_back(seq.front());
    seq.resize(length);
    return seq;
}

// Input "VWXYZ", filler, "VWXY!", 95 filler bytes, "VWXYZ#": at the second
// "VWXYZ" the longest match is 5 bytes `far` back and a 4-byte one lies 100
// bytes back.
Bytes longFarShortNear(unsigned far)
{
    // One filler sequence is cut in two rather than made twice, so that the two pieces have no
    // byte pair in common. far must be at least 105, or the unsigned subtraction wraps.
    const Bytes filler = noMatchFiller(far - 105 + 95);
    // With far = 16383 this piece has 16278 bytes. "VWXY!" then starts at 5 + 16278 = 16283 and
    // the last "VWXYZ" at 16283 + 5 + 95 = 16383, exactly far bytes after the first and 100 after
    // the second.
    const Bytes a(filler.begin(), filler.begin() + (far - 100 - 5));
    const Bytes b(filler.begin() + (far - 100 - 5), filler.end());
    return concat({bytesOf("VWXYZ"), a, bytesOf("VWXY!"), b, bytesOf("VWXYZ#")});
}

struct Golden {
    const char* name;
    Bytes input;
    Bytes expected;
};

std::vector<Golden> goldenCases()
{
    // The marker in each expected stream is the rarest byte value of the input, the smallest one
    // on a tie. The text inputs have no zero byte and get 0x00, while the fifty zeros get 0x01.
    std::vector<Golden> cases;
    cases.push_back({"repeated abc then XYZ", bytesOf("abcabcabcabcabcabcXYZXYZ"),
        {0x00, 0x61, 0x62, 0x63, 0x61, 0x62, 0x63, 0x00, 0x06, 0x06, 0x00, 0x06, 0x06, 0x58, 0x59,
            0x5A, 0x58, 0x59, 0x5A}});
    // A match is never longer than its offset, so the copies double: 4 literals, then 4 at offset
    // 4 (8 bytes), 8 at 8 (16), 16 at 16 (32) and the last 18 at 18, which makes 50.
    cases.push_back({"fifty zero bytes", Bytes(50, 0),
        {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x04, 0x01, 0x08, 0x08, 0x01, 0x10, 0x10, 0x01,
            0x12, 0x12}});
    // The record of a 1 x 1 red image: marker 0x02, three literals, a fourth
    // (offset 3 gives only 3), a match of 4 at offset 4, two closing literals.
    cases.push_back(
        {"record of a red pixel", {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0F, 0xF0},
            {0x02, 0x01, 0x00, 0x00, 0x00, 0x02, 0x04, 0x04, 0x0F, 0xF0}});
    {
        Golden g{"every byte value once: the marker 0x00 is escaped", {}, {0x00, 0x00, 0x00}};
        for (int v = 0; v < 256; ++v)
            g.input.push_back(static_cast<unsigned char>(v));
        for (int v = 1; v < 256; ++v)
            g.expected.push_back(static_cast<unsigned char>(v));
        cases.push_back(g);
    }
    // The third "abcd" starts at 11 and has copies at 0 and 5. Both match 4 bytes, so the one at 5
    // is taken, with offset 6.
    cases.push_back({"equal lengths: the nearest offset wins", bytesOf("abcdPabcdQRabcdS"),
        concat({{0x00}, bytesOf("abcdP"), {0x00, 0x04, 0x05}, bytesOf("QR"), {0x00, 0x04, 0x06},
            bytesOf("S")})});
    // At position 11 the nearer copy, 5 back, matches only "abcd", while the one at the start, 11
    // back, matches "abcde" and is taken.
    cases.push_back({"a longer match beats a nearer one", bytesOf("abcdeQabcdRabcdeZ"),
        concat({{0x00}, bytesOf("abcdeQ"), {0x00, 0x04, 0x06}, bytesOf("R"), {0x00, 0x05, 0x0B},
            bytesOf("Z")})});
    // A match is used only if its token is shorter than the bytes it replaces. Offset 127 fits one
    // varint byte, so marker, length and offset take 3 bytes for 4. From 128 on the offset takes
    // two bytes, and 4 for 4 saves nothing.
    for (unsigned offset : {127u, 128u, 140u}) {
        const Bytes mid = noMatchFiller(offset - 4);
        Golden g{"", concat({bytesOf("ABCD"), mid, bytesOf("ABCD"), {0xD0, 0xD1}}), {}};
        if (offset <= 127) {
            g.name = "length 4 at offset 127 is a match";
            g.expected = concat({{0x00}, bytesOf("ABCD"), mid, {0x00, 0x04, 0x7F, 0xD0, 0xD1}});
        } else {
            g.name = offset == 128 ? "length 4 at offset 128 stays literal"
                                   : "length 4 at offset 140 stays literal";
            g.expected = concat({{0x00}, g.input});
        }
        cases.push_back(g);
    }
    {
        Golden g{"length 5 at offset 16383 is a match", longFarShortNear(16383), {}};
        // Everything before the last "VWXYZ#" stays literal. The "VWXY" in the middle does match
        // the start, but 16283 bytes back, where a length of 4 costs a 4-byte token.
        const Bytes head(g.input.begin(), g.input.end() - 6);
        // Offset 16383 is the largest that fits two varint bytes, so the token takes 4 bytes for
        // 5. At 16384 it would take 5 and save nothing.
        g.expected = concat({{0x00}, head, {0x00, 0x05, 0xFF, 0x7F}, bytesOf("#")});
        cases.push_back(g);
    }
    {
        // The longest match decides alone: its 5 bytes at offset 16384 do not
        // pay, and the 4 bytes 100 back are not taken instead.
        Golden g{"length 5 at offset 16384 hides a nearer length 4", longFarShortNear(16384), {}};
        g.expected = concat({{0x00}, g.input});
        cases.push_back(g);
    }
    // Empty input gives an empty stream, without even a marker byte.
    cases.push_back({"empty input", {}, {}});
    cases.push_back({"three bytes are literals", bytesOf("aaa"), concat({{0x00}, bytesOf("aaa")})});
    return cases;
}

TEST(LzCoder, ReferenceEncoderGivesGoldenBytes)
{
    for (const Golden& g : goldenCases()) {
        SCOPED_TRACE(g.name);
        const Bytes out = compressReference(g.input);
        EXPECT_EQ(out, g.expected) << hex(out);
    }
}

TEST(LzCoder, FastEncoderGivesGoldenBytes)
{
    for (const Golden& g : goldenCases()) {
        SCOPED_TRACE(g.name);
        const Bytes out = compressFast(g.input);
        EXPECT_EQ(out, g.expected) << hex(out);
    }
}

TEST(LzCoder, GoldenStreamsDecodeToTheirInput)
{
    for (const Golden& g : goldenCases()) {
        SCOPED_TRACE(g.name);
        Bytes out;
        ASSERT_EQ(decode(g.expected, g.input.size(), &out), long(g.input.size()));
        EXPECT_EQ(out, g.input);
    }
}

TEST(LzCoder, VarintUsesFewestBytesHighGroupFirst)
{
    // Each byte carries 7 bits, and the high bit is set on all but the last. 300 is 2 * 128 + 44,
    // which gives 0x82 0x2C. The values sit on both sides of the points where another byte becomes
    // necessary, up to the five bytes of the largest 32-bit number.
    const struct {
        unsigned int value;
        Bytes expected;
    } cases[] = {
        {0, {0x00}},
        {6, {0x06}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {300, {0x82, 0x2C}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {100000, {0x86, 0x8D, 0x20}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        unsigned char out[8] = {};
        const int k = _LZ_WriteVarSize(c.value, out);
        EXPECT_EQ(Bytes(out, out + k), c.expected);
    }
}

TEST(LzCoder, MatchReachesExactlyTheWindowBack)
{
    // A 16-byte block reappears `gap` bytes later; in between, blocks of
    // another kind repeat so that the search stays short.
    std::mt19937 rng(7);
    Bytes block(16);
    for (auto& b : block)
        b = static_cast<unsigned char>(rng() % 64);
    // The block uses values below 64 and the unit values from 64 to 127, so no match for the block
    // can come from the bytes between its two copies.
    Bytes unit(5000);
    for (auto& b : unit)
        b = static_cast<unsigned char>(64 + rng() % 64);
    const struct {
        unsigned gap;
        bool matched;
    } cases[] = {{100000, true}, {100001, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        Bytes in = block;
        while (in.size() < c.gap)
            in.insert(in.end(), unit.begin(), unit.end());
        // Whole units overshoot the gap; cutting back to it puts the second copy of the block
        // exactly gap bytes after the first.
        in.resize(c.gap);
        in.insert(in.end(), block.begin(), block.end());
        // Values found in neither block nor unit stop the match at 16 bytes, the length the token
        // below looks for.
        in.insert(in.end(), {0xF0, 0xF1, 0xF2, 0xF3});

        const Bytes fast = compressFast(in);
        EXPECT_EQ(fast, compressReference(in));
        // The first byte of the stream is the marker, 0x10 is the length 16, and the offset
        // follows as a varint. Finding this sequence shows that the block was coded as a copy from
        // exactly gap bytes back.
        Bytes token = {fast[0], 0x10};
        unsigned char offset[5];
        token.insert(token.end(), offset, offset + _LZ_WriteVarSize(c.gap, offset));
        const bool found
            = std::search(fast.begin(), fast.end(), token.begin(), token.end()) != fast.end();
        EXPECT_EQ(found, c.matched);
    }
}

// Inputs of the kinds the coder meets or that stress its choices.
struct Generator {
    const char* name;
    // Draws only from the generator it is given, so a failing case can be repeated from the seed
    // in its trace.
    std::function<Bytes(std::mt19937&)> make;
};

std::vector<Generator> generators()
{
    return {
        {"uniform bytes",
            [](std::mt19937& r) {
                Bytes b(2000 + r() % 2000);
                for (auto& x : b)
                    x = static_cast<unsigned char>(r());
                return b;
            }},
        {"two symbols: many equal-length candidates",
            [](std::mt19937& r) {
                Bytes b(3000 + r() % 3000);
                for (auto& x : b)
                    x = static_cast<unsigned char>(r() % 2);
                return b;
            }},
        {"runs of random length",
            [](std::mt19937& r) {
                Bytes b;
                while (b.size() < 8000)
                    b.insert(b.end(), 1 + r() % 40, static_cast<unsigned char>(r() % 6));
                return b;
            }},
        {"repeated blocks with mutations",
            [](std::mt19937& r) {
                Bytes base(300);
                for (auto& x : base)
                    x = static_cast<unsigned char>(r());
                Bytes b;
                while (b.size() < 10000) {
                    Bytes copy = base;
                    // XOR with a value from 1 to 255 always changes the byte. Each round starts
                    // again from base, so changes do not pile up, and the cut after it may drop
                    // the changed byte.
                    copy[r() % copy.size()] ^= static_cast<unsigned char>(1 + r() % 255);
                    copy.resize(1 + r() % copy.size());
                    b.insert(b.end(), copy.begin(), copy.end());
                }
                return b;
            }},
        {"16-bit pixels from a small palette",
            [](std::mt19937& r) {
                const uint16_t palette[] = {0xF0F0, 0xFFFF, 0xF000, 0xF888, 0x0000, 0xF0F1};
                Bytes b;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 120; ++x) {
                        // The divisor is drawn anew for each pixel, so neighbouring pixels may
                        // jump between palette entries instead of forming clean runs.
                        const uint16_t v = palette[(x / (1 + r() % 9) + y / 7) % 6];
                        b.push_back(uint8_t(v));
                        b.push_back(uint8_t(v >> 8));
                    }
                return b;
            }},
        {"two-byte patterns of odd and even lengths",
            [](std::mt19937& r) {
                const unsigned char patterns[][2] = {{0xF0, 0xF0}, {0x0F, 0xF0}, {0xFF, 0xFF},
                    {0x00, 0xF0}, {0x12, 0x34}, {0xF0, 0x0F}};
                Bytes b;
                while (b.size() < 6000) {
                    const auto& pt = patterns[r() % 6];
                    // An odd length ends in the middle of a pair, so the patterns after it start
                    // at an odd byte position.
                    const int length = 1 + int(r() % 60);
                    for (int i = 0; i < length; ++i)
                        b.push_back(pt[i & 1]);
                    if (r() % 5 == 0)
                        b.push_back(static_cast<unsigned char>(r()));
                }
                return b;
            }},
        {"rows of pixels repeated with changes",
            [](std::mt19937& r) {
                const uint16_t palette[] = {0xF0F0, 0xFFFF, 0xF000, 0xF888, 0x0000, 0xF0F1, 0x0F0F};
                Bytes row;
                const int width = 20 + int(r() % 200);
                for (int x = 0; x < width; ++x) {
                    const uint16_t v = palette[(x / (1 + r() % 12)) % 7];
                    row.push_back(uint8_t(v));
                    row.push_back(uint8_t(v >> 8));
                }
                Bytes b;
                while (b.size() < 8000) {
                    Bytes changed = row;
                    for (unsigned k = r() % 4; k > 0; --k)
                        changed[r() % changed.size()] = static_cast<unsigned char>(r());
                    // The rotation counts bytes, not pixels, so an odd amount also shifts the two
                    // halves of each pixel.
                    if (r() % 3 == 0)
                        std::rotate(
                            changed.begin(), changed.begin() + r() % changed.size(), changed.end());
                    b.insert(b.end(), changed.begin(), changed.end());
                }
                return b;
            }},
        {"every value present, marker frequent",
            [](std::mt19937& r) {
                // With every value in the input at least twice, no unused value is left for the
                // marker, so its own occurrences have to be escaped.
                Bytes b;
                for (int v = 0; v < 256; ++v)
                    b.insert(b.end(), 2, static_cast<unsigned char>(v));
                while (b.size() < 5000)
                    b.push_back(static_cast<unsigned char>(r() % 4 == 0 ? 0 : r()));
                std::shuffle(b.begin(), b.end(), r);
                return b;
            }},
    };
}

TEST(LzCoder, FastEncoderMatchesReferenceOnRandomInputs)
{
    for (const Generator& g : generators()) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(g.name) + " seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            const Bytes in = g.make(rng);
            EXPECT_EQ(compressFast(in), compressReference(in));
        }
    }
}

TEST(LzCoder, FastEncoderMatchesReferenceBeyondTheWindow)
{
    // One pixel over long stretches with sparse specks: matches come from
    // every distance up to the window and beyond it.
    for (unsigned seed = 1; seed <= 2; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Longer than the window of 100000 bytes, so towards the end some earlier bytes are out of
        // reach. 130000 / 400 gives 325 specks, fewer if two fall on the same place.
        Bytes in(130000, 0xAB);
        for (size_t i = 0; i < in.size() / 400; ++i)
            in[rng() % in.size()] = static_cast<unsigned char>(rng() % 4);
        EXPECT_EQ(compressFast(in), compressReference(in));
    }
}

TEST(LzCoder, FastEncoderMatchesReferenceOnScreens)
{
    // A whole screen, and bands of rows of others.
    const struct {
        unsigned seed;
        int firstRow, rows;
    } cases[] = {{3, 0, 480}, {4, 0, 40}, {5, 150, 100}, {6, 400, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE("screen " + std::to_string(c.seed) + " row " + std::to_string(c.firstRow));
        const std::vector<uint8_t> rgba = SyntheticScreen::make(800, 480, c.seed);
        // The record covers just the chosen rows, and its pixels start at that row of the screen
        // with 4 bytes a pixel: row 150 begins at byte 150 * 800 * 4 = 480000.
        Bytes record(CacheRecord::recordSize(800, uint32_t(c.rows)));
        CacheRecord::buildRecord(
            800, uint32_t(c.rows), &rgba[size_t(c.firstRow) * 800 * 4], record.data());
        EXPECT_EQ(compressFast(record), compressReference(record));
    }
}

TEST(LzCoder, RoundTripRestoresInput)
{
    std::vector<Bytes> inputs;
    for (const Generator& g : generators()) {
        std::mt19937 rng(99);
        inputs.push_back(g.make(rng));
    }
    const std::vector<uint8_t> screen = SyntheticScreen::make(800, 480, 5);
    Bytes record(CacheRecord::recordSize(800, 480));
    CacheRecord::buildRecord(800, 480, screen.data(), record.data());
    inputs.push_back(record);
    // A buffer of kImageBufferSize equal bytes adds an input made of one single run.
    inputs.push_back(Bytes(CacheRecord::kImageBufferSize, 0x5A));

    for (const Bytes& in : inputs) {
        SCOPED_TRACE(in.size());
        const Bytes stream = compressFast(in);
        // The compress helpers rely on this bound when they size their buffers.
        EXPECT_LE(stream.size(), LZ_CompressBound(unsigned(in.size())));
        Bytes out;
        ASSERT_EQ(decode(stream, in.size(), &out), long(in.size()));
        EXPECT_EQ(out, in);
    }
}

TEST(LzCoder, DecoderReadsValidStreams)
{
    // The decoder must also take copies longer than their offset, which the golden streams never
    // contain. "ab" with a copy of 7 at offset 2 reads bytes the same copy has just written. In
    // the last case 0x81 0x00 is 128 and 0x81 0x40 is 192, so 200 + 128 = 328 bytes come out.
    const struct {
        const char* name;
        Bytes stream;
        Bytes expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"marker alone", {0x07}, {}},
        {"escaped marker", {0x07, 0x41, 0x07, 0x00, 0x42}, {0x41, 0x07, 0x42}},
        {"copy overlapping its own output", {0x00, 0x61, 0x62, 0x00, 0x07, 0x02},
            bytesOf("ababababa")},
        {"copy of one byte repeated", {0x00, 0x61, 0x00, 0x05, 0x01}, bytesOf("aaaaaa")},
        {"copy with multi-byte varints",
            concat({{0x00}, Bytes(200, 'x'), {0x00, 0x81, 0x00, 0x81, 0x40}}), Bytes(328, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        ASSERT_EQ(decode(c.stream, c.expected.size(), &out), long(c.expected.size()));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(LzCoder, DecoderRejectsDamagedStreamsWithinItsBuffers)
{
    // Each stream breaks one rule, and the decoder must answer -1. 0x90 0x80 0x80 0x80 0x00 would
    // be 2 to the 32nd, one more than 32 bits hold. The huge length 0xFFFFFFFF added to the 1 byte
    // already written would wrap to 0 in 32 bits, so a limit check on such a sum would miss it.
    const struct {
        const char* name;
        Bytes stream;
        size_t outSize;
    } cases[] = {
        {"marker as the last byte", {0x00, 0x61, 0x00}, 16},
        {"length varint cut off", {0x00, 0x61, 0x00, 0x81}, 16},
        {"offset missing", {0x00, 0x61, 0x62, 0x63, 0x00, 0x04}, 16},
        {"offset varint cut off", {0x00, 0x61, 0x62, 0x63, 0x00, 0x04, 0x83}, 16},
        {"copy from before the output", {0x00, 0x61, 0x62, 0x63, 0x00, 0x04, 0x05}, 16},
        {"offset zero", {0x00, 0x61, 0x00, 0x01, 0x00}, 16},
        {"varint of six bytes", {0x00, 0x61, 0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01, 0x01}, 16},
        {"varint beyond 32 bits", {0x00, 0x61, 0x00, 0x90, 0x80, 0x80, 0x80, 0x00, 0x01}, 16},
        {"literals beyond the output", {0x00, 0x61, 0x62, 0x63}, 2},
        {"escaped marker beyond the output", {0x00, 0x61, 0x62, 0x00, 0x00}, 2},
        {"copy beyond the output", {0x00, 0x61, 0x62, 0x63, 0x00, 0x08, 0x03}, 10},
        {"huge copy length", {0x00, 0x61, 0x00, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guard bytes around the output show any write outside it.
        Bytes buffer(c.outSize + 64, 0xEE);
        // The output starts 32 bytes into the buffer, which leaves 32 guard bytes on each side.
        unsigned char* out = buffer.data() + 32;
        EXPECT_EQ(
            LZ_Uncompress(c.stream.data(), out, unsigned(c.stream.size()), unsigned(c.outSize)),
            -1);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 32), Bytes(32, 0xEE));
        EXPECT_EQ(Bytes(buffer.end() - 32, buffer.end()), Bytes(32, 0xEE));
    }
}

TEST(LzCoder, DecoderFillsAnOutputOfExactlyTheDecodedSize)
{
    // 3 literals and a copy of 8 make 11 bytes. The same stream is refused above with room for 10,
    // so together the two tests fix the limit exactly.
    const Bytes stream = {0x00, 0x61, 0x62, 0x63, 0x00, 0x08, 0x03};
    Bytes out;
    ASSERT_EQ(decode(stream, 11, &out), 11);
    EXPECT_EQ(out, bytesOf("abcabcabcab"));
}

} // namespace
