// A correction killed at any moment: a child corrects one day's clock-in and
// flips its work category back and forth with the store operations the work
// inquiries use, and is killed with SIGKILL at a random point. The day then
// holds exactly one live category, the old one or the new one, one live
// clock-in, and the file is sound. HX_KILL_LOOPS raises the number of kills.
#include "CorrectionRules.h"
#include "DBDakoku.h"
#include "InquiryTestSupport.h"
#include "TestRoot.h"

#include <chrono>
#include <csignal>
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
