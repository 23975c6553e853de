// The sensor link's codec: Camellia-128 on single blocks, frames cut into
// enciphered blocks and put together again from whatever pieces the line
// delivers, and the link key both ends derive from the set-up bytes.
#include "FvCipher.h"
#include "FvFrame.h"
#include "FvLinkKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The test vector uses the same sixteen bytes as key and as plain text, so one array serves for
// both; the frame tests just need some key.
const std::uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba, 0x98, 0x76,
    0x54, 0x32, 0x10};

// Byte i is (31 * i + 7) modulo 256: 7, 38, 69 and so on, 255 at i = 8 and 30 at i = 9. As 31 is
// odd, the run repeats only after 256 bytes, so a lost or swapped block shows in the comparison.
Bytes payloadOf(std::size_t size)
{
    Bytes p(size);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = std::uint8_t(i * 31 + 7);
    return p;
}

// Every frame the decoder gives back for `wire` fed in pieces of `piece` bytes.
std::vector<Bytes> decodeInPieces(const Bytes& wire, std::size_t piece, const FvCipher* cipher)
{
    FvFrameDecoder decoder;
    decoder.setCipher(cipher);
    std::vector<Bytes> frames;
    // piece must not be 0, or the loop would not advance. The decoder is emptied after each piece,
    // since one piece can finish two frames.
    for (std::size_t at = 0; at < wire.size(); at += piece) {
        decoder.feed(wire.data() + at, std::min(piece, wire.size() - at));
        Bytes frame;
        while (decoder.next(&frame))
            frames.push_back(frame);
    }
    return frames;
}

} // namespace

TEST(FvCipherTest, CamelliaMatchesTheRfc3713TestVector)
{
    const std::uint8_t cipherText[16] = {0x67, 0x67, 0x31, 0x38, 0x54, 0x96, 0x69, 0x73, 0x08, 0x57, 0x06,
        0x56, 0x48, 0xea, 0xbe, 0x43};
    FvCipher cipher;
    ASSERT_TRUE(cipher.setKey(kKey));
    std::uint8_t out[16];
    ASSERT_TRUE(cipher.encryptBlock(kKey, out));
    EXPECT_EQ(0, std::memcmp(out, cipherText, 16));
    std::uint8_t back[16];
    ASSERT_TRUE(cipher.decryptBlock(cipherText, back));
    EXPECT_EQ(0, std::memcmp(back, kKey, 16));
}

TEST(FvCipherTest, NothingIsEncipheredWithoutAKey)
{
    FvCipher cipher;
    std::uint8_t out[16];
    EXPECT_FALSE(cipher.encryptBlock(kKey, out));
    EXPECT_FALSE(cipher.decryptBlock(kKey, out));
}

TEST(FvFrameTest, FramesGoAsWholeBlocksAndComeBackAsTheyWere)
{
    struct Case {
        const char* name;
        std::uint8_t code;
        std::size_t payload;
        std::size_t blocks;
    };
    // A frame is its payload plus 3 header bytes, rounded up to blocks of 16: 13 + 3 fills one, 14
    // + 3 = 17 needs two, 541 + 3 = 544 is exactly 34, and one byte more takes 35.
    const Case cases[] = {
        {"success reply without payload", 0x00, 0, 1},
        {"bank select", 0x1C, 2, 1},
        {"frame filling one block exactly", 0x11, 13, 1},
        {"frame one byte past a block", 0x11, 14, 2},
        {"flash check with the link key", 0x36, 16, 2},
        {"template write", 0x12, 541, 34},
        {"capture reply with its quality", 0x00, 542, 35},
        {"link set-up", 0x1F, 512, 33},
    };
    FvCipher cipher;
    ASSERT_TRUE(cipher.setKey(kKey));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = fvMakeFrame(c.code, payloadOf(c.payload));
        ASSERT_EQ(frame.size(), c.payload + 3);
        const Bytes wire = fvEncodeFrame(frame.data(), frame.size(), &cipher);
        EXPECT_EQ(wire.size(), c.blocks * 16);
        // Nothing of the frame travels in the clear.
        EXPECT_NE(0, std::memcmp(wire.data(), frame.data(), std::min<std::size_t>(frame.size(), 16)));
        const std::vector<Bytes> back = decodeInPieces(wire, wire.size(), &cipher);
        ASSERT_EQ(back.size(), 1u);
        // The wire holds whole blocks, so a 3-byte frame arrives with 13 bytes of padding.
        // Equality here means the decoder cut them off again.
        EXPECT_EQ(back[0], frame);
    }
}

TEST(FvFrameTest, AFrameSplitAcrossReadsComesOutWhenItsLastPieceArrives)
{
    // Most sizes lie close to the 16-byte block or well below it. With 100, the enciphered wire of
    // 544 + 16 = 560 bytes ends in a piece of 60 that finishes the first frame and brings the
    // whole second one.
    const std::size_t pieces[] = {1, 3, 7, 15, 16, 17, 100};
    FvCipher cipher;
    ASSERT_TRUE(cipher.setKey(kKey));
    const Bytes first = fvMakeFrame(0x12, payloadOf(541));
    const Bytes second = fvMakeFrame(0x00, {});
    for (const FvCipher* c : {static_cast<const FvCipher*>(nullptr), static_cast<const FvCipher*>(&cipher)}) {
        Bytes wire = fvEncodeFrame(first.data(), first.size(), c);
        const Bytes tail = fvEncodeFrame(second.data(), second.size(), c);
        wire.insert(wire.end(), tail.begin(), tail.end());
        for (std::size_t piece : pieces) {
            SCOPED_TRACE(std::string(c ? "enciphered" : "plain") + ", pieces of " + std::to_string(piece));
            const std::vector<Bytes> frames = decodeInPieces(wire, piece, c);
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_EQ(frames[0], first);
            EXPECT_EQ(frames[1], second);
        }
    }
}

TEST(FvFrameTest, AShortFrameWaitsForItsRest)
{
    FvCipher cipher;
    ASSERT_TRUE(cipher.setKey(kKey));
    struct Case {
        const char* name;
        const FvCipher* cipher;
        std::size_t cut; // bytes of the wire held back
    };
    // The frame has 23 bytes, so its wire is 23 bytes plain and 32 enciphered. Holding back 20
    // leaves the 3 header bytes, 22 leaves a single byte, and 26 of the 32 leaves 6, too few to
    // decipher.
    const Case cases[] = {
        {"plain, header only", nullptr, 20},
        {"plain, header cut", nullptr, 22},
        {"enciphered, last block missing", &cipher, 16},
        {"enciphered, half a block missing", &cipher, 8},
        {"enciphered, all but part of the first block missing", &cipher, 26},
    };
    const Bytes frame = fvMakeFrame(0x00, payloadOf(20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes wire = fvEncodeFrame(frame.data(), frame.size(), c.cipher);
        FvFrameDecoder decoder;
        decoder.setCipher(c.cipher);
        decoder.feed(wire.data(), wire.size() - c.cut);
        Bytes out;
        EXPECT_FALSE(decoder.next(&out));
        // pending() counts wire bytes, so a first block that already shows the length still counts
        // in full until the frame is complete.
        EXPECT_EQ(decoder.pending(), wire.size() - c.cut);
        decoder.feed(wire.data() + wire.size() - c.cut, c.cut);
        ASSERT_TRUE(decoder.next(&out));
        EXPECT_EQ(out, frame);
        EXPECT_EQ(decoder.pending(), 0u);
    }
}

TEST(FvFrameTest, ACorruptedFrameIsDroppedAndTheNextOneStillComesThrough)
{
    FvCipher cipher;
    ASSERT_TRUE(cipher.setKey(kKey));
    FvCipher otherKey;
    std::uint8_t wrong[16];
    std::memcpy(wrong, kKey, 16);
    wrong[0] ^= 1;
    ASSERT_TRUE(otherKey.setKey(wrong));
    const Bytes good = fvMakeFrame(0x00, {0x01, 0x02});
    // A header whose length no frame of the link has.
    Bytes tooLong = {0x00, 0xFF, 0xF0};
    tooLong.resize(16);
    struct Case {
        const char* name;
        Bytes wire;
    };
    const Case cases[] = {
        {"length beyond any frame", fvEncodeFrame(tooLong.data(), tooLong.size(), &cipher)},
        {"block under another key", [&] {
             // Enciphered under a key whose first block reads as a huge length here.
             Bytes b;
             // A wrong key turns the header into arbitrary bytes, and a small enough length would
             // make the decoder wait for more instead of dropping the block. So up to 256
             // one-block frames are tried until one deciphers to a size above FvFrameMax.
             for (int i = 0; i < 256 && b.empty(); ++i) {
                 Bytes probe = fvMakeFrame(std::uint8_t(i), {});
                 const Bytes w = fvEncodeFrame(probe.data(), probe.size(), &otherKey);
                 std::uint8_t plain[16];
                 cipher.decryptBlock(w.data(), plain);
                 if (fvFrameSize(plain) > FvFrameMax)
                     b = w;
             }
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Catches a search that found no such block; an empty wire would test no corruption at
        // all.
        ASSERT_FALSE(c.wire.empty());
        FvFrameDecoder decoder;
        decoder.setCipher(&cipher);
        decoder.feed(c.wire.data(), c.wire.size());
        Bytes out;
        EXPECT_FALSE(decoder.next(&out));
        EXPECT_EQ(decoder.dropped(), 1);
        EXPECT_EQ(decoder.pending(), 0u);
        const Bytes next = fvEncodeFrame(good.data(), good.size(), &cipher);
        decoder.feed(next.data(), next.size());
        ASSERT_TRUE(decoder.next(&out));
        EXPECT_EQ(out, good);
    }
}

TEST(FvLinkKeyTest, TheSetUpBytesAreTheSameAtEveryStart)
{
    std::uint8_t a[FvSetupSize], b[FvSetupSize];
    fvSetupBytes(a);
    fvSetupBytes(b);
    EXPECT_EQ(0, std::memcmp(a, b, FvSetupSize));
    // ...and not a constant run.
    int distinct = 0;
    // Counts the places where a byte differs from the one before it, at most FvSetupSize - 1, and
    // not the number of different values.
    for (std::size_t i = 1; i < FvSetupSize; ++i)
        distinct += a[i] != a[i - 1];
    EXPECT_GT(distinct, 400);
}

TEST(FvLinkKeyTest, EveryBitOfTheSetUpBytesChangesTheKey)
{
    std::uint8_t setup[FvSetupSize];
    fvSetupBytes(setup);
    std::uint8_t key[FvLinkKeySize];
    fvDeriveLinkKey(setup, key);
    for (std::size_t bit = 0; bit < FvSetupSize * 8; ++bit) {
        std::uint8_t flipped[FvSetupSize];
        std::memcpy(flipped, setup, FvSetupSize);
        // Bits run from the top of each byte: bit 10 is mask 0x20 in byte 1. The bytes are copied
        // anew each round, so exactly one bit differs from setup.
        flipped[bit / 8] ^= std::uint8_t(0x80 >> (bit % 8));
        std::uint8_t other[FvLinkKeySize];
        fvDeriveLinkKey(flipped, other);
        ASSERT_NE(0, std::memcmp(key, other, FvLinkKeySize)) << "bit " << bit;
    }
}
