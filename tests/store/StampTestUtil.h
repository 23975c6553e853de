#pragma once

#include "DBDakoku.h"
#include "HxClock.h"
#include "SettingRows.h"
#include "StoreTestUtil.h"
#include "TestRoot.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <optional>

// What the stamp-store tests share.
namespace stamps
{

const QString DakokuFile = QStringLiteral("../DB/dakoku.db");
const QString MasterFile = QStringLiteral("../DB/master.db");

// Local (Asia/Tokyo) time from "yyyy-MM-dd HH:mm:ss".
inline QDateTime at(const char* text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss");
    t.setTimeSpec(Qt::LocalTime);
    return t;
}
inline qint64 secs(const char* text)
{
    return at(text).toSecsSinceEpoch();
}
// Local midnight of "yyyy-MM-dd".
inline qint64 day(const char* date)
{
    return secs((std::string(date) + " 00:00:00").c_str());
}

// A stamp row as written straight into the table by a test.
struct Row {
    int user;
    qint64 insert;
    qint64 date;
    qint64 stamp;
    int kind;
    QString flag;
    qint64 send;
};

inline void insertRow(const Row& r)
{
    runSql(DakokuFile,
        "INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, kubun, flag, send) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {r.user, r.insert, r.date, r.stamp, r.kind, r.flag, r.send});
}

// Every row as text, in storing order: user, insert, date, stamp, kind, flag, send.
inline QList<QStringList> allRows()
{
    return rowsOf(DakokuFile,
        "SELECT user_id, insert_datetime, date, stamptime, kubun, flag, send FROM dakoku "
        "ORDER BY rowid");
}

inline QStringList column(const QList<QStringList>& rows, int i)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.value(i);
    return out;
}

inline QString num(qint64 n)
{
    return QString::number(n);
}

// A fresh root, a frozen clock and Basic mode, put back afterwards. A table of
// cases starts each case with freshCase(), so no case sees another's rows.
class StampTest : public ::testing::Test
{
protected:
    void SetUp() override { freshCase(); }
    void TearDown() override { HxClock::useSystemClock(); }
    static qint64 now() { return HxClock::currentSecs(); }

    // A new root with the installed files, laid out as every case starts.
    void freshCase()
    {
        root.reset();
        root.emplace();
        layOut();
    }
    // What a case starts from; a fixture adds its own after the base's.
    virtual void layOut()
    {
        HxClock::set(at("2024-03-02 10:00:00"));
        runSql(DakokuFile, "DELETE FROM dakoku");
        runSql(DakokuFile, "DELETE FROM latest");
    }

    std::optional<TestRoot> root;
    ModeGuard mode{XSystem::Basic};
};

} // namespace stamps

inline void PrintTo(const QList<QStringList>& rows, std::ostream* os)
{
    *os << '{';
    for (const QStringList& r : rows)
        *os << '[' << r.join(QStringLiteral(", ")).toStdString() << ']';
    *os << '}';
}
