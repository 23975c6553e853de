/*
 * Turns a stop signal into an ordinary quit: the handler records it and wakes the event loop
 * through a pipe, and the notifier there calls quit.
 */
#include "Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Termination
{
namespace
{

int g_pipe[2] = {-1, -1};
std::atomic<int> g_signal{0};

void onSignal(int sig)
{
    g_signal.store(sig);
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a wake-up: nothing is lost.
    (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void quitEventLoopOnSignals()
{
    if (g_pipe[0] >= 0)
        return;
    // Non-blocking at both ends: the handler can't hang on a full pipe, and the draining loop
    // below ends once the pipe is empty.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        while (read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        QCoreApplication::quit();
    });
    // The handlers go in last, when the pipe they write to and its notifier exist.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

int receivedSignal()
{
    return g_signal.load();
}

void quitEventLoop(int status)
{
    QCoreApplication::exit(status);
}

} // namespace Termination
