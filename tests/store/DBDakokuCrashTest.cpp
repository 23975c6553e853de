#include "StampTestUtil.h"

#include <QSet>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace stamps;

namespace
{

const int Users = 3;

// The child: stores one attempt after another (a work category with its
// clock-in, cancelling the same employee's previous attempt) and reports the
// number of each attempt once it is committed. It never returns.
[[noreturn]] void storeUntilKilled(int first, int reportFd)
{
    const qint64 base = secs("2024-03-02 08:00:00");
    HxClock::set(QDateTime::fromSecsSinceEpoch(base + first));
    for (int i = first;; ++i) {
        const QDateTime stamp = QDateTime::fromSecsSinceEpoch(base + i);
        if (DBDakoku::setDakokuAttempt(1 + i % Users, {4001}, stamp)) {
            if (write(reportFd, &i, sizeof i) != sizeof i)
                _exit(2);
        }
        HxClock::advanceMs(1000); // so the next attempt of this employee cancels this one
    }
}

// Runs one child: waits for `settle` reports, then lets it run on for
// `delay` (a fraction of one attempt, so the kill lands anywhere in the next
// one) and kills it. Returns every attempt reported and, in `gap`, the mean
// time between two reports.
QList<int> runAndKill(
    int first, int settle, std::chrono::microseconds delay, std::chrono::microseconds* gap)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        storeUntilKilled(first, fds[1]);
    }
    close(fds[1]);
    QList<int> reported;
    int n;
    const auto start = std::chrono::steady_clock::now();
    while (reported.size() < settle && read(fds[0], &n, sizeof n) == sizeof n)
        reported << n;
    if (settle > 1)
        *gap = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - start)
            / settle;
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    while (read(fds[0], &n, sizeof n) == sizeof n)
        reported << n;
    close(fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself";
    return reported;
}

TEST(StampCrash, EveryConfirmedStampSurvivesAKilledProcess)
{
    TestRoot root;
    setSettingRow("二重打刻有効秒数", 999);
    runSql(DakokuFile, "DELETE FROM dakoku");
    const qint64 base = secs("2024-03-02 08:00:00");

    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> settle(0, 4);
    std::uniform_real_distribution<double> share(0.0, 1.5);
    std::chrono::microseconds gap(20000); // until measured

    QSet<int> confirmed;
    for (int round = 0; round < 40; ++round) {
        // Carry on after the newest attempt on file, committed or not.
        QString newest;
        DB::getInstance()->execQuery(DakokuFile, "SELECT max(stamptime) FROM dakoku", {}, &newest);
        const int first = newest.isEmpty() ? 0 : int(newest.toLongLong() - base) + 1;
        const auto delay = std::chrono::microseconds(qint64(share(random) * double(gap.count())));
        for (int i : runAndKill(first, settle(random), delay, &gap))
            confirmed << i;
    }
    ASSERT_FALSE(confirmed.isEmpty()) << "no attempt was ever committed";

    EXPECT_EQ(rowsOf(DakokuFile, "PRAGMA integrity_check"), QList<QStringList>{{"ok"}});

    // Every confirmed attempt is there exactly once, with its pair.
    const QList<QStringList> counts = rowsOf(DakokuFile,
        "SELECT stamptime, sum(kubun = 4001), sum(kubun = 1), count(DISTINCT flag), "
        "min(user_id), max(user_id) FROM dakoku GROUP BY stamptime");
    QSet<int> onFile;
    for (const QStringList& r : counts) {
        const int i = int(r[0].toLongLong() - base);
        SCOPED_TRACE(i);
        onFile << i;
        // Both rows of a pair or neither, sharing their flag and employee.
        EXPECT_EQ(r[1], "1");
        EXPECT_EQ(r[2], "1");
        EXPECT_EQ(r[3], "1");
        EXPECT_EQ(r[4], r[5]);
    }
    for (int i : confirmed)
        EXPECT_TRUE(onFile.contains(i)) << "confirmed attempt " << i << " is missing";
    // At most the one attempt per kill that was committed but not yet reported.
    EXPECT_LE(onFile.size() - confirmed.size(), 40);

    // A cancel never went through without the stamp that caused it: each
    // employee's newest attempt is live and every earlier one cancelled.
    for (int user = 1; user <= Users; ++user) {
        SCOPED_TRACE(user);
        const QList<QStringList> rows = rowsOf(DakokuFile,
            "SELECT stamptime, flag FROM dakoku WHERE user_id = ? AND kubun = 4001 "
            "ORDER BY stamptime",
            {user});
        if (rows.isEmpty())
            continue;
        for (int k = 0; k < rows.size(); ++k)
            EXPECT_EQ(rows[k][1], k + 1 == rows.size() ? " " : "D") << rows[k][0].toStdString();
    }
}

} // namespace
