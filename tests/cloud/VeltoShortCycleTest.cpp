// The periodic requests of Velto mode, the scheduler and the client together
// on the settable clock: a regular request (update check and report) at every
// point of the cycle, short requests (unsent stamps only) in between, and a
// short request that is still running when a regular point passes does not
// cost that point its regular request.
#include "VeltoTestSupport.h"

#include "MyTimer.h"

namespace
{

// A scheduler of the test's own (the application has one, from getInstance()).
class TestTimer : public MyTimer
{
public:
    TestTimer() = default;
};

struct Request {
    QDateTime at;
    int mode; // 0: nothing started
};

class VeltoShortCycle : public VeltoTest
{
protected:
    // Runs the clock from `from` to `to` in 300 ms ticks, playing the clock
    // screen's part: on each data-request deadline it starts the request the
    // controller would, waits for its end and re-arms. A short request that
    // sends stamps lasts `uploadSecs` on the clock.
    QList<Request> runCycle(const QDateTime& from, const QDateTime& to, int uploadSecs,
        const std::function<bool(const QDateTime&)>& stampBefore)
    {
        // The service's communication cycle is the terminal's: every ten minutes.
        setSettingRow("通信開始秒", 0);
        setSettingRow("通信周期", 600);
        EXPECT_TRUE(fake->setData(QJsonObject{{"comm_cycle",
            QJsonObject{{"start_sec", 0}, {"cycle_sec", 600}, {"unserviced_start", -1},
                {"unserviced_end", -1}}}}));
        HxClock::set(from);
        TestTimer timer;
        timer.unlockTimer();
        newClient();
        QList<Request> requests;
        QObject context;
        QObject::connect(client.get(), &VeltoAPI::apiInfo, &context, [&](int mode, QString text) {
            if (mode != 2 || text != QStringLiteral("打刻データ 送信中 0件"))
                return;
            // The upload takes its time; the scheduler ticks meanwhile.
            for (int ms = 0; ms < uploadSecs * 1000; ms += 300) {
                HxClock::advanceMs(300);
                timer.tickerTask();
            }
        });
        // The clock screen starts the request and re-arms when it reports its end.
        QObject::connect(&timer, &MyTimer::timeoutDataRequest, &context, [&](bool shot) {
            const QDateTime now = HxClock::now();
            if (shot && stampBefore(now))
                insertUnsent(1, int(now.toSecsSinceEpoch() % 100000));
            uint unsent = 0;
            DBDakoku::getDakokuUnsentCount(&unsent);
            const int mode = VeltoAPI::periodicRequestMode(shot, unsent);
            requests << Request{now, mode};
            if (mode != 0)
                client->startDataRequest(mode, QString(), QString(), QString());
            else
                timer.setDataRequest();
        });
        QObject::connect(client.get(), &VeltoAPI::allUpdateFinish, &context,
            [&](int, QString) { timer.setDataRequest(); });
        timer.setDataRequest();
        while (HxClock::now() < to) {
            HxClock::advanceMs(300);
            timer.tickerTask();
            if (client->busy() && !QTest::qWaitFor([&] { return !client->busy(); }, 20000)) {
                ADD_FAILURE() << "a request did not end";
                break;
            }
        }
        return requests;
    }
};

TEST_F(VeltoShortCycle, RegularRequestsAtEachPointShortOnesBetween)
{
    const QDate day(2024, 4, 10);
    // Stamps are waiting at every other short point.
    int shots = 0;
    const QList<Request> requests = runCycle(QDateTime(day, QTime(10, 30, 0, 100)),
        QDateTime(day, QTime(11, 25)), 0, [&](const QDateTime&) { return shots++ % 2 == 0; });

    QList<QTime> regular;
    QList<QTime> sent;
    QList<QTime> idle;
    for (const Request& r : requests) {
        const QTime t(r.at.time().hour(), r.at.time().minute(), r.at.time().second());
        (r.mode == 3 ? regular : r.mode == 2 ? sent : idle) << t;
    }
    EXPECT_EQ(regular,
        QList<QTime>({QTime(10, 40), QTime(10, 50), QTime(11, 0), QTime(11, 10), QTime(11, 20)}));
    // Three short points in each ten minutes, the first at 10:33.
    EXPECT_EQ(sent.size() + idle.size(), 16);
    EXPECT_EQ(sent.value(0), QTime(10, 33));
    EXPECT_EQ(idle.value(0), QTime(10, 36));
    // Each regular request checked for updates and reported, each short one
    // with stamps uploaded them.
    EXPECT_EQ(fake->requests("getHalvernDataUpdateTime").size(), regular.size());
    EXPECT_EQ(fake->requests("putHalvernInfo").size(), regular.size());
    EXPECT_EQ(fake->requests("putStamp").size(), sent.size());
    uint unsent = 1;
    ASSERT_TRUE(DBDakoku::getDakokuUnsentCount(&unsent));
    EXPECT_EQ(unsent, 0u);
}

// Uploads of 150 s: the one that starts at 10:38:30 runs past 10:40.
TEST_F(VeltoShortCycle, AShortRequestRunningPastARegularPointIsFollowedByTheRegularOne)
{
    const QDate day(2024, 4, 10);
    const QList<Request> requests = runCycle(QDateTime(day, QTime(10, 30, 0, 100)),
        QDateTime(day, QTime(11, 5)), 150, [](const QDateTime&) { return true; });

    QList<QDateTime> regular;
    for (const Request& r : requests) {
        if (r.mode == 3)
            regular << r.at;
    }
    // One regular request for each point, at the point or right after the
    // upload that stood in front of it.
    const QList<QDateTime> points
        = {QDateTime(day, QTime(10, 40)), QDateTime(day, QTime(10, 50)), QDateTime(day, QTime(11, 0))};
    ASSERT_EQ(regular.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(regular[i], points[i]);
        EXPECT_LE(points[i].secsTo(regular[i]), 150);
    }
    EXPECT_EQ(regular.first().time().toString("hh:mm"), "10:41");
}

} // namespace
