#include "IccardMessage.h"

#include <algorithm>
#include <cstdio>

std::string iccardIdHex(const CardLatch& latch)
{
    const size_t bytes = std::max<size_t>(8, std::min(latch.idLength(), CardLatch::SlotBytes));
    std::string hex;
    char pair[3];
    for (size_t i = 0; i < bytes; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", latch.id[0][i]);
        hex += pair;
    }
    return hex;
}

std::string iccardMessage(uint8_t icType, uint16_t firmwareVersion, const CardLatch& latch)
{
    char head[64];
    std::snprintf(head, sizeof head, "<iccard><ictype>%02x</ictype><fwver>%04x</fwver>", icType,
                  firmwareVersion);
    return std::string(head) + "<type>" + (latch.type == CardLatch::FeliCa ? "FeliCa" : "TypeA")
        + "</type><len>" + std::to_string(latch.idLength()) + "</len><id>" + iccardIdHex(latch)
        + "</id></iccard>";
}
