#pragma once

#include "GuiModule.h"
#include "QtPrinters.h"
#include "RecordingBackend.h"
#include "TestRoot.h"
#include "TouchFixture.h"

#include <QLocalSocket>
#include <QStringList>
#include <memory>
#include <vector>

// Vellum's request server in this process, on a fresh root, drawing on a
// recording screen, with clients connecting to its socket as the application
// would and touches fed through the event system.
class ProtocolServer
{
public:
    ProtocolServer();
    ~ProtocolServer();

    RecordingBackend& backend() { return m_backend; }

    // A new client becomes the newest connection.
    void connectClient();
    // The newest client still connected hangs up.
    void disconnectClient();
    // One write of the newest client still connected.
    void write(const QByteArray& bytes);
    // A finger on (x, y) for `holdMs`, then lifted; ticks as the 80 ms timer would.
    void touch(int x, int y, int holdMs = 80);

    // Everything each client has received, in the order of connection.
    QStringList replies() const { return m_replies; }
    // The active touch table in hit order: "id x,y wxh".
    static QStringList activeAreas();
    static QStringList pendingAreas();

private:
    QLocalSocket& newestConnected();
    // Lets the event loop deliver what is under way in both directions: until
    // the server has taken every connection and hang-up, and no byte is left
    // in flight or unread on either side of any connection.
    void settle();
    bool settled() const;

    TestRoot m_root;
    TouchFixture m_touch;
    RecordingBackend m_backend;
    std::unique_ptr<GuiModule> m_module;
    std::vector<std::unique_ptr<QLocalSocket>> m_clients;
    QStringList m_replies;
    int m_nowMs = 0;
};

inline QString readyReply()
{
    return QStringLiteral("<gui><status>ready</status></gui>");
}

inline QString touchReply(const QString& id, int event)
{
    return QStringLiteral("<gui><id>%1</id><event>%2</event></gui>").arg(id).arg(event);
}
