// The watchdog's holds around a whole Cloud data request: the client's HTTP
// requests run in the worker thread, a long query in the main thread, and
// neither ends the other's hold.
#include "CloudWarker.h"
#include "Heartbeat.h"
#include "SoapClientSupport.h"

#include <optional>

namespace
{

// The last operation of a periodic request; the fake holds its reply back.
const QString LastOperation = QStringLiteral("PutHalvernInfo");
constexpr int HeldReplyMs = 2000;

class CloudWatchdogHold : public SoapClientTest
{
protected:
    void SetUp() override
    {
        SoapClientTest::SetUp();
        HxClock::set(QDateTime(QDate(2024, 5, 2), QTime(12, 0), Qt::LocalTime));
        ASSERT_EQ(heartbeatHolds(), 0);
    }
    void TearDown() override
    {
        warker.reset();
        worker.reset();
        SoapClientTest::TearDown();
    }

    // A client behind its proxy, in a worker thread of its own as on the terminal.
    CloudWarker& proxy()
    {
        if (!warker) {
            worker = std::make_unique<TestCloudAPI>();
            warker = std::make_unique<CloudWarker>(worker.get());
            done.emplace(warker.get(), &CloudWarker::allUpdateFinish);
        }
        return *warker;
    }
    bool lastOperationArrived()
    {
        return QTest::qWaitFor([&] { return !fake->requests(LastOperation).isEmpty(); }, 30000);
    }
    bool requestEnded() { return QTest::qWaitFor([&] { return done->size() == 1; }, 30000); }

    std::unique_ptr<TestCloudAPI> worker;
    std::unique_ptr<CloudWarker> warker;
    std::optional<QSignalSpy> done;
};

enum class Order { ReplyEndsInsideQuery, QueryEndsInsideRequest };

TEST_F(CloudWatchdogHold, AQueryAndARequestEachEndOnlyTheirOwnHold)
{
    const struct {
        const char* name;
        Order order;
    } cases[] = {
        {"reply ending inside a query", Order::ReplyEndsInsideQuery},
        {"query ending inside a request", Order::QueryEndsInsideRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warker.reset();
        worker.reset();
        ASSERT_TRUE(fake->clearLog());
        ASSERT_TRUE(fake->script(LastOperation,
            QJsonObject{{"action", "accept"}, {"delay_ms", HeldReplyMs}}));
        CloudWarker& p = proxy();
        // The main thread's long query: a hold of its own for as long as it runs.
        std::optional<HeartbeatPass> query;
        if (c.order == Order::QueryEndsInsideRequest)
            query.emplace();
        p.startDataRequest(1);
        ASSERT_TRUE(lastOperationArrived());
        // The reply is held back: the client's hold is there.
        EXPECT_EQ(heartbeatHolds(), query ? 2 : 1);
        if (c.order == Order::QueryEndsInsideRequest) {
            query.reset();
            EXPECT_EQ(heartbeatHolds(), 1) << "the request's hold outlives the query";
            ASSERT_TRUE(requestEnded());
        } else {
            query.emplace();
            ASSERT_TRUE(requestEnded());
            EXPECT_EQ(heartbeatHolds(), 1) << "the query's hold outlives the reply";
            query.reset();
        }
        EXPECT_EQ(done->at(0).at(1).toString(), QStringLiteral("success"));
        EXPECT_EQ(heartbeatHolds(), 0);
    }
}

TEST_F(CloudWatchdogHold, AWholePeriodicRequestEndsWithNoHoldLeft)
{
    const struct {
        const char* name;
        QString operation;
        QJsonObject reply;
        const char* outcome;
    } cases[] = {
        // In this order: the first download is pending only before any success.
        {"a download refused", QStringLiteral("GetHalvernUser"),
            QJsonObject{{"action", "reject"}, {"result", -3}}, "failed"},
        {"the update check answered with an error status",
            QStringLiteral("GetHalvernDataUpdateTime"),
            QJsonObject{{"action", "status"}, {"status", 500}}, "failed"},
        {"the last reply cut short", LastOperation,
            QJsonObject{{"action", "drop"}, {"after_bytes", 20}}, "failed"},
        {"accepted throughout", QString(), {}, "success"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warker.reset();
        worker.reset();
        ASSERT_TRUE(fake->clear());
        if (!c.operation.isEmpty())
            ASSERT_TRUE(fake->script(c.operation, c.reply));
        proxy().startDataRequest(1);
        ASSERT_TRUE(requestEnded());
        EXPECT_EQ(done->at(0).at(1).toString(), QLatin1String(c.outcome));
        EXPECT_EQ(heartbeatHolds(), 0);
    }
}

} // namespace
