#pragma once

// The settings screens' test bed: a recording page switchboard as the
// screens' parent, and rows of the settings and key-type tables.

#include "DB.h"
#include "DBSetting.h"
#include "RecordingSwitchboard.h"
#include "SettingRows.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

inline void execSettingDb(const QString& sql, const QVariantList& values = {})
{
    QList<QVariant> unused;
    ASSERT_TRUE(
        DB::getInstance()->execQueryBase(QStringLiteral("../DB/setting.db"), sql, values, &unused))
        << sql.toStdString();
}

// A setting row with its bounds.
inline void setSettingRowWithRange(const QString& jname, int value, int min, int max)
{
    execSettingDb(QStringLiteral("INSERT INTO setting (jname, value, min, max) VALUES (?, ?, ?, ?) "
                                 "ON CONFLICT(jname) DO UPDATE SET value = excluded.value, "
                                 "min = excluded.min, max = excluded.max"),
        {jname, value, min, max});
}

// The key type of a setting, as the settings screens look it up.
inline void setKeyTypeRow(const QString& name, const QString& keyType)
{
    execSettingDb(QStringLiteral("DELETE FROM manual WHERE name = ?"), {name});
    execSettingDb(QStringLiteral("INSERT INTO manual (name, jname, keytype) VALUES (?, ?, ?)"),
        {name, name, keyType});
}

inline int settingValue(const QString& jname)
{
    int v = -12345;
    DBSetting::getSetting(jname, &v);
    return v;
}
