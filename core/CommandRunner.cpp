#include "CommandRunner.h"

#include "Heartbeat.h"
#include "HxRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <functional>
#include <vector>

extern char** environ;

namespace {

const char* const kShell = "/bin/sh";

QStringList rootBinDirs(const QString& root)
{
    return {root + QStringLiteral("/HVX/bin"), root + QStringLiteral("/bin")};
}

// Owns the C strings handed to execve, built before fork (nothing may allocate
// in the child of a multithreaded process).
struct ExecImage {
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    std::vector<char*> envp;
    QByteArray workDir;  // empty: the caller's own

    ExecImage(const QString& path, const QStringList& args)
    {
        storage.push_back(QFile::encodeName(path));
        for (const QString& a : args)
            storage.push_back(a.toLocal8Bit());
        const size_t argc = storage.size();

        // Under a root the program sees that root (the process's own, which
        // tests set without touching the environment), only the root's
        // programs, and the application folder as its working directory, as
        // the programs on the terminal do.
        const QString root = HxRoot::root();
        for (char** e = environ; e && *e; ++e) {
            if (std::strncmp(*e, "HX_ROOT=", 8) == 0)
                continue;
            if (!root.isEmpty() && std::strncmp(*e, "PATH=", 5) == 0)
                continue;
            storage.push_back(QByteArray(*e));
        }
        if (!root.isEmpty()) {
            storage.push_back(QByteArray("HX_ROOT=") + QFile::encodeName(root));
            storage.push_back(QByteArray("PATH=") + QFile::encodeName(rootBinDirs(root).join(':')));
            workDir = QFile::encodeName(HxRoot::appDir());
        }

        for (size_t i = 0; i < argc; ++i)
            argv.push_back(storage[i].data());
        argv.push_back(nullptr);
        for (size_t i = argc; i < storage.size(); ++i)
            envp.push_back(storage[i].data());
        envp.push_back(nullptr);
    }
};

qint64 monoMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A descriptor that becomes readable when the child ends (Linux 5.3 and
// later), or -1.
int openExitFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

// Starts the program with `in` and `out` as its standard input and output,
// default SIGPIPE handling and a process group of its own (so a time-out can
// kill what it started too); its process id, or -1. Without copying the
// application's memory where the C library can (posix_spawn): a fork of the
// whole application costs more than many a program it runs.
pid_t startChild(const ExecImage& img, int in, int out)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    bool ok = posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO) == 0
        && posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO) == 0
        && (img.workDir.isEmpty()
            || posix_spawn_file_actions_addchdir_np(&actions, img.workDir.constData()) == 0)
        && posix_spawnattr_setsigdefault(&attr, &defaults) == 0
        && posix_spawnattr_setpgroup(&attr, 0) == 0
        && posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP) == 0;
    pid_t pid = -1;
    if (ok && posix_spawn(&pid, img.argv[0], &actions, &attr, img.argv.data(), img.envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
#else
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        setpgid(0, 0);
        if (!img.workDir.isEmpty() && chdir(img.workDir.constData()) != 0)
            _exit(127);
        execve(img.argv[0], img.argv.data(), img.envp.data());
        _exit(127);
    }
    return pid;
#endif
}

// Where a waited program's standard output goes.
enum class Output { Captured, ToLog };

// True for a shell line that leaves its program running in the background.
bool isBackgroundLine(const QString& line)
{
    const QString t = line.trimmed();
    return t.endsWith(QLatin1Char('&')) && !t.endsWith(QLatin1String("&&"));
}

// With `atBound` set, a program still running at the bound is not killed:
// atBound gets the result so far and the wait goes on to the program's end,
// reading (and dropping) what it still writes, so it never blocks on a full pipe.
CommandResult spawnAndWait(const QString& path, const QStringList& args, int waitMs,
                           const QByteArray& input, Output output = Output::Captured,
                           const std::function<void(const CommandResult&)>& atBound = nullptr)
{
    CommandResult r;
    if (path.isEmpty())
        return r;
    ExecImage img(path, args);

    int outPipe[2];
    int inPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return r;
    if (pipe2(inPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return r;
    }
    // A program left running in the background outlives our read end: it
    // writes to the log instead, where a write can never kill it.
    const pid_t pid
        = startChild(img, inPipe[0], output == Output::ToLog ? STDERR_FILENO : outPipe[1]);
    if (pid < 0) {
        for (int fd : {outPipe[0], outPipe[1], inPipe[0], inPipe[1]})
            close(fd);
        return r;
    }
    close(outPipe[1]);
    close(inPipe[0]);
    if (!input.isEmpty()) {
        const char* p = input.constData();
        qint64 left = input.size();
        while (left > 0) {
            const ssize_t n = write(inPipe[1], p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
    }
    close(inPipe[1]);

    r.started = true;
    const qint64 deadline = monoMs() + (waitMs < 0 ? 0 : waitMs);
    bool pastBound = false;
    // The program's end wakes the wait where the kernel gives a descriptor
    // for it; elsewhere the wait looks again every 10 ms.
    const int exitFd = openExitFd(pid);
    // Read until the program has exited. Output is not waited to its end: a
    // line like "prog &" leaves a background child holding the pipe open.
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    bool eof = false;
    bool exited = false;
    int status = 0;
    char buf[4096];
    while (true) {
        while (!eof) {
            const ssize_t got = read(outPipe[0], buf, sizeof buf);
            if (got > 0 && !pastBound)
                r.out.append(buf, int(got));
            else if (got == 0)
                eof = true;
            else if (errno != EINTR)
                break;
        }
        if (exited)
            break;
        const pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid || (w < 0 && errno != EINTR)) {
            if (w < 0)
                status = -1;
            exited = true;
            continue;  // one last drain of what is already in the pipe
        }
        const qint64 left = deadline - monoMs();
        if (left <= 0 && !pastBound) {
            if (!atBound) {
                r.timedOut = true;
                break;
            }
            pastBound = true;
            CommandResult sofar = r;
            sofar.timedOut = true;
            atBound(sofar);
        }
        pollfd pfds[2];
        nfds_t n = 0;
        if (!eof)
            pfds[n++] = pollfd{outPipe[0], POLLIN, 0};
        if (exitFd >= 0)
            pfds[n++] = pollfd{exitFd, POLLIN, 0};
        // Past the bound only the end is awaited: without a descriptor for
        // it, a slower look is enough.
        int step;
        if (pastBound)
            step = exitFd >= 0 ? -1 : 100;
        else
            step = int(qMin<qint64>(left, exitFd >= 0 ? INT_MAX : 10));
        poll(pfds, n, step);
    }
    close(outPipe[0]);
    if (exitFd >= 0)
        close(exitFd);

    if (r.timedOut) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return r;
    }
    if (status != -1 && WIFEXITED(status)) {
        r.exitCode = WEXITSTATUS(status);
        if (r.exitCode == 127 && !QFileInfo(path).isExecutable())
            r.started = false;
    }
    return r;
}

// Fork twice so the program is adopted by init and never left as our zombie.
bool spawnDetached(const QString& path, const QStringList& args)
{
    if (path.isEmpty())
        return false;
    ExecImage img(path, args);
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid < 0) {
        if (devnull >= 0)
            close(devnull);
        return false;
    }
    if (pid == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0)
            _exit(grandchild < 0 ? 1 : 0);
        signal(SIGPIPE, SIG_DFL);
        if (devnull >= 0)
            dup2(devnull, STDIN_FILENO);
        if (!img.workDir.isEmpty() && chdir(img.workDir.constData()) != 0)
            _exit(127);
        execve(img.argv[0], img.argv.data(), img.envp.data());
        _exit(127);
    }
    if (devnull >= 0)
        close(devnull);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

QString CommandRunner::resolveProgram(const QString& program)
{
    if (program.isEmpty())
        return QString();
    // A relative path ("../Service/Chirpd") is the application folder's.
    if (program.contains(QLatin1Char('/')) && !program.startsWith(QLatin1Char('/'))) {
        const QString p = hxPath(program);
        return QFileInfo(p).isExecutable() ? p : QString();
    }
    const QString root = HxRoot::root();
    QStringList dirs;
    QString name = program;
    if (root.isEmpty()) {
        if (program.contains(QLatin1Char('/')))
            return QFileInfo(program).isExecutable() ? program : QString();
        dirs = QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    } else {
        if (program.startsWith(QLatin1String("/HVX/"))) {
            const QString p = root + program;
            return QFileInfo(p).isExecutable() ? p : QString();
        }
        if (program.startsWith(root + QLatin1Char('/')))
            return QFileInfo(program).isExecutable() ? program : QString();
        // System tools named by absolute path (/bin/sync) and bare names are
        // looked up among the root's programs only.
        name = QFileInfo(program).fileName();
        dirs = rootBinDirs(root);
    }
    for (const QString& d : dirs) {
        const QString p = d + QLatin1Char('/') + name;
        const QFileInfo fi(p);
        if (fi.isFile() && fi.isExecutable())
            return p;
    }
    return QString();
}

QString CommandRunner::rootShellLine(const QString& line)
{
    const QString root = HxRoot::root();
    if (root.isEmpty())
        return line;
    // Platform paths at the start of a word move below the root; system tools
    // named by absolute path lose their folder and are found through PATH,
    // which holds only the root's programs.
    static const QRegularExpression platformPath(
        QStringLiteral("(^|[\\s<>=;|&(\"'])(/(?:HVX|tmp|var|dev|sys|etc|proc|mnt)(?=/|\\b))"));
    static const QRegularExpression toolPath(
        QStringLiteral("(^|[\\s;|&(])/(?:usr/local/|usr/)?s?bin/"));
    QString s = line;
    s.replace(toolPath, QStringLiteral("\\1"));
    QString out;
    int last = 0;
    auto it = platformPath.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart(2) - last);
        out += root + m.captured(2);
        last = m.capturedEnd(2);
    }
    out += s.mid(last);
    return out;
}

CommandResult CommandRunner::runShell(const QString& line, int waitMs)
{
    return spawnAndWait(QString::fromLatin1(kShell), {QStringLiteral("-c"), rootShellLine(line)},
                        waitMs, QByteArray(),
                        isBackgroundLine(line) ? Output::ToLog : Output::Captured);
}

CommandResult CommandRunner::runShellToEnd(const QString& line)
{
    HeartbeatPass pass;
    return runShell(line, ToEndWaitMs);
}

bool CommandRunner::startShell(const QString& line)
{
    return spawnDetached(QString::fromLatin1(kShell), {QStringLiteral("-c"), rootShellLine(line)});
}

CommandResult CommandRunner::run(const QString& program, const QStringList& args, int waitMs,
                                 const QByteArray& input)
{
    return spawnAndWait(resolveProgram(program), args, waitMs, input);
}

CommandResult CommandRunner::runPastBound(
    const QString& program, const QStringList& args, int boundMs,
    const std::function<void(const CommandResult&)>& atBound)
{
    return spawnAndWait(resolveProgram(program), args, boundMs, QByteArray(), Output::Captured,
                        atBound ? atBound : [](const CommandResult&) {});
}

bool CommandRunner::startDetached(const QString& program, const QStringList& args)
{
    return spawnDetached(resolveProgram(program), args);
}
