// The simulated terminal as scripts/terminal.sh runs it, headless: the panel,
// Vellum and HalvernX in a platform root of their own, ended as a closed
// panel window ends them.

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

namespace
{

// Processes whose environment names `root` as their platform root: every
// program of a run, and whatever they started. With `name`, only those whose
// command is that name.
std::vector<pid_t> processesOfRun(const QString& root, const QByteArray& name = QByteArray())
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
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!name.isEmpty() && (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name))
            continue;
        found.push_back(pid);
    }
    return found;
}

// One run of the script, its console kept. Whatever a failed test leaves
// running is stopped, and the root removed.
class TerminalRun
{
public:
    TerminalRun()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Headless: the panel saves snapshots instead of opening a window.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("HX_ROOT"));
        m_script.setProcessEnvironment(env);
        m_script.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_script, &QProcess::readyRead, [this] { m_console += m_script.readAll(); });
        m_script.start(QStringLiteral(HX_TERMINAL_SCRIPT),
            {QStringLiteral("--build"), QStringLiteral(HX_BUILD_DIR)});
    }
    ~TerminalRun()
    {
        if (m_script.state() != QProcess::NotRunning) {
            m_script.terminate();
            m_script.waitForFinished(10000);
        }
        const QString r = root();
        if (r.isEmpty())
            return;
        for (pid_t pid : processesOfRun(r))
            ::kill(pid, SIGKILL);
        QDir(r).removeRecursively();
    }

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

private:
    QProcess m_script;
    QByteArray m_console;
};

TEST(TerminalScript, AClosedPanelEndsTheRunCleanlyAndRemovesItsRoot)
{
    TerminalRun run;
    // HalvernX is up and showing on Vellum: its display client has connected
    // to Vellum's socket, its clock screen is built, and the frame buffer holds
    // Vellum's start picture.
    const bool up = QTest::qWaitFor(
        [&] {
            const QByteArray out = run.console();
            if (!out.contains("socket_connected") || !out.contains("Form1Clock"))
                return false;
            QFile fb(run.root() + QStringLiteral("/dev/fb0"));
            return fb.open(QIODevice::ReadOnly)
                && fb.readAll().count('\0') < int(fb.size());
        },
        60000);
    ASSERT_TRUE(up) << run.console().constData();
    const QString root = run.root();

    // Closing the window ends the panel program as SIGTERM does, with status 0.
    const std::vector<pid_t> panel = processesOfRun(root, "hx_panel");
    ASSERT_EQ(panel.size(), 1u);
    ASSERT_EQ(::kill(panel.front(), SIGTERM), 0);

    ASSERT_TRUE(run.script().waitForFinished(30000)) << run.console().constData();
    const QString console = QString::fromLocal8Bit(run.console());
    const std::string shown = console.toStdString();
    EXPECT_EQ(run.script().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.script().exitCode(), 0) << shown;
    EXPECT_TRUE(console.contains(QLatin1String("panel ended (exit status 0)."))) << shown;
    // Vellum and HalvernX left as asked, with status 0: a hang-up (129), a
    // signal's default end (143) or a crash would be reported.
    EXPECT_FALSE(console.contains(QRegularExpression(QStringLiteral("exit status [1-9]"))))
        << shown;
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOfRun(root).empty(); }, 10000));
    EXPECT_FALSE(QFileInfo::exists(root));
}

} // namespace
