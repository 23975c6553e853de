#include "LocalSocketIpcServer.h"

#include "HxRoot.h"
#include "LocalSocketGuard.h"
#include "LocalSocketText.h"
#include "MyDebug.h"

#include <QDeadlineTimer>
#include <QFile>

#include <unistd.h>

namespace
{
// The servers alive in this process (main thread only).
QList<LocalSocketIpcServer*>& liveServers()
{
    static QList<LocalSocketIpcServer*> servers;
    return servers;
}
} // namespace

void LocalSocketIpcServer::closeAll()
{
    for (LocalSocketIpcServer* s : liveServers())
        s->m_server->close();
}

LocalSocketIpcServer::LocalSocketIpcServer(QString servername, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    liveServers().append(this);
    const QString path = hxPath(servername);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Listening for the owner only puts the socket in place by renaming it
    // over the path, which would take it from a live server: look first.
    if (!LocalSocketGuard::clearStaleSocket(path) || !m_server->listen(path))
        ERR_LOG << "Not able to start the Server";
    connect(
        m_server, &QLocalServer::newConnection, this, &LocalSocketIpcServer::socket_new_connection);
}

LocalSocketIpcServer::~LocalSocketIpcServer()
{
    liveServers().removeAll(this);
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
    if (!LocalSocketGuard::peerAllowed(conn, &uid)) {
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
    // A card message holds the card's number: only its size is logged.
    DBG_LOG << "message chars:" << text.size();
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
