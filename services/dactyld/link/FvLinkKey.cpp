#include "FvLinkKey.h"

#include <cstdlib>
#include <cstring>

namespace
{

constexpr unsigned kSetupSeed = 0x48314541u;
constexpr std::size_t kBits = FvSetupSize * 8;
// Odd, so i -> (i * kBitStride + kBitShift) mod 4096 is a permutation.
constexpr std::size_t kBitStride = 1031;
constexpr std::size_t kBitShift = 389;

std::uint8_t rotl(std::uint8_t v, unsigned n)
{
    n &= 7;
    return n == 0 ? v : std::uint8_t((v << n) | (v >> (8 - n)));
}

std::uint8_t swapNibbles(std::uint8_t v)
{
    return std::uint8_t((v << 4) | (v >> 4));
}

// Every operation is a bijection of the accumulator byte for a given operand
// and of the operand for a given accumulator byte, so no bit of the work
// area is lost on its way to the key.
std::uint8_t mix(std::uint8_t acc, std::uint8_t op, unsigned selector)
{
    switch (selector & 0x0F) {
    case 0: return std::uint8_t(acc ^ op);
    case 1: return std::uint8_t(acc + op);
    case 2: return std::uint8_t(acc - op);
    case 3: return std::uint8_t(acc * 5 + op);
    case 4: return std::uint8_t(~acc ^ op);
    case 5: return std::uint8_t(rotl(acc, 3) ^ op);
    case 6: return std::uint8_t(rotl(acc, 5) + op);
    case 7: return std::uint8_t(swapNibbles(acc) ^ op);
    case 8: return std::uint8_t(op - acc);
    case 9: return std::uint8_t(acc ^ rotl(op, 1) ^ 0x5A);
    case 10: return std::uint8_t(acc + rotl(op, 3));
    case 11: return std::uint8_t(~(acc + op));
    case 12: return std::uint8_t(acc ^ (acc >> 3) ^ op);
    case 13: return std::uint8_t(acc * 3 + op);
    case 14: return std::uint8_t(acc ^ std::uint8_t(~op));
    default: return swapNibbles(std::uint8_t(acc + op));
    }
}

} // namespace

void fvSetupBytes(std::uint8_t out[FvSetupSize])
{
    unsigned seed = kSetupSeed;
    for (std::size_t i = 0; i < FvSetupSize; ++i)
        out[i] = std::uint8_t(rand_r(&seed) & 0xFF);
}

void fvDeriveLinkKey(const std::uint8_t setup[FvSetupSize], std::uint8_t key[FvLinkKeySize])
{
    // The bit permutation into the work area.
    std::uint8_t work[FvSetupSize];
    std::memset(work, 0, sizeof work);
    for (std::size_t i = 0; i < kBits; ++i) {
        if (setup[i / 8] & (0x80u >> (i % 8))) {
            const std::size_t to = (i * kBitStride + kBitShift) % kBits;
            work[to / 8] |= std::uint8_t(0x80u >> (to % 8));
        }
    }
    // The accumulator at the start of the work area, mixed block by block
    // with the rest; the selector of each step comes from the work area too.
    std::uint8_t acc[FvLinkKeySize];
    std::memcpy(acc, work, FvLinkKeySize);
    for (std::size_t block = 1; block < FvSetupSize / FvLinkKeySize; ++block) {
        for (std::size_t j = 0; j < FvLinkKeySize; ++j) {
            const std::uint8_t op = work[block * FvLinkKeySize + j];
            const unsigned selector = work[(block * FvLinkKeySize + j * 7 + 3) % FvSetupSize] >> 4;
            acc[j] = mix(acc[j], op, selector);
            // Each byte also feeds its neighbour, so no key byte depends on
            // one column of the work area alone.
            acc[(j + 1) % FvLinkKeySize] ^= rotl(acc[j], unsigned(j));
        }
    }
    // Folded with the last 16 bytes of the work area.
    for (std::size_t j = 0; j < FvLinkKeySize; ++j)
        key[j] = std::uint8_t(acc[j] ^ work[FvSetupSize - FvLinkKeySize + j]);
}
