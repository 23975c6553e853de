// What scripts/terminal.sh does beyond starting and stopping: it keeps the
// terminal's services running (a service that ends is started again and the
// terminal stamps afterwards; one that keeps ending is left stopped), the
// buzzer is heard through its stand-in device, and each run is reached by
// its own platform root while others run. The scripts refuse what they do
// not know before they install, build or start anything.

#include "TerminalRun.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <atomic>

using namespace terminal_test;

namespace
{

constexpr int kStampMs = 30000;

// The employees of the stamp rows the run stored, in order; empty while the
// file is busy. The demo's history of stamps, stored as uploaded at their
// own time, is left out.
QList<int> stampedEmployees(const QString& root)
{
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("terminal-services-%1").arg(++serial);
    QList<int> users;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(root + QStringLiteral("/HVX/app/DB/dakoku.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT user_id FROM dakoku WHERE NOT (insert_datetime = stamptime "
                                      "AND send = stamptime) ORDER BY rowid"))) {
                while (q.next())
                    users.append(q.value(0).toInt());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return users;
}

// sim/present as a person in another console uses it: by the run's root
// given with --root, HX_ROOT unset. True when it succeeded.
bool presentTo(const QString& root, const QStringList& words, QByteArray* output = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("HX_ROOT"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(HX_PRESENT), QStringList{QStringLiteral("--root"), root} + words);
    const bool done = p.waitForFinished(kStopMs);
    if (output)
        *output = p.readAll();
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList callsOf(const QString& root)
{
    QFile f(root + QStringLiteral("/sim/calls.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int beepsIn(const QString& root)
{
    int n = 0;
    for (const QString& line : callsOf(root))
        n += line.startsWith(QLatin1String("buzzer beep "));
    return n;
}

// The clock screen is live: Vellum answered HalvernX's first screen.
bool waitForLive(TerminalRun& run)
{
    return QTest::qWaitFor(
        [&] { return !run.root().isEmpty() && run.console().contains("アクティブ化"); }, kStartMs);
}

// The one process of the run with this command, other than `old`; 0 when
// there is none (yet).
pid_t otherProcess(const QString& root, const QByteArray& command, pid_t old)
{
    for (pid_t pid : processesOfRun(root, command)) {
        if (pid != old)
            return pid;
    }
    return 0;
}

} // namespace

TEST(TerminalServices, AServiceThatEndsIsStartedAgainAndTheTerminalStampsAfterwards)
{
    TerminalRun run;
    ASSERT_TRUE(waitForLive(run)) << run.console().constData();
    const QString root = run.root();

    struct Case {
        const char* command; // of its process
        const char* name; // on the console
        // What the console shows once the new one can serve.
        const char* ready;
        QStringList present;
        int employee;
        QStringList afterwards;
    };
    const Case cases[] = {
        {"Nfcwatch", "Nfcwatch", "Firmware version:", {QStringLiteral("card"), QStringLiteral("1")},
            1001, {}},
        {"hxcrd", "hxcrd", nullptr, {QStringLiteral("swipe"), QStringLiteral("2")}, 1002, {}},
        {"Dactyld", "Dactyld", "conf_thread: begin.",
            {QStringLiteral("finger"), QStringLiteral("3"), QStringLiteral("--rest")}, 1003,
            {QStringLiteral("lift")}},
        // The sensor keeps its templates; Dactyld comes up again after it.
        {"hx_fvsensor", "sensor", "conf_thread: begin.",
            {QStringLiteral("finger"), QStringLiteral("4"), QStringLiteral("--rest")}, 1004,
            {QStringLiteral("lift")}},
    };
    int stamped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<pid_t> before = processesOfRun(root, c.command);
        ASSERT_EQ(before.size(), 1u);
        const int readyBefore = c.ready ? run.console().count(c.ready) : 0;
        const QByteArray restarted = QByteArray(c.name) + " ended (exit status 137): restarted.";
        const int restartsBefore = run.console().count(restarted);

        ASSERT_EQ(::kill(before.front(), SIGKILL), 0);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return run.console().count(restarted) > restartsBefore; }, kStartMs))
            << run.console().constData();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return otherProcess(root, c.command, before.front()) != 0; }, kStartMs));
        if (c.ready) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return run.console().count(c.ready) > readyBefore; }, kStartMs))
                << run.console().constData();
        }

        // The new one serves: the identification stamps. Until the new
        // service has its device open the presenting is refused, never lost.
        QByteArray said;
        ASSERT_TRUE(QTest::qWaitFor([&] { return presentTo(root, c.present, &said); }, kStampMs))
            << said.constData();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<int> users = stampedEmployees(root);
                return users.size() > stamped && users.at(stamped) == c.employee;
            },
            kStampMs))
            << run.console().constData();
        ++stamped;
        if (!c.afterwards.isEmpty()) {
            ASSERT_TRUE(presentTo(root, c.afterwards));
        }
    }
    EXPECT_EQ(stampedEmployees(root), (QList<int>{1001, 1002, 1003, 1004}));
    EXPECT_FALSE(run.console().contains("keeps ending"));

    ASSERT_TRUE(run.stopWith(SIGTERM)) << run.console().constData();
    EXPECT_EQ(run.script().exitCode(), 130);
    EXPECT_FALSE(run.console().contains("still there")) << run.console().constData();
    EXPECT_TRUE(processesOfRun(root).empty());
}

TEST(TerminalServices, AServiceThatKeepsEndingIsLeftStopped)
{
    TerminalRun run;
    ASSERT_TRUE(waitForLive(run)) << run.console().constData();
    const QString root = run.root();
    const QByteArray restarted("hxcrd ended (exit status 137): restarted.");

    // Five ends within the minute are restarted at once.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::vector<pid_t> running = processesOfRun(root, "hxcrd");
        ASSERT_EQ(running.size(), 1u);
        ASSERT_EQ(::kill(running.front(), SIGKILL), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.console().count(restarted) == i + 1; }, kStartMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return otherProcess(root, "hxcrd", running.front()) != 0; }, kStartMs));
    }
    // The sixth is not: the script says so instead of starting it.
    const std::vector<pid_t> last = processesOfRun(root, "hxcrd");
    ASSERT_EQ(last.size(), 1u);
    ASSERT_EQ(::kill(last.front(), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.console().contains("hxcrd ended (exit status 137) and keeps ending"); },
        kStartMs))
        << run.console().constData();
    EXPECT_EQ(run.console().count(restarted), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return processesOfRun(root, "hxcrd").empty(); }, kStopMs));
    // The rest of the terminal goes on.
    EXPECT_EQ(processesOfRun(root, "HalvernX").size(), 1u);
    EXPECT_EQ(processesOfRun(root, "Nfcwatch").size(), 1u);

    ASSERT_TRUE(run.stopWith(SIGTERM)) << run.console().constData();
    EXPECT_EQ(run.script().exitCode(), 130);
    EXPECT_TRUE(processesOfRun(root).empty());
}

TEST(TerminalServices, AStartAndAStampLogNoErrorButTheOnesTheDemoDataExplains)
{
    TerminalRun run;
    ASSERT_TRUE(waitForLive(run)) << run.console().constData();
    const QString root = run.root();
    ASSERT_TRUE(presentTo(root, {QStringLiteral("card"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stampedEmployees(root) == QList<int>{1001}; }, kStampMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return beepsIn(root) == 1; }, kStampMs));
    // The console is relayed through the script's pipes and may lag behind the
    // stamp's row and beep: it is read once it carries the card service's and
    // HalvernX's lines of this stamp.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return run.console().contains("Socket check (") && run.console().contains("打刻保存"); },
        kStampMs))
        << run.console().constData();
    // The demo data has no chime schedule: an error line of the
    // application's own. Nothing else is (the backlight's line, for one).
    const QStringList explained{QStringLiteral("chime non hits")};
    QStringList errors;
    for (const QString& line : QString::fromLocal8Bit(run.console()).split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("<ERR>")))
            continue;
        if (std::none_of(explained.begin(), explained.end(),
                [&](const QString& e) { return line.contains(e); }))
            errors << line;
    }
    EXPECT_EQ(errors, QStringList());
    // The card stamps through the platform's socket-count script, which finds
    // no connection waiting.
    EXPECT_TRUE(run.console().contains("Socket check (0)")) << run.console().constData();
    ASSERT_TRUE(run.stopWith(SIGTERM));
}

TEST(TerminalServices, TwoRunsAtOnceAreEachReachedByTheirRootAndBeepForTheirStamps)
{
    TerminalRun first;
    TerminalRun second({QStringLiteral("-Cloud")});
    ASSERT_TRUE(waitForLive(first)) << first.console().constData();
    ASSERT_TRUE(waitForLive(second)) << second.console().constData();
    const QString firstRoot = first.root();
    const QString secondRoot = second.root();
    ASSERT_NE(firstRoot, secondRoot);
    // Each run prints the command that reaches it.
    for (TerminalRun* run : {&first, &second}) {
        EXPECT_TRUE(run->console().contains(
            (QStringLiteral(HX_PRESENT " --root ") + run->root() + QStringLiteral(" list")).toLocal8Bit()))
            << run->console().constData();
    }

    ASSERT_TRUE(presentTo(firstRoot, {QStringLiteral("card"), QStringLiteral("1")}));
    ASSERT_TRUE(presentTo(secondRoot, {QStringLiteral("swipe"), QStringLiteral("2")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stampedEmployees(firstRoot) == QList<int>{1001}; }, kStampMs))
        << first.console().constData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stampedEmployees(secondRoot) == QList<int>{1002}; }, kStampMs))
        << second.console().constData();
    // Each confirmed stamp beeps on its own terminal's buzzer, at the
    // buzzer's volume.
    for (const QString& root : {firstRoot, secondRoot}) {
        SCOPED_TRACE(root.toStdString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return beepsIn(root) == 1; }, kStampMs))
            << callsOf(root).join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(callsOf(root).contains(QStringLiteral("buzzer beep 80")));
    }

    // The Cloud run's fake service logs when each request came.
    QFile requests(secondRoot + QStringLiteral("/sim/attendance/requests.log"));
    ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
    const QList<QByteArray> entries = requests.readAll().split('\n');
    ASSERT_FALSE(entries.isEmpty());
    const QString time = QJsonDocument::fromJson(entries.first()).object().value(QStringLiteral("time")).toString();
    const QDateTime at = QDateTime::fromString(time, Qt::ISODateWithMs);
    EXPECT_TRUE(at.isValid()) << time.toStdString();
    EXPECT_LT(std::abs(at.secsTo(QDateTime::currentDateTime())), 600) << time.toStdString();

    // The first run ends; the second is still reached by its root.
    ASSERT_TRUE(first.stopWith(SIGTERM));
    QByteArray said;
    EXPECT_FALSE(presentTo(firstRoot, {QStringLiteral("card"), QStringLiteral("3")}, &said));
    EXPECT_TRUE(said.contains("No simulated terminal at")) << said.constData();
    ASSERT_TRUE(presentTo(secondRoot, {QStringLiteral("card"), QStringLiteral("3")}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stampedEmployees(secondRoot) == (QList<int>{1002, 1003}); }, kStampMs));
    EXPECT_TRUE(second.stopWith(SIGTERM));
}

namespace
{

// Stand-ins for the programs the scripts install and build with: each
// records its name and arguments, and dpkg-query says every package is there.
class RecordingTools
{
public:
    RecordingTools()
    {
        for (const char* tool : {"cmake", "ninja", "ctest", "apt-get", "sudo", "dpkg-query"}) {
            QFile f(m_dir.filePath(QString::fromLatin1(tool)));
            f.open(QIODevice::WriteOnly);
            QByteArray script = "#!/bin/sh\necho \"${0##*/} $*\" >> '" + QFile::encodeName(log()) + "'\n";
            if (qstrcmp(tool, "dpkg-query") == 0)
                script += "printf 'install ok installed'\n";
            f.write(script);
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
    }
    QString log() const { return m_dir.filePath(QStringLiteral("calls")); }
    QStringList calls() const
    {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), m_dir.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("HX_JOBS"));
        return env;
    }

private:
    QTemporaryDir m_dir;
};

// The scripts that build and test, copied into a folder of their own beside
// an empty build folder: what test.sh builds and enters is the test's, not
// the checkout's, wherever the checkout's build lives.
class ScriptCopy
{
public:
    ScriptCopy()
    {
        QDir top(m_dir.path());
        top.mkpath(QStringLiteral("scripts"));
        top.mkpath(QStringLiteral("build"));
        const QFileInfoList files = QDir(QStringLiteral(HX_SCRIPTS_DIR)).entryInfoList(QDir::Files);
        for (const QFileInfo& f : files)
            m_copied = QFile::copy(f.filePath(), script(f.fileName())) && m_copied;
        m_copied = m_copied && !files.isEmpty();
    }
    bool ok() const { return m_dir.isValid() && m_copied; }
    QString script(const QString& name) const { return m_dir.filePath(QStringLiteral("scripts/") + name); }

private:
    QTemporaryDir m_dir;
    bool m_copied = true;
};

struct ScriptResult {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

ScriptResult runScript(const QString& script, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(script, args);
    ScriptResult r;
    if (!p.waitForFinished(kStopMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

TEST(TerminalScriptArguments, WhatTheScriptsDoNotKnowIsRefusedBeforeAnythingHappens)
{
    const QString runScriptPath = QStringLiteral(HX_RUN_SCRIPT);
    const QString terminalScript = QStringLiteral(HX_TERMINAL_SCRIPT);
    const QStringList build{QStringLiteral("--build"), QStringLiteral(HX_BUILD_DIR)};
    struct Case {
        const char* name;
        QString script;
        QStringList args;
        const char* why;
    };
    const Case cases[] = {
        {"run.sh, unknown option", runScriptPath, {QStringLiteral("--bogus")}, "unknown argument '--bogus'"},
        {"run.sh, a mode in the wrong case", runScriptPath, {QStringLiteral("--cloud")},
            "unknown argument '--cloud'"},
        {"run.sh, a mode without its dash", runScriptPath, {QStringLiteral("Cloud")},
            "unknown argument 'Cloud'"},
        {"run.sh, two modes", runScriptPath, {QStringLiteral("-Cloud"), QStringLiteral("-Velto")},
            "choose one mode"},
        {"run.sh, a good option then a bad one", runScriptPath,
            {QStringLiteral("--keep-root"), QStringLiteral("-cloud")}, "unknown argument '-cloud'"},
        {"terminal.sh, unknown option", terminalScript, build + QStringList{QStringLiteral("--bogus")},
            "unknown argument '--bogus'"},
        {"terminal.sh, two modes", terminalScript,
            build + QStringList{QStringLiteral("-Basic"), QStringLiteral("-Velto")}, "choose one mode"},
        {"terminal.sh, --build without a folder", terminalScript, {QStringLiteral("--build")},
            "--build needs a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTools tools;
        const ScriptResult r = runScript(c.script, c.args, tools.environment());
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.why)) << r.err.constData();
        EXPECT_TRUE(r.err.contains("usage: scripts/")) << r.err.constData();
        // Nothing installed, built or started.
        EXPECT_EQ(tools.calls(), QStringList());
        EXPECT_FALSE(r.out.contains("Platform root")) << r.out.constData();
    }

    // Asked for, the usage goes to standard output.
    RecordingTools tools;
    const ScriptResult help = runScript(runScriptPath, {QStringLiteral("--help")}, tools.environment());
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("usage: scripts/run.sh")) << help.out.constData();
    EXPECT_EQ(tools.calls(), QStringList());
}

TEST(TerminalScriptArguments, TheJobCountReachesTheBuildAndTheTests)
{
    struct Case {
        const char* name;
        const char* jobs; // null: unset
        const char* build; // the parallelism handed to the build, empty: none
        const char* tests;
    };
    const Case cases[] = {
        {"three jobs", "3", "--parallel 3", "-j3"},
        {"unset: the build's own choice, a test a core", nullptr, "", nullptr},
    };
    const ScriptCopy scripts;
    ASSERT_TRUE(scripts.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTools tools;
        QProcessEnvironment env = tools.environment();
        if (c.jobs)
            env.insert(QStringLiteral("HX_JOBS"), QString::fromLatin1(c.jobs));
        const ScriptResult r = runScript(scripts.script(QStringLiteral("test.sh")), {}, env);
        ASSERT_EQ(r.status, 0) << r.err.constData();
        QString buildCall;
        QString testCall;
        for (const QString& call : tools.calls()) {
            if (call.startsWith(QLatin1String("cmake --build")))
                buildCall = call;
            if (call.startsWith(QLatin1String("ctest")))
                testCall = call;
        }
        ASSERT_FALSE(buildCall.isEmpty()) << tools.calls().join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(testCall.isEmpty());
        if (*c.build)
            EXPECT_TRUE(buildCall.endsWith(QLatin1String(c.build))) << buildCall.toStdString();
        else
            EXPECT_FALSE(buildCall.contains(QLatin1String("--parallel"))) << buildCall.toStdString();
        QString tests = QString::fromLatin1(c.tests);
        if (!c.tests) {
            QProcess nproc;
            nproc.start(QStringLiteral("nproc"), QStringList());
            ASSERT_TRUE(nproc.waitForFinished(kStopMs));
            tests = QStringLiteral("-j") + QString::fromLatin1(nproc.readAll().trimmed());
        }
        EXPECT_TRUE(testCall.split(QLatin1Char(' ')).contains(tests)) << testCall.toStdString();
    }

    // A job count that is not one is refused before anything runs.
    for (const char* bad : {"0", "many", "-2", "4x"}) {
        SCOPED_TRACE(bad);
        for (const char* script : {"build.sh", "test.sh"}) {
            RecordingTools tools;
            QProcessEnvironment env = tools.environment();
            env.insert(QStringLiteral("HX_JOBS"), QString::fromLatin1(bad));
            const ScriptResult r = runScript(scripts.script(QLatin1String(script)), {}, env);
            EXPECT_EQ(r.status, 2) << script;
            EXPECT_TRUE(r.err.contains("HX_JOBS")) << r.err.constData();
            EXPECT_EQ(tools.calls(), QStringList()) << script;
        }
    }
}
