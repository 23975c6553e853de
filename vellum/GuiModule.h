#pragma once

// Vellum's request server: owns the item-list socket, assembles and executes
// the requests that arrive on it (and the start-up request file), and sends
// the replies: "ready" after every presentation, and the press and long-press
// events of the touch areas. The server socket, its path, the instance and the
// text continuation cursor are VellumState's. Main thread only.

#include "DisplayBackend.h"
#include "DisplayList.h"
#include "GuiRecords.h"
#include "RequestReader.h"
#include "gui_event.h"
#include "transport/LocalSocketIpcServer.h"

#include <QObject>
#include <QString>
#include <memory>

class GuiModule : public QObject
{
    Q_OBJECT
public:
    using MyColor = GuiRecords::MyColor;
    using BackStyle = GuiRecords::BackStyle;
    using FontStyle = GuiRecords::FontStyle;
    using LabelItemList = GuiRecords::LabelItemList;

    // Stores `path` for the server (VellumState::socketPath, on every call)
    // and creates the instance on the first call, drawing through the OpenVG
    // surface.
    static GuiModule* getInstance(const QString& path);

    // Creates the socket server on VellumState::socketPath, prepares the
    // backend (the OpenVG surface's image and font set-up when none is given)
    // and executes "./start.xml". When a server exists already, nothing more.
    explicit GuiModule(QObject* parent = nullptr, DisplayBackend* backend = nullptr);
    // The process keeps its instance; tests end theirs, which frees the
    // socket server for the next.
    ~GuiModule() override;

    // -1 without a server socket, else the result of its send.
    static int sendMessage(const QString& text);
    void sendReady();

public Q_SLOTS:
    void messageReceived(QString text);

private:
    std::unique_ptr<DisplayBackend> m_ownBackend;
    std::unique_ptr<DisplayList> m_list;
    std::unique_ptr<RequestReader> m_reader;
};
