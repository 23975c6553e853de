#pragma once

#include "CardLatch.h"

#include <cstdint>
#include <string>

// The identifier of the latched card in lower-case hex: the FeliCa IDm, or the
// Type A UID padded with zero bytes to 8 bytes. A UID longer than 8 bytes is
// sent whole, so 10-byte UIDs that share their first 8 bytes stay apart.
std::string iccardIdHex(const CardLatch& latch);

// The "<iccard>" message for the latched card, as the application's card
// module reads it: reader chip type, firmware version, card type, the
// identifier's length in bytes and the identifier.
std::string iccardMessage(uint8_t icType, uint16_t firmwareVersion, const CardLatch& latch);
