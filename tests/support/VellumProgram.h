#pragma once

#include "TestRoot.h"
#include "TouchkitPanel.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QTest>
#include <cstdint>
#include <vector>

// The reply Vellum sends when a drawing is on the glass.
const QString kVellumReady = QStringLiteral("<gui><status>ready</status></gui>");

// A bound on the waits for Vellum: each ends as soon as what it waits for
// has come, and on a loaded machine a start or an answer may take seconds.
constexpr int kVellumPatienceMs = 20000;

// A client of the item-list socket that keeps everything it receives.
class VellumClient
{
public:
    bool connectTo(const QString& path)
    {
        m_socket.connectToServer(path);
        return m_socket.waitForConnected(kVellumPatienceMs);
    }
    void send(const QByteArray& request)
    {
        m_socket.write(request);
        m_socket.flush();
    }
    // Waits until `text` has arrived since the last call that found something.
    bool expect(const QString& text, int timeoutMs = kVellumPatienceMs)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            const int at = m_received.indexOf(text);
            if (at >= 0) {
                m_received.remove(0, at + text.size());
                return true;
            }
            const qint64 left = timeoutMs - t.elapsed();
            if (left <= 0)
                return false;
            if (m_socket.waitForReadyRead(int(left)))
                m_received += QString::fromUtf8(m_socket.readAll());
        }
    }
    // True, and taken, when `text` has arrived since the last call that found
    // something; never waits.
    bool arrived(const QString& text)
    {
        if (m_socket.bytesAvailable() > 0 || m_socket.waitForReadyRead(0))
            m_received += QString::fromUtf8(m_socket.readAll());
        const int at = m_received.indexOf(text);
        if (at < 0)
            return false;
        m_received.remove(0, at + text.size());
        return true;
    }
    // What arrives within `ms`, and was not taken yet.
    QString rest(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (m_socket.waitForReadyRead(int(ms - t.elapsed())))
                m_received += QString::fromUtf8(m_socket.readAll());
        }
        return m_received;
    }
    void close() { m_socket.disconnectFromServer(); }

private:
    QLocalSocket m_socket;
    QString m_received;
};

// A process that can be started as the leader of a session of its own, as the
// run command starts its programs (setsid).
class SessionProcess : public QProcess
{
public:
    bool newSession = false;

protected:
    void setupChildProcess() override;
};

// Vellum as the platform starts it: the staged program in a fresh root, its
// working folder the application folder, reading a touch panel of its own.
// The root is also the test's (HX_ROOT and working folder), so clients in the
// test reach this server's socket.
class VellumProgram
{
public:
    // `startXml`: the start-up screen file; empty, none.
    explicit VellumProgram(const QByteArray& startXml = QByteArray());
    ~VellumProgram();
    VellumProgram(const VellumProgram&) = delete;
    VellumProgram& operator=(const VellumProgram&) = delete;

    void start();
    // Started as the leader of a new session without a controlling terminal.
    void startInOwnSession();
    bool running();

    TestRoot& root() { return m_root; }
    TouchkitPanel& panel() { return m_panel; }
    QProcess& process() { return m_process; }
    QString socketPath() const { return m_root.path(QStringLiteral("/tmp/vellum.uds")); }

    // True once the server listens (from its first tick on), within `ms`.
    bool waitForSocket(int ms = kVellumPatienceMs) const;

    // Connects any client with connectTo(path) to the server.
    template <class Client> bool connect(Client& client)
    {
        return QTest::qWaitFor(
            [&] { return QFileInfo::exists(socketPath()) && client.connectTo(socketPath()); },
            kVellumPatienceMs);
    }

    // A finger resting on (x, y) for `ms`, then lifted, as the panel reports it.
    void hold(int x, int y, int ms);
    void tap(int x, int y) { hold(x, y, 30); }

    // The frame-buffer file: 800 x 480 565 pixels, rows top first.
    std::vector<uint16_t> frame() const;

private:
    TestRoot m_root;
    TouchkitPanel m_panel;
    SessionProcess m_process;
};

// One pixel of a frame, (x, y) from the top left.
inline uint16_t frameAt(const std::vector<uint16_t>& frame, int x, int y)
{
    return frame.at(size_t(y) * 800 + size_t(x));
}
