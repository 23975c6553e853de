#pragma once

// Vellum's end of the item-list socket. Unlike the application's card
// sockets, a connection here is long-lived: the display-list client connects
// once and keeps writing requests. One connection is served at a time, the
// newest: it is read and gets the replies. When it closes, the newest
// connection still open is served again, so a program that opens the socket
// and closes it never leaves the display-list client unread and unanswered.
//
// The socket is created for its owner only and a peer must run as the same
// user or as root. A new connection is taken at once and read whenever its
// bytes arrive: waiting for them would stop the 80 ms tick, and with it the
// touch replies, for as long as a client stays silent.

#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

namespace vellum
{

class LocalSocketIpcServer : public QObject
{
    Q_OBJECT
public:
    // `path` is the terminal's own ("/tmp/vellum.uds"); it is taken below the
    // platform root.
    LocalSocketIpcServer(QString path, QObject* parent = nullptr);
    ~LocalSocketIpcServer() override;

    // Writes the UTF-8 bytes of `text` to the current connection: the result
    // of the last write, or -1 without a connection or when a write fails.
    int socket_send(const QString& text);

    // Drops the connection served now (it sent what is refused); the newest
    // connection still open is served instead.
    void dropCurrent();

Q_SIGNALS:
    void messageReceived(QString);
    // The connection served has closed or was dropped: what it left
    // unfinished will never be completed.
    void currentClosed();

public Q_SLOTS:
    void socket_new_connection();
    void socket_receive();
    void socket_delete();

private:
    // Makes `conn` the connection that is read and answered.
    void serve(QLocalSocket* conn);

    QLocalServer* m_server;
    QPointer<QLocalSocket> m_current;
    // Every connection accepted and still open, oldest first.
    QList<QPointer<QLocalSocket>> m_open;
};

} // namespace vellum
