// The clock screen's per-second redraw against the real GUI server: how many
// redraw requests the controller builds and Vellum draws and answers per
// second (each one a new second on the settable clock), next to the bare
// exchange of an empty request and its answer; then HalvernX's resident
// memory once its clock screen is live (goal: under 40 MB).
//
//   build/bench/hx_clock_bench [redraws]
#include "Form1Clock.h"
#include "HalvernXProgram.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "VellumProgram.h"
#include "XSystem.h"
#include "DBSetting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

double rate(int n, qint64 ms)
{
    return ms > 0 ? n * 1000.0 / double(ms) : 0;
}

long rssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    QCoreApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    const int n = argc > 1 ? std::atoi(argv[1]) : 300;

    double redrawsPerSec = 0;
    double barePerSec = 0;
    double builtPerSec = 0;
    {
        VellumProgram vellum;
        vellum.start();
        if (!vellum.waitForSocket()) {
            std::fprintf(stderr, "Vellum did not start\n");
            return 1;
        }
        HxClock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0)));
        XSystem::setSettingReader(static_cast<bool (*)(QString, int*)>(&DBSetting::getSetting));
        XSystem::setMode(XSystem::Basic);
        MyTimer::getInstance();
        MyLabel* label = MyLabel::getInstance();
        int ready = 0;
        QObject::connect(label, &MyLabel::ready, [&] { ++ready; });
        Form1Clock clock(nullptr);
        if (!QTest::qWaitFor([&] { return Form1ClockTestAccess::formActive(&clock) == 2; }, 10000)) {
            std::fprintf(stderr, "the clock screen did not go live\n");
            return 1;
        }

        // Bare exchange: an empty request and its answer.
        QElapsedTimer t;
        int base = ready;
        t.start();
        for (int i = 0; i < n; ++i) {
            label->setFlash();
            QTest::qWaitFor([&] { return ready > base + i; }, 5000);
        }
        barePerSec = rate(n, t.elapsed());

        // The redraw of a new second each time.
        base = ready;
        t.restart();
        for (int i = 0; i < n; ++i) {
            HxClock::advanceMs(1000);
            Form1ClockTestAccess::redraw(&clock);
            QTest::qWaitFor([&] { return ready > base + i; }, 5000);
        }
        redrawsPerSec = rate(n, t.elapsed());

        // Built and sent without waiting for the answers.
        base = ready;
        t.restart();
        for (int i = 0; i < n; ++i) {
            HxClock::advanceMs(1000);
            Form1ClockTestAccess::redraw(&clock);
        }
        builtPerSec = rate(n, t.elapsed());
        QTest::qWaitFor([&] { return ready >= base + n; }, 60000);
        HxClock::useSystemClock();
    }

    long rss = -1;
    {
        VellumProgram vellum;
        vellum.start();
        vellum.waitForSocket();
        HalvernXProgram halvernx(vellum.root());
        halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0)));
        halvernx.start({QStringLiteral("-Basic")});
        if (halvernx.waitForLog(QStringLiteral("アクティブ化"))) {
            // Settled: a few more seconds on the clock, each drawn.
            for (int s = 1; s <= 3; ++s) {
                halvernx.setClock(QDateTime(QDate(2026, 3, 10), QTime(9, 0, s)));
                QTest::qWait(200);
            }
            rss = rssKb(halvernx.process().processId());
        }
    }

    std::printf("clock redraws drawn and answered: %.0f/s (%d redraws)\n", redrawsPerSec, n);
    std::printf("bare request and answer:          %.0f/s\n", barePerSec);
    std::printf("clock redraws built and sent:     %.0f/s\n", builtPerSec);
    std::printf("redraw rate / bare rate:          %.2f\n",
        barePerSec > 0 ? redrawsPerSec / barePerSec : 0);
    std::printf("HalvernX resident after start-up: %.1f MB (goal: under 40 MB)\n",
        rss >= 0 ? rss / 1024.0 : -1.0);
    return 0;
}
