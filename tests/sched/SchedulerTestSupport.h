#pragma once

#include "Heartbeat.h"
#include "HxClock.h"
#include "LogCapture.h"
#include "ModeGuard.h"
#include "MyTimer.h"
#include "QtPrinters.h"
#include "SettingRows.h"
#include "TestRoot.h"
#include "XSystem.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure messages for deadlines.
inline void PrintTo(const QDateTime& t, std::ostream* os)
{
    *os << (MyTimer::isArmed(t) ? t.toString(Qt::ISODateWithMs).toStdString()
                                : std::string("disarmed"));
}

// A scheduler of its own for each test, with a way to put a deadline straight
// at a chosen time (the tick's order does not depend on how a deadline was armed).
class ProbeTimer : public MyTimer
{
public:
    ProbeTimer() = default;
    void arm(Deadline which, const QDateTime& t) { m_deadline[which] = t; }
    void setBentoCloseDate(int n, const QDateTime& t) { m_bentoCloseDate[n - 1] = t; }
};

// Every signal of the scheduler as one line of text, in the order emitted. With
// a root, each platform program run since the previous signal is listed before
// it as "run:<name> <args>".
class Recorder
{
public:
    explicit Recorder(MyTimer* t, const TestRoot* root = nullptr)
        : m_root(root)
    {
        QObject* c = &m_context;
        QObject::connect(t, &MyTimer::timeoutUraMenu, c, [this] { add("UraMenu"); });
        QObject::connect(t, &MyTimer::timeoutHvxLock, c, [this] { add("HvxLock"); });
        QObject::connect(t, &MyTimer::timeoutClockModori, c, [this] { add("ClockModori"); });
        QObject::connect(t, &MyTimer::timeoutDaiichiModori, c,
            [this](bool u) { add(QStringLiteral("DaiichiModori(%1)").arg(text(u))); });
        QObject::connect(t, &MyTimer::timeoutCardValidTime, c,
            [this](bool u) { add(QStringLiteral("CardValidTime(%1)").arg(text(u))); });
        QObject::connect(t, &MyTimer::timeoutTouchYusen, c, [this] { add("TouchYusen"); });
        QObject::connect(t, &MyTimer::timeoutFukusuKubun, c, [this] { add("FukusuKubun"); });
        QObject::connect(t, &MyTimer::timeoutShukinMukou, c,
            [this](bool e) { add(QStringLiteral("ShukinMukou(%1)").arg(text(e))); });
        QObject::connect(t, &MyTimer::timeoutShukinMode, c, [this](bool e, bool u) {
            add(QStringLiteral("ShukinMode(%1,%2)").arg(text(e), text(u)));
        });
        QObject::connect(t, &MyTimer::timeoutTaikinMode, c,
            [this](bool e) { add(QStringLiteral("TaikinMode(%1)").arg(text(e))); });
        QObject::connect(t, &MyTimer::timeoutDataRequest, c,
            [this](bool s) { add(QStringLiteral("DataRequest(%1)").arg(text(s))); });
        QObject::connect(t, &MyTimer::timeoutBentoClose, c, [this](int page, QDateTime day) {
            add(QStringLiteral("BentoClose(%1,%2)")
                    .arg(page)
                    .arg(day.toString(QStringLiteral("MM-dd hh:mm:ss"))));
        });
        QObject::connect(t, &MyTimer::timeoutReboot, c, [this] { add("Reboot"); });
    }

    QStringList events;

private:
    static QString text(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
    void add(const QString& e)
    {
        if (m_root) {
            const QStringList calls = m_root->calls();
            for (int i = m_callsSeen; i < calls.size(); ++i)
                events << QStringLiteral("run:") + calls.at(i);
            m_callsSeen = calls.size();
        }
        events << e;
    }

    QObject m_context;
    const TestRoot* m_root;
    int m_callsSeen = 0;
};

// A fresh root and settings table, the settable clock and a scheduler of the
// test's own, with the backlight lit.
class SchedulerTest : public ::testing::Test
{
protected:
    static QDate day() { return QDate(2026, 3, 10); }
    static QDateTime today(int h, int m, int s = 0, int ms = 0)
    {
        return QDateTime(day(), QTime(h, m, s, ms));
    }
    static QDateTime tomorrow(int h, int m, int s = 0)
    {
        return QDateTime(day().addDays(1), QTime(h, m, s));
    }

    void SetUp() override
    {
        HxClock::set(today(9, 0));
        setBacklightLine(1);
        clearSettingRows();
        timer = std::make_unique<ProbeTimer>();
    }
    void TearDown() override
    {
        timer.reset();
        HxClock::useSystemClock();
    }

    void setBacklightLine(int level)
    {
        root.writeFile(
            QStringLiteral("/sys/class/gpio/gpio40/value"), QByteArray::number(level) + '\n');
    }
    int backlightLine() const
    {
        return root.readFile(QStringLiteral("/sys/class/gpio/gpio40/value")).trimmed().toInt();
    }

    // The clock at t, taken as the scheduler's last tick (as after a settings load).
    void startAt(const QDateTime& t)
    {
        HxClock::set(t);
        timer->unlockTimer();
    }
    void tickAt(const QDateTime& t)
    {
        HxClock::set(t);
        timer->tickerTask();
    }
    void tickAfter(qint64 ms)
    {
        HxClock::advanceMs(ms);
        timer->tickerTask();
    }
    // Ticks every 300 ms until the clock has reached `end`.
    void runUntil(const QDateTime& end)
    {
        while (HxClock::now() < end)
            tickAfter(300);
    }

    int logLinesWith(const QString& text) const
    {
        int n = 0;
        for (const QByteArray& l : log.syslogLines())
            n += QString::fromUtf8(l).contains(text) ? 1 : 0;
        return n;
    }

    TestRoot root;
    ModeGuard mode{XSystem::Basic};
    XSystemReadsSettingTable settingReader;
    LogCapture log;
    std::unique_ptr<ProbeTimer> timer;
};
