#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

// Server end of a local stream socket that takes exactly one message per
// connection: the card services connect once per card read and write the
// message in one piece. messageReceived handlers run inside the slot that
// reads the message.
//
// The card sockets are the terminal's identification input, so the socket is
// created for its owner only, a peer must run as the same user or as root,
// and the wait for a peer's first bytes is bounded in total: a silent peer
// must not hold the main thread until the freeze watchdog ends the
// application. The path is the terminal's own ("/tmp/iccard.uds"); it is
// taken below the platform root.
class LocalSocketIpcServer : public QObject
{
    Q_OBJECT
public:
    // Bytes a connection must bring before its message is read.
    static constexpr int MessageMinBytes = 4;
    // Longest wait for them, in all, per connection: 3 s on the terminal;
    // tests shorten it for every server of the process.
    static constexpr int DefaultFirstBytesWaitMs = 3000;
    static void setFirstBytesWaitMs(int ms);
    static int firstBytesWaitMs();

    LocalSocketIpcServer(QString servername, QObject* parent = nullptr);
    ~LocalSocketIpcServer() override;

    // Stops every server of the process and removes its socket file: the
    // servers belong to singletons that live until the process ends, and a
    // program leaving on a stop request must not leave its sockets behind.
    static void closeAll();

Q_SIGNALS:
    void messageReceived(QString);

public Q_SLOTS:
    void socket_new_connection();
    void socket_receive();
    void socket_delete();

private:
    QLocalServer* m_server;
    QPointer<QLocalSocket> m_current;
};
