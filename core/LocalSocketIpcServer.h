#pragma once

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTimer;

// Server end of a local stream socket that takes exactly one message per
// connection: the card services connect once per card read, write the
// message and close. messageReceived handlers run inside the slot that
// completes the message, one message at a time.
//
// The card sockets are the terminal's identification input, so the socket is
// created for its owner only and a peer must run as the same user or as root.
// No connection is ever waited for: each is read whenever its bytes arrive,
// and its message is handed on as soon as it is a whole XML document, when the
// peer closes, or when messageWaitMs() have passed since it connected. Peers
// that connect and stay silent therefore never hold the main thread, nor a
// card that comes after them. The path is the terminal's own
// ("/tmp/iccard.uds"); it is taken below the platform root.
class LocalSocketIpcServer : public QObject
{
    Q_OBJECT
public:
    // Bytes a connection must bring for its message to be read at all.
    static constexpr int MessageMinBytes = 4;
    // Longest a connection may take to bring its message, from its connect:
    // 3 s on the terminal; tests shorten it for every server of the process.
    static constexpr int DefaultMessageWaitMs = 3000;
    static void setMessageWaitMs(int ms);
    static int messageWaitMs();
    // Connections waiting for their message at once; a further one ends the
    // one that has waited longest.
    static constexpr int MaxWaitingConnections = 64;

    LocalSocketIpcServer(QString servername, QObject* parent = nullptr);
    ~LocalSocketIpcServer() override;

    // Stops every server of the process and removes its socket file: the
    // servers belong to singletons that live until the process ends, and a
    // program leaving on a stop request must not leave its sockets behind.
    static void closeAll();

    // Connections accepted whose message has not come yet.
    int waitingConnections() const { return m_waiting.size(); }

Q_SIGNALS:
    void messageReceived(QString);

public Q_SLOTS:
    void socket_new_connection();
    void socket_receive();
    void socket_delete();

private Q_SLOTS:
    void expireWaiting();

private:
    struct Waiting {
        QPointer<QLocalSocket> conn;
        QByteArray bytes;
        qint64 deadline = 0; // monotonic milliseconds
    };

    int indexOf(const QLocalSocket* conn) const;
    // Takes what the connection has brought; hands the message on once it
    // is whole.
    void readFrom(QLocalSocket* conn);
    // Ends the waiting connection at `index`: its message, when it brought
    // one, goes on; the connection is closed.
    void finish(int index, bool peerClosed);
    void deliver(const QByteArray& bytes);
    void armExpiry();
    static bool isWhole(const QByteArray& bytes);

    QLocalServer* m_server;
    QList<Waiting> m_waiting;
    QTimer* m_expiry;
    // Messages complete but not handed on yet: a handler that runs an event
    // loop never sees a second message in the middle of the first.
    QStringList m_ready;
    bool m_delivering = false;
};
