// The simulated terminal as scripts/terminal.sh runs it, headless: every
// program of the terminal in a platform root of its own, started in the
// platform's order, and ended together by a closed panel window or by one
// signal, leaving nothing behind.

#include "TerminalRun.h"

#include <QFileInfo>
#include <cerrno>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/stat.h>

using namespace terminal_test;

namespace
{

// When a file of the root was made (its last change; of a link, the link's
// own), in milliseconds of the wall clock; -1 when it is missing.
qint64 madeAtMs(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// The queues of the finger vein service, by the keys of its key files.
std::vector<key_t> fingerQueueKeys(const QString& root)
{
    std::vector<key_t> keys;
    const struct {
        const char* file;
        int project;
    } queues[] = {{"/tmp/mq-key-a2s", 's'}, {"/tmp/mq-key-s2a", 'a'}};
    for (const auto& q : queues)
        keys.push_back(
            ftok(QFile::encodeName(root + QLatin1String(q.file)).constData(), q.project));
    return keys;
}

bool queueExists(key_t key)
{
    return msgget(key, 0) != -1 || errno != ENOENT;
}

} // namespace

TEST(TerminalScript, AClosedPanelEndsTheRunCleanlyAndRemovesItsRoot)
{
    TerminalRun run;
    // HalvernX is up and showing on Vellum: its display client has connected
    // to Vellum's socket, its controller is built, and the frame buffer holds
    // a picture.
    const bool up = QTest::qWaitFor(
        [&] {
            const QByteArray out = run.console();
            if (!out.contains("socket_connected") || !out.contains("Form1Clock"))
                return false;
            QFile fb(run.root() + QStringLiteral("/dev/fb0"));
            return fb.open(QIODevice::ReadOnly) && fb.readAll().count('\0') < int(fb.size());
        },
        kStartMs);
    ASSERT_TRUE(up) << run.console().constData();
    const QString root = run.root();

    // Closing the window ends the panel program as SIGTERM does, with status 0.
    const std::vector<pid_t> panel = processesOfRun(root, "hx_panel");
    ASSERT_EQ(panel.size(), 1u);
    ASSERT_EQ(::kill(panel.front(), SIGTERM), 0);

    ASSERT_TRUE(run.script().waitForFinished(kStopMs)) << run.console().constData();
    const QString console = QString::fromLocal8Bit(run.console());
    const std::string shown = console.toStdString();
    EXPECT_EQ(run.script().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.script().exitCode(), 0) << shown;
    EXPECT_TRUE(console.contains(QLatin1String("panel ended (exit status 0)."))) << shown;
    // Every other program left as asked: a hang-up (129), a crash or a
    // program that had to be killed would be reported.
    EXPECT_FALSE(console.contains(QRegularExpression(QStringLiteral("exit status [1-9]"))))
        << shown;
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOfRun(root).empty(); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(TerminalScript, ServicesAreReadyBeforeHalvernXStarts)
{
    TerminalRun run({QStringLiteral("-Cloud")});
    ASSERT_TRUE(run.waitForPrograms(true)) << run.console().constData();
    const QString root = run.root();
    const std::vector<pid_t> halvernx = processesOfRun(root, "HalvernX");
    ASSERT_EQ(halvernx.size(), 1u);
    const qint64 started = processStartTicks(halvernx.front());
    ASSERT_GT(started, 0);
    // In wall-clock time, to a tick (the start time is truncated to one, and
    // the clocks are read a moment apart).
    const qint64 startedAtMs = bootedAtMs() + started * tickMs();

    // What HalvernX relies on at its start is there before it: Vellum's
    // socket, Dactyld's queue key files and its marker, the service's
    // parameter file; the magnetic reader's device, the sensor's port and
    // the printer's.
    const char* const before[] = {"/tmp/vellum.uds", "/tmp/mq-key-a2s", "/tmp/mq-key-s2a",
        "/tmp/FINGER_OK", "/HVX/var/cloud.param", "/sim/attendance/ports.json", "/dev/hx_cr",
        "/dev/ttySC1", "/dev/usb/lp0"};
    for (const char* file : before) {
        SCOPED_TRACE(file);
        const qint64 made = madeAtMs(root + QLatin1String(file));
        ASSERT_GT(made, 0) << run.console().constData();
        EXPECT_LE(made, startedAtMs + 2 * tickMs());
    }
    // HalvernX is the last program started; the sensor comes before Dactyld.
    for (const QString& name : programsOfRun(true)) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<pid_t> pids = processesOfRun(root, name.toLocal8Bit());
        ASSERT_FALSE(pids.empty());
        EXPECT_LE(processStartTicks(pids.front()), started);
    }
    const std::vector<pid_t> sensor = processesOfRun(root, "hx_fvsensor");
    const std::vector<pid_t> dactyld = processesOfRun(root, "Dactyld");
    ASSERT_EQ(sensor.size(), 1u);
    ASSERT_EQ(dactyld.size(), 1u);
    EXPECT_LE(processStartTicks(sensor.front()), processStartTicks(dactyld.front()));
    // The parameter file points HalvernX at the fake service, over https.
    QFile param(root + QStringLiteral("/HVX/var/cloud.param"));
    ASSERT_TRUE(param.open(QIODevice::ReadOnly));
    EXPECT_TRUE(param.readLine().startsWith("https://127.0.0.1:"));
}

TEST(TerminalScript, OneSignalStopsEveryProgramAndLeavesNothingBehind)
{
    TerminalRun run({QStringLiteral("-Cloud")});
    ASSERT_TRUE(run.waitForPrograms(true)) << run.console().constData();
    ASSERT_TRUE(run.waitForHalvernX()) << run.console().constData();
    const QString root = run.root();
    const std::vector<key_t> queues = fingerQueueKeys(root);
    for (key_t key : queues)
        ASSERT_TRUE(queueExists(key)) << "Dactyld's queue is not there";

    // sim/present finds the run by its registration, made before the script
    // prints how to reach the run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.console().contains("present --root"); }, kStartMs));
    const QString registration
        = QStringLiteral(HX_BUILD_DIR "/sim/runs/%1").arg(run.script().processId());
    QFile registered(registration);
    ASSERT_TRUE(registered.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(registered.readAll().trimmed()), root);

    // One Ctrl-C.
    ASSERT_TRUE(run.stopWith(SIGINT)) << run.console().constData();
    const QString console = QString::fromLocal8Bit(run.console());
    const std::string shown = console.toStdString();
    EXPECT_EQ(run.script().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.script().exitCode(), 130) << shown;
    // Every program left when asked: none was reported, none had to be
    // killed, and no process of the run was found afterwards.
    EXPECT_FALSE(console.contains(QLatin1String("exit status"))) << shown;
    EXPECT_FALSE(console.contains(QLatin1String("did not stop"))) << shown;
    EXPECT_FALSE(console.contains(QLatin1String("still there"))) << shown;
    EXPECT_TRUE(processesOfRun(root).empty());
    for (key_t key : queues)
        EXPECT_FALSE(queueExists(key)) << "a finger vein queue outlived the run";
    EXPECT_FALSE(QFileInfo::exists(root));
    // sim/present no longer finds this run: its registration is gone.
    EXPECT_FALSE(QFileInfo::exists(registration));
}
