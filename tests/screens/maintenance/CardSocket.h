#pragma once

// The card modules' sockets in a test's root: the process-wide modules opened
// their servers once, in whatever root was current then, so each test opens
// them anew in its own root; a card is one connection carrying one message,
// as the reader services send it.

#include "CardMessage.h"
#include "HxRoot.h"
#include "ICCardModule.h"
#include "LocalSocketIpcServer.h"
#include "MagCardModule.h"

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
    static void reopenMagServer()
    {
        MagCardModule* module = MagCardModule::getInstance();
        delete MagCardModule::serverSocket;
        MagCardModule::serverSocket
            = new LocalSocketIpcServer(QString::fromLatin1(CardMessage::MagSocketPath), module);
        QObject::connect(MagCardModule::serverSocket, &LocalSocketIpcServer::messageReceived,
            module, &MagCardModule::messageReceived);
    }
    static void closeMagServer()
    {
        delete MagCardModule::serverSocket;
        MagCardModule::serverSocket = nullptr;
    }
};

inline bool sendCardMessage(const char* socketPath, const std::string& message)
{
    QLocalSocket socket;
    socket.connectToServer(hxPath(QString::fromLatin1(socketPath)));
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(QByteArray::fromStdString(message));
    const bool ok = socket.waitForBytesWritten(3000);
    socket.disconnectFromServer();
    return ok;
}

// One card message through the socket; true once it was written.
inline bool presentIcCard(const QString& type, int len, const QString& hexId)
{
    return sendCardMessage(CardMessage::IcSocketPath,
        CardMessage::writeIcCard(1, 0x0102, type.toStdString(), len, hexId.toStdString()));
}

// One good swipe of the track through the magnetic socket.
inline bool presentMagCard(const QString& track)
{
    return sendCardMessage(CardMessage::MagSocketPath,
        CardMessage::writeMagCard(CardMessage::MagResultGood, track.toStdString()));
}
