#include "CommandRunner.h"
#include "TestRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A program of the test's own in the root.
void writeProgram(const TestRoot& root, const QString& path, const QByteArray& script)
{
    root.writeFile(path, script);
    QFile::setPermissions(root.path(path),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(CommandRunner, UnderARootProgramsAreFoundOnlyAmongTheRootsPrograms)
{
    TestRoot root;
    EXPECT_EQ(CommandRunner::resolveProgram("/HVX/bin/hvx_eeprom"),
              root.path("/HVX/bin/hvx_eeprom"));
    EXPECT_EQ(CommandRunner::resolveProgram("hvx_force_power_off"),
              root.path("/HVX/bin/hvx_force_power_off"));
    // Tools the platform would take from the system are not the machine's own.
    EXPECT_TRUE(CommandRunner::resolveProgram("/sbin/reboot").isEmpty());
    EXPECT_TRUE(CommandRunner::resolveProgram("poweroff").isEmpty());
    EXPECT_TRUE(CommandRunner::resolveProgram("/HVX/bin/missing").isEmpty());

    const CommandResult r = CommandRunner::run("reboot", {"-f"});
    EXPECT_FALSE(r.started);
    const CommandResult s = CommandRunner::runShell("reboot -f");
    EXPECT_EQ(s.exitCode, 127);  // the shell finds no such program
}

TEST(CommandRunner, ShellLinesMovePlatformPathsBelowTheRoot)
{
    TestRoot root;
    const QString r = root.root();
    struct Case {
        const char* line;
        QString expected;
    } cases[] = {
        {"/HVX/bin/hvx_force_power_off &", r + "/HVX/bin/hvx_force_power_off &"},
        {"echo 1 > /tmp/x; cat /var/tmp/y", "echo 1 > " + r + "/tmp/x; cat " + r + "/var/tmp/y"},
        {"/bin/sync", "sync"},
        {"/usr/bin/killall -9 Vellum", "killall -9 Vellum"},
        {"echo /tmpfile", "echo /tmpfile"},
        {"ls /sys/class/gpio", "ls " + r + "/sys/class/gpio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CommandRunner::rootShellLine(c.line), c.expected);
    }
}

TEST(CommandRunner, ArgumentsReachTheProgramUntouchedByAShell)
{
    TestRoot root;
    const QString evil = QStringLiteral("a b; touch /tmp/pwned $(id)");
    const CommandResult r = CommandRunner::run("/HVX/bin/hvx_force_power_off", {evil, "x"});
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(root.calls(), QStringList{"hvx_force_power_off " + evil + " x"});
    EXPECT_FALSE(QFile::exists(root.path("/tmp/pwned")));
}

TEST(CommandRunner, CapturesOutputAndExitCode)
{
    TestRoot root;
    const CommandResult r = CommandRunner::run("/HVX/bin/hvx_eeprom", {"-R"});
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out, QByteArray("SN=00012345\n"));
    const CommandResult f = CommandRunner::runShell("echo out; exit 3");
    EXPECT_TRUE(f.started);
    EXPECT_EQ(f.exitCode, 3);
    EXPECT_EQ(f.out, QByteArray("out\n"));
}

TEST(CommandRunner, BoundedWaitKillsASlowProgram)
{
    TestRoot root;
    QElapsedTimer t;
    t.start();
    const CommandResult r = CommandRunner::runShell("sleep 30", 200);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.ok());
    EXPECT_LT(t.elapsed(), 10000);
}

TEST(CommandRunner, PastItsBoundAProgramIsLeftToFinishAndItsEndAwaited)
{
    TestRoot root;
    // Ends only once its gate is open, which the test opens at the bound: a
    // runner that killed it there would never see its end or its last step.
    writeProgram(root, "/HVX/bin/gated",
        "#!/bin/sh\n"
        "echo early\n"
        "while [ ! -e \"$HX_ROOT/tmp/gate\" ]; do sleep 0.01; done\n"
        "echo late\n"
        "echo finished > \"$HX_ROOT/tmp/finished\"\n"
        "exit 5\n");
    QList<CommandResult> atBound;
    const CommandResult end = CommandRunner::runPastBound("gated", {}, 100,
        [&](const CommandResult& sofar) {
            atBound << sofar;
            root.writeFile("/tmp/gate", "");
        });
    ASSERT_EQ(atBound.size(), 1);
    EXPECT_TRUE(atBound.first().started);
    EXPECT_TRUE(atBound.first().timedOut);
    EXPECT_FALSE(atBound.first().ok());
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.exitCode, 5);
    EXPECT_EQ(root.readFile("/tmp/finished"), QByteArray("finished\n"));
    // What came after the bound is not kept.
    EXPECT_FALSE(end.out.contains("late"));

    // A program that ends within its bound is reported once, at its end.
    bool called = false;
    const CommandResult quick = CommandRunner::runPastBound(
        "/HVX/bin/hvx_eeprom", {"-R"}, 30000, [&](const CommandResult&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(quick.ok());
    EXPECT_EQ(quick.out, QByteArray("SN=00012345\n"));
    EXPECT_FALSE(CommandRunner::runPastBound("no_such_program", {}, 100, nullptr).started);
}

TEST(CommandRunner, BackgroundLineReturnsWithoutWaitingForItsChild)
{
    TestRoot root;
    // The child waits for a gate that the test opens only once the call has
    // returned: a runner that waited for the child would run into its bound
    // and report a time-out. The child gives up by itself after a while.
    const CommandResult r = CommandRunner::runShell(
        "(n=0; while [ ! -e /tmp/gate ] && [ $n -lt 1200 ]; do sleep 0.05; n=$((n+1)); done; "
        "[ -e /tmp/gate ] && echo passed > /tmp/passed) >/dev/null 2>&1 &",
        10000);
    EXPECT_TRUE(r.ok());
    EXPECT_FALSE(r.timedOut);
    root.writeFile("/tmp/gate", "");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(root.path("/tmp/passed")); }, 30000));
}

TEST(CommandRunner, BackgroundProgramThatWritesAfterTheShellEndedCompletesItsWork)
{
    TestRoot root;
    // Writes only once the runner has returned (and closed what it read
    // from), then records the step after the write.
    writeProgram(root, "/HVX/bin/late_writer",
        "#!/bin/sh\n"
        "while [ ! -e \"$HX_ROOT/tmp/go\" ]; do sleep 0.01; done\n"
        "echo late output\n"
        "echo written >> \"$HX_ROOT/sim/after.log\"\n");
    const CommandResult r = CommandRunner::runShell("/HVX/bin/late_writer &");
    ASSERT_TRUE(r.ok());
    root.writeFile("/tmp/go", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root.readFile("/sim/after.log").isEmpty(); }, 10000))
        << "the background program died writing its output";
    EXPECT_EQ(root.readFile("/sim/after.log"), QByteArray("written\n"));
}

TEST(CommandRunner, ProgramsRunInTheRootsApplicationFolderWithItsRoot)
{
    TestRoot root;
    const CommandResult shell = CommandRunner::runShell("pwd; echo \"$HX_ROOT\"");
    ASSERT_TRUE(shell.ok());
    EXPECT_EQ(QString::fromLocal8Bit(shell.out),
        QDir(root.path("/HVX/app/App")).canonicalPath() + "\n" + root.root() + "\n");
    // A relative program path is the application folder's.
    writeProgram(root, "/HVX/app/Service/Probe", "#!/bin/sh\necho probe \"$@\"\n");
    const CommandResult probe = CommandRunner::run("../Service/Probe", {"1"});
    EXPECT_TRUE(probe.ok());
    EXPECT_EQ(probe.out, QByteArray("probe 1\n"));
}

TEST(CommandRunner, DetachedProgramRunsOnItsOwn)
{
    TestRoot root;
    ASSERT_TRUE(CommandRunner::startDetached("/HVX/bin/hvx_force_power_off", {"now"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !root.calls().isEmpty(); }, 30000));
    EXPECT_EQ(root.calls(), QStringList{"hvx_force_power_off now"});
    EXPECT_FALSE(CommandRunner::startDetached("/HVX/bin/no_such_program", {}));
}

}  // namespace
