#include "MagcardSender.h"

#include "CardMessage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

bool sendMagcard(const std::string& socketPath, const std::string& message)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::printf("Failed to create socket (%d:%d)\n", fd, errno);
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    int r = -1;
    if (socketPath.size() < sizeof(addr.sun_path)) {
        std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
        r = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    } else {
        errno = ENAMETOOLONG;
    }
    if (r < 0) {
        std::printf("Failed to connect (%d:%d)\n", r, errno);
        close(fd);
        return false;
    }
    // The track is shown masked, like every card number in a log.
    std::printf("Mag:%s\n", CardMessage::maskedMessage(message).c_str());
    // A listener that went away must not end the service with SIGPIPE.
    const ssize_t n = send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    if (n < 0)
        std::printf("Failed to send (%d:%d)\n", int(n), errno);
    close(fd);
    return n == ssize_t(message.size());
}
