// The communication settings list's refresh against the clock screen's
// per-second redraw, both on the real GUI server in the same run: a refresh
// reads every value again (settings, the network status file, the
// resolver's file), builds the whole list and waits for Vellum's answer.
// The list refreshes every 5 s, the clock every second: the refresh should
// cost well under five clock redraws.
//
//   build/bench/hx_comm_refresh_bench [rounds]
#include "DBSetting.h"
#include "Form1Clock.h"
#include "Form4Settei6Tsusin.h"
#include "HxClock.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "RecordingSwitchboard.h"
#include "VellumProgram.h"
#include "XSystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextCodec>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// The controller's redraw, reached the way its tests reach it.
class Form1ClockTestAccess
{
public:
    static void redraw(Form1Clock* c) { c->dispClockParts(); }
    static int formActive(Form1Clock* c) { return c->formActive; }
};

namespace
{

double perDraw(qint64 ms, int n)
{
    return n > 0 ? double(ms) / n : 0;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    QCoreApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    const int n = argc > 1 ? std::atoi(argv[1]) : 200;

    VellumProgram vellum;
    vellum.start();
    if (!vellum.waitForSocket()) {
        std::fprintf(stderr, "Vellum did not start\n");
        return 1;
    }
    // A Cloud terminal on DHCP: the list reads the live values.
    vellum.root().writeFile(QStringLiteral("/var/tmp/network.status"),
        "eth0\n192.168.10.23\n255.255.255.0\nup\n\n\n\n\n192.168.10.1\n\n");
    vellum.root().writeFile(QStringLiteral("/etc/resolv.conf"), "nameserver 192.168.10.1 # eth0\n");
    HxClock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0)));
    XSystem::setSettingReader(static_cast<bool (*)(QString, int*)>(&DBSetting::getSetting));
    XSystem::setMode(XSystem::Cloud);
    MyTimer::getInstance();
    MyLabel* label = MyLabel::getInstance();
    int ready = 0;
    QObject::connect(label, &MyLabel::ready, [&] { ++ready; });

    qint64 clockMs = 0;
    {
        Form1Clock clock(nullptr);
        if (!QTest::qWaitFor(
                [&] { return Form1ClockTestAccess::formActive(&clock) == 2; }, 10000)) {
            std::fprintf(stderr, "the clock screen did not go live\n");
            return 1;
        }
        QElapsedTimer t;
        const int base = ready;
        t.start();
        for (int i = 0; i < n; ++i) {
            HxClock::advanceMs(1000);
            Form1ClockTestAccess::redraw(&clock);
            QTest::qWaitFor([&] { return ready > base + i; }, 5000);
        }
        clockMs = t.elapsed();
    }

    qint64 listMs = 0;
    {
        RecordingSwitchboard board;
        auto* list = new Form4Settei6Tsusin(&board, MenuModes::Normal);
        QTest::qWaitFor([&] { return !label->isWaiting(); }, 5000);
        QElapsedTimer t;
        const int base = ready;
        t.start();
        for (int i = 0; i < n; ++i) {
            QMetaObject::invokeMethod(list, "timeout");
            QTest::qWaitFor([&] { return ready > base + i; }, 5000);
        }
        listMs = t.elapsed();
        delete list;
    }
    HxClock::useSystemClock();

    const double clock = perDraw(clockMs, n);
    const double list = perDraw(listMs, n);
    std::printf("clock redraw drawn and answered:     %.2f ms (%d rounds)\n", clock, n);
    std::printf("list refresh read, drawn, answered:  %.2f ms\n", list);
    std::printf("refresh / clock redraw:              %.2f (the list refreshes every 5 s, the "
                "clock every 1 s)\n",
        clock > 0 ? list / clock : 0);
    std::printf("share of the 5 s period:             %.4f %%\n", list / 5000.0 * 100);
    return 0;
}
