#pragma once

// A page switchboard for screen tests: the screens' parent, recording the
// moves they ask for.

#include "PageSwitchboard.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Records every move as one line and, like the real switchboard, deletes the
// screen that asked; the return timer's calls go to a list of their own.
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
    // The return timer's calls, apart from the moves.
    void setClockModoriTimer() override { timers << QStringLiteral("set"); }
    void stopClockModoriTimer() override { timers << QStringLiteral("stop"); }
    QStringList timers;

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
