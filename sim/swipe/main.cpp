// hx_swipe: plays the magnetic card reader on a development machine. It
// writes the characters the reader's kernel module would deliver for one
// swipe into the device that hxcrd reads (a FIFO in the platform root).
//
//   hx_swipe DEVICE TRACK              a good swipe: 7F, TRACK, 7F, check character
//   hx_swipe DEVICE --bad-check TRACK  the same with a wrong check character
//   hx_swipe DEVICE --bytes HH...      the characters given in hexadecimal, as they stand
//
// TRACK is the card's track data (digits, usually); "" is a card with an
// empty track. DEVICE is a path of this machine, e.g. $HX_ROOT/dev/hx_cr.
#include "SwipeFrame.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

int usage()
{
    std::fprintf(stderr,
        "usage: hx_swipe DEVICE TRACK\n"
        "       hx_swipe DEVICE --bad-check TRACK\n"
        "       hx_swipe DEVICE --bytes HH...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string device = argv[1];
    const std::string mode = argv[2];
    std::vector<unsigned char> bytes;
    if (mode == "--bytes") {
        for (int i = 3; i < argc; ++i) {
            char* end = nullptr;
            const long v = std::strtol(argv[i], &end, 16);
            if (*argv[i] == '\0' || *end != '\0' || v < 0 || v > 0xFF)
                return usage();
            bytes.push_back(static_cast<unsigned char>(v));
        }
    } else if (mode == "--bad-check") {
        if (argc != 4)
            return usage();
        bytes = swipeFrame(argv[3], true);
    } else {
        if (argc != 3)
            return usage();
        if (!swipeTrackValid(mode)) {
            std::fprintf(stderr, "hx_swipe: a track holds characters below 0x7F only\n");
            return 2;
        }
        bytes = swipeFrame(mode, false);
    }

    std::string why;
    if (!writeSwipe(device, bytes, &why)) {
        std::fprintf(stderr, "hx_swipe: %s: %s\n", device.c_str(), why.c_str());
        return 1;
    }
    return 0;
}
