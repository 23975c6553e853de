/*
 * Gathers log lines in lists shared by the whole process, filled by two hooks that the constructor
 * installs and the destructor removes. One mutex guards both lists, as messages may come from any
 * thread. Only one object may live at a time, since a second would empty the lists and overwrite
 * the saved handler.
 */
#include "LogCapture.h"

#include "MyDebug.h"

#include <QtGlobal>
#include <mutex>

namespace {
std::mutex g_mutex;
QByteArrayList g_syslog;
QStringList g_stderr;
QtMessageHandler g_previous = nullptr;

void captureSyslog(const QByteArray& line)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_syslog << line;
}

// Stores the bare message without passing it on to the previous handler.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_stderr << msg;
}
}  // namespace

LogCapture::LogCapture()
{
    // The lists outlive each object, so lines from an earlier one are dropped first.
    clear();
    MyDebug::setSyslogSink(&captureSyslog);
    g_previous = qInstallMessageHandler(&captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    MyDebug::setSyslogSink(nullptr);
}

QByteArrayList LogCapture::syslogLines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The copy is made before the lock is released.
    return g_syslog;
}

QStringList LogCapture::stderrLines() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_stderr;
}

bool LogCapture::syslogContains(const QString& text) const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Each line is searched alone, so text spanning two lines is not found.
    for (const QByteArray& l : g_syslog)
        if (QString::fromUtf8(l).contains(text))
            return true;
    return false;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_syslog.clear();
    g_stderr.clear();
}
