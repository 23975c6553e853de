#pragma once

#include "TestRoot.h"
#include "TouchkitPanel.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdint>
#include <vector>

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
    bool running();

    TestRoot& root() { return m_root; }
    TouchkitPanel& panel() { return m_panel; }
    QProcess& process() { return m_process; }
    QString socketPath() const { return m_root.path(QStringLiteral("/tmp/vellum.uds")); }

    // True once the server listens (from its first tick on), within `ms`.
    bool waitForSocket(int ms = 5000) const;

    // Connects any client with connectTo(path) to the server.
    template <class Client> bool connect(Client& client)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (QFileInfo::exists(socketPath()) && client.connectTo(socketPath()))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // A finger resting on (x, y) for `ms`, then lifted, as the panel reports it.
    void hold(int x, int y, int ms);
    void tap(int x, int y) { hold(x, y, 30); }

    // The frame-buffer file: 800 x 480 565 pixels, rows top first.
    std::vector<uint16_t> frame() const;

private:
    TestRoot m_root;
    TouchkitPanel m_panel;
    QProcess m_process;
};

// One pixel of a frame, (x, y) from the top left.
inline uint16_t frameAt(const std::vector<uint16_t>& frame, int x, int y)
{
    return frame.at(size_t(y) * 800 + size_t(x));
}
