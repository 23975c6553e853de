/*
 * Frees a socket path for a new listener by probing it with a real connect, and judges a connected
 * peer by the credentials the kernel reports for it.
 */
#include "LocalSocketGuard.h"

#include <QFile>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace LocalSocketGuard {

bool clearStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    // lstat does not follow links, so a symbolic link at the path fails the socket test below and
    // stays.
    if (lstat(p.constData(), &st) != 0)
        return true;
    if (!S_ISSOCK(st.st_mode))
        return false;
    sockaddr_un addr{};
    // Equal length is refused too: the name needs a closing zero byte, which the zeroed addr
    // supplies.
    if (size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Saved at once, because close may change errno and only ECONNREFUSED permits the unlink.
    const int err = errno;
    ::close(fd);
    return rc != 0 && err == ECONNREFUSED && unlink(p.constData()) == 0;
}

bool peerAllowed(QLocalSocket* conn, uid_t* peerUid)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    const int fd = int(conn->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return false;
    *peerUid = cred.uid;
    return cred.uid == 0 || cred.uid == geteuid();
}

}  // namespace LocalSocketGuard
