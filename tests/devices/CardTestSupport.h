#pragma once

// Card modules under test: a fresh root per case, peers that talk to the
// modules' sockets as the reader services do, and a record of the events.

#include "BacklightHook.h"
#include "CardMessage.h"
#include "DBMaster.h"
#include "DeviceTestSupport.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "ICCardModule.h"
#include "LocalSocketIpcServer.h"
#include "LogCapture.h"
#include "MagCardModule.h"
#include "SettingRows.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class CardModuleTestAccess
{
public:
    // Closes the servers of the process-wide instances, so that modules
    // built later by a test open their own.
    static void dropSingletonServers()
    {
        delete ICCardModule::serverSocket;
        ICCardModule::serverSocket = nullptr;
        delete MagCardModule::serverSocket;
        MagCardModule::serverSocket = nullptr;
    }
};

namespace cards
{

// Long enough never to cut a healthy exchange short (the server gives a silent
// peer up after LocalSocketIpcServer::messageWaitMs()).
constexpr int kPatienceMs = 10000;

inline QByteArray bytes(const std::string& s)
{
    return QByteArray::fromStdString(s);
}

// A reader service: one connection per message. Plain POSIX calls, as the
// services make them; the kernel queues the connection until the server
// (in this same thread) takes it.
class CardPeer
{
public:
    explicit CardPeer(const char* socketPath)
        : m_path(hxPath(QString::fromLatin1(socketPath)).toLocal8Bit())
    {
    }
    ~CardPeer() { closeSilent(); }

    // Connects, writes all of `message` and closes.
    bool send(const QByteArray& message) const
    {
        const int fd = connectFd();
        if (fd < 0)
            return false;
        qint64 done = 0;
        while (done < message.size()) {
            const ssize_t n
                = ::write(fd, message.constData() + done, size_t(message.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
        return done == message.size();
    }

    // Connects and sends nothing until closeSilent().
    bool openSilent()
    {
        closeSilent();
        m_silent = connectFd();
        return m_silent >= 0;
    }
    void closeSilent()
    {
        if (m_silent >= 0)
            ::close(m_silent);
        m_silent = -1;
    }

private:
    int connectFd() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, m_path.constData(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    QByteArray m_path;
    int m_silent = -1;
};

// Both events of a module, one line each, in the order they came:
//   raw id=<id> type=<type> len=<len>
//   touch ret=<true|false> card=<cardID> auth=<n> user=<n> name=<name>
class CardEvents
{
public:
    template <class Module> void listen(Module* m)
    {
        QObject::connect(m, &Module::cardTouchRaw, &m_context,
            [this](QString id, QString type, QString len) { lines << raw(id, type, len); });
        QObject::connect(m, &Module::cardTouch, &m_context,
            [this](bool ret, QString cardID, int auth, int user, QString name) {
                lines << touch(ret, cardID, auth, user, name);
            });
    }

    static QString raw(const QString& id, const QString& type, const QString& len)
    {
        return QStringLiteral("raw id=%1 type=%2 len=%3").arg(id, type, len);
    }
    static QString touch(bool ret, const QString& cardID, int auth, int user, const QString& name)
    {
        return QStringLiteral("touch ret=%1 card=%2 auth=%3 user=%4 name=%5")
            .arg(ret ? QStringLiteral("true") : QStringLiteral("false"), cardID)
            .arg(auth)
            .arg(user)
            .arg(name);
    }

    QStringList lines;

private:
    QObject m_context;
};

// The message after which a case's events are complete: the server takes
// connections in order, so once the marker's events are in, everything the
// case's own connection caused has come.
struct Marker {
    QByteArray message;
    QString rawLine; // its raw event
};

inline Marker icMarker()
{
    return {bytes(CardMessage::writeIcCard(
                1, 0x102, CardMessage::TypeFeliCa, 8, std::string("fedcba9876543210"))),
        CardEvents::raw(
            QStringLiteral("FEDCBA9876543210"), QStringLiteral("FeliCa"), QStringLiteral("8"))};
}

inline Marker magMarker()
{
    const std::string track = "9 8 7 6 5 4 3 2 1";
    return {bytes(CardMessage::writeMagCard(0, track)),
        CardEvents::raw(QString::fromStdString(track), QStringLiteral("magcard"),
            QString::number(track.size()))};
}

// What the case's message caused: the events before the marker's. `silent`
// makes the case a peer that connects and sends nothing.
inline QStringList exchange(CardPeer& peer, CardEvents& events, const Marker& marker,
    const QByteArray& message, bool silent = false)
{
    // The server gives a silent peer 3 s on the terminal. A peer of this
    // thread has written its bytes before the server takes the connection,
    // so a short wait cuts no message short.
    struct SilentPeerWait {
        explicit SilentPeerWait(bool shorten)
        {
            if (shorten)
                LocalSocketIpcServer::setMessageWaitMs(200);
        }
        ~SilentPeerWait()
        {
            LocalSocketIpcServer::setMessageWaitMs(
                LocalSocketIpcServer::DefaultMessageWaitMs);
        }
    } wait(silent);
    events.lines.clear();
    if (silent)
        EXPECT_TRUE(peer.openSilent());
    else
        EXPECT_TRUE(peer.send(message));
    EXPECT_TRUE(peer.send(marker.message));
    const bool done
        = QTest::qWaitFor([&] { return events.lines.contains(marker.rawLine); }, kPatienceMs);
    peer.closeSilent();
    EXPECT_TRUE(done) << "the marker's events never came";
    const int at = events.lines.indexOf(marker.rawLine);
    return at < 0 ? events.lines : events.lines.mid(0, at);
}

// Each test starts from a new root with the installed databases and
// settings. A fresh root copies the whole installed tree, so the cases of a
// table start from startCase() instead: it puts back everything these tests
// change (master data, the card modules' settings, sound 03, the stand-ins'
// records, the reader status file, the beep volumes) and a backlight hook
// that counts its calls.
class CardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.emplace();
        startCase();
    }
    void TearDown() override
    {
        BacklightHook::install(nullptr);
        HxClock::useSystemClock();
        BeepModuleTestAccess::reset();
    }

    void startCase()
    {
        CommandRunner::runShell(QStringLiteral("/HVX/bin/hvx_stop_sound"));
        for (const char* table : {"master", "card", "card_auth"})
            sql(QStringLiteral("../DB/master.db"),
                QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // The settings as installed, in one statement (rows a case dropped
        // come back).
        QList<QPair<QString, int>> rows;
        for (int i = 0; i < 3; ++i) {
            const QString n = QString::number(i);
            for (const QString& name : {QStringLiteral("ID番号読取位置%1(開始)").arg(n),
                     QStringLiteral("ID番号読取位置%1(終了)").arg(n),
                     QStringLiteral("セキュリティ開始位置") + n,
                     QStringLiteral("セキュリティ番号1") + n,
                     QStringLiteral("セキュリティ番号2") + n})
                rows.append({name, -1});
        }
        rows.append(
            {QStringLiteral("磁気マスターカード番号"), MagCardModule::DefaultMasterCardNumber});
        rows.append({QStringLiteral("磁気データ入力カード番号"),
            MagCardModule::DefaultDataEntryCardNumber});
        for (const char* sound : {"カード読取OK音", "カード読取NG音", "出勤音", "退勤音"})
            rows.append({QString::fromUtf8(sound), -1});
        QStringList places;
        QVariantList values;
        for (const auto& r : rows) {
            places << QStringLiteral("(?, ?)");
            values << r.first << r.second;
        }
        sql(QStringLiteral("../DB/setting.db"),
            QStringLiteral("INSERT INTO setting (jname, value) VALUES %1 "
                           "ON CONFLICT(jname) DO UPDATE SET value = excluded.value")
                .arg(places.join(QLatin1Char(','))),
            values);
        sql(QStringLiteral("../DB/setting.db"),
            QStringLiteral("INSERT OR REPLACE INTO sound (jname, value, init) VALUES (?, ?, ?)"),
            {QStringLiteral("音源パス03"), kSound3, kSound3});
        QFile::remove(root->path(QStringLiteral("/sim/player-seconds")));
        QFile::remove(root->path(QStringLiteral("/tmp/iccard.status")));
        root->clearCalls();
        BeepModuleTestAccess::reset();
        wakes = 0;
        BacklightHook::install([] {
            ++wakes;
            return false;
        });
    }

    static void sql(const QString& file, const QString& statement, const QVariantList& values = {})
    {
        QList<QVariant> unused;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(file, statement, values, &unused))
            << statement.toStdString();
    }

    static inline const QString kSound3 = QStringLiteral("/HVX/app/Sound/3.wav");

    // The buzzer runs of the NG pattern (four beeps) recorded so far.
    int ngBuzzes() const
    {
        int n = 0;
        for (const QString& call : root->calls())
            n += call.startsWith(QLatin1String("Chirpd 4 ")) ? 1 : 0;
        return n;
    }

    static void addEmployee(int userID, const QString& name, const QString& cardID)
    {
        ASSERT_TRUE(DBMaster::setUser(userID, name, 0));
        if (!cardID.isEmpty()) {
            ASSERT_TRUE(DBMaster::setCard(cardID, QStringLiteral("FeliCa"), 8, userID));
        }
    }

    std::optional<TestRoot> root;
    XSystemReadsSettingTable settingReader;
    static inline int wakes = 0;
};

} // namespace cards
