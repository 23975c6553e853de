/*
 * Turns the first of the latch's two agreeing reads into the application's message text.
 */
#include "IccardMessage.h"

#include "CardMessage.h"

#include <algorithm>

std::string iccardIdHex(const CardLatch& latch)
{
    const size_t bytes = std::max<size_t>(CardMessage::IcIdBytes,
                                          std::min(latch.idLength(), CardLatch::SlotBytes));
    return CardMessage::hexDigits(latch.id[0], bytes);
}

std::string iccardMessage(uint8_t icType, uint16_t firmwareVersion, const CardLatch& latch)
{
    // The length sent is the identifier's own, not the padded one: a 4-byte UID goes out as length
    // 4 with 16 hex digits.
    return CardMessage::writeIcCard(icType, firmwareVersion,
                                    latch.type == CardLatch::FeliCa ? CardMessage::TypeFeliCa
                                                                    : CardMessage::TypeA,
                                    int(latch.idLength()), iccardIdHex(latch));
}
