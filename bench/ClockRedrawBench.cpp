// The clock screen's per-second redraw against the real GUI server: the time
// from the controller's redraw of a new second (on the settable clock) until
// Vellum has drawn it and answered ready, and the CPU time Vellum spends on
// it, next to the bare exchange of an empty request and its answer (the
// floor). A run is a pair: a series of bare exchanges and a series of
// redraws, the order swapped from one run to the next (bench/Paired.h); min,
// median and max are over the runs, ratios pair by pair. Every wait is on
// Vellum's answer (the ready signal), never a poll.
// Then HalvernX's resident memory once its clock screen is live.
//
// Goals: Vellum's CPU for a clock redraw 1 ms or less; HalvernX under 40 MB.
//
//   build/bench/hx_clock_bench [redraws per run] [runs]
#include "DBSetting.h"
#include "Form1Clock.h"
#include "HalvernXProgram.h"
#include "HxClock.h"
#include "HxRoot.h"
#include "MyLabel.h"
#include "MyTimer.h"
#include "Paired.h"
#include "VellumProgram.h"
#include "XSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTextCodec>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// The controller's redraw, reached the way its tests reach it.
class Form1ClockTestAccess
{
public:
    static void redraw(Form1Clock* c) { c->dispClockParts(); }
    static int formActive(Form1Clock* c) { return c->formActive; }
};

namespace
{

constexpr double GoalVellumCpuMs = 1.0;
constexpr double GoalResidentMb = 40.0;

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

// CPU time a process has run, every thread of it, in nanoseconds.
qint64 cpuNs(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

// Counts Vellum's answers and waits for the next ones on the event loop.
class Answers
{
public:
    explicit Answers(MyLabel* label)
    {
        QObject::connect(label, &MyLabel::ready, [this] {
            ++m_count;
            if (m_loop && m_count >= m_target)
                m_loop->quit();
        });
    }
    int count() const { return m_count; }
    // Runs the event loop until `target` answers have come in all.
    bool waitFor(int target, int ms)
    {
        if (m_count >= target)
            return true;
        QEventLoop loop;
        m_loop = &loop;
        m_target = target;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        m_loop = nullptr;
        return m_count >= target;
    }

private:
    int m_count = 0;
    int m_target = 0;
    QEventLoop* m_loop = nullptr;
};

struct Run {
    double bareMs; // per exchange
    double bareCpuMs; // Vellum's CPU per exchange
    double redrawMs; // per redraw, drawn and answered
    double redrawCpuMs; // Vellum's CPU per redraw
    double builtMs; // per redraw built and sent, not waited for
};

void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    QCoreApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    if (n <= 0 || runs <= 0)
        fail("usage: hx_clock_bench [redraws per run] [runs]");

    std::vector<Run> results;
    {
        VellumProgram vellum;
        vellum.start();
        if (!vellum.waitForSocket())
            fail("Vellum did not start");
        const qint64 vellumPid = vellum.process().processId();
        HxClock::set(QDateTime(QDate(2026, 3, 10), QTime(9, 0, 0)));
        XSystem::setSettingReader(&DBSetting::getCachedSetting);
        XSystem::setMode(XSystem::Basic);
        MyTimer::getInstance();
        MyLabel* label = MyLabel::getInstance();
        Answers answers(label);
        Form1Clock clock(nullptr);
        // Live once its first screen is drawn.
        for (int drawn = 1; Form1ClockTestAccess::formActive(&clock) != 2; ++drawn)
            if (!answers.waitFor(drawn, 10000))
                fail("the clock screen did not go live");

        auto perMs = [n](const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6 / n; };
        for (int r = 0; r < runs; ++r) {
            Run run {};
            // Bare exchange: an empty request and its answer.
            auto bare = [&] {
                QElapsedTimer t;
                const qint64 cpu = cpuNs(vellumPid);
                t.start();
                for (int i = 0; i < n; ++i) {
                    const int next = answers.count() + 1;
                    label->setFlash();
                    if (!answers.waitFor(next, 5000))
                        fail("an empty request got no answer");
                }
                run.bareMs = perMs(t);
                run.bareCpuMs = double(cpuNs(vellumPid) - cpu) / 1e6 / n;
            };
            // The redraw of a new second each time.
            auto redraw = [&] {
                QElapsedTimer t;
                const qint64 cpu = cpuNs(vellumPid);
                t.start();
                for (int i = 0; i < n; ++i) {
                    const int next = answers.count() + 1;
                    HxClock::advanceMs(1000);
                    Form1ClockTestAccess::redraw(&clock);
                    if (!answers.waitFor(next, 5000))
                        fail("a redraw got no answer");
                }
                run.redrawMs = perMs(t);
                run.redrawCpuMs = double(cpuNs(vellumPid) - cpu) / 1e6 / n;
            };
            if (r % 2 == 0) {
                bare();
                redraw();
            } else {
                redraw();
                bare();
            }

            // Built and sent without waiting for the answers.
            const int before = answers.count();
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n; ++i) {
                HxClock::advanceMs(1000);
                Form1ClockTestAccess::redraw(&clock);
            }
            run.builtMs = perMs(t);
            if (!answers.waitFor(before + n, 60000))
                fail("redraws sent at once were not all answered");
            results.push_back(run);
        }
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

    auto column = [&](double Run::*field) {
        std::vector<double> v;
        for (const Run& r : results)
            v.push_back(r.*field);
        return bench::spreadOf(v);
    };
    auto ratio = [&](double Run::*subject, double Run::*floor) {
        std::vector<double> v;
        for (const Run& r : results)
            v.push_back(r.*subject / r.*floor);
        return bench::spreadOf(v);
    };
    std::printf("clock redraws against Vellum, %d runs of %d redraws (per redraw):\n", runs, n);
    bench::printSpreadHeader();
    bench::printSpread("empty request answered (floor)", column(&Run::bareMs), "ms");
    bench::printSpread("clock redraw drawn and answered", column(&Run::redrawMs), "ms");
    bench::printSpread("  ratio, pair by pair", ratio(&Run::redrawMs, &Run::bareMs), "x");
    bench::printSpread("clock redraw built and sent", column(&Run::builtMs), "ms");
    bench::printSpread("Vellum CPU, empty request (floor)", column(&Run::bareCpuMs), "ms");
    const bench::Spread cpu = column(&Run::redrawCpuMs);
    bench::printSpread("Vellum CPU, clock redraw", cpu, "ms");
    bench::printSpread("  ratio, pair by pair", ratio(&Run::redrawCpuMs, &Run::bareCpuMs), "x");
    std::printf("Vellum's CPU for a clock redraw: %.2f ms (median), goal %.1f ms or less: %s\n",
        cpu.median, GoalVellumCpuMs, cpu.median <= GoalVellumCpuMs ? "met" : "NOT met");
    const double mb = rss >= 0 ? rss / 1024.0 : -1.0;
    std::printf("HalvernX resident after start-up: %.1f MB, goal under %.0f MB: %s\n", mb,
        GoalResidentMb, mb >= 0 && mb < GoalResidentMb ? "met" : "NOT met");
    return 0;
}
