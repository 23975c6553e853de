#pragma once

// What the two halves of the stamp table share: DBDakoku.cpp stores stamps
// and keeps their send states, DBDakokuQuery.cpp counts, lists, searches and
// corrects them. Fixed fragments of the statements and the time rules live
// here once, so both halves name the same columns and windows.

#include "DB.h"
#include "DBSetting.h"
#include "HxClock.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <algorithm>

namespace dakoku
{

const QString File = QStringLiteral("../DB/dakoku.db");

const char* const BatchColumns = "user_id, date, stamptime, kubun, flag, rowid";
const char* const InsertRow = "INSERT INTO dakoku (user_id, insert_datetime, date, stamptime, "
                              "kubun, flag, send) VALUES (?, ?, ?, ?, ?, ?, 0)";

const QString DoubleStampSetting = QStringLiteral("二重打刻有効秒数");
const QString DoubleReasonSetting = QStringLiteral("二重事由有効秒数");

// One statement on dakoku.db whose rows are not read.
inline bool execWrite(const QString& sql, const QVariantList& values)
{
    QList<QVariant> unused;
    return DB::getInstance()->execQueryBase(File, sql, values, &unused);
}

inline qint64 nowSecs()
{
    return HxClock::currentSecs();
}

inline bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// A setting in seconds; one that cannot be read counts as 0.
inline int secondsSetting(const QString& jname)
{
    int v = 0;
    DBSetting::getCachedSetting(jname, &v);
    return v;
}

// The upload hold-back of Velto mode: rows stored before this time can no
// longer be cancelled as double stamps.
inline qint64 oldEnoughBefore()
{
    const int hold
        = std::max(secondsSetting(DoubleStampSetting), secondsSetting(DoubleReasonSetting));
    return nowSecs() - hold;
}

} // namespace dakoku
