#pragma once

#include <cstddef>
#include <cstdint>

// The link set-up of the finger vein sensor: 512 pseudo-random bytes go to
// the sensor in the clear, and both ends derive the 16-byte Camellia key of
// the link from them.
//
// The sensor's own derivation (its bit permutation, mixing operations and
// folding) belongs to its firmware and is not known here. This is ours: it
// has the same form and lives in this one place, used by Dactyld and by the
// sensor simulator alike. A real sensor needs its maker's procedure put in
// fvDeriveLinkKey(); nothing else changes.

constexpr std::size_t FvSetupSize = 512;
constexpr std::size_t FvLinkKeySize = 16;

// The set-up bytes: rand_r() from a fixed seed, one byte (its low 8 bits)
// per call, the same at every start.
void fvSetupBytes(std::uint8_t out[FvSetupSize]);

// The link key made from the set-up bytes.
void fvDeriveLinkKey(const std::uint8_t setup[FvSetupSize], std::uint8_t key[FvLinkKeySize]);
