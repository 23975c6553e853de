#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct CommandResult {
    bool started = false;   // the program could be started
    bool timedOut = false;  // the wait ran out; the program was killed
    int exitCode = -1;      // exit status, or -1 when it did not exit normally
    QByteArray out;         // standard output
    bool ok() const { return started && !timedOut && exitCode == 0; }
};

// The one way the application starts outside programs.
//
// A shell line is only ever built from fixed text and integers; anything that
// comes from a setting, a file, a user or the network goes as an argument list.
//
// Paths, on the terminal (no platform root): a program named by an absolute
// path runs from there, a bare name is looked up in PATH, a relative path
// ("../Service/Chirpd") is taken from the working directory, which is the
// application folder /HVX/app/App.
// Under a platform root (HxRoot::root() not empty), so that a test or the
// simulator can never set the machine's clock, reboot it or kill its processes:
//  - /HVX/... programs run from below the root; every other program, bare or
//    named by an absolute path (/bin/sync), is found only in $HX_ROOT/HVX/bin
//    and $HX_ROOT/bin, and PATH holds those two folders alone;
//  - a relative program path is the root's application folder's;
//  - in a shell line, words starting /HVX, /tmp, /var, /dev, /sys, /etc, /proc
//    or /mnt move below the root and system tools named by an absolute path
//    lose their folder;
//  - the program runs in the root's application folder with HX_ROOT set to
//    the root, whatever the caller's working directory and environment.
//
// The runner forks and execs itself rather than using QProcess, so it works the
// same from the main thread, a worker thread or the freeze watchdog.
//
// Output: a waited program's standard output is read into CommandResult::out.
// A shell line ending in "&" starts its program in the background and returns
// when the shell has: that program's output goes to this process's standard
// error (the log) unless the line sends it elsewhere itself (">/dev/null
// 2>&1"), never into a pipe that nobody reads any more. Programs start with
// the default SIGPIPE action whatever this process does with the signal.
//
// Bounds: every wait has one; a program still running at its end is killed.
//  - DefaultWaitMs for quick tools whose answer is read (ps, mount, iwlist...).
//  - chirpdWaitMs(count) for the buzzer tool, which ends by itself after its
//    beeps (20 ms of silence and 50 ms of tone each).
//  - runShellToEnd() for what the terminal waits on to its end with no time
//    of its own (sync, the screenshot, the sound-stop program, the mixer):
//    ToEndWaitMs, with the freeze watchdog's check suspended meanwhile, so a
//    slow flash write is not taken for a frozen application.
//  - runPastBound() for a program that must never be killed halfway (a data
//    transfer, a restore, the firmware updater): its bound ends the caller's
//    wait, not the program.
class CommandRunner {
public:
    static constexpr int DefaultWaitMs = 30000;
    static constexpr int ToEndWaitMs = 120000;
    static constexpr int ChirpdBeepMs = 70;
    static int chirpdWaitMs(int beeps) { return (beeps > 0 ? beeps : 0) * ChirpdBeepMs + 2000; }

    // sh -c line, waited for up to waitMs (a line ending in "&" returns at once).
    static CommandResult runShell(const QString& line, int waitMs = DefaultWaitMs);
    // sh -c line, waited for up to ToEndWaitMs with the watchdog's check
    // suspended (HeartbeatPass).
    static CommandResult runShellToEnd(const QString& line);
    // sh -c line, not waited for.
    static bool startShell(const QString& line);

    // program with arguments, no shell, waited for up to waitMs.
    static CommandResult run(const QString& program, const QStringList& args,
                             int waitMs = DefaultWaitMs, const QByteArray& input = QByteArray());
    // program with arguments, no shell, waited for to its end, however long:
    // when it still runs after boundMs, atBound gets the result so far
    // (timedOut set) once and the wait goes on, the program left to finish;
    // what it writes after the bound is dropped. The returned result is the
    // program's end. Meant for a thread of its own, never the main thread.
    static CommandResult runPastBound(const QString& program, const QStringList& args, int boundMs,
                                      const std::function<void(const CommandResult&)>& atBound);
    // program with arguments, no shell, not waited for.
    static bool startDetached(const QString& program, const QStringList& args);

    // Where a program would be found: an absolute path, or empty when the
    // program is not available (under HX_ROOT: not among the root's programs).
    static QString resolveProgram(const QString& program);
    // The shell line as it runs: platform paths below HX_ROOT when it is set.
    static QString rootShellLine(const QString& line);
};
