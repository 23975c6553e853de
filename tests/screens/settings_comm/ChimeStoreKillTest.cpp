// Chime entries stored while the program is killed at a random moment: each
// entry holds its old pair or its new one, never a new time with an old
// sound, and the file stays sound. HX_KILL_LOOPS sets the number of kills.
#include "DB.h"
#include "DBSetting.h"
#include "TestRoot.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char* const kDays[] = {"毎日", "日", "月", "火", "水", "木", "金", "土"};

// Round r of an entry: consecutive rounds differ in time by 61 minutes, so
// their sounds (the time modulo 20) differ too.
int timeOf(int day, int slot, int round)
{
    return (slot * 7 + day * 3 + round * 61) % 1440;
}

// Stores entries one after another for ever, writing a byte after each.
[[noreturn]] void writeForEver(int progress, int firstRound)
{
    for (int i = 0;; ++i) {
        const int day = i % 8;
        const int slot = (i / 8) % 20;
        const int round = firstRound + i / 160;
        const int time = timeOf(day, slot, round);
        if (!DBSetting::setChime(QString::fromUtf8(kDays[day]), slot, time, time % 20))
            _exit(2);
        const char b = 1;
        if (write(progress, &b, 1) != 1)
            _exit(3);
    }
}

} // namespace

TEST(ChimeStoreKill, EveryEntryHoldsItsOldOrItsNewPair)
{
    TestRoot root;
    const int loops = qMax(1, qEnvironmentVariableIntValue("HX_KILL_LOOPS") ?: 3);
    for (int loop = 0; loop < loops; ++loop) {
        SCOPED_TRACE(loop);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writeForEver(fds[1], loop * 1000);
        }
        close(fds[1]);
        // Killed after a random number of stores, in the middle of the next.
        const int target = QRandomGenerator::global()->bounded(40, 600);
        int stored = 0;
        char b = 0;
        while (stored < target && read(fds[0], &b, 1) == 1)
            ++stored;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        ASSERT_EQ(stored, target) << "the writer stopped by itself";
        ASSERT_TRUE(WIFSIGNALED(status));

        for (int day = 0; day < 8; ++day) {
            for (int slot = 0; slot < 20; ++slot) {
                int time = -7, sound = -7;
                ASSERT_TRUE(
                    DBSetting::getChimeEntry(QString::fromUtf8(kDays[day]), slot, &time, &sound));
                if (time < 0) {
                    EXPECT_EQ(sound, -1) << kDays[day] << slot;
                } else {
                    EXPECT_EQ(sound, time % 20) << kDays[day] << slot << " time " << time;
                }
            }
        }
        QList<QVariant> check;
        ASSERT_TRUE(DB::getInstance()->execQueryBase(QStringLiteral("../DB/setting.db"),
            QStringLiteral("PRAGMA integrity_check"), {}, &check));
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    }
}
