#include "LocalSocketIpcServer.h"

#include "HxRoot.h"
#include "LocalSocketText.h"
#include "MyDebug.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

enum class SocketPath { Free, Taken };

// A socket file that nobody listens on any more (left by an earlier run that
// ended without closing it) would make listening fail; it is removed. A path
// with a live listener, or with anything but a socket, is left alone and
// counts as taken.
SocketPath clearStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    if (lstat(p.constData(), &st) != 0)
        return SocketPath::Free;
    if (!S_ISSOCK(st.st_mode))
        return SocketPath::Taken;
    sockaddr_un addr{};
    if (size_t(p.size()) >= sizeof addr.sun_path)
        return SocketPath::Taken;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SocketPath::Taken;
    const int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int err = errno;
    close(fd);
    if (rc != 0 && err == ECONNREFUSED && unlink(p.constData()) == 0)
        return SocketPath::Free;
    return SocketPath::Taken;
}

// Only a peer of our own user or root may hand us card messages.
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

} // namespace

LocalSocketIpcServer::LocalSocketIpcServer(QString servername, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    const QString path = hxPath(servername);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Listening for the owner only puts the socket in place by renaming it
    // over the path, which would take it from a live server: look first.
    if (clearStaleSocket(path) != SocketPath::Free || !m_server->listen(path))
        ERR_LOG << "Not able to start the Server";
    connect(
        m_server, &QLocalServer::newConnection, this, &LocalSocketIpcServer::socket_new_connection);
}

LocalSocketIpcServer::~LocalSocketIpcServer()
{
    delete m_server;
}

void LocalSocketIpcServer::socket_new_connection()
{
    // A handler of messageReceived may run an event loop in which this
    // connection goes away; the guard notices.
    QPointer<QLocalSocket> conn = m_server->nextPendingConnection();
    if (!conn)
        return;
    m_current = conn;

    uid_t uid = uid_t(-1);
    if (!peerAllowed(conn, &uid)) {
        ERR_LOG << "peer refused, uid" << int(uid);
        conn->abort();
        socket_delete();
        return;
    }

    // The whole wait is bounded, not each step of it: a peer trickling a byte
    // at a time must not hold the main thread either.
    const QDeadlineTimer deadline(FirstBytesWaitMs);
    while (conn->bytesAvailable() < MessageMinBytes) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !conn->waitForReadyRead(int(left)))
            break;
    }
    if (conn->bytesAvailable() < MessageMinBytes) {
        ERR_LOG << "no message, bytes:" << int(conn->bytesAvailable());
        conn->disconnect();
        socket_delete();
        return;
    }

    connect(conn, &QLocalSocket::readyRead, this, &LocalSocketIpcServer::socket_receive);
    connect(conn, &QLocalSocket::disconnected, this, &LocalSocketIpcServer::socket_delete);

    const QString text = localSocketText(conn->readAll());
    DBG_LOG << text;
    Q_EMIT messageReceived(text);

    if (conn) {
        conn->disconnect();
        m_current = conn;
        socket_delete();
    }
}

void LocalSocketIpcServer::socket_delete()
{
    DBG_LOG << "delete socket!!!";
    if (!m_current)
        return;
    m_current->disconnect(this);
    m_current->deleteLater();
    m_current = nullptr;
}

void LocalSocketIpcServer::socket_receive()
{
    if (!m_current)
        return;
    const QString text = localSocketText(m_current->readAll());
    DBG_LOG << text;
    Q_EMIT messageReceived(text);
}
