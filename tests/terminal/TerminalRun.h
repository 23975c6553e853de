#pragma once

// One run of the simulated terminal as scripts/terminal.sh starts it,
// headless, from this build; and what a test looks at in it: its processes,
// its root, the presenting command.

#include "QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace terminal_test
{

// Long enough for a slow machine to start every program; only a broken run
// waits it out.
constexpr int kStartMs = 60000;
constexpr int kStopMs = 30000;

// The test clock of a run: HxClock's clock file below the root.
constexpr const char* kClockVariable = "HX_TEST_CLOCK";
constexpr const char* kClockFile = "/sim/clock";
// HalvernX's scheduler looks at the clock every 300 ms and takes a change of
// more than 10 s between two looks for a clock jump, which arms every
// deadline anew from the new time. A moved clock therefore goes in steps of
// 5 s, each only after the previous one was read and a look has passed.
constexpr int kSchedulerTickMs = 300;
constexpr int kClockStepSecs = 5;

// The command names of every program a run starts, the fake attendance
// services (python3) only in Cloud and Velto mode.
inline QStringList programsOfRun(bool withService)
{
    QStringList names{QStringLiteral("hx_panel"), QStringLiteral("Vellum"),
        QStringLiteral("hx_printer"), QStringLiteral("hxcrd"), QStringLiteral("Nfcwatch"),
        QStringLiteral("hx_fvsensor"), QStringLiteral("Dactyld"), QStringLiteral("HalvernX")};
    if (withService)
        names << QStringLiteral("python3");
    return names;
}

inline QByteArray commandOf(pid_t pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
}

// Processes whose environment names `root` as their platform root: every
// program of a run, and whatever they started. With `name`, only those whose
// command is that name.
inline std::vector<pid_t> processesOfRun(const QString& root, const QByteArray& name = QByteArray())
{
    const QByteArray entry = "HX_ROOT=" + QFile::encodeName(root);
    std::vector<pid_t> found;
    for (const QString& dir : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = pid_t(dir.toInt(&isPid));
        if (!isPid)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(entry))
            continue;
        if (!name.isEmpty() && commandOf(pid) != name)
            continue;
        found.push_back(pid);
    }
    return found;
}

// The command names of the run's processes.
inline QSet<QString> commandsOfRun(const QString& root)
{
    QSet<QString> names;
    for (pid_t pid : processesOfRun(root))
        names.insert(QString::fromLocal8Bit(commandOf(pid)));
    return names;
}

// When the process started, in ticks of the kernel's clock since boot; -1
// when it is gone. Exact between processes.
inline qint64 processStartTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis: state is field 3, the
    // start time field 22.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() < 20 ? -1 : fields.at(19).toLongLong();
}

// Milliseconds of a tick of processStartTicks().
inline qint64 tickMs()
{
    return 1000 / sysconf(_SC_CLK_TCK);
}

// The wall clock's time at boot, in milliseconds: a start time in ticks
// plus this is the wall-clock time, to a tick.
inline qint64 bootedAtMs()
{
    timespec wall{};
    timespec boot{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_BOOTTIME, &boot);
    return (qint64(wall.tv_sec) - boot.tv_sec) * 1000
        + (qint64(wall.tv_nsec) - boot.tv_nsec) / 1000000;
}

// One run of the script, its console kept. Whatever a failed test leaves
// running is stopped, and the root removed.
class TerminalRun
{
public:
    // `args`: the script's arguments after the build folder (the mode).
    // With a valid `clock`, the run's programs show that wall time, frozen
    // until the test moves it (setClock(), stepClockTo()); otherwise the
    // system clock.
    explicit TerminalRun(const QStringList& args = {}, const QDateTime& clock = QDateTime())
        : m_clock(clock)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Headless: the panel saves snapshots instead of opening a window.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("HX_ROOT"));
        env.remove(QString::fromLatin1(kClockVariable));
        if (m_clock.isValid())
            env.insert(QString::fromLatin1(kClockVariable), QString::fromLatin1(kClockFile));
        m_script.setProcessEnvironment(env);
        m_script.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_script, &QProcess::readyRead, [this] {
            m_console += m_script.readAll();
            // The clock file goes in as soon as the root is there: the script
            // starts HalvernX, the only reader, much later.
            if (m_clock.isValid() && !m_clockPlaced && !root().isEmpty())
                setClock(m_clock);
        });
        m_script.start(QStringLiteral(HX_TERMINAL_SCRIPT),
            QStringList{QStringLiteral("--build"), QStringLiteral(HX_BUILD_DIR)} + args);
    }
    ~TerminalRun()
    {
        if (m_script.state() != QProcess::NotRunning) {
            m_script.terminate();
            m_script.waitForFinished(kStopMs);
        }
        if (m_notify >= 0)
            ::close(m_notify);
        const QString r = root();
        if (r.isEmpty())
            return;
        for (pid_t pid : processesOfRun(r))
            ::kill(pid, SIGKILL);
        QDir(r).removeRecursively();
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    QProcess& script() { return m_script; }
    QByteArray console()
    {
        m_console += m_script.readAll();
        return m_console;
    }
    // The platform root the script announced, once it has.
    QString root()
    {
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("Platform root: (\\S+)\n"))
                  .match(QString::fromLocal8Bit(console()));
        return m.hasMatch() ? m.captured(1) : QString();
    }
    QString path(const QString& abs) { return root() + abs; }

    // Every program of the run is running (HalvernX is the last one started).
    bool waitForPrograms(bool withService, int ms = kStartMs)
    {
        const QStringList wanted = programsOfRun(withService);
        return QTest::qWaitFor(
            [&] {
                if (root().isEmpty())
                    return false;
                const QSet<QString> running = commandsOfRun(root());
                for (const QString& name : wanted) {
                    if (!running.contains(name))
                        return false;
                }
                return true;
            },
            ms);
    }

    // HalvernX has built its controller (and so is long past setting up its
    // handling of the stop signals).
    bool waitForHalvernX(int ms = kStartMs)
    {
        return QTest::qWaitFor([&] { return console().contains("Form1Clock"); }, ms);
    }

    // sim/present with `words`, against this run; true when it succeeded.
    bool present(const QStringList& words)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HX_ROOT"), root());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(HX_PRESENT), words);
        const bool done = p.waitForFinished(kStopMs);
        const QByteArray out = p.readAll();
        EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            << "present " << words.join(QLatin1Char(' ')).toStdString() << ": " << out.constData();
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // ---- The test clock (a run started with one) ----

    QDateTime clock() const { return m_clock; }

    // Freezes the run's clock at `t`. The file is written whole under another
    // name and moved over the old one, so no program reads half a time.
    void setClock(const QDateTime& t)
    {
        m_clock = t;
        m_clockPlaced = true;
        const QString dir = root() + QStringLiteral("/sim");
        if (m_notify < 0) {
            m_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (m_notify >= 0)
                inotify_add_watch(m_notify, QFile::encodeName(dir).constData(), IN_OPEN);
        }
        drainClockReads();
        QFile file(dir + QStringLiteral("/clock.new"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(t.toString(Qt::ISODateWithMs).toLatin1() + '\n');
            file.close();
            ::rename(QFile::encodeName(file.fileName()).constData(),
                QFile::encodeName(path(QString::fromLatin1(kClockFile))).constData());
        }
        m_setAt.start();
    }

    // Moves the clock on by at most kClockStepSecs towards `t` (never back),
    // once HalvernX has read the last time set, and no sooner than a
    // scheduler look after it was set; false when HalvernX did not read it
    // within `ms`.
    bool stepClockTo(const QDateTime& t, int ms = kStopMs)
    {
        if (t <= m_clock)
            return true;
        const bool read = QTest::qWaitFor([&] { return drainClockReads(); }, ms);
        if (!read)
            return false;
        const qint64 left = kSchedulerTickMs - m_setAt.elapsed();
        if (left > 0)
            QTest::qWait(int(left));
        setClock(m_clock.addSecs(qMin<qint64>(kClockStepSecs, m_clock.secsTo(t))));
        return true;
    }

    // The data request HalvernX armed last, as its scheduler logs it (a short
    // cycle or a regular one); invalid before the first.
    QDateTime dataRequestDue()
    {
        const QString text = QString::fromUtf8(console());
        static const QRegularExpression line(
            QStringLiteral("(?:ショット|イベント)周期時間！！ \"(\\d{14})\""));
        QDateTime due;
        for (auto it = line.globalMatch(text); it.hasNext();)
            due = QDateTime::fromString(it.next().captured(1), QStringLiteral("yyyyMMddhhmmss"));
        return due;
    }

    // Ends the run as one Ctrl-C or SIGTERM does; true once the script ended.
    bool stopWith(int signal)
    {
        if (::kill(pid_t(m_script.processId()), signal) != 0)
            return false;
        return m_script.waitForFinished(kStopMs);
    }

private:
    // True when a program opened the clock file since the last call (only
    // HalvernX reads it); HxClock opens it only after it changed.
    bool drainClockReads()
    {
        bool read = false;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while (m_notify >= 0 && (n = ::read(m_notify, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && qstrcmp(e->name, "clock") == 0)
                    read = true;
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        }
        return read;
    }

    QProcess m_script;
    QByteArray m_console;
    QDateTime m_clock;
    bool m_clockPlaced = false;
    int m_notify = -1; // inotify on the root's sim folder, once the clock is set
    QElapsedTimer m_setAt;
};

} // namespace terminal_test
