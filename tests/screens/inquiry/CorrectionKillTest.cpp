// Corrections killed at any moment, with the store operations the work
// inquiries use. A child corrects one day's clock-in and flips its work
// category back and forth and is killed with SIGKILL at a random point: the
// day then holds exactly one live category, the old one or the new one, one
// live clock-in, and the file is sound. A child moves a going-out whose row
// is renumbered by the move and is killed anywhere in that write: the row is
// wholly as before or wholly as after. HX_KILL_LOOPS raises the number of
// kills.
#include "CorrectionRules.h"
#include "DBDakoku.h"
#include "InquiryTestSupport.h"
#include "TestRoot.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace inquiry;

namespace
{

const char* const kDay = "2024-04-10";

// The child: one time correction and one category change after the other,
// reporting each category committed. It never returns.
[[noreturn]] void correctUntilKilled(int reportFd)
{
    const int date = int(midnight(kDay));
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT stamptime FROM dakoku WHERE user_id = 1 AND kubun = 1 AND "
                       "flag IN (' ', 'A')"),
        {}, &rows);
    QString clockIn = rows.value(0).value(0);
    DBDakoku::Dakoku category;
    DBDakoku::getDakokuShoukai(QStringLiteral("1"), date, 4001, &category);
    int kind = category.stamptime.isEmpty() ? 4002 : 4001;
    for (int i = 0;; ++i) {
        const int minutes = 480 + i % 120;
        if (DBDakoku::setDakokuShoukai(QStringLiteral("1"), date, clockIn, 1, minutes,
                CorrectionRules::pickFor(1)))
            clockIn = QString::number(date + minutes * 60);
        const int next = kind == 4001 ? 4002 : 4001;
        if (DBDakoku::setDakokuShoukaiKubun(QStringLiteral("1"), date, QString::number(date), kind,
                next, CorrectionRules::pickFor(next))) {
            kind = next;
            if (write(reportFd, &kind, sizeof kind) != sizeof kind)
                _exit(2);
        }
    }
}

QList<QStringList> live(const char* kinds)
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT kubun FROM dakoku WHERE user_id = 1 AND date = ? AND flag IN "
                       "(' ', 'A', 'S') AND %1")
            .arg(QLatin1String(kinds)),
        {midnight(kDay)}, &rows);
    return rows;
}

} // namespace

TEST(CorrectionKill, ADayKeepsOneLiveCategoryWhereverTheKillLands)
{
    TestRoot root;
    addStamps({{1, kDay, 540, 1}, {1, kDay, 0, 4001}});
    const int loops = qMax(1, qEnvironmentVariableIntValue("HX_KILL_LOOPS") ?: 10);
    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> settle(2, 20);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    // The time of one round of corrections, measured as the kills go on.
    double roundUs = 3000;
    int reportedAtAll = 0;
    for (int loop = 0; loop < loops; ++loop) {
        SCOPED_TRACE(loop);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            correctUntilKilled(fds[1]);
        }
        close(fds[1]);
        // A few categories committed, then the kill anywhere in the next.
        QList<int> reported;
        int kind = 0;
        const int wanted = settle(random);
        const auto start = std::chrono::steady_clock::now();
        while (reported.size() < wanted && read(fds[0], &kind, sizeof kind) == sizeof kind)
            reported << kind;
        if (reported.size() > 1)
            roundUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                          .count()
                / reported.size();
        // Anywhere in the round after the last report.
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(share(random) * roundUs)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while (read(fds[0], &kind, sizeof kind) == sizeof kind)
            reported << kind;
        close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself";
        reportedAtAll += reported.size();

        QList<QVariant> check;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("PRAGMA integrity_check"), {}, &check));
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
        // One live category: the last one reported, or the one committed
        // after it whose report the kill cut off.
        const QList<QStringList> categories
            = live("kubun BETWEEN 4000 AND 7999 AND NOT kubun BETWEEN 5000 AND 6999");
        ASSERT_EQ(categories.size(), 1);
        const int now = categories.at(0).value(0).toInt();
        EXPECT_TRUE(now == 4001 || now == 4002) << now;
        if (!reported.isEmpty())
            EXPECT_TRUE(now == reported.last() || now == (reported.last() == 4001 ? 4002 : 4001));
        EXPECT_EQ(live("kubun = 1").size(), 1) << "the clock-in was lost or doubled";
    }
    EXPECT_GT(reportedAtAll, 0) << "no category change was ever committed";
}

namespace
{

const char* const kPairDay = "2024-04-11";

// The going-out at 12:00 of an employee whose first pair is empty, moved to
// `minutes` as the work inquiry saves it: the six pair cells as the save
// leaves them, their renumbering written with the move.
bool moveGoingOut(int minutes)
{
    const int date = int(midnight(kPairDay));
    const QString goingOut = QString::number(date + 720 * 60);
    QList<CorrectionRules::PairCell> six;
    for (int i = 0; i < 6; ++i) {
        CorrectionRules::PairCell c;
        c.present = true;
        c.date = date;
        if (i == 2) {
            c.filled = true;
            c.kind = 103;
            c.stamptime = QString::number(date + minutes * 60);
        } else if (i == 3) {
            c.filled = true;
            c.kind = 4;
            c.stamptime = QString::number(date + 780 * 60);
        }
        six << c;
    }
    return DBDakoku::setDakokuShoukai(QStringLiteral("2"), date, goingOut, 103, minutes,
        CorrectionRules::pickFor(103), CorrectionRules::kindChanges(six));
}

// The child: the move, with SIGKILL set to come `killAfterNs` after it
// starts, wherever the move then is; done, it waits for that kill.
[[noreturn]] void moveUntilKilled(int minutes, qint64 killAfterNs)
{
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGKILL;
    timer_t timer;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        _exit(3);
    itimerspec when{};
    when.it_value.tv_sec = time_t(killAfterNs / 1000000000);
    when.it_value.tv_nsec = long(killAfterNs % 1000000000);
    if (timer_settime(timer, 0, &when, nullptr) != 0)
        _exit(3);
    moveGoingOut(minutes);
    for (;;)
        pause();
}

// How long a move takes in a child of this process, where the kills land:
// the middle one of a few.
qint64 moveInAChildNs()
{
    QList<qint64> times;
    for (int i = 0; i < 5; ++i) {
        int fds[2];
        if (pipe(fds) != 0)
            return 0;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const auto start = std::chrono::steady_clock::now();
            moveGoingOut(730 + i);
            const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now() - start)
                                  .count();
            _exit(write(fds[1], &ns, sizeof ns) == sizeof ns ? 0 : 2);
        }
        close(fds[1]);
        qint64 ns = 0;
        if (read(fds[0], &ns, sizeof ns) == sizeof ns)
            times << ns;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    std::sort(times.begin(), times.end());
    return times.value(times.size() / 2);
}

// The live going-out and re-entry of the day: kind and minutes after midnight.
QList<QStringList> pairs()
{
    QList<QStringList> rows;
    DB::getInstance()->selectQueryBase(QStringLiteral("../DB/dakoku.db"),
        QStringLiteral("SELECT kubun, (stamptime - date) / 60 FROM dakoku WHERE user_id = 2 AND "
                       "date = ? AND flag IN (' ', 'A', 'S') ORDER BY rowid"),
        {midnight(kPairDay)}, &rows);
    return rows;
}

void layOutPairs()
{
    execDakoku(QStringLiteral("DELETE FROM dakoku WHERE user_id = 2"));
    addStamps({{2, kPairDay, 720, 103}, {2, kPairDay, 780, 4}});
}

} // namespace

TEST(CorrectionKill, AMoveAndItsRenumberingLandWholeOrNotAtAll)
{
    TestRoot root;
    const QList<QStringList> before{{"103", "720"}, {"4", "780"}};
    layOutPairs();
    ASSERT_TRUE(moveGoingOut(730));
    ASSERT_EQ(pairs(), (QList<QStringList>{{"121", "730"}, {"22", "780"}}));
    // The kills land anywhere within about the time of a move.
    layOutPairs();
    const qint64 moveNs = moveInAChildNs();
    ASSERT_GT(moveNs, 0);

    const int loops = qMax(1, qEnvironmentVariableIntValue("HX_KILL_LOOPS") ?: 100);
    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", one move " << moveNs << " ns");
    std::mt19937 random(seed);
    std::uniform_int_distribution<qint64> killAt(1, moveNs * 6 / 5);
    int whollyOld = 0;
    int whollyNew = 0;
    for (int loop = 0; loop < loops; ++loop) {
        SCOPED_TRACE(loop);
        layOutPairs();
        const int minutes = 721 + loop % 60;
        const qint64 killAfterNs = killAt(random);
        const pid_t pid = fork();
        if (pid == 0)
            moveUntilKilled(minutes, killAfterNs);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself";

        QList<QVariant> check;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/dakoku.db"),
            QStringLiteral("PRAGMA integrity_check"), {}, &check));
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
        const QList<QStringList> now = pairs();
        const QList<QStringList> after{{"121", QString::number(minutes)}, {"22", "780"}};
        if (now == before)
            ++whollyOld;
        else if (now == after)
            ++whollyNew;
        else
            ADD_FAILURE() << "the row is neither as before nor as after: "
                          << QStringList(now.value(0) + now.value(1)).join(' ').toStdString();
    }
    RecordProperty("wholly_old", whollyOld);
    RecordProperty("wholly_new", whollyNew);
}
