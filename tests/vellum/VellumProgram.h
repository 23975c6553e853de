#pragma once

// The Vellum program end to end: the real process in a fresh temporary root,
// a client on its socket, its frame-buffer file and the touch panel stand-in.

#include "TestRoot.h"
#include "TouchkitPanel.h"

#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <vector>

// Vellum's answer once a request has been drawn.
extern const QString kVellumReady;

// A client of the item-list socket that keeps everything it receives.
class VellumClient
{
public:
    bool connectTo(const QString& path);
    void send(const QByteArray& request);
    // Waits until `text` has arrived since the last call that found something.
    bool expect(const QString& text, int timeoutMs = 3000);
    // What arrives within `ms`, and was not taken yet.
    QString rest(int ms);
    void close() { m_socket.disconnectFromServer(); }

private:
    QLocalSocket m_socket;
    QString m_received;
};

// Vellum as the platform starts it, in a fresh root, reading the panel.
class VellumProgram
{
public:
    // `startXml` replaces the installed start-up screen; empty: none at all.
    explicit VellumProgram(const QByteArray& startXml = QByteArray());
    ~VellumProgram();

    void start();
    bool running() { return !m_process.waitForFinished(100); }

    TestRoot& root() { return m_root; }
    TouchkitPanel& panel() { return m_panel; }
    QProcess& process() { return m_process; }
    QString socketPath() const { return m_root.path(QStringLiteral("/tmp/vellum.uds")); }

    // The server listens from its first tick on.
    bool connect(VellumClient& client);

    // A finger resting on (x, y) for `ms`, as the panel reports it.
    void hold(int x, int y, int ms);
    void tap(int x, int y) { hold(x, y, 30); }

    // The frame-buffer file: 565 pixels, rows top first.
    std::vector<uint16_t> frame() const;

private:
    TestRoot m_root;
    TouchkitPanel m_panel;
    QProcess m_process;
};
