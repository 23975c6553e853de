#pragma once

#include "DBBento.h"
#include "HxClock.h"
#include "SettingRows.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <memory>

// Reaches the process-wide state of the lunch-box window driver.
class DBBentoTestAccess
{
public:
    static void reset()
    {
        for (DBBento::OrderTime& t : DBBento::bentoOrderTime)
            t = DBBento::OrderTime();
        DBBento::bentoSimekiri = false;
        DBBento::offset = 0;
        DBBento::earlyBase = 0;
        DBBento::bentoClose = QDateTime();
    }
    static bool simekiri() { return DBBento::bentoSimekiri; }
    static int end(int window) { return DBBento::bentoOrderTime[window].end; }
};

namespace bento
{

const QString Bento = QStringLiteral("../DB/bento.db");
const QString Dakoku = QStringLiteral("../DB/dakoku.db");

// The day the tests live in (a Wednesday); days are counted from it.
const QDate Today(2024, 5, 15);

inline int day(int offset)
{
    return int(Today.addDays(offset).startOfDay().toSecsSinceEpoch());
}

inline int at(int offset, int h, int m, int s = 0)
{
    return int(QDateTime(Today.addDays(offset), QTime(h, m, s)).toSecsSinceEpoch());
}

inline void setNow(int secs)
{
    HxClock::set(QDateTime::fromSecsSinceEpoch(secs));
}

inline QString n(qint64 v)
{
    return QString::number(v);
}

// An open order of lunch box "2001" (kind 501) unless told otherwise.
inline void order(int date, int window, int user, int kubun = 501, bool stamped = false,
    uint orderTime = 0, const QString& button = QStringLiteral("2001"))
{
    if (orderTime == 0)
        orderTime = uint(date - 86400 + 3600);
    ASSERT_TRUE(
        DBBento::setOrder(button, date, orderTime, window, 1, user, kubun, false, false, stamped));
}

// Orders as (button, date, window, user, kind, timestamp_close, timestamp_dakoku).
inline QList<QStringList> orders()
{
    return rowsOf(Bento,
        "SELECT button_code, date, page_code, user_id, kubun, timestamp_close, timestamp_dakoku "
        "FROM [order] ORDER BY rowid");
}

inline QStringList orderRow(
    const char* button, int date, int window, int user, int kubun, qint64 close, qint64 dakoku)
{
    return {button, n(date), n(window), n(user), n(kubun), n(close), n(dakoku)};
}

inline QStringList marker(int date, int window, int closer, qint64 close)
{
    return orderRow("0000", date, window, closer, 0, close, 1);
}

inline QList<QStringList> stamps()
{
    return rowsOf(Dakoku,
        "SELECT user_id, insert_datetime, date, stamptime, kubun, flag, send FROM dakoku "
        "ORDER BY rowid");
}

inline QStringList stamp(
    int user, qint64 insert, int date, qint64 stamptime, int kubun, const char* flag = " ")
{
    return {n(user), n(insert), n(date), n(stamptime), n(kubun), flag, "0"};
}

// Puts the test roots on a memory file system while it lives, where a commit
// costs no disk flush: the window tests make many. A killed process loses no
// written page on either kind of file system.
class MemoryTempDir
{
public:
    MemoryTempDir()
        : m_had(qEnvironmentVariableIsSet("TMPDIR"))
        , m_old(qgetenv("TMPDIR"))
    {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        if (shm.isDir() && shm.isWritable())
            qputenv("TMPDIR", "/dev/shm");
    }
    ~MemoryTempDir()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The flush after order writes is recorded instead of flushing the machine's
// disks: the tests see that it ran and stay fast.
inline void recordSync(const TestRoot& root)
{
    const QString tool = root.path(QStringLiteral("/bin/sync"));
    QFile::remove(tool);
    root.writeFile(
        QStringLiteral("/bin/sync"), "#!/bin/sh\nprintf 'sync\\n' >> \"$HX_ROOT/sim/calls.log\"\n");
    QFile::setPermissions(
        tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

inline void setEnd(int window, int end)
{
    setSettingRow(QStringLiteral("弁当受付時間帯%1(終了)").arg(window + 1), end);
}

inline void setEarly(bool on)
{
    setSettingRow(QStringLiteral("弁当締切前データ送信"), on ? 1 : 0);
}

} // namespace bento
