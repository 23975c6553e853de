#pragma once

// The contactless card module's socket in a test's root: the process-wide
// module opened its server once, in whatever root was current then, so each
// test opens it anew in its own root; a card is one connection carrying one
// message, as the reader service sends it.

#include "CardMessage.h"
#include "HxRoot.h"
#include "ICCardModule.h"
#include "LocalSocketIpcServer.h"

#include <QLocalSocket>
#include <QString>
#include <QTest>

class CardModuleTestAccess
{
public:
    static void reopenIcServer()
    {
        ICCardModule* module = ICCardModule::getInstance();
        delete ICCardModule::serverSocket;
        ICCardModule::serverSocket
            = new LocalSocketIpcServer(QString::fromLatin1(CardMessage::IcSocketPath), module);
        QObject::connect(ICCardModule::serverSocket, &LocalSocketIpcServer::messageReceived, module,
            &ICCardModule::messageReceived);
    }
    static void closeIcServer()
    {
        delete ICCardModule::serverSocket;
        ICCardModule::serverSocket = nullptr;
    }
};

// One card message through the socket; true once it was written.
inline bool presentIcCard(const QString& type, int len, const QString& hexId)
{
    const std::string m
        = CardMessage::writeIcCard(1, 0x0102, type.toStdString(), len, hexId.toStdString());
    QLocalSocket socket;
    socket.connectToServer(hxPath(QString::fromLatin1(CardMessage::IcSocketPath)));
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(QByteArray::fromStdString(m));
    const bool ok = socket.waitForBytesWritten(3000);
    socket.disconnectFromServer();
    return ok;
}
