// One identification's lunch-box orders, with their early stamps, stored in
// one transaction over both files, and a cancellation of several of them:
// all of them or none.
#include "BentoTestUtil.h"
#include "DB.h"
#include "LogCapture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace bento;

namespace
{

// Holds the root by pointer so that a test can swap in a new one for each case through fresh().
// Triggers, orders and recorded calls of one case then cannot reach the next.
class OrderSets : public ::testing::Test
{
protected:
    void SetUp() override { fresh(); }
    void TearDown() override
    {
        HxClock::useSystemClock();
        root.reset();
    }
    void fresh()
    {
        // The old root is destroyed before the new one is built. Assigning directly would
        // construct the new root while the old one still exists, and the old destructor would run
        // last.
        root.reset();
        root = std::make_unique<TestRoot>();
        // Calls are recorded per root, so this has to be repeated for each new one.
        recordSync(*root);
        setNow(at(0, 9, 0));
    }
    static bool mutexFree()
    {
        // tryLock returns at once, so a mutex that was not given back shows up as a failed
        // expectation and not as a hanging test.
        if (!DB::getInstance()->getMutex()->tryLock())
            return false;
        DB::getInstance()->getMutex()->unlock();
        return true;
    }
    static QList<DBBento::OrderItem> twoBoxes()
    {
        // The items differ in button, position and kind, so a trigger can pick out the second one
        // after the first has been written.
        return {{QStringLiteral("2001"), 0, 1, 501}, {QStringLiteral("2002"), 0, 2, 502}};
    }
    // Orders as (button, date, window, pos, user, kind, order, print, close, dakoku).
    static QList<QStringList> allOrders()
    {
        return rowsOf(Bento,
            "SELECT button_code, date, page_code, pos_code, user_id, kubun, timestamp_order, "
            "timestamp_print, timestamp_close, timestamp_dakoku FROM [order] ORDER BY rowid");
    }

    // Declared before root, so it is built first and outlives it.
    MemoryTempDir memory;
    std::unique_ptr<TestRoot> root;
};

} // namespace

TEST_F(OrderSets, StoresEveryItemWithItsFlagsAndEarlyStamps)
{
    struct Case {
        const char* name;
        bool printed;
        int dateOffset;
        bool early;
        int stampAt; // stamp time: the order time (0) or the order date's midnight (1)
    };
    const Case cases[] = {
        {"today, plain", false, 0, false, 0},
        {"today, printed", true, 0, false, 0},
        {"today, early", false, 0, true, 0},
        {"later day, early at its midnight", true, 2, true, 1},
    };
    // Five minutes after the fixed clock, so the expected values show that the time passed in is
    // stored and not the current time.
    const uint t = uint(at(0, 9, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const int date = day(c.dateOffset);
        // A null QDateTime means no early send; a valid one is the time the stamps are to carry.
        const QDateTime stampTime = !c.early
            ? QDateTime()
            : QDateTime::fromSecsSinceEpoch(c.stampAt == 0 ? qint64(t) : qint64(date));
        ASSERT_TRUE(DBBento::setOrders(date, t, 7, twoBoxes(), c.printed, stampTime));
        const QString print = c.printed ? n(t) : "0";
        // The order row records the order time even when the stamp carries another one. In the
        // last case timestamp_dakoku is today 9:05, while the stamp is for midnight two days
        // ahead.
        const QString dakoku = c.early ? n(t) : "0";
        EXPECT_EQ(allOrders(),
            (QList<QStringList>{{"2001", n(date), "0", "1", "7", "501", n(t), print, "0", dakoku},
                {"2002", n(date), "0", "2", "7", "502", n(t), print, "0", dakoku}}));
        if (c.early) {
            const qint64 st = stampTime.toSecsSinceEpoch();
            // One stamp per item, told apart by kind 501 and 502.
            EXPECT_EQ(stamps(), (QList<QStringList>{stamp(7, t, date, st, 501), stamp(7, t, date, st, 502)}));
        } else {
            EXPECT_TRUE(stamps().isEmpty());
        }
        EXPECT_TRUE(root->calls().contains("sync"));
        EXPECT_TRUE(mutexFree());
    }
    EXPECT_FALSE(DBBento::setOrders(day(0), t, 7, {}, false, QDateTime())) << "nothing to store";
}

// Each trigger lets the first item through and aborts on the second, so a partial write exists at
// the moment of failure. Because orders and stamps are in different files, the rollback has to
// cover both.
TEST_F(OrderSets, AFailureKeepsNoItemOfTheSetInEitherFile)
{
    struct Case {
        const char* name;
        const char* file;
        const char* trigger;
        bool early;
    };
    const Case cases[] = {
        {"the second order row", "../DB/bento.db",
            "CREATE TRIGGER f BEFORE INSERT ON [order] WHEN NEW.button_code = '2002' "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            false},
        {"the second order row, early", "../DB/bento.db",
            "CREATE TRIGGER f BEFORE INSERT ON [order] WHEN NEW.button_code = '2002' "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            true},
        {"the second stamp", "../DB/dakoku.db",
            "CREATE TRIGGER f BEFORE INSERT ON dakoku WHEN NEW.kubun = 502 "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // An order from before the call must survive the rollback, which an empty table could not
        // show.
        order(day(0), 0, 1);
        runSql(c.file, c.trigger);
        const auto ordersBefore = allOrders();
        const auto stampsBefore = stamps();
        // Clears what the setup may have recorded, so that a "sync" found below could only come
        // from the failing call.
        root->clearCalls();
        LogCapture log;
        EXPECT_FALSE(DBBento::setOrders(day(0), uint(at(0, 9, 5)), 7, twoBoxes(), false,
            c.early ? QDateTime::fromSecsSinceEpoch(at(0, 9, 5)) : QDateTime()));
        // Makes sure that it was the trigger that stopped the call and not an earlier error.
        EXPECT_FALSE(log.stderrLines().filter("forced failure").isEmpty());
        EXPECT_EQ(allOrders(), ordersBefore);
        EXPECT_EQ(stamps(), stampsBefore);
        EXPECT_FALSE(root->calls().contains("sync"));
        EXPECT_TRUE(mutexFree());
    }
}

TEST_F(OrderSets, EarlyOrdersWithoutTheStampFileFailAndStoreNothing)
{
    ASSERT_TRUE(QFile::remove(root->path("/HVX/app/DB/dakoku.db")));
    EXPECT_FALSE(DBBento::setOrders(
        day(0), uint(at(0, 9, 5)), 7, twoBoxes(), false, QDateTime::fromSecsSinceEpoch(at(0, 9, 5))));
    EXPECT_TRUE(allOrders().isEmpty());
    // The failed call must not leave a new, empty dakoku.db in place of the missing one.
    EXPECT_FALSE(QFile::exists(root->path("/HVX/app/DB/dakoku.db")));
    // Without early send the stamp file is not needed.
    EXPECT_TRUE(DBBento::setOrders(day(0), uint(at(0, 9, 5)), 7, twoBoxes(), false, QDateTime()));
    EXPECT_EQ(allOrders().size(), 2);
}

TEST_F(OrderSets, CancellingRemovesEveryUnitAskedForOrNothing)
{
    struct Case {
        const char* name;
        // How many orders to cancel for each button code. The request is met in full or not at
        // all.
        QMap<QString, int> units;
        const char* trigger; // a failing delete, or null
        DBBento::CancelResult result;
        QStringList left; // buttons of user 7 left, oldest first
    };
    // User 7: 2001 twice (the older printed), 2002 twice, 2003 stamped; user 8: 2002.
    const Case cases[] = {
        {"all pending", {{"2002", 2}}, nullptr, DBBento::Cancelled, {"2001", "2001", "2003"}},
        {"oldest pending first", {{"2001", 1}, {"2002", 1}}, nullptr, DBBento::Cancelled,
            {"2001", "2002", "2003"}},
        {"one printed among those asked for", {{"2001", 2}}, nullptr, DBBento::NotPending,
            {"2001", "2001", "2002", "2002", "2003"}},
        {"a stamped one", {{"2002", 1}, {"2003", 1}}, nullptr, DBBento::NotPending,
            {"2001", "2001", "2002", "2002", "2003"}},
        {"fewer pending than asked for", {{"2002", 3}}, nullptr, DBBento::NotPending,
            {"2001", "2001", "2002", "2002", "2003"}},
        {"a delete failing half way", {{"2001", 1}, {"2002", 2}},
            "CREATE TRIGGER f BEFORE DELETE ON [order] WHEN OLD.button_code = '2002' "
            "BEGIN SELECT RAISE(ABORT, 'forced failure'); END",
            DBBento::CancelFailed, {"2001", "2001", "2002", "2002", "2003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The printed 2001 is the oldest order but is not pending. Cancelling one 2001 must
        // therefore take the 8:01 order, and asking for two must fail because only one is pending.
        ASSERT_TRUE(DBBento::setOrder("2001", day(0), uint(at(0, 8, 0)), 0, 1, 7, 501, true, false, false));
        order(day(0), 0, 7, 501, false, uint(at(0, 8, 1)), "2001");
        order(day(0), 0, 7, 502, false, uint(at(0, 8, 2)), "2002");
        order(day(0), 0, 7, 502, false, uint(at(0, 8, 3)), "2002");
        order(day(0), 0, 7, 503, true, uint(at(0, 8, 4)), "2003");
        order(day(0), 0, 8, 502, false, uint(at(0, 8, 5)), "2002");
        // Installed after the orders are in place. In the last case a 2001 order may already be
        // deleted when the delete of 2002 aborts, and it has to be back afterwards.
        if (c.trigger)
            runSql(Bento, c.trigger);
        root->clearCalls();
        EXPECT_EQ(DBBento::deleteOldOnes(day(0), 7, c.units), c.result);
        QStringList left;
        // The order times are all different, so this sorting gives one definite list.
        for (const QStringList& r : rowsOf(Bento,
                 "SELECT button_code FROM [order] WHERE user_id = 7 ORDER BY timestamp_order"))
            left << r.value(0);
        EXPECT_EQ(left, c.left);
        // User 8 has the same button, date and window as user 7, so this row shows that cancelling
        // is limited to the given user.
        EXPECT_EQ(rowsOf(Bento, "SELECT COUNT(*) FROM [order] WHERE user_id = 8").value(0).value(0), "1");
        // A sync may follow only a cancellation that changed the table; NotPending and
        // CancelFailed must not cause one.
        EXPECT_EQ(root->calls().contains("sync"), c.result == DBBento::Cancelled);
        EXPECT_TRUE(mutexFree());
    }
}
