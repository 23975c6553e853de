#include "LocalSocketIpcServer.h"

#include "HxRoot.h"
#include "LocalSocketGuard.h"
#include "LocalSocketText.h"
#include "SrvLog.h"

#include <QFile>

#include <unistd.h>

namespace vellum
{

LocalSocketIpcServer::LocalSocketIpcServer(QString path, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    const QString full = hxPath(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Listening for the owner only renames the socket over the path, which
    // would take it from a live server: look first.
    if (!LocalSocketGuard::clearStaleSocket(full) || !m_server->listen(full))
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
        if (!LocalSocketGuard::peerAllowed(conn, &uid)) {
            SRV_ERR_LOG << "peer refused, uid" << int(uid);
            conn->abort();
            conn->deleteLater();
            continue;
        }
        connect(conn, &QLocalSocket::disconnected, this, &LocalSocketIpcServer::socket_delete);
        m_open.append(conn);
        serve(conn);
    }
}

void LocalSocketIpcServer::serve(QLocalSocket* conn)
{
    if (m_current)
        disconnect(
            m_current, &QLocalSocket::readyRead, this, &LocalSocketIpcServer::socket_receive);
    m_current = conn;
    if (!conn)
        return;
    connect(conn, &QLocalSocket::readyRead, this, &LocalSocketIpcServer::socket_receive);
    // Bytes that came with the connection, or while another one was served.
    if (conn->bytesAvailable() > 0)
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
    m_open.removeAll(conn);
    m_open.removeAll(nullptr);
    if (conn != m_current)
        return;
    m_current = nullptr;
    Q_EMIT currentClosed();
    // A connection that came and went (any program may open the socket)
    // must not leave the client before it unserved: the newest connection
    // still open is served again, from what it wrote in the meantime.
    if (!m_open.isEmpty())
        serve(m_open.last());
}

void LocalSocketIpcServer::dropCurrent()
{
    QLocalSocket* conn = m_current;
    if (!conn)
        return;
    // Bytes still buffered from it are never read.
    disconnect(conn, &QLocalSocket::readyRead, this, &LocalSocketIpcServer::socket_receive);
    // Closing emits disconnected, whose handler serves the next connection.
    conn->abort();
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
