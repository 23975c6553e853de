#pragma once

// What the registration screens' tests share: the process's reader and finger
// vein modules moved onto the test's root, a finger vein sensor played
// behind the fake service, card messages through the real card socket, and
// the screen test bed with a recording switchboard.

#include "CardMessage.h"
#include "DB.h"
#include "FakeFingerService.h"
#include "FingerModule.h"
#include "FvMessage.h"
#include "FvQueue.h"
#include "ICCardModule.h"
#include "MagCardModule.h"
#include "LocalSocketIpcServer.h"
#include "LogCapture.h"
#include "BeepModule.h"
#include "SettingRows.h"
#include "MasterRows.h"
#include "MyTimer.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The process-wide card reader module, listening on the current root's
// socket: each test has a root of its own, and the module's server was made
// for the root of the test that first asked for it.
class CardModuleTestAccess
{
public:
    static ICCardModule* listenInThisRoot()
    {
        ICCardModule* m = ICCardModule::getInstance();
        delete ICCardModule::serverSocket;
        ICCardModule::serverSocket
            = new LocalSocketIpcServer(QString::fromLatin1(CardMessage::IcSocketPath), m);
        QObject::connect(ICCardModule::serverSocket, &LocalSocketIpcServer::messageReceived, m,
            &ICCardModule::messageReceived);
        return m;
    }
    // The magnetic card reader module likewise.
    static MagCardModule* magListenInThisRoot()
    {
        MagCardModule* m = MagCardModule::getInstance();
        delete MagCardModule::serverSocket;
        MagCardModule::serverSocket
            = new LocalSocketIpcServer(QString::fromLatin1(CardMessage::MagSocketPath), m);
        QObject::connect(MagCardModule::serverSocket, &LocalSocketIpcServer::messageReceived, m,
            &MagCardModule::messageReceived);
        return m;
    }
};

// The process-wide finger vein client, attached to the current root's
// queues (made by a FakeFingerService first), with short write bounds.
class FingerModuleTestAccess
{
public:
    static FingerModule* attachInThisRoot()
    {
        FingerModule* m = FingerModule::getInstance();
        if (m->threadStarted) {
            // The previous root's queues are gone, and its thread with them.
            pthread_cancel(m->RecvThread);
            pthread_join(m->RecvThread, nullptr);
            m->threadStarted = false;
        }
        m->msgid_a = -1;
        m->msgid_s = -1;
        m->writeAwaited = false;
        m->writesGivenUp = false;
        m->syncing = false;
        m->writeTries = 2;
        m->answerWaitMs = 2000;
        m->attach();
        return m;
    }
};

namespace registration_test
{

inline QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// One card message on a real card socket, as the reader services send it:
// one connection, one message. The kernel queues the connection until the
// module's server, in this thread, takes it.
inline bool sendCardMessage(const char* socketPath, const std::string& m)
{
    const QByteArray path = hxPath(QString::fromLatin1(socketPath)).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    size_t done = 0;
    while (ok && done < m.size()) {
        const ssize_t n = ::write(fd, m.data() + done, m.size() - done);
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ::close(fd);
    return ok;
}

inline bool sendIcCard(const QString& hexId, const char* type = CardMessage::TypeFeliCa)
{
    return sendCardMessage(CardMessage::IcSocketPath,
        CardMessage::writeIcCard(1, 0x0102, type, int(hexId.size() / 2), hexId.toStdString()));
}

inline bool sendMagCard(const QString& track)
{
    return sendCardMessage(
        CardMessage::MagSocketPath, CardMessage::writeMagCard(CardMessage::MagResultGood, track.toStdString()));
}

// Card rows of an employee as (card id, type, length).
// Every row of the employees' card table and of the master and data-entry
// card table, each row led by its table's name.
inline QList<QStringList> cardTables()
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/master.db"),
        QStringLiteral("SELECT 'card', card_id, card_type, id_length, user_id FROM card UNION ALL "
                       "SELECT 'card_auth', card_id, card_type, id_length, auth FROM card_auth"),
        {}, &rows);
    return rows;
}

inline QList<QStringList> cardRows(int userId)
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/master.db"),
        QStringLiteral("SELECT card_id, card_type, id_length FROM card WHERE user_id = ? ORDER BY rowid"),
        {userId}, &rows);
    return rows;
}

// Finger rows of an employee as (finger id, first template, second template).
inline QList<QStringList> fingerRows(int userId)
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/master.db"),
        QStringLiteral("SELECT fv_id, data1, data2 FROM finger WHERE user_id = ? ORDER BY rowid"),
        {userId}, &rows);
    return rows;
}

// A vein pattern of 540 bytes from a seed; two seeds differ.
inline QByteArray vein(int seed)
{
    QByteArray b(int(FvBufSize), '\0');
    unsigned state = unsigned(seed) * 2654435761u + 7u;
    for (int i = 0; i < b.size(); ++i) {
        state = state * 1103515245u + 12345u;
        b[i] = char(state >> 16);
    }
    return b;
}

// The sensor behind the fake service: templates by bank and slot, the finger
// that lies on it, the quality of its next captures. It identifies the finger
// against every template (the test template too) and captures it; template
// writes and deletions change what it holds. Answers may be held back, to
// test results that come late.
class SensorModel
{
public:
    explicit SensorModel(FakeFingerService& service)
        : fake(service)
    {
        fake.setResponder([this](const FvMessage& r) { return answer(r); });
    }
    ~SensorModel() { fake.setResponder(&FakeFingerService::answerOk); }

    void place(const QByteArray& finger)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = finger;
        }
        fake.sendStatus(2);
    }
    void lift() { fake.sendStatus(1); }
    void setQuality(int level)
    {
        std::lock_guard<std::mutex> lock(mutex);
        quality = level;
    }
    // The next captures fail with the service's one error text.
    void failCaptures(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex);
        failing = on;
    }
    // Template writes are refused from now on.
    void refuseWrites(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex);
        refusing = on;
    }
    // Requests of this command are not answered until release().
    void hold(int cmd)
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = cmd;
    }
    // Sends the held answers, in order.
    void release()
    {
        QList<FvMessage> out;
        {
            std::lock_guard<std::mutex> lock(mutex);
            out = heldAnswers;
            heldAnswers.clear();
            held = -1;
        }
        for (const FvMessage& m : out)
            fake.send(m);
    }
    int heldCount() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(heldAnswers.size());
    }
    void store(int bank, int slot, const QByteArray& finger)
    {
        std::lock_guard<std::mutex> lock(mutex);
        templates[{bank, slot}] = finger.left(int(FvTemplateSize));
    }
    QByteArray templateAt(int bank, int slot) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return templates.value({bank, slot});
    }
    bool has(int bank, int slot) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return templates.contains({bank, slot});
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        templates.clear();
    }
    QList<QPair<int, int>> positions() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return templates.keys();
    }

private:
    std::vector<FvMessage> answer(const FvMessage& r)
    {
        std::lock_guard<std::mutex> lock(mutex);
        FvMessage m = r;
        m.mtype = FvTypeToApp;
        m.res = 0;
        std::memset(m.buf, 0, sizeof m.buf);
        switch (r.cmd) {
        case FvCmdConfirm: {
            m.bank = -1;
            m.mem = -1;
            m.res = 1;
            for (auto it = templates.constBegin(); it != templates.constEnd(); ++it) {
                if (it.value() == current.left(int(FvTemplateSize))) {
                    m.res = 0;
                    m.bank = it.key().first;
                    m.mem = it.key().second;
                    break;
                }
            }
            if (m.res != 0)
                std::strncpy(m.buf, "照合失敗", sizeof m.buf - 1);
            break;
        }
        case FvCmdRecvData:
            if (failing) {
                m = FakeFingerService::reply(r, -1, FvUnknownErrorText);
            } else {
                m.res = quality;
                std::memcpy(m.buf, current.constData(), size_t(qMin(current.size(), int(FvBufSize))));
            }
            break;
        case FvCmdTmplWrite:
            if (refusing)
                m = FakeFingerService::reply(r, 1, "書込み失敗");
            else
                templates[{r.bank, r.mem}] = QByteArray(r.buf, int(FvTemplateSize));
            break;
        case FvCmdDelete:
            if (r.stat == 1)
                templates.clear();
            else
                templates.remove({r.bank, r.mem});
            break;
        default:
            return FakeFingerService::answerOk(r);
        }
        if (r.cmd == held) {
            heldAnswers.append(m);
            return {};
        }
        return {m};
    }

    FakeFingerService& fake;
    mutable std::mutex mutex;
    QMap<QPair<int, int>, QByteArray> templates;
    QByteArray current;
    int quality = 3;
    bool failing = false;
    bool refusing = false;
    int held = -1;
    QList<FvMessage> heldAnswers;
};

} // namespace registration_test

// The screen test bed with a recording switchboard, the card module on the
// test's root, distinct touch and buzzer volumes (so the recorded buzzer runs
// tell the four sounds apart), the log, and drawing helpers that answer
// "ready" as the GUI server would.
class RegistrationScreenTest : public ScreenTest
{
protected:
    // The buzzer tool's runs as root.calls() records them.
    static QString touchOK() { return QStringLiteral("Chirpd 1 60"); }
    static QString touchNG() { return QStringLiteral("Chirpd 4 60"); }
    static QString buzzerOK() { return QStringLiteral("Chirpd 1 80"); }
    static QString buzzerNG() { return QStringLiteral("Chirpd 4 80"); }

    void SetUp() override
    {
        ScreenTest::SetUp();
        setSettingRow(QStringLiteral("タッチ音量"), 1);
        setSettingRow(QStringLiteral("ブザー音量"), 2);
        BeepModule::setSystemVolume();
        CardModuleTestAccess::listenInThisRoot();
        MyTimer::getInstance()->unlock();
    }
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        MyTimer::getInstance()->unlock();
        ScreenTest::TearDown();
    }

    // Everything the screen has sent so far, answered: the client sends a
    // marker behind it (it writes in order), and one "ready" ends the wait
    // for the last drawing, as the GUI server's answer would.
    QList<SentRequest> settle()
    {
        const QString before = vellum.strayBeforeMarker(label);
        QList<SentRequest> out;
        static const QString end = QStringLiteral("</items>");
        int from = 0;
        for (int at = before.indexOf(end); at >= 0; at = before.indexOf(end, from)) {
            out << parseRequest(before.mid(from, at + end.size() - from));
            from = at + end.size();
        }
        replyAndSettle("<gui><status>ready</status></gui>");
        return out;
    }
    // A touch by id on what is shown now, once every handler of it has run
    // (the client logs the touch's end after them); what it drew.
    QList<SentRequest> touch(const QString& id)
    {
        settle();
        const int handled = logCount(QStringLiteral("end parse:"));
        vellum.touch(id);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return logCount(QStringLiteral("end parse:")) > handled; }, kPatienceMs))
            << "the touch was not handled: " << id.toStdString();
        return settle();
    }
    // A card on the reader, once it has been handled; what it drew.
    QList<SentRequest> card(const QString& hexId)
    {
        settle();
        const int handled = logCount(QStringLiteral("ID: \""));
        EXPECT_TRUE(registration_test::sendIcCard(hexId));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return logCount(QStringLiteral("ID: \"")) > handled; }, kPatienceMs))
            << "the card was not handled";
        return settle();
    }

    int logCount(const QString& text) const
    {
        int n = 0;
        for (const QString& l : log.stderrLines())
            n += l.contains(text) ? 1 : 0;
        return n;
    }
    bool logged(const QString& text) const { return logCount(text) > 0; }

    static QStringList textsOf(const QList<SentRequest>& requests)
    {
        QStringList out;
        for (const SentRequest& r : requests)
            for (const SentItem& i : r.texts())
                out << i.label.text;
        return out;
    }

    LogCapture log;
    RecordingSwitchboard board;
};
