#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

// The characters the magnetic card reader's kernel module delivers for one
// swipe of a card whose track holds `track`: the start sentinel 7F, the
// track, the end sentinel 7F and the check character (the exclusive or of the
// track and the end sentinel; one bit off with `badCheck`). Shared by the
// swipe tool and the simulator's presenter.
inline std::vector<unsigned char> swipeFrame(const std::string& track, bool badCheck)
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

// A track holds characters below the sentinel only.
inline bool swipeTrackValid(const std::string& track)
{
    for (unsigned char c : track) {
        if (c >= 0x7F)
            return false;
    }
    return true;
}

// Writes one swipe's characters into the reader's device (on a development
// machine the FIFO that hxcrd reads) in one piece, without waiting for a
// reader: a FIFO nobody reads is an error. False with the reason in `why`.
inline bool writeSwipe(
    const std::string& device, const std::vector<unsigned char>& bytes, std::string* why)
{
    const int fd = open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = errno == ENXIO ? "nobody reads it (is hxcrd running?)" : std::strerror(errno);
        return false;
    }
    // One write: a FIFO delivers up to its buffer size in one piece.
    const ssize_t n = bytes.empty() ? 0 : write(fd, bytes.data(), bytes.size());
    const int error = errno;
    close(fd);
    if (n != ssize_t(bytes.size())) {
        *why = n < 0 ? std::strerror(error) : "the swipe was cut short";
        return false;
    }
    return true;
}
