#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QString>

// Client end of a local stream socket: sends text messages and reports what
// the peer sends back, as it comes (one reply may arrive in two signals, two
// replies in one). The screen client talks to the GUI server through it.
//
// The path is the terminal's own ("/tmp/vellum.uds"); it is taken below the
// platform root. A message sent while not connected is dropped and starts a
// new connection attempt: the screen is redrawn in full at the next update,
// so queueing a stale one would only delay it.
class LocalSocketIpcClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int BufferSize = 131072;
    // Writes that accept nothing are retried this often before the rest of
    // the message is given up.
    static constexpr int MaxWriteAttempts = 3;

    LocalSocketIpcClient(QString remoteServername, QObject* parent = nullptr);
    ~LocalSocketIpcClient() override;

    bool isConnected() const { return m_state == 0; }
    // The socket's path, below the platform root.
    QString serverName() const { return m_serverName; }
    // Starts a connection attempt unless one is up or under way.
    void startConnecting();

Q_SIGNALS:
    void messageReceived(QString message);
    // The connection is up: a sender that held messages back may send them now.
    void connected();
    // The connection that was up has ended (the peer closed it or went away).
    void disconnected();

public Q_SLOTS:
    void send_MessageToServer(QString message);
    void socket_connected();
    void socket_disconnected();
    void socket_readReady();
    void socket_error(QLocalSocket::LocalSocketError err);

private:
    bool writeBuffer(qint64 n);

    QLocalSocket* m_socket;
    int m_state; // -1 not connected, 0 connected
    QString m_serverName;

    // Every outgoing message is copied here before it is written; only the
    // main thread sends, so it needs no lock.
    static char tempBuffer[BufferSize];
};
