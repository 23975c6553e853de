#pragma once

#include <QByteArrayList>
#include <QStringList>

// Collects what MyDebug sends to the system log and what reaches Qt's message
// output (standard error) while the object lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QByteArrayList syslogLines() const;
    QStringList stderrLines() const;
    // True when any system-log line contains the text.
    bool syslogContains(const QString& text) const;
    void clear();
};
