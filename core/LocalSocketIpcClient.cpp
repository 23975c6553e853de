/*
 * Sends text over one local socket and turns the socket's events into signals. The connected and
 * disconnected slots set m_state, and sending goes by m_state, so nothing is written before
 * socket_connected has run. Nothing here reconnects by itself after a drop: the next send or a
 * call of startConnecting begins the new attempt.
 */
#include "LocalSocketIpcClient.h"

#include "HxRoot.h"
#include "LocalSocketText.h"
#include "MyDebug.h"

#include <cstring>

char LocalSocketIpcClient::tempBuffer[LocalSocketIpcClient::BufferSize];

LocalSocketIpcClient::LocalSocketIpcClient(QString remoteServername, QObject* parent)
    : QObject(parent)
    , m_socket(new QLocalSocket(this))
    , m_state(-1)
    , m_serverName(hxPath(remoteServername))
{
    connect(m_socket, &QLocalSocket::connected, this, &LocalSocketIpcClient::socket_connected);
    connect(
        m_socket, &QLocalSocket::disconnected, this, &LocalSocketIpcClient::socket_disconnected);
    connect(m_socket, &QLocalSocket::readyRead, this, &LocalSocketIpcClient::socket_readReady);
    connect(m_socket, &QLocalSocket::errorOccurred, this, &LocalSocketIpcClient::socket_error);
    startConnecting();
}

LocalSocketIpcClient::~LocalSocketIpcClient()
{
    // No slot of a half-destroyed client may run from the abort.
    m_socket->disconnect(this);
    m_socket->abort();
    delete m_socket;
}

void LocalSocketIpcClient::startConnecting()
{
    // An attempt already under way simply continues.
    if (m_socket->state() == QLocalSocket::UnconnectedState)
        m_socket->connectToServer(m_serverName, QIODevice::ReadWrite);
}

void LocalSocketIpcClient::send_MessageToServer(QString message)
{
    if (m_state < 0) {
        DBG_LOG << "connect:" << m_serverName;
        startConnecting();
        return;
    }
    // The pieces are cut by bytes, not characters: 300000 bytes go out as 131072, 131072 and
    // 37856. A cut may fall inside a character, which does no harm in a byte stream.
    const QByteArray bytes = message.toUtf8();
    // A message longer than the buffer goes through it in pieces.
    for (qint64 offset = 0; offset < bytes.size(); offset += BufferSize) {
        const qint64 n = qMin<qint64>(bytes.size() - offset, BufferSize);
        std::memcpy(tempBuffer, bytes.constData() + offset, size_t(n));
        if (!writeBuffer(n))
            return;
    }
}

// Writes the first n bytes of tempBuffer, going on after a partial write from where it stopped.
// Failures are counted over the whole piece, not in a row; the third returns false and the caller
// drops the rest of the message, though earlier bytes stay sent.
bool LocalSocketIpcClient::writeBuffer(qint64 n)
{
    qint64 written = 0;
    int failures = 0;
    while (written < n) {
        const qint64 r = m_socket->write(tempBuffer + written, n - written);
        if (r > 0) {
            if (!m_socket->flush())
                ERR_LOG << "flush fail !!";
            written += r;
        } else {
            ERR_LOG << "write fail !!";
            if (++failures >= MaxWriteAttempts)
                return false;
        }
    }
    return true;
}

void LocalSocketIpcClient::socket_connected()
{
    DBG_LOG << "socket_connected";
    m_state = 0;
    Q_EMIT connected();
}

void LocalSocketIpcClient::socket_disconnected()
{
    DBG_LOG << "socket_disconnected";
    // A failed attempt was never announced by connected(), so it must not emit disconnected()
    // either. m_state is reset before the signal, so a handler already sees isConnected() as
    // false.
    const bool wasUp = m_state == 0;
    m_state = -1;
    if (wasUp)
        Q_EMIT disconnected();
}

void LocalSocketIpcClient::socket_readReady()
{
    Q_EMIT messageReceived(localSocketText(m_socket->readAll()));
}

void LocalSocketIpcClient::socket_error(QLocalSocket::LocalSocketError err)
{
    ERR_LOG << "socket_error" << int(err);
}
