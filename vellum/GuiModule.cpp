#include "GuiModule.h"

#include "HxRoot.h"

#include "OvgBackend.h"
#include "SrvLog.h"

#include <QFile>

#include <cstdio>
#include <cstring>

vellum::LocalSocketIpcServer* GuiModule::serverSocket = nullptr;
QString GuiModule::socketPath;
float GuiModule::offsetx = 0;
float GuiModule::offsety = 0;

namespace
{

GuiModule* instance = nullptr;

} // namespace

GuiModule* GuiModule::getInstance(const QString& path)
{
    socketPath = path;
    if (!instance)
        instance = new GuiModule();
    return instance;
}

GuiModule::GuiModule(QObject* parent, DisplayBackend* backend)
    : QObject(parent)
{
    if (serverSocket)
        return;
    if (!instance)
        instance = this;
    serverSocket = new vellum::LocalSocketIpcServer(socketPath, this);

    if (!backend) {
        m_ownBackend = std::make_unique<OvgBackend>();
        backend = m_ownBackend.get();
    }
    m_list = std::make_unique<DisplayList>(*backend, &GuiModule::sendMessage, &offsetx, &offsety);
    m_reader = std::make_unique<RequestReader>(*m_list);
    connect(serverSocket, &vellum::LocalSocketIpcServer::messageReceived, this,
        &GuiModule::messageReceived);

    backend->prepare();

    // The start-up screen; its ready replies find no client yet.
    QFile startup(hxPath(QStringLiteral("./start.xml")));
    if (!startup.open(QIODevice::ReadOnly | QIODevice::Text)) {
        SRV_ERR_LOG << "XML open failed";
        return;
    }
    messageReceived(QString::fromUtf8(startup.readAll()));
}

GuiModule::~GuiModule()
{
    if (m_list) {
        delete serverSocket;
        serverSocket = nullptr;
    }
    if (instance == this)
        instance = nullptr;
}

int GuiModule::sendMessage(const QString& text)
{
    if (!serverSocket)
        return -1;
    return serverSocket->socket_send(text);
}

void GuiModule::sendReady()
{
    if (m_list)
        m_list->sendReady();
}

void GuiModule::messageReceived(QString text)
{
    if (m_reader)
        m_reader->messageReceived(text);
}

void gui_prop_func(const gui_prop_s* area, GUI_EV_t event)
{
    // The area's name stays off standard output: keypad keys would spell out
    // what is typed on them, passwords included.
    std::printf("%s : ev=%d\n", "gui_prop_func", int(event));
    if (event == GUI_EV_FOCUS_OFF || event == GUI_EV_FOCUS_OUT) {
        gui_proc_atari_set();
        return;
    }
    const QString name = QString::fromUtf8(area->name, int(strnlen(area->name, sizeof area->name)));
    GuiModule::sendMessage(QStringLiteral("<gui><id>") + name + QStringLiteral("</id><event>")
        + QString::number(int(event)) + QStringLiteral("</event></gui>"));
}
