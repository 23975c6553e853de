#include "HxcrFrame.h"

#include "CardMessage.h"

#include <cstdio>
#include <cstring>

namespace
{

void hxcrReset(user_hxcr& hxcr)
{
    hxcr.state = 0;
    hxcr.length = 0;
    hxcr.idle = 0;
    hxcr.check = 0;
}

} // namespace

void hxcrInit(user_hxcr& hxcr, int pollMs)
{
    hxcrReset(hxcr);
    std::memset(hxcr.data, 0, sizeof(hxcr.data));
    hxcr.pollMs = pollMs > 0 ? pollMs : HxcrPollMs;
    hxcr.idleLimit = (HxcrIdleMs + hxcr.pollMs - 1) / hxcr.pollMs;
}

int hxcrMain(user_hxcr& hxcr, hxcr_queue& queue, std::string& text)
{
    int byte;
    while ((byte = read_hxcr_drv(queue)) >= 0) {
        if (hxcr.length >= HxcrDataMax) {
            // Longer than any track: whatever this is, it is not a card.
            hxcrReset(hxcr);
            return -1;
        }
        hxcr.idle = 0;
        switch (hxcr.state) {
        case 0:
            if (byte == HxcrSentinel) {
                std::memset(hxcr.data, 0, sizeof(hxcr.data));
                hxcr.state = 1;
                hxcr.check = 0;
            }
            break;
        case 1:
            hxcr.check ^= static_cast<unsigned char>(byte);
            if (byte < HxcrSentinel) {
                hxcr.data[hxcr.length++] = static_cast<char>(byte);
            } else if (byte == HxcrSentinel) {
                hxcr.state = 2;
            } else {
                hxcrReset(hxcr);
            }
            break;
        default: {
            std::printf("\nc = %02x , sum = %02x\n", byte, hxcr.check);
            int result;
            if (byte == hxcr.check) {
                std::string id(hxcr.data, size_t(hxcr.length));
                for (char& c : id) {
                    if (c < '0' || c > '9')
                        c = ' ';
                }
                std::printf(">> %s <<\n", CardMessage::maskedNumber(id).c_str());
                text = id;
                result = 0;
            } else {
                std::printf("%s :: Check Sum Error\n", "hxcrMain");
                result = -2;
            }
            hxcrReset(hxcr);
            return result;
        }
        }
    }
    if (++hxcr.idle >= hxcr.idleLimit)
        hxcrReset(hxcr);
    return -1;
}
