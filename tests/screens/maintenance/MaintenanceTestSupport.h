#pragma once

// What the maintenance screens' tests share: the screen test bed with a
// recording switchboard as the screens' parent, and the attendance services'
// clients in front of the fake services, installed as the screens' proxies.

#include "CloudAPI.h"
#include "CloudWarker.h"
#include "DB.h"
#include "FakeAttendance.h"
#include "Form1Clock.h"
#include "HttpClient.h"
#include "RecordingSwitchboard.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"
#include "VeltoAPI.h"
#include "VeltoWarker.h"

#include <QDateTime>
#include <QSignalSpy>
#include <memory>
#include <optional>

// The clients with their constructors reachable.
class TestCloudAPI : public CloudAPI
{
public:
    TestCloudAPI()
        : CloudAPI(nullptr)
    {
    }
};

class TestVeltoAPI : public VeltoAPI
{
public:
    TestVeltoAPI() = default;
};

// The fake services in the test's root, and a client of each mode behind a
// proxy of its own, made on first use from the parameter files pointing at
// the fake, and installed as the controller's (which the screens use) until the rig goes.
class ServiceRig
{
public:
    explicit ServiceRig(TestRoot& root)
        : m_root(root)
    {
        fake.emplace(root.path(QStringLiteral("/sim/attendance")));
        // A rig made earlier in the same root left its requests in the log.
        if (fake->isReady())
            fake->clearLog();
        m_root.writeFile(QStringLiteral("/HVX/var/cloud.param"),
            QStringLiteral("%1\nHXTEST0001\nHxSimTokenParam\n").arg(fake->cloudUrl()).toUtf8());
        m_root.writeFile(QStringLiteral("/HVX/var/velto.param"),
            QStringLiteral("%1\nHXVLT00042\n").arg(fake->veltoUrl()).toUtf8());
    }
    ~ServiceRig()
    {
        Form1Clock::setCloudClients(nullptr, nullptr);
        Form1Clock::setVeltoClients(nullptr, nullptr);
        // The proxies stop their worker threads before the clients go.
        cloudProxy.reset();
        veltoProxy.reset();
        cloudClient.reset();
        veltoClient.reset();
        HttpClient::setDefaultNoProgressMs(HttpClient::DefaultNoProgressMs);
    }

    CloudWarker* cloud()
    {
        if (!cloudProxy) {
            cloudClient = std::make_unique<TestCloudAPI>();
            cloudProxy = std::make_unique<CloudWarker>(cloudClient.get());
            Form1Clock::setCloudClients(cloudProxy.get(), cloudClient.get());
        }
        return cloudProxy.get();
    }
    VeltoWarker* velto()
    {
        if (!veltoProxy) {
            veltoClient = std::make_unique<TestVeltoAPI>();
            veltoProxy = std::make_unique<VeltoWarker>(veltoClient.get());
            Form1Clock::setVeltoClients(veltoProxy.get(), veltoClient.get());
        }
        return veltoProxy.get();
    }

    bool ready() const { return fake && fake->isReady(); }
    // The service goes away: its port refuses every connection.
    void stopService() { fake.reset(); }

    std::optional<FakeAttendance> fake;
    std::unique_ptr<TestCloudAPI> cloudClient;
    std::unique_ptr<TestVeltoAPI> veltoClient;
    std::unique_ptr<CloudWarker> cloudProxy;
    std::unique_ptr<VeltoWarker> veltoProxy;

private:
    TestRoot& m_root;
};

// A screen on the test bed with a recording switchboard as its parent.
class MaintenanceScreenTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        delete board.screen;
        board.screen = nullptr;
        ScreenTest::TearDown();
    }

    // The screen the factory makes, its first request read back (what the
    // screens before it sent and was not read is dropped first).
    template <class Make> SentRequest open(Make make)
    {
        delete board.screen;
        board.screen = nullptr;
        (void)vellum.strayBeforeMarker(label);
        board.screen = make(&board);
        const QString r = vellum.nextRequest();
        EXPECT_FALSE(r.isEmpty()) << "the screen drew nothing";
        return parseRequest(r);
    }
    // A touch, once the move it asks for is recorded.
    void touchAndWaitForMove(const QString& id)
    {
        const int before = board.moves.size();
        vellum.touch(id);
        (void)QTest::qWaitFor([&] { return board.moves.size() > before; }, kPatienceMs);
    }
    // A touch and the next request it draws.
    SentRequest touchAndRead(const QString& id)
    {
        vellum.touch(id);
        const QString r = vellum.nextRequest();
        EXPECT_FALSE(r.isEmpty()) << "no redraw after " << id.toStdString();
        return parseRequest(r);
    }

    RecordingSwitchboard board;
};

// Stamp rows: `unsent` not yet sent, then `sent` already sent, one a second
// from `first` (local time), each on its day.
inline void insertStamps(int unsent, int sent, const QDateTime& first)
{
    for (int i = 0; i < unsent + sent; ++i) {
        const QDateTime at = first.addSecs(i);
        ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, "
                           "flag, send) VALUES (?, ?, ?, ?, 1, ' ', ?)"),
            {1001 + i, at.toSecsSinceEpoch(), QDateTime(at.date(), QTime(0, 0)).toSecsSinceEpoch(),
                at.toSecsSinceEpoch(), i < unsent ? 0 : at.toSecsSinceEpoch()},
            nullptr));
    }
}

// The texts of a request in order.
inline QStringList textsOf(const SentRequest& r)
{
    QStringList out;
    for (const SentItem& i : r.texts())
        out << i.label.text;
    return out;
}
