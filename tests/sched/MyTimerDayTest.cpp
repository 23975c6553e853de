#include "SchedulerTestSupport.h"

#include <QMap>

namespace
{

// A whole day on the settable clock, one 300 ms tick after another, with the
// settings a terminal would have: every daily deadline fires exactly once, at
// its time, and is left armed for the next day.
TEST_F(SchedulerTest, SimulatedDayFiresEachDailyDeadlineExactlyOnce)
{
    setSettingRow("出勤無効時間帯(開始)", 22 * 60);
    setSettingRow("出勤無効時間帯(終了)", 5 * 60);
    setSettingRow("出勤モード(開始)", 6 * 60);
    setSettingRow("出勤モード(終了)", 10 * 60 + 30);
    setSettingRow("退勤モード(開始)", 17 * 60);
    setSettingRow("退勤モード(終了)", 21 * 60);
    setSettingRow("弁当受付時間帯1(終了)", 9 * 60 + 30);
    setSettingRow("弁当受付時間帯2(終了)", 11 * 60);
    setSettingRow("弁当受付時間帯3(終了)", 15 * 60);
    setSettingRow("弁当受付時間帯4(終了)", 1439); // closes at midnight, for the day that ends
    setSettingRow("NTPサーバーを使用", 1);
    setSettingRow("NTPサーバーの同期時刻", 3 * 60 + 15);
    const int address[] = {10, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        setSettingRow(QByteArray("NTPサーバー" + QByteArray::number(i)).constData(), address[i]);
    setSettingRow("リブート機能", 1);
    setSettingRow("リブート時間帯", 2 * 60);

    // Settings loaded a little after midnight, as after a start-up.
    const QDateTime start = today(0, 0, 0, 150);
    startAt(start);
    timer->setShukinMukou();
    timer->setKinmuMode();
    timer->setBentoClose();
    timer->setSntpSync();
    timer->setReboot();
    timer->unlockTimer();

    QMap<QString, QList<QTime>> fired;
    QObject context;
    const auto note = [&](const QString& what) {
        const QTime t = HxClock::now().time();
        fired[what] << QTime(t.hour(), t.minute(), t.second());
    };
    MyTimer* t = timer.get();
    QObject::connect(t, &MyTimer::timeoutShukinMukou, &context,
        [&](bool on) { note(on ? "ShukinMukou on" : "ShukinMukou off"); });
    QObject::connect(t, &MyTimer::timeoutShukinMode, &context,
        [&](bool on, bool) { note(on ? "ShukinMode on" : "ShukinMode off"); });
    QObject::connect(t, &MyTimer::timeoutTaikinMode, &context,
        [&](bool on) { note(on ? "TaikinMode on" : "TaikinMode off"); });
    QList<QDateTime> closedDays[4];
    QObject::connect(t, &MyTimer::timeoutBentoClose, &context, [&](int page, QDateTime d) {
        note(QStringLiteral("BentoClose %1").arg(page + 1));
        closedDays[page] << d;
    });
    QObject::connect(t, &MyTimer::timeoutReboot, &context, [&] { note("Reboot"); });

    runUntil(start.addDays(1));

    const QTime reboot = XSystem::rebootTime();
    const QMap<QString, QList<QTime>> expected = {
        {"ShukinMukou on", {QTime(22, 0)}},
        {"ShukinMukou off", {QTime(5, 0)}},
        {"ShukinMode on", {QTime(6, 0)}},
        {"ShukinMode off", {QTime(10, 30)}},
        {"TaikinMode on", {QTime(17, 0)}},
        {"TaikinMode off", {QTime(21, 0)}},
        {"BentoClose 1", {QTime(9, 31)}},
        {"BentoClose 2", {QTime(11, 1)}},
        {"BentoClose 3", {QTime(15, 1)}},
        {"BentoClose 4", {QTime(0, 0)}},
        {"Reboot", {reboot}},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(fired.value(it.key()), it.value());
    }
    EXPECT_EQ(fired.size(), expected.size());
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(closedDays[n], QList<QDateTime>{today(0, 0)}) << "window " << n + 1;
    EXPECT_EQ(logLinesWith("SNTP同期！！"), 1);
    EXPECT_EQ(logLinesWith("NTP同期:"), 1); // the synchronisation program was started once

    // Each daily deadline now waits for the next day.
    const QDateTime end = HxClock::now();
    for (int d = MyTimer::ShukinMukouStart; d <= MyTimer::SntpSync; ++d) {
        if (d == MyTimer::DataRequest)
            continue;
        SCOPED_TRACE(d);
        const QDateTime next = timer->deadline(MyTimer::Deadline(d));
        EXPECT_GT(next, end);
        EXPECT_LE(next, end.addDays(1));
    }
}

} // namespace
