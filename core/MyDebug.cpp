/*
 * Collects the streamed items in m_line, each behind a space, and hands the line over in the
 * destructor, first to the current sink and then to Qt's message logger.
 */
#include "MyDebug.h"

#include <QDebug>
#include <atomic>
#include <syslog.h>

namespace {
// Atomic because one thread may log while another changes the sink. It is never null, since
// setSyslogSink turns null into the default, so the destructor calls it unchecked.
std::atomic<MyDebug::SyslogSink> g_sink{&MyDebug::defaultSyslogSink};
}

MyDebug::MyDebug() = default;

MyDebug::~MyDebug()
{
    const QByteArray bytes = m_line.toLocal8Bit();
    g_sink.load()(bytes);
    // Written through the message logger without Qt's quoting and escaping, so
    // standard error shows the line exactly as the system log does.
    QMessageLogger().debug().noquote().nospace() << '"' << m_line << "\" ";
}

MyDebug& MyDebug::operator<<(const char* text)
{
    m_line += QLatin1Char(' ');
    m_line += QString::fromUtf8(text);
    return *this;
}

MyDebug& MyDebug::operator<<(const QString& text)
{
    // Only QString items get quotes: "failed" followed by a QString /dev/x gives: failed "/dev/x".
    m_line += QLatin1String(" \"");
    m_line += text;
    m_line += QLatin1Char('"');
    return *this;
}

MyDebug& MyDebug::operator<<(int value)
{
    m_line += QLatin1Char(' ') + QString::number(value);
    return *this;
}

MyDebug& MyDebug::operator<<(short value)
{
    return *this << int(value);
}

MyDebug& MyDebug::operator<<(unsigned int value)
{
    m_line += QLatin1Char(' ') + QString::number(value);
    return *this;
}

MyDebug& MyDebug::operator<<(bool value)
{
    m_line += value ? QLatin1String(" true") : QLatin1String(" false");
    return *this;
}

void MyDebug::setSyslogSink(SyslogSink sink)
{
    g_sink.store(sink ? sink : &MyDebug::defaultSyslogSink);
}

void MyDebug::defaultSyslogSink(const QByteArray& line)
{
    openlog("APP", LOG_PID | LOG_NDELAY, LOG_USER);
    // The fixed format keeps a percent sign in the line from being read as a conversion.
    syslog(LOG_INFO, "%s", line.constData());
    closelog();
}
