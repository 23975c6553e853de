/*
 * Builds frames, turns them into wire bytes and cuts received bytes back into frames. feed()
 * gathers input in m_input, and next() takes at most one frame off its front per call, so a caller
 * repeats it until it returns false.
 */
#include "FvFrame.h"

#include "FvCipher.h"

#include <cstring>

std::vector<std::uint8_t> fvMakeFrame(std::uint8_t code, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> frame;
    frame.reserve(FvFrameHeader + payload.size());
    frame.push_back(code);
    // High byte first: a 540-byte payload gives 0x02, 0x1C.
    frame.push_back(std::uint8_t(payload.size() >> 8));
    frame.push_back(std::uint8_t(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

std::vector<std::uint8_t> fvEncodeFrame(const std::uint8_t* frame, std::size_t size,
    const FvCipher* cipher)
{
    if (!cipher)
        return std::vector<std::uint8_t>(frame, frame + size);
    std::vector<std::uint8_t> out(fvFrameBlocks(size) * 16);
    for (std::size_t at = 0; at < size; at += 16) {
        // Zeroed anew each round, which pads the last block: a 20-byte frame leaves as 32 bytes,
        // the last 12 of them zeros.
        std::uint8_t block[16] = {};
        std::memcpy(block, frame + at, size - at < 16 ? size - at : 16);
        if (!cipher->encryptBlock(block, out.data() + at))
            return {};
    }
    return out;
}

void FvFrameDecoder::feed(const std::uint8_t* data, std::size_t size)
{
    m_input.insert(m_input.end(), data, data + size);
}

bool FvFrameDecoder::next(std::vector<std::uint8_t>* frame)
{
    if (!m_cipher) {
        if (m_input.size() < FvFrameHeader)
            return false;
        const std::size_t size = fvFrameSize(m_input.data());
        // Tested before waiting for the rest, or a garbled length could hold up the input for as
        // many as 65538 bytes.
        if (size > m_capacity) {
            ++m_dropped;
            m_input.clear();
            return false;
        }
        if (m_input.size() < size)
            return false;
        frame->assign(m_input.begin(), m_input.begin() + long(size));
        m_input.erase(m_input.begin(), m_input.begin() + long(size));
        return true;
    }
    if (m_input.size() < 16)
        return false;
    // Deciphered into a local copy; m_input stays enciphered, so a call that finds the frame
    // incomplete can start again from the same block.
    std::uint8_t first[16];
    if (!m_cipher->decryptBlock(m_input.data(), first)) {
        ++m_dropped;
        m_input.clear();
        return false;
    }
    const std::size_t size = fvFrameSize(first);
    if (size > m_capacity) {
        ++m_dropped;
        m_input.clear();
        return false;
    }
    const std::size_t wire = fvFrameBlocks(size) * 16;
    if (m_input.size() < wire)
        return false;
    std::vector<std::uint8_t> plain(wire);
    std::memcpy(plain.data(), first, 16);
    for (std::size_t at = 16; at < wire; at += 16) {
        if (!m_cipher->decryptBlock(m_input.data() + at, plain.data() + at)) {
            ++m_dropped;
            m_input.clear();
            return false;
        }
    }
    // The frame loses its padding, but the input gives up whole blocks: size 20 keeps 20 bytes and
    // erases 32.
    plain.resize(size);
    *frame = std::move(plain);
    m_input.erase(m_input.begin(), m_input.begin() + long(wire));
    return true;
}
