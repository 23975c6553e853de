#include "HxRoot.h"
#include "LocalSocketIpcClient.h"
#include "LocalSocketIpcServer.h"
#include "LogCapture.h"
#include "TestRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Long enough never to cut a healthy exchange short; only a broken one waits it out.
constexpr int kPatienceMs = 10000;

const QString kVellumPath = QStringLiteral("/tmp/vellum.uds");
const QString kCardPath = QStringLiteral("/tmp/iccard.uds");

// The peer the client talks to: a plain listening socket that records what
// arrives on its current connection.
class TestPeerServer
{
public:
    bool listen()
    {
        QLocalServer::removeServer(hxPath(kVellumPath));
        return server.listen(hxPath(kVellumPath));
    }
    // Waits for the next connection and makes it the current one.
    bool accept()
    {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(kPatienceMs))
            return false;
        conn = server.nextPendingConnection();
        return conn != nullptr;
    }
    QByteArray readExactly(int n)
    {
        // The event loop runs meanwhile: the client writes what its socket
        // could not take at once from there.
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += conn->readAll();
                return got.size() >= n;
            },
            kPatienceMs);
        return got;
    }
    // Everything up to and including `end`, which the test sends last: the
    // client writes in order, so whatever else it sent is in front of it.
    QByteArray readUntil(const QByteArray& end)
    {
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += conn->readAll();
                return got.endsWith(end);
            },
            kPatienceMs);
        return got;
    }

    QLocalServer server;
    QLocalSocket* conn = nullptr;
};

// Lets the client's own connection attempt finish on its side: until then
// it would drop what it is given to send.
bool clientConnected(const LocalSocketIpcClient& client)
{
    return QTest::qWaitFor([&] { return client.isConnected(); }, kPatienceMs);
}

// The end of a test's sending, after which nothing else may come.
const QByteArray kEnd("|end");

TEST(LocalSocketIpcClient, SendsEachMessageWholeAsItsUtf8Bytes)
{
    const struct Case {
        const char* name;
        QString message;
    } cases[] = {
        {"xml", QStringLiteral("<flash><item id=\"1\"/></flash>")},
        {"japanese", QStringLiteral("打刻しました「出勤」")},
        {"exactly the buffer", QString(LocalSocketIpcClient::BufferSize, QLatin1Char('x'))},
        {"more than two buffers",
            QString(2 * LocalSocketIpcClient::BufferSize + 7, QLatin1Char('y'))
                + QStringLiteral("終")},
    };
    TestRoot root;
    TestPeerServer peer;
    ASSERT_TRUE(peer.listen());
    LocalSocketIpcClient client(kVellumPath);
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(clientConnected(client));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = c.message.toUtf8();
        client.send_MessageToServer(c.message);
        EXPECT_EQ(peer.readExactly(expected.size()), expected);
    }
}

TEST(LocalSocketIpcClient, SendWithoutAPeerIsDroppedAndStartsAConnectionAttempt)
{
    TestRoot root;
    LogCapture log;
    LocalSocketIpcClient client(kVellumPath); // nothing listens yet
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return log.syslogContains(QStringLiteral("socket_error")); }, kPatienceMs));

    TestPeerServer peer;
    ASSERT_TRUE(peer.listen());
    client.send_MessageToServer(QStringLiteral("lost"));
    // The dropped send itself made the client connect.
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(clientConnected(client));
    client.send_MessageToServer(QStringLiteral("kept"));
    client.send_MessageToServer(QString::fromLatin1(kEnd));
    EXPECT_EQ(peer.readUntil(kEnd), QByteArray("kept") + kEnd);
}

TEST(LocalSocketIpcClient, AfterThePeerRestartsTheFirstSendReconnectsAndIsDropped)
{
    TestRoot root;
    auto peer = std::make_unique<TestPeerServer>();
    ASSERT_TRUE(peer->listen());
    LocalSocketIpcClient client(kVellumPath);
    ASSERT_TRUE(peer->accept());
    ASSERT_TRUE(clientConnected(client));

    LogCapture log;
    peer.reset(); // the GUI server goes away
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.stderrLines().join('\n').contains("socket_disconnected"); }, kPatienceMs));

    peer = std::make_unique<TestPeerServer>();
    ASSERT_TRUE(peer->listen());
    client.send_MessageToServer(QStringLiteral("dropped"));
    ASSERT_TRUE(peer->accept());
    ASSERT_TRUE(clientConnected(client));
    client.send_MessageToServer(QStringLiteral("after"));
    client.send_MessageToServer(QString::fromLatin1(kEnd));
    EXPECT_EQ(peer->readUntil(kEnd), QByteArray("after") + kEnd);
}

TEST(LocalSocketIpcClient, DeliversIncomingBytesAsTextUpToTheFirstNul)
{
    const struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", QByteArray("ready"), QStringLiteral("ready")},
        {"nul inside", QByteArray("abc\0def", 7), QStringLiteral("abc")},
        {"utf8", QStringLiteral("タッチ").toUtf8(), QStringLiteral("タッチ")},
    };
    TestRoot root;
    TestPeerServer peer;
    ASSERT_TRUE(peer.listen());
    LocalSocketIpcClient client(kVellumPath);
    ASSERT_TRUE(peer.accept());
    ASSERT_TRUE(clientConnected(client));
    QSignalSpy spy(&client, &LocalSocketIpcClient::messageReceived);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spy.clear();
        peer.conn->write(c.bytes);
        peer.conn->flush();
        ASSERT_TRUE(spy.wait(kPatienceMs));
        EXPECT_EQ(spy.first().first().toString(), c.text);
    }
}

// A peer of the card sockets: connects, writes its bytes in one piece and
// stays connected until the test lets it go.
std::unique_ptr<QLocalSocket> cardPeer(const QByteArray& bytes)
{
    auto s = std::make_unique<QLocalSocket>();
    s->connectToServer(hxPath(kCardPath));
    if (!s->waitForConnected(kPatienceMs))
        return nullptr;
    if (!bytes.isEmpty()) {
        s->write(bytes);
        s->waitForBytesWritten(kPatienceMs);
    }
    return s;
}

TEST(LocalSocketIpcServer, EachConnectionDeliversItsOneMessageInOrder)
{
    TestRoot root;
    LocalSocketIpcServer server(kCardPath);
    QSignalSpy spy(&server, &LocalSocketIpcServer::messageReceived);
    auto first = cardPeer("<iccard><type>1</type></iccard>");
    auto second = cardPeer(QByteArray("<magcard>\0junk", 14));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, kPatienceMs));
    EXPECT_EQ(spy.at(0).first().toString(), QStringLiteral("<iccard><type>1</type></iccard>"));
    EXPECT_EQ(spy.at(1).first().toString(), QStringLiteral("<magcard>"));
    // Each connection is closed once its message is delivered.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return first->state() == QLocalSocket::UnconnectedState
                && second->state() == QLocalSocket::UnconnectedState;
        },
        kPatienceMs));
}

TEST(LocalSocketIpcServer, BytesAfterTheMessageMakeNoSecondMessage)
{
    TestRoot root;
    LocalSocketIpcServer server(kCardPath);
    QSignalSpy spy(&server, &LocalSocketIpcServer::messageReceived);
    auto peer = cardPeer("<ic");
    ASSERT_TRUE(peer);
    peer->write("card>");
    peer->flush();
    ASSERT_TRUE(spy.wait(kPatienceMs));
    peer->write("<iccard>late</iccard>");
    peer->flush();
    // The late bytes were written before the next peer connects: its message
    // is the next one, and the first connection has been let go.
    auto next = cardPeer("<iccard>next</iccard>");
    ASSERT_TRUE(next);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return spy.count() >= 2 && peer->state() == QLocalSocket::UnconnectedState; },
        kPatienceMs));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).first().toString().startsWith(QStringLiteral("<ic")));
    EXPECT_EQ(spy.at(1).first().toString(), QStringLiteral("<iccard>next</iccard>"));
}

TEST(LocalSocketIpcServer, PeerWithoutAMessageIsDroppedAndTheNextOneIsServed)
{
    const struct Case {
        const char* name;
        QByteArray bytes;
        bool closeEarly;
    } cases[] = {
        {"silent and connected", QByteArray(), false},
        {"three bytes then gone", QByteArray("<ic"), true},
        {"gone without a byte", QByteArray(), true},
    };
    // The silent peer is given 3 s on the terminal. The peers here have
    // written their bytes before the server (in this thread) takes them, so
    // a short wait cuts no message short.
    struct ShortWait {
        ShortWait() { LocalSocketIpcServer::setMessageWaitMs(200); }
        ~ShortWait()
        {
            LocalSocketIpcServer::setMessageWaitMs(
                LocalSocketIpcServer::DefaultMessageWaitMs);
        }
    } shortWait;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        LogCapture log;
        LocalSocketIpcServer server(kCardPath);
        QSignalSpy spy(&server, &LocalSocketIpcServer::messageReceived);
        auto bad = cardPeer(c.bytes);
        ASSERT_TRUE(bad);
        if (c.closeEarly)
            bad->disconnectFromServer();
        auto good = cardPeer("<iccard>ok</iccard>");
        ASSERT_TRUE(good);
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 1; }, kPatienceMs));
        // One more peer after the good one: once its message is in, anything
        // the bad peer could have brought has come before it.
        auto last = cardPeer("<iccard>last</iccard>");
        ASSERT_TRUE(last);
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, kPatienceMs));
        ASSERT_EQ(spy.count(), 2);
        EXPECT_EQ(spy.at(0).first().toString(), QStringLiteral("<iccard>ok</iccard>"));
        EXPECT_EQ(spy.at(1).first().toString(), QStringLiteral("<iccard>last</iccard>"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return log.syslogContains(QStringLiteral("no message")); }, kPatienceMs));
    }
}

// A socket file as a run that was killed leaves it: bound, never unlinked,
// nobody listening.
bool leaveStaleSocket(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok && QFileInfo::exists(path);
}

TEST(LocalSocketIpcServer, StaleSocketFileDoesNotStopListening)
{
    TestRoot root;
    ASSERT_TRUE(leaveStaleSocket(hxPath(kCardPath)));
    LogCapture log;
    LocalSocketIpcServer server(kCardPath);
    EXPECT_FALSE(log.syslogContains(QStringLiteral("Not able to start the Server")));
    QSignalSpy spy(&server, &LocalSocketIpcServer::messageReceived);
    auto peer = cardPeer("<iccard/>");
    ASSERT_TRUE(peer);
    ASSERT_TRUE(spy.wait(kPatienceMs));
    EXPECT_EQ(spy.first().first().toString(), QStringLiteral("<iccard/>"));
}

TEST(LocalSocketIpcServer, LiveServerKeepsItsSocketFromASecondOne)
{
    TestRoot root;
    LocalSocketIpcServer first(kCardPath);
    QSignalSpy spy(&first, &LocalSocketIpcServer::messageReceived);
    LogCapture log;
    {
        LocalSocketIpcServer second(kCardPath);
        EXPECT_TRUE(log.syslogContains(QStringLiteral("Not able to start the Server")));
    }
    auto peer = cardPeer("<iccard/>");
    ASSERT_TRUE(peer);
    ASSERT_TRUE(spy.wait(kPatienceMs));
}

TEST(LocalSocketIpcServer, SocketIsCreatedForItsOwnerOnly)
{
    TestRoot root;
    LocalSocketIpcServer server(kCardPath);
    struct stat st;
    ASSERT_EQ(lstat(QFile::encodeName(hxPath(kCardPath)).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(st.st_uid, geteuid());
}

// Connects from a child process running as the given user and writes one
// message; the parent serves it meanwhile. Returns the child's exit status.
pid_t connectAsUser(uid_t uid, const QByteArray& path, const QByteArray& message)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0))
        _exit(2);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        _exit(3);
    if (write(fd, message.constData(), size_t(message.size())) != message.size())
        _exit(4);
    _exit(0);
}

TEST(LocalSocketIpcServer, AcceptsOnlyPeersOfItsOwnUserOrRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    const struct Case {
        const char* name;
        uid_t uid;
        bool delivered;
    } cases[] = {
        {"root", 0, true},
        {"nobody", 65534, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root;
        LogCapture log;
        LocalSocketIpcServer server(kCardPath);
        // Open the way to the socket, so only the peer check stands between
        // the other user and the server.
        const QString path = hxPath(kCardPath);
        for (const QString& p : {root.root(), root.path("/tmp"), path})
            chmod(QFile::encodeName(p).constData(), 0777);
        QSignalSpy spy(&server, &LocalSocketIpcServer::messageReceived);
        const pid_t child = connectAsUser(c.uid, QFile::encodeName(path), "<iccard>x</iccard>");
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        if (c.delivered) {
            ASSERT_TRUE(spy.wait(kPatienceMs));
            EXPECT_EQ(spy.first().first().toString(), QStringLiteral("<iccard>x</iccard>"));
        } else {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return log.syslogContains(QStringLiteral("peer refused")); }, kPatienceMs));
            EXPECT_EQ(spy.count(), 0);
        }
    }
}

} // namespace
