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
    hxcr.guessed = false;
}

// The next byte: first those to be read again, then the queue's. `reported`
// tells whether it belongs to a frame already reported.
int nextByte(user_hxcr& hxcr, hxcr_queue& queue, bool* reported)
{
    if (hxcr.replay.empty()) {
        *reported = false;
        return read_hxcr_drv(queue);
    }
    const int byte = hxcr.replay.front().first;
    *reported = hxcr.replay.front().second;
    hxcr.replay.erase(hxcr.replay.begin());
    return byte;
}

void startFrame(user_hxcr& hxcr, bool guessed)
{
    std::memset(hxcr.data, 0, sizeof(hxcr.data));
    hxcr.state = 1;
    hxcr.length = 0;
    hxcr.check = 0;
    hxcr.guessed = guessed;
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
    bool inReported = false;
    while ((byte = nextByte(hxcr, queue, &inReported)) >= 0) {
        if (hxcr.length >= HxcrDataMax) {
            // Longer than any track: whatever this is, it is not a card.
            hxcrReset(hxcr);
            return -1;
        }
        hxcr.idle = 0;
        switch (hxcr.state) {
        case 0:
            if (byte == HxcrSentinel)
                startFrame(hxcr, inReported);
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
            if (byte == hxcr.check) {
                std::printf("\nc = %02x , sum = %02x\n", byte, hxcr.check);
                std::string id(hxcr.data, size_t(hxcr.length));
                for (char& c : id) {
                    if (c < '0' || c > '9')
                        c = ' ';
                }
                std::printf(">> %s <<\n", CardMessage::maskedNumber(id).c_str());
                text = id;
                // A check character of 0x7F may as well have been the next
                // frame's start sentinel, the check itself having got lost.
                if (byte == HxcrSentinel)
                    startFrame(hxcr, true);
                else
                    hxcrReset(hxcr);
                return 0;
            }
            const bool reported = !hxcr.guessed;
            if (reported) {
                std::printf("\nc = %02x , sum = %02x\n", byte, hxcr.check);
                std::printf("%s :: Check Sum Error\n", "hxcrMain");
            }
            // Everything after this frame's start sentinel is read again:
            // the next frame may have begun inside it.
            std::vector<std::pair<unsigned char, bool>> again;
            for (int i = 0; i < hxcr.length; ++i)
                again.emplace_back(static_cast<unsigned char>(hxcr.data[i]), reported);
            again.emplace_back(static_cast<unsigned char>(HxcrSentinel), reported);
            again.emplace_back(static_cast<unsigned char>(byte), reported);
            hxcr.replay.insert(hxcr.replay.begin(), again.begin(), again.end());
            hxcrReset(hxcr);
            if (reported)
                return -2;
            break;
        }
        }
    }
    if (++hxcr.idle >= hxcr.idleLimit)
        hxcrReset(hxcr);
    return -1;
}
