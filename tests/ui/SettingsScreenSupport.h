#pragma once

// The settings screens' test bed: a recording page switchboard as the
// screens' parent, and rows of the settings and key-type tables.

#include "DB.h"
#include "PageSwitchboard.h"
#include "SettingRows.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

// Records every move as one line and, like the real switchboard, deletes the
// screen that asked.
class RecordingSwitchboard : public QObject, public PageSwitchboard
{
public:
    QStringList moves;

    void moveToAlert(int pageCode, QObject* from) override
    {
        record(QStringLiteral("moveToAlert %1").arg(pageCode), from);
    }
    void moveToShokai(int pageCode, QObject* from, QString key, QString key2) override
    {
        record(QStringLiteral("moveToShokai %1 %2 %3").arg(pageCode).arg(key, key2), from);
    }
    void movePage(int pageCode, QObject* from) override
    {
        record(QStringLiteral("movePage %1").arg(pageCode), from);
    }
    void moveToMenu(int pageCode, QObject* from, MenuModes::MenuMode mode) override
    {
        if (pageCode == 0)
            return;
        record(QStringLiteral("moveToMenu %1 mode %2").arg(pageCode).arg(int(mode)), from);
    }
    void moveToShosai(int pageCode, QObject* from, QString key) override
    {
        if (pageCode == 0)
            return;
        record(QStringLiteral("moveToShosai %1 %2").arg(pageCode).arg(key), from);
    }
    void returnPage(QObject* from, bool keepLock) override
    {
        record(QStringLiteral("returnPage %1").arg(keepLock ? "keep" : "release"), from);
    }
    void changeSettings() override { moves << QStringLiteral("changeSettings"); }

    // The screen that is shown (null once a move deleted it).
    QObject* screen = nullptr;

private:
    void record(const QString& line, QObject* from)
    {
        moves << line;
        if (from == screen)
            screen = nullptr;
        delete from;
    }
};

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
