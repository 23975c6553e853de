/*
 * Ties the request server together: text from the socket goes to the request reader, which drives
 * the display list, and replies and touch events go back through sendMessage. The socket server
 * and the text cursor are kept in VellumState, so the static functions and the touch callback
 * reach them without an instance.
 */
#include "GuiModule.h"

#include "HxRoot.h"

#include "OvgBackend.h"
#include "SrvLog.h"
#include "VellumState.h"

#include <QFile>

#include <cstdio>
#include <cstring>

GuiModule* GuiModule::getInstance(const QString& path)
{
    VellumState& s = vellumState();
    // The path must be set before the constructor reads it. A later call stores a new path but
    // does not move a server that already exists.
    s.socketPath = path;
    if (!s.guiModule)
        s.guiModule = new GuiModule();
    return s.guiModule;
}

GuiModule::GuiModule(QObject* parent, DisplayBackend* backend)
    : QObject(parent)
{
    VellumState& s = vellumState();
    // With a server already running, this instance stays without list and reader; the other
    // methods test for that.
    if (s.serverSocket)
        return;
    if (!s.guiModule)
        s.guiModule = this;
    s.serverSocket = new vellum::LocalSocketIpcServer(s.socketPath, this);

    if (!backend) {
        m_ownBackend = std::make_unique<OvgBackend>();
        backend = m_ownBackend.get();
    }
    m_list
        = std::make_unique<DisplayList>(*backend, &GuiModule::sendMessage, &s.offsetx, &s.offsety);
    m_reader = std::make_unique<RequestReader>(*m_list);
    connect(s.serverSocket, &vellum::LocalSocketIpcServer::messageReceived, this,
        &GuiModule::messageReceived);
    // A half-received request is discarded when its client goes, or the next client's text would
    // be read as its continuation.
    connect(s.serverSocket, &vellum::LocalSocketIpcServer::currentClosed, this,
        [this] { m_reader->reset(); });

    backend->prepare();

    // The start-up screen; its ready replies find no client yet.
    QFile startup(hxPath(QStringLiteral("./start.xml")));
    if (!startup.open(QIODevice::ReadOnly | QIODevice::Text)) {
        SRV_ERR_LOG << "XML open failed";
        return;
    }
    // The start-up file takes the same path as a client's request, so it needs the list, the
    // reader and a prepared backend.
    messageReceived(QString::fromUtf8(startup.readAll()));
}

GuiModule::~GuiModule()
{
    VellumState& s = vellumState();
    // A list exists only in the instance that created the server, so another instance leaves the
    // server alone. Deleting it here, ahead of the members, keeps its signals from reaching a
    // reader already destroyed.
    if (m_list) {
        delete s.serverSocket;
        s.serverSocket = nullptr;
    }
    if (s.guiModule == this)
        s.guiModule = nullptr;
}

int GuiModule::sendMessage(const QString& text)
{
    vellum::LocalSocketIpcServer* server = vellumState().serverSocket;
    if (!server)
        return -1;
    return server->socket_send(text);
}

void GuiModule::sendReady()
{
    if (m_list)
        m_list->sendReady();
}

void GuiModule::messageReceived(QString text)
{
    // Without a reader the text is dropped silently; a false result means the reader refused it.
    if (!m_reader || m_reader->messageReceived(text))
        return;
    SRV_ERR_LOG << "request over" << RequestReader::MaxHeldChars << "characters refused";
    // The client of a refused request is dropped with it: what it sends next
    // would only continue what was refused.
    if (vellum::LocalSocketIpcServer* server = vellumState().serverSocket)
        server->dropCurrent();
}

void gui_prop_func(const gui_prop_s* area, GUI_EV_t event)
{
    // The area's name stays off standard output: keypad keys would spell out
    // what is typed on them, passwords included.
    std::printf("%s : ev=%d\n", "gui_prop_func", int(event));
    // The end of a touch is handled here and not reported to the client.
    if (event == GUI_EV_FOCUS_OFF || event == GUI_EV_FOCUS_OUT) {
        gui_proc_atari_set();
        return;
    }
    // The length is bounded by the field, so a name without a closing zero is not read past its
    // end.
    const QString name = QString::fromUtf8(area->name, int(strnlen(area->name, sizeof area->name)));
    GuiModule::sendMessage(QStringLiteral("<gui><id>") + name + QStringLiteral("</id><event>")
        + QString::number(int(event)) + QStringLiteral("</event></gui>"));
}
