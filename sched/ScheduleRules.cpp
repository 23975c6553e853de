#include "ScheduleRules.h"

#include "XSystem.h"

QDateTime ScheduleRules::midnightOf(const QDateTime& now)
{
    return QDateTime(now.date(), QTime(0, 0));
}

QDateTime ScheduleRules::nextOccurrence(const QDateTime& now, qint64 secsAfterMidnight)
{
    QDateTime t = midnightOf(now).addSecs(secsAfterMidnight);
    if (now >= t)
        t = t.addDays(1);
    return t;
}

ScheduleRules::DataRequest ScheduleRules::dataRequest(
    const QDateTime& now, int startSec, int cycleSec, int mode, bool shotFlag)
{
    DataRequest r;
    r.shotFlag = shotFlag;
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    r.at = hour.addSecs(startSec);

    const qint64 nowSecs = now.toSecsSinceEpoch();
    const qint64 atSecs = r.at.toSecsSinceEpoch();
    if (atSecs <= nowSecs) {
        // Whole cycles until the first grid point later than now. A single cycle
        // is not enough when the cycle is shorter than an hour: the request would
        // still be due, and every re-arming after it would fire at once again.
        const qint64 cycle = cycleSec > 0 ? cycleSec : DefaultCycleSecs;
        const qint64 steps = (nowSecs - atSecs) / cycle + 1;
        r.at = r.at.addSecs(steps * cycle);
    }

    r.regular = r.at;
    if (mode == XSystem::Cloud) {
        r.shotFlag = false;
    } else if (mode == XSystem::Velto) {
        const qint64 gap = r.at.toSecsSinceEpoch() - nowSecs;
        if (gap <= ShotSecs) {
            r.shotFlag = false;
        } else {
            r.at = now.addSecs(ShotSecs);
            r.shotFlag = true;
        }
    }
    return r;
}

ScheduleRules::BentoClose ScheduleRules::bentoClose(const QDateTime& now, int endMinute)
{
    BentoClose b;
    b.date = midnightOf(now);
    b.close = b.date.addSecs(qint64(endMinute + 1) * 60);
    if (now >= b.close) {
        b.close = b.close.addDays(1);
        b.date = b.date.addDays(1);
    }
    return b;
}
