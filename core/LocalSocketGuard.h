#pragma once

#include <QString>
#include <sys/types.h>

class QLocalSocket;

// Checks shared by the application's and the GUI server's local-socket servers.
namespace LocalSocketGuard {

// A socket file that nobody listens on any more (left by an earlier run that
// ended without closing it) would make listening fail; it is removed. A path
// with a live listener, or with anything but a socket, is left alone. True
// when the path is free to listen on.
bool clearStaleSocket(const QString& path);

// Only a peer of our own user or root may talk to us. The peer's user id is
// written to peerUid when it can be read.
bool peerAllowed(QLocalSocket* conn, uid_t* peerUid);

}  // namespace LocalSocketGuard
