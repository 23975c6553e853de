#include "SimControlServer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace rcs956sim {
namespace {

// A request line longer than this is no request of ours.
constexpr size_t kMaxLine = 1024;

bool fillAddress(const std::string& path, sockaddr_un* addr)
{
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size());
    return true;
}

// A socket file nobody listens on any more (an earlier run that was killed)
// is removed; a live one, or anything that is not a socket, is left alone.
unsigned clearStale(const std::string& path, const sockaddr_un& addr)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : unsigned(errno);
    if (!S_ISSOCK(st.st_mode))
        return EEXIST;
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return unsigned(errno);
    const bool live = connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(probe);
    if (live)
        return EADDRINUSE;
    return unlink(path.c_str()) == 0 ? 0 : unsigned(errno);
}

bool peerAllowed(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == geteuid() || cred.uid == 0;
}

}  // namespace

SimControlServer::~SimControlServer()
{
    stop();
}

unsigned SimControlServer::start(const std::string& path)
{
    sockaddr_un addr;
    if (!fillAddress(path, &addr))
        return ENAMETOOLONG;
    if (const unsigned e = clearStale(path, addr))
        return e;
    m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return unsigned(errno);
    // The socket file is born owner-only: the reader is opened before the
    // program starts any thread, so changing the mask for the bind is safe.
    const mode_t oldMask = umask(0077);
    const int bound = bind(m_listen, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    const int bindErrno = errno;
    umask(oldMask);
    if (bound != 0 || listen(m_listen, 8) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        const unsigned e = unsigned(bound != 0 ? bindErrno : errno);
        if (bound == 0)
            unlink(path.c_str());
        close(m_listen);
        m_listen = -1;
        return e;
    }
    m_path = path;
    m_thread = std::thread([this] { run(); });
    return 0;
}

void SimControlServer::stop()
{
    if (!m_thread.joinable())
        return;
    const char c = 'q';
    (void)!write(m_wake[1], &c, 1);
    m_thread.join();
    for (const auto& client : m_clients) {
        m_reader.forgetClient(client.first);
        close(client.first);
    }
    m_clients.clear();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
    m_listen = m_wake[0] = m_wake[1] = -1;
    unlink(m_path.c_str());
}

void SimControlServer::run()
{
    for (;;) {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& client : m_clients)
            fds.push_back({client.first, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN)
            accept();
        for (size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents && !receive(fds[i].fd))
                drop(fds[i].fd);
        }
    }
}

void SimControlServer::accept()
{
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (!peerAllowed(fd)) {
        close(fd);
        return;
    }
    m_clients[fd];
}

bool SimControlServer::receive(int fd)
{
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    std::string& pending = m_clients[fd];
    pending.append(buf, size_t(n));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Replies are a line each and never block the reader: a client that
        // stops reading loses them, not the program using the reader.
        m_reader.control(line, fd, [fd](const std::string& reply) {
            const std::string text = reply + "\n";
            (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        });
    }
    return pending.size() <= kMaxLine;
}

void SimControlServer::drop(int fd)
{
    m_reader.forgetClient(fd);
    m_clients.erase(fd);
    close(fd);
}

}  // namespace rcs956sim
