/*
 * Runs the request server inside the test process and drives it through real local sockets and
 * simulated touches. connectClient, disconnectClient, write and touch all finish in settle, which
 * turns the event loop until settled finds nothing pending, so a test can compare results straight
 * after the call. Replies collect in one string per client, indexed by order of connection, while
 * the touch tables are read directly from the global Vellum state.
 */
#include "ProtocolServer.h"

#include "HxRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace
{

// The entries sit at the end of the array: with n in use they are slots kGuiPropMax - n up to
// kGuiPropMax - 1. Reading upwards gives hit order, and an n of zero gives an empty list.
QStringList areasOf(int table)
{
    QStringList out;
    const VellumState& s = vellumState();
    const int n = s.gui_prop_sheet1_num[table];
    for (int i = kGuiPropMax - n; i < kGuiPropMax; ++i) {
        const gui_prop_s& a = s.gui_prop_sheet1[table][i];
        out << QStringLiteral("%1 %2,%3 %4x%5")
                   .arg(QString::fromUtf8(a.name, int(strnlen(a.name, sizeof a.name))))
                   .arg(a.x)
                   .arg(a.y)
                   .arg(a.w)
                   .arg(a.h);
    }
    return out;
}

// Bytes the kernel holds for the socket that its owner has not read yet.
int unreadInKernel(const QLocalSocket& socket)
{
    int n = 0;
    if (socket.socketDescriptor() < 0 || ioctl(int(socket.socketDescriptor()), FIONREAD, &n) != 0)
        return 0;
    return n;
}

bool connected(const QLocalSocket& socket)
{
    return socket.state() == QLocalSocket::ConnectedState;
}

} // namespace

ProtocolServer::ProtocolServer()
{
    // Each test says itself what the start-up file holds.
    QFile::remove(hxPath(QStringLiteral("./start.xml")));
    vellumState().socketPath = QStringLiteral("/tmp/vellum.uds");
    m_module = std::make_unique<GuiModule>(nullptr, &m_backend);
    // Construction records calls of its own, such as prepare; dropping them leaves only what a
    // test's requests cause.
    m_backend.calls.clear();
}

ProtocolServer::~ProtocolServer()
{
    for (auto& c : m_clients)
        c->abort();
    m_clients.clear();
    m_module.reset();
    // The connections the server let go of.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool ProtocolServer::settled() const
{
    // The server reads a connection, executes what it completes and writes
    // the replies in one go, so a connection whose bytes are all read on both
    // sides has nothing left under way.
    int clients = 0;
    for (const auto& c : m_clients) {
        if (!connected(*c))
            continue;
        ++clients;
        if (c->bytesToWrite() > 0 || unreadInKernel(*c) > 0 || c->bytesAvailable() > 0)
            return false;
    }
    const vellum::LocalSocketIpcServer* server = vellumState().serverSocket;
    if (!server)
        return true;
    int accepted = 0;
    for (const QLocalSocket* s : server->findChildren<QLocalSocket*>()) {
        if (!connected(*s))
            continue;
        ++accepted;
        if (unreadInKernel(*s) > 0)
            return false;
    }
    // Unequal counts mean a connection not yet accepted or a hang-up the server has not noticed.
    return accepted == clients;
}

void ProtocolServer::settle()
{
    if (!QTest::qWaitFor([this] { return settled(); }, 5000))
        ADD_FAILURE() << "the request server did not settle";
}

void ProtocolServer::connectClient()
{
    auto client = std::make_unique<QLocalSocket>();
    const int index = int(m_clients.size());
    m_replies << QString();
    // The handler finds its client by index, so clients that hang up stay in m_clients, and the
    // new one is pushed before settle runs the event loop.
    QObject::connect(client.get(), &QLocalSocket::readyRead, [this, index] {
        m_replies[index] += QString::fromUtf8(m_clients[size_t(index)]->readAll());
    });
    client->connectToServer(m_root.path(vellumState().socketPath));
    client->waitForConnected(1000);
    m_clients.push_back(std::move(client));
    settle();
}

// Needs at least one earlier connectClient. When every client has hung up, the last one is
// returned although it is disconnected.
QLocalSocket& ProtocolServer::newestConnected()
{
    for (auto it = m_clients.rbegin(); it != m_clients.rend(); ++it)
        if ((*it)->state() == QLocalSocket::ConnectedState)
            return **it;
    return *m_clients.back();
}

void ProtocolServer::disconnectClient()
{
    newestConnected().disconnectFromServer();
    settle();
}

void ProtocolServer::write(const QByteArray& bytes)
{
    QLocalSocket& client = newestConnected();
    client.write(bytes);
    client.flush();
    settle();
}

// Example from time 0 with holdMs 3500: pressed at 0, reported again at 3500, lifted at 3580, and
// the next touch starts at 3660.
void ProtocolServer::touch(int x, int y, int holdMs)
{
    m_touch.sample(m_nowMs, x, y, true);
    settle();
    if (holdMs > 80) {
        // A resting finger still reports now and then.
        m_touch.sample(m_nowMs + holdMs, x, y, true);
        settle();
    }
    m_nowMs += holdMs + 80;
    m_touch.sample(m_nowMs, x, y, false);
    settle();
    m_nowMs += 80;
}

QStringList ProtocolServer::activeAreas()
{
    return areasOf(kGuiPropActive);
}

QStringList ProtocolServer::pendingAreas()
{
    return areasOf(kGuiPropPending);
}
