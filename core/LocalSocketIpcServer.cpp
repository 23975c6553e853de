#include "LocalSocketIpcServer.h"

#include "CardMessage.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "LocalSocketGuard.h"
#include "LocalSocketText.h"
#include "MyDebug.h"

#include <QFile>
#include <QTimer>
#include <QXmlStreamReader>

#include <unistd.h>

namespace
{
// The servers alive in this process (main thread only).
QList<LocalSocketIpcServer*>& liveServers()
{
    static QList<LocalSocketIpcServer*> servers;
    return servers;
}

int messageWait = LocalSocketIpcServer::DefaultMessageWaitMs;
} // namespace

void LocalSocketIpcServer::setMessageWaitMs(int ms)
{
    messageWait = ms;
}

int LocalSocketIpcServer::messageWaitMs()
{
    return messageWait;
}

void LocalSocketIpcServer::closeAll()
{
    for (LocalSocketIpcServer* s : liveServers())
        s->m_server->close();
}

LocalSocketIpcServer::LocalSocketIpcServer(QString servername, QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_expiry(new QTimer(this))
{
    liveServers().append(this);
    m_expiry->setSingleShot(true);
    connect(m_expiry, &QTimer::timeout, this, &LocalSocketIpcServer::expireWaiting);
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
    for (const Waiting& w : m_waiting)
        delete w.conn;
    delete m_server;
}

void LocalSocketIpcServer::socket_new_connection()
{
    while (m_server->hasPendingConnections()) {
        // A peer that has already closed goes away while it is read below.
        QPointer<QLocalSocket> conn = m_server->nextPendingConnection();
        if (!conn)
            return;
        uid_t uid = uid_t(-1);
        if (!LocalSocketGuard::peerAllowed(conn, &uid)) {
            ERR_LOG << "peer refused, uid" << int(uid);
            conn->abort();
            conn->deleteLater();
            continue;
        }
        if (m_waiting.size() >= MaxWaitingConnections) {
            ERR_LOG << "too many connections waiting, the oldest is closed";
            finish(0, false);
        }
        // Nothing beyond one message is kept, whatever a peer sends.
        conn->setReadBufferSize(CardMessage::MaxMessageBytes + 1);
        Waiting w;
        w.conn = conn.data();
        w.deadline = HxClock::monotonicMs() + messageWaitMs();
        m_waiting.append(w);
        connect(conn, &QLocalSocket::readyRead, this, &LocalSocketIpcServer::socket_receive);
        connect(conn, &QLocalSocket::disconnected, this, &LocalSocketIpcServer::socket_delete);
        // A service writes its message right after connecting: what is there
        // already is taken now, without waiting, so messages that came in
        // order are handed on in that order.
        while (conn && indexOf(conn) >= 0 && conn->waitForReadyRead(0)) { }
        if (conn)
            readFrom(conn);
    }
    armExpiry();
}

int LocalSocketIpcServer::indexOf(const QLocalSocket* conn) const
{
    for (int i = 0; i < m_waiting.size(); ++i)
        if (m_waiting.at(i).conn == conn)
            return i;
    return -1;
}

void LocalSocketIpcServer::socket_receive()
{
    if (auto* conn = qobject_cast<QLocalSocket*>(sender()))
        readFrom(conn);
}

void LocalSocketIpcServer::socket_delete()
{
    DBG_LOG << "delete socket!!!";
    auto* conn = qobject_cast<QLocalSocket*>(sender());
    const int i = indexOf(conn);
    if (i < 0)
        return;
    readFrom(conn);
    const int still = indexOf(conn);
    if (still >= 0)
        finish(still, true);
}

void LocalSocketIpcServer::readFrom(QLocalSocket* conn)
{
    const int i = indexOf(conn);
    if (i < 0)
        return;
    Waiting& w = m_waiting[i];
    // One byte more than a message may have is enough to refuse it.
    const qint64 room = CardMessage::MaxMessageBytes + 1 - w.bytes.size();
    if (room > 0 && conn->isOpen() && conn->bytesAvailable() > 0)
        w.bytes += conn->read(room);
    if (isWhole(w.bytes))
        finish(i, false);
}

bool LocalSocketIpcServer::isWhole(const QByteArray& bytes)
{
    if (bytes.size() > CardMessage::MaxMessageBytes || bytes.contains('\0'))
        return true;
    if (bytes.size() < MessageMinBytes)
        return false;
    // Whole once the XML reader gets to its end, or to an error other than
    // running out of text: more bytes could not mend that.
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    return xml.error() != QXmlStreamReader::PrematureEndOfDocumentError;
}

void LocalSocketIpcServer::finish(int index, bool peerClosed)
{
    const Waiting w = m_waiting.takeAt(index);
    if (w.conn) {
        w.conn->disconnect(this);
        w.conn->abort();
        w.conn->deleteLater();
    }
    if (w.bytes.size() < MessageMinBytes) {
        ERR_LOG << (peerClosed ? "no message, bytes:" : "no message in time, bytes:")
                << int(w.bytes.size());
    } else {
        deliver(w.bytes);
    }
    armExpiry();
}

void LocalSocketIpcServer::deliver(const QByteArray& bytes)
{
    const QString text = localSocketText(bytes);
    DBG_LOG << CardMessage::maskedMessage(text);
    m_ready.append(text);
    if (m_delivering)
        return;
    m_delivering = true;
    while (!m_ready.isEmpty())
        Q_EMIT messageReceived(m_ready.takeFirst());
    m_delivering = false;
}

void LocalSocketIpcServer::expireWaiting()
{
    const qint64 now = HxClock::monotonicMs();
    for (int i = 0; i < m_waiting.size();) {
        if (m_waiting.at(i).deadline <= now) {
            // What came in time is read for what it holds.
            finish(i, false);
            i = 0;
        } else {
            ++i;
        }
    }
    armExpiry();
}

void LocalSocketIpcServer::armExpiry()
{
    if (m_waiting.isEmpty()) {
        m_expiry->stop();
        return;
    }
    qint64 next = m_waiting.first().deadline;
    for (const Waiting& w : m_waiting)
        next = qMin(next, w.deadline);
    // Looked at again at least twice a second, so a clock that a test moves
    // on is noticed soon.
    m_expiry->start(int(qBound<qint64>(1, next - HxClock::monotonicMs(), 500)));
}
