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
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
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

std::vector<unsigned char> frame(const std::string& track, bool badCheck)
{
    std::vector<unsigned char> out{0x7F};
    unsigned char check = 0x7F; // the end sentinel counts, the start does not
    for (unsigned char c : track) {
        out.push_back(c);
        check ^= c;
    }
    out.push_back(0x7F);
    out.push_back(badCheck ? static_cast<unsigned char>(check ^ 0x01) : check);
    return out;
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
        bytes = frame(argv[3], true);
    } else {
        if (argc != 3)
            return usage();
        for (unsigned char c : mode) {
            if (c >= 0x7F) {
                std::fprintf(stderr, "hx_swipe: a track holds characters below 0x7F only\n");
                return 2;
            }
        }
        bytes = frame(mode, false);
    }

    // Not waiting for a reader: a FIFO nobody reads is an error here.
    const int fd = open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "hx_swipe: %s: %s\n", device.c_str(),
            errno == ENXIO ? "nobody reads it (is hxcrd running?)" : std::strerror(errno));
        return 1;
    }
    // One write: a FIFO delivers up to its buffer size in one piece.
    const ssize_t n = bytes.empty() ? 0 : write(fd, bytes.data(), bytes.size());
    close(fd);
    if (n != ssize_t(bytes.size())) {
        std::fprintf(stderr, "hx_swipe: %s: %s\n", device.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
