/*
 * Formats log lines and passes each to the installed sink or, without one, to standard output and
 * the system logger. The default path only queues the line; a detached thread, started by the
 * first line, runs the logger program for one line at a time. The queue and the busy flag share
 * one mutex, and flush waits on both.
 */
#include "FvLog.h"

#include "CommandRunner.h"

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace
{

// Lines waiting for the logger beyond this are dropped rather than letting
// the service's memory grow while the logger is stuck.
constexpr std::size_t kQueueLimit = 512;
// Bounds one run of the logger program, in milliseconds.
constexpr int kLoggerWaitMs = 5000;
// Bounds a whole flush, which may have many queued lines to wait for.
constexpr int kFlushWaitMs = 20000;

class SystemLogger
{
public:
    void hand(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) {
            // Detached: the program ends while it may still run, which loses
            // at most the lines still queued.
            std::thread([this] { run(); }).detach();
            m_started = true;
        }
        if (m_queue.size() >= kQueueLimit)
            return;
        m_queue.push_back(line);
        m_wake.notify_all();
    }

    void flush()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait_for(lock, std::chrono::milliseconds(kFlushWaitMs),
            [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            const std::string line = m_queue.front();
            m_queue.pop_front();
            // Set under the same lock as the removal, so flush can't find the queue empty and
            // return while this line is still being handed over.
            m_busy = true;
            lock.unlock();
            CommandRunner::run(QStringLiteral("logger"), {QString::fromUtf8(line.c_str())}, kLoggerWaitMs);
            lock.lock();
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::string> m_queue;
    bool m_started = false;
    bool m_busy = false;
};

SystemLogger& systemLogger()
{
    static SystemLogger* logger = new SystemLogger; // outlives every thread that logs
    return *logger;
}

std::mutex& sinkMutex()
{
    // A function-local static is built at first use, so logging works even from other static
    // initialisers.
    static std::mutex m;
    return m;
}

FvLogSink& sink()
{
    static FvLogSink s;
    return s;
}

void defaultSink(const std::string& line)
{
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    systemLogger().hand(line);
}

} // namespace

std::string fvLogLine(const char* module, unsigned line, const char* function, const std::string& text)
{
    char head[128];
    std::snprintf(head, sizeof head, "FV: %*s L:%-5u %s: ", 7, module, line, function);
    return std::string(head) + text + " ";
}

void fvLog(const char* module, unsigned line, const char* function, const char* format, ...)
{
    // Longer texts are cut at 1023 characters.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const std::string full = fvLogLine(module, line, function, text);
    FvLogSink s;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        // Copied so that the sink runs without the mutex; it may then log or replace the sink
        // itself without deadlock.
        s = sink();
    }
    if (s)
        s(full);
    else
        defaultSink(full);
}

void fvSetLogSink(FvLogSink s)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(s);
}

void fvLogFlush()
{
    systemLogger().flush();
}
