#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FvCipher;

// Frames of the finger vein sensor's serial link, both directions: one code
// byte (command code, or reply status 0 success / 1 error), a big-endian
// 16-bit length, then that many payload bytes.
//
// Once the link is set up every frame travels as whole 16-byte blocks, each
// enciphered on its own; the last block is padded with zeros, which the
// receiver drops by the length field.

constexpr std::size_t FvFrameHeader = 3;
// The largest frame either side keeps (the service's exchange buffer).
constexpr std::size_t FvFrameMax = 3136;
// A reply longer than this is no reply the sensor makes.
constexpr std::size_t FvReplyLengthMax = 542;

// The whole frame's size from its header (3 + length).
inline std::size_t fvFrameSize(const std::uint8_t* header)
{
    return FvFrameHeader + ((std::size_t(header[1]) << 8) | header[2]);
}

// Blocks that carry a frame of `frameSize` bytes.
inline std::size_t fvFrameBlocks(std::size_t frameSize)
{
    return (frameSize + 15) / 16;
}

// A frame with its header made from the payload's length.
std::vector<std::uint8_t> fvMakeFrame(std::uint8_t code, const std::vector<std::uint8_t>& payload);

// The bytes on the wire: the frame itself in plain mode (cipher null), else
// its enciphered blocks. Empty when the cipher failed.
std::vector<std::uint8_t> fvEncodeFrame(const std::uint8_t* frame, std::size_t size,
    const FvCipher* cipher);

// Takes the link's bytes as they come, in pieces of any size, and gives back
// whole frames. A frame longer than the capacity cannot be a frame of this
// link: it and everything received with it are dropped (the sender's next
// frame starts afresh once the line is quiet, as after a purge).
class FvFrameDecoder
{
public:
    explicit FvFrameDecoder(std::size_t capacity = FvFrameMax)
        : m_capacity(capacity)
    {
    }

    // Null: plain mode.
    void setCipher(const FvCipher* cipher) { m_cipher = cipher; }
    void feed(const std::uint8_t* data, std::size_t size);
    // The next whole frame, if one has arrived.
    bool next(std::vector<std::uint8_t>* frame);
    // Bytes held that do not make a whole frame yet.
    std::size_t pending() const { return m_input.size(); }
    // Frames dropped as too long (or not decipherable).
    int dropped() const { return m_dropped; }
    void clear() { m_input.clear(); }

private:
    std::size_t m_capacity;
    const FvCipher* m_cipher = nullptr;
    std::vector<std::uint8_t> m_input;
    int m_dropped = 0;
};
