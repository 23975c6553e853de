#pragma once

#include "FakeFingerService.h"
#include "FingerModule.h"
#include "FvMessage.h"
#include "TestRoot.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

// The bounds of a template write, which tests shorten.
class FingerModuleTestAccess
{
public:
    static void setWriteBounds(FingerModule& m, int tries, int answerWaitMs)
    {
        m.writeTries = tries;
        m.answerWaitMs = answerWaitMs;
    }
};

namespace finger_test
{

// The queue text of a record, built byte by byte as the service reads it
// (little-endian integers after the type), independent of the shared helpers.
inline QByteArray text(int cmd, int stat, int res, int bank, int mem, const QByteArray& buf = {})
{
    QByteArray t(int(FvPayloadSize), '\0');
    int at = 0;
    for (int v : {cmd, stat, res, bank, mem}) {
        const quint32 u = quint32(v);
        for (int i = 0; i < 4; ++i)
            t[at++] = char((u >> (8 * i)) & 0xff);
    }
    t.replace(at, buf.size(), buf);
    return t;
}

// A reply record (type 2) with the given fields.
inline FvMessage replyOf(int cmd, int stat, int res, int bank, int mem, const QByteArray& buf = {})
{
    FvMessage m = fvMessage(FvTypeToApp, cmd);
    m.stat = stat;
    m.res = res;
    m.bank = bank;
    m.mem = mem;
    std::memcpy(m.buf, buf.constData(), std::min<size_t>(size_t(buf.size()), FvBufSize));
    return m;
}

// Bytes 0, 1, 2, ... of a given length, offset so that two templates differ.
inline QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + seed) & 0xff);
    return b;
}

// Everything the module signals, as one ordered list of lines:
//   "detect <ret> <status>", "recv <ret> <hex of the 540 bytes or ->",
//   "confirm <ret> <id>", "touch <ok> <cardID> <auth> <userID> <name>",
//   "upload <cnt> <max>".
class EventLog : public QObject
{
public:
    explicit EventLog(FingerModule* m)
    {
        connect(m, &FingerModule::sigDetectFinger, this, [this](int ret, int status) {
            lines << QStringLiteral("detect %1 %2").arg(ret).arg(status);
        });
        connect(m, &FingerModule::sigRecvData, this, [this](int ret, char* data) {
            lines << QStringLiteral("recv %1 %2")
                         .arg(ret)
                         .arg(data ? QString::fromLatin1(QByteArray(data, int(FvBufSize)).toHex())
                                   : QStringLiteral("-"));
        });
        connect(m, &FingerModule::sigConfirm, this,
            [this](int ret, int id) { lines << QStringLiteral("confirm %1 %2").arg(ret).arg(id); });
        connect(m, &FingerModule::cardTouch, this,
            [this](bool ok, QString cardID, int auth, int userID, QString name) {
                lines << QStringLiteral("touch %1 %2 %3 %4 %5")
                             .arg(int(ok))
                             .arg(cardID)
                             .arg(auth)
                             .arg(userID)
                             .arg(name);
            });
        connect(m, &FingerModule::sigUpload, this, [this](int cnt, int max) {
            lines << QStringLiteral("upload %1 %2").arg(cnt).arg(max);
        });
    }

    bool waitFor(int n, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return lines.size() >= n; }, timeoutMs);
    }

    QStringList lines;
};

inline QString recvLine(int ret, const QByteArray& buf540)
{
    return QStringLiteral("recv %1 %2").arg(ret).arg(QString::fromLatin1(buf540.toHex()));
}

// The event of the reply that settle() sends: a touch answer with a result
// code and a touch byte that no case uses, so a case's own event (a finger
// placed, for one) can never be taken for it.
constexpr int kSettleCode = 77;
inline const QString kSettled = QStringLiteral("detect 77 77");

// The service stand-in and a client on it, in the current root. The client
// comes second, so the queues exist when it attaches, and goes first.
struct Rig {
    Rig()
        : module(new FingerModule)
        , events(module.get())
    {
    }

    // Sends the settling reply and waits for its event: everything the
    // client received before it has been handled by then.
    bool settle()
    {
        if (!fake.send(replyOf(
                FvCmdTouch, 0, kSettleCode, -1, -1, QByteArray(1, char(kSettleCode)))))
            return false;
        return QTest::qWaitFor([&] { return events.lines.contains(kSettled); }, 10000);
    }

    FakeFingerService fake;
    std::unique_ptr<FingerModule> module;
    EventLog events;
};

} // namespace finger_test

// A fresh platform root for every test.
class FingerTest : public ::testing::Test
{
protected:
    void TearDown() override { FakeFingerService::removeQueues(); }

    TestRoot root;
};
