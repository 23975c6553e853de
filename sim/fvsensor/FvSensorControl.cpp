/*
 * Speaks the sensor's line protocol over a Unix stream socket: connectTo() opens it, and request()
 * sends one line and waits for one line back. Bytes read beyond that answer stay in m_pending for
 * the next call, so answers belong to requests by their order alone.
 */
#include "FvSensorControl.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

FvSensorControl::~FvSensorControl()
{
    close();
}

void FvSensorControl::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // Leftover bytes of the old connection must not pass for an answer on the next one.
    m_pending.clear();
}

bool FvSensorControl::connectTo(const std::string& path, int timeoutMs)
{
    close();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The >= keeps a byte for the terminating zero, which the memcpy below leaves to the zeroed
    // struct.
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
        // Tested after an attempt, so a timeout of 0 still tries once.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool FvSensorControl::request(const std::string& line, std::string* reply, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    const std::string text = line + "\n";
    if (send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) != ssize_t(text.size()))
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::size_t at = m_pending.find('\n');
        if (at != std::string::npos) {
            const std::string answer = m_pending.substr(0, at);
            m_pending.erase(0, at + 1);
            // "ok led=1" succeeds with reply "led=1", a bare "ok" with an empty one.
            const bool ok = answer == "ok" || answer.compare(0, 3, "ok ") == 0;
            if (reply)
                *reply = ok ? (answer.size() > 3 ? answer.substr(3) : std::string()) : answer;
            return ok;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        // A timeout or an interrupting signal goes round again; the deadline above decides when to
        // stop.
        if (poll(&p, 1, int(left)) <= 0)
            continue;
        char buf[1024];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_pending.append(buf, std::size_t(n));
    }
}
