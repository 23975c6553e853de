#include "LocalSocketIpcServer.h"

#include "HxRoot.h"
#include "LocalSocketText.h"
#include "SrvLog.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vellum
{

namespace
{

// A socket file that nobody listens on any more (left by an earlier run) is
// removed; a live listener or anything but a socket is left alone. False when
// the path is taken.
bool clearStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    if (lstat(p.constData(), &st) != 0)
        return true;
    if (!S_ISSOCK(st.st_mode))
        return false;
    sockaddr_un addr{};
    if (size_t(p.size()) >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int err = errno;
    ::close(fd);
    return rc != 0 && err == ECONNREFUSED && unlink(p.constData()) == 0;
}

// Only our own user or root may draw on the screen and read its touches.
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

LocalSocketIpcServer::LocalSocketIpcServer(QString path, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    const QString full = hxPath(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Listening for the owner only renames the socket over the path, which
    // would take it from a live server: look first.
    if (!clearStaleSocket(full) || !m_server->listen(full))
        SRV_ERR_LOG << "Not able to start the Server";
    connect(
        m_server, &QLocalServer::newConnection, this, &LocalSocketIpcServer::socket_new_connection);
}

LocalSocketIpcServer::~LocalSocketIpcServer()
{
    delete m_server;
}

void LocalSocketIpcServer::socket_new_connection()
{
    while (m_server->hasPendingConnections()) {
        QLocalSocket* conn = m_server->nextPendingConnection();
        if (!conn)
            return;
        uid_t uid = uid_t(-1);
        if (!peerAllowed(conn, &uid)) {
            SRV_ERR_LOG << "peer refused, uid" << int(uid);
            conn->abort();
            conn->deleteLater();
            continue;
        }
        // Replies and reads move to the newest connection; the older one is
        // only released when it closes.
        if (m_current)
            disconnect(
                m_current, &QLocalSocket::readyRead, this, &LocalSocketIpcServer::socket_receive);
        m_current = conn;
        connect(conn, &QLocalSocket::readyRead, this, &LocalSocketIpcServer::socket_receive);
        connect(conn, &QLocalSocket::disconnected, this, &LocalSocketIpcServer::socket_delete);
    }
    // Bytes that came with the connection.
    if (m_current && m_current->bytesAvailable() > 0)
        socket_receive();
}

void LocalSocketIpcServer::socket_receive()
{
    if (!m_current)
        return;
    const QByteArray bytes = m_current->readAll();
    if (bytes.isEmpty())
        return;
    Q_EMIT messageReceived(localSocketText(bytes));
}

void LocalSocketIpcServer::socket_delete()
{
    QLocalSocket* conn = qobject_cast<QLocalSocket*>(sender());
    if (!conn)
        return;
    conn->disconnect(this);
    conn->deleteLater();
    if (conn == m_current)
        m_current = nullptr;
}

int LocalSocketIpcServer::socket_send(const QString& text)
{
    if (!m_current)
        return -1;
    const QByteArray bytes = text.toUtf8();
    qint64 written = 0;
    qint64 result = -1;
    while (written < bytes.size()) {
        result = m_current->write(bytes.constData() + written, bytes.size() - written);
        if (result < 1) {
            SRV_ERR_LOG << "write fail !!";
            return -1;
        }
        written += result;
        if (!m_current->flush())
            SRV_ERR_LOG << "flush fail !!";
    }
    return int(result);
}

} // namespace vellum
